// Image copy and set entries, with their channel variants (C1C4, C3AC4,
// AC4C3, P3C3) and the managed copy. Whole rows go through memcpy; the
// reference path copies byte by byte.
//
// Threads: reentrant; no allocation.
#include <cstdint>
#include <cstring>

#include "image_common.h"

#if defined(IMAGE_AVX2_PATH)
#include <immintrin.h>
#endif

namespace {

using namespace image;

IppStatus CopyRows(const Ipp8u* src, int srcStep, Ipp8u* dst, int dstStep, IppiSize roi, int pixelBytes) {
    if (IppStatus s = CheckSrcDst(src, srcStep, pixelBytes, dst, dstStep, pixelBytes, roi)) return s;
    const size_t rowBytes = size_t(roi.width) * pixelBytes;
    if (Reference()) {
        ForRows(roi.height, [&](int y) {
            const Ipp8u* s = Row(src, srcStep, y);
            Ipp8u* d = Row(dst, dstStep, y);
            for (size_t i = 0; i < rowBytes; ++i) d[i] = s[i];
        });
        return ippStsNoErr;
    }
    if (srcStep == dstStep && size_t(srcStep) == rowBytes) {
        std::memmove(dst, src, rowBytes * size_t(roi.height));
        return ippStsNoErr;
    }
    ForRows(roi.height, [&](int y) { std::memmove(Row(dst, dstStep, y), Row(src, srcStep, y), rowBytes); });
    return ippStsNoErr;
}

#if defined(IMAGE_AVX2_PATH)
// A row of `bytes` bytes (whole pixels of n bytes) from 32-byte stores of
// the repeated pixel: `pattern` holds 128 bytes of it from channel 0, so
// the vector of byte offset o is the one at pattern + o mod n. The last
// store ends at the row's end (it overlaps the one before with the same
// bytes); rows shorter than a store are copied from the pattern.
__attribute__((target("avx2"))) void SetRowAvx2(const Ipp8u* pattern, int n, Ipp8u* d, std::ptrdiff_t bytes) {
    if (bytes < 32) {
        std::memcpy(d, pattern, size_t(bytes));
        return;
    }
    auto at = [&](std::ptrdiff_t o) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pattern + o % n));
    };
    // One unaligned store at the start, aligned ones from the next 32-byte
    // boundary (stores across cache lines halve the rate).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), at(0));
    std::ptrdiff_t i = 32 - std::ptrdiff_t(reinterpret_cast<std::uintptr_t>(d) & 31);
    const __m256i p0 = at(i), p1 = at(i + 32), p2 = at(i + 64), tail = at(bytes - 32);
    for (; i + 96 <= bytes; i += 96) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), p0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), p1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 64), p2);
    }
    if (i + 32 <= bytes) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), p0), i += 32;
    if (i + 32 <= bytes) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), p1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + bytes - 32), tail);
    _mm256_zeroupper(); // callers go on in SSE code: no transition penalty
}
#endif

// Fills the region with a pixel of `n` bytes: AVX2 stores of the repeated
// pixel, or else the first row built by doubling and the others copied
// from it.
IppStatus SetRows(const Ipp8u* value, int n, Ipp8u* dst, int dstStep, IppiSize roi) {
    if (!value) return ippStsNullPtrErr;
    if (IppStatus s = CheckInPlace(dst, dstStep, n, roi)) return s;
    const size_t rowBytes = size_t(roi.width) * n;
    Ipp8u pixel[4];
    std::memcpy(pixel, value, size_t(n)); // value may alias the destination
    if (Reference()) {
        ForRows(roi.height, [&](int y) {
            Ipp8u* d = Row(dst, dstStep, y);
            for (int x = 0; x < roi.width; ++x)
                for (int c = 0; c < n; ++c) d[x * n + c] = pixel[c];
        });
        return ippStsNoErr;
    }
#if defined(IMAGE_AVX2_PATH)
    if (HasAvx2()) {
        Ipp8u pattern[128];
        for (int i = 0; i < 128; ++i) pattern[i] = pixel[i % n];
        const std::ptrdiff_t bytes = std::ptrdiff_t(rowBytes);
        // Rows without a gap between them are one long row.
        if (dstStep == bytes && roi.height <= PTRDIFF_MAX / bytes) {
            SetRowAvx2(pattern, n, dst, bytes * roi.height);
        } else {
            for (int y = 0; y < roi.height; ++y) SetRowAvx2(pattern, n, Row(dst, dstStep, y), bytes);
        }
        return ippStsNoErr;
    }
#endif
    Ipp8u* first = dst;
    std::memcpy(first, pixel, size_t(n));
    for (size_t done = size_t(n); done < rowBytes;) {
        size_t chunk = done < rowBytes - done ? done : rowBytes - done;
        std::memcpy(first + done, first, chunk);
        done += chunk;
    }
    for (int y = 1; y < roi.height; ++y) std::memcpy(Row(dst, dstStep, y), first, rowBytes);
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiCopy_8u_C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                IppiSize roiSize) {
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiCopy_8u_C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                IppiSize roiSize) {
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 4);
}

// The managed copy's flags are cache hints only; the bytes are the same.
IPP_EXPORT IppStatus VELTO_CALL ippiCopyManaged_8u_C1R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                       IppiSize roiSize, int flags) {
    (void)flags;
    return CopyRows(pSrc, srcStep, pDst, dstStep, roiSize, 1);
}

// One plane into one channel of a four-channel image: pDst addresses that
// channel of the first pixel.
IPP_EXPORT IppStatus VELTO_CALL ippiCopy_8u_C1C4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                  IppiSize roiSize) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (BadSize(roiSize)) return ippStsSizeErr;
    if (BadStep(srcStep, roiSize.width) || BadStep(dstStep, Bytes(roiSize.width, 4) - 3)) return ippStsStepErr;
    ForRows(roiSize.height, [&](int y) {
        const Ipp8u* s = Row(pSrc, srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x) d[x * 4] = s[x];
    });
    return ippStsNoErr;
}

namespace {

void ThreeBytes(const Ipp8u* s, Ipp8u* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

// Whole pixels as 32-bit words: the word load of a 3-byte pixel reads one
// byte of the next pixel (so not for the row's last pixel), and the merge
// keeps the destination's fourth byte, the top byte of a word on the
// little-endian processors this library is built for.
#if defined(IMAGE_AVX2_PATH)
// Eight pixels a step: two 12-byte groups, one per 128-bit lane, spread to
// 16 bytes by a byte shuffle, the destination's alpha bytes blended back.
// The loads reach byte 3x+27, inside the row while x + 10 <= width; the
// pixels left (2 to 9) are for the caller. Returns the pixels done.
__attribute__((target("avx2"))) int ToFourAvx2(const Ipp8u* s, Ipp8u* d, int width) {
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 10 <= width; x += 8) {
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x + 12));
        __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
        __m256i* q = reinterpret_cast<__m256i*>(d + 4 * x);
        _mm256_storeu_si256(q, _mm256_or_si256(v, _mm256_and_si256(_mm256_loadu_si256(q), alpha)));
    }
    _mm256_zeroupper();
    return x;
}

// Eight pixels a step: each lane's four pixels packed to 12 bytes; the two
// 16-byte stores each write 4 bytes past their 12, which the next store
// (the lane after, the next step or the caller's tail of 2 to 9 pixels)
// overwrites; the last step ends at byte 3x+27, inside the row while
// x + 10 <= width. Returns the pixels done.
__attribute__((target("avx2"))) int ToThreeAvx2(const Ipp8u* s, Ipp8u* d, int width) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 10 <= width; x += 8) {
        __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x + 12), _mm256_extracti128_si256(v, 1));
    }
    _mm256_zeroupper();
    return x;
}
#endif

void ToFourChannels(const Ipp8u* s, Ipp8u* d, int width) {
    int x = 0;
    if (!Reference()) {
#if defined(IMAGE_AVX2_PATH)
        if (HasAvx2()) x = ToFourAvx2(s, d, width), s += 3 * x, d += 4 * x;
#endif
        for (; x + 1 < width; ++x, s += 3, d += 4) {
            std::uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, d, 4);
            b = (b & 0xFF000000u) | (a & 0x00FFFFFFu);
            std::memcpy(d, &b, 4);
        }
    }
    for (; x < width; ++x, s += 3, d += 4) ThreeBytes(s, d);
}

// The word store of a 3-byte pixel writes one byte of the next pixel,
// which that pixel then overwrites (so not for the row's last pixel).
void ToThreeChannels(const Ipp8u* s, Ipp8u* d, int width) {
    int x = 0;
    if (!Reference()) {
#if defined(IMAGE_AVX2_PATH)
        if (HasAvx2()) x = ToThreeAvx2(s, d, width), s += 4 * x, d += 3 * x;
#endif
        for (; x + 1 < width; ++x, s += 4, d += 3) std::memcpy(d, s, 4);
    }
    for (; x < width; ++x, s += 4, d += 3) ThreeBytes(s, d);
}

} // namespace

// Colour into the first three channels; the destination's alpha stays.
IPP_EXPORT IppStatus VELTO_CALL ippiCopy_8u_C3AC4R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                   IppiSize roiSize) {
    if (IppStatus s = CheckSrcDst(pSrc, srcStep, 3, pDst, dstStep, 4, roiSize)) return s;
    ForRows(roiSize.height,
            [&](int y) { ToFourChannels(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roiSize.width); });
    return ippStsNoErr;
}

// The first three channels; alpha is dropped.
IPP_EXPORT IppStatus VELTO_CALL ippiCopy_8u_AC4C3R(const Ipp8u* pSrc, int srcStep, Ipp8u* pDst, int dstStep,
                                                   IppiSize roiSize) {
    if (IppStatus s = CheckSrcDst(pSrc, srcStep, 4, pDst, dstStep, 3, roiSize)) return s;
    ForRows(roiSize.height,
            [&](int y) { ToThreeChannels(Row(pSrc, srcStep, y), Row(pDst, dstStep, y), roiSize.width); });
    return ippStsNoErr;
}

// Three planes (one step for all) interleaved into one image.
IPP_EXPORT IppStatus VELTO_CALL ippiCopy_8u_P3C3R(const Ipp8u* const pSrc[3], int srcStep, Ipp8u* pDst, int dstStep,
                                                  IppiSize roiSize) {
    if (!pSrc || !pSrc[0] || !pSrc[1] || !pSrc[2] || !pDst) return ippStsNullPtrErr;
    if (BadSize(roiSize)) return ippStsSizeErr;
    if (BadStep(srcStep, roiSize.width) || BadStep(dstStep, Bytes(roiSize.width, 3))) return ippStsStepErr;
    ForRows(roiSize.height, [&](int y) {
        const Ipp8u* p0 = Row(pSrc[0], srcStep, y);
        const Ipp8u* p1 = Row(pSrc[1], srcStep, y);
        const Ipp8u* p2 = Row(pSrc[2], srcStep, y);
        Ipp8u* d = Row(pDst, dstStep, y);
        for (int x = 0; x < roiSize.width; ++x, d += 3) {
            d[0] = p0[x];
            d[1] = p1[x];
            d[2] = p2[x];
        }
    });
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippiSet_8u_C3R(const Ipp8u value[3], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return SetRows(value, 3, pDst, dstStep, roiSize);
}

IPP_EXPORT IppStatus VELTO_CALL ippiSet_8u_C4R(const Ipp8u value[4], Ipp8u* pDst, int dstStep, IppiSize roiSize) {
    return SetRows(value, 4, pDst, dstStep, roiSize);
}
