// The AVX2 kernels: 32 bytes per step; rows are aligned to 32 bytes in the
// destination first, since misaligned stores across cache lines cost more
// than the head pixels. The table starts from the SSE2 set and overrides
// what this set has; the processor check is the caller's (FastKernels).
#include <algorithm>
#include <climits>

#include "gfx/pixel_kernel_sets.h"

#if VELTO_HAVE_AVX2
#include <immintrin.h>

namespace gfx {

namespace avx2 {

using namespace kernel_rows;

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
    if (p.UniformPixelBytes != 4) return sse2::SetBytes(dst, stride, n, rows, p);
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
    _mm256_zeroupper(); // dirty upper halves slow every later SSE instruction of the thread
}

VELTO_AVX2 void LerpBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p) {
    if (p.UniformPixelBytes != 4) return sse2::LerpBytes(dst, stride, n, rows, p);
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
    _mm256_zeroupper(); // dirty upper halves slow every later SSE instruction of the thread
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
    _mm256_zeroupper(); // dirty upper halves slow every later SSE instruction of the thread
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
    _mm256_zeroupper(); // dirty upper halves slow every later SSE instruction of the thread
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
        sse2::MixBytes(d + i, 0, p + i, 0, q + i, 0, n - i, 1, wA, wB);
    }
    _mm256_zeroupper(); // dirty upper halves slow every later SSE instruction of the thread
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
        sse2::MulShiftBytes(r + i, 0, n - i, 1, k, shift);
    }
    _mm256_zeroupper(); // dirty upper halves slow every later SSE instruction of the thread
}

} // namespace avx2

const PixelKernels& Avx2Kernels() {
    static const PixelKernels k = [] {
        PixelKernels t = Sse2Kernels();
        t.Name = "avx2";
        t.SetBytes = avx2::SetBytes;
        t.LerpBytes = avx2::LerpBytes;
        t.Over32 = avx2::Over32;
        t.OverOpacity32 = avx2::OverOpacity32;
        t.MixBytes = avx2::MixBytes;
        t.MulShiftBytes = avx2::MulShiftBytes;
        return t;
    }();
    return k;
}

} // namespace gfx
#endif
