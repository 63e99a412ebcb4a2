// Text on a surface through the font cache: drawing and measuring with the
// surface's clip rectangle and origin applied.
//
// Threads: user-interface thread only. The first use of a font may block on
// reading its file and allocates its glyphs (inside the font cache).
#pragma once

#include <cstdint>
#include <string>

#include "gfx/dib.h"
#include "text/quick_font.h"

struct TDoubleRect {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Draws (flag bits 20 and 21 clear) or measures Text in Font. Colour is a
// premultiplied 32-bit pixel, Opacity in 1/256 steps. The clip is the
// surface's clip rectangle within its bounds, with TF_CLIP also the rounded
// text rectangle. Nothing is drawn (no call is made) for an opacity below
// 1, an empty clip, a surface without pixels or one that is not 32-bit;
// measuring then gives an all-zero rectangle, as does a failed
// measurement. When measuring, Rect receives the text's rectangle in
// surface coordinates (YOffset removed unless the measuring mode is 2).
void DrawText(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, int32_t Opacity, uint32_t Colour,
              uint32_t Flags, TDoubleRect& Rect);
// The same with an integer rectangle (rounded back when measuring).
void DrawTextInt(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, int32_t Opacity, uint32_t Colour,
                 uint32_t Flags, TRect& Rect);
// Text aligned at a point: the alignment bits give which side of (X, Y)
// the text lies on (2^20 pixels of room).
void DrawTextAt(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, double X, double Y, uint32_t Flags,
                uint32_t Colour, int32_t Opacity);
