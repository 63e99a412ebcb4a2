// Timer-queue timers on the system's timer queue, and the multimedia timer
// resolution requests.
//
// Callbacks run on the system's pool threads through a trampoline that
// guards them and marks the thread as inside that timer's callback, so a
// deletion from the callback itself does not wait for itself. The system
// is handed a number, never a pointer, so a run that starts after its
// timer was deleted finds nothing and returns.
//
// Threads: any thread. A deletion waits for a run under way (except from
// inside it): never delete under the loader lock while a run may wait for
// it.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/timer_queue.h"

using namespace os::win32;

namespace {

struct QueueTimer {
    HANDLE handle = nullptr;
    OsTimerQueueCallback callback;
    void* context;
};

struct Queue {
    std::mutex lock;
    std::map<uintptr_t, QueueTimer> timers;
    uintptr_t next = 1;
};

Queue& Q() {
    static Queue* q = new Queue; // outlives every static destructor
    return *q;
}

// The timer whose callback this thread is running, 0 outside callbacks.
thread_local uintptr_t t_running = 0;

void CALLBACK Trampoline(void* parameter, BOOLEAN fired) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(parameter);
    OsTimerQueueCallback callback = nullptr;
    void* context = nullptr;
    {
        Queue& q = Q();
        std::lock_guard lock(q.lock);
        auto it = q.timers.find(id);
        if (it == q.timers.end()) return; // deleted from its own callback, a run was still queued
        callback = it->second.callback;
        context = it->second.context;
    }
    const uintptr_t outer = t_running;
    t_running = id;
    WmGuard("timer-queue callback", 0, [&] {
        callback(context, fired != 0);
        return 0;
    });
    t_running = outer;
}

bool Delete(uintptr_t id) {
    HANDLE handle;
    {
        Queue& q = Q();
        std::lock_guard lock(q.lock);
        auto it = q.timers.find(id);
        if (it == q.timers.end()) {
            SetLastError(OS_ERROR_INVALID_HANDLE);
            return false;
        }
        handle = it->second.handle;
        q.timers.erase(it);
    }
    // From inside its own callback: marked for deletion, no wait (the
    // system would wait for the very run that asks). Otherwise the call
    // returns once a run under way has returned. ERROR_IO_PENDING only
    // says that a run was under way.
    const bool own = t_running == id;
    if (!DeleteTimerQueueTimer(nullptr, handle, own ? nullptr : INVALID_HANDLE_VALUE) &&
        GetLastError() != ERROR_IO_PENDING)
        return false;
    return true;
}

} // namespace

OS_EXTERN_C OsHTIMER OsCreateTimerQueueTimer(OsTimerQueueCallback callback, void* context, uint32_t dueMs,
                                             uint32_t periodMs) {
    if (!callback) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Queue& q = Q();
    // Held across the creation: a short due time must not find the timer
    // missing from the table.
    std::lock_guard lock(q.lock);
    const uintptr_t id = q.next++;
    HANDLE handle = nullptr;
    if (!CreateTimerQueueTimer(&handle, nullptr, Trampoline, reinterpret_cast<void*>(id), dueMs, periodMs,
                               WT_EXECUTEDEFAULT))
        return nullptr;
    q.timers[id] = QueueTimer{handle, callback, context};
    return reinterpret_cast<OsHTIMER>(id);
}

OS_EXTERN_C bool OsChangeTimerQueueTimer(OsHTIMER timer, uint32_t dueMs, uint32_t periodMs) {
    Queue& q = Q();
    std::lock_guard lock(q.lock);
    auto it = q.timers.find(reinterpret_cast<uintptr_t>(timer));
    if (it == q.timers.end()) {
        SetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    return ChangeTimerQueueTimer(nullptr, it->second.handle, dueMs, periodMs);
}

OS_EXTERN_C bool OsDeleteTimerQueueTimer(OsHTIMER timer) { return Delete(reinterpret_cast<uintptr_t>(timer)); }

namespace os::win32 {

int WmRemoveModuleQueueTimers(HMODULE module) {
    // The system calls this module's trampoline for every timer here.
    const bool ours = WmInModule(reinterpret_cast<const void*>(&Trampoline), module);
    std::vector<uintptr_t> going;
    {
        Queue& q = Q();
        std::lock_guard lock(q.lock);
        for (const auto& [id, t] : q.timers)
            if (ours || WmInModule(reinterpret_cast<const void*>(t.callback), module)) going.push_back(id);
    }
    int removed = 0;
    for (uintptr_t id : going)
        if (Delete(id)) ++removed;
    return removed;
}

} // namespace os::win32

// --- Multimedia timer resolution ----------------------------------------------------

namespace {
constexpr uint32_t kMinPeriod = 1, kMaxPeriod = 1000;
constexpr uint32_t kNoCanDo = 97; // TIMERR_NOCANDO
std::atomic<uint32_t> g_periodRequests{0};
// Outstanding requests per period, as this module made them.
std::atomic<uint32_t> g_periodsHeld[kMaxPeriod + 1];
} // namespace

OS_EXTERN_C uint32_t OsTimeBeginPeriod(uint32_t ms) {
    if (ms < kMinPeriod || ms > kMaxPeriod) return kNoCanDo;
    const MMRESULT r = timeBeginPeriod(ms);
    if (r != TIMERR_NOERROR) return r;
    ++g_periodRequests;
    ++g_periodsHeld[ms];
    return 0;
}

OS_EXTERN_C uint32_t OsTimeEndPeriod(uint32_t ms) {
    if (ms < kMinPeriod || ms > kMaxPeriod) return kNoCanDo;
    uint32_t held = g_periodsHeld[ms].load();
    do {
        if (held == 0) return kNoCanDo; // ending a period this module never began
    } while (!g_periodsHeld[ms].compare_exchange_weak(held, held - 1));
    --g_periodRequests;
    timeEndPeriod(ms);
    return 0;
}

OS_EXTERN_C bool OsTimeGetDevCaps(uint32_t* periodMin, uint32_t* periodMax) {
    if (!periodMin || !periodMax) return false;
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) return false;
    // What OsTimeBeginPeriod accepts of the system's range.
    *periodMin = std::max<uint32_t>(caps.wPeriodMin, kMinPeriod);
    *periodMax = std::min<uint32_t>(caps.wPeriodMax, kMaxPeriod);
    return true;
}

OS_EXTERN_C uint32_t OsGetTimerPeriodRequests(uint32_t ms) { return ms <= kMaxPeriod ? g_periodsHeld[ms].load() : 0; }

OS_EXTERN_C uint32_t OsGetTimerResolutionRequests(void) { return g_periodRequests.load(); }
