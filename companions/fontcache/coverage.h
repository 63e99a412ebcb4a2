// Coverage masks (8-bit, one byte per pixel) and the passes over them: the
// per-glyph transfer curve, blurs, dilation, and blending a mask into
// premultiplied 32-bit pixels in one colour.
//
// Threads: pure functions over the caller's buffers. The blur allocates one
// line of scratch and Dilate a copy of the mask per call; the curve and the
// blend allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fontcache {

using std::ptrdiff_t;
using std::size_t;

struct TMask {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Data; // Width * Height, rows top-down

    void Resize(int w, int h) {
        Width = w;
        Height = h;
        Data.assign(size_t(w) * size_t(h), 0);
    }
    uint8_t* Row(int y) { return Data.data() + size_t(y) * size_t(Width); }
    const uint8_t* Row(int y) const { return Data.data() + size_t(y) * size_t(Width); }
};

// Transfer curve c' = c^s / (c^s + (1 - c)^s): 1 keeps the rasterised
// coverage, above 1 steepens the edges (sharper), below 1 softens them;
// 0 and full coverage stay put. gamma > 1 then thins the strokes.
void BuildTransferCurve(uint8_t curve[256], double steepness, double gamma);

// Separable binomial blur [1 2 1] applied radius times in each direction.
// The mask must have room for the spread (callers add margins).
void BinomialBlur(TMask& mask, int radius);
// Grows coverage by one pixel (3x3 maximum).
void Dilate(TMask& mask);

// Blends mask into pixels at (x, y) (mask's top-left), clipped to
// [clipLeft, clipRight) x [clipTop, clipBottom). color is a premultiplied
// pixel; opacity in 1/256 steps (256 opaque). SSE2 where the processor has
// it; VELTO_REFERENCE=1 forces BlendMaskPlain, which gives the same pixels.
struct TPixelTarget {
    uint8_t* Pixels;
    int32_t Stride;
    int ClipLeft, ClipTop, ClipRight, ClipBottom;
};
void BlendMask(const TPixelTarget& target, const uint8_t* mask, int maskStride, int maskWidth, int maskHeight, int x,
               int y, uint32_t color, int opacity);
void BlendMaskPlain(const TPixelTarget& target, const uint8_t* mask, int maskStride, int maskWidth, int maskHeight,
                    int x, int y, uint32_t color, int opacity);

} // namespace fontcache
