// Freeing the font cache never waits for its thread bank's workers. Every
// free runs on a helper thread with a bound; past it the process ends with
// the case named, since a hung unload holds the loader's lock and leaves no
// orderly way out.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/library.h"
#include "platform/thread.h"
#include "text/font_cache_abi.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kBound{10};

void FreeOrEnd(OsModule module) {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread helper([module, state] {
        OsFreeLibrary(module);
        std::lock_guard<std::mutex> lock(state->m);
        state->done = true;
        state->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->m);
    if (!state->cv.wait_for(lock, kBound, [&] { return state->done; })) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s.%s: freeing the library did not return within %d s\n", test->test_suite_name(),
                     test->name(), int(kBound.count()));
        std::fflush(stderr);
        OsEndProcessNow(3);
    }
    lock.unlock();
    helper.join();
}

// Workers leave in their own time after a stop: poll for the unmapping.
bool UnmappedWithin(const void* address, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (OsModuleFromAddress(address)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Where this program's platform library sees the workers (Linux, one
// library per process), they must have ended too, not only unmapped.
bool WorkersEndedWithin(std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (OsModuleThreadsRunning() > 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct ThreadsProbe {
    std::mutex m;
    std::vector<int> hits = std::vector<int>(64, 0);
    std::set<std::thread::id> threads;
};
void VELTO_CALL Record(void* c, int32_t i) {
    auto* p = static_cast<ThreadsProbe*>(c);
    std::lock_guard<std::mutex> lock(p->m);
    ++p->hits[size_t(i)];
    p->threads.insert(std::this_thread::get_id());
}

// Index 0 waits a little for another thread to take part: a bank with
// workers always gets one in.
void VELTO_CALL RecordWaitingForCompany(void* c, int32_t i) {
    auto* p = static_cast<ThreadsProbe*>(c);
    Record(c, i);
    for (int spin = 0; i == 0 && spin < 100; ++spin) {
        {
            std::lock_guard<std::mutex> lock(p->m);
            if (p->threads.size() > 1) return;
        }
        std::this_thread::sleep_for(1ms);
    }
}

struct ThreadBankUnload : ::testing::Test {
    OsModule module = nullptr;
    TAcquireSharedThreadBank acquire = nullptr;
    void SetUp() override {
        module = OsLoadLibrary(u"" VELTO_UNLOAD_FONTCACHE_U);
        ASSERT_NE(nullptr, module);
        acquire = reinterpret_cast<TAcquireSharedThreadBank>(OsGetProcAddress(module, "AcquireSharedThreadBank"));
        ASSERT_NE(nullptr, acquire);
    }
    // Runs until a worker has taken part (the workers then surely live);
    // a small job may be done by the caller before a worker wakes.
    static void RunUntilWorkersJoin(TThreadBank* bank) {
        for (int round = 0; round < 200; ++round) {
            ThreadsProbe probe;
            bank->Ops->Run(bank, RecordWaitingForCompany, &probe, 64);
            ASSERT_EQ(std::vector<int>(64, 1), probe.hits);
            if (probe.threads.size() > 1) return;
            std::this_thread::sleep_for(5ms);
        }
        FAIL() << "no worker ever joined a job";
    }
};

TEST_F(ThreadBankUnload, FreeingWithLiveWorkersReturnsAndKeepsTheCodeMappedUntilTheLastRelease) {
    TThreadBank* bank = acquire();
    if (bank->Ops->ThreadCount(bank) < 2) GTEST_SKIP() << "one processor: the bank has no workers";
    RunUntilWorkersJoin(bank);
    FreeOrEnd(module); // the bank's reference is still held
    ASSERT_NE(nullptr, OsModuleFromAddress(reinterpret_cast<const void*>(acquire)))
        << "the library was unmapped under its live workers";
    // Calling into the library needs a reference of the caller's own: the
    // workers' may go the moment the last release tells them to, while
    // the releasing call is still running in the library's code.
    module = OsLoadLibrary(u"" VELTO_UNLOAD_FONTCACHE_U);
    ASSERT_NE(nullptr, module);
    bank->Ops->Release(bank);
    EXPECT_TRUE(WorkersEndedWithin(kBound)) << "the workers kept running after the last release";
    FreeOrEnd(module);
    EXPECT_TRUE(UnmappedWithin(reinterpret_cast<const void*>(acquire), kBound))
        << "the workers kept the library after the last release";
    EXPECT_TRUE(WorkersEndedWithin(kBound));
}

TEST_F(ThreadBankUnload, ReleasingThenFreeingUnloadsTheLibrary) {
    TThreadBank* bank = acquire();
    RunUntilWorkersJoin(bank);
    bank->Ops->Release(bank);
    FreeOrEnd(module);
    EXPECT_TRUE(UnmappedWithin(reinterpret_cast<const void*>(acquire), kBound));
    EXPECT_TRUE(WorkersEndedWithin(kBound));
}

TEST_F(ThreadBankUnload, ARunAfterTheLastReleaseRunsInlineAndLeavesNoWorkersBehind) {
    TThreadBank* bank = acquire();
    TThreadBank* second = acquire(); // the same shared bank, a second reference
    EXPECT_EQ(bank, second);
    RunUntilWorkersJoin(bank);
    bank->Ops->Release(bank);
    bank->Ops->Release(bank); // the last one: the workers are told to go
    bank->Ops->Release(bank); // one too many: nothing
    ThreadsProbe probe;
    bank->Ops->Run(bank, RecordWaitingForCompany, &probe, 64);
    EXPECT_EQ(std::vector<int>(64, 1), probe.hits);
    EXPECT_EQ((std::set<std::thread::id>{std::this_thread::get_id()}), probe.threads)
        << "a run without a reference started workers nothing will stop";
    FreeOrEnd(module);
    EXPECT_TRUE(UnmappedWithin(reinterpret_cast<const void*>(acquire), kBound));
    EXPECT_TRUE(WorkersEndedWithin(kBound));
}

// The plug-in's own unload sequence releases and frees its companions
// inside its unload notification, under the loader's lock on Windows.
TEST(ThreadBankUnloadNested, ReleasingAndFreeingInsideAnotherLibrarysUnloadReturns) {
    OsModule holder = OsLoadLibrary(u"" VELTO_BANK_HOLDER_U);
    ASSERT_NE(nullptr, holder);
    auto address = reinterpret_cast<const void* (*)()>(OsGetProcAddress(holder, "BankHolderCompanionAddress"));
    auto once = reinterpret_cast<int32_t (*)()>(OsGetProcAddress(holder, "BankHolderIndicesRunOnce"));
    ASSERT_TRUE(address && once);
    const void* companion = address();
    ASSERT_NE(nullptr, companion) << "the holder could not load the font cache";
    EXPECT_EQ(64, once());
    FreeOrEnd(holder);
    EXPECT_TRUE(UnmappedWithin(companion, kBound));
    EXPECT_TRUE(WorkersEndedWithin(kBound));
}

} // namespace
