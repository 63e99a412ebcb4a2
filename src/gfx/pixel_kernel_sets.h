// The pixel kernel sets behind Kernels(), one file each: the reference
// (pixel_kernels_reference.cpp), SSE2 (pixel_kernels_sse2.cpp) and AVX2
// (pixel_kernels_avx2.cpp). Each set starts from the table of the set below
// it and overrides, by field name, the kernels it has; so a set that lacks a
// kernel runs the one below, and no two kernels of one signature can trade
// places unnoticed. The faster kernels call the set below for row tails.
//
// Private to gfx/. Threads: any; the tables are built once, on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "gfx/pixel_kernels.h"

#if defined(__SSE2__) || defined(_M_X64)
#define VELTO_HAVE_SSE2 1
#endif
#if VELTO_HAVE_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELTO_HAVE_AVX2 1
#endif

namespace gfx {

namespace kernel_rows {

inline uint8_t* Row(uint8_t* base, ptrdiff_t stride, int y) { return base + stride * y; }
inline const uint8_t* Row(const uint8_t* base, ptrdiff_t stride, int y) { return base + stride * y; }

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline int Channel(uint32_t v, int c) { return int(v >> (8 * c)) & 0xFF; }

// Rows that follow each other without padding are one long row: fewer row
// tails for the vector kernels. Only for element-wise kernels.
inline void JoinRows(int& n, int& rows, std::initializer_list<ptrdiff_t> strides) {
    for (ptrdiff_t s : strides)
        if (s != n) return;
    if (int64_t(n) * rows > INT32_MAX) return;
    n *= rows;
    rows = 1;
}

} // namespace kernel_rows

// What the faster sets call of the sets below them (pixel tails, row
// tails, kernels they leave to the set below inside their own loops).
namespace ref {
// One 32-bit premultiplied pixel s over d, and s scaled by a / 256.
uint32_t OverPixel(uint32_t d, uint32_t s);
uint32_t ScalePixel(uint32_t s, int a);
void CrossFade32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int weight);
void SlideColumns(uint32_t* col, const uint8_t* row, int n, bool add);
void BoxRow(uint8_t* d, int bpp, const uint32_t* col, int outW, int nch, int maskW, uint32_t count);
void FadeOver32(uint8_t* dst, ptrdiff_t ds, const uint8_t* src, ptrdiff_t ss, int w, int rows, int a);
} // namespace ref

#if VELTO_HAVE_SSE2
namespace sse2 {
void SetBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p);
void LerpBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, const BytePattern& p);
void MixBytes(uint8_t* dst, ptrdiff_t ds, const uint8_t* a, ptrdiff_t as, const uint8_t* b, ptrdiff_t bs, int n,
              int rows, int wA, int wB);
void MulShiftBytes(uint8_t* dst, ptrdiff_t stride, int n, int rows, int k, int shift);
} // namespace sse2
#endif

// The tables: the reference, SSE2 over it, AVX2 over SSE2. A set the build
// cannot make answers the one below; Avx2Kernels() is only for processors
// that run AVX2.
const PixelKernels& ReferenceKernels();
const PixelKernels& Sse2Kernels();
#if VELTO_HAVE_AVX2
const PixelKernels& Avx2Kernels();
#endif

} // namespace gfx
