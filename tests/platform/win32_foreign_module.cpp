// A library with its own copy of the platform, as a plug-in has: it makes
// a window of its own class, so the program can check what its copy of the
// platform says about a window another copy made.
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/timer_queue.h"
#include "platform/window.h"

#define MODULE_EXPORT extern "C" __declspec(dllexport)

namespace {

int g_calls = 0;
uint32_t g_lastMessage = 0;

OsLRESULT VELTO_CALL ForeignProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    ++g_calls;
    g_lastMessage = m;
    if (m == OS_WM_USER + 7) return 4242;
    return OsDefWindowProc(w, m, wp, lp);
}

} // namespace

MODULE_EXPORT OsHWND MakeForeignWindow(OsHWND parent) {
    OsWndClass wc{};
    wc.proc = ForeignProc;
    wc.className = u"VeltoForeignWindow";
    OsRegisterClass(&wc);
    return OsCreateWindowEx(0, wc.className, u"", OS_WS_CHILD, 0, 0, 20, 20, parent, nullptr);
}

MODULE_EXPORT OsWndProc ForeignProcedure() { return ForeignProc; }
MODULE_EXPORT int ForeignCalls() { return g_calls; }
MODULE_EXPORT uint32_t ForeignLastMessage() { return g_lastMessage; }
MODULE_EXPORT int32_t ForeignRemoveRegistrations() { return OsRemoveModuleRegistrations(&g_calls); }
// Timers set through this library's copy of the platform with the caller's
// procedures: the system calls this library's trampolines for them.
MODULE_EXPORT uintptr_t ForeignSetThreadTimer(OsTimerProc proc) { return OsSetTimer(nullptr, 0, 5, proc); }
MODULE_EXPORT OsHTIMER ForeignCreateQueueTimer(OsTimerQueueCallback callback, void* context) {
    return OsCreateTimerQueueTimer(callback, context, 1, 5);
}
