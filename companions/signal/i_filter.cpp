// Neighbourhood filters: box (mean) filters with an anchor over pixels in
// memory, the bordered box filter with its buffer-size query, the general
// integer and floating-point kernels and the Gaussian masks.
//
// Conventions (as published): a box window spans columns x - anchor.x ..
// x - anchor.x + mask.width - 1 (anchor from the window's top-left); the
// general kernels are applied as a convolution, kernel values read row-major
// from the top left and used in inverse order, with the anchor given from
// the kernel's lower right corner, so dst(x, y) = sum K[j][i] src(x +
// anchor.x - i, y + anchor.y - j). Pixels outside the region are read from
// memory, so the caller provides that border. Integer results round to
// nearest even and saturate.
//
// Threads: reentrant. The in-place box filters, and any filter whose
// destination shares memory with its source, compute into scratch memory
// (ippStsMemAllocErr when that fails); the box filters without a work
// buffer allocate their column sums too.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "image_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace image;

// Nearest integer of num / den (den > 0), ties to even.
inline int DivNearestEven(long long num, long long den) {
    long long q = num / den, r = num % den;
    if (r < 0) r += den, --q;
    if (2 * r > den || (2 * r == den && (q & 1))) ++q;
    return int(q);
}

// Nearest-even division by a fixed count through one multiply: for counts
// below 2^16 and sums below 2^24, floor(sum / count) = (sum x m) >> 40 with
// m = ceil(2^40 / count) (the error stays under 1 / count).
struct Divider {
    long long d;
    std::uint64_t m;
    explicit Divider(long long count)
        : d(count), m(count < 65536 ? ((std::uint64_t(1) << 40) + count - 1) / count : 0) {}
    int operator()(long long sum) const {
        if (!m || sum < 0 || sum >= (1 << 24)) return DivNearestEven(sum, d);
        long long q = (long long)((std::uint64_t(sum) * m) >> 40), r = sum - q * d;
        if (2 * r > d || (2 * r == d && (q & 1))) ++q;
        return int(q);
    }
};

#if defined(__SSE2__)
// Four lanes of the Divider's result, in floats where every value is an
// exact integer (sums and products stay below 2^24): an estimate of the
// quotient, corrected by its remainder, then rounded to nearest even.
struct Divider4 {
    __m128 d, inv;
    explicit Divider4(long long count) : d(_mm_set1_ps(float(count))), inv(_mm_set1_ps(1.0f / float(count))) {}
    __m128i operator()(__m128i sum) const {
        const __m128 s = _mm_cvtepi32_ps(sum);
        __m128i q = _mm_cvttps_epi32(_mm_mul_ps(s, inv));
        __m128 r = _mm_sub_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(q), d));
        __m128 low = _mm_cmplt_ps(r, _mm_setzero_ps()); // estimate one too high
        q = _mm_add_epi32(q, _mm_castps_si128(low));
        r = _mm_add_ps(r, _mm_and_ps(low, d));
        __m128 high = _mm_cmpge_ps(r, d); // estimate one too low
        q = _mm_sub_epi32(q, _mm_castps_si128(high));
        r = _mm_sub_ps(r, _mm_and_ps(high, d));
        const __m128 twice = _mm_add_ps(r, r);
        const __m128i odd = _mm_and_si128(q, _mm_set1_epi32(1));
        __m128 up =
            _mm_or_ps(_mm_cmpgt_ps(twice, d),
                      _mm_and_ps(_mm_cmpeq_ps(twice, d), _mm_castsi128_ps(_mm_cmpeq_epi32(odd, _mm_set1_epi32(1)))));
        return _mm_sub_epi32(q, _mm_castps_si128(up));
    }
};

// An odd count has no halves to break: nearest = floor((sum + (count - 1) / 2)
// / count), which the float estimate and one correction each way give exactly
// (the most common masks, 3x3 and 5x5, take this cheaper form).
struct OddDivider4 {
    __m128 d, inv;
    __m128i half;
    explicit OddDivider4(long long count)
        : d(_mm_set1_ps(float(count))), inv(_mm_set1_ps(1.0f / float(count))),
          half(_mm_set1_epi32(int((count - 1) / 2))) {}
    __m128i operator()(__m128i sum) const {
        const __m128 s = _mm_cvtepi32_ps(_mm_add_epi32(sum, half));
        __m128i q = _mm_cvttps_epi32(_mm_mul_ps(s, inv));
        const __m128 r = _mm_sub_ps(s, _mm_mul_ps(_mm_cvtepi32_ps(q), d));
        q = _mm_add_epi32(q, _mm_castps_si128(_mm_cmplt_ps(r, _mm_setzero_ps()))); // one too high
        return _mm_sub_epi32(q, _mm_castps_si128(_mm_cmpge_ps(r, d)));             // one too low
    }
};

// One output row of three or four channels: the window sums of all channels
// slide in one register. `col` holds one int of slack past its last column.
// The channel count is a template argument so each pixel's store is a plain
// move, not a call to memcpy with a run-time size.
template <int n, class Divide> void BoxRowFastN(const int* col, int width, int mw, const Divide& divide, Ipp8u* d) {
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < mw; ++i)
        sum = _mm_add_epi32(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + i * n)));
    auto delta = [&](int x) {
        return _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + (x + mw) * n)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + x * n)));
    };
    int x = 0;
    if (n == 4) {
        // Four pixels a step: the four window sums first (only the sliding
        // adds depend on each other), then four independent divisions and
        // one 16-byte store.
        for (; x + 4 <= width; x += 4) {
            const __m128i s0 = sum, s1 = _mm_add_epi32(s0, delta(x));
            const __m128i s2 = _mm_add_epi32(s1, delta(x + 1)), s3 = _mm_add_epi32(s2, delta(x + 2));
            const __m128i lo = _mm_packs_epi32(divide(s0), divide(s1)), hi = _mm_packs_epi32(divide(s2), divide(s3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), _mm_packus_epi16(lo, hi));
            if (x + 4 == width) return;
            sum = _mm_add_epi32(s3, delta(x + 3));
        }
    }
    for (;; ++x) {
        __m128i q = divide(sum);
        q = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
        const int px = _mm_cvtsi128_si32(q);
        std::memcpy(d + x * n, &px, size_t(n)); // n == 3 leaves the fourth lane unused
        if (x + 1 == width) break;
        sum = _mm_add_epi32(sum, delta(x));
    }
}

template <class Divide> void BoxRowFast(const int* col, int width, int mw, int n, const Divide& divide, Ipp8u* d) {
    if (n == 4)
        BoxRowFastN<4>(col, width, mw, divide, d);
    else
        BoxRowFastN<3>(col, width, mw, divide, d);
}
#endif

// Column sums over `mask.height` rows, slid down the region; rows come from
// fetch(y), which returns the source row y starting `ax` pixels left of the
// region (width + mask.width - 1 pixels in all).
template <class Fetch>
void BoxRun(Fetch fetch, IppiSize roi, IppiSize mask, int ay, int n, Ipp8u* dst, int dstStep, int* col) {
    const int W = (roi.width + mask.width - 1) * n;
    for (int i = 0; i < W; ++i) col[i] = 0;
    for (int j = 0; j < mask.height; ++j) {
        const Ipp8u* r = fetch(j - ay);
        for (int i = 0; i < W; ++i) col[size_t(i)] += r[i];
    }
    const long long count = (long long)mask.width * mask.height;
    const Divider divide(count);
    const int mw = mask.width;
#if defined(__SSE2__)
    const bool fast = n >= 3 && count < 65536 && !Reference();
    const Divider4 divide4(count);
    const OddDivider4 divideOdd(count);
    const bool odd = count & 1;
#endif
    for (int y = 0; y < roi.height; ++y) {
        Ipp8u* d = Row(dst, dstStep, y);
#if defined(__SSE2__)
        if (fast) {
            if (odd)
                BoxRowFast(col, roi.width, mw, n, divideOdd, d);
            else
                BoxRowFast(col, roi.width, mw, n, divide4, d);
        } else
#endif
        {
            long long sum[4] = {0, 0, 0, 0};
            for (int i = 0; i < mw; ++i)
                for (int c = 0; c < n; ++c) sum[c] += col[i * n + c];
            for (int x = 0;; ++x) {
                for (int c = 0; c < n; ++c) d[x * n + c] = Sat8(divide(sum[c]));
                if (x + 1 == roi.width) break;
                const int* in = col + (x + mw) * n;
                const int* out = col + x * n;
                for (int c = 0; c < n; ++c) sum[c] += in[c] - out[c];
            }
        }
        if (y + 1 == roi.height) break;
        const Ipp8u* out = fetch(y - ay);
        for (int i = 0; i < W; ++i) col[size_t(i)] -= out[i];
        const Ipp8u* in = fetch(y - ay + mask.height);
        for (int i = 0; i < W; ++i) col[size_t(i)] += in[i];
    }
}

IppStatus CheckMask(IppiSize mask, IppiPoint anchor) {
    if (mask.width <= 0 || mask.height <= 0) return ippStsMaskSizeErr;
    if (anchor.x < 0 || anchor.y < 0 || anchor.x >= mask.width || anchor.y >= mask.height) return ippStsAnchorErr;
    return ippStsNoErr;
}

IppStatus BoxInMemory(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, IppiSize mask,
                      IppiPoint anchor, int n) {
    if (IppStatus s = CheckSrcDst(src, srcStep, n, dst, dstStep, n, roi)) return s;
    if (IppStatus s = CheckMask(mask, anchor)) return s;
    std::vector<int> sums;
    try {
        sums.resize(size_t(roi.width + mask.width - 1) * n + 1); // one int of slack for the 4-lane loads
    } catch (const std::bad_alloc&) { return ippStsMemAllocErr; }
    int* col = sums.data();
    auto fetch = [&](int y) { return Row(src, srcStep, y) - anchor.x * n; };
    if (src != dst) {
        BoxRun(fetch, roi, mask, anchor.y, n, dst, dstStep, col);
        return ippStsNoErr;
    }
    // In place: the whole result first, since later windows read rows that
    // are already written otherwise.
    const int rowBytes = roi.width * n;
    Ipp8u* tmp = new (std::nothrow) Ipp8u[size_t(rowBytes) * roi.height];
    if (!tmp) return ippStsMemAllocErr;
    BoxRun(fetch, roi, mask, anchor.y, n, tmp, rowBytes, col);
    for (int y = 0; y < roi.height; ++y)
        std::memcpy(Row(dst, dstStep, y), tmp + size_t(y) * rowBytes, size_t(rowBytes));
    delete[] tmp;
    return ippStsNoErr;
}

// Index of a coordinate outside 0..size-1 under a border kind; -1 for a
// constant pixel.
int MapBorder(int v, int size, int kind) {
    if (v >= 0 && v < size) return v;
    switch (kind) {
    case ippBorderRepl: return v < 0 ? 0 : size - 1;
    case ippBorderWrap: return ((v % size) + size) % size;
    case ippBorderMirror:
    case ippBorderMirrorR: {
        // Mirror: 2 1 | 0 1 2 | 1 0; MirrorR repeats the edge: 1 0 | 0 1 | 1 0.
        const int period = kind == ippBorderMirror ? 2 * size - 2 : 2 * size;
        if (period <= 0) return 0;
        int m = ((v % period) + period) % period;
        if (kind == ippBorderMirror) return m < size ? m : period - m;
        return m < size ? m : period - 1 - m;
    }
    default: return -1;
    }
}

// Number of bytes the bordered box filter needs in its work buffer: the
// column sums and one widened source row.
int BoxBorderBufferBytes(IppiSize roi, IppiSize mask, int n) {
    long long w = (long long)roi.width + mask.width - 1;
    return int(w * n * (sizeof(int) + 1) + 64 + 16); // +16: alignment and the 4-lane loads' slack
}

// True when the destination region may share memory with the source pixels
// a filter reads: the source region widened by `reachRows` rows and
// `reachBytes` bytes on every side.
bool Overlap(const Ipp8u* src, int srcStep, int height, int reachRows, int reachBytes, const Ipp8u* dst, int dstStep,
             int rowBytes) {
    auto span = [&](const Ipp8u* p, int step, int rows, int bytes, std::intptr_t& lo, std::intptr_t& hi) {
        std::intptr_t first = reinterpret_cast<std::intptr_t>(p) - std::intptr_t(rows) * step;
        std::intptr_t last = reinterpret_cast<std::intptr_t>(p) + std::intptr_t(height - 1 + rows) * step;
        lo = (first < last ? first : last) - bytes;
        hi = (first < last ? last : first) + rowBytes + bytes;
    };
    std::intptr_t sLo, sHi, dLo, dHi;
    span(src, srcStep, reachRows, reachBytes, sLo, sHi);
    span(dst, dstStep, 0, 0, dLo, dHi);
    return sLo < dHi && dLo < sHi;
}

IppStatus BoxBorder(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, IppiSize mask, int border,
                    const Ipp8u* borderValue, Ipp8u* buffer, int n) {
    if (!src || !dst || !buffer) return ippStsNullPtrErr;
    if (BadSize(roi)) return ippStsSizeErr;
    if (mask.width <= 0 || mask.height <= 0) return ippStsMaskSizeErr;
    if (BadStep(srcStep, Bytes(roi.width, n)) || BadStep(dstStep, Bytes(roi.width, n))) return ippStsStepErr;
    const int flags = border & ippBorderInMem, kind = border & ~int(ippBorderInMem);
    const bool known = kind == ippBorderRepl || kind == ippBorderWrap || kind == ippBorderMirror ||
                       kind == ippBorderMirrorR || kind == ippBorderConst || (kind == 0 && flags == ippBorderInMem);
    if (!known || (border & ~0xFF)) return ippStsBorderErr;
    if (kind == ippBorderConst && !borderValue) return ippStsNullPtrErr;
    const int ax = (mask.width - 1) / 2, ay = (mask.height - 1) / 2;
    const int W = roi.width + mask.width - 1;
    // The buffer: column sums (aligned up for ints), then one widened row.
    int* col = reinterpret_cast<int*>((reinterpret_cast<std::uintptr_t>(buffer) + 15) & ~std::uintptr_t(15));
    Ipp8u* wide = reinterpret_cast<Ipp8u*>(col + size_t(W) * n + 1);
    auto fetch = [&](int y) -> const Ipp8u* {
        bool inMemY = (y < 0 && (flags & ippBorderInMemTop)) || (y >= roi.height && (flags & ippBorderInMemBottom));
        int sy = inMemY ? y : MapBorder(y, roi.height, kind);
        for (int i = 0; i < W; ++i) {
            int x = i - ax;
            bool inMemX = (x < 0 && (flags & ippBorderInMemLeft)) || (x >= roi.width && (flags & ippBorderInMemRight));
            int sx = inMemX ? x : MapBorder(x, roi.width, kind);
            for (int c = 0; c < n; ++c)
                wide[i * n + c] =
                    (sx == -1 && !inMemX) || (sy == -1 && !inMemY) ? borderValue[c] : Row(src, srcStep, sy)[sx * n + c];
        }
        return wide;
    };
    // In place (or overlapping): later windows read rows already written, so
    // the result goes to scratch memory first.
    if (!Overlap(src, srcStep, roi.height, mask.height, mask.width * n, dst, dstStep, roi.width * n)) {
        BoxRun(fetch, roi, mask, ay, n, dst, dstStep, col);
        return ippStsNoErr;
    }
    const int rowBytes = roi.width * n;
    Ipp8u* tmp = new (std::nothrow) Ipp8u[size_t(rowBytes) * roi.height];
    if (!tmp) return ippStsMemAllocErr;
    BoxRun(fetch, roi, mask, ay, n, tmp, rowBytes, col);
    for (int y = 0; y < roi.height; ++y)
        std::memcpy(Row(dst, dstStep, y), tmp + size_t(y) * rowBytes, size_t(rowBytes));
    delete[] tmp;
    return ippStsNoErr;
}

// Integer kernel over `channels` of `n` bytes per pixel.
IppStatus KernelInt(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, const Ipp32s* kernel,
                    IppiSize ks, IppiPoint anchor, int divisor, int n) {
    if (!kernel) return ippStsNullPtrErr;
    if (IppStatus s = CheckSrcDst(src, srcStep, n, dst, dstStep, n, roi)) return s;
    if (ks.width <= 0 || ks.height <= 0) return ippStsSizeErr;
    if (divisor == 0) return ippStsDivisorErr;
    if (anchor.x < 0 || anchor.y < 0 || anchor.x >= ks.width || anchor.y >= ks.height) return ippStsAnchorErr;
    const long long den = divisor < 0 ? -(long long)divisor : divisor;
    // A destination sharing memory with the source is written at the end.
    Ipp8u* out = dst;
    int outStep = dstStep;
    const int rowBytes = roi.width * n;
    if (Overlap(src, srcStep, roi.height, ks.height, ks.width * n, dst, dstStep, rowBytes)) {
        out = new (std::nothrow) Ipp8u[size_t(rowBytes) * roi.height];
        if (!out) return ippStsMemAllocErr;
        outStep = rowBytes;
    }
    for (int y = 0; y < roi.height; ++y) {
        Ipp8u* d = Row(out, outStep, y);
        for (int x = 0; x < roi.width; ++x)
            for (int c = 0; c < n; ++c) {
                long long sum = 0;
                for (int j = 0; j < ks.height; ++j) {
                    const Ipp8u* s = Row(src, srcStep, y + anchor.y - j);
                    for (int i = 0; i < ks.width; ++i)
                        sum += (long long)kernel[j * ks.width + i] * s[(x + anchor.x - i) * n + c];
                }
                d[x * n + c] = Sat8(DivNearestEven(divisor < 0 ? -sum : sum, den));
            }
    }
    if (out != dst) {
        for (int y = 0; y < roi.height; ++y)
            std::memcpy(Row(dst, dstStep, y), out + size_t(y) * rowBytes, size_t(rowBytes));
        delete[] out;
    }
    return ippStsNoErr;
}

// Published Gaussian masks (symmetric, so orientation does not matter).
const Ipp32s kGauss3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
const Ipp32s kGauss5[25] = {2, 7, 12, 7, 2, 7, 31, 52, 31, 7, 12, 52, 127, 52, 12, 7, 31, 52, 31, 7, 2, 7, 12, 7, 2};

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBox_8u_C1IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize,
                                                      IppiSize maskSize, IppiPoint anchor) {
    return BoxInMemory(pSrcDst, srcDstStep, pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor, 1);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBox_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize,
                                                      IppiSize maskSize, IppiPoint anchor) {
    return BoxInMemory(pSrcDst, srcDstStep, pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBox_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize dstRoiSize,
                                                      IppiSize maskSize, IppiPoint anchor) {
    return BoxInMemory(pSrcDst, srcDstStep, pSrcDst, srcDstStep, dstRoiSize, maskSize, anchor, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBox_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                     IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor) {
    return BoxInMemory(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBox_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                     IppiSize dstRoiSize, IppiSize maskSize, IppiPoint anchor) {
    return BoxInMemory(pSrc, srcStep, pDst, dstStep, dstRoiSize, maskSize, anchor, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBoxBorderGetBufferSize(IppiSize roiSize, IppiSize maskSize,
                                                                 IppDataType dataType, int numChannels,
                                                                 int* pBufferSize) {
    if (!pBufferSize) return ippStsNullPtrErr;
    if (BadSize(roiSize)) return ippStsSizeErr;
    if (maskSize.width <= 0 || maskSize.height <= 0) return ippStsMaskSizeErr;
    if (dataType != ipp8u) return ippStsDataTypeErr;
    if (numChannels != 1 && numChannels != 3 && numChannels != 4) return ippStsNumChannelsErr;
    *pBufferSize = BoxBorderBufferBytes(roiSize, maskSize, numChannels);
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBoxBorder_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                           IppiSize roiSize, IppiSize maskSize, IppiBorderType border,
                                                           const Ipp8u* borderValue, Ipp8u* pBuffer) {
    return BoxBorder(pSrc, srcStep, pDst, dstStep, roiSize, maskSize, border, borderValue, pBuffer, 1);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBoxBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                           IppiSize roiSize, IppiSize maskSize, IppiBorderType border,
                                                           const Ipp8u borderValue[3], Ipp8u* pBuffer) {
    return BoxBorder(pSrc, srcStep, pDst, dstStep, roiSize, maskSize, border, borderValue, pBuffer, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterBoxBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                           IppiSize roiSize, IppiSize maskSize, IppiBorderType border,
                                                           const Ipp8u borderValue[4], Ipp8u* pBuffer) {
    return BoxBorder(pSrc, srcStep, pDst, dstStep, roiSize, maskSize, border, borderValue, pBuffer, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilter_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                  IppiSize dstRoiSize, const Ipp32s* pKernel, IppiSize kernelSize,
                                                  IppiPoint anchor, int divisor) {
    return KernelInt(pSrc, srcStep, pDst, dstStep, dstRoiSize, pKernel, kernelSize, anchor, divisor, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilterGauss_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                       IppiSize dstRoiSize, IppiMaskSize mask) {
    if (mask == ippMskSize3x3)
        return KernelInt(pSrc, srcStep, pDst, dstStep, dstRoiSize, kGauss3, {3, 3}, {1, 1}, 16, 4);
    if (mask == ippMskSize5x5)
        return KernelInt(pSrc, srcStep, pDst, dstStep, dstRoiSize, kGauss5, {5, 5}, {2, 2}, 571, 4);
    if (IppStatus s = CheckSrcDst(pSrc, srcStep, 4, pDst, dstStep, 4, dstRoiSize)) return s;
    return ippStsMaskSizeErr;
}

// The size of the work buffer the published interface requires (the sums
// are kept in registers, so the buffer is only checked).
IPP_EXPORT IppStatus VELTO_CALL ippiFilterRoundGetBufSize32f_8u_C1R(IppiSize kernelSize, int roiWidth,
                                                                    int* pBufferSize) {
    if (!pBufferSize) return ippStsNullPtrErr;
    if (kernelSize.width <= 0 || kernelSize.height <= 0 || roiWidth <= 0) return ippStsSizeErr;
    *pBufferSize = roiWidth + 64;
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiFilter_Round32f_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                           IppiSize dstRoiSize, const Ipp32f* pKernel,
                                                           IppiSize kernelSize, IppiPoint anchor,
                                                           IppRoundMode roundMode, Ipp8u* pBuffer) {
    if (!pKernel || !pBuffer) return ippStsNullPtrErr;
    if (IppStatus s = CheckSrcDst(pSrc, srcStep, 1, pDst, dstStep, 1, dstRoiSize)) return s;
    if (kernelSize.width <= 0 || kernelSize.height <= 0) return ippStsSizeErr;
    if (anchor.x < 0 || anchor.y < 0 || anchor.x >= kernelSize.width || anchor.y >= kernelSize.height)
        return ippStsAnchorErr;
    if (roundMode != ippRndZero && roundMode != ippRndNear && roundMode != ippRndFinancial) return ippStsBadArgErr;
    Ipp8u* out = pDst;
    int outStep = dstStep;
    const int rowBytes = dstRoiSize.width;
    if (Overlap(pSrc, srcStep, dstRoiSize.height, kernelSize.height, kernelSize.width, pDst, dstStep, rowBytes)) {
        out = new (std::nothrow) Ipp8u[size_t(rowBytes) * dstRoiSize.height];
        if (!out) return ippStsMemAllocErr;
        outStep = rowBytes;
    }
    for (int y = 0; y < dstRoiSize.height; ++y) {
        Ipp8u* d = Row(out, outStep, y);
        for (int x = 0; x < dstRoiSize.width; ++x) {
            double sum = 0;
            for (int j = 0; j < kernelSize.height; ++j) {
                const Ipp8u* s = Row(pSrc, srcStep, y + anchor.y - j);
                for (int i = 0; i < kernelSize.width; ++i)
                    sum += double(pKernel[j * kernelSize.width + i]) * s[x + anchor.x - i];
            }
            double r = roundMode == ippRndZero ? std::trunc(sum)
                                               : (roundMode == ippRndNear ? std::nearbyint(sum) : std::round(sum));
            d[x] = Ipp8u(r < 0 ? 0 : (r > 255 ? 255 : r));
        }
    }
    if (out != pDst) {
        for (int y = 0; y < dstRoiSize.height; ++y)
            std::memcpy(Row(pDst, dstStep, y), out + size_t(y) * rowBytes, size_t(rowBytes));
        delete[] out;
    }
    return ippStsNoErr;
}
