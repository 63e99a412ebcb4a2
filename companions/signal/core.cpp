// Core entries: memory, floating-point environment, threads, version.
#include <cstdlib>
#if defined(_WIN32)
#include <malloc.h> // the C runtime's aligned heap: msvcrt has no aligned_alloc
#endif

#include "ipp_export.h"
#include "platform/fpu.h"

namespace {
// IPP's allocations are 64-byte aligned.
constexpr size_t kAlignment = 64;
int g_threads = 1;

const IppLibraryVersion kVersion = {0, 1, 0, 1, {'p', 'x', ' ', ' '}, "velto-signal", "0.1.0", __DATE__};
} // namespace

IPP_EXPORT void* VELTO_CALL ippMalloc(int len) {
    if (len <= 0) return nullptr;
    size_t size = (size_t(len) + kAlignment - 1) / kAlignment * kAlignment;
#if defined(_WIN32)
    return _aligned_malloc(size, kAlignment);
#else
    return std::aligned_alloc(kAlignment, size);
#endif
}

#if defined(_WIN32)
IPP_EXPORT void VELTO_CALL ippFree(void* ptr) { _aligned_free(ptr); }
#else
IPP_EXPORT void VELTO_CALL ippFree(void* ptr) { std::free(ptr); }
#endif

// Flush-to-zero is MXCSR bit 15; the previous mask bits are reported as the
// published function does (MXCSR's exception masks).
IPP_EXPORT IppStatus VELTO_CALL ippSetFlushToZero(int value, unsigned int* pUMask) {
    uint32_t mxcsr = OsGetSseControl();
    if (pUMask) *pUMask = mxcsr & 0x1F80;
    OsSetSseControl(value ? (mxcsr | 0x8000) : (mxcsr & ~0x8000u));
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippSetDenormAreZeros(int value) {
    if (!OsHasDenormalsAreZero()) return value ? ippStsNoOperation : ippStsNoErr;
    uint32_t mxcsr = OsGetSseControl();
    OsSetSseControl(value ? (mxcsr | 0x0040) : (mxcsr & ~0x0040u));
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippSetNumThreads(int numThr) {
    if (numThr <= 0) return ippStsSizeErr;
    g_threads = numThr;
    return ippStsNoErr;
}

IPP_EXPORT IppStatus VELTO_CALL ippGetNumThreads(int* pNumThr) {
    if (!pNumThr) return ippStsNullPtrErr;
    *pNumThr = g_threads;
    return ippStsNoErr;
}

IPP_EXPORT const IppLibraryVersion* VELTO_CALL ippGetLibVersion(void) { return &kVersion; }
