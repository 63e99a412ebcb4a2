// The touch engine: batches of raw touch points to per-control records.
#include "ui/touch_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/win_control.h"
#include "platform/touch.h"

TTouchEngine* TouchEngine = nullptr;

namespace {

constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();
// The most touch records one message is read for.
constexpr uint32_t kMaxTouchInputs = 256;

bool OnlyInRange(uint32_t flags) { return (flags & 0xF) == TOUCH_INRANGE; }

// Nearest integer, ties to even (the default rounding mode).
int32_t Nearest(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

} // namespace

TTouchEngine::TTouchEngine(TComponent* Owner) : TComponent(Owner) {}

TTouchEngine::~TTouchEngine() = default;

const TTouchRecord* TTouchEngine::GroupRecord(int32_t I) const {
    if (I < 0 || I >= groupCount_ || groupStart_ + I >= records_.Count) return nullptr;
    return At(groupStart_ + I);
}

const TTouchRecord* TTouchEngine::Record(int32_t Index) const {
    return Index >= 0 && Index < records_.Count ? At(Index) : nullptr;
}

int32_t TTouchEngine::IndexOfControl(const TControl* Control) const {
    if (!Control) return -1;
    for (int32_t i = 0; i < records_.Count; ++i)
        if (At(i)->Control == Control) return i;
    return -1;
}

int32_t TTouchEngine::IndexOfID(uint32_t ID) const {
    for (int32_t i = 0; i < records_.Count; ++i)
        if (At(i)->ID == ID) return i;
    return -1;
}

TControl* TTouchEngine::ControlAt(TPoint Screen) {
    TWinControl* w = TWinControl::FindControl(OsWindowFromPoint(OsPoint{Screen.X, Screen.Y}));
    if (!w) return nullptr;
    TControl* c = w->ControlAtPos(w->ScreenToClient(Screen), false, false);
    if (!c) c = w;
    return (c->ControlStyle & csTouch) ? c : nullptr;
}

// Records hold plain pointers: every control they name (and the window
// control) is watched so that its destruction clears them.
void TTouchEngine::Watch(TControl* Control) {
    if (Control) FreeNotification(Control);
}

void TTouchEngine::Unwatch(TControl* Control) {
    if (Control && Control != window_ && IndexOfControl(Control) < 0) RemoveFreeNotification(Control);
}

void TTouchEngine::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == window_) window_ = nullptr;
    for (int32_t i = 0; i < records_.Count; ++i)
        if (At(i)->Control == AComponent) At(i)->Control = nullptr;
}

void TTouchEngine::ProcessTouch(TWinControl* Window, TMessage& Message) {
    const auto handle = reinterpret_cast<OsHTOUCHINPUT>(Message.LParam);
    try {
        if (Window != window_) {
            TWinControl* old = window_;
            window_ = Window;
            // The old window stays watched while records still name it.
            if (old && IndexOfControl(old) < 0) RemoveFreeNotification(old);
            Watch(Window);
        }
        // The count is the low word (the high word is reserved). The read
        // may take fewer records than the batch holds, and no digitizer
        // reports more than kMaxTouchInputs contacts at once: a hostile
        // count cannot make the allocation larger than that.
        const uint32_t n = std::min<uint32_t>(uint32_t(Message.WParam) & 0xFFFFu, kMaxTouchInputs);
        std::vector<OsTouchInput> inputs(n);
        if (n > 0 && OsGetTouchInputInfo(handle, n, inputs.data(), int32_t(sizeof(OsTouchInput)))) {
            for (const OsTouchInput& in : inputs) {
                // Hundredths of a physical pixel: the nearest pixel and the
                // fraction it leaves. Physical and logical screen
                // coordinates are the same on this platform.
                const double x = in.x * 0.01, y = in.y * 0.01;
                const TPoint screen{Nearest(x), Nearest(y)};
                const float fx = float(x - screen.X), fy = float(y - screen.Y);

                int32_t index = IndexOfID(in.dwID);
                if (index >= 0 && !(At(index)->Flags & TOUCH_DELIVERED)) {
                    // Updated earlier in this batch: that state goes out first.
                    Dispatch();
                    index = IndexOfID(in.dwID);
                }
                if (index < 0 && ((in.dwFlags & TOUCH_DOWN) || OnlyInRange(in.dwFlags))) {
                    TControl* c = ControlAt(screen);
                    const bool startedHere = (in.dwFlags & TOUCH_DOWN) && c && IndexOfControl(c) < 0;
                    Watch(c);
                    // Next to the control's other records, or at the end.
                    int32_t at = records_.Count;
                    for (int32_t i = records_.Count - 1; i >= 0; --i)
                        if (At(i)->Control == c) {
                            at = i + 1;
                            break;
                        }
                    auto* r = static_cast<TTouchRecord*>(records_.Insert(at));
                    r->Control = c;
                    for (int32_t& u : r->Unused) u = 0;
                    r->ID = in.dwID;
                    r->Time = 0;
                    r->Flags = startedHere ? uint32_t(TOUCH_STARTED_HERE) : 0u;
                    // Never equal to a first position: a new record is changed.
                    r->X = r->Y = r->ContactWidth = r->ContactHeight = kNoValue;
                    for (int32_t& e : r->Extra) e = -1;
                    index = at;
                }
                if (index < 0) continue;
                TTouchRecord* r = At(index);
                float px = float(screen.X) + fx, py = float(screen.Y) + fy;
                if (r->Control) {
                    const TPoint p = r->Control->ScreenToClient(screen);
                    px = float(p.X) + fx;
                    py = float(p.Y) + fy;
                }
                const bool area = in.dwMask & OS_TOUCHINPUTMASKF_CONTACTAREA;
                const float cw = area ? float(in.cxContact * 0.01) : -1.0f;
                const float ch = area ? float(in.cyContact * 0.01) : -1.0f;
                const bool same = ((r->Flags ^ in.dwFlags) & 0x1F) == 0 && px == r->X && py == r->Y &&
                                  cw == r->ContactWidth && ch == r->ContactHeight;
                r->Time = in.dwTime;
                r->X = px;
                r->Y = py;
                r->ContactWidth = cw;
                r->ContactHeight = ch;
                r->Flags = (in.dwFlags & TOUCH_SYSTEM_FLAGS) | (r->Flags & TOUCH_STARTED_HERE) |
                           (same ? uint32_t(TOUCH_UNCHANGED) : 0u);
            }
            Dispatch();
        }
    } catch (...) {
        // A failed batch is dropped; the handle is still closed below.
    }
    OsCloseTouchInputHandle(handle);
}

void TTouchEngine::Dispatch() {
    // Count is read afresh at every step: a handler may run a nested message
    // loop (a popup menu) that processes further batches.
    for (int32_t i = 0; i < records_.Count;) {
        TControl* c = At(i)->Control;
        int32_t j = i;
        bool changed = false;
        while (j < records_.Count && At(j)->Control == c) {
            changed |= !(At(j)->Flags & TOUCH_UNCHANGED);
            ++j;
        }
        if (c && changed) {
            const int32_t savedStart = groupStart_, savedCount = groupCount_;
            groupStart_ = i;
            groupCount_ = j - i;
            try {
                c->Perform(CM_TOUCH, OsWPARAM(j - i), OsLPARAM(this));
            } catch (...) {
                // A handler's failure stays with it: the other controls still hear.
            }
            groupStart_ = savedStart;
            groupCount_ = savedCount;
        }
        i = j;
    }
    for (int32_t i = records_.Count - 1; i >= 0; --i) {
        if (i >= records_.Count) continue;
        TTouchRecord* r = At(i);
        TControl* c = r->Control;
        if (!c) {
            records_.Delete(i);
        } else if ((r->Flags & TOUCH_UP) || OnlyInRange(r->Flags)) {
            records_.Delete(i);
            Unwatch(c);
        } else {
            r->Flags |= TOUCH_DELIVERED;
            if (r->Flags & TOUCH_DOWN) r->Flags = (r->Flags & ~TOUCH_DOWN) | TOUCH_MOVE;
        }
    }
}

void TouchEngineInput(OsHWND Window, TMessage& Message) {
    if (!TouchEngine) return;
    if (TWinControl* w = TWinControl::FindControl(Window)) TouchEngine->ProcessTouch(w, Message);
}
