// What the files of the win32 window system share (window, message, paint,
// hook, input, timer, desktop, touch, drop). Internal to backends/win32.
//
// Handles the system knows (windows, cursors, timers, touch and gesture
// handles, dropped-file handles) are the system's own values behind the
// platform's handle types, so they may cross modules; in-process objects
// (memory DCs, bitmaps, regions) never do.
#pragma once

#include <windows.h>

#include <exception>

#include "platform/window.h"

namespace os::win32 {

inline HWND ToHwnd(OsHWND window) { return reinterpret_cast<HWND>(window); }
inline OsHWND FromHwnd(HWND window) { return reinterpret_cast<OsHWND>(window); }

// Writes "Exception in WHERE: WHAT" to the debugger output.
void WmReportException(const char* where, const char* what);

// Runs call and answers its result; an exception that escapes is reported
// and answered with fallback. Every procedure the system calls (window,
// timer, hook, timer-queue) runs inside one: a C++ exception unwinding
// through user32 ends the process.
template <class R, class F> R WmGuard(const char* where, R fallback, F&& call) noexcept {
    try {
        return call();
    } catch (const std::exception& e) { WmReportException(where, e.what()); } catch (...) {
        WmReportException(where, "unknown exception");
    }
    return fallback;
}

// --- input (wm_input.cpp) ---
// The cursor OsSetWindowCursor gave window, null when none: the default
// WM_SETCURSOR processing shows it over the client area. The window's
// thread calls this.
HCURSOR WmWindowCursor(HWND window);
// Forgets what input keeps per window; called as the window's
// WM_NCDESTROY is handled.
void WmForgetWindowInput(HWND window);

// --- timers (wm_timer.cpp) ---
// Kills the calling thread's window and thread timers whose procedures lie
// in module, and deletes the timer-queue timers whose callbacks lie there
// (waiting for a run under way); answers how many went.
int WmRemoveModuleTimers(HMODULE module);

} // namespace os::win32
