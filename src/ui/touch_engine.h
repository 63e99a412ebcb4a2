// The touch engine: turns a window's batch of raw touch points into
// per-control touch records. A new touch belongs to the touch control under
// it for its whole life; its position is kept in that control's client
// coordinates with the sub-pixel fraction; after a batch every control with
// changed records gets one CM_TOUCH, during which it reads its group of
// records (GroupCount, GroupRecord).
//
// Threads: user-interface thread only. ProcessTouch allocates only while
// the record list grows beyond its largest size so far (and for the batch).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buf_list.h"
#include "framework/component.h"
#include "framework/messages.h"
#include "framework/types.h"
#include "platform/window.h"

class TControl;
class TWinControl;

// The per-control touch notification: sent with Perform to each control
// whose group changed in a batch; WParam is the group's record count,
// LParam the engine. Exceptions it raises are swallowed.
constexpr uint32_t CM_TOUCH = CM_BASE + 0x100;

enum : uint32_t {
    TOUCH_MOVE = 0x1,
    TOUCH_DOWN = 0x2,
    TOUCH_UP = 0x4,
    TOUCH_INRANGE = 0x8,
    TOUCH_PRIMARY = 0x10,
    TOUCH_NOCOALESCE = 0x20,
    TOUCH_PEN = 0x40,
    TOUCH_PALM = 0x80,
    TOUCH_SYSTEM_FLAGS = 0x1FFFFFFF, // the window system's flags, bits 0..28
    TOUCH_STARTED_HERE = 1u << 29,   // made by a press on a control that had no record
    TOUCH_DELIVERED = 1u << 30,      // the batch that last changed it was dispatched
    TOUCH_UNCHANGED = 1u << 31,      // same flags 0..4, position and contact size as before
};

struct TTouchRecord {
    TControl* Control;                 // nil once the control is destroyed
    int32_t Unused[4];                 // not used by the engine (zero when made)
    uint32_t ID;                       // the window system's touch identifier
    uint32_t Time;                     // milliseconds, from the window system
    uint32_t Flags;                    // TOUCH_*
    float X, Y;                        // client coordinates of Control, with the sub-pixel fraction
    float ContactWidth, ContactHeight; // pixels; -1 without a contact area
    int32_t Extra[4];                  // -1 when made

    bool StartedHere() const { return Flags & TOUCH_STARTED_HERE; }
    bool Down() const { return Flags & TOUCH_DOWN; }
    bool Up() const { return Flags & TOUCH_UP; }
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TTouchRecord) == 64, "64-byte records on 32-bit targets");
#endif
static_assert(offsetof(TTouchRecord, Unused) == sizeof(void*));
static_assert(offsetof(TTouchRecord, ID) == sizeof(void*) + 16);
static_assert(offsetof(TTouchRecord, Time) == sizeof(void*) + 20);
static_assert(offsetof(TTouchRecord, Flags) == sizeof(void*) + 24);
static_assert(offsetof(TTouchRecord, X) == sizeof(void*) + 28);
static_assert(offsetof(TTouchRecord, Y) == sizeof(void*) + 32);
static_assert(offsetof(TTouchRecord, ContactWidth) == sizeof(void*) + 36);
static_assert(offsetof(TTouchRecord, ContactHeight) == sizeof(void*) + 40);
static_assert(offsetof(TTouchRecord, Extra) == sizeof(void*) + 44);

class TTouchEngine : public TComponent {
public:
    explicit TTouchEngine(TComponent* Owner);
    ~TTouchEngine() override;

    // Handles one raw touch message of Window (WParam: point count, LParam:
    // the touch input handle), which is always closed. Does not answer the
    // message: the caller lets the default handling run afterwards.
    void ProcessTouch(TWinControl* Window, TMessage& Message);

    // The group of the control whose CM_TOUCH is running.
    int32_t GroupStart() const { return groupStart_; }
    int32_t GroupCount() const { return groupCount_; }
    // Record I (0-based) of the group; null outside it.
    const TTouchRecord* GroupRecord(int32_t I) const;

    int32_t RecordCount() const { return records_.Count; }
    const TTouchRecord* Record(int32_t Index) const;
    // Index of the control's first record, -1 when it has none.
    int32_t IndexOfControl(const TControl* Control) const;
    // The control under a screen point: the window's control, or the
    // windowless child of it under the point; nil unless it has csTouch.
    static TControl* ControlAt(TPoint Screen);
    // The windowed control whose message is (or was last) processed.
    TWinControl* WindowControl() const { return window_; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TTouchRecord* At(int32_t Index) const { return static_cast<TTouchRecord*>(records_[Index]); }
    int32_t IndexOfID(uint32_t ID) const;
    void Watch(TControl* Control);
    void Unwatch(TControl* Control);
    void Dispatch();

    TWinControl* window_ = nullptr;
    TBufList records_{int32_t(sizeof(TTouchRecord)), true};
    int32_t groupStart_ = 0, groupCount_ = 0;
};

// The process-wide engine: made by InitTouchTools, freed by FreeTouchTools.
extern TTouchEngine* TouchEngine;

// Raw touch input of a window, in the shape of the control bases' touch
// hook: passes the message to TouchEngine for the window's control (nothing
// when there is no engine or the window is no control of ours; the handle is
// then left to the default handling).
void TouchEngineInput(OsHWND Window, TMessage& Message);
