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
