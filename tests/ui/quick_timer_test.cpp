// Quick timers on the platform's test clock: timer-queue callbacks run when
// the test advances the clock, so every case is exact and never sleeps.
// The stress case alone runs on the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "support/window_system.h"
#include "ui/quick_timer.h"

namespace {

class QuickTimers : public ::testing::Test {
protected:
    void SetUp() override {
        OsDesktopReset();
        OsUseTestClock(true, 1000);
    }
    void TearDown() override {
        FinalizeQuickTimers();
        Drain();
        OsUseTestClock(false, 0);
        OsDesktopReset();
    }
    // Dispatches everything queued; returns the quit code or -1.
    static int Pump() {
        int32_t code = -1;
        OsPumpMessages(0, &code);
        OsMsg m;
        if (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE) && m.message == OS_WM_QUIT) {
            OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE);
            return static_cast<int>(m.wParam);
        }
        return code;
    }
    static void Drain() {
        OsMsg m;
        while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE)) {}
    }
};

TEST_F(QuickTimers, EveryTickIsDeliveredOnTheUiThread) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    TQuickTimer t(nullptr);
    t.SetInterval(10);
    int calls = 0;
    TObject* sender = nullptr;
    t.OnTimer = [&](TObject* s) {
        ++calls;
        sender = s;
    };
    t.SetEnabled(true);
    ASSERT_TRUE(t.Enabled());
    OsAdvanceTestClock(35);
    EXPECT_EQ(calls, 0); // nothing runs until the UI thread handles its queue
    Pump();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(sender, &t);
    EXPECT_NE(QuickTimerWindow(), nullptr);
}

TEST_F(QuickTimers, NoOverflowHandlerTakingThreeIntervalsSeesTheMergedTicksAndNoBacklog) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    TQuickTimer t(nullptr);
    t.SetInterval(10);
    t.NoOverflow = true;
    std::vector<int> missed;
    t.OnTimer = [&](TObject*) {
        missed.push_back(t.DeliveredMissed());
        if (missed.size() == 1) OsAdvanceTestClock(30); // a slow handler
    };
    t.SetEnabled(true);
    OsAdvanceTestClock(10);
    Pump();
    ASSERT_EQ(missed.size(), 1u);
    OsAdvanceTestClock(10);
    Pump();
    ASSERT_EQ(missed.size(), 2u); // one message, not a backlog of four
    EXPECT_GE(missed[1], 2);
    EXPECT_LE(missed[1], 3);
    EXPECT_EQ(t.DeliveredMissed(), 0);
}

TEST_F(QuickTimers, StoppingPurgesOnlyItsOwnTicksKeepingOthersAndTheQuitRequest) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    TQuickTimer a(nullptr), b(nullptr);
    a.SetInterval(10);
    b.SetInterval(10);
    int aCalls = 0, bCalls = 0;
    a.OnTimer = [&](TObject*) { ++aCalls; };
    b.OnTimer = [&](TObject*) { ++bCalls; };
    a.SetEnabled(true);
    b.SetEnabled(true);
    OsAdvanceTestClock(20); // two ticks of each queued
    OsPostQuitMessage(7);
    a.SetEnabled(false);
    EXPECT_EQ(Pump(), 7);
    EXPECT_EQ(aCalls, 0);
    EXPECT_EQ(bCalls, 2);
}

TEST_F(QuickTimers, NoTickArrivesAfterDisablingReturns) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    TQuickTimer t(nullptr);
    t.SetInterval(5);
    int calls = 0;
    t.OnTimer = [&](TObject*) { ++calls; };
    t.SetEnabled(true);
    OsAdvanceTestClock(50);
    t.SetEnabled(false);
    OsAdvanceTestClock(50);
    Pump();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(t.Enabled());
}

TEST_F(QuickTimers, IntervalChangeRestartsARunningTimerAndIsOnlyStoredWhenStopped) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    TQuickTimer t(nullptr);
    t.SetInterval(10);
    int calls = 0;
    t.OnTimer = [&](TObject*) { ++calls; };
    t.SetEnabled(true);
    OsAdvanceTestClock(5);
    t.SetInterval(20); // restarts: next tick 20 ms from now
    OsAdvanceTestClock(15);
    Pump();
    EXPECT_EQ(calls, 0);
    OsAdvanceTestClock(5);
    Pump();
    EXPECT_EQ(calls, 1);
    t.SetEnabled(false);
    t.SetInterval(30);
    EXPECT_EQ(t.Interval(), 30);
    OsAdvanceTestClock(100);
    Pump();
    EXPECT_EQ(calls, 1);
    // Below 1 ms is refused.
    t.SetInterval(0);
    t.SetInterval(-5);
    EXPECT_EQ(t.Interval(), 30);
}

TEST_F(QuickTimers, ResolutionBeginsTheClampedPeriodAndEndsIt) {
    const uint32_t before = OsGetTimerPeriodRequests(1);
    {
        TQuickTimer t(nullptr);
        EXPECT_EQ(t.Resolution(), -1);
        t.SetResolution(0); // below the minimum of 1
        EXPECT_EQ(t.ActivePeriod(), 1);
        EXPECT_EQ(OsGetTimerPeriodRequests(1), before + 1);
        t.SetResolution(-1);
        EXPECT_EQ(t.ActivePeriod(), -1);
        EXPECT_EQ(OsGetTimerPeriodRequests(1), before);
        t.SetResolution(4);
        EXPECT_EQ(OsGetTimerPeriodRequests(4), 1u);
    } // destruction ends the held period
    EXPECT_EQ(OsGetTimerPeriodRequests(4), 0u);
}

TEST_F(QuickTimers, FailedPostClearsPendingSoTheTimerTicksAgain) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    TQuickTimer t(nullptr);
    t.SetInterval(10);
    t.NoOverflow = true;
    std::vector<int> missed;
    t.OnTimer = [&](TObject*) { missed.push_back(t.DeliveredMissed()); };
    t.SetEnabled(true);
    OsTestFailPosts(1);
    OsAdvanceTestClock(10); // this tick's post fails
    Pump();
    EXPECT_TRUE(missed.empty());
    OsAdvanceTestClock(10);
    Pump();
    ASSERT_EQ(missed.size(), 1u);
    EXPECT_EQ(missed[0], 1); // the lost tick is counted in
}

TEST_F(QuickTimers, TimerFreedInsideItsOwnHandlerIsNotTouchedAfterwards) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    auto* t = new TQuickTimer(nullptr);
    t->SetInterval(10);
    t->NoOverflow = true;
    int calls = 0;
    t->OnTimer = [&](TObject* sender) {
        ++calls;
        delete static_cast<TQuickTimer*>(sender);
    };
    t->SetEnabled(true);
    OsAdvanceTestClock(10);
    Pump(); // the sanitizer build catches any touch of the freed timer
    OsAdvanceTestClock(50);
    Pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(QuickTimers, OwnerFreesItsTimer) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* t = new TQuickTimer(owner.get());
    t->SetInterval(10);
    int calls = 0;
    t->OnTimer = [&](TObject*) { ++calls; };
    t->SetEnabled(true);
    OsAdvanceTestClock(10);
    owner.reset(); // stops the timer and purges its queued tick
    Pump();
    EXPECT_EQ(calls, 0);
}

void SetRefresh(uint32_t num, uint32_t den, bool composition) {
    OsMonitorDesc m = {};
    m.monitor = {0, 0, 1920, 1080};
    m.work = m.monitor;
    m.ppi = 96;
    m.refreshNumerator = num;
    m.refreshDenominator = den;
    m.primary = 1;
    ASSERT_TRUE(OsDesktopSetMonitors(&m, 1));
    OsDesktopSetComposition(composition);
}

TEST_F(QuickTimers, DisplayFrameTimeFromCompositorDisplayModeOrFallback) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    struct Case {
        uint32_t num, den;
        bool composition;
        int32_t n, want;
    } cases[] = {
        {60, 1, true, 0, 16},       {144, 1, true, 0, 12},   {240, 1, true, 0, 8},
        {60000, 1001, true, 0, 16}, {60, 1, true, 1, 33},    {30, 1, true, 0, -16}, // 33 > 20: display mode, < 50 Hz
        {75, 1, false, 0, -13},     {144, 1, false, 0, -13},                        // 144 halves to 72
        {240, 1, false, 0, -16},    {60, 1, false, 2, -50},  {0, 1, true, 0, -16},  // unknown rate
    };
    for (const Case& c : cases) {
        SetRefresh(c.num, c.den, c.composition);
        EXPECT_EQ(DisplayFrameTime(c.n), c.want) << c.num << "/" << c.den << " comp " << c.composition << " n " << c.n;
    }
}

TEST_F(QuickTimers, VideoModeStillTicksAndMerges) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    SetRefresh(60, 1, true);
    TQuickTimer t(nullptr);
    t.SetInterval(16);
    t.Mode = QT_Video;
    int calls = 0;
    t.OnTimer = [&](TObject*) { ++calls; };
    t.SetEnabled(true);
    ASSERT_TRUE(t.Enabled());
    for (int i = 0; i < 20; ++i) {
        OsAdvanceTestClock(5);
        Pump();
    }
    // 100 ms at about one tick per 16.7 ms frame, each re-aimed at a blank.
    EXPECT_GE(calls, 4);
    EXPECT_LE(calls, 7);
}

// 50 timers at 1 ms started and stopped from the UI thread for 3 s on the real
// clock (and at least eleven rounds): after each stop no tick of the stopped
// timers arrives, and the quit request posted before the stops survives
// every purge.
TEST(QuickTimersStress, FiftyOneMillisecondTimersStartAndStopRepeatedly) {
    constexpr int kTimers = 50;
    std::vector<std::unique_ptr<TQuickTimer>> timers;
    std::vector<int> late(kTimers, 0), ticks(kTimers, 0);
    std::vector<bool> stopped(kTimers, true);
    for (int i = 0; i < kTimers; ++i) {
        timers.push_back(std::make_unique<TQuickTimer>(nullptr));
        timers[i]->SetInterval(1);
        timers[i]->NoOverflow = (i % 2) == 0;
        timers[i]->OnTimer = [&, i](TObject*) {
            ++ticks[i];
            if (stopped[i]) ++late[i];
        };
    }
    // At least 3 s and eleven rounds; a slow queue (under an emulator a
    // round takes over a second) gets at most a minute for them.
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(3000), cap = start + std::chrono::seconds(60);
    int rounds = 0;
    for (auto now = start; (now < end || rounds <= 10) && now < cap; now = std::chrono::steady_clock::now()) {
        for (int i = 0; i < kTimers; ++i) {
            stopped[i] = false;
            timers[i]->SetEnabled(true);
            ASSERT_TRUE(timers[i]->Enabled());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        OsPumpMessages(0, nullptr);
        OsPostQuitMessage(40 + rounds % 10);
        // The timers that post every tick first: on a queue slower than
        // their ticks (under an emulator) each stop's purge would otherwise
        // wade through a backlog that grows as fast as it is read.
        for (int pass = 1; pass >= 0; --pass) {
            for (int i = pass; i < kTimers; i += 2) {
                timers[i]->SetEnabled(false);
                stopped[i] = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        int32_t code = -1;
        OsPumpMessages(0, &code);
        OsMsg m;
        ASSERT_TRUE(OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE));
        ASSERT_EQ(m.message, OS_WM_QUIT) << "round " << rounds;
        ASSERT_EQ(static_cast<int>(m.wParam), 40 + rounds % 10);
        ++rounds;
    }
    int total = 0;
    for (int i = 0; i < kTimers; ++i) {
        EXPECT_EQ(late[i], 0) << "timer " << i;
        total += ticks[i];
    }
    EXPECT_GT(rounds, 10);
    EXPECT_GT(total, 0);
    timers.clear();
    FinalizeQuickTimers();
}

} // namespace
