// The reference span blending: one pixel at a time, straight from the rule.
#include "platform/div255.h"
#include "span_blend_sets.h"

namespace velto::signal {

uint32_t ScaleByCover(uint32_t color, unsigned cover) {
    // Full coverage must leave the colour exact, and anything above 255 counts as full.
    if (cover >= 255) return color;
    uint32_t out = 0;
    // A channel of 128 at cover 128 gives 16384 / 255, rounded to 64.
    for (int shift = 0; shift < 32; shift += 8) out |= Div255Round(((color >> shift) & 0xFF) * cover) << shift;
    return out;
}

uint32_t OverPixel(uint32_t d, uint32_t s) {
    uint32_t ia = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t v = ((s >> shift) & 0xFF) + Div255Round(((d >> shift) & 0xFF) * ia);
        // The cap matters only when a source channel exceeds its alpha; without it the sum would
        // spill into the next channel's bits.
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

namespace {
void ReferenceRun(uint32_t* row, int count, uint32_t s) {
    for (int i = 0; i < count; ++i) row[i] = OverPixel(row[i], s);
}
} // namespace

const SpanKernels& ReferenceSpanKernels() {
    static const SpanKernels k = {
        .Name = "reference",
        .Run = ReferenceRun,
    };
    return k;
}

} // namespace velto::signal
