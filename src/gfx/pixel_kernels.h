// Row kernels over raw pixel memory: the inner loops of the pixel
// operations. Each works on a block of `rows` rows that start `stride` bytes
// apart; 24- and 32-bit surfaces share the byte-wise kernels, the alpha-aware
// ones take 32-bit premultiplied pixels 0xAARRGGBB (blue in the low byte).
//
// Sets with identical results, one file each: a plain reference, SSE2 over
// it and AVX2 over SSE2 (each set starts from the one below and overrides
// what it has; pixel_kernel_sets.h). VELTO_REFERENCE=1 in the environment
// makes Kernels() answer the reference.
//
// Threads: any thread; the kernels neither allocate nor lock. Kernels()
// reads the environment once, on its first call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/div255.h"

namespace gfx {

// Length of a byte pattern: a multiple of 3, 4 and the widest vector, so a
// pattern of whole 24- or 32-bit pixels repeats inside it without a seam.
constexpr int kPatternBytes = 96;

// Byte values that repeat along a row, each with a weight 0..256, starting
// at the row's first byte. Period is the repeat length in bytes (it divides
// kPatternBytes): 16 for 32-bit patterns of 1, 2 or 4 pixels, 48 for 24-bit.
struct BytePattern {
    alignas(32) uint8_t Value[kPatternBytes];
    alignas(32) uint16_t Weight[kPatternBytes];
    int Period;
    // 4 when the pattern is one 32-bit pixel repeated (so any whole-pixel
    // offset is the same pattern), else 0.
    int UniformPixelBytes;
};

// One pixel repeated; every byte weighted `weight` (clamped to 0..256).
void MakePixelPattern(BytePattern& p, uint32_t value, int bytesPerPixel, int weight);
// One pixel repeated; only byte `channel` (0 blue .. 3 alpha) weighted.
void MakeChannelPattern(BytePattern& p, uint32_t value, int bytesPerPixel, int channel, int weight);
// Four pixels repeating (pixel k of the pattern at the row's pixel k, 4k,
// 8k, ...), 24- or 32-bit; every byte weighted `weight`.
void MakeQuadPattern(BytePattern& p, const uint32_t quad[4], int bytesPerPixel, int weight);

struct PixelKernels {
    const char* Name;

    // Byte-wise, rowBytes = width x bytes per pixel; v and w from the pattern.
    // b := v
    void (*SetBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, const BytePattern& p);
    // b := (v x w + b x (256 - w)) >> 8
    void (*LerpBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, const BytePattern& p);
    // b := min(255, b + v)
    void (*AddBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, const BytePattern& p);
    // b := max(0, b - v)
    void (*SubBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, const BytePattern& p);
    // b := min(255, floor(b x keep / 256) + v), keep 0..256
    void (*ScaleAddBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, int keep, const BytePattern& p);
    // b := min(255, floor(b x k / 256)), k >= 0
    void (*ScaleBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, int k);

    // 32-bit premultiplied pixels; src and dst blocks do not overlap.
    // Per channel, alpha included: d := min(255, s + floor((d + 1)(255 - sa) / 256)).
    void (*Over32)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int rows);
    // The same with s and sa first scaled to floor(s x opacity / 256), opacity 1..255.
    void (*OverOpacity32)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width,
                          int rows, int opacity);
    // d := clamp(d + floor((s - d) x weight / 256), 0, 255), weight >= 1.
    void (*CrossFade32)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int rows,
                        int weight);
    // Colour channels := Round(c x a / 255); alpha kept.
    void (*Premultiply32)(uint8_t* dst, ptrdiff_t stride, int width, int rows);
    // Pixels of alpha 1..254: colour channels := min(255, c x 255 div a).
    void (*Unpremultiply32)(uint8_t* dst, ptrdiff_t stride, int width, int rows);

    // Constant-weight mix, the signal library's constant-alpha composition:
    // d := min(255, Round((a x wA + b x wB) / 255)), wA and wB 0..255. dst
    // may be a or b (byte for byte); no other overlap.
    void (*MixBytes)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* a, ptrdiff_t aStride, const uint8_t* b,
                     ptrdiff_t bStride, int rowBytes, int rows, int wA, int wB);
    // b := min(255, b x k / 2^shift rounded half to even), k 0..255, shift
    // 0..8: the library's constant multiply with scale factor.
    void (*MulShiftBytes)(uint8_t* dst, ptrdiff_t stride, int rowBytes, int rows, int k, int shift);
    // Box filter, vertical step: col[i] += row[i] for i < n (subtract when !add).
    void (*SlideColumns)(uint32_t* col, const uint8_t* row, int n, bool add);
    // Box filter, one output row: channel c (< nch) of pixel x (< outW) at
    // d + x x bpp + c := the sum of col[(x + i) x nch + c] over i < maskW,
    // divided by count and rounded half to even. col holds (outW + maskW -
    // 1) x nch entries and one more of slack (read, never used).
    void (*BoxRow)(uint8_t* d, int bpp, const uint32_t* col, int outW, int nch, int maskW, uint32_t count);
    // The system's alpha blend at constant alpha a (0..255) over 32-bit
    // premultiplied pixels, per channel, alpha included:
    // d := min(255, Round(s x a / 255) + Round(d x (255 - Round(sa x a / 255)) / 255)).
    void (*FadeOver32)(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int rows,
                       int a);
};

const PixelKernels& ReferenceKernels();
// The fastest the processor runs (AVX2, else SSE2).
const PixelKernels& FastKernels();
// The SSE2 set, for tests on processors with AVX2.
const PixelKernels& Sse2Kernels();
// The kernels the operations use: the reference when VELTO_REFERENCE=1.
const PixelKernels& Kernels();

} // namespace gfx
