// The span blending entry points and the choice of set; the sets live in
// one file per instruction set (span_blend_sets.h).
#include "span_blend.h"

#include <cstdlib>
#include <cstring>

#include "span_blend_sets.h"

namespace velto::signal {

namespace {
const SpanKernels& Chosen() {
    static const SpanKernels* chosen = [] {
        if (ReferencePathForced()) return &ReferenceSpanKernels();
#if VELTO_HAVE_SPAN_AVX2
        if (__builtin_cpu_supports("avx2")) return &Avx2SpanKernels();
#endif
        return &Sse2SpanKernels();
    }();
    return *chosen;
}
} // namespace

bool ReferencePathForced() {
    static const bool forced = [] {
        const char* v = std::getenv("VELTO_REFERENCE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return forced;
}

const char* SpanBlendSetName() { return Chosen().Name; }

void BlendSolidRun(uint32_t* row, int count, uint32_t color, unsigned cover) {
    if (count <= 0 || cover == 0) return;
    uint32_t s = ScaleByCover(color, cover);
    if ((s >> 24) == 255) {
        for (int i = 0; i < count; ++i) row[i] = s;
        return;
    }
    Chosen().Run(row, count, s);
}

void BlendSolidCovers(uint32_t* row, int count, uint32_t color, const uint8_t* covers) {
    for (int i = 0; i < count; ++i)
        if (covers[i]) row[i] = OverPixel(row[i], ScaleByCover(color, covers[i]));
}

} // namespace velto::signal
