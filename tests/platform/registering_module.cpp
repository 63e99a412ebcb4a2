// A library that registers one of everything with the window system (a
// class, a window of it, a thread timer, a window timer, a mouse hook, a
// timer-queue timer) and
// counts what of it the system calls, for the removal at unload.
#include "platform/hook.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/timer_queue.h"
#include "platform/window.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_calls = 0;
OsHWND g_window = nullptr;

OsLRESULT VELTO_CALL Proc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    ++g_calls;
    return OsDefWindowProc(w, m, wp, lp);
}
void VELTO_CALL Tick(OsHWND, uint32_t, uintptr_t, uint32_t) { ++g_calls; }
void VELTO_CALL QueueTick(void*, bool) { ++g_calls; }
OsLRESULT VELTO_CALL MouseHook(int32_t code, OsWPARAM wp, OsLPARAM lp) {
    ++g_calls;
    return OsCallNextHookEx(nullptr, code, wp, lp);
}

} // namespace

MODULE_EXPORT const char16_t kRegisteringClass[] = u"VeltoRegisteringModule";

// The window goes inside parent (the program's own window).
MODULE_EXPORT OsHWND RegisterEverything(OsHWND parent) {
    OsWndClass wc{};
    wc.proc = Proc;
    wc.className = kRegisteringClass;
    if (!OsRegisterClass(&wc)) return nullptr;
    g_window = OsCreateWindowEx(0, kRegisteringClass, u"", OS_WS_CHILD | OS_WS_VISIBLE, 0, 0, 50, 50, parent, nullptr);
    OsSetTimer(nullptr, 0, 10, Tick);
    OsSetTimer(g_window, 7, 10, Tick);
    OsSetWindowsHookEx(OS_WH_MOUSE, MouseHook, OsGetCurrentThreadId());
    OsCreateTimerQueueTimer(QueueTick, nullptr, 5, 5);
    return g_window;
}

MODULE_EXPORT int32_t RemoveEverything() { return OsRemoveModuleRegistrations(&g_calls); }
MODULE_EXPORT int CallsSoFar() { return g_calls; }
