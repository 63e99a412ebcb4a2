// Add, subtract and multiply by a constant pixel, with the published integer
// result scaling (x 2^-scaleFactor, round to nearest even, saturate). AC4
// forms leave the destination's fourth channel untouched.
//
// The SSE2 kernel covers every scale factor and whole rows: the vectors of
// a row are followed by one last vector ending at the row's end (it overlaps
// the body; computed from the source before the body runs, so in-place
// calls stay exact), rows shorter than a vector go through a 16-byte copy.
// The reference path (VELTO_REFERENCE=1) is the plain per-byte loop and
// gives the same bytes. Threads: reentrant; no allocation.
#include "image_common.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace image;

enum class Op { Add, Sub, Mul };

inline int Apply(Op op, int a, int v) { return op == Op::Add ? a + v : (op == Op::Sub ? a - v : a * v); }

// `n` bytes per pixel, of which the first `channels` are processed.
void RowPlain(Op op, const Ipp8u* s, Ipp8u* d, int bytes, const Ipp8u* value, int n, int channels, int sf) {
    for (int i = 0, c = 0; i < bytes; ++i, c = (c + 1 == n ? 0 : c + 1))
        if (c < channels) d[i] = ScaleSat8(Apply(op, s[i], value[c]), sf);
}

#if defined(__SSE2__)
// How the 16-bit results are brought to bytes: Byte (add/subtract without
// scaling, saturating byte arithmetic, no widening), None (sf 0), Down
// (sf > 0, up to 15), Up (sf < 0), High (sf >= 16: only 0 or 1 remain).
enum class Scale { Byte, None, Down, Up, High };

// Everything a call needs, built once per call. The patterns repeat the
// constant pixel; pattern k is the one of a vector at byte 16k of a
// 48-byte block, i.e. at channel 16k mod n (k for 3-byte pixels, 0 for
// 4- and 1-byte ones).
struct Params {
    __m128i pat8[3], patLo[3], patHi[3];
    __m128i keep;  // bytes of the processed channels (AC4: not the alpha)
    __m128i count; // shift count: sf for Down, min(-sf, 8) for Up
    __m128i bias;  // 2^(sf-1) - 1 for Down
    __m128i mask;  // 2^sf - 1 for Down
    __m128i high;  // all ones when sf == 16 (High), else zero
    bool partial;  // channels < n
};

inline __m128i Min255(__m128i x) { return _mm_sub_epi16(x, _mm_subs_epu16(x, _mm_set1_epi16(255))); }

template <Op op> inline __m128i Apply16(__m128i a, __m128i v) {
    if constexpr (op == Op::Add) return _mm_add_epi16(a, v);
    if constexpr (op == Op::Sub) return _mm_subs_epu16(a, v); // below zero is 0 at any scale
    return _mm_mullo_epi16(a, v);
}

// x (8 lanes, 0..65025) scaled; the result may exceed 255 only where
// packus saturates it (<= 32767).
template <Scale sc> inline __m128i Scale16(const Params& p, __m128i x) {
    if constexpr (sc == Scale::None) return Min255(x);
    if constexpr (sc == Scale::Down) {
        // (x >> sf) + ((x mod 2^sf) + bias + odd) >> sf: round half to even
        // without overflowing 16 bits.
        __m128i q = _mm_srl_epi16(x, p.count);
        __m128i odd = _mm_and_si128(q, _mm_set1_epi16(1));
        __m128i r = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(x, p.mask), p.bias), odd);
        return _mm_add_epi16(q, _mm_srl_epi16(r, p.count));
    }
    if constexpr (sc == Scale::Up) return Min255(_mm_sll_epi16(Min255(x), p.count));
    // High: x / 2^16 rounds to 1 only above one half (32768); 0 for sf > 16.
    return _mm_and_si128(_mm_srli_epi16(_mm_subs_epu16(x, _mm_set1_epi16(1)), 15), p.high);
}

// 16 result bytes from 16 source bytes starting at pattern phase `ph`.
template <Op op, Scale sc> inline __m128i Vec(const Params& p, __m128i v, int ph) {
    if constexpr (sc == Scale::Byte) {
        if constexpr (op == Op::Add) return _mm_adds_epu8(v, p.pat8[ph]);
        return _mm_subs_epu8(v, p.pat8[ph]);
    } else {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = Scale16<sc>(p, Apply16<op>(_mm_unpacklo_epi8(v, zero), p.patLo[ph]));
        __m128i hi = Scale16<sc>(p, Apply16<op>(_mm_unpackhi_epi8(v, zero), p.patHi[ph]));
        return _mm_packus_epi16(lo, hi);
    }
}

// One vector at s/d (AC4: the destination's alpha bytes kept).
template <Op op, Scale sc> inline __m128i At(const Params& p, const Ipp8u* s, const Ipp8u* d, int ph) {
    __m128i r = Vec<op, sc>(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), ph);
    if (!p.partial) return r;
    __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    return _mm_or_si128(_mm_and_si128(r, p.keep), _mm_andnot_si128(p.keep, old));
}

inline void Store(Ipp8u* d, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v); }

// A row of `bytes` bytes (a multiple of the pixel size n).
template <Op op, Scale sc> void RowFast(const Params& p, const Ipp8u* s, Ipp8u* d, std::ptrdiff_t bytes, int n) {
    if (bytes < 16) {
        alignas(16) Ipp8u ts[16] = {}, td[16] = {};
        std::memcpy(ts, s, size_t(bytes));
        if (p.partial) std::memcpy(td, d, size_t(bytes));
        Store(td, At<op, sc>(p, ts, td, 0));
        std::memcpy(d, td, size_t(bytes));
        return;
    }
    // The last vector first: in place, the body overwrites its source.
    const std::ptrdiff_t last = bytes - 16;
    const __m128i tail = At<op, sc>(p, s + last, d + last, n == 3 ? int(last % 3) : 0);
    std::ptrdiff_t i = 0;
    // Blocks of 48 bytes: vector k of a block starts at phase k (16k mod 3).
    for (; i + 48 <= bytes; i += 48) {
        Store(d + i, At<op, sc>(p, s + i, d + i, 0));
        Store(d + i + 16, At<op, sc>(p, s + i + 16, d + i + 16, 1));
        Store(d + i + 32, At<op, sc>(p, s + i + 32, d + i + 32, 2));
    }
    if (i + 16 <= bytes) Store(d + i, At<op, sc>(p, s + i, d + i, 0)), i += 16;
    if (i + 16 <= bytes) Store(d + i, At<op, sc>(p, s + i, d + i, 1));
    Store(d + last, tail);
}

template <Op op, Scale sc>
void RegionFast(const Params& p, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, int n) {
    const std::ptrdiff_t bytes = std::ptrdiff_t(roi.width) * n;
    // Rows that follow each other without a gap are one long row.
    if (srcStep == bytes && dstStep == bytes && roi.height <= PTRDIFF_MAX / bytes)
        return RowFast<op, sc>(p, src, dst, bytes * roi.height, n);
    for (int y = 0; y < roi.height; ++y) RowFast<op, sc>(p, Row(src, srcStep, y), Row(dst, dstStep, y), bytes, n);
}

template <Op op>
void DispatchScale(const Params& p, int sf, const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi,
                   int n) {
    if (sf == 0 && op != Op::Mul) return RegionFast<op, Scale::Byte>(p, src, srcStep, dst, dstStep, roi, n);
    if (sf == 0) return RegionFast<op, Scale::None>(p, src, srcStep, dst, dstStep, roi, n);
    if (sf < 0) return RegionFast<op, Scale::Up>(p, src, srcStep, dst, dstStep, roi, n);
    if (sf < 16) return RegionFast<op, Scale::Down>(p, src, srcStep, dst, dstStep, roi, n);
    RegionFast<op, Scale::High>(p, src, srcStep, dst, dstStep, roi, n);
}

void RegionSse2(Op op, const Ipp8u* src, int srcStep, const Ipp8u* value, Ipp8u* dst, int dstStep, IppiSize roi, int sf,
                int n, int channels) {
    Params p;
    alignas(16) Ipp8u pattern[16], keep[16];
    const __m128i zero = _mm_setzero_si128();
    for (int ph = 0; ph < 3; ++ph) {
        for (int i = 0, c = 16 * ph % n; i < 16; ++i, c = (c + 1 == n ? 0 : c + 1))
            pattern[i] = c < channels ? value[c] : 0;
        p.pat8[ph] = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
        p.patLo[ph] = _mm_unpacklo_epi8(p.pat8[ph], zero);
        p.patHi[ph] = _mm_unpackhi_epi8(p.pat8[ph], zero);
    }
    for (int i = 0; i < 16; ++i) keep[i] = i % n < channels ? 0xFF : 0;
    p.keep = _mm_load_si128(reinterpret_cast<const __m128i*>(keep));
    p.partial = channels < n;
    const int down = sf > 0 && sf < 16 ? sf : 1;
    p.count = _mm_cvtsi32_si128(sf < 0 ? (sf < -8 ? 8 : -sf) : down);
    p.bias = _mm_set1_epi16(short((1 << (down - 1)) - 1));
    p.mask = _mm_set1_epi16(short((1 << down) - 1));
    p.high = _mm_set1_epi16(short(sf == 16 ? -1 : 0));
    switch (op) {
    case Op::Add: return DispatchScale<Op::Add>(p, sf, src, srcStep, dst, dstStep, roi, n);
    case Op::Sub: return DispatchScale<Op::Sub>(p, sf, src, srcStep, dst, dstStep, roi, n);
    case Op::Mul: return DispatchScale<Op::Mul>(p, sf, src, srcStep, dst, dstStep, roi, n);
    }
}
#endif

IppStatus ConstOp(Op op, const Ipp8u* src, int srcStep, const Ipp8u* value, Ipp8u* dst, int dstStep, IppiSize roi,
                  int sf, int n, int channels) {
    if (!value) return ippStsNullPtrErr;
    if (IppStatus s = CheckSrcDst(src, srcStep, n, dst, dstStep, n, roi)) return s;
    Ipp8u v[4] = {};
    for (int c = 0; c < channels; ++c) v[c] = value[c];
#if defined(__SSE2__)
    if (!Reference()) {
        RegionSse2(op, src, srcStep, v, dst, dstStep, roi, sf, n, channels);
        return ippStsNoErr;
    }
#endif
    ForRows(roi.height, [&](int y) {
        RowPlain(op, Row(src, srcStep, y), Row(dst, dstStep, y), roi.width * n, v, n, channels, sf);
    });
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiAddC_8u_C3RSfs(const Ipp8u* pSrc, int srcStep, const Ipp8u value[3], Ipp8u* pDst,
                                                   int dstStep, IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Add, pSrc, srcStep, value, pDst, dstStep, roiSize, scaleFactor, 3, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiAddC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep,
                                                    IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Add, pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize, scaleFactor, 3, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiAddC_8u_AC4RSfs(const Ipp8u* pSrc, int srcStep, const Ipp8u value[3], Ipp8u* pDst,
                                                    int dstStep, IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Add, pSrc, srcStep, value, pDst, dstStep, roiSize, scaleFactor, 4, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiAddC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep,
                                                    IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Add, pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize, scaleFactor, 4, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiSubC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep,
                                                    IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Sub, pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize, scaleFactor, 3, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiSubC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep,
                                                    IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Sub, pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize, scaleFactor, 4, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMulC_8u_C1RSfs(const Ipp8u* pSrc, int srcStep, Ipp8u value, Ipp8u* pDst,
                                                   int dstStep, IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Mul, pSrc, srcStep, &value, pDst, dstStep, roiSize, scaleFactor, 1, 1);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMulC_8u_C3RSfs(const Ipp8u* pSrc, int srcStep, const Ipp8u value[3], Ipp8u* pDst,
                                                   int dstStep, IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Mul, pSrc, srcStep, value, pDst, dstStep, roiSize, scaleFactor, 3, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMulC_8u_C4RSfs(const Ipp8u* pSrc, int srcStep, const Ipp8u value[4], Ipp8u* pDst,
                                                   int dstStep, IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Mul, pSrc, srcStep, value, pDst, dstStep, roiSize, scaleFactor, 4, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMulC_8u_AC4RSfs(const Ipp8u* pSrc, int srcStep, const Ipp8u value[3], Ipp8u* pDst,
                                                    int dstStep, IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Mul, pSrc, srcStep, value, pDst, dstStep, roiSize, scaleFactor, 4, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMulC_8u_C3IRSfs(const Ipp8u value[3], Ipp8u* pSrcDst, int srcDstStep,
                                                    IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Mul, pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize, scaleFactor, 3, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMulC_8u_C4IRSfs(const Ipp8u value[4], Ipp8u* pSrcDst, int srcDstStep,
                                                    IppiSize roiSize, int scaleFactor) {
    return ConstOp(Op::Mul, pSrcDst, srcDstStep, value, pSrcDst, srcDstStep, roiSize, scaleFactor, 4, 4);
}
