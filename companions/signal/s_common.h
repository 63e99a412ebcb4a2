// Shared helpers of the one-dimensional (ipps) entries: argument checks with
// the published statuses, rounding and saturation for scale factors.
//
// Threads: every helper is a pure function; none allocates.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "ipp_export.h"
#include "span_blend.h"

namespace velto::signal {

template <class... P> constexpr bool AnyNull(const P*... p) { return ((p == nullptr) || ...); }

// Round half to even, independent of the caller's rounding mode.
inline double RoundHalfEven(double v) {
    double r = std::floor(v);
    double d = v - r;
    if (d > 0.5 || (d == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}
// Round half away from zero (the "financial" mode).
inline double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

inline double Round(double v, IppRoundMode mode) {
    switch (mode) {
    case ippRndZero: return std::trunc(v);
    case ippRndFinancial: return RoundHalfAway(v);
    default: return RoundHalfEven(v);
    }
}

// Clamps to T's range; NaN becomes 0.
template <class T> T Saturate(double v) {
    if (std::isnan(v)) return T(0);
    constexpr double lo = double(std::numeric_limits<T>::min());
    constexpr double hi = double(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return T(v);
}

// x * 2^-scaleFactor; exact for every scale factor that keeps the result
// finite (powers of two scale without rounding).
inline double Scale(double x, int scaleFactor) {
    if (scaleFactor > 1000) scaleFactor = 1000;
    if (scaleFactor < -1000) scaleFactor = -1000;
    return std::ldexp(x, -scaleFactor);
}

// An integer result scaled by 2^-scaleFactor, rounded half to even and
// saturated to T: the published meaning of an "Sfs" integer output.
template <class T> T ScaleRound(double x, int scaleFactor) { return Saturate<T>(RoundHalfEven(Scale(x, scaleFactor))); }

// Read once when the library loads, so the hot entries pay one load.
inline const bool kReferenceForced = ReferencePathForced();
inline bool Reference() { return kReferenceForced; }

} // namespace velto::signal

// Status shorthands of the entry bodies.
#define IPPS_REQUIRE(...)                                                                                              \
    if (::velto::signal::AnyNull(__VA_ARGS__)) return ippStsNullPtrErr
#define IPPS_REQUIRE_LEN(len)                                                                                          \
    if ((len) <= 0) return ippStsSizeErr
