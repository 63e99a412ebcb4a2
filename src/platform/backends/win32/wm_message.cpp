// Message queues on the real window system: the system's own per-thread
// queues, so one loop on a thread serves every module's windows and timers.
// The platform's message record has the system's layout and passes as it
// is; what the system cannot do (a pump that stops at the quit message,
// failing posts on request) is built over PeekMessage and PostMessage.
#include <atomic>
#include <cstddef>
#include <string>

#include "platform/backends/win32/wm_core.h"
#include "platform/backends/win32/wm_shared.h"
#include "platform/debug.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/utf.h"

using namespace os::win32;

static_assert(sizeof(OsMsg) == sizeof(MSG), "OsMsg is MSG");
static_assert(offsetof(OsMsg, hwnd) == offsetof(MSG, hwnd) && offsetof(OsMsg, message) == offsetof(MSG, message) &&
                  offsetof(OsMsg, wParam) == offsetof(MSG, wParam) &&
                  offsetof(OsMsg, lParam) == offsetof(MSG, lParam) && offsetof(OsMsg, time) == offsetof(MSG, time) &&
                  offsetof(OsMsg, pt) == offsetof(MSG, pt),
              "OsMsg has MSG's layout");
static_assert(OS_WM_QUIT == WM_QUIT && OS_WM_TIMER == WM_TIMER && OS_WM_PAINT == WM_PAINT && OS_PM_REMOVE == PM_REMOVE,
              "message numbers are the system's");

namespace {

MSG* Sys(OsMsg* msg) { return reinterpret_cast<MSG*>(msg); }
const MSG* Sys(const OsMsg* msg) { return reinterpret_cast<const MSG*>(msg); }

std::atomic<uint32_t> g_failPosts{0};

// True when a post is to fail because a test asked for it.
bool PostFails() {
    for (uint32_t n = g_failPosts.load(); n > 0;)
        if (g_failPosts.compare_exchange_weak(n, n - 1)) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return true;
        }
    return false;
}

// The system answers a bad window with its own code; the platform's
// contract names the generic one.
bool BadWindowAsInvalidHandle(bool ok) {
    if (!ok && GetLastError() == ERROR_INVALID_WINDOW_HANDLE) SetLastError(ERROR_INVALID_HANDLE);
    return ok;
}

} // namespace

namespace os::win32 {

void WmReportException(const char* where, const char* what) {
    const std::string text = std::string("Exception in ") + where + ": " + what;
    OsOutputDebugString(os::ToUtf16(text).c_str());
}

} // namespace os::win32

OS_EXTERN_C bool OsPostMessage(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    if (PostFails()) return false;
    return BadWindowAsInvalidHandle(PostMessageW(ToHwnd(window), message, wParam, lParam) != FALSE);
}

OS_EXTERN_C bool OsPostThreadMessage(uint32_t threadId, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    if (PostFails()) return false;
    return PostThreadMessageW(threadId, message, wParam, lParam) != FALSE;
}

OS_EXTERN_C OsLRESULT OsSendMessage(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    if (!IsWindow(ToHwnd(window))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return SendMessageW(ToHwnd(window), message, wParam, lParam);
}

OS_EXTERN_C void OsPostQuitMessage(int32_t exitCode) { PostQuitMessage(exitCode); }

OS_EXTERN_C bool OsPeekMessage(OsMsg* msg, OsHWND filter, uint32_t min, uint32_t max, uint32_t remove) {
    if (!msg) return false;
    return PeekMessageW(Sys(msg), ToHwnd(filter), min, max, remove) != FALSE;
}

OS_EXTERN_C int32_t OsGetMessage(OsMsg* msg, OsHWND filter, uint32_t min, uint32_t max) {
    if (!msg) return -1;
    const BOOL got = GetMessageW(Sys(msg), ToHwnd(filter), min, max);
    if (got == -1) BadWindowAsInvalidHandle(false);
    return got == -1 ? -1 : got ? 1 : 0;
}

OS_EXTERN_C bool OsWaitMessage(void) { return WaitMessage() != FALSE; }

OS_EXTERN_C bool OsTranslateMessage(const OsMsg* msg) { return msg && TranslateMessage(Sys(msg)) != FALSE; }

OS_EXTERN_C OsLRESULT OsDispatchMessage(const OsMsg* msg) {
    if (!msg) return 0;
    // A WM_TIMER whose procedure lies in this module is called here,
    // inside the guard. Any other value is the system's to resolve: it
    // hands out procedure handles that are not addresses.
    if (msg->message == WM_TIMER && msg->lParam &&
        WmModuleHolds(WmThisModule(), reinterpret_cast<const void*>(msg->lParam))) {
        auto proc = reinterpret_cast<OsTimerProc>(msg->lParam);
        return WmGuard("timer procedure", OsLRESULT(0), [&] {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return OsLRESULT(0);
        });
    }
    // Window procedures of this system run through the trampoline, which
    // guards them; foreign ones guard themselves.
    return DispatchMessageW(Sys(msg));
}

OS_EXTERN_C uint32_t OsGetCurrentThreadId(void) { return GetCurrentThreadId(); }
OS_EXTERN_C bool OsInSendMessage(void) { return InSendMessage() != FALSE; }
OS_EXTERN_C bool OsReplyMessage(OsLRESULT result) { return ReplyMessage(result) != FALSE; }
OS_EXTERN_C uint32_t OsGetMessageTime(void) { return uint32_t(GetMessageTime()); }
OS_EXTERN_C OsLPARAM OsGetMessageExtraInfo(void) { return GetMessageExtraInfo(); }

OS_EXTERN_C uint32_t OsPumpMessages(uint32_t limit, int32_t* quitCode) {
    if (!limit) limit = 1000000;
    uint32_t count = 0;
    MSG msg;
    while (count < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Removing it was the only way to see it: queue it again, so
            // the loop that owns the thread still ends.
            if (quitCode) *quitCode = int32_t(msg.wParam);
            PostQuitMessage(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        OsDispatchMessage(reinterpret_cast<const OsMsg*>(&msg));
        ++count;
    }
    return count;
}

OS_EXTERN_C void OsTestFailPosts(uint32_t count) { g_failPosts.store(count); }
