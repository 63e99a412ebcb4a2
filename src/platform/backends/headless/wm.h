// Internal state of the headless window manager, shared by its modules.
//
// One mutex (State::lock) guards every field below. No window procedure,
// hook or timer callback is ever called with it held.
#pragma once

#include <pixman.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hook.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/timer_queue.h"

namespace wm {

struct Class {
    OsWndClass info{};
    std::u16string name;
};

struct Window {
    uint32_t id = 0;
    uint32_t thread = 0;
    std::shared_ptr<Class> cls;
    OsWndProc proc = nullptr;
    uint32_t style = 0, exStyle = 0;
    intptr_t userData = 0, ctrlId = 0;
    std::u16string text;
    Window* parent = nullptr;      // child windows only
    Window* owner = nullptr;       // owned top-level windows
    std::vector<Window*> children; // z-order, topmost first
    bool messageOnly = false;
    bool destroying = false, destroyed = false;
    bool created = false;     // WM_CREATE answered
    OsRect rect{};            // window rectangle: parent client coordinates, screen for top-level
    OsRect client{};          // client rectangle in window coordinates
    pixman_region32_t update; // client coordinates
    bool erase = false, ncPaint = false, redraw = true;
    // Layered windows: constant opacity and per-pixel alpha.
    uint8_t alpha = 255;
    bool perPixel = false;
    // Backing store of a top-level window: window-sized 32-bit pixels.
    std::vector<uint32_t> pixels;
    int32_t pw = 0, ph = 0;
    pixman_region32_t* shape = nullptr; // window region, window coordinates
    OsHCURSOR cursor = nullptr;
    uint32_t colorKey = 0, layeredFlags = 0;
    OsPoint maxPosition{}; // placement: where the window goes when maximised
    bool glass = false;    // frame extended into the client area
    OsRect glassMargins{}; // left, top, right, bottom widths; -1 all: whole window

    Window() { pixman_region32_init(&update); }
    ~Window() {
        pixman_region32_fini(&update);
        if (shape) {
            pixman_region32_fini(shape);
            delete shape;
        }
    }
};
using WindowPtr = std::shared_ptr<Window>;

struct SentItem {
    WindowPtr target;
    uint32_t message;
    OsWPARAM wParam;
    OsLPARAM lParam;
    OsLRESULT result = 0;
    bool done = false;
    uint32_t sender = 0;
};

struct Hook {
    uint32_t serial;
    int32_t kind;
    OsHookProc proc;
};

// A posted message with the extra information its input carried.
struct Posted : OsMsg {
    OsLPARAM extra = 0;
    Posted(const OsMsg& m, OsLPARAM e = 0) : OsMsg(m), extra(e) {}
};

struct ThreadQueue {
    uint32_t id = 0;
    std::deque<Posted> posted;
    std::deque<SentItem*> sent;
    std::condition_variable cv;
    bool quit = false;
    int32_t quitCode = 0;
    uint64_t wake = 0;               // bumped whenever something arrives
    std::vector<Hook> hooks;         // newest last
    std::vector<SentItem*> handling; // cross-thread sends being handled
    uint32_t lastTime = 0;
    OsLPARAM lastExtra = 0;
    bool alive = true;
};
using QueuePtr = std::shared_ptr<ThreadQueue>;

struct Timer {
    uint32_t thread;
    uint32_t window; // 0: thread timer
    uintptr_t id;
    uint32_t elapse;
    uint64_t due;
    OsTimerProc proc;
};

struct State {
    std::mutex lock;
    std::map<std::u16string, std::shared_ptr<Class>> classes; // lower-case names
    std::map<uint32_t, WindowPtr> windows;                    // creation order
    std::vector<Window*> topLevels;                           // z-order, topmost first
    std::map<uint32_t, QueuePtr> queues;
    std::vector<Timer> timers;
    uintptr_t nextThreadTimer = 0x7F00;
    uint32_t nextWindowId = 0x10000;
    uint32_t nextHookSerial = 1;
    std::condition_variable timerCv; // wakes the timer-queue thread
};

State& S();

// The caller's thread id and queue (created on first use). Lock held.
uint32_t ThreadId();
ThreadQueue& MyQueue();
ThreadQueue* QueueOf(uint32_t thread);
void Wake(ThreadQueue& q);
void WakeAll();

inline OsHWND Handle(const Window* w) { return w ? (OsHWND)(uintptr_t)w->id : nullptr; }
// Live window for a handle, or null (sets OS_ERROR_INVALID_HANDLE). Lock held.
Window* Find(OsHWND h);
WindowPtr FindPtr(OsHWND h);

// Calls the procedure outside the lock with the dispatch boundary's guard.
OsLRESULT CallProc(const WindowPtr& w, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);
// Send from the owning thread or across threads. Lock NOT held.
OsLRESULT Send(const WindowPtr& w, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);
// Report of an exception at the dispatch boundary.
void ReportException(const char* where, const char* what);

// Geometry helpers (lock held).
OsPoint ClientOrigin(const Window* w); // client (0,0) in screen coordinates
OsRect ScreenRect(const Window* w);    // window rectangle in screen coordinates
Window* Root(Window* w);               // top-level ancestor (itself when top-level)
bool Visible(const Window* w);         // window and ancestors visible
bool IsDescendant(const Window* ancestor, const Window* w);
uint64_t NowMs();
uint64_t TestNowMs(); // virtual time of the test clock
uint32_t Now32();

// Painting hooks used by window management (lock held).
void InvalidateScreenArea(const OsRect& screen, const Window* except);
void InvalidateWindowRect(Window* w, const OsRect* clientRect, bool erase, bool children);
// The whole window, its frame and all its children need painting (shown,
// sized, reparented). Lock held.
void InvalidateWhole(Window* w);
void EnsureBackingStore(Window* w);
// Copies a child window's pixels in its root's backing store from its
// current place to newRect (parent client coordinates). Lock held.
void MoveChildPixels(Window* w, const OsRect& newRect);
// Visible part of the window (client or whole window) in root-window
// coordinates, clipped by ancestors, siblings and children as the styles
// say. Lock held.
void VisibleRegion(const Window* w, bool client, pixman_region32_t* out);
// Offset of the window's client (or window) origin inside its root window.
OsPoint RootOffset(const Window* w, bool client);
// The deepest visible window under a screen point whose hit test is not
// transparent; skip lists windows to pass over. Lock held.
Window* HitCandidate(OsPoint screen, const std::vector<Window*>* skip);
// Work area of the monitor nearest to a point. Lock held.
OsRect WorkAreaAt(OsPoint p);
// Activation queries (lock held).
bool IsActiveWindow(const Window* w);
bool ActiveWindowSet();
// Drops input state (capture, focus, hover) that refers to w. Lock held.
void ForgetInput(Window* w);
// Cursor position in screen coordinates. Lock held.
OsPoint CursorPos();
// Removes every window of a thread that ended. Lock held.
void DropThreadWindows(uint32_t thread);
// The timer-queue timers whose callback the predicate accepts. Lock NOT
// held (the queue has its own).
std::vector<OsHTIMER> QueueTimersWhere(bool (*callbackIn)(const void* callback, void* context), void* context);
// Kills the window's timers. Lock held.
void KillWindowTimers(uint32_t window);
// Due timer for the queue, moves it forward when remove. Lock held.
bool TakeDueTimer(ThreadQueue& q, OsHWND filter, uint32_t min, uint32_t max, bool remove, OsMsg* out);
// Earliest due time (ms) of the thread's timers, or UINT64_MAX. Lock held.
uint64_t NextTimerDue(uint32_t thread);
// Hover tracking step made up by message retrieval. Lock held.
bool TakeHover(ThreadQueue& q, bool remove, OsMsg* out);
// Keeps the key state GetKeyState reports in step with retrieved messages. Lock held.
void NoteRetrieved(const OsMsg& m);
uint64_t NextHoverDue(uint32_t thread);
// Touch state (lock held): the digitizer metrics; forgetting a destroyed window.
int32_t DigitizerMetric(bool maxTouches);
void ForgetTouch(uint32_t window);
// Desktop state (lock held): composition on, glass margins of a window.
bool CompositionOn();

} // namespace wm
