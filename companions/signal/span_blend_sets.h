// The span-blending sets behind BlendSolidRun, one file each: the reference
// (span_blend_reference.cpp), SSE2 (span_blend_sse2.cpp) and AVX2
// (span_blend_avx2.cpp). Each set starts from the table of the set below
// and overrides, by field name, what it has; the faster runs hand their
// tails to the set below.
//
// Private to the companion. Threads: any; the tables are built once, on
// first use.
#pragma once

#include <stdint.h>

#if defined(__SSE2__)
#define VELTO_HAVE_SPAN_SSE2 1
#endif
#if VELTO_HAVE_SPAN_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELTO_HAVE_SPAN_AVX2 1
#endif

namespace velto::signal {

struct SpanKernels {
    const char* Name;
    // row[i] := s over row[i] for i < count; s premultiplied, not opaque.
    void (*Run)(uint32_t* row, int count, uint32_t s);
};

// The colour scaled by a coverage (0..255), channel by channel.
uint32_t ScaleByCover(uint32_t color, unsigned cover);
// One premultiplied pixel s over d.
uint32_t OverPixel(uint32_t d, uint32_t s);

const SpanKernels& ReferenceSpanKernels();
const SpanKernels& Sse2SpanKernels();
#if VELTO_HAVE_SPAN_AVX2
// Only for processors that run AVX2.
const SpanKernels& Avx2SpanKernels();
#endif

} // namespace velto::signal
