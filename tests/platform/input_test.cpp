// Input routing, capture, focus, activation, hooks, cursors, hover and
// double clicks, window timers and the timer queue, monitors.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/timer_queue.h"
#include "support/wm_fixture.h"

using namespace wmtest;

namespace {

class Input : public WindowTest {};

OsLPARAM At(int x, int y) { return OsLPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)); }

TEST_F(Input, ClickGoesToTheDeepestChildInClientCoordinates) {
    OsHWND form = Make(nullptr, 100, 100, 200, 200, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND child = Make(form, 50, 50, 40, 40, OS_WS_CHILD | OS_WS_VISIBLE);
    OsPumpMessages(0, nullptr);
    Log().clear();
    OsInjectMouseMove(160, 170);
    OsInjectMouseButton(0, true);
    OsInjectMouseButton(0, false);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Messages(child, {OS_WM_MOUSEMOVE, OS_WM_LBUTTONDOWN, OS_WM_LBUTTONUP}),
              (std::vector<uint32_t>{OS_WM_MOUSEMOVE, OS_WM_LBUTTONDOWN, OS_WM_LBUTTONUP}));
    for (auto& l : Log()) {
        if (l.hwnd == child && l.message == OS_WM_LBUTTONDOWN) {
            EXPECT_EQ(l.lParam, At(10, 20));
            EXPECT_EQ(l.wParam, OsWPARAM(OS_MK_LBUTTON));
        }
    }
    EXPECT_EQ(Count(form, OS_WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(OsGetActiveWindow(), form);
}

TEST_F(Input, DisabledChildPassesTheClickToItsParentAndTransparentHitTestFallsThrough) {
    OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND child = Make(form, 0, 0, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE | OS_WS_DISABLED);
    Handler seeThrough = [](OsHWND, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_NCHITTEST) return OS_HTTRANSPARENT;
        return std::nullopt;
    };
    // An overlay the form owns (a tip or a drag image): the window right
    // under it on the same thread hears the click it lets through.
    OsHWND overlay = Make(form, 60, 60, 40, 40, OS_WS_POPUP | OS_WS_VISIBLE, OS_WS_EX_NOACTIVATE, seeThrough);
    ASSERT_EQ(OsGetWindow(overlay, OS_GW_OWNER), form);
    Log().clear();
    OsInjectMouseMove(10, 10);
    OsInjectMouseButton(0, true);
    OsInjectMouseMove(70, 70);
    OsInjectMouseButton(1, true);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(child, OS_WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(Count(form, OS_WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(Count(overlay, OS_WM_RBUTTONDOWN), 0u);
    EXPECT_EQ(Count(form, OS_WM_RBUTTONDOWN), 1u);
}

TEST_F(Input, CaptureGetsMouseOutsideAndLosesItWithANotice) {
    OsHWND a = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND b = Make(nullptr, 100, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    EXPECT_EQ(OsSetCapture(a), nullptr);
    Log().clear();
    OsInjectMouseMove(120, 10);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(a, OS_WM_MOUSEMOVE), 1u);
    EXPECT_EQ(Count(b, OS_WM_MOUSEMOVE), 0u);
    for (auto& l : Log()) {
        if (l.hwnd == a && l.message == OS_WM_MOUSEMOVE) { EXPECT_EQ(l.lParam, At(120, 10)); }
    }
    EXPECT_EQ(OsSetCapture(b), a);
    ASSERT_EQ(Count(a, OS_WM_CAPTURECHANGED), 1u);
    OsReleaseCapture();
    EXPECT_EQ(Count(b, OS_WM_CAPTURECHANGED), 1u);
    EXPECT_EQ(OsGetCapture(), nullptr);
    OsDestroyWindow(a);
    OsSetCapture(b);
    OsDestroyWindow(b);
    EXPECT_EQ(OsGetCapture(), nullptr) << "a destroyed window keeps no capture";
}

TEST_F(Input, FocusMovesWithKillAndSetFocusAndRefusesDisabledWindows) {
    OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND e1 = Make(form, 0, 0, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE);
    OsHWND e2 = Make(form, 20, 0, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE);
    OsHWND off = Make(form, 40, 0, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE | OS_WS_DISABLED);
    OsSetFocus(e1);
    Log().clear();
    EXPECT_EQ(OsSetFocus(e2), e1);
    // A real system also tells the input method (WM_IME_SETCONTEXT).
    std::vector<Logged> focus;
    for (const Logged& l : Log())
        if (l.message == OS_WM_KILLFOCUS || l.message == OS_WM_SETFOCUS) focus.push_back(l);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].hwnd, e1);
    EXPECT_EQ(focus[0].message, OS_WM_KILLFOCUS);
    EXPECT_EQ(focus[0].wParam, OsWPARAM(e2));
    EXPECT_EQ(focus[1].hwnd, e2);
    EXPECT_EQ(focus[1].message, OS_WM_SETFOCUS);
    EXPECT_EQ(focus[1].wParam, OsWPARAM(e1));
    EXPECT_EQ(OsSetFocus(off), nullptr);
    EXPECT_EQ(OsGetFocus(), e2);
    // Keys go to the focus window, with the key state kept.
    Log().clear();
    OsInjectKey(OS_VK_SHIFT, true);
    OsInjectKey('A', true);
    OsInjectKey('A', false);
    OsInjectKey(OS_VK_SHIFT, false);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Messages(e2, {OS_WM_KEYDOWN, OS_WM_KEYUP, OS_WM_CHAR}),
              (std::vector<uint32_t>{OS_WM_KEYDOWN, OS_WM_KEYDOWN, OS_WM_CHAR, OS_WM_KEYUP, OS_WM_KEYUP}));
    for (auto& l : Log()) {
        if (l.message == OS_WM_CHAR) { EXPECT_EQ(l.wParam, OsWPARAM(u'A')); }
    }
    EXPECT_EQ(OsGetKeyState(OS_VK_SHIFT) & 0x8000, 0);
}

TEST_F(Input, ActivationSendsDeactivateThenActivate) {
    OsHWND a = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND b = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP | OS_WS_VISIBLE);
    EXPECT_EQ(OsGetActiveWindow(), b);
    Log().clear();
    EXPECT_EQ(OsSetActiveWindow(a), b);
    std::vector<std::pair<OsHWND, uint32_t>> got;
    for (auto& l : Log())
        if (l.message == OS_WM_ACTIVATE || l.message == OS_WM_NCACTIVATE) got.push_back({l.hwnd, l.message});
    EXPECT_EQ(got, (std::vector<std::pair<OsHWND, uint32_t>>{
                       {b, OS_WM_NCACTIVATE}, {b, OS_WM_ACTIVATE}, {a, OS_WM_NCACTIVATE}, {a, OS_WM_ACTIVATE}}));
    EXPECT_EQ(OsGetFocus(), a) << "default activation focuses the window";
    OsHWND na = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP | OS_WS_VISIBLE, OS_WS_EX_NOACTIVATE);
    EXPECT_EQ(OsGetActiveWindow(), a);
    (void)na;
}

OsLRESULT VELTO_CALL DropRightClicks(int32_t code, OsWPARAM wp, OsLPARAM lp);
OsHHOOK g_hook = nullptr;
std::vector<uint32_t> g_hooked;
OsLRESULT VELTO_CALL DropRightClicks(int32_t code, OsWPARAM wp, OsLPARAM lp) {
    g_hooked.push_back(uint32_t(wp));
    if (wp == OS_WM_RBUTTONDOWN) return 1;
    return OsCallNextHookEx(g_hook, code, wp, lp);
}
OsHHOOK g_keyHook = nullptr;
std::vector<uint32_t> g_keys;
OsLRESULT VELTO_CALL RecordKeys(int32_t code, OsWPARAM wp, OsLPARAM lp) {
    g_keys.push_back(uint32_t(wp) | ((uint32_t(lp) >> 31) << 16));
    return OsCallNextHookEx(g_keyHook, code, wp, lp);
}

TEST_F(Input, ThreadHooksSeeMouseAndKeysFirstAndCanDropThem) {
    OsHWND w = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    g_hooked.clear();
    g_keys.clear();
    g_hook = OsSetWindowsHookEx(OS_WH_MOUSE, DropRightClicks, 0);
    g_keyHook = OsSetWindowsHookEx(OS_WH_KEYBOARD, RecordKeys, OsGetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    ASSERT_NE(g_keyHook, nullptr);
    EXPECT_EQ(OsSetWindowsHookEx(OS_WH_MOUSE, DropRightClicks, OsGetCurrentThreadId() + 1000), nullptr);
    Log().clear();
    OsInjectMouseMove(5, 5);
    OsInjectMouseButton(1, true);
    OsInjectMouseButton(0, true);
    OsInjectKey(OS_VK_ESCAPE, true);
    OsInjectKey(OS_VK_ESCAPE, false);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_RBUTTONDOWN), 0u);
    EXPECT_EQ(Count(w, OS_WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(g_hooked, (std::vector<uint32_t>{OS_WM_MOUSEMOVE, OS_WM_RBUTTONDOWN, OS_WM_LBUTTONDOWN}));
    EXPECT_EQ(g_keys, (std::vector<uint32_t>{OS_VK_ESCAPE, OS_VK_ESCAPE | 0x10000}));
    EXPECT_TRUE(OsUnhookWindowsHookEx(g_hook));
    EXPECT_TRUE(OsUnhookWindowsHookEx(g_keyHook));
    EXPECT_FALSE(OsUnhookWindowsHookEx(g_hook));
    OsInjectMouseButton(1, true);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_RBUTTONDOWN), 1u);
}

TEST_F(Input, DoubleClickNeedsTheClassStyleAndTheTimeFromSettings) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsHWND plain = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND dbl = Make(nullptr, 100, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, nullptr, kDblClass);
    OsSetDoubleClickTime(300);
    auto click = [] {
        OsInjectMouseButton(0, true);
        OsInjectMouseButton(0, false);
    };
    OsInjectMouseMove(10, 10);
    click();
    click();
    OsInjectMouseMove(110, 10);
    click();
    OsAdvanceTestClock(299);
    click();
    click(); // third press starts a new pair
    OsAdvanceTestClock(301);
    click();
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(plain, OS_WM_LBUTTONDBLCLK), 0u);
    EXPECT_EQ(Count(plain, OS_WM_LBUTTONDOWN), 2u);
    EXPECT_EQ(Count(dbl, OS_WM_LBUTTONDBLCLK), 1u);
    EXPECT_EQ(Count(dbl, OS_WM_LBUTTONDOWN), 3u);
}

TEST_F(Input, HoverAfterTheHoverTimeAndLeaveWhenTheCursorGoes) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    OsHWND a = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND b = Make(nullptr, 100, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsInjectMouseMove(10, 10);
    OsTrackMouseEventInfo t{sizeof t, OS_TME_HOVER | OS_TME_LEAVE, a, 100};
    ASSERT_TRUE(OsTrackMouseEvent(&t));
    OsAdvanceTestClock(99);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(a, OS_WM_MOUSEHOVER), 0u);
    OsAdvanceTestClock(1);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(a, OS_WM_MOUSEHOVER), 1u);
    OsAdvanceTestClock(500);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(a, OS_WM_MOUSEHOVER), 1u) << "hover is reported once";
    OsInjectMouseMove(110, 10);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(a, OS_WM_MOUSELEAVE), 1u);
    OsInjectMouseMove(10, 10);
    OsInjectMouseMove(120, 10);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(a, OS_WM_MOUSELEAVE), 1u) << "tracking ended with the first leave";
    (void)b;
}

TEST_F(Input, SettingTheCursorPositionMovesTheMouseAndClipConfinesIt) {
    OsHWND w = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    Log().clear();
    OsSetCursorPos(20, 30);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_MOUSEMOVE), 1u);
    OsRect clip{0, 0, 40, 40};
    OsClipCursor(&clip);
    OsSetCursorPos(100, 100);
    OsPoint p;
    OsGetCursorPos(&p);
    EXPECT_EQ(p.x, 39);
    EXPECT_EQ(p.y, 39);
    OsClipCursor(nullptr);
}

TEST_F(Input, WindowCursorIsShownOverItsClientArea) {
    uint32_t px[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u};
    OsHCURSOR own = OsCreateCursor(px, 2, 2, 1, 1);
    ASSERT_NE(own, nullptr);
    OsHWND w = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsSetWindowCursor(w, own);
    // The cursor is set as the window's thread takes its mouse input.
    OsInjectMouseMove(200, 200);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(OsGetCursor(), OsLoadCursor(OS_IDC_ARROW));
    OsInjectMouseMove(10, 10);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(OsGetCursor(), own);
    OsCursorInfo info;
    ASSERT_TRUE(OsGetCursorInfo(own, &info));
    EXPECT_EQ(info.hotX, 1);
    uint32_t back[4] = {};
    ASSERT_TRUE(OsGetCursorPixels(own, back, 4));
    EXPECT_EQ(back[1], 0xFFFFFFFFu);
    EXPECT_EQ(OsCreateCursor(px, 0, 2, 0, 0), nullptr);
    EXPECT_FALSE(OsDestroyCursor(OsLoadCursor(OS_IDC_ARROW)));
    EXPECT_TRUE(OsDestroyCursor(own));
}

TEST_F(Input, WheelGoesToTheFocusAndClimbsToTheParentWhenUnhandled) {
    OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND child = Make(form, 0, 0, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE);
    OsSetFocus(child);
    Log().clear();
    OsInjectMouseMove(10, 10);
    OsInjectMouseWheel(-120, false);
    OsInjectMouseWheel(240, true);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(child, OS_WM_MOUSEWHEEL), 1u);
    EXPECT_EQ(Count(form, OS_WM_MOUSEWHEEL), 1u);
    EXPECT_EQ(Count(form, OS_WM_MOUSEHWHEEL), 1u);
    for (auto& l : Log()) {
        if (l.hwnd == child && l.message == OS_WM_MOUSEWHEEL) { EXPECT_EQ(int16_t(l.wParam >> 16), -120); }
    }
}

// --- Timers -------------------------------------------------------------------------

TEST_F(Input, WindowTimerFollowsTheTestClockWithOnePendingTickAtATime) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    ASSERT_EQ(OsSetTimer(w, 5, 30, nullptr), 5u);
    OsAdvanceTestClock(29);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_TIMER), 0u);
    OsAdvanceTestClock(1);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_TIMER), 1u);
    OsAdvanceTestClock(1000); // many periods late: still one tick, no backlog
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_TIMER), 2u);
    EXPECT_TRUE(OsKillTimer(w, 5));
    OsAdvanceTestClock(1000);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_TIMER), 2u);
    EXPECT_FALSE(OsKillTimer(w, 5));
}

std::atomic<int> g_fired{0};
void VELTO_CALL CountTick(void* ctx, bool) { ++*static_cast<std::atomic<int>*>(ctx); }

TEST_F(Input, TimerQueueCallbacksRunOncePerPeriodOnTheTestClock) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    std::atomic<int> n{0};
    OsHTIMER t = OsCreateTimerQueueTimer(CountTick, &n, 10, 5);
    ASSERT_NE(t, nullptr);
    OsAdvanceTestClock(9);
    EXPECT_EQ(n.load(), 0);
    OsAdvanceTestClock(1);
    EXPECT_EQ(n.load(), 1);
    OsAdvanceTestClock(20);
    EXPECT_EQ(n.load(), 5);
    EXPECT_TRUE(OsDeleteTimerQueueTimer(t));
    OsAdvanceTestClock(100);
    EXPECT_EQ(n.load(), 5);
    EXPECT_FALSE(OsDeleteTimerQueueTimer(t));
    EXPECT_EQ(OsCreateTimerQueueTimer(nullptr, nullptr, 1, 1), nullptr);
}

struct SelfDelete {
    OsHTIMER timer = nullptr;
    int runs = 0;
    bool deleted = false;
};
void VELTO_CALL DeleteMyself(void* ctx, bool) {
    auto* s = static_cast<SelfDelete*>(ctx);
    ++s->runs;
    s->deleted = OsDeleteTimerQueueTimer(s->timer);
}

TEST_F(Input, TimerQueueTimerMayDeleteItselfFromItsCallback) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    SelfDelete s;
    s.timer = OsCreateTimerQueueTimer(DeleteMyself, &s, 1, 1);
    OsAdvanceTestClock(10);
    EXPECT_EQ(s.runs, 1);
    EXPECT_TRUE(s.deleted);
}

struct Slow {
    std::atomic<bool> inside{false}, finished{false};
};
void VELTO_CALL SlowCallback(void* ctx, bool) {
    auto* s = static_cast<Slow*>(ctx);
    s->inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s->finished = true;
}

TEST_F(Input, DeletingATimerQueueTimerWaitsForItsRunningCallback) {
    OsUseTestClock(false, 0); // the real timer thread
    Slow s;
    OsHTIMER t = OsCreateTimerQueueTimer(SlowCallback, &s, 1, 0);
    while (!s.inside) std::this_thread::yield();
    EXPECT_TRUE(OsDeleteTimerQueueTimer(t));
    EXPECT_TRUE(s.finished) << "delete returned while the callback still ran";
}

void VELTO_CALL PostToWindow(void* window, bool) { OsPostMessage(static_cast<OsHWND>(window), 0x8FFC, 0, 0); }

TEST_F(Input, TimerQueueCallbackPostingToAMessageOnlyWindowReachesTheLoop) {
    OsUseTestClock(false, 0);
    OsHWND w = Make(OS_HWND_MESSAGE, 0, 0, 0, 0, 0);
    OsHTIMER t = OsCreateTimerQueueTimer(PostToWindow, w, 1, 0);
    OsMsg m;
    ASSERT_EQ(OsGetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, 0x8FFCu);
    EXPECT_EQ(m.hwnd, w);
    OsDeleteTimerQueueTimer(t);
}

TEST_F(Input, TimerPeriodRequestsAreCountedAndBadPeriodsRefused) {
    uint32_t before = OsGetTimerResolutionRequests();
    EXPECT_EQ(OsTimeBeginPeriod(1), 0u);
    EXPECT_EQ(OsTimeBeginPeriod(0), 97u);
    EXPECT_EQ(OsGetTimerResolutionRequests(), before + 1);
    EXPECT_EQ(OsTimeEndPeriod(1), 0u);
    EXPECT_EQ(OsGetTimerResolutionRequests(), before);
}

// --- Desktop -------------------------------------------------------------------------

TEST_F(Input, MonitorsAnswerNearestWorkAreaPpiAndRefresh) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsMonitorDesc ms[2] = {{{0, 0, 1000, 800}, {0, 0, 1000, 760}, 96, 60, 1, 1},
                           {{1000, 0, 2000, 800}, {1000, 0, 2000, 800}, 144, 0, 1, 0}};
    ASSERT_TRUE(OsDesktopSetMonitors(ms, 2));
    OsHMONITOR right = OsMonitorFromPoint(OsPoint{5000, 10}, OS_MONITOR_DEFAULTTONEAREST);
    OsMonitorInfo info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(OsGetMonitorInfo(right, &info));
    EXPECT_EQ(info.rcMonitor.left, 1000);
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(OsGetMonitorPPI(right), 144u);
    uint32_t num, den;
    EXPECT_FALSE(OsGetMonitorRefresh(right, &num, &den)) << "numerator 0 means unknown";
    EXPECT_EQ(OsMonitorFromPoint(OsPoint{5000, 10}, OS_MONITOR_DEFAULTTONULL), nullptr);
    ASSERT_TRUE(OsGetMonitorInfo(OsMonitorFromPoint(OsPoint{5, 5}, 0), &info));
    EXPECT_EQ(info.rcWork.bottom, 760);
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_CXVIRTUALSCREEN), 2000);
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_CMONITORS), 2);
    OsHWND w = Make(nullptr, 1500, 100, 10, 10, OS_WS_POPUP);
    EXPECT_EQ(OsMonitorFromWindow(w, OS_MONITOR_DEFAULTTONULL), right);
    OsMonitorDesc bad{{0, 0, 100, 100}, {0, 0, 200, 100}, 96, 60, 1, 1};
    EXPECT_FALSE(OsDesktopSetMonitors(&bad, 1));
    EXPECT_EQ(OsDesktopGetMonitorCount(), 2u);
    OsCompositionTiming timing;
    ASSERT_TRUE(OsDwmGetCompositionTimingInfo(&timing));
    EXPECT_EQ(timing.qpcRefreshPeriod, uint64_t(OsQueryPerformanceFrequency()) / 60);
}

TEST_F(Input, DesktopSettingsFileSetsMonitorsAndSkipsBadLines) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    std::string path = ::testing::TempDir() + "velto_desktop.txt";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("monitor = 0 0 800 600 0 0 800 560 120 144/1\nmonitor = 5 5 nonsense\ncomposition = 0\ndoubleclick = 250\n",
          f);
    fclose(f);
    ASSERT_TRUE(OsDesktopLoadSettings(path.c_str()));
    EXPECT_EQ(OsDesktopGetMonitorCount(), 1u);
    EXPECT_EQ(OsGetScreenPPI(), 120u);
    bool on = true;
    OsDwmIsCompositionEnabled(&on);
    EXPECT_FALSE(on);
    EXPECT_EQ(OsGetDoubleClickTime(), 250u);
    EXPECT_FALSE(OsDesktopLoadSettings("/nonexistent/desktop.txt"));
}

} // namespace

#include "support/drive.h"

namespace {

class Driving : public WindowTest {};

TEST_F(Driving, HelpersClickDragWheelAndTypeAtClientPoints) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    OsHWND w = Make(nullptr, 100, 100, 200, 200, OS_WS_POPUP | OS_WS_VISIBLE, 0, nullptr, kDblClass);
    OsSetFocus(w);
    Log().clear();
    drive::DoubleClick(w, 10, 20);
    drive::Drag(w, 10, 10, 50, 90);
    drive::Wheel(w, 5, 5, 120);
    drive::Type(u"aB!");
    EXPECT_EQ(Count(w, OS_WM_LBUTTONDBLCLK), 1u);
    EXPECT_EQ(Count(w, OS_WM_MOUSEWHEEL), 1u);
    std::u16string typed;
    for (auto& l : Log())
        if (l.message == OS_WM_CHAR) typed += char16_t(l.wParam);
    EXPECT_EQ(typed, u"aB!");
    OsPoint p;
    OsGetCursorPos(&p);
    EXPECT_EQ(p.x, 105);
    EXPECT_EQ(p.y, 105);
}

} // namespace

namespace {

class ExtraButtons : public WindowTest {};

TEST_F(ExtraButtons, ExtraButtonsArriveAsXButtonMessagesNamingTheButton) {
    OsHWND w = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsInjectMouseMove(5, 5);
    Log().clear();
    OsInjectMouseButton(3, true);
    OsInjectMouseButton(3, false);
    OsInjectMouseButton(4, true);
    OsPumpMessages(0, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (auto& l : Log())
        if (l.hwnd == w && (l.message == OS_WM_XBUTTONDOWN || l.message == OS_WM_XBUTTONUP))
            got.push_back({l.message, uint32_t(l.wParam >> 16)});
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {OS_WM_XBUTTONDOWN, 1}, {OS_WM_XBUTTONUP, 1}, {OS_WM_XBUTTONDOWN, 2}}));
    EXPECT_LT(OsGetKeyState(OS_VK_XBUTTON2), 0);
    EXPECT_FALSE(OsInjectMouseButton(5, true));
}

TEST_F(ExtraButtons, CreationReportsTheClientOriginWithWmMove) {
    OsHWND p = Make(nullptr, 30, 40, 100, 100, OS_WS_POPUP | OS_WS_BORDER);
    for (auto& l : Log())
        if (l.hwnd == p && l.message == OS_WM_MOVE) { EXPECT_EQ(uint32_t(l.lParam), (41u << 16) | 31u); }
    EXPECT_EQ(Count(p, OS_WM_MOVE), 1u);
}

} // namespace

namespace {

class HandOff : public WindowTest {};

TEST_F(HandOff, ClosingTheActivePopupActivatesItsOwnerAndHidingDoesToo) {
    OsHWND owner = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND other = Make(nullptr, 200, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsSetActiveWindow(owner);
    OsHWND popup = Make(owner, 10, 10, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    EXPECT_EQ(OsGetActiveWindow(), popup);
    Log().clear();
    OsDestroyWindow(popup);
    EXPECT_EQ(OsGetActiveWindow(), owner) << "the owner, not the window above it";
    EXPECT_EQ(Count(owner, OS_WM_ACTIVATE), 1u);
    EXPECT_EQ(OsGetFocus(), owner);
    OsShowWindow(owner, OS_SW_HIDE);
    EXPECT_EQ(OsGetActiveWindow(), other);
    OsShowWindow(other, OS_SW_HIDE);
    EXPECT_EQ(OsGetActiveWindow(), nullptr) << "nothing left to activate";
}

} // namespace

#include "support/env.h"

namespace {

class StartupDesktop : public WindowTest {};

TEST_F(StartupDesktop, EnvironmentNamesTheStartupSettingsAndBadFilesAreIgnored) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    std::string path = ::testing::TempDir() + "velto_startup_desktop.txt";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("monitor = 0 0 1280 720 0 0 1280 700 144\nmonitor = 1280 0 2560 720\ncomposition = 0\n", f);
    fclose(f);
    velto::test::SetEnv("VELTO_DESKTOP_SETTINGS", path.c_str());
    OsDesktopReset();
    EXPECT_EQ(OsDesktopGetMonitorCount(), 2u);
    EXPECT_EQ(OsGetScreenPPI(), 144u);
    bool on = true;
    OsDwmIsCompositionEnabled(&on);
    EXPECT_FALSE(on);
    velto::test::SetEnv("VELTO_DESKTOP_SETTINGS", "/nonexistent/desktop.txt");
    OsDesktopReset();
    EXPECT_EQ(OsDesktopGetMonitorCount(), 1u) << "the defaults";
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_CXSCREEN), 1920);
    velto::test::UnsetEnv("VELTO_DESKTOP_SETTINGS");
    OsDesktopReset();
}

} // namespace
