// A surface's vector renderer: created on first request from the signal
// library's factory, then kept attached to the surface's pixels, clip and
// origin until the surface releases it. Also the gradient-table wrappers.
//
// Threads: user-interface thread only, each bridge by its own surface.
#pragma once

#include <stdint.h>

#include "gfx/vector_slots.h"

// What the renderer draws into: 32-bit premultiplied pixels, top row first
// at pixels (stride may be negative for bottom-up storage).
struct TVectorTarget {
    void* Pixels;
    int32_t Width, Height, Stride;
    int32_t BitCount;
    int32_t ClipLeft, ClipTop, ClipRight, ClipBottom; // surface coordinates, right/bottom exclusive
    int32_t OriginX, OriginY;
};

class TVectorBridge {
public:
    TVectorBridge() = default;
    TVectorBridge(const TVectorBridge&) = delete;
    TVectorBridge& operator=(const TVectorBridge&) = delete;
    ~TVectorBridge() { Release(); }

    // The renderer, created on the first call for this target; null when the
    // signal library has no factory.
    TVectorRenderer* Renderer(const TVectorTarget& target);
    TVectorRenderer* Existing() const { return renderer_; }

    // Storage replaced: attach again (only 32-bit storage is attached; other
    // bit counts detach, so the renderer never points at freed pixels).
    void StorageChanged(const TVectorTarget& target); // also resets the clip box
    // Clip set or intersected with flag bit 0: clip box = clip shifted by origin.
    void ClipChanged(const TVectorTarget& target);
    // Origin moved with flag bit 0: reset the transformation, translate by it.
    void OriginChanged(const TVectorTarget& target);
    void Release();

    // Gradient tables of the renderer (created if needed); colours are pixel values.
    void SetGradient(const TVectorTarget& target, int tableIndex, uint32_t from, uint32_t to, int flags, float shape);
    void SetGradient2(const TVectorTarget& target, int tableIndex, uint32_t from, uint32_t middle, uint32_t to,
                      int split, int flags, float shape1, float shape2);
    void SetBrightnessGradient(const TVectorTarget& target, int tableIndex, uint32_t colour, int flags, float shape,
                               int high, int low);
    void SetBrightnessGradientFrom(const TVectorTarget& target, int tableIndex, uint32_t colour, int start, float shape,
                                   int high, int low);

private:
    int16_t* Table(const TVectorTarget& target, int tableIndex);
    void Attach(const TVectorTarget& target);
    void Forget(int tableIndex);
    TVectorRenderer* renderer_ = nullptr;
    // The last two-colour ramp written into each table. The tables are
    // written only through this bridge, so an equal request (a frame painted
    // again) leaves the table as it is instead of building it anew.
    struct TRampMemo {
        bool Valid = false;
        uint32_t From = 0, To = 0;
        int Flags = 0;
        float Shape = 0;
    };
    TRampMemo ramps_[kGradientTableCount];
};

// The display resolution that decides the renderer's resolution factor: the
// main metrics' TruePPI, pushed here by the display-metrics layer (96 until
// then). Read when a renderer is created.
void SetVectorTruePPI(int32_t truePPI);
int32_t VectorTruePPI();
// The factor a new renderer gets (slot 127), or 0 for none: 288 / TruePPI
// when two thirds of TruePPI is above 96.
double VectorResolutionFactor(int32_t truePPI);
// Forgets the cached factory (the signal library was unloaded or replaced).
void ResetVectorFactory();
