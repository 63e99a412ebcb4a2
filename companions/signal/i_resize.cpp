// Resize entries and their buffer-size queries.
//
// Square-pixel resize: pixel i covers [i, i + 1); a destination point X comes
// from the source point (X - shift) / factor, so destination pixel x samples
// at ((x + 0.5 - shift) / factor) - 0.5 in pixel-centre units, and is written
// when (x + 0.5 - shift) / factor falls inside the source region. Point-pixel
// resize (ippiResize): destination pixel x samples at roi.x + x / factor and
// is written while that point is on the region's grid (7 pixels doubled give
// 13). ResizeCenter keeps the point (xCenter, yCenter) fixed: x samples at
// (x - xCenter) / factor + xCenter, in the source image's coordinates.
// Super-sampling averages the source area a destination pixel covers and only
// reduces. Taps outside the source region repeat its edge.
//
// The four-channel horizontal pass and the halving form have SSE2 forms
// giving the same bytes;
// VELTO_REFERENCE=1 forces the plain one. Threads: reentrant. The square-pixel entries keep their horizontal taps in
// the caller's buffer; every entry allocates a little scratch memory
// (ippStsMemAllocErr when that fails).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "image_sample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace image;

enum class Model { Square, Point, Center };

struct Axis {
    Model model;
    double factor, shift; // shift: the square model's shift, or the fixed centre
    int lo, len;          // the source region on this axis

    double U(int x) const {
        switch (model) {
        case Model::Square: return (x + 0.5 - shift) / factor - 0.5;
        case Model::Point: return lo + x / factor;
        default: return (x - shift) / factor + shift;
        }
    }
    bool Inside(int x) const {
        if (model == Model::Square) {
            double s = (x + 0.5 - shift) / factor;
            return s >= lo && s < lo + len;
        }
        double u = U(x), e = 1e-7;
        return u >= lo - e && u <= lo + len - 1 + e;
    }
    // The source interval (pixel i covers [i, i + 1)) a destination pixel covers.
    void Interval(int x, double& a, double& b) const {
        if (model == Model::Square) {
            a = (x - shift) / factor, b = (x + 1 - shift) / factor;
        } else {
            a = U(x), b = a + 1 / factor;
        }
        if (a < lo) a = lo;
        if (b > lo + len) b = lo + len;
    }
};

// Area weights of source pixels over [a, b): fills first/count/weights.
struct AreaTaps {
    int first = 0;
    std::vector<double> w;
    void make(double a, double b) {
        first = int(std::floor(a));
        int last = int(std::ceil(b)) - 1;
        w.assign(size_t(last - first + 1 > 0 ? last - first + 1 : 0), 0.0);
        double sum = 0;
        for (int i = first; i <= last; ++i) {
            double lo = a > i ? a : i, hi = b < i + 1 ? b : i + 1;
            double v = hi > lo ? hi - lo : 0;
            w[size_t(i - first)] = v;
            sum += v;
        }
        for (double& v : w) v = sum > 0 ? v / sum : 0;
    }
};

IppStatus CheckResizeArgs(const Ipp8u* src, IppiSize srcSize, int srcStep, IppiRect& srcRoi, const Ipp8u* dst,
                          int dstStep, int dstRight, IppiSize dstSize, double xf, double yf, int interpolation, int n,
                          bool withSuper) {
    if (!src || !dst) return ippStsNullPtrErr;
    if (BadSize(srcSize) || srcRoi.width <= 0 || srcRoi.height <= 0 || BadSize(dstSize)) return ippStsSizeErr;
    if (BadStep(srcStep, Bytes(srcSize.width, n)) || BadStep(dstStep, Bytes(dstRight, n))) return ippStsStepErr;
    if (!(xf > 0) || !(yf > 0)) return ippStsResizeFactorErr;
    const int kind = InterpolationKind(interpolation);
    if (!KnownInterpolation(kind, withSuper, true)) return ippStsInterpolationErr;
    if (kind == IPPI_INTER_SUPER && (xf > 1 || yf > 1)) return ippStsResizeFactorErr;
    if (!ClipRoi(srcRoi, srcSize)) return ippStsWrongIntersectROI;
    return ippStsNoErr;
}

// Horizontal taps of one destination column: source columns relative to the
// start of the span all columns use, and their weights.
struct ColumnTaps {
    int count;
    int off[6];
    float w[6];
};
static_assert(sizeof(ColumnTaps) <= sizeof(Taps), "the buffer query sizes the table by Taps");

// Nearest integer of 0 < v < 255, ties to even: adding and taking away
// 1.5 x 2^23 leaves no fraction bits in the default rounding mode.
inline Ipp8u Round8f(float v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    const float magic = 12582912.0f;
    return Ipp8u(int((v + magic) - magic));
}

// Super-sampling: each destination pixel averages the source area it covers.
void RunSuper(const Source& src, const Axis& ax, const Axis& ay, Ipp8u* dst, int dstStep, int x0, int y0, IppiSize size,
              const std::vector<char>& inX) {
    const int n = src.n;
    AreaTaps areaX, areaY;
    for (int j = 0; j < size.height; ++j) {
        const int y = y0 + j;
        if (!ay.Inside(y)) continue;
        Ipp8u* d = Row(dst, dstStep, j);
        double a, b;
        ay.Interval(y, a, b);
        areaY.make(a, b);
        for (int i = 0; i < size.width; ++i) {
            if (!inX[size_t(i)]) continue;
            ax.Interval(x0 + i, a, b);
            areaX.make(a, b);
            double acc[4] = {0, 0, 0, 0};
            for (size_t r = 0; r < areaY.w.size(); ++r)
                for (size_t c = 0; c < areaX.w.size(); ++c) {
                    double w = areaY.w[r] * areaX.w[c];
                    if (w == 0) continue;
                    const Ipp8u* p = src.at(areaX.first + int(c), areaY.first + int(r));
                    for (int k = 0; k < n; ++k) acc[k] += w * p[k];
                }
            for (int k = 0; k < n; ++k) d[i * n + k] = Round8(acc[k]);
        }
    }
}

// Halving with linear taps: every destination pixel takes two adjacent
// source columns of two rows at weight 1/2 each, so the float blend below
// gives exactly the sum of the four samples over 4, rounded to even; the
// integer form computes the same bytes without the float passes.
inline Ipp8u HalfOf4(unsigned sum) { return Ipp8u((sum + 1 + ((sum >> 2) & 1)) >> 2); }

void HalveRow(const Ipp8u* r0, const Ipp8u* r1, Ipp8u* d, int width, int n) {
    int i = 0;
#if defined(__SSE2__)
    if (n == 4 && !Reference()) {
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        for (; i + 4 <= width; i += 4) {
            // Four destination pixels from eight source pixels of each row.
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i * 8));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i * 8 + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i * 8));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i * 8 + 16));
            // Column sums of the two rows, two source pixels per register.
            const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
            const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
            const __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
            const __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
            // Each pair of neighbours: the low half of a register plus its high half.
            const __m128i p01 = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
            const __m128i p23 = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
            auto half = [&](__m128i sum) {
                const __m128i odd = _mm_and_si128(_mm_srli_epi16(sum, 2), one);
                return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, one), odd), 2);
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), _mm_packus_epi16(half(p01), half(p23)));
        }
    }
#endif
    for (; i < width; ++i)
        for (int k = 0; k < n; ++k) {
            const int a = 2 * i * n + k, b = a + n;
            d[i * n + k] = HalfOf4(unsigned(r0[a]) + r0[b] + r1[a] + r1[b]);
        }
}

// Fills destination pixels (x0 + i, y0 + j), i < width, j < height, at
// dst + rows/columns from (x0, y0), for every one both axes put inside.
// Separable kernels run in two passes per row: the source rows of the
// vertical taps are blended into one row of floats over the span of source
// columns the destination row needs, then each pixel blends its horizontal
// taps from that row.
IppStatus RunUnchecked(const Source& src, const Axis& ax, const Axis& ay, int kind, Ipp8u* dst, int dstStep, int x0,
                       int y0, IppiSize size, Taps* buffer) {
    const int n = src.n;
    std::vector<char> inX(size_t(size.width));
    bool any = false;
    for (int i = 0; i < size.width; ++i) any |= (inX[size_t(i)] = ax.Inside(x0 + i)) != 0;
    if (!any) return ippStsNoErr;
    if (kind == IPPI_INTER_SUPER) {
        RunSuper(src, ax, ay, dst, dstStep, x0, y0, size, inX);
        return ippStsNoErr;
    }
    std::vector<ColumnTaps> own;
    ColumnTaps* cols = reinterpret_cast<ColumnTaps*>(buffer);
    if (!cols) {
        own.resize(size_t(size.width));
        cols = own.data();
    }
    const int xLo = src.roi.x, xHi = src.roi.x + src.roi.width - 1;
    int spanLo = xHi, spanHi = xLo;
    for (int i = 0; i < size.width; ++i) {
        if (!inX[size_t(i)]) continue;
        const Taps t = AxisTaps(ax.U(x0 + i), kind);
        ColumnTaps& c = cols[i];
        c.count = t.count;
        for (int k = 0; k < t.count; ++k) {
            int x = t.first + k;
            x = x < xLo ? xLo : (x > xHi ? xHi : x);
            c.off[k] = x, c.w[k] = float(t.w[k]);
            spanLo = x < spanLo ? x : spanLo, spanHi = x > spanHi ? x : spanHi;
        }
    }
    for (int i = 0; i < size.width; ++i)
        if (inX[size_t(i)])
            for (int k = 0; k < cols[i].count; ++k) cols[i].off[k] = (cols[i].off[k] - spanLo) * n;
    // Every column inside, each two neighbours at 1/2, stepping two source
    // columns: the halving form applies to rows whose vertical taps are too.
    bool halving = kind == IPPI_INTER_LINEAR;
    for (int i = 0; i < size.width && halving; ++i) {
        const ColumnTaps& c = cols[i];
        halving = inX[size_t(i)] && c.count == 2 && c.w[0] == 0.5f && c.w[1] == 0.5f &&
                  c.off[0] == cols[0].off[0] + 2 * n * i && c.off[1] == c.off[0] + n;
    }
    const int spanValues = (spanHi - spanLo + 1) * n;
    // Rows that are not halved blend through floats; their buffer is made
    // on the first such row.
    std::vector<float> blended;
    const int yLo = src.roi.y, yHi = src.roi.y + src.roi.height - 1;
    for (int j = 0; j < size.height; ++j) {
        const int y = y0 + j;
        if (!ay.Inside(y)) continue;
        Ipp8u* d = Row(dst, dstStep, j);
        const Taps ty = AxisTaps(ay.U(y), kind);
        const Ipp8u* rows[6];
        for (int r = 0; r < ty.count; ++r) {
            int yy = ty.first + r;
            yy = yy < yLo ? yLo : (yy > yHi ? yHi : yy);
            rows[r] = Row(src.base, src.step, yy) + spanLo * n;
        }
        if (kind == IPPI_INTER_NN) {
            for (int i = 0; i < size.width; ++i)
                if (inX[size_t(i)])
                    for (int k = 0; k < n; ++k) d[i * n + k] = rows[0][cols[i].off[0] + k];
            continue;
        }
        if (halving && ty.w[0] == 0.5 && ty.w[1] == 0.5) {
            HalveRow(rows[0] + cols[0].off[0], rows[1] + cols[0].off[0], d, size.width, n);
            continue;
        }
        if (blended.empty()) blended.resize(size_t(spanValues));
        float* b = blended.data();
        const float w0 = float(ty.w[0]);
        for (int v = 0; v < spanValues; ++v) b[v] = w0 * rows[0][v];
        for (int r = 1; r < ty.count; ++r) {
            const float w = float(ty.w[r]);
            if (w == 0) continue;
            const Ipp8u* p = rows[r];
            for (int v = 0; v < spanValues; ++v) b[v] += w * p[v];
        }
#if defined(__SSE2__)
        if (n == 4 && !Reference()) {
            // Four channels in one register; cvtps rounds to nearest even
            // (the default mode), packing saturates: the plain path's bytes.
            for (int i = 0; i < size.width; ++i) {
                if (!inX[size_t(i)]) continue;
                const ColumnTaps c = cols[i];
                __m128 acc = _mm_setzero_ps();
                for (int t = 0; t < c.count; ++t)
                    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(c.w[t]), _mm_loadu_ps(b + c.off[t])));
                __m128i v = _mm_cvtps_epi32(acc);
                v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
                const int px = _mm_cvtsi128_si32(v);
                std::memcpy(d + i * 4, &px, 4);
            }
            continue;
        }
#endif
        for (int i = 0; i < size.width; ++i) {
            if (!inX[size_t(i)]) continue;
            // Locals first: the byte stores below may alias the tap table.
            const ColumnTaps c = cols[i];
            float acc[4] = {0, 0, 0, 0};
            for (int t = 0; t < c.count; ++t) {
                const float* p = b + c.off[t];
                for (int k = 0; k < 4; ++k) acc[k] += c.w[t] * p[k < n ? k : 0];
            }
            for (int k = 0; k < n; ++k) d[i * n + k] = Round8f(acc[k]);
        }
    }
    return ippStsNoErr;
}

IppStatus Run(const Source& src, const Axis& ax, const Axis& ay, int kind, Ipp8u* dst, int dstStep, int x0, int y0,
              IppiSize size, Taps* xTaps) {
    try {
        return RunUnchecked(src, ax, ay, kind, dst, dstStep, x0, y0, size, xTaps);
    } catch (const std::bad_alloc&) { return ippStsMemAllocErr; }
}

int TapBufferBytes(int width) { return int(sizeof(Taps)) * width + int(alignof(Taps)) + 64; }

IppStatus SqrPixel(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                   IppiRect dstRoi, double xf, double yf, double xs, double ys, int interpolation, Ipp8u* buffer,
                   int n) {
    if (!buffer) return ippStsNullPtrErr;
    if (dstRoi.x < 0 || dstRoi.y < 0) return ippStsSizeErr;
    if (IppStatus s = CheckResizeArgs(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep,
                                      int(std::min<std::int64_t>(INT32_MAX, std::int64_t(dstRoi.x) + dstRoi.width)),
                                      {dstRoi.width, dstRoi.height}, xf, yf, interpolation, n, true))
        return s;
    const Source src{pSrc, srcStep, n, srcRoi};
    const Axis ax{Model::Square, xf, xs, srcRoi.x, srcRoi.width}, ay{Model::Square, yf, ys, srcRoi.y, srcRoi.height};
    auto* taps = reinterpret_cast<Taps*>((reinterpret_cast<std::uintptr_t>(buffer) + alignof(Taps) - 1) &
                                         ~std::uintptr_t(alignof(Taps) - 1));
    Ipp8u* dst = Row(pDst, dstStep, dstRoi.y) + dstRoi.x * n;
    return Run(src, ax, ay, InterpolationKind(interpolation), dst, dstStep, dstRoi.x, dstRoi.y,
               {dstRoi.width, dstRoi.height}, taps);
}

IppStatus PointResize(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                      IppiSize dstSize, double xf, double yf, int interpolation, int n, bool centered, double xc,
                      double yc) {
    if (IppStatus s = CheckResizeArgs(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstSize.width, dstSize, xf, yf,
                                      interpolation, n, true))
        return s;
    const Source src{pSrc, srcStep, n, srcRoi};
    const Model m = centered ? Model::Center : Model::Point;
    const Axis ax{m, xf, xc, srcRoi.x, srcRoi.width}, ay{m, yf, yc, srcRoi.y, srcRoi.height};
    return Run(src, ax, ay, InterpolationKind(interpolation), pDst, dstStep, 0, 0, dstSize, nullptr);
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiResizeSqrPixelGetBufSize(IppiSize dstSize, int nChannel, int interpolation,
                                                             int* pBufferSize) {
    if (!pBufferSize) return ippStsNullPtrErr;
    if (BadSize(dstSize)) return ippStsSizeErr;
    if (nChannel != 1 && nChannel != 3 && nChannel != 4) return ippStsNumChannelsErr;
    if (!KnownInterpolation(InterpolationKind(interpolation), true, true)) return ippStsInterpolationErr;
    *pBufferSize = TapBufferBytes(dstSize.width);
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiResizeGetBufSize(IppiRect srcROI, IppiRect dstROI, int nChannel, int interpolation,
                                                     int* pSize) {
    if (!pSize) return ippStsNullPtrErr;
    if (srcROI.width <= 0 || srcROI.height <= 0 || dstROI.width <= 0 || dstROI.height <= 0) return ippStsSizeErr;
    if (nChannel != 1 && nChannel != 3 && nChannel != 4) return ippStsNumChannelsErr;
    if (!KnownInterpolation(InterpolationKind(interpolation), true, true)) return ippStsInterpolationErr;
    *pSize = TapBufferBytes(dstROI.width);
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiResizeSqrPixel_8u_C1R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                          IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                                          double xFactor, double yFactor, double xShift, double yShift,
                                                          int interpolation, Ipp8u* pBuffer) {
    return SqrPixel(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift, yShift,
                    interpolation, pBuffer, 1);
}

IPP_EXPORT IppStatus VELTO_CALL ippiResizeSqrPixel_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                          IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                                          double xFactor, double yFactor, double xShift, double yShift,
                                                          int interpolation, Ipp8u* pBuffer) {
    return SqrPixel(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift, yShift,
                    interpolation, pBuffer, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiResizeSqrPixel_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                          IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                                          double xFactor, double yFactor, double xShift, double yShift,
                                                          int interpolation, Ipp8u* pBuffer) {
    return SqrPixel(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, xFactor, yFactor, xShift, yShift,
                    interpolation, pBuffer, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiResize_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                                                  Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                                                  double yFactor, int interpolation) {
    return PointResize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstRoiSize, xFactor, yFactor, interpolation, 3,
                       false, 0, 0);
}

IPP_EXPORT IppStatus VELTO_CALL ippiResize_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                                                  Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, double xFactor,
                                                  double yFactor, int interpolation) {
    return PointResize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstRoiSize, xFactor, yFactor, interpolation, 4,
                       false, 0, 0);
}

IPP_EXPORT IppStatus VELTO_CALL ippiResizeCenter_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                        IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                                        double xFactor, double yFactor, double xCenter, double yCenter,
                                                        int interpolation) {
    return PointResize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstRoiSize, xFactor, yFactor, interpolation, 3,
                       true, xCenter, yCenter);
}

IPP_EXPORT IppStatus VELTO_CALL ippiResizeCenter_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                        IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                                        double xFactor, double yFactor, double xCenter, double yCenter,
                                                        int interpolation) {
    return PointResize(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstRoiSize, xFactor, yFactor, interpolation, 4,
                       true, xCenter, yCenter);
}
