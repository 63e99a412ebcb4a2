// Mirror entries: ippAxsHorizontal flips about the horizontal axis (rows in
// reverse order), ippAxsVertical about the vertical axis (pixels of a row in
// reverse order), ippAxsBoth does both (a half turn).
//
// Threads: reentrant; no allocation.
#include <cstring>
#include <utility>

#include "image_common.h"

namespace {

using namespace image;

void SwapPixels(Ipp8u* a, Ipp8u* b, int n) {
    for (int c = 0; c < n; ++c) std::swap(a[c], b[c]);
}

// Reverses the pixels of a row in place.
void ReverseRow(Ipp8u* r, int width, int n) {
    for (int i = 0, j = width - 1; i < j; ++i, --j) SwapPixels(r + i * n, r + j * n, n);
}

IppStatus MirrorInPlace(Ipp8u* p, int step, IppiSize roi, int flip, int n) {
    if (IppStatus s = CheckInPlace(p, step, n, roi)) return s;
    if (flip != ippAxsHorizontal && flip != ippAxsVertical && flip != ippAxsBoth) return ippStsMirrorFlipErr;
    const int rowBytes = roi.width * n;
    if (flip != ippAxsVertical) {
        for (int i = 0, j = roi.height - 1; i < j; ++i, --j) {
            Ipp8u* a = Row(p, step, i);
            Ipp8u* b = Row(p, step, j);
            for (int k = 0; k < rowBytes; ++k) std::swap(a[k], b[k]);
        }
    }
    if (flip != ippAxsHorizontal)
        for (int y = 0; y < roi.height; ++y) ReverseRow(Row(p, step, y), roi.width, n);
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiMirror_8u_C3IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiAxis flip) {
    return MirrorInPlace(pSrcDst, srcDstStep, roiSize, flip, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMirror_8u_C4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize, IppiAxis flip) {
    return MirrorInPlace(pSrcDst, srcDstStep, roiSize, flip, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiMirror_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                  IppiSize roiSize, IppiAxis flip) {
    if (IppStatus s = CheckSrcDst(pSrc, srcStep, 4, pDst, dstStep, 4, roiSize)) return s;
    if (flip != ippAxsHorizontal && flip != ippAxsVertical && flip != ippAxsBoth) return ippStsMirrorFlipErr;
    // The same image as source and destination is the in-place mirror.
    if (pSrc == pDst && srcStep == dstStep) return MirrorInPlace(pDst, dstStep, roiSize, flip, 4);
    for (int y = 0; y < roiSize.height; ++y) {
        const int sy = flip == ippAxsVertical ? y : roiSize.height - 1 - y;
        const Ipp8u* s = Row(pSrc, srcStep, sy);
        Ipp8u* d = Row(pDst, dstStep, y);
        if (flip == ippAxsHorizontal) {
            std::memcpy(d, s, size_t(roiSize.width) * 4);
        } else {
            for (int x = 0; x < roiSize.width; ++x) std::memcpy(d + x * 4, s + (roiSize.width - 1 - x) * 4, 4);
        }
    }
    return ippStsNoErr;
}
