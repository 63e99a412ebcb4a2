// Type conversions, with the published scale factors: an integer result is
// x * 2^-scaleFactor rounded (half to even unless a mode is given) and
// saturated to the destination type; a float result is x * 2^-scaleFactor.
// 24-bit samples are three little-endian bytes, signed.
// Threads: any; no allocation.
#include "s_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace velto::signal;

namespace {

// Converts sample arrays between integer, floating and packed 24-bit forms. The exported entries
// mostly forward to a few templates, chosen by whether the result is a plain cast, a scaled float
// or a rounded and saturated integer. Integer results follow a fixed order: scale in double,
// round, then clamp, so a value that rounds past the limit is still caught. The 32f to 32s entry
// adds an SSE2 path that must agree with the scalar template, which also finishes its tail and
// reports its argument errors.
template <class S, class D> IppStatus Plain(const S* s, D* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = D(s[i]);
    return ippStsNoErr;
}

// Scaling happens in double and the cast to D comes last, so a float result is rounded once. 16384
// with sf = 15 gives 0.5; a negative sf multiplies.
template <class S, class D> IppStatus ToFloatScaled(const S* s, D* d, int len, int sf) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = D(Scale(double(s[i]), sf));
    return ippStsNoErr;
}

template <class S, class D> IppStatus FloatToInt(const S* s, D* d, int len, IppRoundMode mode, int sf) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    // Round treats an unknown mode as half to even, so it has to be turned away here, before
    // anything is written. For 2.5 the near and zero modes give 2 and the financial mode gives 3.
    if (mode != ippRndZero && mode != ippRndNear && mode != ippRndFinancial) return ippStsRoundModeNotSupportedErr;
    for (int i = 0; i < len; ++i) d[i] = Saturate<D>(Round(Scale(double(s[i]), sf), mode));
    return ippStsNoErr;
}

template <class S, class D> IppStatus IntToInt(const S* s, D* d, int len, int sf) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = ScaleRound<D>(double(s[i]), sf);
    return ippStsNoErr;
}

constexpr Ipp32s kMin24 = -(1 << 23), kMax24 = (1 << 23) - 1;

Ipp32s Load24(const Ipp8u* p) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    // Moves bit 23 into the sign position, then relies on an arithmetic right shift to spread it:
    // bytes FF FF FF become 0xFFFFFF00 and then -1.
    return Ipp32s(v << 8) >> 8;
}
// Drops the top byte without a range check, so callers pass the value through Clamp24 first.
void Store24(Ipp8u* p, Ipp32s v) {
    p[0] = Ipp8u(v);
    p[1] = Ipp8u(v >> 8);
    p[2] = Ipp8u(v >> 16);
}
Ipp32s Clamp24(double v) {
    // NaN fails both comparisons below and would reach the integer cast, so it is caught first.
    if (std::isnan(v)) return 0;
    return v <= kMin24 ? kMin24 : (v >= kMax24 ? kMax24 : Ipp32s(v));
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippsConvert_16s32f(const Ipp16s* pSrc, Ipp32f* pDst, int len) {
    return Plain(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32s64f(const Ipp32s* pSrc, Ipp64f* pDst, int len) {
    return Plain(pSrc, pDst, len);
}
// 32-bit integers above 2^24 round to the nearest float (half to even).
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32s32f(const Ipp32s* pSrc, Ipp32f* pDst, int len) {
    return Plain(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32f64f(const Ipp32f* pSrc, Ipp64f* pDst, int len) {
    return Plain(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_64f32f(const Ipp64f* pSrc, Ipp32f* pDst, int len) {
    return Plain(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_16s32s(const Ipp16s* pSrc, Ipp32s* pDst, int len) {
    return Plain(pSrc, pDst, len);
}

IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32f8u_Sfs(const Ipp32f* pSrc, Ipp8u* pDst, int len, IppRoundMode rndMode,
                                                      int scaleFactor) {
    return FloatToInt(pSrc, pDst, len, rndMode, scaleFactor);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32f16s_Sfs(const Ipp32f* pSrc, Ipp16s* pDst, int len, IppRoundMode rndMode,
                                                       int scaleFactor) {
    return FloatToInt(pSrc, pDst, len, rndMode, scaleFactor);
}
// Four at a time for the nearest and toward-zero modes while 2^-scaleFactor
// is a normal float (then x * 2^-sf in float is exact or flushes to a value
// that rounds to zero anyway). The nearest mode uses the processor's
// rounding, so it runs only while that is round-to-nearest-even.
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32f32s_Sfs(const Ipp32f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode,
                                                       int scaleFactor) {
#if defined(__SSE2__)
    const bool vectorMode = rndMode == ippRndZero || (rndMode == ippRndNear && (_mm_getcsr() & 0x6000) == 0);
    // Null pointers, short lengths and other modes fall through to FloatToInt, which returns the
    // right status or does the work.
    if (!Reference() && pSrc && pDst && len >= 4 && vectorMode && scaleFactor >= -126 && scaleFactor <= 126) {
        const __m128 scale = _mm_set1_ps(std::ldexp(1.0f, -scaleFactor));
        // 2^31 is the first float above INT32_MAX, which a float cannot hold itself.
        const __m128 limit = _mm_set1_ps(2147483648.0f);
        int i = 0;
        for (; i + 4 <= len; i += 4) {
            // A product that overflows becomes an infinity, and the steps below saturate it by its
            // sign.
            __m128 v = _mm_mul_ps(_mm_loadu_ps(pSrc + i), scale);
            __m128i r = rndMode == ippRndZero ? _mm_cvttps_epi32(v) : _mm_cvtps_epi32(v);
            // Too large: the conversion gave 0x80000000; flipping every bit
            // makes it INT32_MAX. NaN becomes 0. Too small is already INT32_MIN.
            r = _mm_xor_si128(r, _mm_castps_si128(_mm_cmpge_ps(v, limit)));
            // The ordered compare is all ones except where v is NaN, so the mask clears just those
            // lanes, as Saturate does.
            r = _mm_and_si128(r, _mm_castps_si128(_mm_cmpord_ps(v, v)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + i), r);
        }
        // Up to three elements remain. The test for i < len matters because FloatToInt reports a
        // size error for a zero length, which would fail a call with len = 8.
        return i < len ? FloatToInt(pSrc + i, pDst + i, len - i, rndMode, scaleFactor) : ippStsNoErr;
    }
#endif
    return FloatToInt(pSrc, pDst, len, rndMode, scaleFactor);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_64f32s_Sfs(const Ipp64f* pSrc, Ipp32s* pDst, int len, IppRoundMode rndMode,
                                                       int scaleFactor) {
    return FloatToInt(pSrc, pDst, len, rndMode, scaleFactor);
}

IPP_EXPORT IppStatus VELTO_CALL ippsConvert_16s32f_Sfs(const Ipp16s* pSrc, Ipp32f* pDst, int len, int scaleFactor) {
    return ToFloatScaled(pSrc, pDst, len, scaleFactor);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_16s64f_Sfs(const Ipp16s* pSrc, Ipp64f* pDst, int len, int scaleFactor) {
    return ToFloatScaled(pSrc, pDst, len, scaleFactor);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32s32f_Sfs(const Ipp32s* pSrc, Ipp32f* pDst, int len, int scaleFactor) {
    return ToFloatScaled(pSrc, pDst, len, scaleFactor);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32s64f_Sfs(const Ipp32s* pSrc, Ipp64f* pDst, int len, int scaleFactor) {
    return ToFloatScaled(pSrc, pDst, len, scaleFactor);
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32s16s_Sfs(const Ipp32s* pSrc, Ipp16s* pDst, int len, int scaleFactor) {
    return IntToInt(pSrc, pDst, len, scaleFactor);
}

IPP_EXPORT IppStatus VELTO_CALL ippsConvert_24s32s(const Ipp8u* pSrc, Ipp32s* pDst, int len) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    // len counts samples, so the source holds 3 * len bytes. The index is widened before
    // multiplying, as i * 3 would overflow an int for very long vectors.
    for (int i = 0; i < len; ++i) pDst[i] = Load24(pSrc + size_t(i) * 3);
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_24s32f(const Ipp8u* pSrc, Ipp32f* pDst, int len) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    // A float's 24-bit significand holds each sample exactly; values keep their integer size and
    // are not normalized.
    for (int i = 0; i < len; ++i) pDst[i] = Ipp32f(Load24(pSrc + size_t(i) * 3));
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32s24s_Sfs(const Ipp32s* pSrc, Ipp8u* pDst, int len, int scaleFactor) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    // Clamp24 replaces Saturate, which takes its limits from a C++ type. 2147483647 with
    // scaleFactor 8 rounds to 8388608 and is stored as 8388607.
    for (int i = 0; i < len; ++i) Store24(pDst + size_t(i) * 3, Clamp24(RoundHalfEven(Scale(pSrc[i], scaleFactor))));
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsConvert_32f24s_Sfs(const Ipp32f* pSrc, Ipp8u* pDst, int len, int scaleFactor) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    // A negative factor scales up: 0.5 with scaleFactor -23 becomes 4194304, stored as 00 00 40,
    // while 1.0 reaches 8388608 and clamps to 8388607.
    for (int i = 0; i < len; ++i) Store24(pDst + size_t(i) * 3, Clamp24(RoundHalfEven(Scale(pSrc[i], scaleFactor))));
    return ippStsNoErr;
}
