// Quick timers: periodic ticks from the system timer queue, delivered as
// OnTimer on the user-interface thread through one hidden message-only
// window ("TTimerWindow", message 0x8FFC). NoOverflow merges ticks the UI
// thread could not keep up with; QT_Video aims ticks at display refreshes.
//
// Threads: every member is for the user-interface thread (the one that
// first starts a timer owns the timer window). Tick routines run on the
// timer-queue thread and touch only the atomics marked below.
#pragma once

#include <atomic>
#include <functional>

#include "framework/component.h"
#include "platform/timer_queue.h"
#include "platform/window.h"

enum TQuickTimerMode : int32_t { QT_Normal = 0, QT_Video = 1 };

constexpr uint32_t kQuickTimerMessage = 0x8FFC;
constexpr const char16_t* kTimerWindowClass = u"TTimerWindow";

class TQuickBaseTimer : public TComponent {
public:
    explicit TQuickBaseTimer(TComponent* Owner);
    ~TQuickBaseTimer() override;

    std::function<void(TObject* Sender)> OnTimer;
    int32_t Interval() const { return interval_.load(std::memory_order_relaxed); }
    // Ticks merged into the OnTimer call running now; 0 outside OnTimer.
    int32_t DeliveredMissed() const { return deliveredMissed_; }

    // The base keeps this flag and does nothing else with it.
    virtual void SetKeepFlag(bool Value) { keepFlag_ = Value; }

protected:
    friend struct TQuickTimerTicks;
    std::atomic<int32_t> interval_{100};
    std::atomic<int32_t> missed_{0};   // timer thread and UI thread
    std::atomic<bool> pending_{false}; // timer thread and UI thread
    std::atomic<OsHWND> window_{nullptr};
    int32_t deliveredMissed_ = 0;
    bool keepFlag_ = false;
};

class TQuickCustomTimer : public TQuickBaseTimer {
public:
    explicit TQuickCustomTimer(TComponent* Owner);
    ~TQuickCustomTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool Value);
    // Values below 1 ms are refused; a failed restart shows as Enabled false.
    void SetInterval(int32_t Value);
    int32_t Resolution() const { return resolution_; }
    void SetResolution(int32_t Value);
    // The period passed to the system, -1 when none is held.
    int32_t ActivePeriod() const { return activePeriod_; }
    bool NoOverflow = false;
    TQuickTimerMode Mode = QT_Normal;

    virtual bool StartTimer();
    virtual void StopTimer();

private:
    friend struct TQuickTimerTicks;
    int32_t resolution_ = -1;
    int32_t activePeriod_ = -1;
    std::atomic<int64_t> intervalTicks_{0}; // read by the video routine
    bool enabled_ = false;
    std::atomic<OsHTIMER> handle_{nullptr}; // re-aimed by the video routine
};

// The published form: Interval 100, Resolution 4 and Mode QT_Normal are the
// stream defaults of a form; in code it starts as the custom timer does.
class TQuickTimer : public TQuickCustomTimer {
public:
    explicit TQuickTimer(TComponent* Owner) : TQuickCustomTimer(Owner) {}
};

// The duration of N + 1 display frames in ms: positive from the compositor,
// negative from the display mode or the 60 Hz fallback.
int32_t DisplayFrameTime(int32_t N);

// The shared timer window, null before any timer started.
OsHWND QuickTimerWindow();
// Unit finalisation: destroys the timer window and unregisters its class.
void FinalizeQuickTimers();
