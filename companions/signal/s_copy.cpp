// Copy, move, zero, set, interleave, flip and byte-swap entries.
//
// Copy, move and zero go through the C library's tuned routines; set uses
// memset or wide pattern stores. VELTO_REFERENCE=1 forces plain element loops everywhere.
// Threads: any; no allocation.
#include <cstring>
#include <cwchar>

#include "s_common.h"

using namespace velto::signal;

namespace {

template <class T> IppStatus CopyT(const T* s, T* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    if (!Reference()) {
        std::memcpy(d, s, size_t(len) * sizeof(T));
    } else {
        for (int i = 0; i < len; ++i) d[i] = s[i];
    }
    return ippStsNoErr;
}

template <class T> IppStatus MoveT(const T* s, T* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    if (!Reference()) {
        std::memmove(d, s, size_t(len) * sizeof(T));
    } else if (d < s) {
        for (int i = 0; i < len; ++i) d[i] = s[i];
    } else {
        for (int i = len - 1; i >= 0; --i) d[i] = s[i];
    }
    return ippStsNoErr;
}

template <class T> IppStatus ZeroT(T* d, int len) {
    IPPS_REQUIRE(d);
    IPPS_REQUIRE_LEN(len);
    if (!Reference()) {
        std::memset(d, 0, size_t(len) * sizeof(T));
    } else {
        for (int i = 0; i < len; ++i) d[i] = T{};
    }
    return ippStsNoErr;
}

// An AVX2 clone and a plain one, picked once when the library loads.
#if defined(__GNUC__) && defined(__linux__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#define VELTO_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELTO_AVX2_CLONES
#endif

// Fills `bytes` bytes with a 16-byte pattern, 32 bytes per store where the
// processor has AVX2.
VELTO_AVX2_CLONES void FillPattern16(void* dst, size_t bytes, const void* pattern16) {
    typedef uint8_t V __attribute__((vector_size(32)));
    char* p = static_cast<char*>(dst);
    const uint8_t* pat = static_cast<const uint8_t*>(pattern16);
    // The pattern as it continues at a byte offset (a few byte moves, at
    // most three times per call; a macro: a closure here trips the clone
    // machinery).
#define PATTERN_AT(offset, out)                                                                                        \
    do {                                                                                                               \
        uint8_t r_[32];                                                                                                \
        for (int i_ = 0; i_ < 32; ++i_) r_[i_] = pat[(size_t(i_) + size_t(offset)) & 15];                              \
        std::memcpy(&out, r_, 32);                                                                                     \
    } while (0)
    if (bytes < 32) {
        const uint8_t* b = static_cast<const uint8_t*>(pattern16);
        for (size_t n = 0; n < bytes; ++n) p[n] = char(b[n % 16]);
        return;
    }
    // One unaligned head store, then stores that never split a cache line,
    // then one overlapping tail store.
    V head;
    PATTERN_AT(0, head);
    std::memcpy(p, &head, 32);
    size_t n = (32 - (reinterpret_cast<uintptr_t>(p) & 31)) & 31;
    V v = head;
    if (n & 15) PATTERN_AT(n, v);
    for (; n + 128 <= bytes; n += 128) {
        std::memcpy(p + n, &v, 32);
        std::memcpy(p + n + 32, &v, 32);
        std::memcpy(p + n + 64, &v, 32);
        std::memcpy(p + n + 96, &v, 32);
    }
    for (; n + 32 <= bytes; n += 32) std::memcpy(p + n, &v, 32);
    if (n < bytes) {
        V tail = head;
        if ((bytes - 32) & 15) PATTERN_AT(bytes - 32, tail);
        std::memcpy(p + bytes - 32, &tail, 32);
    }
#undef PATTERN_AT
}

// A value whose bytes are all equal goes to memset; any other to the
// pattern fill (element sizes divide 16, so the pattern holds whole values).
template <class T> void FastFill(T* d, int len, T v) {
    const size_t bytes = size_t(len) * sizeof(T);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
    bool same = true;
    for (size_t i = 1; i < sizeof(T); ++i) same &= b[i] == b[0];
    if (same) {
        std::memset(d, b[0], bytes);
        return;
    }
    if constexpr (sizeof(T) == sizeof(wchar_t) && sizeof(T) == 4) {
        // Where wide characters are 32 bits, the C library's tuned wmemset
        // is a 32-bit fill.
        wchar_t w;
        std::memcpy(&w, &v, 4);
        std::wmemset(reinterpret_cast<wchar_t*>(d), w, size_t(len));
        return;
    }
    uint8_t pattern[16];
    for (size_t i = 0; i < 16; i += sizeof(T)) std::memcpy(pattern + i, &v, sizeof(T));
    FillPattern16(d, bytes, pattern);
}

// len 32-bit values, inlined into the entry: stores aligned to 32 bytes,
// 128 bytes per step. Not the C library's wmemset: on a short run its extra
// call is a tenth of the time, and its loop is no faster on a surface-sized
// fill. Plain stores, not non-temporal ones: a filled surface is drawn over
// and read next, from the caches (streaming a full-HD fill past them took
// twice as long).
__attribute__((always_inline)) inline void Fill32(void* dst, size_t len, uint32_t v) {
    typedef uint32_t V __attribute__((vector_size(32)));
    const V c = {v, v, v, v, v, v, v, v};
    char* p = static_cast<char*>(dst);
    const size_t bytes = len * 4;
    size_t n = 0;
    // Word stores up to the first 32-byte boundary (none when the values
    // are not word-aligned: then every store is unaligned).
    if ((reinterpret_cast<uintptr_t>(p) & 3) == 0)
        for (; n < bytes && (reinterpret_cast<uintptr_t>(p + n) & 31); n += 4) std::memcpy(p + n, &v, 4);
    for (; n + 128 <= bytes; n += 128) {
        std::memcpy(p + n, &c, 32);
        std::memcpy(p + n + 32, &c, 32);
        std::memcpy(p + n + 64, &c, 32);
        std::memcpy(p + n + 96, &c, 32);
    }
    for (; n + 32 <= bytes; n += 32) std::memcpy(p + n, &c, 32);
    for (; n < bytes; n += 4) std::memcpy(p + n, &v, 4);
}

template <class T> IppStatus SetT(T v, T* d, int len) {
    IPPS_REQUIRE(d);
    IPPS_REQUIRE_LEN(len);
    if (!Reference()) {
        if constexpr (sizeof(T) == 1) {
            std::memset(d, int(v), size_t(len));
        } else {
            FastFill(d, len, v);
        }
    } else {
        for (int i = 0; i < len; ++i) d[i] = v;
    }
    return ippStsNoErr;
}

template <class T> IppStatus InterleaveT(const T** s, int ch, int len, T* d) {
    IPPS_REQUIRE(s, d);
    if (ch <= 0 || len <= 0) return ippStsSizeErr;
    for (int c = 0; c < ch; ++c)
        if (!s[c]) return ippStsNullPtrErr;
    for (int c = 0; c < ch; ++c)
        for (int i = 0; i < len; ++i) d[size_t(i) * ch + c] = s[c][i];
    return ippStsNoErr;
}

template <class T> IppStatus DeinterleaveT(const T* s, int ch, int len, T** d) {
    IPPS_REQUIRE(s, d);
    if (ch <= 0 || len <= 0) return ippStsSizeErr;
    for (int c = 0; c < ch; ++c)
        if (!d[c]) return ippStsNullPtrErr;
    for (int c = 0; c < ch; ++c)
        for (int i = 0; i < len; ++i) d[c][i] = s[size_t(i) * ch + c];
    return ippStsNoErr;
}

template <class T> IppStatus FlipT(const T* s, T* d, int len) {
    IPPS_REQUIRE(s, d);
    IPPS_REQUIRE_LEN(len);
    if (s == d) {
        for (int i = 0, j = len - 1; i < j; ++i, --j) {
            T t = d[i];
            d[i] = d[j];
            d[j] = t;
        }
    } else {
        for (int i = 0; i < len; ++i) d[i] = s[len - 1 - i];
    }
    return ippStsNoErr;
}

inline Ipp16u Swap16(Ipp16u v) { return Ipp16u((v >> 8) | (v << 8)); }
inline Ipp32u Swap32(Ipp32u v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

} // namespace

#define IPPS_COPY_FAMILY(S, T)                                                                                         \
    IPPAPI_DEF(IppStatus, ippsCopy_##S)(const T* pSrc, T* pDst, int len) { return CopyT(pSrc, pDst, len); }            \
    IPPAPI_DEF(IppStatus, ippsMove_##S)(const T* pSrc, T* pDst, int len) { return MoveT(pSrc, pDst, len); }            \
    IPPAPI_DEF(IppStatus, ippsZero_##S)(T * pDst, int len) { return ZeroT(pDst, len); }
IPPS_COPY_FAMILY(8u, Ipp8u)
IPPS_COPY_FAMILY(16s, Ipp16s)
IPPS_COPY_FAMILY(32f, Ipp32f)
IPPS_COPY_FAMILY(64f, Ipp64f)
IPPS_COPY_FAMILY(32s, Ipp32s)
IPPS_COPY_FAMILY(64s, Ipp64s)

#define IPPS_SET(S, T)                                                                                                 \
    IPPAPI_DEF(IppStatus, ippsSet_##S)(T val, T * pDst, int len) { return SetT(val, pDst, len); }
IPPS_SET(8u, Ipp8u)
IPPS_SET(16s, Ipp16s)
IPPS_SET(16sc, Ipp16sc)
IPPS_SET(32sc, Ipp32sc)
IPPS_SET(32f, Ipp32f)
IPPS_SET(32fc, Ipp32fc)
IPPS_SET(64s, Ipp64s)
IPPS_SET(64sc, Ipp64sc)
IPPS_SET(64f, Ipp64f)
IPPS_SET(64fc, Ipp64fc)

// The surfaces' opaque fill: the loop inlined into each clone of the entry,
// so a short run costs one call, as memset does.
IPP_EXPORT VELTO_AVX2_CLONES IppStatus VELTO_CALL ippsSet_32s(Ipp32s val, Ipp32s* pDst, int len) {
    IPPS_REQUIRE(pDst);
    IPPS_REQUIRE_LEN(len);
    if (Reference()) {
        for (int i = 0; i < len; ++i) pDst[i] = val;
    } else {
        Fill32(pDst, size_t(len), uint32_t(val));
    }
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippsInterleave_16s(const Ipp16s** pSrc, int ch_num, int len, Ipp16s* pDst) {
    return InterleaveT(pSrc, ch_num, len, pDst);
}
IPP_EXPORT IppStatus VELTO_CALL ippsInterleave_32f(const Ipp32f** pSrc, int ch_num, int len, Ipp32f* pDst) {
    return InterleaveT(pSrc, ch_num, len, pDst);
}
IPP_EXPORT IppStatus VELTO_CALL ippsDeinterleave_16s(const Ipp16s* pSrc, int ch_num, int len, Ipp16s** pDst) {
    return DeinterleaveT(pSrc, ch_num, len, pDst);
}
IPP_EXPORT IppStatus VELTO_CALL ippsDeinterleave_32f(const Ipp32f* pSrc, int ch_num, int len, Ipp32f** pDst) {
    return DeinterleaveT(pSrc, ch_num, len, pDst);
}

IPP_EXPORT IppStatus VELTO_CALL ippsFlip_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
    return FlipT(pSrc, pDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFlip_32f_I(Ipp32f* pSrcDst, int len) {
    return FlipT<Ipp32f>(pSrcDst, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFlip_64f_I(Ipp64f* pSrcDst, int len) {
    return FlipT<Ipp64f>(pSrcDst, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFlip_16u_I(Ipp16u* pSrcDst, int len) {
    return FlipT<Ipp16u>(pSrcDst, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsFlip_32fc_I(Ipp32fc* pSrcDst, int len) {
    return FlipT<Ipp32fc>(pSrcDst, pSrcDst, len);
}

IPP_EXPORT IppStatus VELTO_CALL ippsSwapBytes_16u(const Ipp16u* pSrc, Ipp16u* pDst, int len) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) pDst[i] = Swap16(pSrc[i]);
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsSwapBytes_16u_I(Ipp16u* pSrcDst, int len) {
    return ippsSwapBytes_16u(pSrcDst, pSrcDst, len);
}
IPP_EXPORT IppStatus VELTO_CALL ippsSwapBytes_32u(const Ipp32u* pSrc, Ipp32u* pDst, int len) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    for (int i = 0; i < len; ++i) pDst[i] = Swap32(pSrc[i]);
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsSwapBytes_32u_I(Ipp32u* pSrcDst, int len) {
    return ippsSwapBytes_32u(pSrcDst, pSrcDst, len);
}
// len counts 3-byte elements.
IPP_EXPORT IppStatus VELTO_CALL ippsSwapBytes_24u(const Ipp8u* pSrc, Ipp8u* pDst, int len) {
    IPPS_REQUIRE(pSrc, pDst);
    IPPS_REQUIRE_LEN(len);
    for (size_t i = 0; i < size_t(len) * 3; i += 3) {
        Ipp8u a = pSrc[i], b = pSrc[i + 1], c = pSrc[i + 2];
        pDst[i] = c;
        pDst[i + 1] = b;
        pDst[i + 2] = a;
    }
    return ippStsNoErr;
}
IPP_EXPORT IppStatus VELTO_CALL ippsSwapBytes_24u_I(Ipp8u* pSrcDst, int len) {
    return ippsSwapBytes_24u(pSrcDst, pSrcDst, len);
}
