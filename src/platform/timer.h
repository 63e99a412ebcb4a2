// Window timers (WM_TIMER), the millisecond tick count and the test clock.
//
// With the test clock on, the tick count, the performance counter, window
// timers, timer-queue timers, double-click and hover times all follow a
// virtual time that only OsAdvanceTestClock moves, so tests are exact and
// never sleep.
//
// Threads: any thread. Window timers fire on the window's thread (made up
// by its message calls when due, at most one WM_TIMER pending per timer).
#pragma once

#include "platform/window.h"

typedef void(VELTO_CALL* OsTimerProc)(OsHWND window, uint32_t message, uintptr_t id, uint32_t time);

// Starts or restarts timer id of the window (elapse at least 1 ms). With a
// null window a new id is made for the calling thread. Returns the id, 0 on
// failure. With a proc the WM_TIMER is dispatched to the proc.
OS_EXTERN_C OS_API uintptr_t OsSetTimer(OsHWND window, uintptr_t id, uint32_t elapseMs, OsTimerProc proc);
OS_EXTERN_C OS_API bool OsKillTimer(OsHWND window, uintptr_t id);

OS_EXTERN_C OS_API uint32_t OsGetTickCount(void);
OS_EXTERN_C OS_API uint64_t OsGetTickCount64(void);

// Switches the process to the virtual clock (starting at startMs) or back
// to real time.
OS_EXTERN_C OS_API void OsUseTestClock(bool on, uint64_t startMs);
OS_EXTERN_C OS_API bool OsIsTestClock(void);
// Moves the virtual clock forward. Due timer-queue callbacks run on the
// calling thread, in due order, before it returns; window timers become
// due for their threads' message calls. No effect on the real clock.
OS_EXTERN_C OS_API void OsAdvanceTestClock(uint32_t ms);
