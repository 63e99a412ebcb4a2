// The SSE2 kernels: 16 bytes per step in 8-bit lanes widened to 16 bits.
// The table starts from the reference and overrides what this set has.
#include <algorithm>
#include <climits>

#include "gfx/pixel_kernel_sets.h"

#if VELTO_HAVE_SSE2
#include <immintrin.h>
#endif

namespace gfx {

#if VELTO_HAVE_SSE2
namespace sse2 {

using namespace kernel_rows;

namespace {
// floor(x / a) = (x * m) >> 32 with m = ceil(2^32 / a): exact for x <= 65025
// and a <= 255, since the rounding error stays below 1/a.
struct Reciprocals {
    // Entries are 64-bit because m[1] is 2^32, one more than 32 bits can hold. m[0] stays 0, as
    // the loop starts at 1, so alpha 0 has no reciprocal here.
    uint64_t m[256];
    constexpr Reciprocals() : m{} {
        // Adding a - 1 before the division rounds up: for a = 3 this gives 1431655766, where plain
        // division would give 1431655765 and make exact quotients come out one too low.
        for (uint64_t a = 1; a < 256; ++a) m[a] = ((uint64_t(1) << 32) + a - 1) / a;
    }
};
constexpr Reciprocals kReciprocals;

// Replaces each colour byte by floor(c x 255 / alpha) and leaves alpha as it is: 100 at alpha 128
// becomes 25500 / 128 = 199. Unpremultiply32 filters out alpha 0 and 255 before calling it.
void UnpremultiplyPixel(uint8_t* p) {
    uint32_t a = p[3];
    uint64_t m = kReciprocals.m[a];
    for (int c = 0; c < 3; ++c) {
        uint32_t q = uint32_t((uint64_t(p[c]) * 255 * m) >> 32);
        // A colour byte larger than its alpha gives a quotient above 255, such as 200 at alpha 100
        // giving 510, and would wrap without this limit.
        p[c] = uint8_t(q > 255 ? 255 : q);
    }
}
} // namespace

// Interleaving with zero widens bytes without sign. Lo16 takes bytes 0 to 7 and Hi16 bytes 8 to
// 15, so _mm_packus_epi16(lo, hi) puts them back in their original order.
inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
// The unaligned forms are needed because a clipped rectangle can start at any pixel, so a row
// pointer has no 16-byte alignment.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Alpha of each pixel broadcast over its four 16-bit lanes.
inline __m128i Alpha16(__m128i px16) {
    // Alpha is byte 3 of a pixel, hence lane 3 of each group of four. The low shuffle serves the
    // first pixel and the high shuffle the second; neither touches the other half.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Runs `op(ptr, vectorIndex)` over whole 16-byte vectors of every row and
// hands the tail (fewer than 16 bytes) to the reference `tail`. The pattern
// phase restarts at each row, and a vector's index in the pattern is
// (byte offset / 16) mod (Period / 16).
template <class Op, class Tail>
void ForEachVector(uint8_t* dst, ptrdiff_t stride, int n, int rows, int period, Op op, Tail tail) {
    const int vectors = period / 16;
    // For n = 70, whole is 64: four vectors go through `op` and the last 6 bytes go to `tail` with
    // phase 64. Nothing at or beyond byte n is read or written here.
    const int whole = n & ~15;
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int v = 0;
        for (int i = 0; i < whole; i += 16) {
            op(r + i, v);
            // With a period of 48 the index runs 0, 1, 2, 0 and so on. Callers index arrays
            // prepared for six vectors, so the period must be a multiple of 16 and at most 96.
            if (++v == vectors) v = 0;
        }
        // The byte offset itself serves as the phase. Tails reduce it modulo kPatternBytes and not
        // modulo the period, so a pattern has to be repeated through its whole buffer even when
        // its period is shorter.
        if (whole < n) tail(r + whole, n - whole, whole);
    }
}

// Reference for the last bytes of a row, starting at pattern offset `phase`.
template <class F> void TailBytes(uint8_t* r, int count, int phase, F f) {
    for (int i = 0; i < count; ++i) r[i] = f(r[i], (phase + i) % kPatternBytes);
}

void SetBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    __m128i v[6];
    // All six vectors are loaded whatever the period, so 96 bytes of Value must be readable.
    for (int i = 0; i < 6; ++i) v[i] = Load(p.Value + 16 * i);
    if (p.Period == 16) {
        // One vector repeated: unrolled stores.
        const __m128i c = v[0];
        for (int y = 0; y < rows; ++y) {
            uint8_t* r = Row(dst, stride, y);
            int i = 0;
            // A row of 100 bytes takes one 64-byte step, two 16-byte steps and a 4-byte copy. The
            // copy can start at the beginning of Value because i is then a multiple of the 16-byte
            // period.
            for (; i + 64 <= n; i += 64) {
                Store(r + i, c);
                Store(r + i + 16, c);
                Store(r + i + 32, c);
                Store(r + i + 48, c);
            }
            for (; i + 16 <= n; i += 16) Store(r + i, c);
            if (i < n) std::memcpy(r + i, p.Value, size_t(n - i));
        }
        return;
    }
    ForEachVector(
        dst, stride, n, rows, p.Period, [&](uint8_t* q, int k) { Store(q, v[k]); },
        [&](uint8_t* q, int count, int phase) { std::memcpy(q, p.Value + phase % kPatternBytes, size_t(count)); });
}

// Computes (v x w + d x (256 - w)) >> 8 per byte. The parts that don't depend on the destination
// are worked out once per pattern vector, which leaves one multiply per lane in the row loop. With
// d = 100, v = 200, w = 64: (12800 + 19200) >> 8 = 125.
void LerpBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    // v x w and 256 - w per 16-bit lane, for each vector of the pattern.
    __m128i vw[12], inv[12];
    const __m128i c256 = _mm_set1_epi16(256);
    for (int i = 0; i < 6; ++i) {
        __m128i val = Load(p.Value + 16 * i);
        // Weights are 16-bit, so one vector of 16 values needs two registers of them. These are
        // aligned loads: Weight has to sit on a 16-byte boundary or the load faults.
        __m128i wlo = _mm_load_si128(reinterpret_cast<const __m128i*>(p.Weight + 16 * i));
        __m128i whi = _mm_load_si128(reinterpret_cast<const __m128i*>(p.Weight + 16 * i + 8));
        vw[2 * i] = _mm_mullo_epi16(Lo16(val), wlo);
        vw[2 * i + 1] = _mm_mullo_epi16(Hi16(val), whi);
        inv[2 * i] = _mm_sub_epi16(c256, wlo);
        inv[2 * i + 1] = _mm_sub_epi16(c256, whi);
    }
    auto lerp = [](__m128i d, __m128i vwl, __m128i vwh, __m128i il, __m128i ih) {
        // With weights of 0 to 256 the sum is at most 255 x 256 = 65280, which fits a lane only as
        // an unsigned number. The logical shift keeps it so; an arithmetic one would turn sums
        // above 32767 negative.
        __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Lo16(d), il), vwl), 8);
        __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Hi16(d), ih), vwh), 8);
        return _mm_packus_epi16(lo, hi);
    };
    auto tail = [&](uint8_t* q, int count, int phase) {
        TailBytes(q, count, phase,
                  [&](uint8_t b, int k) { return uint8_t((p.Value[k] * p.Weight[k] + b * (256 - p.Weight[k])) >> 8); });
    };
    if (p.Period == 16) {
        const __m128i a = vw[0], b = vw[1], c = inv[0], d = inv[1];
        ForEachVector(
            dst, stride, n, rows, 16, [&](uint8_t* q, int) { Store(q, lerp(Load(q), a, b, c, d)); }, tail);
        return;
    }
    ForEachVector(
        dst, stride, n, rows, p.Period,
        [&](uint8_t* q, int k) { Store(q, lerp(Load(q), vw[2 * k], vw[2 * k + 1], inv[2 * k], inv[2 * k + 1])); },
        tail);
}

void AddBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    __m128i v[6];
    for (int i = 0; i < 6; ++i) v[i] = Load(p.Value + 16 * i);
    // The saturating byte add matches the tail's std::min: 200 + 100 stops at 255 in both, so the
    // right end of a row shows no seam.
    ForEachVector(
        dst, stride, n, rows, p.Period, [&](uint8_t* q, int k) { Store(q, _mm_adds_epu8(Load(q), v[k])); },
        [&](uint8_t* q, int count, int phase) {
            TailBytes(q, count, phase, [&](uint8_t b, int k) { return uint8_t(std::min(255, b + p.Value[k])); });
        });
}

void SubBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    __m128i v[6];
    for (int i = 0; i < 6; ++i) v[i] = Load(p.Value + 16 * i);
    // The saturating subtract stops at 0, as the tail's std::max does: 50 - 80 gives 0 and not
    // 226.
    ForEachVector(
        dst, stride, n, rows, p.Period, [&](uint8_t* q, int k) { Store(q, _mm_subs_epu8(Load(q), v[k])); },
        [&](uint8_t* q, int count, int phase) {
            TailBytes(q, count, phase, [&](uint8_t b, int k) { return uint8_t(std::max(0, b - p.Value[k])); });
        });
}

// Blends with a value already multiplied by its opacity, as FillGradientV prepares it. At opacity
// 64, keep is 192: a destination of 100 becomes 19200 >> 8 = 75, and a colour of 200 arrives as
// about 50, giving 125.
void ScaleAddBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int keep, const BytePattern& p) {
    __m128i v[6];
    for (int i = 0; i < 6; ++i) v[i] = Load(p.Value + 16 * i);
    const __m128i k16 = _mm_set1_epi16(short(keep));
    ForEachVector(
        dst, stride, n, rows, p.Period,
        [&](uint8_t* q, int k) {
            __m128i d = Load(q);
            __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(Lo16(d), k16), 8);
            __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(Hi16(d), k16), 8);
            // The pattern is added after packing, in bytes, so that a sum pushed past 255 by
            // rounding or dithering saturates instead of wrapping.
            Store(q, _mm_adds_epu8(_mm_packus_epi16(lo, hi), v[k]));
        },
        [&](uint8_t* q, int count, int phase) {
            TailBytes(q, count, phase,
                      [&](uint8_t b, int k) { return uint8_t(std::min(255, ((b * keep) >> 8) + p.Value[k])); });
        });
}

// k is a factor in 256ths: 256 leaves bytes as they are and 384 multiplies by 1.5. It can exceed
// 16 bits on entry, and the product can exceed them too, which is why scale16 needs both product
// halves.
void ScaleBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k) {
    // Any k above 255 x 256 saturates every non-zero byte, as 255 x 256 does.
    k = std::min(k, 255 * 256);
    const __m128i k16 = _mm_set1_epi16(short(uint16_t(k)));
    const __m128i ff = _mm_set1_epi16(0xFF);
    auto scale16 = [&](__m128i d16) {
        // 32-bit product: high half non-zero means at least 256 after the shift.
        __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(d16, k16), 8);
        __m128i hi = _mm_mulhi_epu16(d16, k16);
        __m128i r = _mm_or_si128(lo, _mm_slli_epi16(hi, 8));
        // The signed compare is sound because the high half is at most 254. For k = 384, a byte of
        // 100 gives 38400, high half 0, result 150; a byte of 200 gives 76800, high half 1, and is
        // replaced by 255.
        __m128i big = _mm_cmpgt_epi16(hi, _mm_setzero_si128());
        return _mm_or_si128(_mm_andnot_si128(big, r), _mm_and_si128(big, ff));
    };
    ForEachVector(
        dst, stride, n, rows, 16,
        [&](uint8_t* q, int) {
            __m128i d = Load(q);
            Store(q, _mm_packus_epi16(scale16(Lo16(d)), scale16(Hi16(d))));
        },
        [&](uint8_t* q, int count, int) {
            TailBytes(q, count, 0,
                      [&](uint8_t b, int) { return uint8_t(std::min<int64_t>(255, (int64_t(b) * k) >> 8)); });
        });
}

// Over for two pixels in 16-bit lanes.
inline __m128i Over16(__m128i s16, __m128i d16) {
    const __m128i c255 = _mm_set1_epi16(255), c1 = _mm_set1_epi16(1);
    __m128i ia = _mm_sub_epi16(c255, Alpha16(s16));
    // The + 1 makes the ends exact: at source alpha 0, (d + 1) x 255 >> 8 equals d for every byte,
    // and at alpha 255 the term is 0. The largest product, 256 x 255, still fits 16 bits. The
    // zero-source shortcuts in Over32 and OverOpacity32 rely on this.
    __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(d16, c1), ia), 8);
    return _mm_add_epi16(s16, t);
}

inline __m128i AlphaBytes() { return _mm_set1_epi32(int(0xFF000000u)); }

// True when all four pixels have alpha 255.
inline bool AllOpaque(__m128i s) {
    const __m128i a = AlphaBytes();
    // Masking clears the colour bytes on both sides, so they always compare equal and the result
    // depends on the four alpha bytes alone.
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, a), a)) == 0xFFFF;
}
// Colour bytes count as well as alpha: a pixel with alpha 0 but non-zero colour still adds light
// under this rule and must not be skipped.
inline bool AllZero(__m128i s) { return _mm_movemask_epi8(_mm_cmpeq_epi8(s, _mm_setzero_si128())) == 0xFFFF; }

void Over32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows) {
    const int whole = w & ~3;
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int x = 0; x < whole; x += 4) {
            __m128i sv = Load(s + 4 * x);
            // Exact shortcuts: opaque sources replace, zero sources keep d.
            if (AllOpaque(sv)) {
                Store(d + 4 * x, sv);
                continue;
            }
            if (AllZero(sv)) continue;
            __m128i dv = Load(d + 4 * x);
            Store(d + 4 * x, _mm_packus_epi16(Over16(Lo16(sv), Lo16(dv)), Over16(Hi16(sv), Hi16(dv))));
        }
        // The zero to three pixels left over use the reference's pixel rule, so no load reaches
        // past the row's end.
        for (int x = whole; x < w; ++x) Store32(d + 4 * x, ref::OverPixel(Load32(d + 4 * x), Load32(s + 4 * x)));
    }
}

// The source is scaled by a / 256 before its alpha is taken, so colour and coverage fade together:
// at a = 128 an opaque 255 becomes 127 and keeps 128 / 256 of d + 1. Opaque sources therefore get
// no shortcut here, unlike in Over32. BlendRect passes 1 to 255.
void OverOpacity32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a) {
    const int whole = w & ~3;
    const __m128i a16 = _mm_set1_epi16(short(a));
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int x = 0; x < whole; x += 4) {
            __m128i sv = Load(s + 4 * x);
            if (AllZero(sv)) continue;
            __m128i dv = Load(d + 4 * x);
            __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(Lo16(sv), a16), 8);
            __m128i shi = _mm_srli_epi16(_mm_mullo_epi16(Hi16(sv), a16), 8);
            Store(d + 4 * x, _mm_packus_epi16(Over16(slo, Lo16(dv)), Over16(shi, Hi16(dv))));
        }
        for (int x = whole; x < w; ++x)
            Store32(d + 4 * x, ref::OverPixel(Load32(d + 4 * x), ref::ScalePixel(Load32(s + 4 * x), a)));
    }
}

void CrossFade32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int weight) {
    // Beyond 256 the result extrapolates and needs the clamped reference.
    if (weight > 256) return ref::CrossFade32(dst, ds, src, ss, w, rows, weight);
    // d + floor((s - d) w / 256) = (d (256 - w) + s w) >> 8 for 0 <= w <= 256.
    const __m128i w16 = _mm_set1_epi16(short(weight)), iw16 = _mm_set1_epi16(short(256 - weight));
    // Alpha fades by the same rule as the colours, so the row is handled as plain bytes. For d =
    // 200, s = 100, weight = 64: (38400 + 6400) >> 8 = 175.
    const int n = 4 * w, whole = n & ~15;
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int i = 0; i < whole; i += 16) {
            __m128i sv = Load(s + i), dv = Load(d + i);
            __m128i lo =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Lo16(dv), iw16), _mm_mullo_epi16(Lo16(sv), w16)), 8);
            __m128i hi =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Hi16(dv), iw16), _mm_mullo_epi16(Hi16(sv), w16)), 8);
            Store(d + i, _mm_packus_epi16(lo, hi));
        }
        for (int i = whole; i < n; ++i) d[i] = uint8_t((d[i] * (256 - weight) + s[i] * weight) >> 8);
    }
}

void Premultiply32(uint8_t* dst, ptrdiff_t stride, int w, int rows) {
    const int whole = w & ~3;
    const __m128i c128 = _mm_set1_epi16(128);
    // _mm_set_epi16 lists lanes from 7 down to 0, so the set lanes are 7 and 3, the alphas of the
    // two pixels.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto premul16 = [&](__m128i p16) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(p16, Alpha16(p16)), c128);
        // Adding t >> 8 before the final shift divides by 255 with rounding. For 100 at alpha 128:
        // t = 12928, plus 50, >> 8 = 50. The largest intermediate is 65153 + 254, still within 16
        // bits.
        __m128i r = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        // The multiply also ran over the alpha lanes and would leave alpha x alpha / 255 there, 64
        // for an alpha of 128, so the original alpha is put back.
        return _mm_or_si128(_mm_andnot_si128(alphaLanes, r), _mm_and_si128(alphaLanes, p16));
    };
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int x = 0; x < whole; x += 4) {
            __m128i v = Load(r + 4 * x);
            if (AllOpaque(v)) continue;
            Store(r + 4 * x, _mm_packus_epi16(premul16(Lo16(v)), premul16(Hi16(v))));
        }
        for (int x = whole; x < w; ++x) {
            uint8_t* p = r + 4 * x;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(Div255Round(p[c] * p[3]));
        }
    }
}

void Unpremultiply32(uint8_t* dst, ptrdiff_t stride, int w, int rows) {
    const int whole = w & ~3;
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int x = 0;
        for (; x < whole; x += 4) {
            // Skip four pixels at once when every alpha is 0 or 255.
            __m128i a = _mm_and_si128(Load(r + 4 * x), AlphaBytes());
            // Each 32-bit lane is tested on its own, so a group mixing alphas 0 and 255 is skipped
            // too. Pixels with alpha 0 keep whatever colour they hold.
            __m128i edge = _mm_or_si128(_mm_cmpeq_epi32(a, AlphaBytes()), _mm_cmpeq_epi32(a, _mm_setzero_si128()));
            if (_mm_movemask_epi8(edge) == 0xFFFF) continue;
            for (int k = 0; k < 4; ++k) {
                uint8_t* p = r + 4 * (x + k);
                if (p[3] != 0 && p[3] != 255) UnpremultiplyPixel(p);
            }
        }
        for (; x < w; ++x) {
            uint8_t* p = r + 4 * x;
            if (p[3] != 0 && p[3] != 255) UnpremultiplyPixel(p);
        }
    }
}

// Round(x / 255) in 16-bit lanes: ((x + 128) x 257) >> 16, exact while x +
// 128 fits; the saturating add turns larger x (true result above 255) into
// 256 or more, which the final pack saturates.
inline __m128i Div255Round16(__m128i x) {
    return _mm_mulhi_epu16(_mm_adds_epu16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Computes Round((a x wA + b x wB) / 255) per byte, with both weights in 0..255. AlphaCompose
// passes the destination as b too, so a step must load both inputs before it stores, and inputs
// and output must advance together.
void MixBytes(uint8_t* dst, ptrdiff_t ds, const uint8_t* a, ptrdiff_t as, const uint8_t* b, ptrdiff_t bs, int n,
              int rows, int wA, int wB) {
    const __m128i ka = _mm_set1_epi16(short(wA)), kb = _mm_set1_epi16(short(wB));
    // Each product fits 16 bits (both factors at most 255); their sum
    // saturates past 65535, where every result is 255 anyway.
    auto mix = [&](__m128i p16, __m128i q16) {
        return Div255Round16(_mm_adds_epu16(_mm_mullo_epi16(p16, ka), _mm_mullo_epi16(q16, kb)));
    };
    JoinRows(n, rows, {ds, as, bs});
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* p = Row(a, as, y);
        const uint8_t* q = Row(b, bs, y);
        int i = 0;
        auto step = [&](uint8_t* dd, const uint8_t* pp, const uint8_t* qq) {
            const __m128i pv = Load(pp), qv = Load(qq);
            Store(dd, _mm_packus_epi16(mix(Lo16(pv), Lo16(qv)), mix(Hi16(pv), Hi16(qv))));
        };
        for (; i + 16 <= n; i += 16) step(d + i, p + i, q + i);
        if (i < n) {
            // The last bytes through one vector in a buffer of their own.
            alignas(16) uint8_t tp[16] = {}, tq[16] = {}, td[16];
            std::memcpy(tp, p + i, size_t(n - i));
            std::memcpy(tq, q + i, size_t(n - i));
            step(td, tp, tq);
            std::memcpy(d + i, td, size_t(n - i));
        }
    }
}

// Multiplies each byte by k / 2^shift, rounding half to even. ScaleRect supplies k in 0..255 and
// shift in 0..8; a larger k could overflow the 16-bit product.
void MulShiftBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k, int shift) {
    const __m128i k16 = _mm_set1_epi16(short(k));
    const __m128i count = _mm_cvtsi32_si128(shift);
    // Half minus one: 127 for a shift of 8. It is 0 for a shift of 1, where the odd bit alone
    // decides ties.
    const __m128i bias = _mm_set1_epi16(short(shift ? (1 << (shift - 1)) - 1 : 0));
    const __m128i one = _mm_set1_epi16(1), top = _mm_set1_epi16(short(0xFF00));
    auto scale16 = [&](__m128i b16) {
        __m128i p = _mm_mullo_epi16(b16, k16);                              // at most 255 x 255
        // The limit has to come before the pack, which reads lanes as signed: 200 x 200 = 40000
        // would look negative and become 0. Adding 0xFF00 saturates for products of 255 or more,
        // and subtracting it leaves 255.
        if (shift == 0) return _mm_subs_epu16(_mm_adds_epu16(p, top), top); // min(p, 255)
        // Half to even: (p + half - 1 + odd(quotient)) >> shift.
        __m128i odd = _mm_and_si128(_mm_srl_epi16(p, count), one);
        return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(p, bias), odd), count);
    };
    JoinRows(n, rows, {stride});
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int i = 0;
        auto step = [&](uint8_t* q) {
            const __m128i v = Load(q);
            Store(q, _mm_packus_epi16(scale16(Lo16(v)), scale16(Hi16(v))));
        };
        for (; i + 32 <= n; i += 32) {
            step(r + i);
            step(r + i + 16);
        }
        for (; i + 16 <= n; i += 16) step(r + i);
        if (i < n) {
            alignas(16) uint8_t t[16] = {};
            std::memcpy(t, r + i, size_t(n - i));
            step(t);
            std::memcpy(r + i, t, size_t(n - i));
        }
    }
}

// Adds a row of bytes to the running column sums, or takes it out again. BoxBlur subtracts a row
// that it added earlier, so the unsigned sums don't drop below zero.
void SlideColumns(uint32_t* col, const uint8_t* row, int n, bool add) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = Load(row + i);
        const __m128i lo = Lo16(v), hi = Hi16(v);
        // The four parts hold bytes 0-3, 4-7, 8-11 and 12-15 in that order, so part j lines up
        // with the sums at col + i + 4 * j.
        const __m128i part[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                                 _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
        for (int j = 0; j < 4; ++j) {
            __m128i* c = reinterpret_cast<__m128i*>(col + i + 4 * j);
            const __m128i s = _mm_loadu_si128(c);
            _mm_storeu_si128(c, add ? _mm_add_epi32(s, part[j]) : _mm_sub_epi32(s, part[j]));
        }
    }
    ref::SlideColumns(col + i, row + i, n - i, add);
}

// The window sums of all three or four channels slide in one register; the
// quotient comes from a float estimate corrected by its remainder (exact
// while sums stay below 2^23), then rounded half to even.
void BoxRow(uint8_t* d, int bpp, const uint32_t* col, int outW, int nch, int maskW, uint32_t count) {
    // The limit admits counts up to 32896: a 181 x 181 window passes and a 182 x 182 one goes to
    // the reference.
    if (nch < 3 || uint64_t(count) * 255 >= (uint64_t(1) << 23))
        return ref::BoxRow(d, bpp, col, outW, nch, maskW, count);
    const __m128 cnt = _mm_set1_ps(float(count)), inv = _mm_set1_ps(1.0f / float(count));
    const __m128i one = _mm_set1_epi32(1);
    // Reads four sums even with three channels; the fourth lane is then the next pixel's first
    // channel and its result is dropped. At the last pixel this touches one element past the sums,
    // so col needs a spare one, which BoxBlur allocates.
    auto load = [&](int px) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + px * nch)); };
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < maskW; ++i) sum = _mm_add_epi32(sum, load(i));
    for (int x = 0;; ++x) {
        const __m128 s = _mm_cvtepi32_ps(sum);
        // The reciprocal is rounded, so the truncated estimate can be one off either way. The
        // remainder r exposes this: below 0 the quotient drops by one, at count or above it rises
        // by one.
        __m128i q = _mm_cvttps_epi32(_mm_mul_ps(s, inv));
        __m128 r = _mm_sub_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(q), cnt));
        const __m128 low = _mm_cmplt_ps(r, _mm_setzero_ps());
        // A compare mask is all ones, which is -1 as an integer: adding it lowers the quotient and
        // subtracting it, as further down, raises it.
        q = _mm_add_epi32(q, _mm_castps_si128(low)); // -1 where the estimate was high
        r = _mm_add_ps(r, _mm_and_ps(low, cnt));
        const __m128 high = _mm_cmpge_ps(r, cnt);
        q = _mm_sub_epi32(q, _mm_castps_si128(high));
        r = _mm_sub_ps(r, _mm_and_ps(high, cnt));
        const __m128 twice = _mm_add_ps(r, r);
        const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, one), one));
        // For count = 4, a sum of 10 gives q = 2, r = 2, a tie with an even quotient that stays 2;
        // a sum of 14 gives q = 3, r = 2, a tie that goes up to 4.
        const __m128 up = _mm_or_ps(_mm_cmpgt_ps(twice, cnt), _mm_and_ps(_mm_cmpeq_ps(twice, cnt), odd));
        q = _mm_sub_epi32(q, _mm_castps_si128(up));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
        const uint32_t px = uint32_t(_mm_cvtsi128_si32(packed));
        // Copying nch bytes and not four keeps the neighbouring pixel, or memory past the last
        // one, untouched in 24-bit output.
        std::memcpy(d + x * bpp, &px, size_t(nch));
        // The exit must come before the slide: after the last window, column x + maskW lies
        // outside the sums. The equality test also means outW must be at least 1.
        if (x + 1 == outW) break;
        sum = _mm_add_epi32(sum, _mm_sub_epi32(load(x + maskW), load(x)));
    }
}

void FadeOver32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a) {
    const __m128i a16 = _mm_set1_epi16(short(a)), c255 = _mm_set1_epi16(255);
    auto fade = [&](__m128i s16, __m128i d16) {
        // The share of the destination that stays follows the faded source alpha: alpha 128 at a =
        // 128 gives Round(16384 / 255) = 64, so keep is 191.
        const __m128i keep = _mm_sub_epi16(c255, Div255Round16(_mm_mullo_epi16(Alpha16(s16), a16)));
        // Both terms are at most 255; the pack saturates their sum.
        return _mm_add_epi16(Div255Round16(_mm_mullo_epi16(s16, a16)), Div255Round16(_mm_mullo_epi16(d16, keep)));
    };
    int n = 4 * w;
    JoinRows(n, rows, {ds, ss});
    // JoinRows works on bytes and may change n and rows, so the pixel count is derived again
    // before any loop uses it.
    w = n / 4;
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i sv = Load(s + 4 * x), dv = Load(d + 4 * x);
            Store(d + 4 * x, _mm_packus_epi16(fade(Lo16(sv), Lo16(dv)), fade(Hi16(sv), Hi16(dv))));
        }
        // One row is passed, so the strides of 0 are not needed to reach another. With no pixels
        // left the count is 0.
        ref::FadeOver32(d + 4 * x, 0, s + 4 * x, 0, w - x, 1, a);
    }
}

} // namespace sse2
#endif

const PixelKernels& Sse2Kernels() {
#if VELTO_HAVE_SSE2
    // Built once, on the first call, and the same object is returned from then on. Its address
    // matters: FillCircle and ScaleRect compare table addresses with ReferenceKernels() to choose
    // between plain and fast paths.
    static const PixelKernels k = [] {
        // Starting from a copy means an entry not assigned below keeps its reference function, so
        // no pointer is left unset by this set.
        PixelKernels t = ReferenceKernels();
        t.Name = "sse2";
        t.SetBytes = sse2::SetBytes;
        t.LerpBytes = sse2::LerpBytes;
        t.AddBytes = sse2::AddBytes;
        t.SubBytes = sse2::SubBytes;
        t.ScaleAddBytes = sse2::ScaleAddBytes;
        t.ScaleBytes = sse2::ScaleBytes;
        t.Over32 = sse2::Over32;
        t.OverOpacity32 = sse2::OverOpacity32;
        t.CrossFade32 = sse2::CrossFade32;
        t.Premultiply32 = sse2::Premultiply32;
        t.Unpremultiply32 = sse2::Unpremultiply32;
        t.MixBytes = sse2::MixBytes;
        t.MulShiftBytes = sse2::MulShiftBytes;
        t.SlideColumns = sse2::SlideColumns;
        t.BoxRow = sse2::BoxRow;
        t.FadeOver32 = sse2::FadeOver32;
        return t;
    }();
    return k;
#else
    // Returns the reference table itself, not a copy, so an address comparison with
    // ReferenceKernels() holds in builds without SSE2.
    return ReferenceKernels();
#endif
}

} // namespace gfx
