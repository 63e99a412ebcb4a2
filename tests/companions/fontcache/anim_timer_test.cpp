// The shared animation timer and thread bank, through the exports.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "companions/fontcache/fontcache_fixture.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "support/window_system.h"

using namespace fctest;

namespace {

struct Counter {
    int calls = 0;
    TAnimTimer* timer = nullptr;
    Counter* other = nullptr; // unregistered by this one's step
};
void VELTO_CALL Step(void* o) { ++static_cast<Counter*>(o)->calls; }
void VELTO_CALL OtherStep(void* o) { static_cast<Counter*>(o)->calls += 10; }
void VELTO_CALL Unregistering(void* o) {
    auto* c = static_cast<Counter*>(o);
    ++c->calls;
    c->timer->Ops->UnregisterObject(c->timer, c->other);
}

struct AnimTimer : ::testing::Test {
    Companion lib;
    TAnimTimer* t = nullptr;
    void SetUp() override {
        ASSERT_NE(nullptr, lib.timer);
        t = lib.timer();
        ASSERT_NE(nullptr, t);
    }
    void TearDown() override {
        if (t) t->Ops->Release(t);
    }
};

TEST_F(AnimTimer, RegisterAnswersNewAlreadyAndRefused) {
    Counter a;
    EXPECT_EQ(1, t->Ops->RegisterStep(t, Step, &a));
    EXPECT_EQ(2, t->Ops->RegisterStep(t, Step, &a));
    EXPECT_EQ(0, t->Ops->RegisterStep(t, nullptr, &a));
    EXPECT_EQ(1, t->Ops->RegisterStep(t, OtherStep, &a)); // another method of the object
    EXPECT_EQ(2, t->Ops->StepCount(t));
    EXPECT_EQ(2, t->Ops->StepFrames(t, 3));
    EXPECT_EQ(11, a.calls);
    EXPECT_EQ(3, t->Ops->FramesElapsed(t));
    EXPECT_EQ(1, t->Ops->UnregisterStep(t, OtherStep, &a));
    EXPECT_EQ(0, t->Ops->UnregisterStep(t, OtherStep, &a));
    t->Ops->StepFrames(t, 0);
    EXPECT_EQ(12, a.calls);
    EXPECT_EQ(1, t->Ops->FramesElapsed(t));
    EXPECT_EQ(1, t->Ops->UnregisterObject(t, &a));
    EXPECT_EQ(0, t->Ops->UnregisterObject(t, &a));
    EXPECT_EQ(0, t->Ops->StepFrames(t, 1));
}

TEST_F(AnimTimer, StepUnregisteredDuringAFrameDoesNotRun) {
    Counter victim, killer;
    killer.timer = t;
    killer.other = &victim;
    t->Ops->RegisterStep(t, Unregistering, &killer);
    t->Ops->RegisterStep(t, Step, &victim);
    EXPECT_EQ(1, t->Ops->StepFrames(t, 1));
    EXPECT_EQ(1, killer.calls);
    EXPECT_EQ(0, victim.calls);
}

TEST_F(AnimTimer, FrameIntervalIsNeverZero) {
    EXPECT_GT(t->Ops->FrameInterval(t), 0);
    t->Ops->SetFrameInterval(t, 7);
    EXPECT_EQ(7, t->Ops->FrameInterval(t));
    t->Ops->SetFrameInterval(t, 0);
    t->Ops->SetFrameInterval(t, -5);
    EXPECT_EQ(7, t->Ops->FrameInterval(t));
    t->Ops->SetFrameInterval(t, 16);
    int shown = t->Ops->FormsShown(t);
    t->Ops->FormShown(t);
    EXPECT_EQ(shown + 1, t->Ops->FormsShown(t));
}

// The timer's own frame clock on the platform's test clock: steps run from
// the message loop once per frame, late frames are reported as such, and
// manual mode leaves stepping to the caller.
struct AnimClock : AnimTimer {
    void SetUp() override {
        // The companion's clock must reach this program's loop, and the
        // cases count frames of virtual time.
        VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_PROCESS_WIDE);
        VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
        OsUseTestClock(true, 5000);
        AnimTimer::SetUp();
        t->Ops->SetFrameInterval(t, 16);
    }
    void TearDown() override {
        AnimTimer::TearDown();
        OsUseTestClock(false, 0);
    }
    static void Pump() { OsPumpMessages(0, nullptr); }
};

int g_framesSeen = 0;
TAnimTimer* g_clockTimer = nullptr;
void VELTO_CALL Recording(void* o) {
    ++static_cast<Counter*>(o)->calls;
    g_framesSeen = g_clockTimer->Ops->FramesElapsed(g_clockTimer);
}

TEST_F(AnimClock, StepsRunOncePerFrameFromTheMessageLoop) {
    Counter a;
    g_clockTimer = t;
    ASSERT_EQ(1, t->Ops->RegisterStep(t, Recording, &a));
    OsAdvanceTestClock(16);
    EXPECT_EQ(0, a.calls); // only the UI thread's message loop steps
    Pump();
    EXPECT_EQ(1, a.calls);
    EXPECT_EQ(1, g_framesSeen);
    OsAdvanceTestClock(48); // the loop was busy for three frames
    Pump();
    EXPECT_EQ(2, a.calls);
    EXPECT_EQ(3, g_framesSeen);
    // Nothing registered: the clock stops.
    t->Ops->UnregisterObject(t, &a);
    OsAdvanceTestClock(64);
    Pump();
    EXPECT_EQ(2, a.calls);
}

// The same clock on real time, as a host's loop runs it: the companion's
// thread timer fires from this program's loop, and stops with nothing to step.
TEST_F(AnimTimer, FrameClockStepsFromTheProgramsLoopInRealTime) {
    if (!(OsWindowSystemFeatures() & OS_WSF_PROCESS_WIDE))
        GTEST_SKIP() << "needs " << OsWindowSystemFeatureName(OS_WSF_PROCESS_WIDE);
    auto pumpFor = [](uint32_t ms, auto done) {
        for (const uint64_t end = OsGetTickCount64() + ms; !done() && OsGetTickCount64() < end;) {
            OsPumpMessages(0, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    Counter a;
    t->Ops->SetFrameInterval(t, 10);
    ASSERT_EQ(1, t->Ops->RegisterStep(t, Step, &a));
    pumpFor(3000, [&] { return a.calls >= 3; });
    EXPECT_GE(a.calls, 3) << "the frame clock never reached the loop";
    t->Ops->UnregisterObject(t, &a);
    const int calls = a.calls;
    pumpFor(100, [] { return false; });
    EXPECT_EQ(calls, a.calls);
}

TEST_F(AnimClock, NewIntervalTakesEffectOnTheRunningClock) {
    Counter a;
    g_clockTimer = t;
    t->Ops->RegisterStep(t, Recording, &a);
    t->Ops->SetFrameInterval(t, 40);
    OsAdvanceTestClock(20);
    Pump();
    EXPECT_EQ(0, a.calls);
    OsAdvanceTestClock(20);
    Pump();
    EXPECT_EQ(1, a.calls);
}

TEST_F(AnimClock, ManualModeStepsOnlyOnRequest) {
    Counter a;
    t->Ops->SetManual(t, 1);
    t->Ops->RegisterStep(t, Step, &a);
    OsAdvanceTestClock(160);
    Pump();
    EXPECT_EQ(0, a.calls);
    EXPECT_EQ(1, t->Ops->StepFrames(t, 1));
    EXPECT_EQ(1, a.calls);
    t->Ops->SetManual(t, 0); // back to the clock
    OsAdvanceTestClock(16);
    Pump();
    EXPECT_EQ(2, a.calls);
}

TEST(ThreadBank, RunsEveryIndexOnce) {
    Companion lib;
    ASSERT_NE(nullptr, lib.bank);
    TThreadBank* b = lib.bank();
    ASSERT_GE(b->Ops->ThreadCount(b), 1);
    std::vector<int> hits(37, 0);
    b->Ops->Run(
        b, [](void* c, int32_t i) VELTO_CALL { ++(*static_cast<std::vector<int>*>(c))[size_t(i)]; }, &hits, 37);
    EXPECT_EQ(std::vector<int>(37, 1), hits);
    b->Ops->Run(b, nullptr, &hits, 5); // no task: nothing
    b->Ops->Release(b);
}

// Each task records its thread; index 0 waits (boundedly) until another
// thread has taken an index, which only a bank with workers can do.
struct SpreadProbe {
    std::mutex m;
    std::set<std::thread::id> threads;
    std::vector<int> hits;
    std::atomic<bool> other{false};
    std::thread::id caller = std::this_thread::get_id();
};

void VELTO_CALL SpreadTask(void* c, int32_t i) {
    auto* p = static_cast<SpreadProbe*>(c);
    {
        std::lock_guard<std::mutex> lock(p->m);
        ++p->hits[size_t(i)];
        p->threads.insert(std::this_thread::get_id());
        if (std::this_thread::get_id() != p->caller) p->other.store(true);
    }
    if (i == 0)
        for (int spin = 0; spin < 10000 && !p->other.load(); ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ThreadBank, TasksRunOnWorkerThreadsNotOnlyInline) {
    Companion lib;
    ASSERT_NE(nullptr, lib.bank);
    TThreadBank* b = lib.bank();
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: the bank runs inline";
    ASSERT_GE(b->Ops->ThreadCount(b), 2);
    for (int round = 0; round < 3; ++round) {
        SpreadProbe probe;
        probe.hits.assign(200, 0);
        b->Ops->Run(b, SpreadTask, &probe, 200);
        EXPECT_EQ(std::vector<int>(200, 1), probe.hits) << round;
        EXPECT_TRUE(probe.other.load()) << "every task ran on the calling thread, round " << round;
        EXPECT_LE(probe.threads.size(), size_t(b->Ops->ThreadCount(b)));
    }
    b->Ops->Release(b);
}

struct NestProbe {
    TThreadBank* bank;
    std::atomic<int> inner{0};
    std::vector<std::atomic<int>> outer = std::vector<std::atomic<int>>(16);
};

TEST(ThreadBank, RunFromInsideATaskCompletesInline) {
    Companion lib;
    ASSERT_NE(nullptr, lib.bank);
    NestProbe probe;
    probe.bank = lib.bank();
    probe.bank->Ops->Run(
        probe.bank,
        [](void* c, int32_t i) VELTO_CALL {
            auto* p = static_cast<NestProbe*>(c);
            p->outer[size_t(i)].fetch_add(1);
            p->bank->Ops->Run(
                p->bank, [](void* c2, int32_t) VELTO_CALL { static_cast<NestProbe*>(c2)->inner.fetch_add(1); }, c, 5);
        },
        &probe, 16);
    for (auto& o : probe.outer) EXPECT_EQ(1, o.load());
    EXPECT_EQ(16 * 5, probe.inner.load());
    probe.bank->Ops->Release(probe.bank);
}

TEST(ThreadBank, RunsFromSeveralThreadsAtOnceEachCoverEveryIndex) {
    Companion lib;
    ASSERT_NE(nullptr, lib.bank);
    TThreadBank* b = lib.bank();
    constexpr int kCallers = 4, kCount = 500;
    std::vector<std::vector<std::atomic<int>>> hits;
    for (int c = 0; c < kCallers; ++c) hits.emplace_back(kCount);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round)
                b->Ops->Run(
                    b,
                    [](void* h, int32_t i)
                        VELTO_CALL { (*static_cast<std::vector<std::atomic<int>>*>(h))[size_t(i)].fetch_add(1); },
                    &hits[size_t(c)], kCount);
        });
    for (auto& t : callers) t.join();
    for (int c = 0; c < kCallers; ++c)
        for (int i = 0; i < kCount; ++i) ASSERT_EQ(20, hits[size_t(c)][size_t(i)].load()) << c << "/" << i;
    b->Ops->Release(b);
}

} // namespace
