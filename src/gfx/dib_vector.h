// A surface's vector renderer and its gradient tables, over the bridge.
// The surface owns the renderer through its renderer link, so the renderer
// follows every storage, clip and origin change and dies with the surface.
//
// Threads: user-interface thread only.
#pragma once

#include "gfx/dib.h"
#include "gfx/gradient_table.h"
#include "gfx/vector_slots.h"

// The surface's renderer, created on the first call (null when the signal
// library has no factory).
TVectorRenderer* Renderer(TDIB& Dib);

void SetGradient(TDIB& Dib, int TableIndex, uint32_t From, uint32_t To, int Flags, float Shape);
void SetGradient2(TDIB& Dib, int TableIndex, uint32_t From, uint32_t Middle, uint32_t To, int Split, int Flags,
                  float Shape1, float Shape2);
void SetBrightnessGradient(TDIB& Dib, int TableIndex, uint32_t Colour, int Flags, float Shape, int High, int Low);
void SetBrightnessGradientFrom(TDIB& Dib, int TableIndex, uint32_t Colour, int Start, float Shape, int High, int Low);
