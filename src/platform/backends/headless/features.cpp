// What the headless window system can do. On Linux it lives in the one
// platform library of the process; the Windows build compiles a copy into
// every module, so there a window or timer of one module is unknown to the
// others.
#include "platform/window.h"

OS_EXTERN_C uint32_t OsWindowSystemFeatures(void) {
#if defined(_WIN32)
    return 0;
#else
    return OS_WSF_PROCESS_WIDE;
#endif
}

OS_EXTERN_C const char* OsWindowSystemFeatureName(uint32_t feature) {
    switch (feature) {
    case OS_WSF_PROCESS_WIDE: return "one window system for every module of the process";
    default: return "unknown feature";
    }
}
