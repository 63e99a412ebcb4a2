// Complex-vector entries: parts, magnitude, phase, power, conjugates, and
// the expansion of packed real spectra (CCS, Pack, Perm) to full ones.
//
// Packed layouts of a real transform of length N (k = 0 .. N/2):
//   CCS:  R0 0 R1 I1 ... R(N/2) I(N/2)
//   Pack: R0 R1 I1 ... [R(N/2) when N is even]
//   Perm: R0 [R(N/2) when N is even] R1 I1 ...
// Threads: any; no allocation.
#include <cmath>

#include "s_common.h"

using namespace velto::signal;

namespace {

enum class Packing { Ccs, Pack, Perm };

template <class R> struct Cx { R re, im; };

template <class R> Cx<R> PackedAt(const R* p, int n, int k, Packing f) {
    const bool even = n % 2 == 0;
    switch (f) {
    case Packing::Ccs: return {p[2 * k], p[2 * k + 1]};
    case Packing::Pack:
        if (k == 0) return {p[0], 0};
        if (even && k == n / 2) return {p[n - 1], 0};
        return {p[2 * k - 1], p[2 * k]};
    case Packing::Perm:
    default:
        if (k == 0) return {p[0], 0};
        if (even && k == n / 2) return {p[1], 0};
        return even ? Cx<R>{p[2 * k], p[2 * k + 1]} : Cx<R>{p[2 * k - 1], p[2 * k]};
    }
}

// Writes the full spectrum. The order makes it safe in place: the mirrored
// half lands past every packed value; then the lower half is written from
// the top down, each element after every packed value it still needs.
template <class R, class C> IppStatus Expand(const R* src, C* dst, int n, Packing f) {
    IPPS_REQUIRE(src, dst);
    IPPS_REQUIRE_LEN(n);
    for (int k = n - 1; k > n / 2; --k) {
        Cx<R> v = PackedAt(src, n, n - k, f);
        dst[k] = {v.re, -v.im};
    }
    for (int k = n / 2; k >= 0; --k) {
        Cx<R> v = PackedAt(src, n, k, f);
        dst[k] = {v.re, v.im};
    }
    return ippStsNoErr;
}

template <class C, class R, class F> IppStatus Part(const C* s, R* d, int len, F f) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = f(s[i]);
    return ippStsNoErr;
}

template <class C, class R> IppStatus ToReal(const C* s, R* re, R* im, int len) {
    IPPS_REQUIRE(s, re, im);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) {
        re[i] = s[i].re;
        im[i] = s[i].im;
    }
    return ippStsNoErr;
}

// A missing part reads as zeros; both missing is an error.
template <class R, class C> IppStatus ToComplex(const R* re, const R* im, C* d, int len) {
    if ((!re && !im) || !d) return ippStsNullPtrErr;
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = {re ? re[i] : R(0), im ? im[i] : R(0)};
    return ippStsNoErr;
}

template <class C> IppStatus ConjT(const C* s, C* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) d[i] = {s[i].re, -s[i].im};
    return ippStsNoErr;
}

template <class C> IppStatus ConjFlipT(const C* s, C* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    if (s == d) {
        for (int i = 0, j = len - 1; i <= j; ++i, --j) {
            C a = d[i], b = d[j];
            d[i] = {b.re, -b.im};
            d[j] = {a.re, -a.im};
        }
    } else {
        for (int i = 0; i < len; ++i) d[i] = {s[len - 1 - i].re, -s[len - 1 - i].im};
    }
    return ippStsNoErr;
}

} // namespace

#define COMPLEX_FAMILY(S, RS, C, R)                                                                                    \
    IPPAPI_DEF(IppStatus, ippsPhase_##S)(const C* pSrc, R* pDst, int len) {                                            \
        return Part(pSrc, pDst, len, [](C v) { return R(std::atan2(v.im, v.re)); });                                   \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsMagnitude_##S)(const C* pSrc, R* pDst, int len) {                                        \
        return Part(pSrc, pDst, len, [](C v) { return R(std::hypot(double(v.re), double(v.im))); });                   \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsPowerSpectr_##S)(const C* pSrc, R* pDst, int len) {                                      \
        return Part(pSrc, pDst, len, [](C v) { return R(double(v.re) * v.re + double(v.im) * v.im); });                \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsReal_##S)(const C* pSrc, R* pDst, int len) {                                             \
        return Part(pSrc, pDst, len, [](C v) { return v.re; });                                                        \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsImag_##S)(const C* pSrc, R* pDst, int len) {                                             \
        return Part(pSrc, pDst, len, [](C v) { return v.im; });                                                        \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsCplxToReal_##S)(const C* pSrc, R* pDstRe, R* pDstIm, int len) {                          \
        return ToReal(pSrc, pDstRe, pDstIm, len);                                                                      \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsConj_##S)(const C* pSrc, C* pDst, int len) { return ConjT(pSrc, pDst, len); }            \
    IPPAPI_DEF(IppStatus, ippsConj_##S##_I)(C * pSrcDst, int len) { return ConjT<C>(pSrcDst, pSrcDst, len); }          \
    IPPAPI_DEF(IppStatus, ippsConjFlip_##S)(const C* pSrc, C* pDst, int len) { return ConjFlipT(pSrc, pDst, len); }    \
    IPPAPI_DEF(IppStatus, ippsConjCcs_##S)(const R* pSrc, C* pDst, int lenDst) {                                       \
        return Expand(pSrc, pDst, lenDst, Packing::Ccs);                                                               \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsConjCcs_##S##_I)(C * pSrcDst, int lenDst) {                                              \
        return Expand(reinterpret_cast<const R*>(pSrcDst), pSrcDst, lenDst, Packing::Ccs);                             \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsConjPack_##S)(const R* pSrc, C* pDst, int lenDst) {                                      \
        return Expand(pSrc, pDst, lenDst, Packing::Pack);                                                              \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsConjPack_##S##_I)(C * pSrcDst, int lenDst) {                                             \
        return Expand(reinterpret_cast<const R*>(pSrcDst), pSrcDst, lenDst, Packing::Pack);                            \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsConjPerm_##S)(const R* pSrc, C* pDst, int lenDst) {                                      \
        return Expand(pSrc, pDst, lenDst, Packing::Perm);                                                              \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsConjPerm_##S##_I)(C * pSrcDst, int lenDst) {                                             \
        return Expand(reinterpret_cast<const R*>(pSrcDst), pSrcDst, lenDst, Packing::Perm);                            \
    }                                                                                                                  \
    IPPAPI_DEF(IppStatus, ippsRealToCplx_##RS)(const R* pSrcRe, const R* pSrcIm, C* pDst, int len) {                   \
        return ToComplex(pSrcRe, pSrcIm, pDst, len);                                                                   \
    }
COMPLEX_FAMILY(32fc, 32f, Ipp32fc, Ipp32f)
COMPLEX_FAMILY(64fc, 64f, Ipp64fc, Ipp64f)

IPP_EXPORT IppStatus VELTO_CALL ippsCplxToReal_16sc(const Ipp16sc* pSrc, Ipp16s* pDstRe, Ipp16s* pDstIm, int len) {
    return ToReal(pSrc, pDstRe, pDstIm, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsRealToCplx_16s(const Ipp16s* pSrcRe, const Ipp16s* pSrcIm, Ipp16sc* pDst, int len) {
    return ToComplex(pSrcRe, pSrcIm, pDst, len);
}
