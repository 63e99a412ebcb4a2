// Vector-math entries (the _Axx accuracy classes) and the signal-domain
// transcendental entries. Every 32f result is computed in double and rounded
// once to float, so it meets the strictest class (A24) for every suffix;
// 64f results come from the C library's double functions. IEEE specials
// pass through (NaN in, NaN out; overflow to infinity).
// Threads: any; no allocation.
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "s_common.h"

using namespace velto::signal;

namespace {

template <class T, class U, class F> IppStatus Map1(const T* s, U* d, int len, F f) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = U(f(double(s[i])));
    return ippStsNoErr;
}
template <class T, class F> IppStatus Map2(const T* a, const T* b, T* d, int len, F f) {
    IPPS_REQUIRE(a, b, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = T(f(double(a[i]), double(b[i])));
    return ippStsNoErr;
}
template <class T> IppStatus SinCosT(const T* s, T* ds, T* dc, int len) {
    IPPS_REQUIRE(s, ds, dc);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) {
        double x = s[i];
        ds[i] = T(std::sin(x));
        dc[i] = T(std::cos(x));
    }
    return ippStsNoErr;
}

double Log10(double x) { return std::log10(x); }
double Exp(double x) { return std::exp(x); }
double Expm1(double x) { return std::expm1(x); }
double Ln(double x) { return std::log(x); }
double Cos(double x) { return std::cos(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Cbrt(double x) { return std::cbrt(x); }
double Atan(double x) { return std::atan(x); }
double Tanh(double x) { return std::tanh(x); }
double Inv(double x) { return 1.0 / x; }
double Div(double a, double b) { return a / b; }
double Pow(double a, double b) { return std::pow(a, b); }
// Atan2 of (pSrc1, pSrc2) is the angle of the point (x = pSrc2, y = pSrc1).
double Atan2(double a, double b) { return std::atan2(a, b); }

} // namespace

#define VM1(Name, S, T, Fn)                                                                                            \
    IPP_EXPORT IppStatus VELTO_CALL Name(const T* pSrc, T* pDst, Ipp32s len) { return Map1(pSrc, pDst, len, Fn); }
#define VM2(Name, S, T, Fn)                                                                                            \
    IPP_EXPORT IppStatus VELTO_CALL Name(const T* pSrc1, const T* pSrc2, T* pDst, Ipp32s len) {                        \
        return Map2(pSrc1, pSrc2, pDst, len, Fn);                                                                      \
    }
#define VMX(Name, T)                                                                                                   \
    IPP_EXPORT IppStatus VELTO_CALL Name(const T* pSrc1, const T ConstValue, T* pDst, Ipp32s len) {                    \
        double c = ConstValue;                                                                                         \
        return Map1(pSrc1, pDst, len, [=](double x) { return std::pow(x, c); });                                       \
    }
#define VMSC(Name, T)                                                                                                  \
    IPP_EXPORT IppStatus VELTO_CALL Name(const T* pSrc, T* pDst1, T* pDst2, Ipp32s len) {                              \
        return SinCosT(pSrc, pDst1, pDst2, len);                                                                       \
    }

#define VM1_32F(F)                                                                                                     \
    VM1(ipps##F##_32f_A11, 32f, Ipp32f, F) VM1(ipps##F##_32f_A21, 32f, Ipp32f, F) VM1(ipps##F##_32f_A24, 32f, Ipp32f, F)
#define VM2_32F(F)                                                                                                     \
    VM2(ipps##F##_32f_A11, 32f, Ipp32f, F) VM2(ipps##F##_32f_A21, 32f, Ipp32f, F) VM2(ipps##F##_32f_A24, 32f, Ipp32f, F)

VM1_32F(Log10)
VM1(ippsLog10_64f_A50, 64f, Ipp64f, Log10)
VM1(ippsLog10_64f_A53, 64f, Ipp64f, Log10)
VM1_32F(Exp)
VM1(ippsExp_64f_A50, 64f, Ipp64f, Exp)
VM1(ippsExp_64f_A53, 64f, Ipp64f, Exp)
VM1_32F(Expm1)
VM1_32F(Ln)
VM1(ippsLn_64f_A50, 64f, Ipp64f, Ln)
VM1(ippsLn_64f_A53, 64f, Ipp64f, Ln)
VM1_32F(Cos)
VM1(ippsCos_64f_A26, 64f, Ipp64f, Cos)
VM1(ippsCos_64f_A50, 64f, Ipp64f, Cos)
VM1(ippsCos_64f_A53, 64f, Ipp64f, Cos)
VM1_32F(Sin)
VM1(ippsSin_64f_A26, 64f, Ipp64f, Sin)
VM1(ippsSin_64f_A50, 64f, Ipp64f, Sin)
VM1(ippsSin_64f_A53, 64f, Ipp64f, Sin)
VMSC(ippsSinCos_32f_A11, Ipp32f)
VMSC(ippsSinCos_32f_A21, Ipp32f)
VMSC(ippsSinCos_32f_A24, Ipp32f)
VMSC(ippsSinCos_64f_A26, Ipp64f)
VMSC(ippsSinCos_64f_A50, Ipp64f)
VMSC(ippsSinCos_64f_A53, Ipp64f)
namespace {
// Square roots are correctly rounded either way, so the four-lane path
// gives exactly the double path's results.
IppStatus Sqrt32f(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
#if defined(__SSE2__)
    if (!Reference() && pSrc && pDst && len > 0) {
        int i = 0;
        for (; i + 4 <= len; i += 4) _mm_storeu_ps(pDst + i, _mm_sqrt_ps(_mm_loadu_ps(pSrc + i)));
        for (; i < len; ++i) pDst[i] = float(std::sqrt(double(pSrc[i])));
        return ippStsNoErr;
    }
#endif
    return Map1(pSrc, pDst, len, Sqrt);
}
} // namespace
IPP_EXPORT IppStatus VELTO_CALL ippsSqrt_32f_A11(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
    return Sqrt32f(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsSqrt_32f_A21(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
    return Sqrt32f(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsSqrt_32f_A24(const Ipp32f* pSrc, Ipp32f* pDst, Ipp32s len) {
    return Sqrt32f(pSrc, pDst, len);
}
VM1(ippsSqrt_64f_A50, 64f, Ipp64f, Sqrt)
VM1(ippsSqrt_64f_A53, 64f, Ipp64f, Sqrt)
VM1_32F(Cbrt)
VM1_32F(Atan)
VM1(ippsAtan_64f_A53, 64f, Ipp64f, Atan)
VM2_32F(Atan2)
VM2(ippsAtan2_64f_A53, 64f, Ipp64f, Atan2)
VM1_32F(Tanh)
VM1(ippsInv_32f_A21, 32f, Ipp32f, Inv)
VM1(ippsInv_32f_A24, 32f, Ipp32f, Inv)
VM2_32F(Div)
VM2(ippsDiv_64f_A53, 64f, Ipp64f, Div)
VM2_32F(Pow)
VMX(ippsPowx_32f_A11, Ipp32f)
VMX(ippsPowx_32f_A21, Ipp32f)
VMX(ippsPowx_32f_A24, Ipp32f)
VMX(ippsPowx_64f_A53, Ipp64f)

// ---- signal-domain entries ---------------------------------------------------
IPP_EXPORT IppStatus VELTO_CALL ippsExp_32f_I(Ipp32f* pSrcDst, int len) { return Map1(pSrcDst, pSrcDst, len, Exp); }
IPP_EXPORT IppStatus VELTO_CALL ippsExp_32f64f(const Ipp32f* pSrc, Ipp64f* pDst, int len) {
    return Map1(pSrc, pDst, len, Exp);
}
IPP_EXPORT IppStatus VELTO_CALL ippsArctan_32f_I(Ipp32f* pSrcDst, int len) { return Map1(pSrcDst, pSrcDst, len, Atan); }

namespace {
// Ln of the signal domain warns about zero and negative arguments (the
// results are -inf and NaN); a negative argument outranks a zero one.
template <class S, class D> IppStatus LnWarn(const S* s, D* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    bool negative = false, zero = false;
    for (int i = 0; i < len; ++i) {
        double x = s[i];
        negative |= x < 0;
        zero |= x == 0;
        d[i] = D(std::log(x));
    }
    if (negative) return ippStsLnNegArg;
    return zero ? IppStatus(ippStsLnZeroArg) : IppStatus(ippStsNoErr);
}
} // namespace
IPP_EXPORT IppStatus VELTO_CALL ippsLn_32f_I(Ipp32f* pSrcDst, int len) { return LnWarn<Ipp32f>(pSrcDst, pSrcDst, len); }
IPP_EXPORT IppStatus VELTO_CALL ippsLn_64f32f(const Ipp64f* pSrc, Ipp32f* pDst, int len) {
    return LnWarn(pSrc, pDst, len);
}
