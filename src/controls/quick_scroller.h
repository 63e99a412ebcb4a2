// TQuickScroller: the toolkit's scroll bar and slider. It holds a position
// (and optionally a selected range) as doubles, shows a knob between two
// arrow buttons, and moves smoothly: a filtered shown position trailing
// the target, inertia after a flick, elastic overshoot beyond the movable
// range, page snapping and an endless relative drag with a hidden cursor.
// TNumBar is the integer variant.
//
// Every value change goes through ChangePosition. The smoothing and inertia
// steps run on the shared animation timer's frames; arrow repeat runs on
// one process-wide quick timer.
//
// Threads: UI thread only. OnChange and OnRelease may run from animation
// steps and timer ticks (still the UI thread); they must not free the
// scroller.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/custom_quick_btn.h"
#include "controls/quick_bordered_control.h"

// Options (bit = declaration order).
enum TNumBarOption : uint32_t {
    nbInteger = 1u << 0,
    nbCanSelect = 1u << 1,
    nbEndless = 1u << 2, // clamping wraps around
    nbPages = 1u << 3,   // one knob length per page, dots per page
    nbSnapToPage = 1u << 4,
    nbElastic = 1u << 5, // the position may overshoot the movable range
    nbAutoElastic = 1u << 6,
    nbHideArrows = 1u << 7,
    nbArrowsOnly = 1u << 8,
    nbShowNumber = 1u << 9,
    nbNoGrip = 1u << 10,
    nbNotPressed = 1u << 11,
    nbSlideKnob = 1u << 12,
    nbSlideKnobOnly = 1u << 13,
    nbUpdateOnChange = 1u << 14,
    nbSnapKnobWidth = 1u << 15,
    nb1To1KnobWidth = 1u << 16,
    nbPaint_Arrows = 1u << 17,
    nbPaint_Handle = 1u << 18,
    nbPaint_Background = 1u << 19,
    nbIncrementalScroll = 1u << 20,
    nbReversed = 1u << 21,
};
using TNumBarOptions = uint32_t;

enum class TQuickScrollerStyle : uint8_t {
    ssDefault,
    ssSimple,
    ssSimpleOpaque,
    ssSimpleTransparent,
    ssSober,
    ssSoberOpaque,
    ssArrowEnds,
    ssRoundedEnds,
};

enum class TTrackOrientation : uint8_t { trHorizontal, trVertical };

// ChangePosition flags.
enum : uint32_t {
    cpMaySmooth = 1,
    cpRecordVelocity = 2, // a drag: sample the velocity for inertia
    cpKeepInertia = 4,
    cpEndOfChange = 8, // ReleaseChange afterwards
    cpClampToMove = 16,
};

using TSetKnobWidth = std::function<void(TObject* Sender, int32_t& KnobWidth)>;
// DrawWhat: -1 the track, 0..3 an arrow (its tag), -2 the knob. State: the
// scroller is focused (track) or the button is down.
using TOnPaintEvent =
    std::function<void(TObject* Sender, TDIB& Canvas, const TRect& ARect, int32_t DrawWhat, bool State)>;

class TQuickScroller;

// An arrow button: a press steps the position and starts the repeat.
class TQuickScrollerBtn : public TCustomQuickBtn {
public:
    TQuickScrollerBtn(TQuickScroller* Scroller, int32_t Index);
    TQuickScroller* Scroller() const { return scroller_; }
    // +1 for the increase button, -1 for the decrease one (nbReversed swaps).
    int32_t StepSign() const;
    int32_t Index() const { return index_; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    TQuickScroller* scroller_;
    int32_t index_;
};

// The knob: presses and moves go to the scroller's drag.
class TQuickScrollerHandle : public TCustomQuickBtn {
public:
    explicit TQuickScrollerHandle(TQuickScroller* Scroller);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

private:
    TQuickScroller* scroller_;
};

class TQuickScroller : public TQuickBorderedControl {
public:
    explicit TQuickScroller(TComponent* Owner);
    ~TQuickScroller() override;

    // --- Range and value -------------------------------------------------------
    double Min() const { return min_; }
    double Max() const { return max_; }
    double SelMin() const { return selMin_; }
    double SelMaximum() const { return selMax_; }
    double MoveMin() const { return moveMin_; }
    double MoveMax() const { return moveMax_; }
    double Position() const { return position_; }
    double SelLength() const { return selLength_; }
    // Setters re-apply the range (Min, Max, SelMin) or the movable range.
    void SetMin(double Value) { SetRange(selMin_, reqMax_, Value); }
    void SetMax(double Value) { SetRange(selMin_, Value, reqMin_); }
    void SetSelMin(double Value) { SetRange(Value, reqMax_, reqMin_); }
    void SetMoveMin(double Value);
    void SetMoveMax(double Value);
    // Clamps and places the knob; no notification.
    void SetPosition(double Value);
    // A selection change through ChangePosition.
    void SetSelLength(double Value);
    void SetRange(double SelMinimum, double Maximum, double Minimum);
    // The one path for value changes (flags cp*).
    void ChangePosition(uint32_t Flags, double SelLength, double Position);
    // End of a user change: OnRelease, inertia or elastic return, page snap.
    void ReleaseChange();
    // The value to draw.
    double ShownPosition() const;
    double ShownSelLength() const;
    // What the clamp of every setter makes of V.
    double ClampPosition(double V) const;

    double LineSize() const { return lineSize_; }
    void SetLineSize(double Value) { lineSize_ = Value; }
    double PageSize() const { return pageSize_; }
    void SetPageSize(double Value);
    int32_t SmoothingTime = 0; // ms; negative also smooths the selection length
    int32_t InertiaTime = 0;   // ms; 0 or less: no inertia
    float MoveSpeed = 1;       // value change per pixel in relative drags
    TQuickScroller* LinkedScroller = nullptr;

    // --- Animation state ----------------------------------------------------------
    bool Smoothing() const { return smoothing_; }
    bool InertiaRunning() const { return inertia_; }
    // Value change per frame of the running inertia.
    double Velocity() const { return velocity_; }
    // 0.5 with nbInteger, else 2^-20.
    double SettleDistance() const;
    // Frames of the smoothing filter for the current settings.
    double SmoothingFrames() const;
    // One animation frame each; public for the timer's callbacks.
    void SmoothStep();
    void InertiaStep();

    // --- Look and layout ---------------------------------------------------------
    TTrackOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackOrientation Value);
    TQuickScrollerStyle Style() const { return style_; }
    void SetStyle(TQuickScrollerStyle Value);
    TBtnFrameStyle BtnStyle() const { return btnStyle_; }
    void SetBtnStyle(TBtnFrameStyle Value);
    TNumBarOptions Options() const { return options_; }
    virtual void SetOptions(TNumBarOptions Value);
    int32_t ArrowsWidth() const { return arrowsWidth_; }
    void SetArrowsWidth(int32_t Value);
    // The knob's caption (shown unless nbShowNumber puts the position there).
    void SetText(const std::u16string& Value);

    TNotifyEvent OnChange;
    TNotifyEvent OnRelease;
    TSetKnobWidth OnSetKnobWidth;
    TOnPaintEvent OnPaintKnob;

    // Geometry along the axis, in client pixels.
    int32_t KnobExtent() const { return knobExtent_; }
    int32_t TrackStart() const { return trackStart_; }
    int32_t TrackLength() const { return trackLength_; }
    int32_t KnobPixel() const { return knobPixel_; }
    int32_t PageLength() const { return pageLength_; }
    bool KnobVisible() const;
    bool ArrowsVisible() const;
    // The pixel-to-value mappings of the knob's leading edge.
    int32_t ValueToPixel(double Value) const;
    double PixelToValue(int32_t Pixel) const;
    TQuickScrollerBtn* Arrow(int32_t Index) const { return arrows_[Index & 1]; }
    TQuickScrollerHandle* Knob() const { return knob_; }
    int32_t DragMode() const { return dragMode_; }
    // The line unit of the canvas metrics.
    int32_t LineUnit() const;
    int32_t ScaledPx(float V) const;

    TColor GetBackColor() const override;
    void SetEnabled(bool Value) override;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void WndProc(TMessage& Message) override;
    void Loaded() override;

    // Arrow repeat: the press of an arrow (or of the track beside the knob).
    void ArrowDown(int32_t Step);
    void ArrowUp(int32_t Step);
    void RepeatStep();
    int32_t RepeatingStep() const { return repeatStep_; }

    // Drags; X, Y in the scroller's client coordinates.
    void DragDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, bool OnKnob);
    void DragMove(TShiftState Shift, int32_t X, int32_t Y);
    void DragUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void ChangeScale(int32_t M, int32_t D) override;

    // Arrows, track and knob from the size, options and range.
    void UpdateLayout();
    void PlaceKnob();
    int32_t NumberWidth();
    void StyleButtons();
    void StopSmoothing();
    void StopArrowRepeat();
    void StopInertia();
    void ElasticReturn();
    void PageSnap();
    void FireChange();
    bool Fancy() const;
    int32_t AxisLength() const;
    int32_t Thickness() const;
    bool IsOpaqueStyle() const;
    void PaintTrack(TDIB& Surface, const TRect& Track);

private:
    double min_ = 0, max_ = 100;
    double reqMin_ = 0, reqMax_ = 100; // the range asked for, before elastic room
    double selMin_ = 0, selMax_ = 0;
    double moveMin_ = 0, moveMax_ = 100;
    double position_ = 0;
    double shown_ = 2147483647.0, shownSel_ = 2147483647.0;
    double smoothStart_ = 0, smoothSelStart_ = 0;
    double selLength_ = 0;
    double lineSize_ = 1, pageSize_ = 10;
    double dragAnchor_ = 0, dragSel_ = 0;
    int32_t relPixels_[2] = {0, 0};
    double filter_[2][2] = {{0, 0}, {0, 0}}; // position, selection length: s1, s2
    bool smoothing_ = false, smoothMoved_ = false;
    double velocity_ = 0;
    struct Sample {
        double Value;
        uint64_t Time;
    } samples_[2] = {{0, 0}, {0, 0}}; // older, newer
    bool tracking_ = false;
    bool inertia_ = false;
    int32_t repeatStep_ = 0;
    int32_t grabOffset_ = 0;
    int32_t arrowsWidth_ = 23;
    int32_t pageLength_ = 0;
    TQuickScrollerHandle* knob_ = nullptr;
    TQuickScrollerBtn* arrows_[2] = {nullptr, nullptr};
    TTrackOrientation orientation_ = TTrackOrientation::trHorizontal;
    TBtnFrameStyle btnStyle_ = FS_GolFlat2;
    TQuickScrollerStyle style_ = TQuickScrollerStyle::ssDefault;
    TNumBarOptions options_ = nbHideArrows | nbSlideKnob;
    int32_t knobExtent_ = 0, trackStart_ = 0, trackLength_ = 0, knobPixel_ = 0;
    // -1 none, 0 absolute, 1 relative (endless), 2 an arrow beside the knob, 3 and 4 a selection end.
    int32_t dragMode_ = -1;
    bool keyPending_ = false;
    bool endlessOwned_ = false;
    bool savedEndless_ = false;
    int32_t pressPixel_ = 0;
    TPoint lastRel_{};
    bool inLayout_ = false;
};

// The integer variant: nbInteger always, nbCanSelect never.
class TNumBar : public TQuickScroller {
public:
    explicit TNumBar(TComponent* Owner);
    void SetOptions(TNumBarOptions Value) override;
    int32_t IntPosition() const;
    void SetIntPosition(int32_t Value) { SetPosition(Value); }
    int32_t IntMin() const;
    int32_t IntMax() const;
    int32_t IntMoveMin() const;
    int32_t IntMoveMax() const;
    int32_t IntLineSize() const;
    int32_t IntPageSize() const;
    TNumBar* LinkedNumBar() const { return static_cast<TNumBar*>(LinkedScroller); }
};

// Endless drag, shared by all scrollers: the cursor is hidden and warped to
// the opposite side of the monitor (shrunk by 32 pixels) when it leaves it.
// The hook may replace setting the cursor position.
struct TEndlessDragHooks {
    bool (*SetCursorPos)(int32_t X, int32_t Y) = nullptr;
};
extern TEndlessDragHooks EndlessDragHooks;
// Starts the drag at the screen point (no effect while one runs); False
// when one already ran.
bool StartEndlessDrag(TPoint ScreenPoint, TShiftState Shift);
// The delta since the last point for a new cursor position, warping the
// cursor when it left the rectangle.
TPoint EndlessDragMove(TPoint ScreenPoint);
void EndEndlessDrag();
bool EndlessDragRunning();
// The rectangle the cursor is kept in.
TRect EndlessDragRect();

// Unit finalisation: frees the arrow repeat timer.
void FinalizeScrollerRepeat();
