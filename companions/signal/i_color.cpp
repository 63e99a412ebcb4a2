// Colour to grey: Y = c0 C0 + c1 C1 + c2 C2 over the first three channels
// (the RGB form uses the published 0.299, 0.587, 0.114 with R first),
// rounded to nearest even and saturated; an AC4 source's alpha is ignored.
//
// Threads: reentrant; no allocation.
#include <cmath>

#include "image_common.h"

namespace {

using namespace image;

IppStatus ToGray(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, double c0, double c1, double c2,
                 int n) {
    if (IppStatus s = CheckSrcDst(src, srcStep, n, dst, dstStep, 1, roi)) return s;
    for (int y = 0; y < roi.height; ++y) {
        const Ipp8u* s = Row(src, srcStep, y);
        Ipp8u* d = Row(dst, dstStep, y);
        for (int x = 0; x < roi.width; ++x, s += n) {
            double v = std::nearbyint(c0 * s[0] + c1 * s[1] + c2 * s[2]);
            d[x] = Ipp8u(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiRGBToGray_8u_AC4C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                        IppiSize roiSize) {
    return ToGray(pSrc, srcStep, pDst, dstStep, roiSize, 0.299, 0.587, 0.114, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiColorToGray_8u_C3C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                         IppiSize roiSize, const Ipp32f coeffs[3]) {
    if (!coeffs) return ippStsNullPtrErr;
    return ToGray(pSrc, srcStep, pDst, dstStep, roiSize, coeffs[0], coeffs[1], coeffs[2], 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiColorToGray_8u_AC4C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                          IppiSize roiSize, const Ipp32f coeffs[3]) {
    if (!coeffs) return ippStsNullPtrErr;
    return ToGray(pSrc, srcStep, pDst, dstStep, roiSize, coeffs[0], coeffs[1], coeffs[2], 4);
}
