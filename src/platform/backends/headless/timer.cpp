// Window timers, the tick count, the test clock and the timer queue.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "platform/backends/headless/wm.h"
#include "platform/timer_queue.h"

namespace wm {
namespace {
std::atomic<bool> g_testClock{false};
std::atomic<uint64_t> g_testNow{0};

uint64_t RealMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}
} // namespace

uint64_t TestNowMs() { return g_testNow.load(); }
uint64_t NowMs() { return g_testClock.load() ? g_testNow.load() : RealMs(); }
uint32_t Now32() { return uint32_t(NowMs()); }

static bool TimerMatches(const Timer& t, uint32_t thread, uint32_t window) {
    return t.thread == thread && t.window == window;
}

void KillWindowTimers(uint32_t window) {
    auto& v = S().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.window == window; }), v.end());
}

bool TakeDueTimer(ThreadQueue& q, OsHWND filter, uint32_t min, uint32_t max, bool remove, OsMsg* out) {
    if (!(min == 0 && max == 0) && !(OS_WM_TIMER >= min && OS_WM_TIMER <= max)) return false;
    uint64_t now = NowMs();
    Timer* best = nullptr;
    for (Timer& t : S().timers) {
        if (t.thread != q.id || t.due > now) continue;
        OsHWND h = t.window ? (OsHWND)(uintptr_t)t.window : nullptr;
        if (filter && h != filter) {
            Window* f = Find(filter);
            Window* w = h ? Find(h) : nullptr;
            if (!f || !w || !IsDescendant(f, w)) continue;
        }
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    OsHWND h = best->window ? (OsHWND)(uintptr_t)best->window : nullptr;
    *out = OsMsg{h, OS_WM_TIMER, OsWPARAM(best->id), OsLPARAM(best->proc), Now32(), CursorPos()};
    // One WM_TIMER per timer at a time: the next is due one period after this one is taken.
    if (remove) best->due = now + best->elapse;
    return true;
}

uint64_t NextTimerDue(uint32_t thread) {
    uint64_t due = UINT64_MAX;
    for (const Timer& t : S().timers)
        if (t.thread == thread) due = std::min(due, t.due);
    return due;
}

} // namespace wm

using namespace wm;

OS_EXTERN_C uintptr_t OsSetTimer(OsHWND window, uintptr_t id, uint32_t elapseMs, OsTimerProc proc) {
    std::lock_guard lock(S().lock);
    uint32_t thread = ThreadId();
    uint32_t wid = 0;
    if (window) {
        Window* w = Find(window);
        if (!w) return 0;
        thread = w->thread;
        wid = w->id;
    } else {
        id = S().nextThreadTimer++;
    }
    if (elapseMs < 1) elapseMs = 1;
    auto& v = S().timers;
    auto it =
        std::find_if(v.begin(), v.end(), [&](const Timer& t) { return TimerMatches(t, thread, wid) && t.id == id; });
    if (it == v.end()) {
        v.push_back(Timer{thread, wid, id, elapseMs, NowMs() + elapseMs, proc});
    } else {
        it->elapse = elapseMs;
        it->due = NowMs() + elapseMs;
        it->proc = proc;
    }
    if (ThreadQueue* q = QueueOf(thread)) Wake(*q);
    return id;
}

OS_EXTERN_C bool OsKillTimer(OsHWND window, uintptr_t id) {
    std::lock_guard lock(S().lock);
    uint32_t thread = ThreadId();
    uint32_t wid = 0;
    if (window) {
        Window* w = Find(window);
        if (!w) return false;
        thread = w->thread;
        wid = w->id;
    }
    auto& v = S().timers;
    auto it =
        std::find_if(v.begin(), v.end(), [&](const Timer& t) { return TimerMatches(t, thread, wid) && t.id == id; });
    if (it == v.end()) return false;
    v.erase(it);
    // A WM_TIMER is only made up while the timer exists, so none is left queued.
    return true;
}

OS_EXTERN_C uint32_t OsGetTickCount(void) { return Now32(); }
OS_EXTERN_C uint64_t OsGetTickCount64(void) { return NowMs(); }

// --- Timer queue -------------------------------------------------------------

namespace {

struct QueueTimer {
    OsTimerQueueCallback callback;
    void* context;
    uint64_t due;
    uint32_t period;
    bool running = false;
};

struct TimerQueue {
    std::mutex lock;
    std::condition_variable cv;     // wakes the timer thread
    std::condition_variable doneCv; // a callback returned
    std::map<uintptr_t, QueueTimer> timers;
    uintptr_t next = 1;
    bool started = false;
    uint64_t generation = 0;

    void Start() {
        if (started) return;
        started = true;
        std::thread([this] { Run(); }).detach();
    }

    // Runs one due callback with the lock released; false when none is due.
    bool RunOne(std::unique_lock<std::mutex>& lk, uint64_t now);
    void Run();
};

thread_local uintptr_t t_runningTimer = 0;

TimerQueue& TQ() {
    static TimerQueue* q = new TimerQueue; // the thread outlives static destruction
    return *q;
}

bool TimerQueue::RunOne(std::unique_lock<std::mutex>& lk, uint64_t now) {
    auto best = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (!it->second.running && it->second.due <= now && (best == timers.end() || it->second.due < best->second.due))
            best = it;
    if (best == timers.end()) return false;
    uintptr_t id = best->first;
    QueueTimer& t = best->second;
    t.running = true;
    auto callback = t.callback;
    void* context = t.context;
    if (t.period) {
        t.due += t.period;
        if (t.due <= now) t.due = now + t.period; // late: missed periods are skipped, not bunched
    }
    lk.unlock();
    uintptr_t saved = t_runningTimer;
    t_runningTimer = id;
    try {
        callback(context, true);
    } catch (const std::exception& e) { ReportException("timer-queue callback", e.what()); } catch (...) {
        ReportException("timer-queue callback", "unknown exception");
    }
    t_runningTimer = saved;
    lk.lock();
    auto it = timers.find(id);
    if (it != timers.end()) {
        it->second.running = false;
        if (!it->second.period && it->second.due <= now) timers.erase(it); // one-shot done
    }
    doneCv.notify_all();
    return true;
}

void TimerQueue::Run() {
    std::unique_lock lk(lock);
    for (;;) {
        if (OsIsTestClock()) {
            uint64_t seen = generation;
            cv.wait(lk, [&] { return generation != seen; });
            continue;
        }
        uint64_t now = NowMs();
        if (RunOne(lk, now)) continue;
        uint64_t due = UINT64_MAX;
        for (auto& [id, t] : timers)
            if (!t.running) due = std::min(due, t.due);
        uint64_t seen = generation;
        if (due == UINT64_MAX)
            cv.wait(lk, [&] { return generation != seen; });
        else if (due > now)
            cv.wait_for(lk, std::chrono::milliseconds(due - now), [&] { return generation != seen; });
    }
}

} // namespace

OS_EXTERN_C OsHTIMER OsCreateTimerQueueTimer(OsTimerQueueCallback callback, void* context, uint32_t dueMs,
                                             uint32_t periodMs) {
    if (!callback) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    TimerQueue& q = TQ();
    std::lock_guard lock(q.lock);
    q.Start();
    uintptr_t id = q.next++;
    q.timers[id] = QueueTimer{callback, context, NowMs() + dueMs, periodMs};
    ++q.generation;
    q.cv.notify_all();
    return (OsHTIMER)id;
}

OS_EXTERN_C bool OsChangeTimerQueueTimer(OsHTIMER timer, uint32_t dueMs, uint32_t periodMs) {
    TimerQueue& q = TQ();
    std::lock_guard lock(q.lock);
    auto it = q.timers.find(uintptr_t(timer));
    if (it == q.timers.end()) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    it->second.due = NowMs() + dueMs;
    it->second.period = periodMs;
    ++q.generation;
    q.cv.notify_all();
    return true;
}

OS_EXTERN_C bool OsDeleteTimerQueueTimer(OsHTIMER timer) {
    TimerQueue& q = TQ();
    std::unique_lock lk(q.lock);
    auto it = q.timers.find(uintptr_t(timer));
    if (it == q.timers.end()) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    uintptr_t id = it->first;
    // Wait for a running callback, unless we are inside it.
    if (t_runningTimer != id)
        q.doneCv.wait(lk, [&] {
            auto f = q.timers.find(id);
            return f == q.timers.end() || !f->second.running;
        });
    q.timers.erase(id);
    ++q.generation;
    q.cv.notify_all();
    return true;
}

namespace wm {

std::vector<OsHTIMER> QueueTimersWhere(bool (*callbackIn)(const void* callback, void* context), void* context) {
    TimerQueue& q = TQ();
    std::lock_guard lock(q.lock);
    std::vector<OsHTIMER> found;
    for (const auto& [id, t] : q.timers)
        if (callbackIn(reinterpret_cast<const void*>(t.callback), context)) found.push_back((OsHTIMER)id);
    return found;
}

} // namespace wm

namespace {
constexpr uint32_t kMinPeriod = 1, kMaxPeriod = 1000;
std::atomic<uint32_t> g_periodRequests{0};
// Outstanding requests per period, so tests can see which period is held.
std::atomic<uint32_t> g_periodsHeld[kMaxPeriod + 1];
} // namespace

OS_EXTERN_C uint32_t OsTimeBeginPeriod(uint32_t ms) {
    if (ms < kMinPeriod || ms > kMaxPeriod) return 97;
    ++g_periodRequests;
    ++g_periodsHeld[ms];
    return 0;
}

OS_EXTERN_C uint32_t OsTimeEndPeriod(uint32_t ms) {
    if (ms < kMinPeriod || ms > kMaxPeriod) return 97;
    uint32_t held = g_periodsHeld[ms].load();
    do {
        if (held == 0) return 97; // ending a period that was never begun
    } while (!g_periodsHeld[ms].compare_exchange_weak(held, held - 1));
    --g_periodRequests;
    return 0;
}

OS_EXTERN_C bool OsTimeGetDevCaps(uint32_t* periodMin, uint32_t* periodMax) {
    if (!periodMin || !periodMax) return false;
    *periodMin = kMinPeriod;
    *periodMax = kMaxPeriod;
    return true;
}

OS_EXTERN_C uint32_t OsGetTimerPeriodRequests(uint32_t ms) { return ms <= kMaxPeriod ? g_periodsHeld[ms].load() : 0; }

OS_EXTERN_C uint32_t OsGetTimerResolutionRequests(void) { return g_periodRequests.load(); }

OS_EXTERN_C void OsUseTestClock(bool on, uint64_t startMs) {
    if (on) g_testNow = startMs;
    g_testClock = on;
    TimerQueue& q = TQ();
    {
        std::lock_guard lock(q.lock);
        ++q.generation;
        q.cv.notify_all();
    }
    std::lock_guard lock(S().lock);
    WakeAll();
}

OS_EXTERN_C bool OsIsTestClock(void) { return g_testClock.load(); }

OS_EXTERN_C void OsAdvanceTestClock(uint32_t ms) {
    if (!g_testClock.load()) return;
    uint64_t target = g_testNow.load() + ms;
    TimerQueue& q = TQ();
    // Step through the due times so periodic callbacks run once per period, in order.
    for (;;) {
        std::unique_lock lk(q.lock);
        uint64_t next = UINT64_MAX;
        for (auto& [id, t] : q.timers)
            if (!t.running) next = std::min(next, t.due);
        if (next > target) break;
        if (next > g_testNow.load()) g_testNow = next;
        q.RunOne(lk, g_testNow.load());
    }
    g_testNow = target;
    std::lock_guard lock(S().lock);
    WakeAll();
}
