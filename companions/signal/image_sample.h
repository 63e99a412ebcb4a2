// Sampling a source region at a real-valued point, for the resize, warp,
// remap and rotate entries. Coordinates are in pixel-centre units (pixel i
// has its centre at i); taps outside the region repeat its edge pixels.
//
// Kernels: nearest neighbour; linear; cubic from the (B, C) family
// (IPPI_INTER_CUBIC and CUBIC2P_CATMULLROM: B = 0, C = 1/2; CUBIC2P_BSPLINE:
// B = 1, C = 0; CUBIC2P_B05C03: B = 1/2, C = 3/10); Lanczos with three lobes.
// Results round to nearest even and saturate.
//
// Threads: pure functions; no allocation.
#pragma once

#include <cmath>

#include "image_common.h"

namespace image {

// The interpolation mode without its edge and antialiasing flags.
inline int InterpolationKind(int interpolation) {
    return interpolation & ~(int(IPPI_SMOOTH_EDGE) | int(IPPI_SUBPIXEL_EDGE) | int(IPPI_ANTIALIASING));
}

struct Source {
    const Ipp8u* base; // pixel (0, 0) of the image
    int step, n;
    IppiRect roi; // inside the image
    const Ipp8u* at(int x, int y) const {
        x = x < roi.x ? roi.x : (x >= roi.x + roi.width ? roi.x + roi.width - 1 : x);
        y = y < roi.y ? roi.y : (y >= roi.y + roi.height ? roi.y + roi.height - 1 : y);
        return Row(base, step, y) + x * n;
    }
};

// Clips `roi` to an image of `size`; false when nothing is left.
inline bool ClipRoi(IppiRect& roi, IppiSize size) {
    int x0 = roi.x < 0 ? 0 : roi.x, y0 = roi.y < 0 ? 0 : roi.y;
    long long x1 = (long long)roi.x + roi.width, y1 = (long long)roi.y + roi.height;
    if (x1 > size.width) x1 = size.width;
    if (y1 > size.height) y1 = size.height;
    if (x1 <= x0 || y1 <= y0) return false;
    roi = {x0, y0, int(x1 - x0), int(y1 - y0)};
    return true;
}

inline bool KnownInterpolation(int kind, bool withSuper, bool withLanczos) {
    switch (kind) {
    case IPPI_INTER_NN:
    case IPPI_INTER_LINEAR:
    case IPPI_INTER_CUBIC:
    case IPPI_INTER_CUBIC2P_BSPLINE:
    case IPPI_INTER_CUBIC2P_CATMULLROM:
    case IPPI_INTER_CUBIC2P_B05C03: return true;
    case IPPI_INTER_SUPER: return withSuper;
    case IPPI_INTER_LANCZOS: return withLanczos;
    default: return false;
    }
}

// Mitchell-Netravali cubic of parameters (b, c) at distance t.
inline double Cubic(double t, double b, double c) {
    t = std::fabs(t);
    if (t < 1) return ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6;
    if (t < 2)
        return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) / 6;
    return 0;
}

inline double Lanczos3(double t) {
    t = std::fabs(t);
    if (t < 1e-12) return 1;
    if (t >= 3) return 0;
    const double pi = 3.14159265358979323846;
    return 3 * std::sin(pi * t) * std::sin(pi * t / 3) / (pi * pi * t * t);
}

// Taps of one axis: first index and up to six weights.
struct Taps {
    int first, count;
    double w[6];
};

inline Taps AxisTaps(double u, int kind) {
    Taps t{};
    if (kind == IPPI_INTER_NN) {
        t.first = int(std::floor(u + 0.5)), t.count = 1, t.w[0] = 1;
        return t;
    }
    if (kind == IPPI_INTER_LINEAR) {
        double f = std::floor(u);
        t.first = int(f), t.count = 2, t.w[1] = u - f, t.w[0] = 1 - t.w[1];
        return t;
    }
    if (kind == IPPI_INTER_LANCZOS) {
        double f = std::floor(u);
        t.first = int(f) - 2, t.count = 6;
        double sum = 0;
        for (int i = 0; i < 6; ++i) sum += t.w[i] = Lanczos3(u - (t.first + i));
        for (int i = 0; i < 6; ++i) t.w[i] /= sum;
        return t;
    }
    double b = 0, c = 0.5;
    if (kind == IPPI_INTER_CUBIC2P_BSPLINE) b = 1, c = 0;
    if (kind == IPPI_INTER_CUBIC2P_B05C03) b = 0.5, c = 0.3;
    double f = std::floor(u);
    t.first = int(f) - 1, t.count = 4;
    for (int i = 0; i < 4; ++i) t.w[i] = Cubic(u - (t.first + i), b, c);
    return t;
}

// Nearest integer, ties to even, of |v| < 2^51 in the default rounding mode:
// adding and taking away 1.5 x 2^52 leaves no fraction bits (a libm call
// would cost more than the whole sample).
inline double RoundEvenFast(double v) {
    const double magic = 6755399441055744.0;
    return (v + magic) - magic;
}

inline Ipp8u Round8(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return Ipp8u(RoundEvenFast(v));
}

// Writes the `src.n` channels of the sample at (u, v) to out.
inline void Sample(const Source& src, double u, double v, int kind, Ipp8u* out) {
    Taps tx = AxisTaps(u, kind), ty = AxisTaps(v, kind);
    if (tx.count == 1) {
        const Ipp8u* p = src.at(tx.first, ty.first);
        for (int c = 0; c < src.n; ++c) out[c] = p[c];
        return;
    }
    double acc[4] = {0, 0, 0, 0};
    for (int j = 0; j < ty.count; ++j) {
        if (ty.w[j] == 0) continue;
        for (int i = 0; i < tx.count; ++i) {
            double w = tx.w[i] * ty.w[j];
            if (w == 0) continue;
            const Ipp8u* p = src.at(tx.first + i, ty.first + j);
            for (int c = 0; c < src.n; ++c) acc[c] += w * p[c];
        }
    }
    for (int c = 0; c < src.n; ++c) out[c] = Round8(acc[c]);
}

// True when (u, v) lies on the region's grid of pixel centres (with a
// little slack for the rounding of the coordinate arithmetic).
inline bool InsideCenters(const IppiRect& r, double u, double v) {
    const double e = 1e-7;
    return u >= r.x - e && v >= r.y - e && u <= r.x + r.width - 1 + e && v <= r.y + r.height - 1 + e;
}

} // namespace image
