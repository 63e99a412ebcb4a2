// IIR biquad cascades, convolution, correlation, the median filter and the
// Kaiser window.
//
// Biquad k has taps b0 b1 b2 a0 a1 a2 (six per section, normalised by a0)
// and runs in transposed direct form II on two delay values (z1, z2):
//   y = b0 x + z1;  z1 = b1 x - a1 y + z2;  z2 = b2 x - a2 y
// all in double. The state lives in the caller's buffer (its size from
// ippsIIRGetStateSize64f_BiQuad_32f) and belongs to one thread at a time.
//
// Convolution and correlation accumulate in double and do not allocate.
// The median filter is centred (mask/2 samples each side), the samples
// past either end repeat the end value; it allocates a copy of its input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "s_common.h"

using namespace velto::signal;

namespace {

constexpr uint32_t kIirMagic = 0x52494942u;
constexpr size_t kAlign = 64;

struct Iir {
    uint32_t magic;
    int numBq;
    double* taps; // b0 b1 b2 a1 a2 per section, normalised
    double* dly;  // z1 z2 per section
};

size_t IirBytes(int numBq) { return kAlign + sizeof(Iir) + kAlign + size_t(numBq) * (5 + 2) * sizeof(double); }

template <class T> T* Align(void* p) {
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + kAlign - 1) / kAlign * kAlign);
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippsIIRGetStateSize64f_BiQuad_32f(int numBq, int* pBufferSize) {
    IPPS_REQUIRE(pBufferSize);
    if (numBq < 1) return ippStsIIROrderErr;
    *pBufferSize = int(IirBytes(numBq));
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippsIIRInit64f_BiQuad_32f(IppsIIRState64f_32f** ppState, const Ipp64f* pTaps, int numBq,
                                                          const Ipp64f* pDlyLine, Ipp8u* pBuf) {
    IPPS_REQUIRE(ppState, pTaps, pBuf);
    if (numBq < 1) return ippStsIIROrderErr;
    for (int k = 0; k < numBq; ++k)
        if (pTaps[6 * k + 3] == 0) return ippStsDivByZeroErr;
    Iir* s = Align<Iir>(pBuf);
    s->magic = kIirMagic;
    s->numBq = numBq;
    s->taps = Align<double>(reinterpret_cast<uint8_t*>(s) + sizeof(Iir));
    s->dly = s->taps + size_t(numBq) * 5;
    for (int k = 0; k < numBq; ++k) {
        const double* t = pTaps + 6 * k;
        const double a0 = t[3];
        double* o = s->taps + 5 * k;
        o[0] = t[0] / a0;
        o[1] = t[1] / a0;
        o[2] = t[2] / a0;
        o[3] = t[4] / a0;
        o[4] = t[5] / a0;
        s->dly[2 * k] = pDlyLine ? pDlyLine[2 * k] : 0.0;
        s->dly[2 * k + 1] = pDlyLine ? pDlyLine[2 * k + 1] : 0.0;
    }
    *ppState = reinterpret_cast<IppsIIRState64f_32f*>(s);
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippsIIR64f_32f_I(Ipp32f* pSrcDst, int len, IppsIIRState64f_32f* pState) {
    IPPS_REQUIRE(pSrcDst, pState);
    Iir* s = reinterpret_cast<Iir*>(pState);
    if (s->magic != kIirMagic) return ippStsContextMatchErr;
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) {
        double x = pSrcDst[i];
        for (int k = 0; k < s->numBq; ++k) {
            const double* t = s->taps + 5 * k;
            double* z = s->dly + 2 * k;
            double y = t[0] * x + z[0];
            z[0] = t[1] * x - t[3] * y + z[1];
            z[1] = t[2] * x - t[4] * y;
            x = y;
        }
        pSrcDst[i] = float(x);
    }
    return ippStsNoErr;
}

namespace {
template <class T> IppStatus ConvT(const T* a, int na, const T* b, int nb, T* d) {
    IPPS_REQUIRE(a, b, d);
    if (na <= 0 || nb <= 0) return ippStsSizeErr;
    for (int n = 0; n < na + nb - 1; ++n) {
        int lo = std::max(0, n - (nb - 1)), hi = std::min(n, na - 1);
        double acc = 0;
        for (int i = lo; i <= hi; ++i) acc += double(a[i]) * b[n - i];
        d[n] = T(acc);
    }
    return ippStsNoErr;
}
} // namespace

// Full linear convolution: src1Len + src2Len - 1 outputs.
IPP_EXPORT IppStatus VELTO_CALL ippsConv_32f(const Ipp32f* pSrc1, int src1Len, const Ipp32f* pSrc2, int src2Len,
                                             Ipp32f* pDst) {
    return ConvT(pSrc1, src1Len, pSrc2, src2Len, pDst);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConv_64f(const Ipp64f* pSrc1, int src1Len, const Ipp64f* pSrc2, int src2Len,
                                             Ipp64f* pDst) {
    return ConvT(pSrc1, src1Len, pSrc2, src2Len, pDst);
}

// R(lowLag + n) = sum_i src1[i] src2[i + lowLag + n]; src2 is zero outside
// its length.
IPP_EXPORT IppStatus VELTO_CALL ippsCrossCorr_32f(const Ipp32f* pSrc1, int src1Len, const Ipp32f* pSrc2, int src2Len,
                                                  Ipp32f* pDst, int dstLen, int lowLag) {
    IPPS_REQUIRE(pSrc1, pSrc2, pDst);
    if (src1Len <= 0 || src2Len <= 0 || dstLen <= 0) return ippStsSizeErr;
    for (int n = 0; n < dstLen; ++n) {
        const long long lag = (long long)lowLag + n;
        double acc = 0;
        for (int i = 0; i < src1Len; ++i) {
            long long j = i + lag;
            if (j >= 0 && j < src2Len) acc += double(pSrc1[i]) * pSrc2[j];
        }
        pDst[n] = float(acc);
    }
    return ippStsNoErr;
}

// Biased estimate: R(n) = (1 / srcLen) sum_i src[i] src[i + n]; zero past
// the source length.
IPP_EXPORT IppStatus VELTO_CALL ippsAutoCorr_NormA_32f(const Ipp32f* pSrc, int srcLen, Ipp32f* pDst, int dstLen) {
    IPPS_REQUIRE(pSrc, pDst);
    if (srcLen <= 0 || dstLen <= 0) return ippStsSizeErr;
    for (int n = 0; n < dstLen; ++n) {
        double acc = 0;
        for (int i = 0; i + n < srcLen; ++i) acc += double(pSrc[i]) * pSrc[i + n];
        pDst[n] = float(acc / srcLen);
    }
    return ippStsNoErr;
}

// An even mask is used one smaller, with the published warning.
IPP_EXPORT IppStatus VELTO_CALL ippsFilterMedian_32f_I(Ipp32f* pSrcDst, int len, int maskSize) {
    IPPS_REQUIRE(pSrcDst);
    IPPS_REQUIRE_LEN(len);
    if (maskSize <= 0) return ippStsMaskSizeErr;
    IppStatus status = ippStsNoErr;
    if (maskSize % 2 == 0) {
        --maskSize;
        status = ippStsEvenMedianMaskSize;
    }
    if (maskSize == 1) return status;
    const int half = maskSize / 2;
    std::vector<float> src(pSrcDst, pSrcDst + len), window(static_cast<size_t>(maskSize));
    for (int n = 0; n < len; ++n) {
        for (int k = -half; k <= half; ++k) window[size_t(k + half)] = src[size_t(std::clamp(n + k, 0, len - 1))];
        std::nth_element(window.begin(), window.begin() + half, window.end());
        pSrcDst[n] = window[size_t(half)];
    }
    return status;
}

namespace {
// Modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
    double sum = 1, term = 1, q = x * x / 4;
    for (int k = 1; k < 500; ++k) {
        term *= q / (double(k) * k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}
// w[n] = I0(alpha sqrt(c^2 - (n - c)^2)) / I0(alpha c), c = (len - 1) / 2.
template <class T> IppStatus Kaiser(T* p, int len, float alpha) {
    IPPS_REQUIRE(p);
    IPPS_REQUIRE_LEN(len);
    if (!(alpha >= 0)) return ippStsBadArgErr;
    const double c = (len - 1) / 2.0;
    if (alpha * c > 700) return ippStsHugeWinErr;
    const double norm = BesselI0(double(alpha) * c);
    for (int n = 0; n < len; ++n) {
        double d = n - c;
        double r = c * c - d * d;
        p[n] = T(p[n] * (BesselI0(double(alpha) * std::sqrt(r > 0 ? r : 0)) / norm));
    }
    return ippStsNoErr;
}
} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippsWinKaiser_32f_I(Ipp32f* pSrcDst, int len, float alpha) {
    return Kaiser(pSrcDst, len, alpha);
}
IPP_EXPORT IppStatus VELTO_CALL ippsWinKaiser_64f_I(Ipp64f* pSrcDst, int len, float alpha) {
    return Kaiser(pSrcDst, len, alpha);
}
