// Solid-colour span blending for the vector renderer: premultiplied source
// over premultiplied BGRA destination, d = s x c + d x (255 - a x c) / 255
// per channel with c the coverage, x / 255 rounded as Div255Round
// (platform/div255.h).
//
// The reference, SSE2 and AVX2 sets give identical results (one file each,
// span_blend_sets.h); VELTO_REFERENCE=1 forces the reference.
//
// Threads: pure functions over the caller's memory; no allocation.
#pragma once

#include <stdint.h>

namespace velto::signal {

// Blends `count` pixels at `row` with the premultiplied colour at one
// coverage (0..255).
void BlendSolidRun(uint32_t* row, int count, uint32_t color, unsigned cover);
// The same with a coverage per pixel.
void BlendSolidCovers(uint32_t* row, int count, uint32_t color, const uint8_t* covers);

// True when the reference is forced.
bool ReferencePathForced();
// The name of the set in use: "reference", "sse2" or "avx2".
const char* SpanBlendSetName();

} // namespace velto::signal
