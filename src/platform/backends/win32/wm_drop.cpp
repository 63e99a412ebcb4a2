// Dropped files through the shell: the drop handle of WM_DROPFILES is the
// system's own. Injected drops are the headless desktop's (tests that need
// them skip on OS_WSF_INJECT_DROP).
//
// Threads: the handle belongs to the receiving thread until OsDragFinish.
#include "platform/backends/win32/wide.h"
#include "platform/backends/win32/wm_shared.h"
#include "platform/drop.h"

// After <windows.h>, which it needs.
#include <shellapi.h>

using namespace os::win32;

namespace {
HDROP ToDrop(OsHDROP drop) { return reinterpret_cast<HDROP>(drop); }
} // namespace

OS_EXTERN_C bool OsDragAcceptFiles(OsHWND window, bool accept) {
    if (!IsWindow(ToHwnd(window))) {
        SetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    DragAcceptFiles(ToHwnd(window), accept);
    return true;
}

OS_EXTERN_C uint32_t OsDragQueryFile(OsHDROP drop, uint32_t index, char16_t* buffer, uint32_t chars) {
    if (!drop) return 0;
    return DragQueryFileW(ToDrop(drop), index, W(buffer), buffer ? chars : 0);
}

OS_EXTERN_C bool OsDragQueryPoint(OsHDROP drop, OsPoint* point) {
    if (!drop || !point) return false;
    POINT p{};
    const bool client = DragQueryPoint(ToDrop(drop), &p);
    *point = OsPoint{p.x, p.y};
    return client;
}

OS_EXTERN_C void OsDragFinish(OsHDROP drop) {
    if (drop) DragFinish(ToDrop(drop));
}

OS_EXTERN_C bool OsInjectDropFiles(OsPoint, const char16_t* const*, uint32_t) {
    SetLastError(OS_ERROR_NOT_SUPPORTED);
    return false;
}
