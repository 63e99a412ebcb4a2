// Framework test helpers: a clean desktop on the test clock, pumping
// through the application object, and input at points of controls.
#pragma once

#include <gtest/gtest.h>

#include "framework/application.h"
#include "framework/form.h"
#include "framework/screen.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "support/host_window.h"

namespace apptest {

inline uint32_t Px(uint32_t colorref) {
    return 0xFF000000 | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

using velto::test::ScreenPixel;

// Handles every waiting message through the application (key notifications included).
inline void Pump() {
    for (int guard = 0; guard < 100000; ++guard) {
        OsMsg m;
        if (!OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE) || m.message == OS_WM_QUIT) return;
        Application->ProcessMessage(m);
    }
}

inline void ClickAt(TControl* c, int32_t x, int32_t y, uint32_t button = 0) {
    TPoint s = c->ClientToScreen(TPoint{x, y});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(button, true);
    OsInjectMouseButton(button, false);
    Pump();
}

// Each step is dispatched before the next, as a hand's drag is: a real
// system merges moves still queued into one.
inline void DragFromTo(TControl* c, TPoint a, TPoint b) {
    TPoint s = c->ClientToScreen(a), e = c->ClientToScreen(b);
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(0, true);
    Pump();
    OsInjectMouseMove((s.X + e.X) / 2, (s.Y + e.Y) / 2);
    Pump();
    OsInjectMouseMove(e.X, e.Y);
    Pump();
    OsInjectMouseButton(0, false);
    Pump();
}

inline void WheelAt(TControl* c, int32_t x, int32_t y, int32_t delta) {
    TPoint s = c->ClientToScreen(TPoint{x, y});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseWheel(delta, false);
    Pump();
}

inline void TypeKey(uint32_t vk) {
    OsInjectKey(vk, true);
    OsInjectKey(vk, false);
    Pump();
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        OsUseTestClock(true, 5000);
        OsResetInput();
        OsDesktopReset();
        Application->ResetTerminated();
    }
    void TearDown() override {
        Pump();
        OsMsg m;
        while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE)) {}
        Application->ResetTerminated();
        Application->SetHandle(nullptr);
        OsResetInput();
        OsUseTestClock(false, 0);
    }
};

} // namespace apptest
