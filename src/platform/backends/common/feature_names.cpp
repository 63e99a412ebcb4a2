// The names of the window system's feature bits, for a skip's reason; the
// same on every window system.
#include "platform/window.h"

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
