// Alpha premultiplication and composition (OVER, IN, OUT, ATOP, XOR, PLUS and
// their premultiplied forms). Every operation is reduced to two integer
// weights out of 255: result = round((wA x A + wB x B) / 255), saturated, with
// the products of two normalised alphas themselves rounded to a weight first
// (e.g. OVER: wA = aA, wB = round((255 - aA) x aB / 255)). Each rounding is
// to nearest (255 is odd, so there are no ties); results are within 1 of the
// exact value (1.5 for XOR, whose two weights are rounded independently).
//
// The SSE2 row kernels give the same bytes as the plain ones; VELTO_REFERENCE=1
// forces the plain ones. Threads: reentrant; no allocation.
#include "image_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(IMAGE_AVX2_PATH)
#include <immintrin.h>
#endif

namespace {

using namespace image;

int D(int x) { return int(Div255Round(uint32_t(x))); }

// The weights of `type` for normalised alphas aA, aB (0..255); false for an
// unknown type.
bool Weights(int type, int aA, int aB, int& wA, int& wB) {
    switch (type) {
    case ippAlphaOver: wA = aA, wB = D((255 - aA) * aB); return true;
    case ippAlphaIn: wA = D(aA * aB), wB = 0; return true;
    case ippAlphaOut: wA = D(aA * (255 - aB)), wB = 0; return true;
    case ippAlphaATop: wA = D(aA * aB), wB = D((255 - aA) * aB); return true;
    case ippAlphaXor: wA = D(aA * (255 - aB)), wB = D((255 - aA) * aB); return true;
    case ippAlphaPlus: wA = aA, wB = aB; return true;
    case ippAlphaOverPremul: wA = 255, wB = 255 - aA; return true;
    case ippAlphaInPremul: wA = aB, wB = 0; return true;
    case ippAlphaOutPremul: wA = 255 - aB, wB = 0; return true;
    case ippAlphaATopPremul: wA = aB, wB = 255 - aA; return true;
    case ippAlphaXorPremul: wA = 255 - aB, wB = 255 - aA; return true;
    case ippAlphaPlusPremul: wA = 255, wB = 255; return true;
    default: return false;
    }
}

inline Ipp8u Mix(int a, int b, int wA, int wB) {
    int v = wA * a + wB * b;
    int r = (v + 127) / 255;
    return Ipp8u(r > 255 ? 255 : r);
}

void MixBytesPlain(const Ipp8u* a, const Ipp8u* b, Ipp8u* d, int n, int wA, int wB) {
    for (int i = 0; i < n; ++i) d[i] = Mix(a[i], b[i], wA, wB);
}

#if defined(__SSE2__)
// 8 lanes of round(x / 255) = ((x + 128) x 257) >> 16, exact for x <= 65407;
// the saturating add makes any larger x give 256 (then packed to 255), and
// every such x has a true result above 255.
inline __m128i Div255Sat(__m128i x) {
    return _mm_mulhi_epu16(_mm_adds_epu16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// wA x A + wB x B per byte: each product fits 16 bits (weights <= 255), the
// sum saturates at 65535, past which every result is 255 anyway.
void MixBytesFast(const Ipp8u* a, const Ipp8u* b, Ipp8u* d, int n, int wA, int wB) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ka = _mm_set1_epi16(short(wA)), kb = _mm_set1_epi16(short(wB));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i lo = _mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), ka),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), kb));
        __m128i hi = _mm_adds_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), ka),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), kb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(Div255Sat(lo), Div255Sat(hi)));
    }
    MixBytesPlain(a + i, b + i, d + i, n - i, wA, wB);
}

// Colour channels times alpha / 255, alpha kept, four pixels at a time.
void PremulPixelsFast(const Ipp8u* s, Ipp8u* d, int pixels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i colorMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaOne = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i half = _mm_set1_epi16(128);
    auto scale = [&](__m128i px) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_or_si128(_mm_and_si128(a, colorMask), alphaOne);
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(px, a), half), _mm_set1_epi16(257));
    };
    int i = 0;
    for (; i + 4 <= pixels; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        __m128i lo = scale(_mm_unpacklo_epi8(v, zero)), hi = scale(_mm_unpackhi_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), _mm_packus_epi16(lo, hi));
    }
    for (; i < pixels; ++i) {
        const Ipp8u* p = s + i * 4;
        Ipp8u* q = d + i * 4;
        int a = p[3];
        q[0] = Ipp8u(D(p[0] * a)), q[1] = Ipp8u(D(p[1] * a)), q[2] = Ipp8u(D(p[2] * a)), q[3] = Ipp8u(a);
    }
}
#endif

#if defined(IMAGE_AVX2_PATH)
// The same kernels 32 bytes at a time; unpack and pack work within 128-bit
// lanes, so the byte order comes back as it was.
__attribute__((target("avx2"))) void MixBytesAvx2(const Ipp8u* a, const Ipp8u* b, Ipp8u* d, int n, int wA, int wB) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ka = _mm256_set1_epi16(short(wA)), kb = _mm256_set1_epi16(short(wB));
    const __m256i half = _mm256_set1_epi16(128), m257 = _mm256_set1_epi16(257);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        __m256i lo = _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), ka),
                                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), kb));
        __m256i hi = _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), ka),
                                       _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), kb));
        lo = _mm256_mulhi_epu16(_mm256_adds_epu16(lo, half), m257);
        hi = _mm256_mulhi_epu16(_mm256_adds_epu16(hi, half), m257);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    // Clean upper halves before the SSE2 tail: the compiler turns the call
    // into a jump without its own vzeroupper, and dirty AVX state makes all
    // later SSE code of the thread pay a transition penalty.
    _mm256_zeroupper();
    MixBytesFast(a + i, b + i, d + i, n - i, wA, wB);
}

__attribute__((target("avx2"))) void PremulPixelsAvx2(const Ipp8u* s, Ipp8u* d, int pixels) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colorMask = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i alphaOne = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    const __m256i half = _mm256_set1_epi16(128), m257 = _mm256_set1_epi16(257);
    auto scale = [&](__m256i px) __attribute__((target("avx2"))) {
        __m256i a =
            _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm256_or_si256(_mm256_and_si256(a, colorMask), alphaOne);
        return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(px, a), half), m257);
    };
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        __m256i lo = scale(_mm256_unpacklo_epi8(v, zero)), hi = scale(_mm256_unpackhi_epi8(v, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), _mm256_packus_epi16(lo, hi));
    }
    _mm256_zeroupper(); // as above
    PremulPixelsFast(s + i * 4, d + i * 4, pixels - i);
}
#endif

void MixBytes(const Ipp8u* a, const Ipp8u* b, Ipp8u* d, int n, int wA, int wB) {
#if defined(IMAGE_AVX2_PATH)
    if (!Reference() && HasAvx2()) return MixBytesAvx2(a, b, d, n, wA, wB);
#endif
#if defined(__SSE2__)
    if (!Reference()) return MixBytesFast(a, b, d, n, wA, wB);
#endif
    MixBytesPlain(a, b, d, n, wA, wB);
}

void PremulPixels(const Ipp8u* s, Ipp8u* d, int pixels) {
#if defined(IMAGE_AVX2_PATH)
    if (!Reference() && HasAvx2()) return PremulPixelsAvx2(s, d, pixels);
#endif
#if defined(__SSE2__)
    if (!Reference()) return PremulPixelsFast(s, d, pixels);
#endif
    for (int i = 0; i < pixels; ++i) {
        const Ipp8u* p = s + i * 4;
        Ipp8u* q = d + i * 4;
        int a = p[3];
        q[0] = Ipp8u(D(p[0] * a)), q[1] = Ipp8u(D(p[1] * a)), q[2] = Ipp8u(D(p[2] * a)), q[3] = Ipp8u(a);
    }
}

IppStatus CheckTwo(const Ipp8u* s1, int step1, const Ipp8u* s2, int step2, const Ipp8u* d, int dstStep, IppiSize roi,
                   int n) {
    if (!s1 || !s2 || !d) return ippStsNullPtrErr;
    if (BadSize(roi)) return ippStsSizeErr;
    if (BadStep(step1, Bytes(roi.width, n)) || BadStep(step2, Bytes(roi.width, n)) ||
        BadStep(dstStep, Bytes(roi.width, n)))
        return ippStsStepErr;
    return ippStsNoErr;
}

// Constant alphas: every channel of the row is the same operation, so the row
// is one run of bytes. With `keepAlpha` the destination's fourth channel is
// not touched.
IppStatus CompConst(const Ipp8u* s1, int step1, Ipp8u a1, const Ipp8u* s2, int step2, Ipp8u a2, Ipp8u* d, int dstStep,
                    IppiSize roi, IppiAlphaType type, int n, bool keepAlpha) {
    if (IppStatus s = CheckTwo(s1, step1, s2, step2, d, dstStep, roi, n)) return s;
    int wA, wB;
    if (!Weights(type, a1, a2, wA, wB)) return ippStsAlphaTypeErr;
    ForRows(roi.height, [&](int y) {
        const Ipp8u* r1 = Row(s1, step1, y);
        const Ipp8u* r2 = Row(s2, step2, y);
        Ipp8u* rd = Row(d, dstStep, y);
        if (!keepAlpha) return MixBytes(r1, r2, rd, roi.width * n, wA, wB);
        for (int x = 0; x < roi.width; ++x)
            for (int c = 0; c < 3; ++c) rd[x * 4 + c] = Mix(r1[x * 4 + c], r2[x * 4 + c], wA, wB);
    });
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiAlphaPremul_8u_AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                        IppiSize roiSize) {
    if (IppStatus s = CheckSrcDst(pSrc, srcStep, 4, pDst, dstStep, 4, roiSize)) return s;
    ForRows(roiSize.height, [&](int y) { PremulPixels(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roiSize.width); });
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiAlphaPremul_8u_AC4IR(Ipp8u* pSrcDst, int srcDstStep, IppiSize roiSize) {
    if (IppStatus s = CheckInPlace(pSrcDst, srcDstStep, 4, roiSize)) return s;
    ForRows(roiSize.height, [&](int y) {
        Ipp8u* r = Row(pSrcDst, srcDstStep, y);
        PremulPixels(r, r, roiSize.width);
    });
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiAlphaCompC_8u_C3R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1,
                                                      const Ipp8u* pSrc2, int src2Step, Ipp8u alpha2, Ipp8u* pDst,
                                                      int dstStep, IppiSize roiSize, IppiAlphaType alphaType) {
    return CompConst(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType, 3, false);
}

IPP_EXPORT IppStatus VELTO_CALL ippiAlphaCompC_8u_C4R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1,
                                                      const Ipp8u* pSrc2, int src2Step, Ipp8u alpha2, Ipp8u* pDst,
                                                      int dstStep, IppiSize roiSize, IppiAlphaType alphaType) {
    return CompConst(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType, 4, false);
}

IPP_EXPORT IppStatus VELTO_CALL ippiAlphaCompC_8u_AC4R(const Ipp8u* pSrc1, int src1Step, Ipp8u alpha1,
                                                       const Ipp8u* pSrc2, int src2Step, Ipp8u alpha2, Ipp8u* pDst,
                                                       int dstStep, IppiSize roiSize, IppiAlphaType alphaType) {
    return CompConst(pSrc1, src1Step, alpha1, pSrc2, src2Step, alpha2, pDst, dstStep, roiSize, alphaType, 4, true);
}

// Alphas from the pixels' fourth channels. The resulting alpha is the
// type's alpha formula (the same for a type and its premultiplied form).
IPP_EXPORT IppStatus VELTO_CALL ippiAlphaComp_8u_AC4R(const Ipp8u* pSrc1, int src1Step, const Ipp8u* pSrc2,
                                                      int src2Step, Ipp8u* pDst, int dstStep, IppiSize roiSize,
                                                      IppiAlphaType alphaType) {
    if (IppStatus s = CheckTwo(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize, 4)) return s;
    int wA, wB;
    if (!Weights(alphaType, 0, 0, wA, wB)) return ippStsAlphaTypeErr;
    const int plainType = int(alphaType) % 6;
    ForRows(roiSize.height, [&](int y) {
        const Ipp8u* r1 = Row(pSrc1, src1Step, y);
        const Ipp8u* r2 = Row(pSrc2, src2Step, y);
        Ipp8u* rd = Row(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x, r1 += 4, r2 += 4, rd += 4) {
            int aA = r1[3], aB = r2[3], pA, pB;
            Weights(alphaType, aA, aB, wA, wB);
            Weights(plainType, aA, aB, pA, pB);
            for (int c = 0; c < 3; ++c) rd[c] = Mix(r1[c], r2[c], wA, wB);
            rd[3] = Sat8(pA + pB);
        }
    });
    return ippStsNoErr;
}
