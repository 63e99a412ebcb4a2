// The AVX2 span blending: eight pixels per step. The table starts from the
// SSE2 set; the processor check is the caller's.
#include "span_blend_sets.h"

#if VELTO_HAVE_SPAN_AVX2
#include <immintrin.h>

namespace velto::signal {

namespace {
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
    Sse2SpanKernels().Run(row + i, count - i, s);
}
} // namespace

const SpanKernels& Avx2SpanKernels() {
    static const SpanKernels k = [] {
        SpanKernels t = Sse2SpanKernels();
        t.Name = "avx2";
        t.Run = Avx2Run;
        return t;
    }();
    return k;
}

} // namespace velto::signal
#endif
