// The weight of one edge pixel of an antialiased circle or ring: the
// coverage min(1, (r² - d²) / 2r), for a ring times min(1, (d² - t²) / 2t),
// scaled by the circle's full weight and rounded to nearest (ties to even).
//
// Plain() divides per pixel, as the rule is written. Fast() multiplies by
// reciprocals made once per circle; its result differs from the plain
// quotient by a few units in the last place, so wherever that could move
// the rounding (the scaled value within a wide safety margin of a
// half-integer) it answers Plain() instead. The two agree on every input
// (pixel_ops_test checks them against each other, near-ties included).
//
// Threads: any; no allocation, no state beyond the values given.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace gfx {

class CircleCoverage {
public:
    // Radius > 0, Hole > 0 (the ring's inner edge t) when Ring, MaxWeight > 0.
    CircleCoverage(double Radius, bool Ring, double Hole, double MaxWeight)
        : r2_(Radius * Radius), twoR_(2 * Radius), t2_(Hole * Hole), twoT_(2 * Hole), maxWeight_(MaxWeight),
          ring_(Ring), invTwoR_(1 / twoR_), invTwoT_(1 / twoT_),
          // Reciprocals of tiny or huge edges, and weights where the relative
          // margin below stops covering the rounding steps, stay plain.
          fast_(twoR_ >= kMinEdge && twoR_ <= kMaxEdge && (!Ring || (twoT_ >= kMinEdge && twoT_ <= kMaxEdge)) &&
                MaxWeight <= kMaxWeight) {}

    int32_t Plain(double d2) const { return int32_t(std::llrint(std::min(Coverage(d2) * maxWeight_, maxWeight_))); }

    int32_t Fast(double d2) const {
        if (!fast_) return Plain(d2);
        const double a = r2_ - d2;
        // a <= 0 (or NaN): the plain quotient is not above 0 either.
        if (!(a > 0)) return 0;
        // a >= 2r > 0 gives a plain quotient of at least 1: full coverage.
        double c = a >= twoR_ ? 1.0 : a * invTwoR_;
        if (ring_) {
            const double b = d2 - t2_;
            if (!(b > 0)) return 0;
            c *= b >= twoT_ ? 1.0 : b * invTwoT_;
        }
        const double v = std::min(c * maxWeight_, maxWeight_);
        // Each factor is within 3 units in the last place (2^-53 relative)
        // of the plain quotient, the products add 2 more: the plain value
        // lies within 2^-48 × v of v. Rounding can only differ when a
        // half-integer lies that close. v - n is exact (v < 2^21, n next to it).
        const int32_t n = Nearest(v);
        if (0.5 - std::fabs(v - n) <= v * kMargin) return Plain(d2);
        return n;
    }

private:
    static constexpr double kMinEdge = 1.0 / (1 << 20);
    static constexpr double kMaxEdge = double(1 << 30);
    static constexpr double kMaxWeight = double(1 << 20);
    static constexpr double kMargin = 1.0 / (1ll << 40);

    // Round to nearest, ties to even, for 0 <= v <= 2^20: llrint without
    // its library call.
    static int32_t Nearest(double v) {
#if defined(__SSE2__) || defined(_M_X64)
        return _mm_cvtsd_si32(_mm_set_sd(v));
#else
        return int32_t(std::llrint(v));
#endif
    }

    double Coverage(double d2) const {
        double outer = std::min(1.0, (r2_ - d2) / twoR_);
        if (!(outer > 0)) return 0.0;
        if (ring_) {
            double inner = std::min(1.0, (d2 - t2_) / twoT_);
            if (!(inner > 0)) return 0.0;
            outer *= inner;
        }
        return outer;
    }

    double r2_, twoR_, t2_, twoT_, maxWeight_;
    bool ring_;
    double invTwoR_, invTwoT_;
    bool fast_;
};

} // namespace gfx
