// Window-system test helpers: a window class whose procedure records every
// message and can run a per-window handler, and a fixture that leaves a
// clean desktop behind. On a window system with a virtual clock the cases
// run on it; elsewhere on the real clock, and the cases that need exact
// virtual time skip (support/window_system.h).
//
// Threads: the test's thread (the desktop's user-interface thread); the
// message log and handlers are not locked.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/hook.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/timer.h"
#include "support/window_system.h"

namespace wmtest {

struct Logged {
    OsHWND hwnd;
    uint32_t message;
    OsWPARAM wParam;
    OsLPARAM lParam;
};

// A handler returns a result to answer the message itself, or nullopt for
// the default processing.
using Handler = std::function<std::optional<OsLRESULT>(OsHWND, uint32_t, OsWPARAM, OsLPARAM)>;

inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}
inline std::map<OsHWND, Handler>& Handlers() {
    static std::map<OsHWND, Handler> h;
    return h;
}
// A handler for windows not yet created (their first messages).
inline Handler& NextHandler() {
    static Handler h;
    return h;
}

inline OsLRESULT VELTO_CALL RecordingProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    Log().push_back({w, m, wp, lp});
    auto it = Handlers().find(w);
    if (it == Handlers().end() && NextHandler()) it = Handlers().emplace(w, NextHandler()).first;
    if (it != Handlers().end() && it->second) {
        Handler h = it->second; // the handler may remove itself
        if (auto r = h(w, m, wp, lp)) return *r;
    }
    return OsDefWindowProc(w, m, wp, lp);
}

inline std::vector<uint32_t> Messages(OsHWND w, std::initializer_list<uint32_t> only = {}) {
    std::vector<uint32_t> out;
    for (auto& l : Log())
        if (l.hwnd == w && (only.size() == 0 || std::find(only.begin(), only.end(), l.message) != only.end()))
            out.push_back(l.message);
    return out;
}

inline size_t Count(OsHWND w, uint32_t m) {
    size_t n = 0;
    for (auto& l : Log()) n += l.hwnd == w && l.message == m;
    return n;
}

// Colour (0x00BBGGRR) as the pixel the capture shows.
inline uint32_t Px(uint32_t colorref) {
    return 0xFF000000 | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

class WindowTest : public ::testing::Test {
protected:
    static constexpr const char16_t* kClass = u"VeltoTestWindow";
    static constexpr const char16_t* kDblClass = u"VeltoTestDblClk";

    void SetUp() override {
        OsWndClass wc{};
        wc.proc = RecordingProc;
        wc.className = kClass;
        OsRegisterClass(&wc);
        wc.className = kDblClass;
        wc.style = OS_CS_DBLCLKS;
        OsRegisterClass(&wc);
        if (velto::test::HasWindowSystemFeature(OS_WSF_VIRTUAL_CLOCK)) OsUseTestClock(true, 1000);
        OsResetInput();
        OsDesktopReset();
        Log().clear();
    }

    void TearDown() override {
        for (OsHWND w : created_)
            if (OsIsWindow(w)) OsDestroyWindow(w);
        OsPumpMessages(0, nullptr);
        OsMsg m;
        while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE)) {}
        Handlers().clear();
        NextHandler() = nullptr;
        OsResetInput();
        if (velto::test::HasWindowSystemFeature(OS_WSF_VIRTUAL_CLOCK)) OsUseTestClock(false, 0);
    }

    // Lets ms pass for the timers and dispatches what became due: the
    // virtual clock moves at once; the real one is waited for, pumping.
    static void PassTime(uint32_t ms) {
        if (OsIsTestClock()) {
            OsAdvanceTestClock(ms);
            OsPumpMessages(0, nullptr);
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            OsPumpMessages(0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
        OsPumpMessages(0, nullptr);
    }

    OsHWND Make(OsHWND parent, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style = 0, uint32_t ex = 0,
                Handler handler = nullptr, const char16_t* cls = kClass) {
        NextHandler() = handler;
        OsHWND hwnd = OsCreateWindowEx(ex, cls, u"", style, x, y, w, h, parent, nullptr);
        NextHandler() = nullptr;
        if (hwnd) {
            created_.push_back(hwnd);
            // Known from now on, with or without a handler: a message it
            // hears while a later window is made (a parent's notice) must
            // not take that window's handler.
            Handlers().emplace(hwnd, nullptr);
        }
        return hwnd;
    }

    // A handler that paints its client area with one colour and counts the painted area.
    static Handler Painter(uint32_t color, uint64_t* area = nullptr) {
        return [color, area](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
            if (m != OS_WM_PAINT) return std::nullopt;
            OsPaintStruct ps;
            OsHDC dc = OsBeginPaint(w, &ps);
            if (area)
                *area += uint64_t(ps.rcPaint.right - ps.rcPaint.left) * uint64_t(ps.rcPaint.bottom - ps.rcPaint.top);
            OsRect r;
            OsGetClientRect(w, &r);
            OsFillSolidRect(dc, &r, color);
            OsEndPaint(w, &ps);
            return 0;
        };
    }

    static uint32_t ScreenPixel(int32_t x, int32_t y) {
        OsRect r{x, y, x + 1, y + 1};
        uint32_t p = 0;
        OsCaptureScreen(&r, &p, 4);
        return p;
    }

    std::vector<OsHWND> created_;
};

} // namespace wmtest
