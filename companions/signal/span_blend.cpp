#include "span_blend.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELTO_HAVE_AVX2_PATH 1
#endif

namespace velto::signal {

namespace {

inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The colour scaled by a coverage, channel by channel.
inline uint32_t Scale(uint32_t color, unsigned cover) {
    if (cover >= 255) return color;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Div255(((color >> shift) & 0xFF) * cover) << shift;
    return out;
}

inline uint32_t Over(uint32_t d, uint32_t s) {
    uint32_t ia = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = ((s >> shift) & 0xFF) + Div255(((d >> shift) & 0xFF) * ia);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

void PlainRun(uint32_t* row, int count, uint32_t s) {
    for (int i = 0; i < count; ++i) row[i] = Over(row[i], s);
}

#if defined(__SSE2__)
void FastRun(uint32_t* row, int count, uint32_t s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ia = _mm_set1_epi16(int16_t(255 - (s >> 24)));
    const __m128i src = _mm_set1_epi32(int(s));
    const __m128i half = _mm_set1_epi16(128);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia);
        lo = _mm_add_epi16(lo, half);
        hi = _mm_add_epi16(hi, half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        __m128i blended = _mm_adds_epu8(_mm_packus_epi16(lo, hi), src);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), blended);
    }
    PlainRun(row + i, count - i, s);
}
#endif

#if defined(VELTO_HAVE_AVX2_PATH)
// Eight pixels per step; chosen at run time on processors that have AVX2.
__attribute__((target("avx2"))) void Avx2Run(uint32_t* row, int count, uint32_t s) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ia = _mm256_set1_epi16(int16_t(255 - (s >> 24)));
    const __m256i src = _mm256_set1_epi32(int(s));
    const __m256i half = _mm256_set1_epi16(128);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ia);
        __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ia);
        lo = _mm256_add_epi16(lo, half);
        hi = _mm256_add_epi16(hi, half);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
        // unpack/pack work within 128-bit lanes, so the order comes back as it was.
        __m256i blended = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), src);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), blended);
    }
    _mm256_zeroupper(); // the tail and the caller are SSE code
    PlainRun(row + i, count - i, s);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

bool ReferencePathForced() {
    static const bool forced = [] {
        const char* v = std::getenv("VELTO_REFERENCE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return forced;
}

void BlendSolidRun(uint32_t* row, int count, uint32_t color, unsigned cover) {
    if (count <= 0 || cover == 0) return;
    uint32_t s = Scale(color, cover);
    if ((s >> 24) == 255) {
        for (int i = 0; i < count; ++i) row[i] = s;
        return;
    }
#if defined(VELTO_HAVE_AVX2_PATH)
    if (!ReferencePathForced() && count >= 8 && HasAvx2()) {
        Avx2Run(row, count, s);
        return;
    }
#endif
#if defined(__SSE2__)
    if (!ReferencePathForced()) {
        FastRun(row, count, s);
        return;
    }
#endif
    PlainRun(row, count, s);
}

void BlendSolidCovers(uint32_t* row, int count, uint32_t color, const uint8_t* covers) {
    for (int i = 0; i < count; ++i)
        if (covers[i]) row[i] = Over(row[i], Scale(color, covers[i]));
}

} // namespace velto::signal
