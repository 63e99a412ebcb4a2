// The SSE2 span blending: four pixels per step in 16-bit lanes, the same
// rounding as Div255Round. The table starts from the reference.
#include "span_blend_sets.h"

#if VELTO_HAVE_SPAN_SSE2
#include <emmintrin.h>
#endif

namespace velto::signal {

#if VELTO_HAVE_SPAN_SSE2
namespace {
void Sse2Run(uint32_t* row, int count, uint32_t s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ia = _mm_set1_epi16(int16_t(255 - (s >> 24)));
    const __m128i src = _mm_set1_epi32(int(s));
    const __m128i half = _mm_set1_epi16(128);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia);
        // The sums fit unsigned 16-bit lanes: at most 255 x 255 + 128 = 65153, and adding its high
        // byte, 254, gives 65407. For d = 200 and ia = 127, 25400 becomes 25528, then 25528 + 99 =
        // 25627, and the shift leaves 100.
        lo = _mm_add_epi16(lo, half);
        hi = _mm_add_epi16(hi, half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        // The saturating add caps each channel at 255, as OverPixel does.
        __m128i blended = _mm_adds_epu8(_mm_packus_epi16(lo, hi), src);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), blended);
    }
    // The last zero to three pixels go one at a time; a count of zero or less passes through
    // harmlessly.
    ReferenceSpanKernels().Run(row + i, count - i, s);
}
} // namespace
#endif

const SpanKernels& Sse2SpanKernels() {
#if VELTO_HAVE_SPAN_SSE2
    static const SpanKernels k = [] {
        // Copying the table first keeps the reference entry for any field not overridden below.
        SpanKernels t = ReferenceSpanKernels();
        t.Name = "sse2";
        t.Run = Sse2Run;
        return t;
    }();
    return k;
#else
    return ReferenceSpanKernels();
#endif
}

} // namespace velto::signal
