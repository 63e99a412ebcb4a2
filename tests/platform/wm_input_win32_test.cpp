// The real window system's input half where the shared cases do not reach:
// guarded timer procedures and timer-queue callbacks, deleting a queue timer
// from its own callback, created cursors, input injected through the system
// queue, layered pictures, and the desktop set-ups the system refuses.
// Built only for the win32 window system; runs under Wine with a display.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/cursor_table.h"
#include "platform/drop.h"
#include "platform/library.h"
#include "platform/timer_queue.h"
#include "platform/touch.h"
#include "support/wm_fixture.h"

using namespace wmtest;

namespace {

class RealInput : public WindowTest {
protected:
    // Pumps the real loop until done() or the time is up.
    template <class F> static bool PumpUntil(F done, uint32_t ms = 3000) {
        const uint64_t end = OsGetTickCount64() + ms;
        while (!done()) {
            if (OsGetTickCount64() > end) return false;
            OsPumpMessages(0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // A shown top-level window in front, under the cursor's reach.
    OsHWND Front(Handler handler = nullptr) {
        OsHWND w = Make(nullptr, 100, 100, 200, 150, OS_WS_POPUP | OS_WS_VISIBLE, 0, handler);
        OsSetForegroundWindow(w);
        OsSetFocus(w);
        PumpUntil([] { return false; }, 100);
        Log().clear();
        return w;
    }
};

std::atomic<int> g_thrown{0}, g_ticks{0};

void VELTO_CALL ThrowingProc(OsHWND, uint32_t, uintptr_t, uint32_t) {
    ++g_thrown;
    throw std::runtime_error("timer procedure failed");
}

void VELTO_CALL CountingProc(OsHWND, uint32_t, uintptr_t, uint32_t) { ++g_ticks; }

TEST_F(RealInput, TimerProcedureThatThrowsIsCaughtAndItsTimerKeepsFiring) {
    g_thrown = 0;
    g_ticks = 0;
    OsHWND w = Front();
    const uintptr_t thrower = OsSetTimer(nullptr, 0, 10, ThrowingProc);
    ASSERT_NE(thrower, 0u);
    ASSERT_EQ(OsSetTimer(w, 7, 10, CountingProc), 7u);
    // An escaping exception would end the process at the first run.
    EXPECT_TRUE(PumpUntil([] { return g_thrown >= 3 && g_ticks >= 3; }));
    EXPECT_TRUE(OsKillTimer(nullptr, thrower));
    EXPECT_TRUE(OsKillTimer(w, 7));
    EXPECT_FALSE(OsKillTimer(w, 7));
    const int thrown = g_thrown, ticks = g_ticks;
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_thrown, thrown);
    EXPECT_EQ(g_ticks, ticks);
}

struct SelfDelete {
    OsHTIMER timer = nullptr;
    std::atomic<bool> deleted{false}, returned{false};
};

void VELTO_CALL DeleteItself(void* context, bool) {
    auto* s = static_cast<SelfDelete*>(context);
    while (!s->timer) std::this_thread::yield(); // the creator has not stored it yet
    s->deleted = OsDeleteTimerQueueTimer(s->timer);
    s->returned = true;
}

TEST_F(RealInput, DeletingAQueueTimerFromItsOwnCallbackDoesNotWaitForItself) {
    static SelfDelete s; // outlives a run the system might still start
    s.timer = OsCreateTimerQueueTimer(DeleteItself, &s, 5, 20);
    ASSERT_NE(s.timer, nullptr);
    const uint64_t end = OsGetTickCount64() + 5000;
    while (!s.returned && OsGetTickCount64() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(s.returned) << "the delete waited for the callback it was called from";
    EXPECT_TRUE(s.deleted);
    EXPECT_FALSE(OsDeleteTimerQueueTimer(s.timer)); // gone already
    EXPECT_EQ(OsGetLastError(), OS_ERROR_INVALID_HANDLE);
}

struct SlowRun {
    std::atomic<bool> started{false}, finished{false};
    std::atomic<int> runs{0};
};

void VELTO_CALL Slow(void* context, bool) {
    auto* s = static_cast<SlowRun*>(context);
    if (s->runs++ > 0) return;
    s->started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    s->finished = true;
}

TEST_F(RealInput, DeletingAQueueTimerWaitsForTheRunUnderWay) {
    SlowRun s;
    OsHTIMER t = OsCreateTimerQueueTimer(Slow, &s, 1, 0);
    ASSERT_NE(t, nullptr);
    const uint64_t end = OsGetTickCount64() + 5000;
    while (!s.started && OsGetTickCount64() < end) std::this_thread::yield();
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(OsDeleteTimerQueueTimer(t));
    // s lives on this stack: a run still going after the delete would write to it.
    EXPECT_TRUE(s.finished);
}

void VELTO_CALL ThrowingCallback(void* context, bool) {
    ++*static_cast<std::atomic<int>*>(context);
    throw std::runtime_error("callback failed");
}

TEST_F(RealInput, QueueCallbackThatThrowsIsCaughtAndRunsAgain) {
    static std::atomic<int> runs{0};
    runs = 0;
    OsHTIMER t = OsCreateTimerQueueTimer(ThrowingCallback, &runs, 1, 10);
    ASSERT_NE(t, nullptr);
    const uint64_t end = OsGetTickCount64() + 5000;
    while (runs < 3 && OsGetTickCount64() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(runs, 3);
    EXPECT_TRUE(OsDeleteTimerQueueTimer(t));
}

TEST_F(RealInput, TimerPeriodRequestsAreCountedAndAnUnbegunEndIsRefused) {
    const uint32_t before = OsGetTimerResolutionRequests();
    EXPECT_EQ(OsTimeBeginPeriod(1), 0u);
    EXPECT_EQ(OsGetTimerPeriodRequests(1), 1u);
    EXPECT_EQ(OsGetTimerResolutionRequests(), before + 1);
    EXPECT_EQ(OsTimeEndPeriod(1), 0u);
    EXPECT_EQ(OsTimeEndPeriod(1), 97u);
    EXPECT_EQ(OsGetTimerResolutionRequests(), before);
    EXPECT_EQ(OsTimeBeginPeriod(0), 97u);
    uint32_t lo = 0, hi = 0;
    ASSERT_TRUE(OsTimeGetDevCaps(&lo, &hi));
    EXPECT_GE(lo, 1u);
    EXPECT_LE(hi, 1000u);
    EXPECT_LE(lo, hi);
}

TEST_F(RealInput, CreatedCursorReadsBackItsPixelsAndIsShownByTheSystem) {
    std::vector<uint32_t> pixels(24 * 20);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t a = uint32_t(i * 7) & 0xFF;
        pixels[i] = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4); // premultiplied
    }
    OsHCURSOR c = OsCreateCursor(pixels.data(), 24, 20, 30, 5); // hot spot clamped into the image
    ASSERT_NE(c, nullptr);
    OsCursorInfo info{};
    ASSERT_TRUE(OsGetCursorInfo(c, &info));
    EXPECT_EQ(info.width, 24);
    EXPECT_EQ(info.height, 20);
    EXPECT_EQ(info.hotX, 23);
    EXPECT_EQ(info.hotY, 5);
    EXPECT_EQ(info.standardId, 0u);
    std::vector<uint32_t> back(pixels.size());
    EXPECT_FALSE(OsGetCursorPixels(c, back.data(), uint32_t(back.size() - 1)));
    ASSERT_TRUE(OsGetCursorPixels(c, back.data(), uint32_t(back.size())));
    EXPECT_EQ(back, pixels);
    OsSetCursor(c);
    EXPECT_EQ(OsGetCursor(), c); // a real cursor: the system took it
    EXPECT_TRUE(OsDestroyCursor(c));
    EXPECT_NE(OsGetCursor(), c);
    EXPECT_FALSE(OsDestroyCursor(c));
    EXPECT_EQ(OsCreateCursor(pixels.data(), 0, 20, 0, 0), nullptr);
    EXPECT_EQ(OsCreateCursor(nullptr, 24, 20, 0, 0), nullptr);
}

TEST_F(RealInput, StandardCursorsAreKnownByNumberAndStay) {
    OsHCURSOR arrow = OsLoadCursor(OS_IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(OsLoadCursor(OS_IDC_ARROW), arrow);
    OsCursorInfo info{};
    ASSERT_TRUE(OsGetCursorInfo(OsLoadCursor(OS_IDC_IBEAM), &info));
    EXPECT_EQ(info.standardId, uint32_t(OS_IDC_IBEAM));
    EXPECT_GT(info.width, 0);
    uint32_t px[64 * 64];
    EXPECT_FALSE(OsGetCursorPixels(arrow, px, 64 * 64));
    EXPECT_FALSE(OsDestroyCursor(arrow));
    EXPECT_EQ(OsLoadCursor(12345), nullptr);
    // The cursor table takes the system's handles.
    EXPECT_EQ(OsGetScreenCursor(OS_CR_IBEAM), OsLoadCursor(OS_IDC_IBEAM));
}

TEST_F(RealInput, InjectedClickReachesTheWindowsQueueWithItsExtraInfo) {
    static OsLPARAM extraSeen = 0;
    extraSeen = 0;
    OsHWND w = Front([](OsHWND, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_LBUTTONDOWN) extraSeen = OsGetMessageExtraInfo();
        return std::nullopt;
    });
    OsSetInjectedExtraInfo(0x5A5A);
    ASSERT_TRUE(OsInjectMouseMove(130, 140));
    ASSERT_TRUE(OsInjectMouseButton(0, true));
    ASSERT_TRUE(OsInjectMouseButton(0, false));
    EXPECT_EQ(OsSetInjectedExtraInfo(0), 0x5A5A);
    ASSERT_TRUE(PumpUntil([&] { return Count(w, OS_WM_LBUTTONUP) > 0; }));
    OsPoint p{};
    ASSERT_TRUE(OsGetCursorPos(&p));
    EXPECT_EQ(p.x, 130);
    EXPECT_EQ(p.y, 140);
    for (const Logged& l : Log())
        if (l.hwnd == w && l.message == OS_WM_LBUTTONDOWN) {
            EXPECT_EQ(l.lParam, OsLPARAM(30 | (40 << 16))); // client coordinates
            EXPECT_EQ(l.wParam & OS_MK_LBUTTON, OsWPARAM(OS_MK_LBUTTON));
        }
    EXPECT_EQ(extraSeen, 0x5A5A);
}

TEST_F(RealInput, InjectedKeysReachTheFocusWindowAndUpdateTheKeyState) {
    OsHWND w = Front();
    ASSERT_EQ(OsGetFocus(), w);
    ASSERT_TRUE(OsInjectKey(OS_VK_SHIFT, true));
    ASSERT_TRUE(OsInjectKey('K', true));
    ASSERT_TRUE(PumpUntil([&] { return Count(w, OS_WM_KEYDOWN) >= 2; }));
    EXPECT_NE(OsGetAsyncKeyState(OS_VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(OsVirtualKeyToChar('K'), u'K');
    ASSERT_TRUE(OsInjectKey('K', false));
    ASSERT_TRUE(OsInjectKey(OS_VK_SHIFT, false));
    ASSERT_TRUE(PumpUntil([&] { return Count(w, OS_WM_KEYUP) >= 2; }));
    EXPECT_EQ(OsGetAsyncKeyState(OS_VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(OsVirtualKeyToChar('K'), u'k');
    bool sawK = false;
    for (const Logged& l : Log()) sawK |= l.hwnd == w && l.message == OS_WM_KEYDOWN && l.wParam == 'K';
    EXPECT_TRUE(sawK);
}

TEST_F(RealInput, ResetInputReleasesCaptureAndHeldKeys) {
    OsHWND w = Front();
    OsSetCapture(w);
    ASSERT_TRUE(OsInjectKey(OS_VK_CONTROL, true));
    ASSERT_TRUE(PumpUntil([] { return (OsGetAsyncKeyState(OS_VK_CONTROL) & 0x8000) != 0; }));
    OsResetInput();
    EXPECT_EQ(OsGetCapture(), nullptr);
    EXPECT_TRUE(PumpUntil([] { return (OsGetAsyncKeyState(OS_VK_CONTROL) & 0x8000) == 0; }));
    OsPoint p{-1, -1};
    ASSERT_TRUE(OsGetCursorPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(RealInput, LayeredPictureIsWhatCaptureOfTheWindowAnswers) {
    OsHWND w = Make(nullptr, 300, 200, 8, 4, OS_WS_POPUP | OS_WS_VISIBLE, OS_WS_EX_LAYERED);
    ASSERT_NE(w, nullptr);
    std::vector<uint32_t> picture(16 * 6);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0x80000000u | uint32_t(i);
    const OsSize size{16, 6};
    const OsPoint at{320, 210};
    ASSERT_TRUE(OsUpdateLayeredWindowPixels(w, &at, &size, picture.data(), 16 * 4, 255));
    OsRect r{};
    ASSERT_TRUE(OsGetWindowRect(w, &r));
    EXPECT_EQ(r.left, 320);
    EXPECT_EQ(r.right - r.left, 16);
    std::vector<uint32_t> shot(16 * 6);
    ASSERT_TRUE(OsCaptureWindow(w, shot.data(), 16 * 4));
    EXPECT_EQ(shot, picture);
    // Not for a window without the layered style.
    OsHWND plain = Make(nullptr, 0, 0, 8, 4, OS_WS_POPUP);
    EXPECT_FALSE(OsUpdateLayeredWindowPixels(plain, nullptr, &size, picture.data(), 16 * 4, 255));
}

TEST_F(RealInput, DesktopSetUpsThatWouldChangeTheMachineAreRefused) {
    const OsMonitorDesc one{{0, 0, 800, 600}, {0, 0, 800, 600}, 96, 60, 1, 1};
    const char16_t* names[] = {u"a.txt"};
    const OsTouchPoint touch{100, 100, 1, OS_TOUCHEVENTF_DOWN, 0, 0};
    const struct {
        const char* call;
        bool (*refused)(const void*);
    } cases[] = {
        {"OsDesktopSetMonitors",
         [](const void* m) { return OsDesktopSetMonitors(static_cast<const OsMonitorDesc*>(m), 1); }},
        {"OsSetSysColor", [](const void*) { return OsSetSysColor(OS_COLOR_WINDOW, 0x123456); }},
        {"OsSetDoubleClickTime", [](const void*) { return OsSetDoubleClickTime(900); }},
        {"OsSetSystemCursorSize", [](const void*) { return OsSetSystemCursorSize(48, 48); }},
        {"OsDesktopLoadSettings", [](const void*) { return OsDesktopLoadSettings("desktop.txt"); }},
    };
    for (const auto& c : cases) {
        OsSetLastError(0);
        EXPECT_FALSE(c.refused(&one)) << c.call;
        EXPECT_EQ(OsGetLastError(), OS_ERROR_NOT_SUPPORTED) << c.call;
    }
    const uint32_t before = OsGetDoubleClickTime();
    EXPECT_FALSE(OsInjectDropFiles(OsPoint{10, 10}, names, 1));
    EXPECT_FALSE(OsInjectTouch(&touch, 1));
    EXPECT_EQ(OsGetDoubleClickTime(), before);
    // What the system reports stands.
    EXPECT_GE(OsDesktopGetMonitorCount(), 1u);
    OsMonitorDesc m{};
    ASSERT_TRUE(OsDesktopGetMonitor(0, &m));
    EXPECT_GT(m.monitor.right, m.monitor.left);
    EXPECT_GE(m.ppi, 24u);
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_CXSCREEN) > 0, true);
}

TEST_F(RealInput, GestureConfigurationIsKeptForTheWantedQuery) {
    OsHWND w = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP);
    EXPECT_TRUE(OsGestureWanted(w, OS_GID_PAN));
    EXPECT_FALSE(OsGestureWanted(w, OS_GID_ROTATE));
    const OsGestureConfig configs[] = {{OS_GID_ROTATE, OS_GC_ALLGESTURES, 0}, {OS_GID_PAN, 0, OS_GC_ALLGESTURES}};
    ASSERT_TRUE(OsSetGestureConfig(w, 0, 2, configs, sizeof(OsGestureConfig)));
    EXPECT_TRUE(OsGestureWanted(w, OS_GID_ROTATE));
    EXPECT_FALSE(OsGestureWanted(w, OS_GID_PAN));
    EXPECT_FALSE(OsSetGestureConfig(w, 0, 2, configs, 4));
    OsDestroyWindow(w);
    EXPECT_FALSE(OsGestureWanted(w, OS_GID_PAN));
}

std::atomic<int> g_foreignTicks{0}, g_foreignRuns{0};
void VELTO_CALL ForeignTick(OsHWND, uint32_t, uintptr_t, uint32_t) { ++g_foreignTicks; }
void VELTO_CALL ForeignRun(void*, bool) { ++g_foreignRuns; }

TEST_F(RealInput, TimersSetThroughALibrarysCopyGoWithTheLibraryWhateverTheirProcedures) {
    // The procedures are this program's, the trampolines the system calls
    // the library's: left behind, they would run freed code.
    OsModule lib = OsLoadLibrary(VELTO_FOREIGN_MODULE_U);
    ASSERT_NE(lib, nullptr);
    auto setTimer = reinterpret_cast<uintptr_t (*)(OsTimerProc)>(OsGetProcAddress(lib, "ForeignSetThreadTimer"));
    auto makeQueueTimer =
        reinterpret_cast<OsHTIMER (*)(OsTimerQueueCallback, void*)>(OsGetProcAddress(lib, "ForeignCreateQueueTimer"));
    auto remove = reinterpret_cast<int32_t (*)()>(OsGetProcAddress(lib, "ForeignRemoveRegistrations"));
    ASSERT_TRUE(setTimer && makeQueueTimer && remove);
    g_foreignTicks = 0;
    g_foreignRuns = 0;
    ASSERT_NE(setTimer(ForeignTick), 0u);
    ASSERT_NE(makeQueueTimer(ForeignRun, nullptr), nullptr);
    ASSERT_TRUE(PumpUntil([] { return g_foreignTicks > 0 && g_foreignRuns > 0; }));
    EXPECT_EQ(remove(), 2);
    const int ticks = g_foreignTicks, runs = g_foreignRuns;
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_foreignTicks, ticks);
    EXPECT_EQ(g_foreignRuns, runs);
    EXPECT_EQ(OsFreeLibrary(lib), 1);
    PumpUntil([] { return false; }, 50); // nothing of the library is called any more
}

} // namespace
