/*
 * Runs a scroll bar made of a knob child and two optional arrow children. Keys, the wheel and knob
 * drags end in ChangePosition, which clamps the value, may start smoothing, places the knob and
 * reports the change. When the input ends, ReleaseChange starts inertia, springs back an overshoot
 * or snaps to a page. position_ is the target value, while shown_ trails behind it as long as
 * smoothing_ is set. Changes to size, range or options have to reach UpdateLayout, because the
 * mapping between values and pixels uses the track and knob lengths stored there.
 */
#include "controls/quick_scroller.h"

#include <algorithm>
#include <cmath>

#include "controls/paint_root.h"
#include "framework/messages.h"
#include "platform/input.h"
#include "platform/timer.h"
#include "text/quick_font.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace {

// These two function addresses also serve as keys: registering and unregistering must name the
// same function and object.
void VELTO_CALL ScrollerSmoothStep(void* Object) { static_cast<TQuickScroller*>(Object)->SmoothStep(); }
void VELTO_CALL ScrollerInertiaStep(void* Object) { static_cast<TQuickScroller*>(Object)->InertiaStep(); }

// The frames that passed since the last animation step (at least one).
int32_t ElapsedFrames() {
    // Until the shared timer exists and has made a step there is no frame count to ask for, so one
    // frame is assumed.
    TAnimTimer* timer = SharedAnimTimerIfAcquired();
    if (timer && timer->Ops->StepCount(timer) > 0) return std::max(1, timer->Ops->FramesElapsed(timer));
    return 1;
}

// The platform's wheel scroll lines (its default setting).
constexpr int32_t kWheelScrollLines = 3;
// Marks shown_ and shownSel_ as unset. shownSel_ also holds it while only the position is being
// smoothed.
constexpr double kNotSmoothing = 2147483647.0;

} // namespace

TQuickScroller::TQuickScroller(TComponent* Owner) : TQuickBorderedControl(Owner) {
    SetQuickFlags(QuickFlags() | qfNoFlicker | qfTouchTarget);
    ControlStyle &= ~csClickEvents;
    TabStop = true;
    SetColor(TColor(12632256));
    knob_ = new TQuickScrollerHandle(this);
    knob_->SetParent(this);
    // SetRange below runs UpdateLayout, which tests these pointers and may create the arrows.
    for (int i = 0; i < 2; ++i) arrows_[i] = nullptr;
    SetRange(0, 100, 0);
    StyleButtons();
    SetBounds(0, 0, 121, 23);
}

TQuickScroller::~TQuickScroller() {
    // The smoothing and inertia steps hold this raw pointer, so they are withdrawn before the
    // members go away.
    UnregisterAnimObject(this);
    StopArrowRepeat();
    if (dragMode_ == 1 && endlessOwned_) EndEndlessDrag();
}

// ------------------------------------------------------------------ values

bool TQuickScroller::Fancy() const { return FancyAnimations() > 0; }

// The distance at which a movement counts as finished: half a unit for whole numbers, otherwise
// 2^-20, about one millionth.
double TQuickScroller::SettleDistance() const { return (options_ & nbInteger) ? 0.5 : std::ldexp(1.0, -20); }

// The upper limit applies to the start of the selection, so its length is subtracted from max_.
// With nbEndless a value past one end jumps to the other end and the excess is dropped: in 0 to
// 100, both 101 and 130 give 0.
double TQuickScroller::ClampPosition(double V) const {
    if (options_ & nbInteger) V = std::nearbyint(V);
    const double top = max_ - selLength_;
    if (V < min_) return (options_ & nbEndless) ? top : min_;
    if (V > top) return (options_ & nbEndless) ? min_ : top;
    return V;
}

// Derives two nested ranges. The move range is what the track represents; min_ and max_ limit the
// position and may lie further out. With nbAutoElastic, 0 to 100 at scale 1 gives a position range
// of -300 to 400 and a move range of 0 to 100. The requested limits are kept so that SetOptions
// can derive both again.
void TQuickScroller::SetRange(double SelMinimum, double Maximum, double Minimum) {
    if (!(options_ & nbCanSelect)) SelMinimum = 0;
    reqMin_ = Minimum;
    reqMax_ = Maximum;
    selMin_ = SelMinimum;
    selMax_ = (options_ & nbCanSelect) ? 2147483647.0 : 0;
    min_ = Minimum;
    // Lifts the maximum where needed, so that a selection of the minimum length fits.
    max_ = std::max(Maximum, Minimum + SelMinimum);
    moveMin_ = std::max(min_, Minimum);
    moveMax_ = std::min(max_, Maximum);
    if ((options_ & nbAutoElastic) && max_ > min_ && Fancy()) {
        const double room = ScaledPx(300);
        min_ -= room;
        max_ += room;
    }
    // Has to precede ClampPosition, which subtracts the selection length from the upper limit.
    selLength_ = std::clamp(selLength_, selMin_, std::max(selMin_, selMax_));
    position_ = ClampPosition(position_);
    if (smoothing_) shown_ = std::clamp(shown_, min_, max_);
    // An empty range disables the control. The base setter is called because the layout follows on
    // the next line anyway.
    TQuickBorderedControl::SetEnabled(min_ < max_);
    UpdateLayout();
}

void TQuickScroller::SetMoveMin(double Value) {
    moveMin_ = std::max(min_, Value);
    UpdateLayout();
}

void TQuickScroller::SetMoveMax(double Value) {
    moveMax_ = std::min(max_, Value);
    UpdateLayout();
}

// Sets the target without OnChange and without ending a running smoothing, which then heads for
// the new target.
void TQuickScroller::SetPosition(double Value) {
    position_ = ClampPosition(Value);
    PlaceKnob();
}

// With no flags set, a changed length takes effect at once and is reported through OnChange.
void TQuickScroller::SetSelLength(double Value) { ChangePosition(0, Value, position_); }

void TQuickScroller::SetPageSize(double Value) {
    pageSize_ = Value;
    if (options_ & nbPages) UpdateLayout();
}

void TQuickScroller::FireChange() {
    if (OnChange) OnChange(this);
}

void TQuickScroller::StopSmoothing() {
    if (!smoothing_) return;
    smoothing_ = false;
    // Callers that still need the displayed values must read them before this, as ChangePosition
    // does with oldShown.
    shown_ = shownSel_ = kNotSmoothing;
    UnregisterAnimStep(ScrollerSmoothStep, this);
}

void TQuickScroller::StopInertia() {
    if (!inertia_) return;
    inertia_ = false;
    velocity_ = 0;
    UnregisterAnimStep(ScrollerInertiaStep, this);
}

double TQuickScroller::SmoothingFrames() const {
    const double fi = std::max(1, AnimFrameInterval());
    // A factor of 256 counts as one. SmoothingTime 200 with a frame interval of 10 gives 200 * 256
    // / (10 * 256) = 20 frames.
    return std::abs(double(SmoothingTime)) * SmoothingFactor() / (fi * 256);
}

// The common path for interactive changes. Flags select clamping to the move range, smoothing,
// velocity recording and a release at the end. If neither value changes after clamping, nothing is
// placed or reported, but the release still takes place.
void TQuickScroller::ChangePosition(uint32_t Flags, double L, double P) {
    if (Flags & cpClampToMove) {
        // The length is cut first, then the end is limited, then the start, so the position stays
        // at or above moveMin_.
        L = std::min(L, moveMax_ - moveMin_);
        if (P + L > moveMax_) P = moveMax_ - L;
        if (P < moveMin_) P = moveMin_;
    }
    const double oldPos = position_, oldSel = selLength_;
    // A new smoothing starts from what is on screen, which differs from position_ while an earlier
    // one is still running.
    const double oldShown = smoothing_ ? shown_ : position_;
    const double oldShownSel = smoothing_ && shownSel_ != kNotSmoothing ? shownSel_ : selLength_;
    selLength_ = std::clamp(L, selMin_, std::max(selMin_, selMax_));
    position_ = ClampPosition(P);
    const bool posChanged = position_ != oldPos, selChanged = selLength_ != oldSel;
    if (posChanged || selChanged) {
        // A new change takes over from inertia. InertiaStep passes cpKeepInertia so that its own
        // changes do not stop it.
        if (InertiaTime > 0 && !(Flags & cpKeepInertia)) StopInertia();
        if (Flags & cpRecordVelocity) {
            const uint64_t now = OsGetTickCount64();
            if (!tracking_) {
                // The first change of a gesture fills both samples with the position before it, so
                // that a short gesture also has a starting point.
                samples_[0] = samples_[1] = Sample{oldPos, now};
                tracking_ = true;
            } else if (now - samples_[1].Time >= 23) {
                // Samples are at least 23 ms apart, which makes samples_[0] the older reference.
                // With changes at 0, 10 and 25 ms, the one at 10 is skipped and the one at 25
                // moves the sample from 0 into slot 0.
                samples_[0] = samples_[1];
                samples_[1] = Sample{position_, now};
            }
        }
        // A nonnegative SmoothingTime animates the position alone, so a changed selection length
        // ends the smoothing. A negative one animates both. Smoothing that is already running is
        // kept, since each step reads the current target.
        if ((SmoothingTime >= 0 && selChanged) || !(Flags & cpMaySmooth)) {
            StopSmoothing();
        } else if (SmoothingTime != 0 && (posChanged || SmoothingTime < 0) && SmoothingFactor() > 0 && Fancy() &&
                   !smoothing_) {
            smoothStart_ = oldShown;
            smoothSelStart_ = oldShownSel;
            shown_ = oldShown;
            shownSel_ = SmoothingTime < 0 ? oldShownSel : kNotSmoothing;
            for (auto& f : filter_) f[0] = f[1] = 0;
            smoothMoved_ = false;
            smoothing_ = RegisterAnimStep(ScrollerSmoothStep, this, false);
            // If the step can't be registered, the values are unset again and the change applies
            // immediately.
            if (!smoothing_) shown_ = shownSel_ = kNotSmoothing;
        }
        PlaceKnob();
        Invalidate();
        if (options_ & nbUpdateOnChange) Update();
        // During smoothing SmoothStep reports the changes, as the displayed position moves.
        if (!smoothing_) FireChange();
    }
    if (Flags & cpEndOfChange) ReleaseChange();
}

// Passes the distance to the target through two low-pass stages in a row, which gives a soft start
// as well as a soft stop. The displayed value is the starting point plus the output of the second
// stage.
void TQuickScroller::SmoothStep() {
    if (!smoothing_) return;
    const double f = SmoothingFrames();
    // The share of the remaining distance that one stage keeps per frame. For 20 frames the
    // exponent is ln(0.01) / 14.14, so m is about 0.72 and 1% is left after some 14 frames.
    const double m = std::exp(std::log(0.01) / std::max(1.0, f / std::sqrt(2.0)));
    const double before = shown_;
    // Late timer steps are made up by running the filter once per elapsed frame, so the duration
    // does not depend on the step rate.
    const int32_t frames = ElapsedFrames();
    for (int32_t i = 0; i < frames; ++i) {
        // Measured from the start of the smoothing, so the filter state stays valid when the
        // target changes on the way.
        const double d = position_ - smoothStart_;
        double* s = filter_[0];
        s[0] = d + m * (s[0] - d);
        s[1] = s[0] + m * (s[1] - s[0]);
        shown_ = smoothStart_ + s[1];
        if (SmoothingTime < 0) {
            const double ds = selLength_ - smoothSelStart_;
            double* t = filter_[1];
            t[0] = ds + m * (t[0] - ds);
            t[1] = t[0] + m * (t[1] - t[0]);
            shownSel_ = smoothSelStart_ + t[1];
        }
    }
    const double settle = SettleDistance();
    const bool settled =
        std::abs(shown_ - position_) <= settle && (SmoothingTime >= 0 || std::abs(shownSel_ - selLength_) <= settle);
    const bool moved = shown_ != before;
    if (moved) smoothMoved_ = true;
    if (settled) {
        // Comes before PlaceKnob, so that ShownPosition returns the exact target and no remainder
        // of the filter is left on screen.
        StopSmoothing();
        PlaceKnob();
        Invalidate();
        // Once more when the smoothing ends after a change.
        if (smoothMoved_) FireChange();
        return;
    }
    PlaceKnob();
    Invalidate();
    if (moved) FireChange();
}

// Returns the value at which the knob is drawn. Past the move range, an elastic bar compresses the
// overshoot: the first units count half, and the limit is about a fifth of the room. With 300
// units of room, an overshoot of 100 is drawn as about 35. position_ itself stays uncompressed.
double TQuickScroller::ShownPosition() const {
    double v = smoothing_ ? std::clamp(shown_, min_, max_) : position_;
    if (options_ & nbElastic) {
        const double up = max_ - moveMax_, down = moveMin_ - min_;
        if (v > moveMax_ && up > 0)
            v = moveMax_ + up * std::atan(4 * (v - moveMax_) / up) / 8;
        else if (v < moveMin_ && down > 0)
            v = moveMin_ - down * std::atan(4 * (moveMin_ - v) / down) / 8;
    }
    return v;
}

double TQuickScroller::ShownSelLength() const {
    return smoothing_ && shownSel_ != kNotSmoothing ? shownSel_ : selLength_;
}

void TQuickScroller::ElasticReturn() {
    if (!(options_ & nbElastic)) return;
    const double top = moveMax_ - selLength_;
    if (position_ < moveMin_)
        ChangePosition(cpMaySmooth, selLength_, moveMin_);
    else if (position_ > top)
        ChangePosition(cpMaySmooth, selLength_, std::max(moveMin_, top));
}

void TQuickScroller::PageSnap() {
    // A page size of 0 or less means no pages (nothing to snap to).
    if (!(options_ & (nbPages | nbSnapToPage)) || !(pageSize_ > 0)) return;
    // Goes to the nearest page: position 26 with page size 10 becomes 30. Keeping inertia here
    // means that the snap made at release does not cancel a flick that has just begun.
    ChangePosition(cpMaySmooth | cpKeepInertia, selLength_, std::nearbyint(position_ / pageSize_) * pageSize_);
}

// Ends a gesture. The owner hears of it first; then a fast enough drag starts inertia, and
// otherwise an overshoot springs back at once.
void TQuickScroller::ReleaseChange() {
    if (OnRelease) OnRelease(this);
    if (InertiaTime > 0 && Fancy()) {
        if (tracking_) {
            const double dt = double(OsGetTickCount64() - samples_[0].Time);
            double c = dt - 50;
            // Beyond 50 ms the time grows quadratically, so a slow drag yields little speed: 150
            // ms counts as 1250 ms, while 40 ms stays 40.
            if (c > 0) c = ((c * 0.1 + 1) * (c * 0.1 + 1) - 1) * 10;
            // A release within 23 ms of the older sample is a stop, not a flick.
            velocity_ = dt > 23 ? (position_ - samples_[0].Value) / (c + 50) * AnimFrameInterval() : 0;
            // Forgets the samples, so the next gesture records its own starting point.
            tracking_ = false;
            if (std::abs(velocity_) > SettleDistance()) {
                inertia_ = RegisterAnimStep(ScrollerInertiaStep, this, false);
                // Without a running step nothing would bring back an overshoot later, so it is
                // done here.
                if (!inertia_) ElasticReturn();
            } else {
                velocity_ = 0;
                ElasticReturn();
            }
        } else if (!inertia_) {
            // If earlier inertia is still running, InertiaStep makes the return when it ends.
            ElasticReturn();
        }
    } else {
        tracking_ = false;
        ElasticReturn();
    }
    PageSnap();
}

// Moves the target by velocity_, which is in units per frame, and lets it decay. inertia_ is
// tested in each round because a change handler may stop the inertia in the middle of the loop.
void TQuickScroller::InertiaStep() {
    if (!inertia_) return;
    const int32_t frames = ElapsedFrames();
    for (int32_t i = 0; i < frames && inertia_; ++i) {
        if (InertiaTime <= 0) {
            // A change handler or the owner may switch InertiaTime off during the movement; zero
            // speed then ends it through the normal path below.
            velocity_ = 0;
        } else {
            double T = InertiaTime;
            // Outside the move range the decay time is at most 250, so an overshoot slows down
            // sooner.
            if (position_ < moveMin_ || position_ > moveMax_ - selLength_) T = std::min(T, 250.0);
            velocity_ *= AnimDecay(T);
            ChangePosition(cpMaySmooth | cpKeepInertia, selLength_, position_ + velocity_);
        }
        if (std::abs(velocity_) < SettleDistance()) {
            // Stops first, so that the return and the snap below are not followed by another
            // inertia round.
            StopInertia();
            ElasticReturn();
            PageSnap();
        }
    }
}

// ------------------------------------------------------------------ layout

int32_t TQuickScroller::LineUnit() const {
    const TQuickControlCanvasEx* cv = QuickCanvas();
    // The canvas metrics come first, then the shared base metrics; with neither, sizes stay
    // unscaled.
    const TDispMetrics* m = cv && cv->Metrics ? cv->Metrics : BaseMetrics;
    return m ? std::max(1, m->LineUnit) : 1;
}

int32_t TQuickScroller::ScaledPx(float V) const {
    const TQuickControlCanvasEx* cv = QuickCanvas();
    const TDispMetrics* m = cv && cv->Metrics ? cv->Metrics : BaseMetrics;
    return m ? m->ScalePx(V) : int32_t(V);
}

int32_t TQuickScroller::AxisLength() const {
    return orientation_ == TTrackOrientation::trHorizontal ? ClientWidth() : ClientHeight();
}

int32_t TQuickScroller::Thickness() const {
    return orientation_ == TTrackOrientation::trHorizontal ? ClientHeight() : ClientWidth();
}

bool TQuickScroller::ArrowsVisible() const { return arrows_[0] && arrows_[0]->Visible(); }

bool TQuickScroller::KnobVisible() const { return knob_ && knob_->Visible(); }

// Maps the move range onto the path of the knob's leading edge, which is the track less the knob
// length. With track 200 starting at 23, knob 20 and range 0 to 100, value 50 gives 90 + 23 = 113.
// A selection knob uses the full track, since both of its ends are mapped.
int32_t TQuickScroller::ValueToPixel(double Value) const {
    const double range = moveMax_ - moveMin_;
    if (!(range > 0)) return trackStart_;
    const int32_t extra = (options_ & nbCanSelect) ? 0 : knobExtent_;
    return int32_t(std::nearbyint(double(trackLength_ - extra) / range * (Value - moveMin_))) + trackStart_;
}

// The inverse of ValueToPixel: pixel 113 in the same example gives 50. Pixels off the track give
// values outside the move range, which ChangePosition has to limit.
double TQuickScroller::PixelToValue(int32_t Pixel) const {
    const int32_t extra = (options_ & nbCanSelect) ? 0 : knobExtent_;
    const int32_t span = trackLength_ - extra;
    if (span <= 0) return moveMin_;
    return moveMin_ + double(Pixel - trackStart_) * (moveMax_ - moveMin_) / span;
}

void TQuickScroller::SetOrientation(TTrackOrientation Value) {
    if (Value == orientation_) return;
    orientation_ = Value;
    StyleButtons();
    UpdateLayout();
}

void TQuickScroller::SetStyle(TQuickScrollerStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    // The transparency flag follows the style, because it decides whether the parent's content is
    // painted underneath.
    SetQuickFlags(IsOpaqueStyle() ? (QuickFlags() & ~qfTransparent) : (QuickFlags() | qfTransparent));
    StyleButtons();
    UpdateLayout();
    Invalidate();
}

void TQuickScroller::SetBtnStyle(TBtnFrameStyle Value) {
    if (Value == btnStyle_) return;
    btnStyle_ = Value;
    StyleButtons();
    UpdateLayout();
    Invalidate();
}

void TQuickScroller::SetOptions(TNumBarOptions Value) {
    if (Value == options_) return;
    const bool selectChanged = (Value ^ options_) & (nbCanSelect | nbAutoElastic);
    options_ = Value;
    // Passes the requested limits. Passing min_ and max_ would add the elastic room again at each
    // change.
    if (selectChanged) SetRange(selMin_, reqMax_, reqMin_);
    StyleButtons();
    UpdateLayout();
    Invalidate();
}

void TQuickScroller::SetArrowsWidth(int32_t Value) {
    arrowsWidth_ = Value;
    UpdateLayout();
}

void TQuickScroller::SetText(const std::u16string& Value) {
    knob_->SetCaption(Value);
    knob_->Invalidate();
}

void TQuickScroller::SetEnabled(bool Value) {
    TQuickBorderedControl::SetEnabled(Value);
    UpdateLayout();
}

void TQuickScroller::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    TQuickBorderedControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateLayout();
}

void TQuickScroller::ChangeScale(int32_t M, int32_t D) {
    // The 64-bit product avoids overflow, and the division drops the fraction: 23 * 3 / 2 gives
    // 34.
    if (D != 0) arrowsWidth_ = int32_t(int64_t(arrowsWidth_) * M / D);
    TQuickBorderedControl::ChangeScale(M, D);
    UpdateLayout();
}

void TQuickScroller::Loaded() {
    TQuickBorderedControl::Loaded();
    // Turns both paint options on after loading, whatever the loaded options say.
    options_ |= nbPaint_Arrows | nbPaint_Handle;
    StyleButtons();
    UpdateLayout();
}

bool TQuickScroller::IsOpaqueStyle() const {
    return style_ == TQuickScrollerStyle::ssDefault || style_ == TQuickScrollerStyle::ssSimpleOpaque ||
           style_ == TQuickScrollerStyle::ssSoberOpaque;
}

TColor TQuickScroller::GetBackColor() const {
    if (style_ == TQuickScrollerStyle::ssSoberOpaque) return ColorToRGB(Color());
    return Parent() ? Parent()->GetBackColor() : ColorToRGB(Color());
}

// Recomputes arrows, track and knob length from the client size, then places the knob. inLayout_
// blocks nested calls while the children are moved, and PlaceKnob does nothing while it is set.
void TQuickScroller::UpdateLayout() {
    if (inLayout_ || !knob_) return;
    inLayout_ = true;
    const int32_t u = LineUnit();
    const int32_t l = AxisLength(), t = Thickness();
    const bool enabled = Enabled();
    // Pages are counted only for a positive page size.
    const bool pages = (options_ & nbPages) && pageSize_ > 0;
    if (pages) {
        pageLength_ = t;
        // Each page takes a square as long as the bar is thick, and the arrows share the rest.
        // Length 200, thickness 20, page size 1 and max_ 4 give 5 pages and arrows of 50.
        const int32_t count = int32_t(std::nearbyint(max_ / pageSize_)) + 1;
        arrowsWidth_ = (l - count * t) / 2;
    } else if (options_ & nbArrowsOnly) {
        arrowsWidth_ = (l + u) / 2;
    }
    // Arrows need room for both, with an overlap of one line unit. With nbCanSelect they appear
    // regardless of the length.
    const bool wantArrows =
        enabled && !(options_ & nbHideArrows) && ((options_ & nbCanSelect) || l >= 2 * arrowsWidth_ - u);
    if (wantArrows && !arrows_[0]) {
        for (int i = 0; i < 2; ++i) {
            arrows_[i] = new TQuickScrollerBtn(this, i);
            arrows_[i]->SetParent(this);
        }
        // The new buttons have no style yet. Arrows that merely lack room are hidden and kept;
        // nbHideArrows deletes them.
        StyleButtons();
    } else if (!wantArrows && arrows_[0] && (options_ & nbHideArrows)) {
        for (auto*& a : arrows_) {
            delete a;
            a = nullptr;
        }
    }
    const bool knobBorderless = knob_->BorderStyleEx() == 0;
    trackStart_ = (wantArrows ? arrowsWidth_ : 0) + (knobBorderless ? u : 0);
    trackLength_ = std::max(0, l - 2 * trackStart_);
    const bool h = orientation_ == TTrackOrientation::trHorizontal;
    for (int i = 0; i < 2; ++i) {
        if (!arrows_[i]) continue;
        arrows_[i]->SetVisible(wantArrows);
        const int32_t a0 = i == 0 ? 0 : l - arrowsWidth_;
        if (h)
            arrows_[i]->SetBounds(a0, 0, arrowsWidth_, t);
        else
            arrows_[i]->SetBounds(0, a0, t, arrowsWidth_);
    }
    // Knob length.
    int32_t ext;
    const double range = moveMax_ - moveMin_;
    // Aims at two thirds of the track, held between 11 and 22 scaled pixels. At scale 1 a track of
    // 60 gives 22, one of 20 gives 14 and one of 5 gives 11.
    const int32_t minLen =
        (options_ & nbReversed) ? 0 : std::max(ScaledPx(11), std::min(ScaledPx(22), (2 * u + trackLength_) * 2 / 3));
    if (options_ & nbCanSelect) {
        ext = 0;
    } else {
        if (pages)
            ext = pageLength_;
        else if (options_ & nb1To1KnobWidth)
            ext = int32_t(2 * u + trackLength_ - range);
        else
            ext = int32_t((2 * u + trackLength_) / (std::max(0.0, range) + 1));
        ext = std::max(ext, minLen);
        if (options_ & nbShowNumber) ext = std::max(ext, NumberWidth() + ScaledPx(16));
        if (OnSetKnobWidth) OnSetKnobWidth(this, ext);
        // Applied after the handler, so the knob stays within the track whatever length it asks
        // for.
        ext = std::min(ext, trackLength_);
        if ((options_ & nbSnapKnobWidth) && style_ == TQuickScrollerStyle::ssDefault) {
            const int32_t k = std::max(1, ScaledPx(3));
            // Rounds to a multiple of k, for instance 22 to 21 with k at 3. The next line cuts the
            // track to such a multiple as well, so the limit keeps the grid.
            ext = std::max(k, int32_t(std::nearbyint(double(ext) / k)) * k);
            ext = std::min(ext, trackLength_ / k * k);
        }
    }
    knobExtent_ = ext;
    // A track no longer than the minimum knob leaves nothing to drag, and DragDown ignores presses
    // while the knob is hidden.
    knob_->SetVisible(enabled && minLen < trackLength_);
    // Cleared before PlaceKnob, which would otherwise return without moving the knob.
    inLayout_ = false;
    PlaceKnob();
    Invalidate();
}

int32_t TQuickScroller::NumberWidth() {
    // The widest of the numbers the knob may show: |Min| and |Max|.
    int32_t widest = 0;
    for (double v : {std::abs(min_), std::abs(max_)}) {
        const std::string s = std::to_string(int64_t(std::nearbyint(v)));
        int32_t w = 0, h = 0;
        knob_->QuickFont().TextExtentInt(std::u16string(s.begin(), s.end()), 0, w, h);
        widest = std::max(widest, w);
    }
    return widest;
}

void TQuickScroller::PlaceKnob() {
    if (!knob_ || inLayout_) return;
    const int32_t t = Thickness();
    int32_t p0, len;
    if (options_ & nbCanSelect) {
        const double v = ShownPosition();
        p0 = ValueToPixel(v);
        // Three line units are the least length, so that a tiny or empty selection can still be
        // seen and grabbed.
        len = std::max(3 * LineUnit(), ValueToPixel(v + ShownSelLength()) - p0);
    } else {
        p0 = ValueToPixel(ShownPosition());
        len = knobExtent_;
    }
    // Kept for DragDown, which uses it for the grab offset, the side of a press and the end zones.
    knobPixel_ = p0;
    if (orientation_ == TTrackOrientation::trHorizontal)
        knob_->SetBounds(p0, 0, len, t);
    else
        knob_->SetBounds(0, p0, t, len);
    if ((options_ & nbShowNumber) && !(options_ & nbCanSelect)) {
        // Shows the target value, so the number does not run through intermediate values during
        // smoothing.
        const double v = std::nearbyint(position_);
        std::string s = std::to_string(int64_t(v));
        knob_->SetCaption(std::u16string(s.begin(), s.end()));
    }
}

// ------------------------------------------------------------------ input

void TQuickScroller::KeyDown(uint16_t& Key, TShiftState Shift) {
    TQuickBorderedControl::KeyDown(Key, Shift);
    double target;
    const double line = std::abs(lineSize_);
    switch (Key) {
    case OS_VK_PRIOR: target = position_ - pageSize_; break;
    case OS_VK_NEXT: target = position_ + pageSize_; break;
    // ClampPosition later subtracts the selection length. With elastic room max_ lies beyond the
    // move range, and the release brings the position back.
    case OS_VK_END: target = max_; break;
    case OS_VK_HOME: target = min_; break;
    case OS_VK_LEFT:
    case OS_VK_UP: target = position_ - line; break;
    case OS_VK_RIGHT:
    case OS_VK_DOWN: target = position_ + line; break;
    case OS_VK_INSERT: target = (max_ + min_) / 2; break;
    default: return;
    }
    Key = 0;
    // The release waits for KeyUp or loss of focus, so a held key that repeats gives many changes
    // but one OnRelease.
    keyPending_ = true;
    ChangePosition(cpMaySmooth, selLength_, target);
}

void TQuickScroller::KeyUp(uint16_t& Key, TShiftState Shift) {
    TQuickBorderedControl::KeyUp(Key, Shift);
    switch (Key) {
    case OS_VK_PRIOR:
    case OS_VK_NEXT:
    case OS_VK_END:
    case OS_VK_HOME:
    case OS_VK_LEFT:
    case OS_VK_UP:
    case OS_VK_RIGHT:
    case OS_VK_DOWN:
    case OS_VK_INSERT:
        Key = 0;
        if (keyPending_) {
            keyPending_ = false;
            ReleaseChange();
        }
        break;
    default: break;
    }
}

bool TQuickScroller::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint) {
    double step;
    // One line per message is enough when pages are used, the line size is negative or a line is
    // at least a sixteenth of max_. Otherwise a delta of 120 moves 120 * 3 / 120 = 3 lines.
    if ((options_ & nbPages) || lineSize_ < 0 || !(lineSize_ < max_ / 16))
        step = WheelDelta > 0 ? 1 : WheelDelta < 0 ? -1 : 0;
    else
        step = double(WheelDelta) * kWheelScrollLines / 120;
    if (Shift & 0x40) step = -step;
    // A positive delta lowers the position, hence the minus sign.
    ChangePosition(cpMaySmooth, selLength_, position_ - std::abs(lineSize_) * step);
    // The arrow on the side of the movement blinks.
    if (TQuickScrollerBtn* a = arrows_[step > 0 ? 0 : 1]; a && step != 0 && a->FXType() != TFXType::FX_None)
        a->StartFX(1, true);
    // A wheel message has no matching end, so each one counts as a complete gesture.
    ReleaseChange();
    return true;
}

void TQuickScroller::WndProc(TMessage& m) {
    switch (m.Msg) {
    case CM_WANTSPECIALKEY:
        if (m.WParam == OS_VK_LEFT || m.WParam == OS_VK_RIGHT || m.WParam == OS_VK_UP || m.WParam == OS_VK_DOWN) {
            // Claims the arrow keys so that they reach KeyDown and are not used for moving between
            // controls.
            m.Result = 1;
            return;
        }
        break;
    case OS_WM_SETFOCUS:
    case OS_WM_KILLFOCUS:
        TQuickBorderedControl::WndProc(m);
        // The KeyUp goes to another control once the focus is lost, so the pending release is made
        // here.
        if (m.Msg == OS_WM_KILLFOCUS && keyPending_) {
            keyPending_ = false;
            ReleaseChange();
        }
        if (TabStop) Invalidate();
        return;
    default: break;
    }
    // While a drag runs every pointer message is the scroller's, whichever
    // child lies under the pointer.
    if (dragMode_ >= 0 && m.Msg >= OS_WM_MOUSEMOVE && m.Msg <= OS_WM_MBUTTONDBLCLK) {
        // The coordinates are signed 16-bit values; during capture 0xFFFE means -2, left of or
        // above the control.
        const int32_t x = int16_t(m.LParam & 0xFFFF), y = int16_t((m.LParam >> 16) & 0xFFFF);
        const TShiftState shift = KeyboardShiftState();
        switch (m.Msg) {
        case OS_WM_MOUSEMOVE: DragMove(shift, x, y); break;
        case OS_WM_LBUTTONUP: DragUp(TMouseButton::mbLeft, shift, x, y); break;
        case OS_WM_RBUTTONUP: DragUp(TMouseButton::mbRight, shift, x, y); break;
        case OS_WM_MBUTTONUP: DragUp(TMouseButton::mbMiddle, shift, x, y); break;
        default: break;
        }
        m.Result = 0;
        return;
    }
    TQuickBorderedControl::WndProc(m);
}

void TQuickScroller::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TQuickBorderedControl::MouseDown(Button, Shift, X, Y);
    DragDown(Button, Shift, X, Y, false);
}

void TQuickScroller::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TQuickBorderedControl::MouseMove(Shift, X, Y);
    if (dragMode_ >= 0) DragMove(Shift, X, Y);
}

void TQuickScroller::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TQuickBorderedControl::MouseUp(Button, Shift, X, Y);
    if (dragMode_ >= 0) DragUp(Button, Shift, X, Y);
}

// Picks the drag mode from button, keys and place. dragMode_ is -1 when idle, 0 for moving the
// knob, 1 for a relative drag, 2 for a held arrow, 3 and 4 for dragging the start or the end of
// the selection. A second button pressed during a drag is ignored.
void TQuickScroller::DragDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, bool OnKnob) {
    if (dragMode_ >= 0 || !KnobVisible()) return;
    const bool h = orientation_ == TTrackOrientation::trHorizontal;
    const int32_t along = h ? X : Y;
    // Where the knob's leading edge sits relative to the pointer.
    const int32_t len = h ? knob_->Width() : knob_->Height();
    if (Shift & ssCtrl)
        grabOffset_ = len / 2;
    else if (OnKnob)
        grabOffset_ = (options_ & nbSlideKnob) ? along - knobPixel_ : len / 2;
    else
        grabOffset_ = (options_ & nbSlideKnobOnly) ? along - knobPixel_ : len / 2;
    pressPixel_ = along;
    // Leaves the press to the popup menu, before focus or capture change.
    if (Button == TMouseButton::mbRight && PopupMenu()) return;
    if (TabStop && CanFocus() && !Focused()) SetFocus();
    const bool relative = Button == TMouseButton::mbRight || Button == TMouseButton::mbMiddle || (Shift & ssAlt);
    if (!relative && !OnKnob && ((options_ & nbIncrementalScroll) || (Shift & ssShift))) {
        // Beside the knob: the arrow on that side, with its repeat.
        ArrowDown(along < knobPixel_ ? -1 : 1);
        CaptureMouse(this);
        dragMode_ = 2;
        return;
    }
    const bool select = options_ & nbCanSelect;
    if (select && Button == TMouseButton::mbRight && (Shift & ssCtrl)) {
        // The whole movable range.
        ChangePosition(0, moveMax_ - moveMin_, moveMin_);
        ReleaseChange();
        return;
    }
    CaptureMouse(this);
    // The end zones of a selection knob: its outer thirds, at most 7 (24 for touch) pixels.
    const int32_t zone = std::min(len / 3, ScaledPx((Shift & (ssTouch | ssPen)) ? 24 : 7));
    if (relative) {
        dragMode_ = 1;
        // A relative drag may steer another scroller, so the starting values come from the one
        // that will move.
        TQuickScroller* target = LinkedScroller ? LinkedScroller : this;
        dragAnchor_ = target->position_;
        dragSel_ = target->selLength_;
        // The anchor is the centre of the selection, because DragMove zooms around it.
        if (select && !LinkedScroller) dragAnchor_ += dragSel_ / 2;
        relPixels_[0] = relPixels_[1] = 0;
        endlessOwned_ = StartEndlessDrag(ClientToScreen(TPoint{X, Y}), Shift);
    } else if (select && OnKnob && !(Shift & ssCtrl) && along - knobPixel_ < zone) {
        dragMode_ = 3;
    } else if (select && OnKnob && !(Shift & ssCtrl) && knobPixel_ + len - along <= zone) {
        dragMode_ = 4;
    } else if (select && !OnKnob && (Shift & ssCtrl)) {
        // A new selection from the pressed value, its end following the pointer.
        ChangePosition(cpMaySmooth, selMin_, PixelToValue(along));
        dragMode_ = 4;
    } else {
        dragMode_ = 0;
        savedEndless_ = options_ & nbEndless;
        // Endless mode is off while the knob is dragged; otherwise pulling it past one end would
        // throw it to the other. DragUp restores it.
        options_ &= ~nbEndless;
        dragAnchor_ = position_;
    }
    if (!(options_ & nbNotPressed)) knob_->SetDown(true);
    // Applies the press at once, so a press beside the knob brings it to the pointer without
    // waiting for a move.
    if (dragMode_ == 0) DragMove(Shift, X, Y);
}

void TQuickScroller::DragMove(TShiftState Shift, int32_t X, int32_t Y) {
    const bool h = orientation_ == TTrackOrientation::trHorizontal;
    if (dragMode_ == 0) {
        const int32_t along = h ? X : Y;
        double v;
        // A reversed bar moves one unit per pixel against the pointer, counted from the press and
        // independent of the track length.
        if (options_ & nbReversed)
            v = dragAnchor_ - (along - pressPixel_);
        else
            v = PixelToValue(along - grabOffset_);
        // An elastic bar may be pulled past the move range and springs back on release; others
        // stop at its limits.
        const uint32_t clamp = (options_ & nbElastic) ? 0u : uint32_t(cpClampToMove);
        ChangePosition(cpMaySmooth | cpRecordVelocity | clamp, selLength_, v);
    } else if (dragMode_ == 1) {
        const TPoint d = EndlessDragMove(ClientToScreen(TPoint{X, Y}));
        const int32_t delta = h ? d.X : d.Y, cross = h ? d.Y : d.X;
        if (delta == 0 && cross == 0) return;
        if ((options_ & nbCanSelect) && !LinkedScroller) {
            // Across the axis the selection zooms around its centre; along it, it moves (not with Ctrl).
            relPixels_[1] += cross;
            if (!(Shift & ssCtrl)) dragAnchor_ += delta * double(MoveSpeed);
            // The zoom is exponential in the total travel since the press, so going back restores
            // the original length: 69 pixels one way double it, 69 the other way halve it.
            const double sel = std::max(selMin_, dragSel_ * std::exp(relPixels_[1] / 100.0));
            // Limiting the length first keeps max_ - len at or above min_, as std::clamp requires
            // on the next line.
            const double len = std::min(sel, max_ - min_);
            const double p = std::clamp(dragAnchor_ - len / 2, min_, max_ - len);
            ChangePosition(cpMaySmooth | cpRecordVelocity, len, p);
            return;
        }
        if (delta == 0) return;
        dragAnchor_ += delta * double(MoveSpeed);
        TQuickScroller* target = LinkedScroller ? LinkedScroller : this;
        target->ChangePosition(cpMaySmooth | cpRecordVelocity, target->selLength_, dragAnchor_);
    } else if (dragMode_ == 3 || dragMode_ == 4) {
        // One end of the selection against the other, keeping at least SelMin.
        const double v = PixelToValue(h ? X : Y);
        const double end = position_ + selLength_;
        if (dragMode_ == 3) {
            // The end stays fixed while the start moves. With a selection from 20 to 50 and a
            // minimum of 10, a pointer at 45 gives start 40 and length 10.
            const double p = std::max(moveMin_, std::min(v, end - selMin_));
            ChangePosition(cpMaySmooth | cpRecordVelocity, end - p, p);
        } else {
            const double e = std::min(moveMax_, std::max(v, position_ + selMin_));
            ChangePosition(cpMaySmooth | cpRecordVelocity, e - position_, position_);
        }
    }
}

void TQuickScroller::DragUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const int32_t mode = dragMode_;
    if (mode < 0) return;
    if (mode == 1 && LinkedScroller) LinkedScroller->ReleaseChange();
    // Reset before the calls below, so that a nested DragUp, for example through the loss of
    // capture, returns at once.
    dragMode_ = -1;
    if (mode == 2) {
        ArrowUp((options_ & nbReversed) ? -repeatStep_ : repeatStep_);
    } else {
        knob_->SetDown(false);
        // Endless mode comes back before the release, whose changes then follow the owner's option
        // again.
        if (mode == 0 && savedEndless_) options_ |= nbEndless;
        if (options_ & nbUpdateOnChange) Update();
        ReleaseChange();
    }
    ReleaseMouse(this);
    // The knob can hold the capture when the press began on it, so both are checked.
    if (GetCaptureControl() == this || GetCaptureControl() == knob_) SetCaptureControl(nullptr);
    if (mode == 1 && endlessOwned_) {
        endlessOwned_ = false;
        EndEndlessDrag();
    }
}

// ------------------------------------------------------------------ TNumBar

TNumBar::TNumBar(TComponent* Owner) : TQuickScroller(Owner) { TQuickScroller::SetOptions(Options() | nbInteger); }

// Whatever the caller asks for, whole numbers stay on and selection stays off.
void TNumBar::SetOptions(TNumBarOptions Value) { TQuickScroller::SetOptions((Value | nbInteger) & ~nbCanSelect); }

// These getters round halves to the even number in the default mode, so a limit of 2.5 gives 2.
// The values have to fit in int32.
int32_t TNumBar::IntPosition() const { return int32_t(std::nearbyint(Position())); }
int32_t TNumBar::IntMin() const { return int32_t(std::nearbyint(Min())); }
int32_t TNumBar::IntMax() const { return int32_t(std::nearbyint(Max())); }
int32_t TNumBar::IntMoveMin() const { return int32_t(std::nearbyint(MoveMin())); }
int32_t TNumBar::IntMoveMax() const { return int32_t(std::nearbyint(MoveMax())); }
int32_t TNumBar::IntLineSize() const { return int32_t(std::nearbyint(LineSize())); }
int32_t TNumBar::IntPageSize() const { return int32_t(std::nearbyint(PageSize())); }
