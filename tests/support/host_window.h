// A host's own window for the embedding tests (programs that act as a host
// as well as in-process ones): its procedure records the keys that reach it
// and paints its client area white; screen pixels and a plain message pump
// through the platform layer only.
//
// Threads: the test's thread, which owns the windows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/window.h"

namespace velto::test {

// A key message that reached a host window.
struct HostKey {
    uint32_t Message; // OS_WM_KEYDOWN or OS_WM_KEYUP
    uintptr_t Key;    // the virtual key (wParam)
    uintptr_t Flags;  // repeat count and flags (lParam)
};

inline std::vector<HostKey>& HostKeys() {
    static std::vector<HostKey> keys;
    return keys;
}

inline OsLRESULT VELTO_CALL HostWindowProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_KEYDOWN || m == OS_WM_KEYUP) HostKeys().push_back({m, uintptr_t(wp), uintptr_t(lp)});
    if (m == OS_WM_PAINT) {
        OsPaintStruct ps;
        OsHDC dc = OsBeginPaint(w, &ps);
        OsRect r{};
        OsGetClientRect(w, &r);
        OsFillSolidRect(dc, &r, 0xFFFFFF);
        OsEndPaint(w, &ps);
        return 0;
    }
    return OsDefWindowProc(w, m, wp, lp);
}

// A top-level host window of HostWindowProc (visible, clipping its children
// unless told otherwise).
inline OsHWND MakeHostWindow(int32_t x, int32_t y, int32_t w, int32_t h,
                             uint32_t style = OS_WS_VISIBLE | OS_WS_CLIPCHILDREN) {
    static const bool registered = [] {
        OsWndClass wc{};
        wc.className = u"VeltoTestHostWindow";
        wc.proc = HostWindowProc;
        return OsRegisterClass(&wc) != 0;
    }();
    if (!registered) return nullptr;
    return OsCreateWindowEx(0, u"VeltoTestHostWindow", u"host", style, x, y, w, h, nullptr, nullptr);
}

// The screen pixel at (x, y) as 0xAARRGGBB.
inline uint32_t ScreenPixel(int32_t x, int32_t y) {
    OsRect r{x, y, x + 1, y + 1};
    uint32_t p = 0;
    OsCaptureScreen(&r, &p, 4);
    return p;
}

// Translates and dispatches every waiting message of this thread.
inline void DispatchWaiting() {
    OsMsg m;
    while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE)) {
        OsTranslateMessage(&m);
        OsDispatchMessage(&m);
    }
}

} // namespace velto::test
