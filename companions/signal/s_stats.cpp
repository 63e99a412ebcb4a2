// Statistics entries: extremes, extremes of magnitude, sums.
// Threads: any; no allocation.
#include <cstdlib>

#include "s_common.h"

using namespace velto::signal;

namespace {

template <class T> IppStatus MaxT(const T* s, int len, T* out) {
    IPPS_REQUIRE(s, out);
    IPPS_REQUIRE_LEN(len);
    T m = s[0];
    for (int i = 1; i < len; ++i) m = s[i] > m ? s[i] : m;
    *out = m;
    return ippStsNoErr;
}
template <class T> IppStatus MinT(const T* s, int len, T* out) {
    IPPS_REQUIRE(s, out);
    IPPS_REQUIRE_LEN(len);
    T m = s[0];
    for (int i = 1; i < len; ++i) m = s[i] < m ? s[i] : m;
    *out = m;
    return ippStsNoErr;
}
template <class T> IppStatus MinMaxT(const T* s, int len, T* lo, T* hi) {
    IPPS_REQUIRE(s, lo, hi);
    IPPS_REQUIRE_LEN(len);
    T a = s[0], b = s[0];
    for (int i = 1; i < len; ++i) {
        a = s[i] < a ? s[i] : a;
        b = s[i] > b ? s[i] : b;
    }
    *lo = a;
    *hi = b;
    return ippStsNoErr;
}
// Magnitudes of the most negative value saturate to the type's maximum.
template <class T> T AbsSat(T v) {
    int64_t a = std::llabs(int64_t(v));
    return a > int64_t(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max() : T(a);
}
template <class T> IppStatus MaxAbsT(const T* s, int len, T* out) {
    IPPS_REQUIRE(s, out);
    IPPS_REQUIRE_LEN(len);
    T m = AbsSat(s[0]);
    for (int i = 1; i < len; ++i) m = AbsSat(s[i]) > m ? AbsSat(s[i]) : m;
    *out = m;
    return ippStsNoErr;
}
template <class T> IppStatus MinAbsT(const T* s, int len, T* out) {
    IPPS_REQUIRE(s, out);
    IPPS_REQUIRE_LEN(len);
    T m = AbsSat(s[0]);
    for (int i = 1; i < len; ++i) m = AbsSat(s[i]) < m ? AbsSat(s[i]) : m;
    *out = m;
    return ippStsNoErr;
}

} // namespace

#define EXTREMES(S, T)                                                                                                 \
    IPPAPI_DEF(IppStatus, ippsMax_##S)(const T* pSrc, int len, T* pMax) { return MaxT(pSrc, len, pMax); }              \
    IPPAPI_DEF(IppStatus, ippsMin_##S)(const T* pSrc, int len, T* pMin) { return MinT(pSrc, len, pMin); }
EXTREMES(32f, Ipp32f)
EXTREMES(64f, Ipp64f)
EXTREMES(16s, Ipp16s)
EXTREMES(32s, Ipp32s)

#define MINMAX(S, T)                                                                                                   \
    IPPAPI_DEF(IppStatus, ippsMinMax_##S)(const T* pSrc, int len, T* pMin, T* pMax) {                                  \
        return MinMaxT(pSrc, len, pMin, pMax);                                                                         \
    }
MINMAX(64f, Ipp64f)
MINMAX(32f, Ipp32f)
MINMAX(32s, Ipp32s)
MINMAX(32u, Ipp32u)
MINMAX(16s, Ipp16s)
MINMAX(16u, Ipp16u)
MINMAX(8u, Ipp8u)

IPP_EXPORT IppStatus VELTO_CALL ippsMaxAbs_16s(const Ipp16s* pSrc, int len, Ipp16s* pMaxAbs) {
    return MaxAbsT(pSrc, len, pMaxAbs);
}
IPP_EXPORT IppStatus VELTO_CALL ippsMaxAbs_32s(const Ipp32s* pSrc, int len, Ipp32s* pMaxAbs) {
    return MaxAbsT(pSrc, len, pMaxAbs);
}
IPP_EXPORT IppStatus VELTO_CALL ippsMinAbs_16s(const Ipp16s* pSrc, int len, Ipp16s* pMinAbs) {
    return MinAbsT(pSrc, len, pMinAbs);
}
IPP_EXPORT IppStatus VELTO_CALL ippsMinAbs_32s(const Ipp32s* pSrc, int len, Ipp32s* pMinAbs) {
    return MinAbsT(pSrc, len, pMinAbs);
}

// Sums accumulate in double (the accurate reading of every hint).
IPP_EXPORT IppStatus VELTO_CALL ippsSum_32f(const Ipp32f* pSrc, int len, Ipp32f* pSum, IppHintAlgorithm hint) {
    IPPS_REQUIRE(pSrc, pSum);
    IPPS_REQUIRE_LEN(len);
    double s = 0;
    for (int i = 0; i < len; ++i) s += pSrc[i];
    *pSum = Ipp32f(s);
    return ippStsNoErr;
}
// Compensated (Neumaier) summation keeps the double sum within a rounding
// or two, cancellations included.
IPP_EXPORT IppStatus VELTO_CALL ippsSum_64f(const Ipp64f* pSrc, int len, Ipp64f* pSum) {
    IPPS_REQUIRE(pSrc, pSum);
    IPPS_REQUIRE_LEN(len);
    double s = 0, c = 0;
    for (int i = 0; i < len; ++i) {
        double x = pSrc[i], t = s + x;
        c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
        s = t;
    }
    *pSum = s + c;
    return ippStsNoErr;
}
