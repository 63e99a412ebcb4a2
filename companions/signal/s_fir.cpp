// FIR filters: single rate and multi-rate, float or double taps, with
// their delay lines; windowed-sinc tap generators.
//
// y[n] = sum_k h[k] u[n - k], with taps h in direct order. Multi-rate: the
// input is up-sampled (x[j] placed at j * up + upPhase, zeros between),
// filtered, and down-sampled (output i is sample i * down + downPhase);
// one iteration consumes `down` inputs and produces `up` outputs. Delay
// lines are given most recent sample first (x[-1], x[-2], ...): tapsLen
// values for a single-rate filter, (tapsLen + up - 1) / up for multi-rate.
// Sums accumulate in double.
//
// Threads: a state belongs to one thread at a time. InitAlloc allocates
// the state; filtering does not allocate.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "s_common.h"

using namespace velto::signal;

namespace {

constexpr uint32_t kFirMagic = 0x52494646u;

struct Fir {
    uint32_t magic;
    bool doubleTaps;
    int tapsLen, up, upPhase, down, downPhase;
    int published; // delay values a caller sets
    int capacity;  // internal delay length: down + ceil((tapsLen + up) / up) + 1
    double* taps;
    float* dly; // most recent first
};

IppStatus Create(Fir** out, bool doubleTaps, const void* taps, int tapsLen, int up, int upPhase, int down,
                 int downPhase, const Ipp32f* dlyLine) {
    IPPS_REQUIRE(out, taps);
    if (tapsLen < 1) return ippStsFIRLenErr;
    if (up < 1 || down < 1) return ippStsFIRMRFactorErr;
    if (upPhase < 0 || upPhase >= up || downPhase < 0 || downPhase >= down) return ippStsFIRMRPhaseErr;
    Fir* f = static_cast<Fir*>(std::calloc(1, sizeof(Fir)));
    if (!f) return ippStsMemAllocErr;
    f->magic = kFirMagic;
    f->doubleTaps = doubleTaps;
    f->tapsLen = tapsLen;
    f->up = up;
    f->upPhase = upPhase;
    f->down = down;
    f->downPhase = downPhase;
    const bool single = up == 1 && down == 1;
    f->published = single ? tapsLen : (tapsLen + up - 1) / up;
    f->capacity = down + (tapsLen + up) / up + 2;
    if (f->capacity < f->published) f->capacity = f->published;
    f->taps = static_cast<double*>(std::calloc(size_t(tapsLen), sizeof(double)));
    f->dly = static_cast<float*>(std::calloc(size_t(f->capacity) + size_t(down), sizeof(float)));
    if (!f->taps || !f->dly) {
        std::free(f->taps);
        std::free(f->dly);
        std::free(f);
        return ippStsMemAllocErr;
    }
    for (int k = 0; k < tapsLen; ++k)
        f->taps[k] = doubleTaps ? static_cast<const double*>(taps)[k] : static_cast<const float*>(taps)[k];
    if (dlyLine) std::memcpy(f->dly, dlyLine, size_t(f->published) * sizeof(float));
    *out = f;
    return ippStsNoErr;
}

Fir* Check(const void* p, bool doubleTaps) {
    auto* f = const_cast<Fir*>(static_cast<const Fir*>(p));
    return f && f->magic == kFirMagic && f->doubleTaps == doubleTaps ? f : nullptr;
}

// One call: numIters iterations. Inputs are read into the delay line before
// the iteration's outputs are written, so in-place use is safe while an
// iteration writes no more than it reads; an in-place up-sampling filter
// (up > down) works from a copy of its input (the one allocating case).
IppStatus Run(const Ipp32f* src, Ipp32f* dst, int numIters, void* state, bool doubleTaps) {
    IPPS_REQUIRE(src, dst, state);
    Fir* f = Check(state, doubleTaps);
    if (!f) return ippStsContextMatchErr;
    if (numIters <= 0) return ippStsSizeErr;
    const int up = f->up, down = f->down, T = f->tapsLen, cap = f->capacity;
    std::vector<float> copy;
    if (src == dst && up > down) {
        copy.assign(src, src + size_t(numIters) * down);
        src = copy.data();
    }
    float* d = f->dly;
    for (int n = 0; n < numIters; ++n) {
        std::memmove(d + down, d, size_t(cap) * sizeof(float));
        for (int t = 0; t < down; ++t) d[down - 1 - t] = src[size_t(n) * down + t];
        for (int r = 0; r < up; ++r) {
            // Input t of this iteration meets tap base - t * up.
            const int base = r * down + f->downPhase - f->upPhase;
            double acc = 0;
            for (int t = down - 1; t >= down - cap; --t) {
                int tap = base - t * up;
                if (tap < 0) continue;
                if (tap >= T) break;
                acc += f->taps[tap] * d[down - 1 - t];
            }
            dst[size_t(n) * up + r] = float(acc);
        }
    }
    return ippStsNoErr;
}

IppStatus SetDly(void* state, const Ipp32f* dly, bool doubleTaps) {
    IPPS_REQUIRE(state);
    Fir* f = Check(state, doubleTaps);
    if (!f) return ippStsContextMatchErr;
    std::memset(f->dly, 0, (size_t(f->capacity) + size_t(f->down)) * sizeof(float));
    if (dly) std::memcpy(f->dly, dly, size_t(f->published) * sizeof(float));
    return ippStsNoErr;
}

IppStatus Free(void* state, bool doubleTaps) {
    IPPS_REQUIRE(state);
    Fir* f = Check(state, doubleTaps);
    if (!f) return ippStsContextMatchErr;
    f->magic = 0;
    std::free(f->taps);
    std::free(f->dly);
    std::free(f);
    return ippStsNoErr;
}

// ---- tap generation --------------------------------------------------------
double Sinc(double x) {
    const double pi = 3.14159265358979323846;
    return x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
}

double Window(IppWinType type, int n, int len) {
    const double pi = 3.14159265358979323846;
    if (len == 1) return 1;
    const double r = double(n) / (len - 1);
    switch (type) {
    case ippWinBartlett: return 1 - std::fabs(2 * r - 1);
    case ippWinBlackman: return 0.42 - 0.5 * std::cos(2 * pi * r) + 0.08 * std::cos(4 * pi * r);
    case ippWinHamming: return 0.54 - 0.46 * std::cos(2 * pi * r);
    case ippWinHann: return 0.5 - 0.5 * std::cos(2 * pi * r);
    default: return 1;
    }
}

// |H(f)| of taps h at relative frequency f.
double Gain(const double* h, int len, double f) {
    const double pi = 3.14159265358979323846;
    double re = 0, im = 0;
    for (int n = 0; n < len; ++n) {
        re += h[n] * std::cos(2 * pi * f * n);
        im -= h[n] * std::sin(2 * pi * f * n);
    }
    return std::hypot(re, im);
}

enum class Band { Low, High, Pass, Stop };

IppStatus Generate(Band band, double f1, double f2, Ipp64f* taps, int len, IppWinType win, IppBool normal) {
    IPPS_REQUIRE(taps);
    if (len < 5) return ippStsSizeErr;
    if (!(f1 > 0 && f1 < 0.5) || !(f2 > 0 && f2 < 0.5) || f1 > f2) return ippStsSizeErr;
    if (win < ippWinBartlett || win > ippWinRect) return ippStsBadArgErr;
    const double c = (len - 1) / 2.0;
    for (int n = 0; n < len; ++n) {
        const double m = n - c;
        double lp1 = 2 * f1 * Sinc(2 * f1 * m), lp2 = 2 * f2 * Sinc(2 * f2 * m), all = Sinc(m);
        double h = 0;
        switch (band) {
        case Band::Low: h = lp1; break;
        case Band::High: h = all - lp1; break;
        case Band::Pass: h = lp2 - lp1; break;
        case Band::Stop: h = all - (lp2 - lp1); break;
        }
        taps[n] = h * Window(win, n, len);
    }
    if (normal) {
        const double at = band == Band::High ? 0.5 : band == Band::Pass ? (f1 + f2) / 2 : 0.0;
        const double g = Gain(taps, len, at);
        if (g > 0)
            for (int n = 0; n < len; ++n) taps[n] /= g;
    }
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippsFIRInitAlloc_32f(IppsFIRState_32f** ppState, const Ipp32f* pTaps, int tapsLen,
                                                     const Ipp32f* pDlyLine) {
    return Create(reinterpret_cast<Fir**>(ppState), false, pTaps, tapsLen, 1, 0, 1, 0, pDlyLine);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRMRInitAlloc_32f(IppsFIRState_32f** ppState, const Ipp32f* pTaps, int tapsLen,
                                                       int upFactor, int upPhase, int downFactor, int downPhase,
                                                       const Ipp32f* pDlyLine) {
    return Create(reinterpret_cast<Fir**>(ppState), false, pTaps, tapsLen, upFactor, upPhase, downFactor, downPhase,
                  pDlyLine);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRInitAlloc64f_32f(IppsFIRState64f_32f** ppState, const Ipp64f* pTaps, int tapsLen,
                                                        const Ipp32f* pDlyLine) {
    return Create(reinterpret_cast<Fir**>(ppState), true, pTaps, tapsLen, 1, 0, 1, 0, pDlyLine);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRMRInitAlloc64f_32f(IppsFIRState64f_32f** ppState, const Ipp64f* pTaps,
                                                          int tapsLen, int upFactor, int upPhase, int downFactor,
                                                          int downPhase, const Ipp32f* pDlyLine) {
    return Create(reinterpret_cast<Fir**>(ppState), true, pTaps, tapsLen, upFactor, upPhase, downFactor, downPhase,
                  pDlyLine);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRFree_32f(IppsFIRState_32f* pState) { return Free(pState, false); }
IPP_EXPORT IppStatus VELTO_CALL ippsFIRFree64f_32f(IppsFIRState64f_32f* pState) { return Free(pState, true); }
IPP_EXPORT IppStatus VELTO_CALL ippsFIR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int numIters, IppsFIRState_32f* pState) {
    return Run(pSrc, pDst, numIters, pState, false);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIR64f_32f(const Ipp32f* pSrc, Ipp32f* pDst, int numIters,
                                               IppsFIRState64f_32f* pState) {
    return Run(pSrc, pDst, numIters, pState, true);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIR_32f_I(Ipp32f* pSrcDst, int numIters, IppsFIRState_32f* pState) {
    return Run(pSrcDst, pSrcDst, numIters, pState, false);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIR64f_32f_I(Ipp32f* pSrcDst, int numIters, IppsFIRState64f_32f* pState) {
    return Run(pSrcDst, pSrcDst, numIters, pState, true);
}
// A null delay line clears it.
IPP_EXPORT IppStatus VELTO_CALL ippsFIRSetDlyLine_32f(IppsFIRState_32f* pState, const Ipp32f* pDlyLine) {
    return SetDly(pState, pDlyLine, false);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRSetDlyLine64f_32f(IppsFIRState64f_32f* pState, const Ipp32f* pDlyLine) {
    return SetDly(pState, pDlyLine, true);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRSetTaps_32f(const Ipp32f* pTaps, IppsFIRState_32f* pState) {
    IPPS_REQUIRE(pTaps, pState);
    Fir* f = Check(pState, false);
    if (!f) return ippStsContextMatchErr;
    for (int k = 0; k < f->tapsLen; ++k) f->taps[k] = pTaps[k];
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRSetTaps64f_32f(const Ipp64f* pTaps, IppsFIRState64f_32f* pState) {
    IPPS_REQUIRE(pTaps, pState);
    Fir* f = Check(pState, true);
    if (!f) return ippStsContextMatchErr;
    for (int k = 0; k < f->tapsLen; ++k) f->taps[k] = pTaps[k];
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippsFIRGenLowpass_64f(Ipp64f rfreq, Ipp64f* taps, int tapsLen, IppWinType winType,
                                                      IppBool doNormal) {
    return Generate(Band::Low, rfreq, rfreq, taps, tapsLen, winType, doNormal);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRGenHighpass_64f(Ipp64f rfreq, Ipp64f* taps, int tapsLen, IppWinType winType,
                                                       IppBool doNormal) {
    return Generate(Band::High, rfreq, rfreq, taps, tapsLen, winType, doNormal);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRGenBandpass_64f(Ipp64f rLowFreq, Ipp64f rHighFreq, Ipp64f* taps, int tapsLen,
                                                       IppWinType winType, IppBool doNormal) {
    return Generate(Band::Pass, rLowFreq, rHighFreq, taps, tapsLen, winType, doNormal);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFIRGenBandstop_64f(Ipp64f rLowFreq, Ipp64f rHighFreq, Ipp64f* taps, int tapsLen,
                                                       IppWinType winType, IppBool doNormal) {
    return Generate(Band::Stop, rLowFreq, rHighFreq, taps, tapsLen, winType, doNormal);
}
