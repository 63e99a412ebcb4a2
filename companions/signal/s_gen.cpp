// Generators: uniform and Gaussian random numbers (the Direct forms keep
// their whole state in *pSeed) and tones.
//
// The random stream is our own: a 32-bit linear congruential state with a
// permuting output (xorshift, multiply, xorshift), so every seed value,
// zero included, gives a long, well-mixed stream. Uniform values lie in
// [low, high); Gaussian ones come from the Box-Muller transform.
// Tone: dst[n] = magn cos(2 pi rFreq n + phase); the complex tone is
// magn e^(i (2 pi rFreq n + phase)). *pPhase is advanced past the last
// sample so a next call continues the tone.
// Threads: any (the state is the caller's); no allocation.
#include <cmath>

#include "s_common.h"

using namespace velto::signal;

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

uint32_t Next(unsigned int* state) {
    uint32_t s = *state = *state * 747796405u + 2891336453u;
    uint32_t w = ((s >> ((s >> 28) + 4u)) ^ s) * 277803737u;
    return (w >> 22) ^ w;
}
// (0, 1], never 0, for the logarithm.
double UnitOpen(unsigned int* s) { return (double(Next(s) >> 8) + 1.0) / 16777216.0; }
// [0, 1) with 24 bits for floats, 53 for doubles.
double Unit24(unsigned int* s) { return double(Next(s) >> 8) / 16777216.0; }
double Unit53(unsigned int* s) {
    uint64_t hi = Next(s) >> 5, lo = Next(s) >> 6;
    return double((hi << 26) | lo) / 9007199254740992.0;
}

template <class T> IppStatus Uniform(T* d, int len, T low, T high, unsigned int* seed) {
    IPPS_REQUIRE(d, seed);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) {
        double u = sizeof(T) == 4 ? Unit24(seed) : Unit53(seed);
        T v = T(low + (double(high) - low) * u);
        // Rounding to float can reach high; keep the interval half open.
        d[i] = (v >= high && high > low) ? T(std::nextafter(high, low)) : v;
    }
    return ippStsNoErr;
}

template <class T> IppStatus Gauss(T* d, int len, T mean, T stdev, unsigned int* seed) {
    IPPS_REQUIRE(d, seed);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; i += 2) {
        double r = std::sqrt(-2.0 * std::log(UnitOpen(seed))), a = kTwoPi * Unit24(seed);
        d[i] = T(mean + stdev * r * std::cos(a));
        if (i + 1 < len) d[i + 1] = T(mean + stdev * r * std::sin(a));
    }
    return ippStsNoErr;
}

// Real tones take rFreq in [0, 0.5), complex ones in [0, 1).
template <class P>
IppStatus ToneCheck(const void* d, int len, double magn, double freq, const P* phase, double maxFreq = 0.5) {
    IPPS_REQUIRE(d, phase);
    IPPS_REQUIRE_LEN(len);
    if (!(magn > 0)) return ippStsToneMagnErr;
    if (!(freq >= 0 && freq < maxFreq)) return ippStsToneFreqErr;
    if (!(*phase >= 0 && *phase < kTwoPi)) return ippStsTonePhaseErr;
    return ippStsNoErr;
}
template <class P> void Advance(P* phase, double freq, int len) {
    double p = std::fmod(double(*phase) + kTwoPi * freq * len, kTwoPi);
    P q = P(p);
    *phase = (q >= P(kTwoPi) || q < 0) ? P(0) : q;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippsRandUniform_Direct_32f(Ipp32f* pDst, int len, Ipp32f low, Ipp32f high,
                                                           unsigned int* pSeed) {
    return Uniform(pDst, len, low, high, pSeed);
}
IPP_EXPORT IppStatus VELTO_CALL ippsRandUniform_Direct_64f(Ipp64f* pDst, int len, Ipp64f low, Ipp64f high,
                                                           unsigned int* pSeed) {
    return Uniform(pDst, len, low, high, pSeed);
}
IPP_EXPORT IppStatus VELTO_CALL ippsRandGauss_Direct_32f(Ipp32f* pDst, int len, Ipp32f mean, Ipp32f stdev,
                                                         unsigned int* pSeed) {
    return Gauss(pDst, len, mean, stdev, pSeed);
}
IPP_EXPORT IppStatus VELTO_CALL ippsRandGauss_Direct_64f(Ipp64f* pDst, int len, Ipp64f mean, Ipp64f stdev,
                                                         unsigned int* pSeed) {
    return Gauss(pDst, len, mean, stdev, pSeed);
}

IPP_EXPORT IppStatus VELTO_CALL ippsTone_Direct_32f(Ipp32f* pDst, int len, float magn, float rFreq, float* pPhase,
                                                    IppHintAlgorithm hint) {
    if (IppStatus st = ToneCheck(pDst, len, magn, rFreq, pPhase)) return st;
    const double p0 = *pPhase, w = kTwoPi * rFreq;
    for (int n = 0; n < len; ++n) pDst[n] = float(magn * std::cos(w * n + p0));
    Advance(pPhase, rFreq, len);
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsTone_Direct_32fc(Ipp32fc* pDst, int len, float magn, float rFreq, float* pPhase,
                                                     IppHintAlgorithm hint) {
    if (IppStatus st = ToneCheck(pDst, len, magn, rFreq, pPhase, 1.0)) return st;
    const double p0 = *pPhase, w = kTwoPi * rFreq;
    for (int n = 0; n < len; ++n) pDst[n] = {float(magn * std::cos(w * n + p0)), float(magn * std::sin(w * n + p0))};
    Advance(pPhase, rFreq, len);
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsTone_Direct_64f(Ipp64f* pDst, int len, double magn, double rFreq, double* pPhase,
                                                    IppHintAlgorithm hint) {
    if (IppStatus st = ToneCheck(pDst, len, magn, rFreq, pPhase)) return st;
    const double p0 = *pPhase, w = kTwoPi * rFreq;
    for (int n = 0; n < len; ++n) pDst[n] = magn * std::cos(w * n + p0);
    Advance(pPhase, rFreq, len);
    return ippStsNoErr;
}
