// x87 and SSE control words of the calling thread.
#include "platform/fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>

OS_EXTERN_C uint16_t OsGetX87ControlWord(void) {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

OS_EXTERN_C void OsSetX87ControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

OS_EXTERN_C void OsClearX87Exceptions(void) { __asm__ volatile("fnclex"); }

OS_EXTERN_C int32_t OsHasSse(void) {
#if defined(__x86_64__)
    return 1;
#else
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    return (d >> 25) & 1;
#endif
}

OS_EXTERN_C int32_t OsHasDenormalsAreZero(void) {
    if (!OsHasSse()) return 0;
    // MXCSR_MASK from FXSAVE says which MXCSR bits the processor takes.
    alignas(16) uint8_t area[512] = {};
    __asm__ volatile("fxsave %0" : "=m"(area));
    uint32_t mask =
        uint32_t(area[28]) | (uint32_t(area[29]) << 8) | (uint32_t(area[30]) << 16) | (uint32_t(area[31]) << 24);
    if (mask == 0) mask = 0xFFBF; // processors that leave it zero have no DAZ
    return (mask & 0x0040) ? 1 : 0;
}

OS_EXTERN_C uint32_t OsGetSseControl(void) {
    if (!OsHasSse()) return 0;
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}

OS_EXTERN_C void OsSetSseControl(uint32_t value) {
    if (!OsHasSse()) return;
    __asm__ volatile("ldmxcsr %0" : : "m"(value));
}

#else

OS_EXTERN_C uint16_t OsGetX87ControlWord(void) { return 0; }
OS_EXTERN_C void OsSetX87ControlWord(uint16_t) {}
OS_EXTERN_C void OsClearX87Exceptions(void) {}
OS_EXTERN_C int32_t OsHasSse(void) { return 0; }
OS_EXTERN_C int32_t OsHasDenormalsAreZero(void) { return 0; }
OS_EXTERN_C uint32_t OsGetSseControl(void) { return 0; }
OS_EXTERN_C void OsSetSseControl(uint32_t) {}

#endif
