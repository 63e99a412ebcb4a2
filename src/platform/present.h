// Presenting a top-level window of the headless desktop in a real window
// of the machine's display, with the real mouse, wheel and keys injected
// into the desktop, so that people can see and click what otherwise only
// tests see.
//
// The presenter is a module of its own ("velto-present" beside the
// program), loaded by the one command that wants it: nothing else needs a
// display or the display's client library. Its three entries are looked up
// by name with OsGetProcAddress.
//
// Threads: the thread that runs the desktop's message loop calls all three;
// Step may block up to waitMs; none of them throws.
#pragma once

#include "platform/window.h"

typedef struct OsPresenter OsPresenter;

// Opens a real window the size of window, titled title (UTF-8). Null when
// there is no display (the reason written into error, zero-terminated).
typedef OsPresenter*(VELTO_CALL* OsPresentOpenProc)(OsHWND window, const char* title, char* error, int32_t errorSize);
// Passes the real window's pending input to the desktop (waiting up to
// waitMs for some), then shows the desktop window's current pixels.
// 1 while open; 0 once the user closed the real window or the desktop
// window is gone.
typedef int32_t(VELTO_CALL* OsPresentStepProc)(OsPresenter* presenter, int32_t waitMs);
typedef void(VELTO_CALL* OsPresentCloseProc)(OsPresenter* presenter);

#define OS_PRESENTER_MODULE u"velto-present"
#define OS_PRESENT_OPEN "OsPresentOpen"
#define OS_PRESENT_STEP "OsPresentStep"
#define OS_PRESENT_CLOSE "OsPresentClose"
