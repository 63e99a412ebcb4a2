// The reference kernels: one byte or one pixel at a time, straight from the
// rules in pixel_kernels.h. Every faster set must give the same bytes.
#include <algorithm>
#include <climits>

#include "gfx/pixel_kernel_sets.h"

namespace gfx {

namespace ref {

using namespace kernel_rows;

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

const PixelKernels& ReferenceKernels() {
    static const PixelKernels k = {
        .Name = "reference",
        .SetBytes = ref::SetBytes,
        .LerpBytes = ref::LerpBytes,
        .AddBytes = ref::AddBytes,
        .SubBytes = ref::SubBytes,
        .ScaleAddBytes = ref::ScaleAddBytes,
        .ScaleBytes = ref::ScaleBytes,
        .Over32 = ref::Over32,
        .OverOpacity32 = ref::OverOpacity32,
        .CrossFade32 = ref::CrossFade32,
        .Premultiply32 = ref::Premultiply32,
        .Unpremultiply32 = ref::Unpremultiply32,
        .MixBytes = ref::MixBytes,
        .MulShiftBytes = ref::MulShiftBytes,
        .SlideColumns = ref::SlideColumns,
        .BoxRow = ref::BoxRow,
        .FadeOver32 = ref::FadeOver32,
    };
    return k;
}

} // namespace gfx
