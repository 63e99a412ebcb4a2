// What the headless window system can do. On Linux it lives in the one
// platform library of the process; the Windows build compiles a copy into
// every module, so there a window or timer of one module is unknown to the
// others.
#include "platform/window.h"

OS_EXTERN_C uint32_t OsWindowSystemFeatures(void) {
    // Everything is simulated in process memory, so a test can set up and
    // inject all of it.
    const uint32_t simulated = OS_WSF_VIRTUAL_CLOCK | OS_WSF_INJECT_TOUCH | OS_WSF_SET_DESKTOP | OS_WSF_CAPTURE_HIDDEN |
                               OS_WSF_COMPOSITION | OS_WSF_INJECT_DROP;
#if defined(_WIN32)
    return simulated;
#else
    return simulated | OS_WSF_PROCESS_WIDE;
#endif
}

OS_EXTERN_C const char* OsWindowSystemFeatureName(uint32_t feature) {
    switch (feature) {
    case OS_WSF_PROCESS_WIDE: return "one window system for every module of the process";
    case OS_WSF_VIRTUAL_CLOCK: return "a virtual clock";
    case OS_WSF_INJECT_TOUCH: return "injected touch and gesture input";
    case OS_WSF_SET_DESKTOP: return "a desktop the test sets up";
    case OS_WSF_CAPTURE_HIDDEN: return "capture of covered or hidden windows";
    case OS_WSF_COMPOSITION: return "composition of layered and glass windows";
    case OS_WSF_INJECT_DROP: return "injected dropped files";
    default: return "unknown feature";
    }
}
