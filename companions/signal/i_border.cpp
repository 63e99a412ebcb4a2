// Border copies: the source region placed at (left, top) inside a larger
// destination region, the frame around it filled with a constant pixel or
// with the nearest edge pixel of the source.
//
// Threads: reentrant; no allocation.
#include <cstring>

#include "image_common.h"

namespace {

using namespace image;

IppStatus CheckBorder(const Ipp8u* src, int srcStep, IppiSize srcRoi, const Ipp8u* dst, int dstStep, IppiSize dstRoi,
                      int top, int left, int n) {
    if (!src || !dst) return ippStsNullPtrErr;
    if (BadSize(srcRoi) || BadSize(dstRoi) || top < 0 || left < 0) return ippStsSizeErr;
    if (std::int64_t(srcRoi.width) + left > dstRoi.width || std::int64_t(srcRoi.height) + top > dstRoi.height)
        return ippStsSizeErr;
    if (BadStep(srcStep, Bytes(srcRoi.width, n)) || BadStep(dstStep, Bytes(dstRoi.width, n))) return ippStsStepErr;
    return ippStsNoErr;
}

// Writes destination row y: `leftFill` pixels, the source row, `rightFill`
// pixels; the fill pixels come from `leftPixel` and `rightPixel`.
void WriteRow(Ipp8u* d, const Ipp8u* s, int n, int left, int width, int right, const Ipp8u* leftPixel,
              const Ipp8u* rightPixel) {
    for (int x = 0; x < left; ++x) std::memcpy(d + x * n, leftPixel, size_t(n));
    std::memcpy(d + left * n, s, size_t(width) * n);
    Ipp8u* r = d + (left + width) * n;
    for (int x = 0; x < right; ++x) std::memcpy(r + x * n, rightPixel, size_t(n));
}

IppStatus ConstBorder(const Ipp8u* src, int srcStep, IppiSize srcRoi, Ipp8u* dst, int dstStep, IppiSize dstRoi, int top,
                      int left, const Ipp8u* value, int n) {
    if (!value) return ippStsNullPtrErr;
    if (IppStatus s = CheckBorder(src, srcStep, srcRoi, dst, dstStep, dstRoi, top, left, n)) return s;
    Ipp8u pixel[4];
    std::memcpy(pixel, value, size_t(n));
    const int right = dstRoi.width - left - srcRoi.width;
    for (int y = 0; y < dstRoi.height; ++y) {
        Ipp8u* d = Row(dst, dstStep, y);
        int sy = y - top;
        if (sy < 0 || sy >= srcRoi.height) {
            for (int x = 0; x < dstRoi.width; ++x) std::memcpy(d + x * n, pixel, size_t(n));
        } else {
            WriteRow(d, Row(src, srcStep, sy), n, left, srcRoi.width, right, pixel, pixel);
        }
    }
    return ippStsNoErr;
}

IppStatus ReplicateBorder(const Ipp8u* src, int srcStep, IppiSize srcRoi, Ipp8u* dst, int dstStep, IppiSize dstRoi,
                          int top, int left, int n) {
    if (IppStatus s = CheckBorder(src, srcStep, srcRoi, dst, dstStep, dstRoi, top, left, n)) return s;
    const int right = dstRoi.width - left - srcRoi.width;
    for (int y = 0; y < dstRoi.height; ++y) {
        int sy = y - top;
        sy = sy < 0 ? 0 : (sy >= srcRoi.height ? srcRoi.height - 1 : sy);
        const Ipp8u* s = Row(src, srcStep, sy);
        Ipp8u edgeL[4], edgeR[4];
        std::memcpy(edgeL, s, size_t(n));
        std::memcpy(edgeR, s + (srcRoi.width - 1) * n, size_t(n));
        WriteRow(Row(dst, dstStep, y), s, n, left, srcRoi.width, right, edgeL, edgeR);
    }
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiCopyConstBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize,
                                                           Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                                           int topBorderHeight, int leftBorderWidth,
                                                           const Ipp8u value[3]) {
    return ConstBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, value,
                       3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiCopyConstBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize,
                                                           Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                                           int topBorderHeight, int leftBorderWidth,
                                                           const Ipp8u value[4]) {
    return ConstBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, value,
                       4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiCopyReplicateBorder_8u_C3R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize,
                                                               Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                                               int topBorderHeight, int leftBorderWidth) {
    return ReplicateBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiCopyReplicateBorder_8u_C4R(const Ipp8u* pSrc, int srcStep, IppiSize srcRoiSize,
                                                               Ipp8u* pDst, int dstStep, IppiSize dstRoiSize,
                                                               int topBorderHeight, int leftBorderWidth) {
    return ReplicateBorder(pSrc, srcStep, srcRoiSize, pDst, dstStep, dstRoiSize, topBorderHeight, leftBorderWidth, 4);
}
