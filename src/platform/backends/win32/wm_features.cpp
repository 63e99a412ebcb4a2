// What the real window system can do. The system is shared by every module
// of the process, but it offers no virtual clock, no injected touch or
// drops, no desktop a test may set up (the real calls change the whole
// machine), no capture of covered windows (an X server without a compositor
// keeps no hidden pixels) and, under Wine, no composition.
#include "platform/window.h"

OS_EXTERN_C uint32_t OsWindowSystemFeatures(void) { return OS_WSF_PROCESS_WIDE; }
