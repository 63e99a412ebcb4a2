// Element-wise arithmetic, logic, threshold and slope entries.
//
// The 32f kernels run four lanes at a time with SSE2; each has a plain
// scalar loop that VELTO_REFERENCE=1 forces. Both give identical results
// (the same IEEE operations in the same order per element).
// Threads: any; no allocation.
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "s_common.h"

using namespace velto::signal;

namespace {

// ---- complex helpers -------------------------------------------------------
template <class C> C CAdd(C a, C b) { return {a.re + b.re, a.im + b.im}; }
template <class C> C CSub(C a, C b) { return {a.re - b.re, a.im - b.im}; }
template <class C> C CMul(C a, C b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

template <class T> struct Ops {
    static T Add(T a, T b) { return a + b; }
    static T Sub(T a, T b) { return a - b; }
    static T Mul(T a, T b) { return a * b; }
};
template <> struct Ops<Ipp32fc> {
    static Ipp32fc Add(Ipp32fc a, Ipp32fc b) { return CAdd(a, b); }
    static Ipp32fc Sub(Ipp32fc a, Ipp32fc b) { return CSub(a, b); }
    static Ipp32fc Mul(Ipp32fc a, Ipp32fc b) { return CMul(a, b); }
};
template <> struct Ops<Ipp64fc> {
    static Ipp64fc Add(Ipp64fc a, Ipp64fc b) { return CAdd(a, b); }
    static Ipp64fc Sub(Ipp64fc a, Ipp64fc b) { return CSub(a, b); }
    static Ipp64fc Mul(Ipp64fc a, Ipp64fc b) { return CMul(a, b); }
};

// ---- generic maps ----------------------------------------------------------
template <class T, class F> IppStatus Map2(const T* a, const T* b, T* d, int len, F f) {
    IPPS_REQUIRE(a, b, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = f(a[i], b[i]);
    return ippStsNoErr;
}
template <class T, class U, class F> IppStatus Map1(const T* a, U* d, int len, F f) {
    IPPS_REQUIRE(a, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = f(a[i]);
    return ippStsNoErr;
}

#if defined(__SSE2__)
// Four floats at a time through v, the tail through s.
template <class V, class S> void Sse1(const float* a, float* d, int len, V v, S s) {
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        _mm_storeu_ps(d + i, v(_mm_loadu_ps(a + i)));
        _mm_storeu_ps(d + i + 4, v(_mm_loadu_ps(a + i + 4)));
    }
    for (; i + 4 <= len; i += 4) _mm_storeu_ps(d + i, v(_mm_loadu_ps(a + i)));
    for (; i < len; ++i) d[i] = s(a[i]);
}
template <class V, class S> void Sse2(const float* a, const float* b, float* d, int len, V v, S s) {
    int i = 0;
    for (; i + 4 <= len; i += 4) _mm_storeu_ps(d + i, v(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    for (; i < len; ++i) d[i] = s(a[i], b[i]);
}
#endif

// One float map with its vector form: the entry's checks, then the fast or
// the plain loop.
template <class V, class S> IppStatus F1(const float* a, float* d, int len, V v, S s) {
    IPPS_REQUIRE(a, d);
    IPPS_REQUIRE_LEN(len);
#if defined(__SSE2__)
    if (!Reference()) {
        Sse1(a, d, len, v, s);
        return ippStsNoErr;
    }
#endif
    for (int i = 0; i < len; ++i) d[i] = s(a[i]);
    return ippStsNoErr;
}
template <class V, class S> IppStatus F2(const float* a, const float* b, float* d, int len, V v, S s) {
    IPPS_REQUIRE(a, b, d);
    IPPS_REQUIRE_LEN(len);
#if defined(__SSE2__)
    if (!Reference()) {
        Sse2(a, b, d, len, v, s);
        return ippStsNoErr;
    }
#endif
    for (int i = 0; i < len; ++i) d[i] = s(a[i], b[i]);
    return ippStsNoErr;
}

// Without SSE2 the vector lambdas are never called; they still need a type.
#if defined(__SSE2__)
#define VEC1(expr) [=](__m128 x) { return expr; }
#define VEC2(expr) [=](__m128 x, __m128 y) { return expr; }
#define SPLAT(v) _mm_set1_ps(v)
#else
#define VEC1(expr) [](float) { return 0.f; }
#define VEC2(expr) [](float, float) { return 0.f; }
#endif

template <class T> IppStatus Sqrt(const T* s, T* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    bool negative = false;
    for (int i = 0; i < len; ++i) {
        negative |= s[i] < 0;
        d[i] = std::sqrt(s[i]);
    }
    return negative ? IppStatus(ippStsSqrtNegArg) : IppStatus(ippStsNoErr);
}

// Pack layout of a real transform of length len: R0, R1, I1, ..., with a
// lone R(len/2) at the end when len is even.
template <class T> IppStatus MulPackT(const T* a, const T* b, T* d, int len) {
    IPPS_REQUIRE(a, b, d);
    IPPS_REQUIRE_LEN(len);
    d[0] = a[0] * b[0];
    int i = 1;
    for (; i + 1 < len; i += 2) {
        T re = a[i] * b[i] - a[i + 1] * b[i + 1];
        T im = a[i] * b[i + 1] + a[i + 1] * b[i];
        d[i] = re;
        d[i + 1] = im;
    }
    if (i < len) d[i] = a[i] * b[i];
    return ippStsNoErr;
}

template <class T> T Sign(T x, T level) { return x >= 0 ? level : -level; }

} // namespace

// ---- 32f arithmetic (fast paths) ---------------------------------------------
IPP_EXPORT IppStatus VELTO_CALL ippsAdd_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
    return F2(pSrc1, pSrc2, pDst, len, VEC2(_mm_add_ps(x, y)), [](float a, float b) { return a + b; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
    return ippsAdd_32f(pSrc, pSrcDst, pSrcDst, len);
}
// Sub subtracts the first operand from the second.
IPP_EXPORT IppStatus VELTO_CALL ippsSub_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
    return F2(pSrc2, pSrc1, pDst, len, VEC2(_mm_sub_ps(x, y)), [](float a, float b) { return a - b; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsSub_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
    return ippsSub_32f(pSrc, pSrcDst, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
    return F2(pSrc1, pSrc2, pDst, len, VEC2(_mm_mul_ps(x, y)), [](float a, float b) { return a * b; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
    return ippsMul_32f(pSrc, pSrcDst, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsAddC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
    return F1(pSrc, pDst, len, VEC1(_mm_add_ps(x, SPLAT(val))), [=](float a) { return a + val; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsAddC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
    return ippsAddC_32f(pSrcDst, val, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsMulC_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
    return F1(pSrc, pDst, len, VEC1(_mm_mul_ps(x, SPLAT(val))), [=](float a) { return a * val; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
    return ippsMulC_32f(pSrcDst, val, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsSubCRev_32f(const Ipp32f* pSrc, Ipp32f val, Ipp32f* pDst, int len) {
    return F1(pSrc, pDst, len, VEC1(_mm_sub_ps(SPLAT(val), x)), [=](float a) { return val - a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsSubCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
    return ippsSubCRev_32f(pSrcDst, val, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsSqr_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
    return F1(pSrc, pDst, len, VEC1(_mm_mul_ps(x, x)), [](float a) { return a * a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsSqr_32f_I(Ipp32f* pSrcDst, int len) { return ippsSqr_32f(pSrcDst, pSrcDst, len); }
IPP_EXPORT IppStatus VELTO_CALL ippsAbs_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
    return F1(pSrc, pDst, len, VEC1(_mm_andnot_ps(SPLAT(-0.0f), x)), [](float a) { return std::fabs(a); });
}
IPP_EXPORT IppStatus VELTO_CALL ippsAbs_32f_I(Ipp32f* pSrcDst, int len) { return ippsAbs_32f(pSrcDst, pSrcDst, len); }
IPP_EXPORT IppStatus VELTO_CALL ippsAddProduct_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pSrcDst, int len) {
    IPPS_REQUIRE(pSrc1, pSrc2, pSrcDst);
    IPPS_REQUIRE_LEN(len);
    int i = 0;
#if defined(__SSE2__)
    if (!Reference())
        for (; i + 4 <= len; i += 4)
            _mm_storeu_ps(pSrcDst + i, _mm_add_ps(_mm_loadu_ps(pSrcDst + i),
                                                  _mm_mul_ps(_mm_loadu_ps(pSrc1 + i), _mm_loadu_ps(pSrc2 + i))));
#endif
    for (; i < len; ++i) pSrcDst[i] = pSrcDst[i] + pSrc1[i] * pSrc2[i];
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsAddProductC_32f(const Ipp32f* pSrc, const Ipp32f val, Ipp32f* pSrcDst, int len) {
    IPPS_REQUIRE(pSrc, pSrcDst);
    IPPS_REQUIRE_LEN(len);
    int i = 0;
#if defined(__SSE2__)
    if (!Reference())
        for (; i + 4 <= len; i += 4)
            _mm_storeu_ps(pSrcDst + i,
                          _mm_add_ps(_mm_loadu_ps(pSrcDst + i), _mm_mul_ps(_mm_loadu_ps(pSrc + i), SPLAT(val))));
#endif
    for (; i < len; ++i) pSrcDst[i] = pSrcDst[i] + pSrc[i] * val;
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LT_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level) {
    // max(level, x) keeps x when x is NaN, as the comparison x < level does.
    return F1(pSrc, pDst, len, VEC1(_mm_max_ps(SPLAT(level), x)), [=](float a) { return a < level ? level : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
    return ippsThreshold_LT_32f(pSrcDst, pSrcDst, len, level);
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_GT_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len, Ipp32f level) {
    return F1(pSrc, pDst, len, VEC1(_mm_min_ps(SPLAT(level), x)), [=](float a) { return a > level ? level : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_GT_32f_I(Ipp32f* pSrcDst, int len, Ipp32f level) {
    return ippsThreshold_GT_32f(pSrcDst, pSrcDst, len, level);
}

// ---- 64f and complex arithmetic --------------------------------------------
// One macro per shape; the lists below name exactly the exported entries.
#define BIN(Op, S, T, X, Y)                                                                                            \
    IPPAPI_DEF(IppStatus, ipps##Op##_##S)(const T* pSrc1, const T* pSrc2, T* pDst, int len) {                          \
        return Map2(X, Y, pDst, len, Ops<T>::Op);                                                                      \
    }
#define BIN_I(Op, S, T, X, Y)                                                                                          \
    IPPAPI_DEF(IppStatus, ipps##Op##_##S##_I)(const T* pSrc, T* pSrcDst, int len) {                                    \
        return Map2<T>(X, Y, pSrcDst, len, Ops<T>::Op);                                                                \
    }
#define CONST(Name, S, T, Op, X, Y)                                                                                    \
    IPPAPI_DEF(IppStatus, ipps##Name##_##S)(const T* pSrc, T val, T* pDst, int len) {                                  \
        return Map1(pSrc, pDst, len, [=](T a) { return Ops<T>::Op(X, Y); });                                           \
    }
#define CONST_I(Name, S, T, Op, X, Y)                                                                                  \
    IPPAPI_DEF(IppStatus, ipps##Name##_##S##_I)(T val, T * pSrcDst, int len) {                                         \
        return Map1<T>(pSrcDst, pSrcDst, len, [=](T a) { return Ops<T>::Op(X, Y); });                                  \
    }
#define ADD_PRODUCT(S, T)                                                                                              \
    IPPAPI_DEF(IppStatus, ippsAddProduct_##S)(const T* pSrc1, const T* pSrc2, T* pSrcDst, int len) {                   \
        IPPS_REQUIRE(pSrc1, pSrc2, pSrcDst);                                                                           \
        IPPS_REQUIRE_LEN(len);                                                                                         \
        for (int i = 0; i < len; ++i) pSrcDst[i] = Ops<T>::Add(pSrcDst[i], Ops<T>::Mul(pSrc1[i], pSrc2[i]));           \
        return ippStsNoErr;                                                                                            \
    }

// Sub subtracts the first operand from the second; Sub_I subtracts pSrc
// from pSrcDst.
BIN(Add, 64f, Ipp64f, pSrc1, pSrc2)
BIN_I(Add, 64f, Ipp64f, pSrc, pSrcDst)
BIN(Sub, 64f, Ipp64f, pSrc2, pSrc1)
BIN_I(Sub, 64f, Ipp64f, pSrcDst, pSrc)
BIN(Mul, 64f, Ipp64f, pSrc1, pSrc2)
BIN_I(Mul, 64f, Ipp64f, pSrc, pSrcDst)
CONST(AddC, 64f, Ipp64f, Add, a, val)
CONST_I(AddC, 64f, Ipp64f, Add, a, val)
CONST(MulC, 64f, Ipp64f, Mul, a, val)
CONST_I(MulC, 64f, Ipp64f, Mul, a, val)
CONST_I(SubCRev, 64f, Ipp64f, Sub, val, a)
ADD_PRODUCT(64f, Ipp64f)

CONST(AddC, 32fc, Ipp32fc, Add, a, val)
BIN(Mul, 32fc, Ipp32fc, pSrc1, pSrc2)
BIN_I(Mul, 32fc, Ipp32fc, pSrc, pSrcDst)
ADD_PRODUCT(32fc, Ipp32fc)

BIN(Add, 64fc, Ipp64fc, pSrc1, pSrc2)
BIN_I(Add, 64fc, Ipp64fc, pSrc, pSrcDst)
BIN(Mul, 64fc, Ipp64fc, pSrc1, pSrc2)
BIN_I(Mul, 64fc, Ipp64fc, pSrc, pSrcDst)
CONST(MulC, 64fc, Ipp64fc, Mul, a, val)
CONST_I(MulC, 64fc, Ipp64fc, Mul, a, val)
ADD_PRODUCT(64fc, Ipp64fc)

IPP_EXPORT IppStatus VELTO_CALL ippsMul_32f32fc(const Ipp32f* pSrc1, const Ipp32fc* pSrc2, Ipp32fc* pDst, int len) {
    IPPS_REQUIRE(pSrc1, pSrc2, pDst);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) pDst[i] = {pSrc1[i] * pSrc2[i].re, pSrc1[i] * pSrc2[i].im};
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsMul_32f32fc_I(const Ipp32f* pSrc, Ipp32fc* pSrcDst, int len) {
    return ippsMul_32f32fc(pSrc, pSrcDst, pSrcDst, len);
}
// Division by zero gives the IEEE result and the published warning.
IPP_EXPORT IppStatus VELTO_CALL ippsDivCRev_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
    IPPS_REQUIRE(pSrcDst);
    IPPS_REQUIRE_LEN(len);
    bool zero = false;
    for (int i = 0; i < len; ++i) {
        zero |= pSrcDst[i] == 0;
        pSrcDst[i] = val / pSrcDst[i];
    }
    return zero ? IppStatus(ippStsDivByZero) : IppStatus(ippStsNoErr);
}

IPP_EXPORT IppStatus VELTO_CALL ippsSqr_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) {
    return Map1(pSrc, pDst, len, [](Ipp64f a) { return a * a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsSqr_64f_I(Ipp64f* pSrcDst, int len) { return ippsSqr_64f(pSrcDst, pSrcDst, len); }
#define IPPS_REAL_UNARY(S, T)                                                                                          \
    IPPAPI_DEF(IppStatus, ippsSqrt_##S)(const T* pSrc, T* pDst, int len) { return Sqrt(pSrc, pDst, len); }             \
    IPPAPI_DEF(IppStatus, ippsSqrt_##S##_I)(T * pSrcDst, int len) { return Sqrt<T>(pSrcDst, pSrcDst, len); }           \
    IPPAPI_DEF(IppStatus, ippsMulPack_##S)(const T* pSrc1, const T* pSrc2, T* pDst, int len) {                         \
        return MulPackT(pSrc1, pSrc2, pDst, len);                                                                      \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsMulPack_##S##_I)(const T* pSrc, T* pSrcDst, int len) {                                   \
        return MulPackT<T>(pSrc, pSrcDst, pSrcDst, len);                                                               \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsTrunc_##S)(const T* pSrc, T* pDst, Ipp32s len) {                                         \
        return Map1(pSrc, pDst, len, [](T a) { return std::trunc(a); });                                               \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsRound_##S)(const T* pSrc, T* pDst, Ipp32s len) {                                         \
        return Map1(pSrc, pDst, len, [](T a) { return std::round(a); });                                               \
    }
IPPS_REAL_UNARY(32f, Ipp32f)
IPPS_REAL_UNARY(64f, Ipp64f)
IPP_EXPORT IppStatus VELTO_CALL ippsAbs_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len) {
    return Map1(pSrc, pDst, len, [](Ipp64f a) { return std::fabs(a); });
}
IPP_EXPORT IppStatus VELTO_CALL ippsAbs_64f_I(Ipp64f* pSrcDst, int len) { return ippsAbs_64f(pSrcDst, pSrcDst, len); }

// ---- logic ---------------------------------------------------------------------
IPP_EXPORT IppStatus VELTO_CALL ippsAndC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) {
    return Map1<Ipp32u>(pSrcDst, pSrcDst, len, [=](Ipp32u a) { return a & val; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsOrC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) {
    return Map1<Ipp32u>(pSrcDst, pSrcDst, len, [=](Ipp32u a) { return a | val; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsXorC_32u_I(Ipp32u val, Ipp32u* pSrcDst, int len) {
    return Map1<Ipp32u>(pSrcDst, pSrcDst, len, [=](Ipp32u a) { return a ^ val; });
}

// ---- thresholds ----------------------------------------------------------------
#define LT_ABS(S, T)                                                                                                   \
    IPPAPI_DEF(IppStatus, ippsThreshold_LTAbs_##S)(const T* pSrc, T* pDst, int len, T level) {                         \
        if (level < 0) return ippStsBadArgErr;                                                                         \
        return Map1(pSrc, pDst, len, [=](T a) { return (a < 0 ? -a : a) < level ? Sign(a, level) : a; });              \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsThreshold_LTAbs_##S##_I)(T * pSrcDst, int len, T level) {                                \
        return ippsThreshold_LTAbs_##S(pSrcDst, pSrcDst, len, level);                                                  \
    }
#define GT_ABS(S, T)                                                                                                   \
    IPPAPI_DEF(IppStatus, ippsThreshold_GTAbs_##S)(const T* pSrc, T* pDst, int len, T level) {                         \
        if (level < 0) return ippStsBadArgErr;                                                                         \
        return Map1(pSrc, pDst, len, [=](T a) { return (a < 0 ? -a : a) > level ? Sign(a, level) : a; });              \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsThreshold_GTAbs_##S##_I)(T * pSrcDst, int len, T level) {                                \
        return ippsThreshold_GTAbs_##S(pSrcDst, pSrcDst, len, level);                                                  \
    }
#define LT_VAL(S, T)                                                                                                   \
    IPPAPI_DEF(IppStatus, ippsThreshold_LTVal_##S)(const T* pSrc, T* pDst, int len, T level, T value) {                \
        return Map1(pSrc, pDst, len, [=](T a) { return a < level ? value : a; });                                      \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsThreshold_LTVal_##S##_I)(T * pSrcDst, int len, T level, T value) {                       \
        return ippsThreshold_LTVal_##S(pSrcDst, pSrcDst, len, level, value);                                           \
    }
#define GT_VAL(S, T)                                                                                                   \
    IPPAPI_DEF(IppStatus, ippsThreshold_GTVal_##S)(const T* pSrc, T* pDst, int len, T level, T value) {                \
        return Map1(pSrc, pDst, len, [=](T a) { return a > level ? value : a; });                                      \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsThreshold_GTVal_##S##_I)(T * pSrcDst, int len, T level, T value) {                       \
        return ippsThreshold_GTVal_##S(pSrcDst, pSrcDst, len, level, value);                                           \
    }
#define LT_VAL_GT_VAL(S, T)                                                                                            \
    IPPAPI_DEF(IppStatus, ippsThreshold_LTValGTVal_##S)                                                                \
    (const T* pSrc, T* pDst, int len, T levelLT, T valueLT, T levelGT, T valueGT) {                                    \
        if (levelLT > levelGT) return ippStsBadArgErr;                                                                 \
        return Map1(pSrc, pDst, len, [=](T a) { return a < levelLT ? valueLT : (a > levelGT ? valueGT : a); });        \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsThreshold_LTValGTVal_##S##_I)                                                            \
    (T * pSrcDst, int len, T levelLT, T valueLT, T levelGT, T valueGT) {                                               \
        return ippsThreshold_LTValGTVal_##S(pSrcDst, pSrcDst, len, levelLT, valueLT, levelGT, valueGT);                \
    }
LT_ABS(32f, Ipp32f)
GT_ABS(32f, Ipp32f)
LT_VAL(32f, Ipp32f)
GT_VAL(32f, Ipp32f)
LT_VAL_GT_VAL(32f, Ipp32f)
LT_VAL_GT_VAL(32s, Ipp32s)

IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LTVal_64f(const Ipp64f* pSrc, Ipp64f* pDst, int len, Ipp64f level,
                                                        Ipp64f value) {
    return Map1(pSrc, pDst, len, [=](Ipp64f a) { return a < level ? value : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LTVal_64f_I(Ipp64f* pSrcDst, int len, Ipp64f level, Ipp64f value) {
    return ippsThreshold_LTVal_64f(pSrcDst, pSrcDst, len, level, value);
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LT_64f_I(Ipp64f* pSrcDst, int len, Ipp64f level) {
    return Map1<Ipp64f>(pSrcDst, pSrcDst, len, [=](Ipp64f a) { return a < level ? level : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_GT_64f_I(Ipp64f* pSrcDst, int len, Ipp64f level) {
    return Map1<Ipp64f>(pSrcDst, pSrcDst, len, [=](Ipp64f a) { return a > level ? level : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LT_32s(const Ipp32s* pSrc, Ipp32s* pDst, int len, Ipp32s level) {
    return Map1(pSrc, pDst, len, [=](Ipp32s a) { return a < level ? level : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_LT_32s_I(Ipp32s* pSrcDst, int len, Ipp32s level) {
    return ippsThreshold_LT_32s(pSrcDst, pSrcDst, len, level);
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_GT_32s(const Ipp32s* pSrc, Ipp32s* pDst, int len, Ipp32s level) {
    return Map1(pSrc, pDst, len, [=](Ipp32s a) { return a > level ? level : a; });
}
IPP_EXPORT IppStatus VELTO_CALL ippsThreshold_GT_32s_I(Ipp32s* pSrcDst, int len, Ipp32s level) {
    return ippsThreshold_GT_32s(pSrcDst, pSrcDst, len, level);
}

// ---- slopes ------------------------------------------------------------------------
// The 32f variant takes 32-bit offset and slope (16 argument bytes on the
// stdcall target); the ramp is worked out in double and stored once.
IPP_EXPORT IppStatus VELTO_CALL ippsVectorSlope_32f(Ipp32f* pDst, int len, Ipp32f offset, Ipp32f slope) {
    IPPS_REQUIRE(pDst);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) pDst[i] = Ipp32f(Ipp64f(offset) + Ipp64f(slope) * i);
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsVectorSlope_64f(Ipp64f* pDst, int len, Ipp64f offset, Ipp64f slope) {
    IPPS_REQUIRE(pDst);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) pDst[i] = offset + slope * i;
    return ippStsNoErr;
}
// Integer slopes round half to even and saturate.
IPP_EXPORT IppStatus VELTO_CALL ippsVectorSlope_32s(Ipp32s* pDst, int len, Ipp64f offset, Ipp64f slope) {
    IPPS_REQUIRE(pDst);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) pDst[i] = Saturate<Ipp32s>(RoundHalfEven(offset + slope * i));
    return ippStsNoErr;
}
