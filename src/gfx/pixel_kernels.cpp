#include "gfx/pixel_kernels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__) || defined(_M_X64)
#define VELTO_HAVE_SSE2 1
#include <immintrin.h>
#endif

namespace gfx {

void MakePixelPattern(BytePattern& p, uint32_t value, int bytesPerPixel, int weight) {
    weight = std::clamp(weight, 0, 256);
    for (int i = 0; i < kPatternBytes; ++i) {
        p.Value[i] = uint8_t(value >> (8 * (i % bytesPerPixel)));
        p.Weight[i] = uint16_t(weight);
    }
    p.Period = bytesPerPixel == 4 ? 16 : 48;
    p.UniformPixelBytes = bytesPerPixel == 4 ? 4 : 0;
}

void MakeChannelPattern(BytePattern& p, uint32_t value, int bytesPerPixel, int channel, int weight) {
    MakePixelPattern(p, value, bytesPerPixel, weight);
    for (int i = 0; i < kPatternBytes; ++i)
        if (i % bytesPerPixel != channel) p.Weight[i] = 0;
}

void MakeQuadPattern(BytePattern& p, const uint32_t quad[4], int bytesPerPixel, int weight) {
    weight = std::clamp(weight, 0, 256);
    for (int i = 0; i < kPatternBytes; ++i) {
        p.Value[i] = uint8_t(quad[(i / bytesPerPixel) % 4] >> (8 * (i % bytesPerPixel)));
        p.Weight[i] = uint16_t(weight);
    }
    // 4 pixels of 3 bytes repeat every 12 bytes, inside 48.
    p.Period = bytesPerPixel == 4 ? 16 : 48;
    p.UniformPixelBytes = bytesPerPixel == 4 && quad[0] == quad[1] && quad[0] == quad[2] && quad[0] == quad[3] ? 4 : 0;
}

namespace {

uint8_t* Row(uint8_t* base, ptrdiff_t stride, int y) { return base + stride * y; }
const uint8_t* Row(const uint8_t* base, ptrdiff_t stride, int y) { return base + stride * y; }

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
int Channel(uint32_t v, int c) { return int(v >> (8 * c)) & 0xFF; }

// Rows that follow each other without padding are one long row: fewer row
// tails for the vector kernels. Only for element-wise kernels.
inline void JoinRows(int& n, int& rows, std::initializer_list<ptrdiff_t> strides) {
    for (ptrdiff_t s : strides)
        if (s != n) return;
    if (int64_t(n) * rows > INT32_MAX) return;
    n *= rows;
    rows = 1;
}

// ---- Reference: one byte or one pixel at a time, straight from the rules.

namespace ref {

void SetBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) r[i] = p.Value[i % kPatternBytes];
    }
}

void LerpBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) {
            int w = p.Weight[i % kPatternBytes];
            r[i] = uint8_t((p.Value[i % kPatternBytes] * w + r[i] * (256 - w)) >> 8);
        }
    }
}

void AddBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) r[i] = uint8_t(std::min(255, r[i] + p.Value[i % kPatternBytes]));
    }
}

void SubBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) r[i] = uint8_t(std::max(0, r[i] - p.Value[i % kPatternBytes]));
    }
}

void ScaleAddBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int keep, const BytePattern& p) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) r[i] = uint8_t(std::min(255, ((r[i] * keep) >> 8) + p.Value[i % kPatternBytes]));
    }
}

void ScaleBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) r[i] = uint8_t(std::min<int64_t>(255, (int64_t(r[i]) * k) >> 8));
    }
}

uint32_t OverPixel(uint32_t d, uint32_t s) {
    int ia = 255 - Channel(s, 3);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        int v = std::min(255, Channel(s, c) + (((Channel(d, c) + 1) * ia) >> 8));
        out |= uint32_t(v) << (8 * c);
    }
    return out;
}

uint32_t ScalePixel(uint32_t s, int a) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= uint32_t((Channel(s, c) * a) >> 8) << (8 * c);
    return out;
}

void Over32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int x = 0; x < w; ++x) Store32(d + 4 * x, OverPixel(Load32(d + 4 * x), Load32(s + 4 * x)));
    }
}

void OverOpacity32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int x = 0; x < w; ++x) Store32(d + 4 * x, OverPixel(Load32(d + 4 * x), ScalePixel(Load32(s + 4 * x), a)));
    }
}

// Floor division by 256 of a possibly negative product: an arithmetic shift.
int FloorDiv256(int64_t v) { return int(v >> 8); }

void CrossFade32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int weight) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int i = 0; i < 4 * w; ++i) {
            int64_t diff = int(s[i]) - int(d[i]);
            d[i] = uint8_t(std::clamp(d[i] + FloorDiv256(diff * weight), 0, 255));
        }
    }
}

void Premultiply32(uint8_t* dst, ptrdiff_t stride, int w, int rows) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = r + 4 * x;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t((p[c] * p[3] + 127) / 255);
        }
    }
}

void Unpremultiply32(uint8_t* dst, ptrdiff_t stride, int w, int rows) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = r + 4 * x;
            int a = p[3];
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255, p[c] * 255 / a));
        }
    }
}

void MixBytes(uint8_t* dst, ptrdiff_t ds, const uint8_t* a, ptrdiff_t as, const uint8_t* b, ptrdiff_t bs, int n,
              int rows, int wA, int wB) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* p = Row(a, as, y);
        const uint8_t* q = Row(b, bs, y);
        for (int i = 0; i < n; ++i) d[i] = uint8_t(std::min(255, (p[i] * wA + q[i] * wB + 127) / 255));
    }
}

// Round half to even of v / 2^shift.
int ShiftHalfEven(int v, int shift) {
    if (shift == 0) return v;
    int q = v >> shift, r = v & ((1 << shift) - 1), half = 1 << (shift - 1);
    return q + (r > half || (r == half && (q & 1)));
}

void MulShiftBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k, int shift) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        for (int i = 0; i < n; ++i) r[i] = uint8_t(std::min(255, ShiftHalfEven(r[i] * k, shift)));
    }
}

void SlideColumns(uint32_t* col, const uint8_t* row, int n, bool add) {
    if (add)
        for (int i = 0; i < n; ++i) col[i] += row[i];
    else
        for (int i = 0; i < n; ++i) col[i] -= row[i];
}

// Window sums in 64 bits: 255 x a mask of 2^24 pixels passes 32.
uint8_t DivHalfEven(uint64_t sum, uint64_t count) {
    uint64_t q = sum / count, r = sum - q * count;
    if (2 * r > count || (2 * r == count && (q & 1))) ++q;
    return uint8_t(std::min<uint64_t>(q, 255));
}

void BoxRow(uint8_t* d, int bpp, const uint32_t* col, int outW, int nch, int maskW, uint32_t count) {
    uint64_t sum[4] = {};
    for (int i = 0; i < maskW; ++i)
        for (int c = 0; c < nch; ++c) sum[c] += col[i * nch + c];
    for (int x = 0;; ++x) {
        for (int c = 0; c < nch; ++c) d[x * bpp + c] = DivHalfEven(sum[c], count);
        if (x + 1 == outW) break;
        for (int c = 0; c < nch; ++c) sum[c] = sum[c] + col[(x + maskW) * nch + c] - col[x * nch + c];
    }
}

void FadeOver32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        for (int x = 0; x < w; ++x, d += 4, s += 4) {
            const uint32_t keep = 255 - Div255Round(uint32_t(s[3]) * uint32_t(a));
            for (int c = 0; c < 4; ++c)
                d[c] = uint8_t(std::min<uint32_t>(255, Div255Round(s[c] * uint32_t(a)) + Div255Round(d[c] * keep)));
        }
    }
}

} // namespace ref

constexpr PixelKernels kReference = {
    "reference",     ref::SetBytes,      ref::LerpBytes,     ref::AddBytes,    ref::SubBytes,      ref::ScaleAddBytes,
    ref::ScaleBytes, ref::Over32,        ref::OverOpacity32, ref::CrossFade32, ref::Premultiply32, ref::Unpremultiply32,
    ref::MixBytes,   ref::MulShiftBytes, ref::SlideColumns,  ref::BoxRow,      ref::FadeOver32,
};

// ---- Fast: 16 bytes per step in 8-bit lanes widened to 16 bits.

// floor(x / a) = (x * m) >> 32 with m = ceil(2^32 / a): exact for x <= 65025
// and a <= 255, since the rounding error stays below 1/a.
struct Reciprocals {
    uint64_t m[256];
    constexpr Reciprocals() : m{} {
        for (uint64_t a = 1; a < 256; ++a) m[a] = ((uint64_t(1) << 32) + a - 1) / a;
    }
};
constexpr Reciprocals kReciprocals;

void UnpremultiplyPixel(uint8_t* p) {
    uint32_t a = p[3];
    uint64_t m = kReciprocals.m[a];
    for (int c = 0; c < 3; ++c) {
        uint32_t q = uint32_t((uint64_t(p[c]) * 255 * m) >> 32);
        p[c] = uint8_t(q > 255 ? 255 : q);
    }
}

#if VELTO_HAVE_SSE2
namespace fast {

inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// Alpha of each pixel broadcast over its four 16-bit lanes.
inline __m128i Alpha16(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Runs `op(ptr, vectorIndex)` over whole 16-byte vectors of every row and
// hands the tail (fewer than 16 bytes) to the reference `tail`. The pattern
// phase restarts at each row, and a vector's index in the pattern is
// (byte offset / 16) mod (Period / 16).
template <class Op, class Tail>
void ForEachVector(uint8_t* dst, ptrdiff_t stride, int n, int rows, int period, Op op, Tail tail) {
    const int vectors = period / 16;
    const int whole = n & ~15;
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int v = 0;
        for (int i = 0; i < whole; i += 16) {
            op(r + i, v);
            if (++v == vectors) v = 0;
        }
        if (whole < n) tail(r + whole, n - whole, whole);
    }
}

// Reference for the last bytes of a row, starting at pattern offset `phase`.
template <class F> void TailBytes(uint8_t* r, int count, int phase, F f) {
    for (int i = 0; i < count; ++i) r[i] = f(r[i], (phase + i) % kPatternBytes);
}

void SetBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    __m128i v[6];
    for (int i = 0; i < 6; ++i) v[i] = Load(p.Value + 16 * i);
    if (p.Period == 16) {
        // One vector repeated: unrolled stores.
        const __m128i c = v[0];
        for (int y = 0; y < rows; ++y) {
            uint8_t* r = Row(dst, stride, y);
            int i = 0;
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

void LerpBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    // v x w and 256 - w per 16-bit lane, for each vector of the pattern.
    __m128i vw[12], inv[12];
    const __m128i c256 = _mm_set1_epi16(256);
    for (int i = 0; i < 6; ++i) {
        __m128i val = Load(p.Value + 16 * i);
        __m128i wlo = _mm_load_si128(reinterpret_cast<const __m128i*>(p.Weight + 16 * i));
        __m128i whi = _mm_load_si128(reinterpret_cast<const __m128i*>(p.Weight + 16 * i + 8));
        vw[2 * i] = _mm_mullo_epi16(Lo16(val), wlo);
        vw[2 * i + 1] = _mm_mullo_epi16(Hi16(val), whi);
        inv[2 * i] = _mm_sub_epi16(c256, wlo);
        inv[2 * i + 1] = _mm_sub_epi16(c256, whi);
    }
    auto lerp = [](__m128i d, __m128i vwl, __m128i vwh, __m128i il, __m128i ih) {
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
    ForEachVector(
        dst, stride, n, rows, p.Period, [&](uint8_t* q, int k) { Store(q, _mm_adds_epu8(Load(q), v[k])); },
        [&](uint8_t* q, int count, int phase) {
            TailBytes(q, count, phase, [&](uint8_t b, int k) { return uint8_t(std::min(255, b + p.Value[k])); });
        });
}

void SubBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    __m128i v[6];
    for (int i = 0; i < 6; ++i) v[i] = Load(p.Value + 16 * i);
    ForEachVector(
        dst, stride, n, rows, p.Period, [&](uint8_t* q, int k) { Store(q, _mm_subs_epu8(Load(q), v[k])); },
        [&](uint8_t* q, int count, int phase) {
            TailBytes(q, count, phase, [&](uint8_t b, int k) { return uint8_t(std::max(0, b - p.Value[k])); });
        });
}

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
            Store(q, _mm_adds_epu8(_mm_packus_epi16(lo, hi), v[k]));
        },
        [&](uint8_t* q, int count, int phase) {
            TailBytes(q, count, phase,
                      [&](uint8_t b, int k) { return uint8_t(std::min(255, ((b * keep) >> 8) + p.Value[k])); });
        });
}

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
    __m128i t = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(d16, c1), ia), 8);
    return _mm_add_epi16(s16, t);
}

inline __m128i AlphaBytes() { return _mm_set1_epi32(int(0xFF000000u)); }

// True when all four pixels have alpha 255.
inline bool AllOpaque(__m128i s) {
    const __m128i a = AlphaBytes();
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s, a), a)) == 0xFFFF;
}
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
        for (int x = whole; x < w; ++x) Store32(d + 4 * x, ref::OverPixel(Load32(d + 4 * x), Load32(s + 4 * x)));
    }
}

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
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    auto premul16 = [&](__m128i p16) {
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(p16, Alpha16(p16)), c128);
        __m128i r = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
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

void MulShiftBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k, int shift) {
    const __m128i k16 = _mm_set1_epi16(short(k));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m128i bias = _mm_set1_epi16(short(shift ? (1 << (shift - 1)) - 1 : 0));
    const __m128i one = _mm_set1_epi16(1), top = _mm_set1_epi16(short(0xFF00));
    auto scale16 = [&](__m128i b16) {
        __m128i p = _mm_mullo_epi16(b16, k16);                              // at most 255 x 255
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

void SlideColumns(uint32_t* col, const uint8_t* row, int n, bool add) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = Load(row + i);
        const __m128i lo = Lo16(v), hi = Hi16(v);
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
    if (nch < 3 || uint64_t(count) * 255 >= (uint64_t(1) << 23))
        return ref::BoxRow(d, bpp, col, outW, nch, maskW, count);
    const __m128 cnt = _mm_set1_ps(float(count)), inv = _mm_set1_ps(1.0f / float(count));
    const __m128i one = _mm_set1_epi32(1);
    auto load = [&](int px) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + px * nch)); };
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < maskW; ++i) sum = _mm_add_epi32(sum, load(i));
    for (int x = 0;; ++x) {
        const __m128 s = _mm_cvtepi32_ps(sum);
        __m128i q = _mm_cvttps_epi32(_mm_mul_ps(s, inv));
        __m128 r = _mm_sub_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(q), cnt));
        const __m128 low = _mm_cmplt_ps(r, _mm_setzero_ps());
        q = _mm_add_epi32(q, _mm_castps_si128(low)); // -1 where the estimate was high
        r = _mm_add_ps(r, _mm_and_ps(low, cnt));
        const __m128 high = _mm_cmpge_ps(r, cnt);
        q = _mm_sub_epi32(q, _mm_castps_si128(high));
        r = _mm_sub_ps(r, _mm_and_ps(high, cnt));
        const __m128 twice = _mm_add_ps(r, r);
        const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, one), one));
        const __m128 up = _mm_or_ps(_mm_cmpgt_ps(twice, cnt), _mm_and_ps(_mm_cmpeq_ps(twice, cnt), odd));
        q = _mm_sub_epi32(q, _mm_castps_si128(up));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
        const uint32_t px = uint32_t(_mm_cvtsi128_si32(packed));
        std::memcpy(d + x * bpp, &px, size_t(nch));
        if (x + 1 == outW) break;
        sum = _mm_add_epi32(sum, _mm_sub_epi32(load(x + maskW), load(x)));
    }
}

void FadeOver32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a) {
    const __m128i a16 = _mm_set1_epi16(short(a)), c255 = _mm_set1_epi16(255);
    auto fade = [&](__m128i s16, __m128i d16) {
        const __m128i keep = _mm_sub_epi16(c255, Div255Round16(_mm_mullo_epi16(Alpha16(s16), a16)));
        // Both terms are at most 255; the pack saturates their sum.
        return _mm_add_epi16(Div255Round16(_mm_mullo_epi16(s16, a16)), Div255Round16(_mm_mullo_epi16(d16, keep)));
    };
    int n = 4 * w;
    JoinRows(n, rows, {ds, ss});
    w = n / 4;
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i sv = Load(s + 4 * x), dv = Load(d + 4 * x);
            Store(d + 4 * x, _mm_packus_epi16(fade(Lo16(sv), Lo16(dv)), fade(Hi16(sv), Hi16(dv))));
        }
        ref::FadeOver32(d + 4 * x, 0, s + 4 * x, 0, w - x, 1, a);
    }
}

} // namespace fast

constexpr PixelKernels kFast = {
    "sse2",
    fast::SetBytes,
    fast::LerpBytes,
    fast::AddBytes,
    fast::SubBytes,
    fast::ScaleAddBytes,
    fast::ScaleBytes,
    fast::Over32,
    fast::OverOpacity32,
    fast::CrossFade32,
    fast::Premultiply32,
    fast::Unpremultiply32,
    fast::MixBytes,
    fast::MulShiftBytes,
    fast::SlideColumns,
    fast::BoxRow,
    fast::FadeOver32,
};
#else
constexpr PixelKernels kFast = kReference;
#endif

// ---- AVX2: 32 bytes per step; rows are aligned to 32 bytes in the
// destination first, since misaligned stores across cache lines cost more
// than the head pixels. Each kernel ends with vzeroupper: the compiler leaves
// it out before a tail call, and dirty upper state slows every later SSE
// instruction of the thread.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELTO_HAVE_AVX2 1
namespace avx2 {

#define VELTO_AVX2 __attribute__((target("avx2")))

VELTO_AVX2 inline __m256i Lo16(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
VELTO_AVX2 inline __m256i Hi16(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
VELTO_AVX2 inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
VELTO_AVX2 inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
VELTO_AVX2 inline __m256i Alpha16(__m256i px16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Pixels before the first 32-byte boundary of a 4-byte aligned row, at most
// `width`; rows that are not 4-byte aligned get none.
inline int HeadPixels(const uint8_t* r, int width) {
    uintptr_t a = reinterpret_cast<uintptr_t>(r);
    if (a & 3) return 0;
    int head = int(((32 - (a & 31)) & 31) / 4);
    return head < width ? head : width;
}

// A uniform 32-bit pattern lets a block whose rows touch be one long row.
inline void Collapse(ptrdiff_t stride, int& n, int& rows, const BytePattern& p) {
    if (p.UniformPixelBytes == 4 && stride == n && int64_t(n) * rows <= INT32_MAX) {
        n *= rows;
        rows = 1;
    }
}

VELTO_AVX2 void SetBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    if (p.UniformPixelBytes != 4) return fast::SetBytes(dst, stride, n, rows, p);
    Collapse(stride, n, rows, p);
    uint32_t v;
    std::memcpy(&v, p.Value, 4);
    const __m256i c = _mm256_set1_epi32(int(v));
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int head = HeadPixels(r, n / 4);
        for (int x = 0; x < head; ++x) Store32(r + 4 * x, v);
        int i = 4 * head;
        for (; i + 128 <= n; i += 128) {
            Store(r + i, c);
            Store(r + i + 32, c);
            Store(r + i + 64, c);
            Store(r + i + 96, c);
        }
        for (; i + 32 <= n; i += 32) Store(r + i, c);
        for (; i + 4 <= n; i += 4) Store32(r + i, v);
        if (i < n) std::memcpy(r + i, p.Value, size_t(n - i));
    }
    _mm256_zeroupper();
}

VELTO_AVX2 void LerpBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    if (p.UniformPixelBytes != 4) return fast::LerpBytes(dst, stride, n, rows, p);
    Collapse(stride, n, rows, p);
    const __m256i val = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.Value)));
    const __m256i w = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p.Weight)));
    const __m256i vw = _mm256_mullo_epi16(Lo16(val), w); // lanes repeat per pixel
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    auto one = [&](uint8_t* q) {
        int k = 0;
        for (int c = 0; c < 4; ++c, ++k) q[c] = uint8_t((p.Value[k] * p.Weight[k] + q[c] * (256 - p.Weight[k])) >> 8);
    };
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int head = HeadPixels(r, n / 4);
        for (int x = 0; x < head; ++x) one(r + 4 * x);
        int i = 4 * head;
        for (; i + 32 <= n; i += 32) {
            __m256i d = Load(r + i);
            __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(Lo16(d), inv), vw), 8);
            __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(Hi16(d), inv), vw), 8);
            Store(r + i, _mm256_packus_epi16(lo, hi));
        }
        for (; i + 4 <= n; i += 4) one(r + i);
        for (int k = 0; i < n; ++i, ++k) r[i] = uint8_t((p.Value[k] * p.Weight[k] + r[i] * (256 - p.Weight[k])) >> 8);
    }
    _mm256_zeroupper();
}

VELTO_AVX2 inline __m256i Over16(__m256i s16, __m256i d16) {
    const __m256i c255 = _mm256_set1_epi16(255), c1 = _mm256_set1_epi16(1);
    __m256i ia = _mm256_sub_epi16(c255, Alpha16(s16));
    __m256i t = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_add_epi16(d16, c1), ia), 8);
    return _mm256_add_epi16(s16, t);
}

VELTO_AVX2 inline bool AllOpaque(__m256i s) {
    const __m256i a = _mm256_set1_epi32(int(0xFF000000u));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(s, a), a)) == -1;
}
VELTO_AVX2 inline bool AllZero(__m256i s) { return _mm256_testz_si256(s, s); }

VELTO_AVX2 void Over32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows) {
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        int x = HeadPixels(d, w);
        for (int k = 0; k < x; ++k) Store32(d + 4 * k, ref::OverPixel(Load32(d + 4 * k), Load32(s + 4 * k)));
        for (; x + 8 <= w; x += 8) {
            __m256i sv = Load(s + 4 * x);
            if (AllOpaque(sv)) {
                Store(d + 4 * x, sv);
                continue;
            }
            if (AllZero(sv)) continue;
            __m256i dv = Load(d + 4 * x);
            Store(d + 4 * x, _mm256_packus_epi16(Over16(Lo16(sv), Lo16(dv)), Over16(Hi16(sv), Hi16(dv))));
        }
        for (; x < w; ++x) Store32(d + 4 * x, ref::OverPixel(Load32(d + 4 * x), Load32(s + 4 * x)));
    }
    _mm256_zeroupper();
}

VELTO_AVX2 void OverOpacity32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a) {
    const __m256i a16 = _mm256_set1_epi16(short(a));
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* s = Row(src, ss, y);
        int x = HeadPixels(d, w);
        for (int k = 0; k < x; ++k)
            Store32(d + 4 * k, ref::OverPixel(Load32(d + 4 * k), ref::ScalePixel(Load32(s + 4 * k), a)));
        for (; x + 8 <= w; x += 8) {
            __m256i sv = Load(s + 4 * x);
            if (AllZero(sv)) continue;
            __m256i dv = Load(d + 4 * x);
            __m256i slo = _mm256_srli_epi16(_mm256_mullo_epi16(Lo16(sv), a16), 8);
            __m256i shi = _mm256_srli_epi16(_mm256_mullo_epi16(Hi16(sv), a16), 8);
            Store(d + 4 * x, _mm256_packus_epi16(Over16(slo, Lo16(dv)), Over16(shi, Hi16(dv))));
        }
        for (; x < w; ++x) Store32(d + 4 * x, ref::OverPixel(Load32(d + 4 * x), ref::ScalePixel(Load32(s + 4 * x), a)));
    }
    _mm256_zeroupper();
}

VELTO_AVX2 inline __m256i Div255Round16(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_adds_epu16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

VELTO_AVX2 void MixBytes(uint8_t* dst, ptrdiff_t ds, const uint8_t* a, ptrdiff_t as, const uint8_t* b, ptrdiff_t bs,
                         int n, int rows, int wA, int wB) {
    const __m256i ka = _mm256_set1_epi16(short(wA)), kb = _mm256_set1_epi16(short(wB));
    JoinRows(n, rows, {ds, as, bs});
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = Row(dst, ds, y);
        const uint8_t* p = Row(a, as, y);
        const uint8_t* q = Row(b, bs, y);
        int i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i pv = Load(p + i), qv = Load(q + i);
            const __m256i lo = _mm256_adds_epu16(_mm256_mullo_epi16(Lo16(pv), ka), _mm256_mullo_epi16(Lo16(qv), kb));
            const __m256i hi = _mm256_adds_epu16(_mm256_mullo_epi16(Hi16(pv), ka), _mm256_mullo_epi16(Hi16(qv), kb));
            Store(d + i, _mm256_packus_epi16(Div255Round16(lo), Div255Round16(hi)));
        }
        fast::MixBytes(d + i, 0, p + i, 0, q + i, 0, n - i, 1, wA, wB);
    }
    _mm256_zeroupper();
}

VELTO_AVX2 void MulShiftBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k, int shift) {
    const __m256i k16 = _mm256_set1_epi16(short(k));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i bias = _mm256_set1_epi16(short(shift ? (1 << (shift - 1)) - 1 : 0));
    const __m256i one = _mm256_set1_epi16(1), top = _mm256_set1_epi16(short(0xFF00));
    auto scale16 = [&](__m256i b16) VELTO_AVX2 {
        __m256i p = _mm256_mullo_epi16(b16, k16);
        if (shift == 0) return _mm256_subs_epu16(_mm256_adds_epu16(p, top), top);
        __m256i odd = _mm256_and_si256(_mm256_srl_epi16(p, count), one);
        return _mm256_srl_epi16(_mm256_add_epi16(_mm256_add_epi16(p, bias), odd), count);
    };
    JoinRows(n, rows, {stride});
    for (int y = 0; y < rows; ++y) {
        uint8_t* r = Row(dst, stride, y);
        int i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i v = Load(r + i);
            Store(r + i, _mm256_packus_epi16(scale16(Lo16(v)), scale16(Hi16(v))));
        }
        fast::MulShiftBytes(r + i, 0, n - i, 1, k, shift);
    }
    _mm256_zeroupper();
}

} // namespace avx2

constexpr PixelKernels kAvx2 = {
    "avx2",
    avx2::SetBytes,
    avx2::LerpBytes,
    fast::AddBytes,
    fast::SubBytes,
    fast::ScaleAddBytes,
    fast::ScaleBytes,
    avx2::Over32,
    avx2::OverOpacity32,
    fast::CrossFade32,
    fast::Premultiply32,
    fast::Unpremultiply32,
    avx2::MixBytes,
    avx2::MulShiftBytes,
    fast::SlideColumns,
    fast::BoxRow,
    fast::FadeOver32,
};
#endif

} // namespace

const PixelKernels& ReferenceKernels() { return kReference; }
const PixelKernels& FastKernels() {
#if VELTO_HAVE_AVX2
    if (__builtin_cpu_supports("avx2")) return kAvx2;
#endif
    return kFast;
}

const PixelKernels& Sse2Kernels() { return kFast; }

const PixelKernels& Kernels() {
    static const PixelKernels* chosen = [] {
        const char* v = std::getenv("VELTO_REFERENCE");
        return (v && std::strcmp(v, "1") == 0) ? &kReference : &FastKernels();
    }();
    return *chosen;
}

} // namespace gfx
