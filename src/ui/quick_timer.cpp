#include "ui/quick_timer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/message.h"

namespace {

OsHWND gWindow = nullptr;
// A tick message's tag no timer has: where a stop's purge ends.
constexpr OsWPARAM kPurgeMarker = 0;
// The most posted messages a thread's queue holds.
constexpr int kQueueLimit = 10000;
// Timers alive now: a tick message of a freed timer is never dispatched,
// and a timer freed inside its own OnTimer is not touched afterwards.
std::unordered_set<const TQuickBaseTimer*> gLive;

// floor(x) as the nearest integer to x - 0.49999999999999994.
int64_t Floor(double x) { return static_cast<int64_t>(std::nearbyint(x - 0.49999999999999994)); }

OsLRESULT VELTO_CALL TimerWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);

OsHWND EnsureWindow() {
    if (gWindow && OsIsWindow(gWindow)) return gWindow;
    OsWndClass existing{};
    if (OsGetClassInfo(kTimerWindowClass, &existing) && existing.proc != &TimerWindowProc)
        OsUnregisterClass(kTimerWindowClass);
    if (!OsGetClassInfo(kTimerWindowClass, &existing)) {
        OsWndClass wc{};
        wc.proc = &TimerWindowProc;
        wc.className = kTimerWindowClass;
        OsRegisterClass(&wc);
    }
    gWindow = OsCreateWindowEx(0, kTimerWindowClass, u"", 0, 0, 0, 0, 0, OS_HWND_MESSAGE, nullptr);
    return gWindow;
}

} // namespace

// The tick routines (timer-queue thread) and the delivery (UI thread).
struct TQuickTimerTicks {
    static TQuickCustomTimer* Of(void* p) { return static_cast<TQuickCustomTimer*>(p); }
    static OsWPARAM Tag(TQuickCustomTimer* t) { return reinterpret_cast<OsWPARAM>(t); }

    static void VELTO_CALL Simple(void* context, bool) {
        TQuickCustomTimer* t = Of(context);
        OsPostMessage(t->window_.load(), kQuickTimerMessage, Tag(t), 0);
    }

    static void Merge(TQuickCustomTimer* t) {
        if (t->pending_.load()) {
            t->missed_.fetch_add(1);
            return;
        }
        const int32_t taken = t->missed_.exchange(0);
        t->pending_.store(true);
        if (!OsPostMessage(t->window_.load(), kQuickTimerMessage, Tag(t), taken)) {
            // Not delivered: tick again next time, counting these ticks in.
            t->missed_.fetch_add(taken + 1);
            t->pending_.store(false);
        }
    }

    static void VELTO_CALL Merging(void* context, bool) { Merge(Of(context)); }

    static void VELTO_CALL Video(void* context, bool) {
        TQuickCustomTimer* t = Of(context);
        Merge(t);
        const int32_t interval = t->interval_.load();
        int64_t due = interval;
        OsCompositionTiming timing{};
        const int64_t now = OsQueryPerformanceCounter();
        const int64_t freq = OsQueryPerformanceFrequency();
        if (OsDwmGetCompositionTimingInfo(&timing) && now != 0 && freq > 0 && timing.qpcRefreshPeriod != 0) {
            const int64_t p = static_cast<int64_t>(timing.qpcRefreshPeriod);
            const int64_t v = static_cast<int64_t>(timing.qpcVBlank);
            const int64_t i = t->intervalTicks_.load();
            const int64_t k = (p / 2 + i - (v - now)) / p;
            const int64_t target = v + k * p; // the blank nearest to now + I
            const int64_t ms = (target - now) * 1000 / freq;
            due = std::min<int64_t>(std::max<int64_t>(ms + 2, 1), int64_t{interval} * 3 / 2);
        }
        OsChangeTimerQueueTimer(t->handle_.load(), static_cast<uint32_t>(due), static_cast<uint32_t>(due));
    }

    static void Deliver(TQuickCustomTimer* t, int32_t missed) {
        t->deliveredMissed_ = missed;
        if (t->OnTimer) t->OnTimer(t);
        if (!gLive.count(t)) return; // freed by its own handler
        t->pending_.store(false);
        t->deliveredMissed_ = 0;
    }
};

namespace {
OsLRESULT VELTO_CALL TimerWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    if (message != kQuickTimerMessage) return OsDefWindowProc(window, message, wParam, lParam);
    const auto* base = reinterpret_cast<const TQuickBaseTimer*>(wParam);
    if (gLive.count(base))
        TQuickTimerTicks::Deliver(reinterpret_cast<TQuickCustomTimer*>(wParam), static_cast<int32_t>(lParam));
    return 0;
}
} // namespace

TQuickBaseTimer::TQuickBaseTimer(TComponent* owner) : TComponent(owner) { gLive.insert(this); }
TQuickBaseTimer::~TQuickBaseTimer() { gLive.erase(this); }

TQuickCustomTimer::TQuickCustomTimer(TComponent* owner) : TQuickBaseTimer(owner) {}

TQuickCustomTimer::~TQuickCustomTimer() {
    StopTimer();
    SetResolution(-1);
}

void TQuickCustomTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    if (value) {
        pending_.store(false);
        enabled_ = StartTimer();
    } else {
        StopTimer();
        enabled_ = false;
    }
}

void TQuickCustomTimer::SetInterval(int32_t value) {
    if (value < 1 || value == interval_.load()) return;
    StopTimer();
    interval_.store(value);
    if (enabled_) enabled_ = StartTimer();
}

void TQuickCustomTimer::SetResolution(int32_t value) {
    if (value == resolution_) return;
    resolution_ = value;
    if (activePeriod_ >= 0) OsTimeEndPeriod(static_cast<uint32_t>(activePeriod_));
    activePeriod_ = value < 0 ? -1 : value;
    if (value >= 0) {
        uint32_t lo = 0, hi = 0;
        if (OsTimeGetDevCaps(&lo, &hi))
            activePeriod_ = std::clamp<int32_t>(value, static_cast<int32_t>(lo), static_cast<int32_t>(hi));
        if (OsTimeBeginPeriod(static_cast<uint32_t>(activePeriod_)) != 0) activePeriod_ = -1;
    }
}

bool TQuickCustomTimer::StartTimer() {
    StopTimer();
    OsHWND window = EnsureWindow();
    if (!window) return false;
    window_.store(window);
    missed_.store(0);
    OsTimerQueueCallback routine = NoOverflow ? &TQuickTimerTicks::Merging : &TQuickTimerTicks::Simple;
    const int64_t freq = OsQueryPerformanceFrequency();
    if (Mode == QT_Video && freq > 0 && DisplayFrameTime(0) > 0) {
        intervalTicks_.store(freq * interval_.load() / 1000);
        routine = &TQuickTimerTicks::Video;
    }
    const uint32_t ms = static_cast<uint32_t>(interval_.load());
    handle_.store(OsCreateTimerQueueTimer(routine, this, ms, ms));
    return handle_.load() != nullptr;
}

void TQuickCustomTimer::StopTimer() {
    if (!handle_.load()) return;
    OsDeleteTimerQueueTimer(handle_.load()); // waits for a running routine
    handle_.store(nullptr);
    // Purge this timer's ticks; keep other timers' ticks and a quit request.
    // Other timers go on posting meanwhile, faster than a slow queue gives
    // ticks back, so the purge ends at a marker posted once this timer's
    // last run returned: posted messages come out in order, and none after
    // the marker is this timer's. Without a marker (a full queue) it takes
    // at most a queue's worth.
    const OsHWND window = window_.load();
    std::vector<OsMsg> kept;
    bool quit = false;
    int32_t quitCode = 0;
    const bool marked = window && OsPostMessage(window, kQuickTimerMessage, kPurgeMarker, 0);
    OsMsg msg;
    for (int taken = 0; window && (marked || taken < kQueueLimit) &&
                        OsPeekMessage(&msg, window, kQuickTimerMessage, kQuickTimerMessage, OS_PM_REMOVE);
         ++taken) {
        if (msg.message == OS_WM_QUIT) {
            quit = true;
            quitCode = static_cast<int32_t>(msg.wParam);
        } else if (msg.wParam == kPurgeMarker) {
            break;
        } else if (msg.wParam != TQuickTimerTicks::Tag(this)) {
            kept.push_back(msg);
        }
    }
    for (const OsMsg& m : kept) OsPostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    if (quit) OsPostQuitMessage(quitCode);
    pending_.store(false);
    missed_.store(0);
}

int32_t DisplayFrameTime(int32_t n) {
    bool composed = false;
    OsCompositionTiming timing{};
    // A numerator of 0 is an unknown rate, not a division by zero.
    if (OsDwmIsCompositionEnabled(&composed) && composed && OsDwmGetCompositionTimingInfo(&timing) &&
        timing.rateRefreshNumerator != 0) {
        int64_t d = Floor(double(n + 1) * 1000.0 * timing.rateRefreshDenominator / timing.rateRefreshNumerator);
        if (d > 0) {
            while (d < int64_t{n + 1} * 8) d *= 2;
            if (d > int64_t{n + 1} * 20) d = 0;
        }
        if (d > 0) return static_cast<int32_t>(d);
    }
    uint32_t num = 0, den = 0;
    OsHMONITOR primary = OsMonitorFromPoint(OsPoint{0, 0}, OS_MONITOR_DEFAULTTOPRIMARY);
    if (OsGetMonitorRefresh(primary, &num, &den) && den != 0) {
        int64_t f = num / den;
        if (f >= 50) {
            while (f >= 120) f /= 2;
            return -static_cast<int32_t>(Floor(1000.0 / f * (n + 1)));
        }
    }
    return -static_cast<int32_t>(Floor((n + 1) * 16.666666666666667));
}

OsHWND QuickTimerWindow() { return gWindow; }

void FinalizeQuickTimers() {
    if (gWindow) OsDestroyWindow(gWindow);
    gWindow = nullptr;
    OsUnregisterClass(kTimerWindowClass);
}
