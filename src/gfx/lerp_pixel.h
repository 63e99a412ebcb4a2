// The write mode's blend of one 32-bit pixel, per channel
// p + floor((v - p) × w / 256) for 0 <= w <= 256, two channels per multiply:
// that equals floor((p (256 - w) + v w) / 256), which lies between p and v
// (nothing to saturate) and below 2^16 in each 16-bit lane.
//
// For per-pixel loops (edges of shapes); rows go through the kernels.
// Threads: any.
#pragma once

#include <cstdint>

namespace gfx {

inline uint32_t LerpPixel32(uint32_t p, int32_t w, uint32_t v) {
    const uint32_t keep = uint32_t(256 - w), take = uint32_t(w), m = 0x00FF00FFu;
    const uint32_t even = (((p & m) * keep + (v & m) * take) >> 8) & m;
    const uint32_t odd = ((p >> 8 & m) * keep + (v >> 8 & m) * take) & ~m;
    return even | odd;
}

} // namespace gfx
