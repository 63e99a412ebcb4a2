// Shared helpers of the image entries: argument checks in the published
// order, row addressing with byte steps (negative steps are bottom-up
// images and valid), rounding and saturation, and the reference switch.
//
// Threads: every image entry is reentrant; nothing here holds state but the
// reference switch, read once.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ipp_export.h"
#include "platform/div255.h"

namespace image {

// True when VELTO_REFERENCE=1 asks for the plain kernels everywhere.
bool Reference();

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define IMAGE_AVX2_PATH 1
// True on processors with AVX2 (the wider kernels are chosen at run time)
// unless VELTO_NO_AVX2=1.
bool HasAvx2();
#endif

// Runs body(y) for every row of a region; body addresses its own rows.
template <class Body> inline void ForRows(int height, Body body) {
    for (int y = 0; y < height; ++y) body(y);
}

inline Ipp8u* Row(Ipp8u* base, int step, int y) { return base + std::ptrdiff_t(step) * y; }
inline const Ipp8u* Row(const Ipp8u* base, int step, int y) { return base + std::ptrdiff_t(step) * y; }

inline Ipp8u Sat8(int v) { return Ipp8u(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Nearest integer, ties to even (the current rounding mode is round to
// nearest, as the library sets it).
inline int RoundEven(double v) { return int(std::nearbyint(v)); }

// v x 2^-scaleFactor, rounded to nearest even, saturated to 0..255 (the
// published integer result scaling).
inline Ipp8u ScaleSat8(int v, int scaleFactor) {
    if (scaleFactor == 0) return Sat8(v);
    if (scaleFactor < 0) {
        if (v <= 0) return 0;
        return scaleFactor < -8 ? 255 : Sat8(v << -scaleFactor);
    }
    if (scaleFactor > 30) return 0;
    int q = v >> scaleFactor, r = v - (q << scaleFactor), half = 1 << (scaleFactor - 1);
    if (r > half || (r == half && (q & 1))) ++q;
    return Sat8(q);
}

inline bool BadSize(IppiSize s) { return s.width <= 0 || s.height <= 0; }

// Bytes of `pixels` pixels of `n` bytes, without overflow.
inline std::int64_t Bytes(int pixels, int n) { return std::int64_t(pixels) * n; }

// A step must hold one row of the region; its sign is free.
inline bool BadStep(int step, std::int64_t rowBytes) {
    return step == 0 || (step > 0 ? step : -std::int64_t(step)) < rowBytes;
}

// Status of the usual checks of a one-source, one-destination entry.
inline IppStatus CheckSrcDst(const void* src, int srcStep, int srcPixelBytes, const void* dst, int dstStep,
                             int dstPixelBytes, IppiSize roi) {
    if (!src || !dst) return ippStsNullPtrErr;
    if (BadSize(roi)) return ippStsSizeErr;
    if (BadStep(srcStep, Bytes(roi.width, srcPixelBytes)) || BadStep(dstStep, Bytes(roi.width, dstPixelBytes)))
        return ippStsStepErr;
    return ippStsNoErr;
}

inline IppStatus CheckInPlace(const void* p, int step, int pixelBytes, IppiSize roi) {
    if (!p) return ippStsNullPtrErr;
    if (BadSize(roi)) return ippStsSizeErr;
    if (BadStep(step, Bytes(roi.width, pixelBytes))) return ippStsStepErr;
    return ippStsNoErr;
}

} // namespace image
