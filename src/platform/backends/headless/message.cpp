// Message queues per thread: post, send (direct and cross-thread), peek,
// get, wait, dispatch, quit, thread hooks and the test pump.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/debug.h"
#include "platform/input.h"
#include "platform/utf.h"

namespace wm {

State& S() {
    // Never destroyed: windows may outlive static destruction order.
    static State* state = new State;
    return *state;
}

namespace {
std::atomic<uint32_t> g_nextThread{1};

// The window-system id of each thread that has one, by the thread. The
// thread-exit destructor looks its id up here instead of reading thread-local
// storage: with emulated TLS (the mingw-w64 build) the thread's variables may
// already be freed when the destructors of thread_local objects run.
// Locked by g_idLock, taken after S().lock when both are held.
std::mutex g_idLock;
std::map<std::thread::id, uint32_t>& ThreadIds() {
    static auto* ids = new std::map<std::thread::id, uint32_t>; // never destroyed, as S()
    return *ids;
}

// Removes the thread's queue when the thread ends; pending sends to it are
// answered with 0 so that no sender waits forever.
struct ThreadExit {
    bool armed = false;
    ~ThreadExit() {
        State& s = S();
        std::lock_guard lock(s.lock);
        uint32_t id = 0;
        {
            std::lock_guard idLock(g_idLock);
            auto known = ThreadIds().find(std::this_thread::get_id());
            if (known == ThreadIds().end()) return;
            id = known->second;
            ThreadIds().erase(known);
        }
        auto it = s.queues.find(id);
        if (it != s.queues.end()) {
            for (SentItem* item : it->second->sent) {
                item->done = true;
                if (ThreadQueue* q = QueueOf(item->sender)) Wake(*q);
            }
            it->second->sent.clear();
            it->second->alive = false;
            s.queues.erase(it);
        }
        DropThreadWindows(id);
    }
};
thread_local ThreadExit t_exit;
thread_local uint32_t t_id = 0;
} // namespace

uint32_t ThreadId() {
    if (!t_id) {
        t_id = g_nextThread++;
        t_exit.armed = true; // constructs it, so that its destructor runs at the thread's end
        std::lock_guard lock(g_idLock);
        ThreadIds()[std::this_thread::get_id()] = t_id;
    }
    return t_id;
}

ThreadQueue& MyQueue() {
    State& s = S();
    uint32_t id = ThreadId();
    auto& q = s.queues[id];
    if (!q) {
        q = std::make_shared<ThreadQueue>();
        q->id = id;
    }
    return *q;
}

ThreadQueue* QueueOf(uint32_t thread) {
    auto it = S().queues.find(thread);
    return it == S().queues.end() ? nullptr : it->second.get();
}

void Wake(ThreadQueue& q) {
    ++q.wake;
    q.cv.notify_all();
}

void WakeAll() {
    for (auto& [id, q] : S().queues) Wake(*q);
}

Window* Find(OsHWND h) {
    auto it = S().windows.find(uint32_t(uintptr_t(h)));
    if (!h || it == S().windows.end() || it->second->destroyed) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

WindowPtr FindPtr(OsHWND h) {
    auto it = S().windows.find(uint32_t(uintptr_t(h)));
    if (!h || it == S().windows.end() || it->second->destroyed) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

void ReportException(const char* where, const char* what) {
    std::string text = std::string("Exception in ") + where + ": " + what;
    OsOutputDebugString(os::ToUtf16(text).c_str());
}

OsLRESULT CallProc(const WindowPtr& w, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    OsWndProc proc;
    {
        std::lock_guard lock(S().lock);
        // A dead window hears nothing (it is marked so once its WM_NCDESTROY was handled).
        if (w->destroyed && message != OS_WM_NCDESTROY) return 0;
        proc = w->proc;
    }
    if (!proc) return 0;
    return OsCallWindowProc(proc, Handle(w.get()), message, wParam, lParam);
}

static OsLRESULT RunHooks(int32_t kind, OsWPARAM wParam, OsLPARAM lParam);
// Window-procedure hooks installed in the process; a plain load keeps sends cheap while there are none.
static std::atomic<int32_t> g_callWndProcHooks{0};

// A sent message: the thread's window-procedure hooks see it first.
static OsLRESULT CallSentProc(const WindowPtr& w, uint32_t message, OsWPARAM wParam, OsLPARAM lParam, bool foreign) {
    if (g_callWndProcHooks.load(std::memory_order_relaxed) > 0) {
        OsCwpStruct cwp{lParam, wParam, message, Handle(w.get())};
        RunHooks(OS_WH_CALLWNDPROC, foreign ? 1 : 0, OsLPARAM(&cwp));
    }
    return CallProc(w, message, wParam, lParam);
}

// Handles every message sent to the calling thread from other threads.
static void ServeSent(std::unique_lock<std::mutex>& lk, ThreadQueue& q) {
    while (!q.sent.empty()) {
        SentItem* item = q.sent.front();
        q.sent.pop_front();
        q.handling.push_back(item);
        lk.unlock();
        OsLRESULT r = CallSentProc(item->target, item->message, item->wParam, item->lParam, true);
        lk.lock();
        q.handling.erase(std::find(q.handling.begin(), q.handling.end(), item));
        if (!item->done) {
            item->result = r;
            item->done = true;
            if (ThreadQueue* sender = QueueOf(item->sender)) Wake(*sender);
        }
    }
}

OsLRESULT Send(const WindowPtr& w, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    if (!w) return 0;
    std::unique_lock lk(S().lock);
    uint32_t me = ThreadId();
    if (w->destroyed) return 0;
    if (w->thread == me) {
        lk.unlock();
        return CallSentProc(w, message, wParam, lParam, false);
    }
    ThreadQueue* target = QueueOf(w->thread);
    if (!target) return 0;
    SentItem item{w, message, wParam, lParam, 0, false, me};
    target->sent.push_back(&item);
    Wake(*target);
    ThreadQueue& mine = MyQueue();
    while (!item.done) {
        ServeSent(lk, mine);
        if (item.done) break;
        uint64_t seen = mine.wake;
        mine.cv.wait(lk, [&] { return item.done || mine.wake != seen; });
    }
    return item.result;
}

static bool InRange(uint32_t m, uint32_t min, uint32_t max) { return (min == 0 && max == 0) || (m >= min && m <= max); }

static bool WindowMatches(OsHWND h, OsHWND filter) {
    if (!filter) return true;
    if (h == filter) return true;
    Window* f = Find(filter);
    Window* w = h ? Find(h) : nullptr;
    return f && w && IsDescendant(f, w);
}

// Update-region paint made up for the queue. Lock held.
static bool TakePaint(ThreadQueue& q, OsHWND filter, uint32_t min, uint32_t max, OsMsg* out) {
    if (!InRange(OS_WM_PAINT, min, max)) return false;
    for (auto& [id, w] : S().windows) {
        if (w->thread != q.id || w->destroyed || !w->created) continue;
        if (!Visible(w.get())) continue; // painted once shown (the update region waits)
        if (!w->ncPaint && !pixman_region32_not_empty(&w->update)) continue;
        if ((w->exStyle & OS_WS_EX_LAYERED) && w->perPixel) continue; // its picture comes from the update call
        if (!WindowMatches(Handle(w.get()), filter)) continue;
        *out = OsMsg{Handle(w.get()), OS_WM_PAINT, 0, 0, Now32(), {}};
        return true;
    }
    return false;
}

static bool IsMouse(uint32_t m) {
    return (m >= OS_WM_MOUSEMOVE && m <= OS_WM_MOUSEHWHEEL) || (m >= OS_WM_NCMOUSEMOVE && m <= 0xA9);
}
static bool IsKey(uint32_t m) {
    return m == OS_WM_KEYDOWN || m == OS_WM_KEYUP || m == OS_WM_SYSKEYDOWN || m == OS_WM_SYSKEYUP;
}

// Runs the thread's hooks of a kind, newest first. Lock NOT held.
static OsLRESULT RunHooks(int32_t kind, OsWPARAM wParam, OsLPARAM lParam);

// Core of peek and get.
static bool Fetch(OsMsg* out, OsHWND filter, uint32_t min, uint32_t max, uint32_t remove, bool wait) {
    State& s = S();
    std::unique_lock lk(s.lock);
    ThreadQueue& q = MyQueue();
    for (;;) {
        ServeSent(lk, q);
        bool found = false;
        for (auto it = q.posted.begin(); it != q.posted.end();) {
            if (it->hwnd && !Find(it->hwnd)) {
                it = q.posted.erase(it); // its window was destroyed: dropped
                continue;
            }
            if (!InRange(it->message, min, max) || !WindowMatches(it->hwnd, filter)) {
                ++it;
                continue;
            }
            *out = *it;
            OsLPARAM extra = it->extra;
            if (remove & OS_PM_REMOVE) {
                q.posted.erase(it);
                q.lastExtra = extra;
            }
            found = true;
            break;
        }
        // A quit request is returned whatever the filter says, as the
        // system does: a filtered purge loop must see it to keep it.
        if (!found && q.quit) {
            *out = OsMsg{nullptr, OS_WM_QUIT, OsWPARAM(q.quitCode), 0, Now32(), {}};
            if (remove & OS_PM_REMOVE) q.quit = false;
            return true;
        }
        if (!found && (remove & OS_PM_REMOVE)) q.lastExtra = 0;
        if (!found)
            found = TakeHover(q, remove & OS_PM_REMOVE, out) || TakePaint(q, filter, min, max, out) ||
                    TakeDueTimer(q, filter, min, max, remove & OS_PM_REMOVE, out);
        if (found) {
            q.lastTime = out->time;
            if ((remove & OS_PM_REMOVE) && (IsMouse(out->message) || IsKey(out->message)) && !q.hooks.empty()) {
                lk.unlock();
                OsLRESULT drop;
                if (IsMouse(out->message)) {
                    OsMouseHookStruct info{out->pt, out->hwnd, 1, 0};
                    drop = RunHooks(OS_WH_MOUSE, out->message, OsLPARAM(&info));
                } else {
                    uint32_t up = (out->message == OS_WM_KEYUP || out->message == OS_WM_SYSKEYUP);
                    drop = RunHooks(OS_WH_KEYBOARD, out->wParam, OsLPARAM(uint32_t(out->lParam) | (up << 31)));
                }
                lk.lock();
                if (drop) continue;
            }
            if (remove & OS_PM_REMOVE) NoteRetrieved(*out);
            return true;
        }
        if (!wait) return false;
        uint64_t seen = q.wake;
        uint64_t due = std::min(NextTimerDue(q.id), NextHoverDue(q.id));
        if (due != UINT64_MAX && !OsIsTestClock()) {
            uint64_t now = NowMs();
            if (due > now) q.cv.wait_for(lk, std::chrono::milliseconds(due - now), [&] { return q.wake != seen; });
        } else {
            q.cv.wait(lk, [&] { return q.wake != seen; });
        }
    }
}

struct HookSlot {
    OsHHOOK handle;
    OsHookProc proc;
};
thread_local std::vector<HookSlot>* t_hookChain = nullptr;
thread_local size_t t_hookPos = 0;

static OsLRESULT RunHooks(int32_t kind, OsWPARAM wParam, OsLPARAM lParam) {
    std::vector<HookSlot> chain;
    {
        std::lock_guard lock(S().lock);
        for (auto it = MyQueue().hooks.rbegin(); it != MyQueue().hooks.rend(); ++it)
            if (it->kind == kind) chain.push_back({(OsHHOOK)(uintptr_t)it->serial, it->proc});
    }
    if (chain.empty()) return 0;
    auto* savedChain = t_hookChain;
    size_t savedPos = t_hookPos;
    t_hookChain = &chain;
    t_hookPos = 0;
    OsLRESULT r = 0;
    try {
        r = chain[0].proc(OS_HC_ACTION, wParam, lParam);
    } catch (const std::exception& e) { ReportException("hook procedure", e.what()); } catch (...) {
        ReportException("hook procedure", "unknown exception");
    }
    t_hookChain = savedChain;
    t_hookPos = savedPos;
    return r;
}

} // namespace wm

using namespace wm;

OS_EXTERN_C uint32_t OsGetCurrentThreadId(void) { return ThreadId(); }

namespace {
std::atomic<uint32_t> g_failPosts{0};
}

OS_EXTERN_C void OsTestFailPosts(uint32_t count) { g_failPosts.store(count); }

OS_EXTERN_C bool OsPostMessage(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    for (uint32_t n = g_failPosts.load(); n > 0;)
        if (g_failPosts.compare_exchange_weak(n, n - 1)) return false;
    State& s = S();
    std::lock_guard lock(s.lock);
    ThreadQueue* q;
    if (!window) {
        q = &MyQueue();
    } else {
        Window* w = Find(window);
        if (!w) return false;
        q = QueueOf(w->thread);
        if (!q) return false;
    }
    q->posted.push_back(OsMsg{window, message, wParam, lParam, Now32(), CursorPos()});
    Wake(*q);
    return true;
}

OS_EXTERN_C bool OsPostThreadMessage(uint32_t threadId, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    std::lock_guard lock(S().lock);
    ThreadQueue* q = threadId == ThreadId() ? &MyQueue() : QueueOf(threadId);
    if (!q) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    q->posted.push_back(OsMsg{nullptr, message, wParam, lParam, Now32(), {}});
    Wake(*q);
    return true;
}

OS_EXTERN_C OsLRESULT OsSendMessage(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
    }
    return w ? Send(w, message, wParam, lParam) : 0;
}

OS_EXTERN_C void OsPostQuitMessage(int32_t exitCode) {
    std::lock_guard lock(S().lock);
    ThreadQueue& q = MyQueue();
    q.quit = true;
    q.quitCode = exitCode;
    Wake(q);
}

OS_EXTERN_C bool OsPeekMessage(OsMsg* msg, OsHWND filter, uint32_t min, uint32_t max, uint32_t remove) {
    if (!msg) return false;
    if (filter) {
        std::lock_guard lock(S().lock);
        if (!Find(filter)) return false;
    }
    return Fetch(msg, filter, min, max, remove, false);
}

OS_EXTERN_C int32_t OsGetMessage(OsMsg* msg, OsHWND filter, uint32_t min, uint32_t max) {
    if (!msg) return -1;
    if (filter) {
        std::lock_guard lock(S().lock);
        if (!Find(filter)) return -1;
    }
    Fetch(msg, filter, min, max, OS_PM_REMOVE, true);
    return msg->message == OS_WM_QUIT ? 0 : 1;
}

OS_EXTERN_C bool OsWaitMessage(void) {
    OsMsg msg;
    Fetch(&msg, nullptr, 0, 0, OS_PM_NOREMOVE, true);
    return true;
}

OS_EXTERN_C bool OsTranslateMessage(const OsMsg* msg) {
    if (!msg || msg->message != OS_WM_KEYDOWN) return false;
    char16_t ch = OsVirtualKeyToChar(uint32_t(msg->wParam));
    if (!ch) return false;
    // The character is retrieved next, before any input queued behind the key.
    std::lock_guard lock(S().lock);
    Window* w = Find(msg->hwnd);
    if (!w) return false;
    ThreadQueue* q = QueueOf(w->thread);
    if (!q) return false;
    q->posted.push_front(OsMsg{msg->hwnd, OS_WM_CHAR, ch, msg->lParam, msg->time, msg->pt});
    Wake(*q);
    return true;
}

OS_EXTERN_C OsLRESULT OsDispatchMessage(const OsMsg* msg) {
    if (!msg) return 0;
    // A timer with a procedure is dispatched to it also when it belongs to
    // the thread rather than a window (a null window), as the system does.
    if (msg->message == OS_WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<OsTimerProc>(msg->lParam);
        try {
            proc(msg->hwnd, msg->message, uintptr_t(msg->wParam), msg->time);
        } catch (const std::exception& e) { ReportException("timer procedure", e.what()); } catch (...) {
            ReportException("timer procedure", "unknown exception");
        }
        return 0;
    }
    if (!msg->hwnd) return 0;
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(msg->hwnd);
        if (w && w->thread != ThreadId()) return 0; // only the owner thread dispatches
    }
    return w ? CallProc(w, msg->message, msg->wParam, msg->lParam) : 0;
}

OS_EXTERN_C OsLRESULT OsCallWindowProc(OsWndProc proc, OsHWND window, uint32_t message, OsWPARAM wParam,
                                       OsLPARAM lParam) {
    if (!proc) return 0;
    try {
        return proc(window, message, wParam, lParam);
    } catch (const std::exception& e) { ReportException("window procedure", e.what()); } catch (...) {
        ReportException("window procedure", "unknown exception");
    }
    return 0;
}

OS_EXTERN_C bool OsInSendMessage(void) {
    std::lock_guard lock(S().lock);
    return !MyQueue().handling.empty();
}

OS_EXTERN_C bool OsReplyMessage(OsLRESULT result) {
    std::lock_guard lock(S().lock);
    ThreadQueue& q = MyQueue();
    if (q.handling.empty() || q.handling.back()->done) return false;
    SentItem* item = q.handling.back();
    item->result = result;
    item->done = true;
    if (ThreadQueue* sender = QueueOf(item->sender)) Wake(*sender);
    return true;
}

OS_EXTERN_C uint32_t OsGetMessageTime(void) {
    std::lock_guard lock(S().lock);
    return MyQueue().lastTime;
}

OS_EXTERN_C OsLPARAM OsGetMessageExtraInfo(void) {
    std::lock_guard lock(S().lock);
    return MyQueue().lastExtra;
}

OS_EXTERN_C uint32_t OsPumpMessages(uint32_t limit, int32_t* quitCode) {
    if (!limit) limit = 1000000;
    uint32_t count = 0;
    OsMsg msg;
    while (count < limit && OsPeekMessage(&msg, nullptr, 0, 0, OS_PM_NOREMOVE)) {
        if (msg.message == OS_WM_QUIT) {
            if (quitCode) *quitCode = int32_t(msg.wParam);
            break;
        }
        if (!OsPeekMessage(&msg, nullptr, 0, 0, OS_PM_REMOVE)) break;
        OsTranslateMessage(&msg);
        OsDispatchMessage(&msg);
        ++count;
    }
    return count;
}

OS_EXTERN_C OsHHOOK OsSetWindowsHookEx(int32_t kind, OsHookProc proc, uint32_t threadId) {
    if (!proc || (kind != OS_WH_MOUSE && kind != OS_WH_KEYBOARD && kind != OS_WH_CALLWNDPROC)) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(S().lock);
    if (threadId && threadId != ThreadId()) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint32_t serial = S().nextHookSerial++;
    MyQueue().hooks.push_back(Hook{serial, kind, proc});
    if (kind == OS_WH_CALLWNDPROC) g_callWndProcHooks.fetch_add(1);
    return (OsHHOOK)(uintptr_t)serial;
}

OS_EXTERN_C bool OsUnhookWindowsHookEx(OsHHOOK hook) {
    std::lock_guard lock(S().lock);
    for (auto& [id, q] : S().queues) {
        auto it = std::find_if(q->hooks.begin(), q->hooks.end(),
                               [&](const Hook& h) { return h.serial == uint32_t(uintptr_t(hook)); });
        if (it != q->hooks.end()) {
            if (it->kind == OS_WH_CALLWNDPROC) g_callWndProcHooks.fetch_sub(1);
            q->hooks.erase(it);
            return true;
        }
    }
    OsSetLastError(OS_ERROR_INVALID_HANDLE);
    return false;
}

OS_EXTERN_C OsLRESULT OsCallNextHookEx(OsHHOOK hook, int32_t code, OsWPARAM wParam, OsLPARAM lParam) {
    if (!t_hookChain) return 0;
    size_t next = t_hookPos + 1;
    if (next >= t_hookChain->size()) return 0;
    size_t saved = t_hookPos;
    t_hookPos = next;
    OsLRESULT r = (*t_hookChain)[next].proc(code, wParam, lParam);
    t_hookPos = saved;
    return r;
}
