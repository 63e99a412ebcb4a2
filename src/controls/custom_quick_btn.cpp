/*
 * Implements a button control that draws its own frame, arrow, glyph strip and caption. Mouse,
 * touch and keyboard input end in SetDown, UpdateOver and Click; the first two start a timed
 * effect through StartFX, and FXStep then moves fxPosition_ towards its target and repaints. Paint
 * reads that state and works from the outside in, each stage handing a smaller rectangle to the
 * next. GlyphChanged caches the cell offsets and the scaled glyph size that drawing relies on, so
 * it has to run after a change of strip, style or options. Event handlers may destroy the button,
 * so methods copy alive_ first and test it before touching members again.
 */
#include "controls/custom_quick_btn.h"

#include <algorithm>
#include <cmath>

#include "controls/look_settings.h"
#include "controls/paint_root.h"
#include "framework/menu.h"
#include "framework/win_control.h"
#include "gfx/dib.h"
#include "gfx/dibmp.h"
#include "gfx/dibmp_list.h"
#include "gfx/scratch_pool.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/window.h"
#include "text/quick_font.h"
#include "text/text_draw.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"
#include "ui/touch_engine.h"

TButtonPopupHooks ButtonPopupHooks;

namespace {

// Object must be the very TCustomQuickBtn pointer given to RegisterAnimStep, because the cast from
// void* cannot adjust a base class pointer.
void VELTO_CALL ButtonFXStep(void* Object) { static_cast<TCustomQuickBtn*>(Object)->FXStep(); }

// Text flags of the caption (the font cache's layout bits and the
// toolkit's own ellipsis and fill requests, which pass through it).
constexpr uint32_t kTextEndEllipsis = 0x40;
constexpr uint32_t kTextMidEllipsis = 0x100;
constexpr uint32_t kTextVCenterUpper = 0x20;
constexpr uint32_t kTextFillWidth = 0x4000000;

// Shift bit of touch-made input that passes the touch press filter.
constexpr TShiftState kShiftFromTouchHandler = 0x200;

// Swaps red and blue and sets alpha to opaque, since platform colours keep red in the low byte and
// pixels keep blue there: 0x00112233 becomes 0xFF332211.
uint32_t PixelOf(uint32_t c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

uint8_t Sat(int v) { return uint8_t(std::clamp(v, 0, 255)); }
// n added to each channel of a platform colour, saturating.
uint32_t Shade(uint32_t c, int n) {
    // Each channel saturates by itself, so a strong shift can change the hue: 0x00102030 with n =
    // -32 gives 0x00000010, where only red is left.
    return uint32_t(Sat(int(c & 0xFF) + n)) | uint32_t(Sat(int((c >> 8) & 0xFF) + n)) << 8 |
           uint32_t(Sat(int((c >> 16) & 0xFF) + n)) << 16;
}
// From a (lit 0) to b (lit 1) by round(lit x 256) / 256, per channel.
uint32_t Mix(uint32_t a, uint32_t b, float lit) {
    // The weight runs from 0 to 256, not 255, so that lit 1 yields exactly b. The division
    // truncates towards zero: from 0 to 255 at lit 0.5 the weight is 128 and the channel becomes
    // 127.
    const int w = int(std::nearbyint(std::clamp(lit, 0.0f, 1.0f) * 256));
    uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) {
        const int x = int((a >> s) & 0xFF), y = int((b >> s) & 0xFF);
        r |= uint32_t(Sat(x + (y - x) * w / 256)) << s;
    }
    return r;
}
// Weighted brightness with red taken from the low byte. The weights add up to 1, so the result
// runs from 0 to 255/256; a grey of 192 gives 0.75.
double Lum(uint32_t c) { return (0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF)) / 256.0; }

// Touch-made mouse input carries this signature in its extra information.
bool MessageFromTouch() {
    // The cast drops the upper half of a 64-bit value, which leaves the 32 bits that the range is
    // compared with.
    const uint32_t extra = uint32_t(OsGetMessageExtraInfo());
    return extra >= 0xFF515780u && extra <= 0xFF5157FFu;
}

// There is no clamp: an inset of 20 on a width of 32 gives Left 20 and Right 12, so the result can
// be an inverted rectangle. A negative n enlarges it.
TRect Inset(const TRect& r, int32_t n) { return TRect{r.Left + n, r.Top + n, r.Right - n, r.Bottom - n}; }

// Only a to z are folded to upper case; other characters must match exactly.
bool SameKey(char16_t a, char16_t b) {
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    return up(a) == up(b);
}

} // namespace

TCustomQuickBtn::TCustomQuickBtn(TComponent* Owner) : TCustomSelector(Owner) {
    SetRange(1, 1);
    SetDefaultValue(0);
    SetQuickFlags(QuickFlags() | qfNoFlicker);
    // Clicks are made by the button itself; raw touch drives it directly.
    ControlStyle = (ControlStyle & ~(csClickEvents | csDoubleClicks)) | csTouch;
    QuickFont();
    SetBounds(Left(), Top(), 32, 32);
    // The bevel colours are cached and derive from Color, so the CM_COLORCHANGED branch of WndProc
    // has to rebuild them with the same contrast value.
    bevel_ = MakeBevelColors(ColorToRGB(Color()), 86);
}

TCustomQuickBtn::~TCustomQuickBtn() {
    // The timer holds a raw pointer to this button, so the registration goes before the members
    // do. glyph_ only borrows its strip, from ownGlyph_ or from the list, and is cleared rather
    // than deleted.
    UnregisterAnimObject(this);
    if (sourceButton_) sourceButton_->RemoveFreeNotification(this);
    if (bmpList_) bmpList_->RemoveFreeNotification(this);
    glyph_ = nullptr;
    ownGlyph_.reset();
}

// ------------------------------------------------------------------ value

void TCustomQuickBtn::SetDown(bool Value) {
    // MouseMove calls this on each move during a press, so an unchanged state must return before
    // it restarts the effect or the pulse.
    if (Value == down_) return;
    down_ = Value;
    downAtPopup_ = Value;
    // The pulse is set on the way down only, and FXStep lets it decay; it needs the timer even
    // when no FX type is chosen.
    if ((options_ & tbDownArrow) && Value && FancyAnimations() >= 2) {
        pulse_[0] = 1;
        RegisterAnimStep(ButtonFXStep, this, false);
    }
    if (fxType_ != TFXType::FX_None &&
        (FXWhen == TFXWhen::FX_OnPress || (::HighVisibility() && highVisibility_ != THighVisibilityMode::HV_Off))) {
        // A release starts its fade from fully lit, even if the press was too short for the attack
        // to get there. down_ is already updated here because StartFX reads it for the high
        // visibility modes.
        if (!Value) fxPosition_ = kFXLit;
        StartFX(Value ? 1 : 0, false);
    }
    Invalidate();
}

// Treats a value above 0 as down. With Notify the order is state, OnChange, Click, so both
// handlers see the new state; without it the state changes silently. An unchanged state raises
// neither event.
void TCustomQuickBtn::SetValueEx(int32_t Value, bool Notify) {
    const bool v = Value > 0;
    if (v == down_) return;
    auto alive = alive_;
    SetDown(v);
    if (!*alive || !Notify) return;
    if (OnChange) {
        OnChange(this);
        if (!*alive) return;
    }
    Click();
}

void TCustomQuickBtn::SetEnabled(bool Value) {
    if (Value == Enabled()) return;
    auto alive = alive_;
    if (!Value) {
        // Released without animation: the look is up at once, and a press
        // in progress ends with its capture.
        pressState_ = 2;
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        ReleaseMouse(this);
        // With the type at FX_None, SetDown changes the state but starts no fade. Position and
        // target are then zeroed directly, so a disabled button does not keep fading.
        const TFXType fx = fxType_;
        fxType_ = TFXType::FX_None;
        SetDown(false);
        fxType_ = fx;
        if (!*alive) return;
        fxPosition_ = 0, fxTarget_ = 0, blinkPending_ = false;
        // The timer step is shared with the pulses and must stay registered while one of them
        // still decays.
        if (pulse_[0] == 0 && pulse_[1] == 0) UnregisterAnimStep(ButtonFXStep, this);
        over_ = false;
    }
    TCustomSelector::SetEnabled(Value);
}

// ---------------------------------------------------------------- options

void TCustomQuickBtn::ApplyTransparency() {
    TQuickFlags f = QuickFlags();
    const bool transparent = style_ == FS_Transparent || style_ == FS_VectorTransparent || (options_ & tbTransparent);
    f = transparent ? f | qfTransparent : f & ~qfTransparent;
    f = style_ >= FS_VectorTransparent ? f | qfNoCanvasHandle : f & ~qfNoCanvasHandle;
    SetQuickFlags(f);
}

void TCustomQuickBtn::SetOptions(TTransBtnOptions Value) {
    if (Value == options_) return;
    options_ = Value;
    ApplyTransparency();
    // The options say which state cells the strip has and whether the button takes the glyph's
    // size, so offsets and size are worked out again. This may change the bounds.
    GlyphChanged();
    Invalidate();
}

void TCustomQuickBtn::SetOptions2(TTransBtnOptions2 Value) {
    if (Value == options2_) return;
    options2_ = Value;
    Invalidate();
}

void TCustomQuickBtn::SetStyle(TBtnFrameStyle Value) {
    if (Value == style_ || Value >= kBtnFrameStyleCount) return;
    style_ = Value;
    ApplyTransparency();
    GlyphChanged();
    Invalidate();
}

void TCustomQuickBtn::SetTextAlign(TTextAlign Value) {
    if (Value == textAlign_) return;
    textAlign_ = Value;
    Invalidate();
}

void TCustomQuickBtn::SetSpacing(int32_t Value) {
    if (Value == spacing_) return;
    spacing_ = Value;
    Invalidate();
}

void TCustomQuickBtn::SetExtraColor(TColor Value) {
    if (Value == extraColor_) return;
    extraColor_ = Value;
    Invalidate();
}

void TCustomQuickBtn::SetBorderStyleEx(TQuickBorderStyleEx Value) {
    if (Value == borderStyleEx_) return;
    borderStyleEx_ = Value;
    Invalidate();
}

void TCustomQuickBtn::SetBorderStyle(TQuickBorderStyle Value) {
    if (Value == bsUnknown) return;
    SetBorderStyleEx(BorderStyleToEx(Value));
}

void TCustomQuickBtn::SetCorner(int Index, TBtnCornerStyle Value) {
    if (Index < 0 || Index > 3 || corners_[Index] == Value) return;
    corners_[Index] = Value;
    Invalidate();
}

void TCustomQuickBtn::SetAllCorners(TBtnCornerStyle Value) {
    for (int i = 0; i < 4; ++i) corners_[i] = Value;
    Invalidate();
}

void TCustomQuickBtn::SetPreciseHitTest(bool Value) {
    SetQuickFlags(Value ? QuickFlags() | qfPreciseHitTest : QuickFlags() & ~qfPreciseHitTest);
}

void TCustomQuickBtn::SetHotMargins(bool Value) {
    SetQuickFlags(Value ? QuickFlags() | qfHotMargins : QuickFlags() & ~qfHotMargins);
}

// --------------------------------------------------------------------- FX

bool TCustomQuickBtn::CanAnimate() const {
    TWinControl* p = Parent();
    if ((ComponentState & csReading) || !p || !p->HandleAllocated()) return false;
    if (!(options_ & tbHiddenAnim) && !(Visible() && OsIsWindowVisible(p->Handle()))) return false;
    return true;
}

void TCustomQuickBtn::SetFXType(TFXType Value) {
    if (Value == fxType_) return;
    fxType_ = Value;
    // The fading types need a 32-bit strip, because DrawGlyph can apply an opacity only at that
    // depth; lower depths are drawn solid. The strip is left unconverted at design time.
    if (Value == TFXType::FX_Blend || Value == TFXType::FX_HRasterBlend) {
        if (glyph_ && ownGlyph_ && !(ComponentState & csDesigning) && glyph_->BitCount() < 32 && !glyph_->GetEmpty())
            glyph_->SetBitCount(32);
    }
    GlyphChanged();
    Invalidate();
    // A button that is already down shows its lit look at once instead of fading in when the type
    // changes.
    if (down_) fxPosition_ = kFXLit;
    if (::HighVisibility() && highVisibility_ == THighVisibilityMode::HV_Always) StartFX(1, false);
}

// The lower limit of 1 keeps the speed positive, so a fade moves towards its target and cannot
// stall at zero or run backwards.
void TCustomQuickBtn::SetFXAttack(int32_t Value) { fxAttack_ = TFXSpeed(std::clamp(Value, 1, kFXLit)); }
void TCustomQuickBtn::SetFXRelease(int32_t Value) { fxRelease_ = TFXSpeed(std::clamp(Value, 1, kFXLit)); }

void TCustomQuickBtn::SetHighVisibility(THighVisibilityMode Value) {
    TCustomSelector::SetHighVisibility(Value);
    if (Value == THighVisibilityMode::HV_Always && ::HighVisibility()) {
        if (down_) fxPosition_ = kFXLit;
        StartFX(1, false);
    }
}

// Sets the target, 1 lit or 0 unlit, and either registers the timer step or applies the end state
// at once. Blink asks for one trip to Target and back.
void TCustomQuickBtn::StartFX(uint8_t Target, bool Blink) {
    if (fxType_ == TFXType::FX_None) return;
    // A running blink is not cut short: a request for the opposite target is dropped until the
    // blink has turned round. A request for the same target goes on and replaces the blink flag.
    if (blinkPending_ && Target != fxTarget_) return;
    blinkPending_ = Blink;
    // High visibility forces the lit target, so a fade-out request keeps the button lit. Blinks
    // are exempt, as they have to be able to come back.
    if (::HighVisibility() && !Blink) {
        if (highVisibility_ == THighVisibilityMode::HV_Always ||
            (highVisibility_ == THighVisibilityMode::HV_OnDown && down_))
            Target = 1;
    }
    fxTarget_ = Target ? 1 : 0;
    if (!CanAnimate() || FancyAnimations() <= 0) {
        // Without animation a blink ends where its return trip would: StartFX(1, true) turns the
        // target to 0 and leaves position 0, so nothing stays lit.
        if (blinkPending_) {
            fxTarget_ ^= 1;
            blinkPending_ = false;
        }
        fxPosition_ = fxTarget_ * kFXLit;
        if (pulse_[0] == 0 && pulse_[1] == 0) UnregisterAnimStep(ButtonFXStep, this);
        Invalidate();
        return;
    }
    RegisterAnimStep(ButtonFXStep, this, false);
    // Runs the first step now instead of waiting for the timer. directStep_ makes it count as one
    // frame, because the timer's elapsed count belongs to its own steps and could make the effect
    // leap ahead.
    directStep_ = true;
    FXStep();
    directStep_ = false;
}

// Advances the fade and both pulses by the time passed, repaints, and drops the timer registration
// when nothing moves any more. StartFX calls it directly once; after that the timer does, through
// ButtonFXStep.
void TCustomQuickBtn::FXStep() {
    // The frames that passed since the timer's last step (one for the step
    // StartFX runs itself).
    int32_t frames = 1;
    TAnimTimer* timer = SharedAnimTimerIfAcquired();
    if (timer && !directStep_) frames = std::max(1, timer->Ops->FramesElapsed(timer));
    const double t = double(AnimFrameInterval()) * frames;
    // The first two conditions hold for as long as the button is down or hovered, so the target
    // keeps flipping at both ends. blinkPending_ is cleared at the first flip and so gives a
    // single return trip.
    const bool blinks = (FXBlink == TFXBlink::FX_BlinkOnPress && down_) ||
                        (FXBlink == TFXBlink::FX_BlinkOnOver && over_) || blinkPending_;
    if (fxTarget_) {
        if (fxPosition_ < kFXLit) {
            // The position is clamped to the end, so a long gap between frames cannot overshoot
            // and the equality test for a settled fade works.
            fxPosition_ = int32_t(std::min<double>(kFXLit, fxPosition_ + fxAttack_ * t));
            if (fxPosition_ >= kFXLit && blinks) {
                fxTarget_ = 0;
                blinkPending_ = false;
            }
        } else if (blinks) {
            fxTarget_ = 0;
            blinkPending_ = false;
        }
    } else {
        if (fxPosition_ > 0) {
            fxPosition_ = int32_t(std::max<double>(0, fxPosition_ - fxRelease_ * t));
            if (fxPosition_ <= 0 && blinks) {
                fxTarget_ = 1;
                blinkPending_ = false;
            }
        }
    }
    // Exponential decay to 1% after 650 time units for the first pulse and 450 for the second: at
    // t = 325 the first factor is 0.1, at 650 it is 0.01. Factors multiply, so one step of two
    // frames decays as much as two single steps.
    const double decay[2] = {std::exp(std::log(0.01) * t / 650.0), std::exp(std::log(0.01) * t / 450.0)};
    for (int i = 0; i < 2; ++i) {
        if (pulse_[i] <= 0) continue;
        pulse_[i] = float(pulse_[i] * decay[i]);
        // The decay alone would take very long to reach zero, and the timer is released only at
        // exactly 0. The cut at 1/4096 ends a full first pulse after roughly 1170 time units.
        if (pulse_[i] <= 1.0f / 4096) pulse_[i] = 0;
    }
    Invalidate();
    const bool settled = fxPosition_ == (fxTarget_ ? kFXLit : 0) && !blinks;
    // With FX_None the fade position is ignored, since only the pulses can have needed the timer.
    if ((settled || fxType_ == TFXType::FX_None) && pulse_[0] == 0 && pulse_[1] == 0)
        UnregisterAnimStep(ButtonFXStep, this);
}

void TCustomQuickBtn::UpdateOver(bool Inside) {
    const OsHWND cap = OsGetCapture();
    TWinControl* p = Parent();
    // Hover is refused while another window holds the mouse capture, so a drag from elsewhere does
    // not light the button. Capture by the parent's window is accepted, because that is the window
    // whose handle this button works through.
    const bool v = Inside && Enabled() && (!cap || (p && p->HandleAllocated() && cap == p->Handle()));
    if (v == over_) return;
    over_ = v;
    if (FXWhen == TFXWhen::FX_OnOver) StartFX(v ? 1 : 0, false);
    if (options_ & tbOnOver) Invalidate();
}

// Only FX_Blend fades frame and caption; other types switch them with down_. FX_HRasterBlend shows
// its progress in the glyph alone, where DrawGlyph reads fxPosition_ itself.
float TCustomQuickBtn::Lit() const {
    if (fxType_ == TFXType::FX_Blend) return float(fxPosition_) / kFXLit;
    return down_ ? 1.0f : 0.0f;
}

// ------------------------------------------------------------------ glyph

TDIBmp& TCustomQuickBtn::Glyph() {
    if (!glyph_) {
        ownGlyph_ = std::make_unique<TDIBmp>();
        ownGlyph_->DrawMode = dmAlphaBlend;
        glyph_ = ownGlyph_.get();
    }
    return *glyph_;
}

bool TCustomQuickBtn::HasGlyph() const { return glyph_ && !glyph_->GetEmpty() && glyph_->Width() > 0; }

// Copies Value into the button's own strip and makes that the drawn one, even while a list is
// attached. Null empties the strip.
void TCustomQuickBtn::SetGlyph(const TDIB* Value) {
    if (!ownGlyph_) {
        ownGlyph_ = std::make_unique<TDIBmp>();
        ownGlyph_->DrawMode = dmAlphaBlend;
    }
    glyph_ = ownGlyph_.get();
    if (Value)
        ownGlyph_->Assign(Value);
    else
        ownGlyph_->SetSize(0, 0, 32);
    if ((fxType_ == TFXType::FX_Blend || fxType_ == TFXType::FX_HRasterBlend) && !(ComponentState & csDesigning) &&
        !ownGlyph_->GetEmpty() && ownGlyph_->BitCount() < 32)
        ownGlyph_->SetBitCount(32);
    GlyphChanged();
    Invalidate();
}

// The strip of a list is borrowed, not copied. The free notification lets Notification drop the
// pointer before the list is gone; null switches back to the button's own strip.
void TCustomQuickBtn::SetBmpList(TDIBmpList* Value) {
    if (Value == bmpList_) return;
    if (bmpList_) bmpList_->RemoveFreeNotification(this);
    bmpList_ = Value;
    if (Value) {
        Value->FreeNotification(this);
        // At design time the list is only measured; the strip stays the button's.
        if (!(ComponentState & csDesigning)) glyph_ = &Value->Glyph();
    } else {
        glyph_ = ownGlyph_.get();
    }
    GlyphChanged();
    Invalidate();
}

// Only stores the link and refuses the button itself; the glyph is taken over in Loaded.
void TCustomQuickBtn::SetSourceButton(TCustomQuickBtn* Value) {
    if (Value == this || Value == sourceButton_) return;
    if (sourceButton_) sourceButton_->RemoveFreeNotification(this);
    sourceButton_ = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomQuickBtn::SetILIndex(int32_t Value) {
    if (Value == ilIndex_) return;
    ilIndex_ = Value;
    Invalidate();
}

int32_t TCustomQuickBtn::NumGlyphs() const { return HasGlyph() ? std::max(1, glyph_->CellCount()) : 1; }

// Works out which cell belongs to which state and the glyph size at the canvas resolution, then
// may resize the button. An offset of 0 means that the state has no cell of its own.
void TCustomQuickBtn::GlyphChanged() {
    downOffset_ = (options_ & tbHasDownGlyph) ? 1 : 0;
    // Cells follow the normal one in the order down, disabled, hover, without gaps. With all three
    // the offsets are 1, 2 and 3; with disabled and hover only, disabled is 1, hover is 2 and down
    // borrows 2.
    int32_t next = downOffset_ + 1;
    disabledOffset_ = 0;
    if (options_ & tbHasDisabledGlyph) disabledOffset_ = next++;
    overOffset_ = 0;
    if (options_ & tbHasOnOverGlyph) {
        overOffset_ = next++;
        if (!downOffset_) downOffset_ = overOffset_;
    }
    const TDispMetrics* m = Metrics();
    glyphPPI_ = m ? m->PPI : 96;
    if (HasGlyph()) {
        // The strip is measured at its own resolution and scaled to the canvas: a 32 pixel cell at
        // 96 becomes 48 at 144. The minimum of 96 also prevents a division by zero, and the 64-bit
        // product avoids overflow.
        const int32_t stripPPI = std::max(96, glyph_->PixelsPerInch());
        const TRect cell = glyph_->CellRect(0);
        glyphWidth_ = int32_t(int64_t(std::min(cell.Width(), glyph_->Width())) * glyphPPI_ / stripPPI);
        glyphHeight_ = int32_t(int64_t(glyph_->Height()) * glyphPPI_ / stripPPI);
    } else {
        glyphWidth_ = glyphHeight_ = 0;
    }
    // During loading, options, caption and strip may arrive in any order, so only the measuring is
    // done; Loaded brings the sizing up to date.
    if (ComponentState & csReading) return;
    if ((options_ & tbAutoSize) && style_ == FS_Bitmap && HasGlyph() && !clientFixed_)
        SetBounds(Left(), Top(), glyphWidth_, glyphHeight_);
    // A frameless transparent button without caption becomes its bare glyph
    // and keeps answering for its old area.
    if (!(ComponentState & csDesigning) && !clientFixed_ && Caption().empty() && (options_ & tbTransparent) &&
        !(options_ & (tbShowPressed | tbBorder)) &&
        (style_ == FS_Bitmap || style_ == FS_Transparent || style_ == FS_VectorTransparent) && HasGlyph()) {
        // The glyph's place is found in the full old area and clipped to it, so the shrunken
        // button leaves the glyph where it was on screen.
        TRect g = GlyphRect(TRect{0, 0, Width(), Height()});
        g.Left = std::max(g.Left, 0), g.Top = std::max(g.Top, 0);
        g.Right = std::min(g.Right, Width()), g.Bottom = std::min(g.Bottom, Height());
        if (g.Left < g.Right && g.Top < g.Bottom && (g.Width() != Width() || g.Height() != Height())) {
            // The old area in the coordinates of the new, smaller button, taken before SetBounds
            // changes Width and Height. For a 100 x 40 button with a centred 20 x 20 glyph, g is
            // 40, 10, 60, 30 and the old area becomes -40, -10, 60, 30.
            const TRect old{-g.Left, -g.Top, Width() - g.Left, Height() - g.Top};
            // style_ is written directly because SetStyle would call GlyphChanged again; that is
            // why ApplyTransparency has to be called by hand.
            style_ = FS_Bitmap;
            ApplyTransparency();
            SetBounds(Left() + g.Left, Top() + g.Top, g.Width(), g.Height());
            fixedClient_ = old;
            clientFixed_ = true;
        }
    }
}

// With a fixed area the rectangle can start at negative coordinates and exceed the bounds.
// MouseMove and HandleTouch test against it, so a press still counts over the whole former area.
TRect TCustomQuickBtn::GetClientRect() const { return clientFixed_ ? fixedClient_ : TCustomSelector::GetClientRect(); }

void TCustomQuickBtn::UpdateClientRect() {
    if (clientFixed_) return;
    TCustomSelector::UpdateClientRect();
}

// The alignment names the caption's side and the glyph goes opposite. With a 100 x 40 area, a 20 x
// 16 glyph and spacing 4, the centred glyph sits at 40, 12; ttaRight puts it at x = 4 and ttaLeft
// at x = 76. A glyph larger than the area extends beyond it.
TRect TCustomQuickBtn::GlyphRect(const TRect& c) const {
    const int32_t w = glyphWidth_, h = glyphHeight_;
    int32_t x = c.Left + (c.Width() - w) / 2, y = c.Top + (c.Height() - h) / 2;
    switch (textAlign_) {
    case TTextAlign::ttaBottomRight:
    case TTextAlign::ttaBottom:
    case TTextAlign::ttaBottomLeft: y = c.Top + spacing_; break;
    case TTextAlign::ttaTopLeft:
    case TTextAlign::ttaTop:
    case TTextAlign::ttaTopRight: y = c.Bottom - spacing_ - h; break;
    default: break;
    }
    switch (textAlign_) {
    case TTextAlign::ttaRight:
    case TTextAlign::ttaBitmapRight: x = c.Left + spacing_; break;
    case TTextAlign::ttaLeft:
    case TTextAlign::ttaBitmapLeft: x = c.Right - spacing_ - w; break;
    default: break;
    }
    return TRect{x, y, x + w, y + h};
}

// Picks the state cell with disabled before down before hover, then draws it whole or fades it
// over the normal cell. R supplies only the top-left corner; the size comes from the strip.
void TCustomQuickBtn::DrawGlyph(const TRect& R) {
    TDIB* d = QuickCanvas() ? QuickCanvas()->DIB : nullptr;
    if (!d || !HasGlyph() || R.IsEmpty()) return;
    const bool enabled = Enabled();
    const int32_t cells = glyph_->CellCount();
    // An index past the end of the strip draws nothing, so a missing state cell or a wrong ILIndex
    // leaves a gap rather than reading outside the strip.
    auto valid = [&](int32_t i) { return i >= 0 && i < std::max(1, cells); };
    int32_t image = ilIndex_;
    const bool disabledImage = !enabled && disabledOffset_;
    if (disabledImage)
        image += disabledOffset_;
    else if (down_ && downOffset_)
        image += downOffset_;
    else if (over_ && overOffset_)
        image += overOffset_;
    auto draw = [&](int32_t index, int32_t opacity, const TRect* rows) {
        if (!valid(index) || opacity <= 0) return;
        TRect src = glyph_->CellRect(index);
        src.Right = std::min(src.Right, glyph_->Width());
        // With rows given, only that band of the cell is drawn, at the same height it has in the
        // full glyph. Left and right still come from the cell.
        if (rows) src.Top = rows->Top, src.Bottom = rows->Bottom;
        const int32_t y = R.Top + (rows ? rows->Top : 0);
        if (glyph_->BitCount() == 32)
            glyph_->BlendRect(*d, R.Left, y, std::min(opacity, 256), src);
        else
            glyph_->DrawTo(*d, R.Left, y, src);
    };
    if (fxType_ == TFXType::FX_Blend || fxType_ == TFXType::FX_HRasterBlend) {
        if (disabledImage) {
            draw(image, 256, nullptr);
            return;
        }
        // The state image the FX fades in: hover for hover effects, else down.
        int32_t lit = ilIndex_ + (FXWhen == TFXWhen::FX_OnOver && overOffset_ ? overOffset_ : downOffset_);
        // Falls back to the hover cell when there is no down cell. If both offsets are 0, lit
        // stays equal to the normal index and no fade is drawn.
        if (lit == ilIndex_) lit = ilIndex_ + overOffset_;
        if (image != ilIndex_ && image != lit) {
            // A state the FX does not follow (down under a hover effect) shows at once.
            draw(image, 256, nullptr);
            return;
        }
        draw(ilIndex_, 256, nullptr);
        if (lit == ilIndex_) return;
        if (fxType_ == TFXType::FX_Blend) {
            // Turns the position into an opacity on a scale of 256; draw caps it there and skips
            // the cell at 0.
            draw(lit, fxPosition_ / 48, nullptr);
            return;
        }
        const double l = double(fxPosition_) / kFXLit;
        const int32_t h = glyph_->Height();
        for (int32_t row = 0; row < h && l > 0; ++row) {
            // Each row gets its own opacity from half a sine wave, so a soft band travels upwards
            // as l grows. At l = 0.5 the peak lies at 0.8 of the height with opacity 0.5; at l = 1
            // it lies at 0.2 with full opacity, and rows from 0.6 down show only the normal cell.
            const double phase = std::clamp((row * 5.0 / (4.0 * h) + 0.25 - 1.5 * (1 - l)), 0.0, 1.0) * M_PI;
            const double op = (std::exp(std::log(3.0) * std::sin(phase)) - 1) * l / 2;
            const TRect rows{0, row, 0, row + 1};
            draw(lit, int32_t(std::nearbyint(op * 256)), &rows);
        }
        return;
    }
    draw(image, 256, nullptr);
}

// --------------------------------------------------------------- painting

const TDispMetrics* TCustomQuickBtn::Metrics() const {
    const TQuickControlCanvasEx* cv = QuickCanvas();
    if (cv && cv->Metrics) return cv->Metrics;
    return BaseMetrics;
}

TBtnFrameInfo TCustomQuickBtn::FrameInfo(const TRect& R) const {
    TBtnFrameInfo fi;
    const uint32_t color = ColorToRGB(Color());
    // A quick font colour of -1 means that it has none of its own, so the ordinary Font colour
    // applies.
    const uint32_t fontColor = HasQuickFont() && const_cast<TCustomQuickBtn*>(this)->QuickFont().Color() != -1
                                   ? ColorToRGB(const_cast<TCustomQuickBtn*>(this)->QuickFont().Color())
                                   : ColorToRGB(const_cast<TCustomQuickBtn*>(this)->Font().Color());
    const float lit = Lit();
    fi.FaceColor = (style_ == FS_SoberOutlineSwitch && !down_) ? fontColor : color;
    if (style_ >= FS_SoberOutline && style_ <= FS_SoberOutlineFill)
        fi.BackColor = ColorToRGB(extraColor_);
    else
        fi.BackColor = Parent() ? ColorToRGB(Parent()->Color()) : color;
    fi.ExtraColor = ColorToRGB(extraColor_);
    fi.Lit = lit;
    fi.Pulse = pulse_[1];
    fi.Left = float(R.Left), fi.Top = float(R.Top), fi.Right = float(R.Right), fi.Bottom = float(R.Bottom);
    std::copy(corners_, corners_ + 4, fi.Corners);
    fi.Style = style_;
    fi.Border = borderStyleEx_;
    fi.Metrics = Metrics();
    if (style_ == FS_Pad || style_ == FS_TitleBar || style_ == FS_SoberOutlineColor || style_ == FS_Pad2Color) {
        // These styles cross-fade instead of using the plain face colour: from the font colour
        // darkened by 144 per channel at rest to the button colour when lit. For FS_Pad2Color the
        // extra colour runs the opposite way, ending at the dark one.
        const uint32_t dark = Shade(fontColor, -144);
        fi.FaceColor = Mix(dark, color, lit);
        if (style_ == FS_Pad2Color) fi.ExtraColor = Mix(ColorToRGB(extraColor_), dark, lit);
    }
    return fi;
}

void TCustomQuickBtn::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    auto alive = alive_;
    const TDispMetrics* m = Metrics();
    if (m && m->PPI != glyphPPI_) {
        // The canvas metrics changed since the glyph was measured.
        const bool fixed = clientFixed_;
        clientFixed_ = true; // measure only: no resize from painting
        GlyphChanged();
        clientFixed_ = fixed;
    }
    const int32_t u = m ? std::max(1, m->LineUnit) : 1;
    const float lit = Lit();
    TRect r{0, 0, Width(), Height()};
    if (IsVectorStyle() || (options_ & tbDownArrow)) {
        // The painter moves the surface's origin and clip per control
        // without telling its renderer: hand both to it before drawing.
        d->MoveOrigin(0, 0, 1);
        d->SetClipRect(d->GetClipRect(), 1);
    }
    if (!IsVectorStyle()) {
        if (options_ & tbBorder) {
            // The border's bevel derives from the parent's colour, since it lies against the
            // parent; the frame inside uses bevel_, made from the button's own colour.
            const TColor back = Parent() ? Parent()->Color() : Color();
            PaintBorder(BorderStyle(), *d, r, MakeBevelColors(ColorToRGB(back), 86));
            r = Inset(r, BorderWidthEx(borderStyleEx_));
        }
        DrawRasterFrame(style_, *d, r, bevel_, down_);
        // This style ends here: it shows neither caption nor arrow and does not shift when
        // pressed.
        if (style_ == FS_Bitmap) {
            DrawGlyph(GlyphRect(r));
            if (*alive && OnPaint) OnPaint(this);
            return;
        }
    } else if (style_ != FS_VectorTransparent) {
        TBtnFrameInfo fi = FrameInfo(r);
        DrawVectorFrame(fi, *d);
        // DrawVectorFrame has left the inner rectangle in fi, and the content is laid out inside
        // it. The finite test matters because converting a NaN or infinity to an integer is
        // undefined.
        if (!(options_ & tbNoAutoMargins) && std::isfinite(fi.Left) && std::isfinite(fi.Right))
            r = TRect{int32_t(std::nearbyint(fi.Left)), int32_t(std::nearbyint(fi.Top)),
                      int32_t(std::nearbyint(fi.Right)), int32_t(std::nearbyint(fi.Bottom))};
    }
    if ((options_ & tbShowPressed) && down_) {
        const int32_t dx = (style_ < FS_VectorTransparent || style_ == FS_VectorTransparent) ? 0 : 1;
        // Half a line unit rounded up: units 1 and 2 shift by 1 pixel, unit 3 by 2. Moving r here
        // makes arrow, glyph and caption move together while the frame stays.
        const int32_t dy = (u + 1) / 2;
        r.Left += dx, r.Right += dx, r.Top += dy, r.Bottom += dy;
    }
    // Must come before GlyphRect, because PaintArrow takes its room out of r and the glyph and
    // caption share what remains.
    if ((options_ & tbDownArrow) && Enabled()) PaintArrow(*d, r, lit);
    const TRect g = GlyphRect(r);
    DrawGlyph(g);
    PaintCaption(*d, r, g, lit);
    if (*alive && OnPaint) OnPaint(this);
}

void TCustomQuickBtn::PaintArrow(TDIB& d, TRect& c, float lit) {
    const TDispMetrics* m = Metrics();
    const float s = m ? m->Scale : 1.0f;
    const int32_t u = m ? std::max(1, m->LineUnit) : 1;
    auto px = [&](float v) { return m ? m->ScalePx(v) : int32_t(v); };
    double size, angle;
    if (!IsVectorStyle()) {
        size = c.Height() > px(16) ? px(8) : px(6);
        angle = 3 * M_PI / 2;
    } else {
        size = std::max<double>(QuickFont().Height() + 1, 9 * s);
        // The arrow turns with the effect. By default it goes from 0 (right) to -pi/2 (down); for
        // Popup_Right from 3pi/2 (down) to 2pi (right); for Popup_Top from right to up. Without
        // animation it keeps the end angle, which points to the menu's side.
        double a = -(M_PI / 2) * lit;
        if (FancyAnimations() <= 0 || textAlign_ == TTextAlign::ttaBitmapTop) a = -M_PI / 2;
        angle = a;
        if (PopupAlign == TPopupAlign::Popup_Right) angle = 3 * M_PI / 2 - a;
        if (PopupAlign == TPopupAlign::Popup_Top) angle = 2 * M_PI - a;
    }
    double cx, cy;
    if (textAlign_ == TTextAlign::ttaBitmapTop) {
        // With spacing 4 and size 10 the room is 13 pixels, taken from the bottom; the arrow is
        // centred across the width in that strip.
        const double room = 2.0 * spacing_ + size / 2;
        cx = (c.Left + c.Right) / 2.0 - 0.5;
        cy = c.Bottom - room / 2 - 0.5;
        c.Bottom -= int32_t(room);
    } else {
        double room = size + spacing_ - u;
        // For ttaLeft the caption gives way only as the arrow lights up: no room at rest, 0.875 of
        // it at lit 0.5, all of it at lit 1. The easing moves most of the distance early.
        if (textAlign_ == TTextAlign::ttaLeft) room *= fxPosition_ > 0 ? 1 - std::pow(1 - lit, 3) : 0;
        cx = c.Right - spacing_ - size / 2 - 0.5;
        cy = (c.Top + c.Bottom) / 2.0 - 0.5;
        c.Right -= int32_t(std::nearbyint(room));
    }
    const uint32_t text = CaptionColor();
    // Alpha rises from 112 at rest to 244 when fully lit. The channels are multiplied by it
    // because DrawArrowGlyph expects a premultiplied pixel.
    const int32_t a = std::clamp(112 + 132 * fxPosition_ / kFXLit, 0, 255);
    auto pm = [&](int sh) { return ((text >> sh) & 0xFF) * uint32_t(a) / 255; };
    const uint32_t px32 = uint32_t(a) << 24 | pm(16) << 16 | pm(8) << 8 | pm(0);
    DrawArrowGlyph(d, px32, AG_Fractional, angle, 0, 1.0, size, cx, cy);
}

uint32_t TCustomQuickBtn::CaptionColor() {
    const int32_t fc = QuickFont().Color();
    const uint32_t text = fc == -1 ? ColorToRGB(Font().Color()) : ColorToRGB(fc);
    const bool highlight = ((options_ & tbHighlight) && (down_ || (over_ && (options_ & tbOnOver)))) ||
                           ((options_ & tbDownArrow) && down_);
    // The pad styles keep the plain text colour, highlighted or not.
    if (!highlight || style_ == FS_Pad || style_ == FS_Pad2Color) return text;
    if ((style_ == FS_Transparent || style_ == FS_VectorTransparent) && extraColor_ != 0)
        return ColorToRGB(extraColor_);
    const uint32_t b = ColorToRGB(Color());
    uint32_t r = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const int bc = int((b >> sh) & 0xFF), tc = int((text >> sh) & 0xFF);
        // Pushes the text away from the button colour by a factor of 1.375 to raise the contrast:
        // a background of 200 with text 100 gives 63. Sat keeps stronger cases within a byte.
        r |= uint32_t(Sat(bc + (tc - bc) * 352 / 256)) << sh;
    }
    return r;
}

void TCustomQuickBtn::PaintCaption(TDIB& d, const TRect& c, const TRect& g, float lit) {
    TRect tr = Inset(c, spacing_);
    // A handler replaces the whole caption drawing, so it is called even when the caption is empty
    // or the button is disabled.
    if (OnPaintCaption) {
        OnPaintCaption(this, d, tr);
        return;
    }
    if (Caption().empty()) return;
    uint32_t flags = (options_ & tbTextMidEllipsis) ? kTextMidEllipsis : kTextEndEllipsis;
    if (options_ & tbTextFillWidth) flags |= kTextFillWidth;
    flags |= (options_ & tbTextCenterUpper) ? kTextVCenterUpper : TF_VCENTER;
    // Tests the measured size, not the strip, so an unmeasured glyph takes no space from the text.
    const bool glyph = glyphWidth_ > 0 && glyphHeight_ > 0;
    auto h = [&](uint32_t a) { flags = (flags & ~TF_HALIGN_MASK) | a; };
    switch (textAlign_) {
    case TTextAlign::ttaTopLeft:
    case TTextAlign::ttaTop:
    case TTextAlign::ttaTopRight:
        if (glyph) tr.Bottom = g.Top - spacing_;
        h(textAlign_ == TTextAlign::ttaTopLeft ? 0u
          : textAlign_ == TTextAlign::ttaTop   ? uint32_t(TF_HCENTER)
                                               : uint32_t(TF_RIGHT));
        break;
    case TTextAlign::ttaBottomLeft:
    case TTextAlign::ttaBottom:
    case TTextAlign::ttaBottomRight:
        if (glyph) tr.Top = g.Bottom + spacing_;
        h(textAlign_ == TTextAlign::ttaBottomLeft ? 0u
          : textAlign_ == TTextAlign::ttaBottom   ? uint32_t(TF_HCENTER)
                                                  : uint32_t(TF_RIGHT));
        break;
    // ttaLeft sets the text at the far left edge, whereas ttaBitmapLeft uses the same area but
    // pushes the text against the glyph. The two right-hand cases mirror this.
    case TTextAlign::ttaLeft:
        if (glyph) tr.Right = g.Left - spacing_;
        h(0);
        break;
    case TTextAlign::ttaRight:
        if (glyph) tr.Left = g.Right + spacing_;
        h(TF_RIGHT);
        break;
    case TTextAlign::ttaBitmapLeft:
        if (glyph) tr.Right = g.Left - spacing_;
        h(TF_RIGHT);
        break;
    case TTextAlign::ttaBitmapRight:
        if (glyph) tr.Left = g.Right + spacing_;
        h(0);
        break;
    default: h(TF_HCENTER); break;
    }
    if ((options_ & tbTextCenterGlyph) && glyph) {
        // Centred on the glyph's middle rather than the text rectangle's.
        const int32_t mid = (g.Top + g.Bottom) / 2, half = std::max(mid - tr.Top, tr.Bottom - mid);
        tr.Top = mid - half, tr.Bottom = mid + half;
    }
    TDoubleRect box{double(tr.Left), double(tr.Top), double(tr.Right), double(tr.Bottom)};
    TQuickFont& font = QuickFont();
    const TDispMetrics* m = Metrics();
    const int32_t u = m ? std::max(1, m->LineUnit) : 1;
    const float s = m ? m->Scale : 1.0f;
    if (!Enabled() || (options_ & tbShowDisabled)) {
        if (!IsVectorStyle() && style_ != FS_Glass) {
            const uint32_t col = ColorToRGB(Color());
            const double l = Lum(col);
            // The disabled look is two passes, a lighter copy slightly lower and to the right,
            // then a darker one on top. The shifts scale with brightness: a grey of 192 is
            // lightened by 45 and darkened by 72.
            TDoubleRect shadow{box.Left + s / 3.0, box.Top + (u + 1) / 2, box.Right + s / 3.0,
                               box.Bottom + (u + 1) / 2};
            DrawText(d, font, Caption(), 256, PixelOf(Shade(col, int(std::nearbyint(60 * l)))), flags, shadow);
            DrawText(d, font, Caption(), 272, PixelOf(Shade(col, -int(std::nearbyint(96 * l)))), flags, box);
        } else {
            const int32_t fc = font.Color();
            DrawText(d, font, Caption(), 100, PixelOf(fc == -1 ? ColorToRGB(Font().Color()) : ColorToRGB(fc)), flags,
                     box);
        }
        return;
    }
    DrawText(d, font, Caption(), 272, PixelOf(CaptionColor()), flags, box);
}

// ---------------------------------------------------------------- hit test

bool TCustomQuickBtn::HitTest(int32_t X, int32_t Y) {
    if (!(QuickFlags() & qfSolid)) return false;
    // Raster styles and FS_VectorTransparent have no outline to test, so the whole rectangle
    // counts as hit.
    if (!(QuickFlags() & qfPreciseHitTest) || style_ <= FS_VectorTransparent) return true;
    // FrameContainsPoint needs a surface for its renderer, not for pixels, so a 1 x 1 one is
    // enough. It is handed back on the exception path too. The added 0.5 tests the pixel's centre.
    TDIB* probe = AcquireScratchDIB(1, 1, true);
    bool inside = false;
    try {
        inside = FrameContainsPoint(FrameInfo(TRect{0, 0, Width(), Height()}), *probe, X + 0.5, Y + 0.5);
    } catch (...) {
        ReleaseScratchDIB(probe);
        throw;
    }
    ReleaseScratchDIB(probe);
    return inside;
}

// ------------------------------------------------------------------- input

bool TCustomQuickBtn::IgnoredTouchPress(TShiftState Shift) const {
    if (!(ControlStyle & csTouch)) return false;
    if (Shift & kShiftFromTouchHandler) return false;
    return (Shift & ssTouch) || MessageFromTouch();
}

void TCustomQuickBtn::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == TMouseButton::mbLeft && IgnoredTouchPress(Shift)) return;
    auto alive = alive_;
    TCustomSelector::MouseDown(Button, Shift, X, Y);
    if (!*alive || !Clickable) return;
    const bool popupButton =
        Button == PopupButton || (PopupButton == TMouseButton::mbLeft && Button == TMouseButton::mbMiddle);
    if (popupButton && (PopupMenu() || BeforePopup) && PopupAlign != TPopupAlign::Popup_Normal) {
        // The menu runs modally and needs the mouse, so this button must let go of the capture
        // first. The press ends here and makes no click.
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        ShowPopup(PopupMenu(), PopupAlign, 0);
        return;
    }
    if (Button != TMouseButton::mbLeft) return;
    if ((options_ & tbFocusParent) && Parent() && Parent()->CanFocus()) {
        Parent()->SetFocus();
        if (!*alive) return;
    }
    // Remembers how the press began: 0 from up, 1 from down, 2 for no tracked press. MouseMove and
    // MouseUp depend on it.
    pressState_ = down_ ? 1 : 0;
    if ((options_ & tbNoRelease) && down_) {
        // A button that may not be released by a click ignores the press; state 2 also keeps the
        // matching MouseUp from clicking.
        pressState_ = 2;
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return;
    }
    SetDown(pressState_ == 0);
    if (!*alive) return;
    // A touch has no preceding hover, and MouseUp clicks only while over_ is set, so it is set
    // here.
    UpdateOver(true);
    if (options_ & tbDirectClick) {
        // The click happens on the press, so state 2 stops later moves and the release from
        // undoing the new state.
        if (StayDown()) pressState_ = 2;
        if ((Shift & ssTouch) && FXWhen == TFXWhen::FX_OnOver) StartFX(1, true);
        Click();
    }
}

void TCustomQuickBtn::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    auto alive = alive_;
    TCustomSelector::MouseMove(Shift, X, Y);
    if (!*alive || (options_ & tbNoLostFocus) || pressState_ == 2) return;
    const TRect c = GetClientRect();
    const bool inside = X >= c.Left && X < c.Right && Y >= c.Top && Y < c.Bottom;
    // A press that began up shows down inside and up outside; one that began down shows up inside
    // and down again outside. Dragging off the button thus restores the state from before the
    // press.
    SetDown(inside != (pressState_ == 1));
    if (!*alive) return;
    UpdateOver(inside);
}

void TCustomQuickBtn::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == TMouseButton::mbLeft && IgnoredTouchPress(Shift)) return;
    auto alive = alive_;
    // A press that was never tracked (ignored by tbNoRelease) does not click on its release.
    const bool tracked = pressState_ != 2;
    if (Button == TMouseButton::mbLeft && !(options_ & tbDirectClick) && over_ && tracked) {
        if ((Shift & ssTouch) && FXWhen == TFXWhen::FX_OnOver && !StayDown()) StartFX(1, true);
        // Click runs before the button is released, so its handler sees the pressed state, or the
        // newly toggled one for a button that stays down.
        Click();
        if (!*alive) return;
    }
    TCustomSelector::MouseUp(Button, Shift, X, Y);
    if (!*alive) return;
    if (Enabled() && (pressState_ != 2 || Button == TMouseButton::mbLeft)) {
        pressState_ = 2;
        // A momentary button comes back up here. A StayDown button keeps what MouseDown and
        // MouseMove left, which is what makes it toggle.
        if (!StayDown() && !(options_ & tbOnOver)) {
            SetDown(false);
            if (!*alive) return;
        }
        ReleaseMouse(this);
    }
}

void TCustomQuickBtn::HandleTouch(TMessage& m) {
    auto* engine = reinterpret_cast<TTouchEngine*>(m.LParam);
    if (!engine) return;
    auto alive = alive_;
    const int32_t n = engine->GroupCount();
    for (int32_t i = 0; i < n; ++i) {
        const TTouchRecord* rec = engine->GroupRecord(i);
        if (!rec || (rec->Flags & TOUCH_UNCHANGED)) continue;
        const TShiftState shift = KeyboardShiftState() | ssLeft | ssTouch | kShiftFromTouchHandler;
        // Floor instead of truncation, so that -0.5 becomes -1 and a contact just outside the left
        // or top edge does not count as inside.
        const int32_t x = int32_t(std::floor(rec->X)), y = int32_t(std::floor(rec->Y));
        if (rec->Flags & TOUCH_DOWN) {
            touchDown_ = true;
            if (!Enabled()) continue;
            MouseDown(TMouseButton::mbLeft, shift, x, y);
        } else if (rec->Flags & TOUCH_UP) {
            if (!touchDown_) continue;
            touchDown_ = false;
            const TRect c = GetClientRect();
            // Has to precede MouseUp, which clicks only if over_ is set: this is what cancels a
            // tap whose finger lifts outside. Afterwards hover is cleared, as no pointer remains.
            UpdateOver(x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom);
            if (!*alive) return;
            if (Enabled()) MouseUp(TMouseButton::mbLeft, shift & ~ssLeft, x, y);
            if (*alive) UpdateOver(false);
        } else if (rec->Flags & TOUCH_MOVE) {
            if (!touchDown_) continue;
            MouseMove(shift, x, y);
        }
        if (!*alive) return;
        // One contact drives the button: the first one of the group.
        break;
    }
}

bool TCustomQuickBtn::HandleDialogChar(TMessage& m) {
    if (accelKey_ == kNoAccelKey) return false;
    if (m.LParam & (OsLPARAM(1) << 30)) return false; // auto-repeat
    if (OsGetCapture()) return false;
    const char16_t key = char16_t(m.WParam);
    const char16_t hot = GetHotkey(Caption());
    // Either the assigned key or the caption's hotkey matches, but kNoAccelKey has already
    // switched off both.
    const bool match = SameKey(key, char16_t(accelKey_)) || (hot && SameKey(key, hot));
    if (!match || !Enabled()) return false;
    auto alive = alive_;
    if (StayDown()) {
        // Toggles before the click, as the mouse path does, so handlers see the new state.
        SetDown(!down_);
        if (!*alive) return true;
    }
    Click();
    return true;
}

void TCustomQuickBtn::DoContextPopup(TPoint MousePos, bool& Handled) {
    // For the other alignments MouseDown opens the menu itself, so the request is only marked as
    // handled and no second menu appears.
    if (PopupAlign == TPopupAlign::Popup_Normal) {
        UpdateOver(false);
        TCustomSelector::DoContextPopup(MousePos, Handled);
    }
    Handled = true;
}

void TCustomQuickBtn::WndProc(TMessage& m) {
    switch (m.Msg) {
    // The answer is final and the base class is not asked, which lets a precise outline refuse
    // points inside the bounds.
    case CM_HITTEST: m.Result = HitTest(LoWordS(m.LParam), HiWordS(m.LParam)) ? 1 : 0; return;
    case CM_MOUSEENTER: {
        auto alive = alive_;
        UpdateOver(true);
        if (!*alive) return;
        break;
    }
    case CM_MOUSELEAVE: {
        auto alive = alive_;
        UpdateOver(false);
        if (!*alive) return;
        break;
    }
    case CM_COLORCHANGED: bevel_ = MakeBevelColors(ColorToRGB(Color()), 86); break;
    case CM_TEXTCHANGED:
        // Whether the button shrinks to its bare glyph depends on an empty caption, so a text
        // change is measured again unless the area is already fixed.
        if (!clientFixed_) GlyphChanged();
        break;
    case CM_DIALOGCHAR:
        if (HandleDialogChar(m)) m.Result = 1;
        return;
    case CM_TOUCH: try { HandleTouch(m);
        } catch (...) {}
        return;
    case OS_WM_CONTEXTMENU: {
        // Requests are always reported handled.
        TPoint pos{LoWordS(m.LParam), HiWordS(m.LParam)};
        bool handled = false;
        DoContextPopup(pos, handled);
        m.Result = 1;
        return;
    }
    }
    TCustomSelector::WndProc(m);
}

void TCustomQuickBtn::Loaded() {
    TCustomSelector::Loaded();
    if (sourceButton_) {
        // The end of the chain supplies glyph, offsets and glyph size.
        TCustomQuickBtn* src = sourceButton_;
        // Follows the links to the last source. It stops before returning to this button and after
        // 64 hops, so links that form a loop cannot hang the loading.
        for (int guard = 0; src->sourceButton_ && src->sourceButton_ != this && guard < 64; ++guard)
            src = src->sourceButton_;
        // Taken as a copy: the source may go before this button.
        if (src->HasGlyph() && src->glyph_ != glyph_) {
            const TTransBtnOptions keep = options_;
            options_ &= ~tbAutoSize; // the source's size is taken below
            SetGlyph(src->glyph_);
            options_ = keep;
        }
        // Must follow SetGlyph, whose GlyphChanged call writes the same fields from this button's
        // options. Here the source's layout of the strip wins.
        downOffset_ = src->downOffset_, disabledOffset_ = src->disabledOffset_, overOffset_ = src->overOffset_;
        glyphWidth_ = src->glyphWidth_, glyphHeight_ = src->glyphHeight_;
    } else {
        GlyphChanged();
    }
}

void TCustomQuickBtn::ChangeScale(int32_t M, int32_t D) {
    spacing_ = D ? int32_t(int64_t(spacing_) * M / D) : spacing_;
    if (D > 0 && M > 0) {
        // A strip resolution below 96 counts as 96 before scaling: with M / D = 120 / 96, an unset
        // value becomes 120.
        const auto ppi = [&](int32_t v) { return int32_t(int64_t(std::max(96, v)) * M / D); };
        if (bmpList_)
            bmpList_->SetPixelsPerInch(ppi(bmpList_->Glyph().PixelsPerInch()), 1);
        else if (ownGlyph_ && HasGlyph())
            ownGlyph_->SetPixelsPerInch(ppi(ownGlyph_->PixelsPerInch()), 1);
    }
    const bool fixed = clientFixed_;
    TCustomSelector::ChangeScale(M, D);
    if (fixed) {
        // The base class scales only the real bounds, so the kept area is scaled here by the same
        // ratio: -40, -10, 60, 30 at 3 / 2 becomes -60, -15, 90, 45.
        auto sc = [&](int32_t v) { return D ? int32_t(int64_t(v) * M / D) : v; };
        fixedClient_ =
            TRect{sc(fixedClient_.Left), sc(fixedClient_.Top), sc(fixedClient_.Right), sc(fixedClient_.Bottom)};
    }
    Invalidate();
}

void TCustomQuickBtn::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomSelector::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == bmpList_) {
        bmpList_ = nullptr;
        // glyph_ may still point into the list being destroyed, so it returns to the button's own
        // strip. The zero size keeps DrawGlyph from drawing until the glyph is measured again.
        glyph_ = ownGlyph_.get();
        glyphWidth_ = glyphHeight_ = 0;
    }
    // The source is being destroyed: nothing of it may be read now.
    if (AComponent == sourceButton_) sourceButton_ = nullptr;
}

// ------------------------------------------------------------------- popup

void TCustomQuickBtn::ShowPopup(TPopupMenu* Menu, TPopupAlign Align, uint32_t Flags) {
    auto alive = alive_;
    uint8_t saved[4];
    std::copy(corners_, corners_ + 4, saved);
    if ((options_ & tbFlatCornersOnPopup) &&
        (Align == TPopupAlign::Popup_Right || Align == TPopupAlign::Popup_Bottom)) {
        auto flatten = [&](int i) {
            const uint8_t c = corners_[i];
            if (c != BC_Square && c != BC_Bulge_V && c != BC_Arrow_Out_H) corners_[i] = BC_Square;
        };
        // The bottom-right corner touches the menu on both sides handled here; the second is the
        // top-right for a menu on the right and the bottom-left for one below.
        flatten(kCornerBR);
        flatten(Align == TPopupAlign::Popup_Right ? kCornerTR : kCornerBL);
        Invalidate();
    }
    const bool downBefore = down_;
    if (!(options2_ & tbKeepStateOnPopup)) {
        SetDown(true);
        if (!*alive) return;
    }
    const int32_t b = (options_ & tbBorder) ? BorderWidthEx(borderStyleEx_) : 0;
    // Built after the corners were flattened, so the edge spans used for the menu's position match
    // the outline on screen while the menu is open.
    const TBtnFrameInfo frame = FrameInfo(TRect{b, b, Width() - b, Height() - b});
    float rightStart = 0, rightEnd = 0, bottomStart = 0, bottomEnd = 0;
    GetFrameEdgeSpan(frame, 1, rightStart, rightEnd);
    GetFrameEdgeSpan(frame, 0, bottomStart, bottomEnd);
    TPoint p;
    if (Align == TPopupAlign::Popup_Right) {
        // The menu starts at the right edge, level with the start of the straight part, so it does
        // not hang beside a rounded corner.
        p = TPoint{Width() - b, int32_t(std::nearbyint(rightStart))};
    } else {
        p.X = int32_t(std::nearbyint(bottomStart));
        // The point is the menu's right edge or its centre for these alignments, so the anchor
        // moves along the button accordingly.
        if (Menu && Menu->Alignment == TPopupAlignment::paRight) p.X = Width() - 1;
        if (Menu && Menu->Alignment == TPopupAlignment::paCenter) p.X = Width() / 2;
        p.Y = Align == TPopupAlign::Popup_Top ? b : Height() - b;
    }
    const bool litOnOver = FXWhen == TFXWhen::FX_OnOver;
    if (litOnOver) {
        // A pending blink could make StartFX drop this request, or fade the button out while the
        // menu is open.
        blinkPending_ = false;
        StartFX(1, false);
    }
    // Called with client coordinates and even without a menu, so a handler can open something of
    // its own.
    if (BeforePopup) {
        BeforePopup(this, p);
        if (!*alive) return;
    }
    if (Menu) {
        const TPoint screen = ClientToScreen(p);
        TButtonPopupRequest request;
        request.Button = this;
        request.TrackButton = PopupButton == TMouseButton::mbLeft ? TMouseButton::mbLeft : TMouseButton::mbRight;
        request.Align = Align;
        // Bit 0 of Flags makes the menu at least as wide as the button inside its border.
        request.MinWidth = (Flags & 1) ? int32_t(std::nearbyint(frame.Right - frame.Left)) : 0;
        request.Tint = (options_ & tbOwnPopupProp) != 0;
        request.TintColor = ColorToRGB(Color());
        request.TintDisabled = ShowDisabled();
        Menu->PopupComponent = this;
        if (!ButtonPopupHooks.PopupForButton || !ButtonPopupHooks.PopupForButton(Menu, request, screen.X, screen.Y))
            Menu->Popup(screen.X, screen.Y);
        if (!*alive) return;
    }
    std::copy(saved, saved + 4, corners_);
    Invalidate();
    if (!(options2_ & tbKeepStateOnPopup)) {
        SetDown(downBefore);
        if (!*alive) return;
    }
    if (litOnOver) StartFX(0, false);
    // Cleared directly rather than through UpdateOver, as the fade-out has been started already.
    // If the pointer is still over the button, the move posted below lets hover begin afresh.
    over_ = false;
    // Hover states refresh from where the pointer is now.
    if (TWinControl* parent = Parent(); parent && parent->HandleAllocated()) {
        OsPoint sp;
        OsGetCursorPos(&sp);
        const TPoint cp = parent->ScreenToClient(TPoint{sp.x, sp.y});
        // Posted, not sent, so it is handled after this method has returned. The 16-bit casts keep
        // a negative X from spilling into the half that holds Y.
        OsPostMessage(parent->Handle(), OS_WM_MOUSEMOVE, 0,
                      OsLPARAM((uint32_t(uint16_t(cp.X))) | (uint32_t(uint16_t(cp.Y)) << 16)));
    }
}
