// Window and thread timers on the real window system, the tick count, and
// the test clock this window system does not have.
//
// A timer with a procedure is set with this module's trampoline, which
// finds the procedure in a table by window and id and calls it inside the
// exception guard: the system calls timer procedures from DispatchMessage
// of whichever loop runs on the thread.
//
// Threads: any thread sets and kills; the trampoline runs on the timer's
// thread. One lock inside, never held while a procedure runs.
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/timer.h"

using namespace os::win32;

static_assert(sizeof(OsTimerProc) == sizeof(TIMERPROC), "timer procedures have the system's shape");

namespace {

// Window timers by (window, id); thread timers by (null, id, thread).
using Key = std::tuple<HWND, UINT_PTR, DWORD>;

struct Entry {
    OsTimerProc proc;
    DWORD thread; // the thread it fires on
};

struct Timers {
    std::mutex lock;
    std::map<Key, Entry> procs;
};

Timers& T() {
    static Timers* t = new Timers; // outlives every static destructor
    return *t;
}

Key KeyOf(HWND window, UINT_PTR id, DWORD thread) { return Key{window, id, window ? 0 : thread}; }

void CALLBACK Trampoline(HWND window, UINT message, UINT_PTR id, DWORD time) {
    OsTimerProc proc = nullptr;
    {
        Timers& t = T();
        std::lock_guard lock(t.lock);
        auto it = t.procs.find(KeyOf(window, id, GetCurrentThreadId()));
        if (it != t.procs.end()) proc = it->second.proc;
    }
    if (!proc) return; // killed while its WM_TIMER waited
    WmGuard("timer procedure", 0, [&] {
        proc(FromHwnd(window), message, id, time);
        return 0;
    });
}

} // namespace

OS_EXTERN_C uintptr_t OsSetTimer(OsHWND window, uintptr_t id, uint32_t elapseMs, OsTimerProc proc) {
    HWND w = ToHwnd(window);
    if (w && !IsWindow(w)) {
        SetLastError(OS_ERROR_INVALID_HANDLE);
        return 0;
    }
    if (elapseMs < 1) elapseMs = 1;
    Timers& t = T();
    // Held across SetTimer: a window timer set from another thread must not
    // fire on the window's thread before its procedure is in the table.
    std::lock_guard lock(t.lock);
    const UINT_PTR made = SetTimer(w, w ? id : 0, elapseMs, proc ? Trampoline : nullptr);
    if (!made) return 0;
    const UINT_PTR timerId = w ? id : made;
    const Key key = KeyOf(w, timerId, GetCurrentThreadId());
    if (proc)
        t.procs[key] = Entry{proc, w ? GetWindowThreadProcessId(w, nullptr) : GetCurrentThreadId()};
    else
        t.procs.erase(key);
    return timerId;
}

OS_EXTERN_C bool OsKillTimer(OsHWND window, uintptr_t id) {
    HWND w = ToHwnd(window);
    if (!KillTimer(w, id)) return false;
    Timers& t = T();
    std::lock_guard lock(t.lock);
    t.procs.erase(KeyOf(w, id, GetCurrentThreadId()));
    return true;
}

OS_EXTERN_C uint32_t OsGetTickCount(void) { return GetTickCount(); }
OS_EXTERN_C uint64_t OsGetTickCount64(void) { return GetTickCount64(); }

// The real clock only: a virtual one would have to reach every module's
// copy of the window system and the system's own timers. Tests that need it
// skip on OS_WSF_VIRTUAL_CLOCK.
OS_EXTERN_C void OsUseTestClock(bool, uint64_t) {}
OS_EXTERN_C bool OsIsTestClock(void) { return false; }
OS_EXTERN_C void OsAdvanceTestClock(uint32_t) {}

namespace os::win32 {

void WmForgetWindowTimers(HWND window) {
    // The system kills a window's timers with it.
    Timers& t = T();
    std::lock_guard lock(t.lock);
    for (auto it = t.procs.begin(); it != t.procs.end();)
        it = std::get<0>(it->first) == window ? t.procs.erase(it) : std::next(it);
}

int WmRemoveModuleTimers(HMODULE module) {
    int removed = 0;
    const DWORD self = GetCurrentThreadId();
    // Every timer of this table calls this module's trampoline: when this
    // module goes, so do they all, whoever's procedure they call.
    const bool ours = WmInModule(reinterpret_cast<const void*>(&Trampoline), module);
    std::vector<Key> going;
    {
        Timers& t = T();
        std::lock_guard lock(t.lock);
        for (const auto& [key, entry] : t.procs)
            if (entry.thread == self && (ours || WmInModule(reinterpret_cast<const void*>(entry.proc), module)))
                going.push_back(key);
        for (const Key& key : going) {
            if (KillTimer(std::get<0>(key), std::get<1>(key))) ++removed;
            t.procs.erase(key);
        }
    }
    return removed + WmRemoveModuleQueueTimers(module);
}

} // namespace os::win32
