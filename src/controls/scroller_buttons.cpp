// The scroller's arrow buttons and knob, the process-wide arrow repeat
// timer, and the scroller's painting.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "controls/quick_scroller.h"
#include "gfx/dib.h"
#include "text/quick_font.h"
#include "ui/disp_metrics.h"
#include "ui/quick_timer.h"

namespace {

// Swaps the lowest and third bytes and makes the pixel opaque: 0x00112233 becomes 0xFF332211.
// Whatever stood in the top byte is lost.
uint32_t PixelOf(uint32_t c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Adds N to every byte of a platform colour, saturating.
uint32_t AddEach(uint32_t c, int n) {
    // Each channel is clamped by itself, so nothing carries into its neighbour: 0xF0 plus 32 is
    // 272 and stays at 255. The top byte comes out as 0.
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const int v = std::clamp(int((c >> s) & 0xFF) + n, 0, 255);
        out |= uint32_t(v) << s;
    }
    return out;
}

// Multiplies each channel by num/256 and rounds down: 200 with num 220 gives 171. There is no
// clamp, so num has to stay between 0 and 256.
uint32_t ScaleEach(uint32_t c, int num) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= uint32_t(((c >> s) & 0xFF) * num / 256) << s;
    return out;
}

// The repeat timer: one (step, control) pair at a time; 240 ms to the first
// repeat, then every 30 ms.
struct RepeatTimer {
    std::unique_ptr<TQuickTimer> Timer;
    // Serves only as an identity to compare in StopRepeat and is never dereferenced.
    void* Control = nullptr;
    std::function<void()> Step;
};
RepeatTimer& Repeat() {
    // Created on first use and shared by all scrollers, so a new press replaces whatever was
    // repeating before.
    static RepeatTimer r;
    return r;
}

void StartRepeat(void* Control, std::function<void()> Step) {
    RepeatTimer& r = Repeat();
    if (!r.Timer) {
        r.Timer = std::make_unique<TQuickTimer>(nullptr);
        r.Timer->OnTimer = [](TObject*) {
            RepeatTimer& t = Repeat();
            // The first tick arrives after the long delay; from then on the short interval holds
            // until StartRepeat sets the long one again.
            if (t.Timer->Interval() != 30) t.Timer->SetInterval(30);
            if (t.Step) {
                // StopRepeat clears Step, which would destroy the function while it runs; the copy
                // keeps it alive until it returns.
                auto step = t.Step; // the step may stop the timer
                step();
            }
        };
    }
    // Switched off before the pair changes, then on again with the long interval, so that a new
    // press gets the full first delay even if the last one had already sped up.
    r.Timer->SetEnabled(false);
    r.Control = Control;
    r.Step = std::move(Step);
    r.Timer->SetInterval(240);
    r.Timer->SetEnabled(true);
}

void StopRepeat(void* Control) {
    RepeatTimer& r = Repeat();
    // Only the current owner may stop the timer. A late stop from one scroller leaves the repeat
    // of another untouched.
    if (r.Control != Control || !r.Timer) return;
    r.Timer->SetEnabled(false);
    r.Control = nullptr;
    r.Step = nullptr;
}

} // namespace

// Frees the timer at a chosen moment rather than during static destruction. A later StartRepeat
// would simply create a new one.
void FinalizeScrollerRepeat() {
    RepeatTimer& r = Repeat();
    r.Control = nullptr;
    r.Step = nullptr;
    r.Timer.reset();
}

// ------------------------------------------------------------------ repeat

void TQuickScroller::ArrowDown(int32_t Step) {
    if (Step == 0) return;
    if (options_ & nbReversed) Step = -Step;
    // Kept after the reversal, so RepeatStep can use it as it is and ArrowUp can compare against
    // it.
    repeatStep_ = Step;
    ChangePosition(cpMaySmooth, selLength_, position_ + Step * std::abs(lineSize_));
    // The step captures this scroller, so StopArrowRepeat has to run before the scroller is
    // destroyed.
    StartRepeat(this, [this] { RepeatStep(); });
}

void TQuickScroller::RepeatStep() {
    // Zero means the repeat has ended, so a tick that still arrives moves nothing.
    if (repeatStep_ == 0) return;
    ChangePosition(cpMaySmooth, selLength_, position_ + repeatStep_ * std::abs(lineSize_));
}

void TQuickScroller::ArrowUp(int32_t Step) {
    // Reversed in the same way as in ArrowDown, otherwise the comparison with repeatStep_ would
    // fail and the repeat would go on.
    if (options_ & nbReversed) Step = -Step;
    // Only the release of the step that repeats ends it.
    if (repeatStep_ == 0 || Step != repeatStep_) return;
    // The timer stops before the release is handled, so no further tick can move the position
    // after it.
    StopArrowRepeat();
    ReleaseChange();
}

void TQuickScroller::StopArrowRepeat() {
    // Harmless when nothing repeats: the step is already 0 and StopRepeat ignores a scroller that
    // does not own the timer.
    repeatStep_ = 0;
    StopRepeat(this);
}

// ------------------------------------------------------------------ buttons

TQuickScrollerBtn::TQuickScrollerBtn(TQuickScroller* Scroller, int32_t Index)
    : TCustomQuickBtn(Scroller), scroller_(Scroller), index_(Index) {
    SetOptions(Options() & ~(tbAutoSize | tbHasDownGlyph));
    SetOptions2(0);
    // Bit 0 holds the end and the next bit the orientation; Paint picks the arrow's angle from
    // these two bits, and StyleButtons refreshes the value.
    Tag = Index + 2 * int32_t(Scroller->Orientation());
}

int32_t TQuickScrollerBtn::StepSign() const { return index_ == 0 ? -1 : 1; }

void TQuickScrollerBtn::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button != TMouseButton::mbLeft) {
        // Other buttons act as presses on the scroller.
        scroller_->DragDown(Button, Shift, X + Left(), Y + Top(), false);
        return;
    }
    TCustomQuickBtn::MouseDown(Button, Shift, X, Y);
    // Focus moves before the first step, and only for scrollers that are tab stops and can take
    // it.
    if (scroller_->TabStop && scroller_->CanFocus() && !scroller_->Focused()) scroller_->SetFocus();
    scroller_->ArrowDown(StepSign());
}

void TQuickScrollerBtn::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TCustomQuickBtn::MouseUp(Button, Shift, X, Y);
    // Only the left button started a step, so only its release may end one.
    if (Button == TMouseButton::mbLeft) scroller_->ArrowUp(StepSign());
}

TQuickScrollerHandle::TQuickScrollerHandle(TQuickScroller* Scroller) : TCustomQuickBtn(Scroller), scroller_(Scroller) {
    SetOptions(Options() & ~(tbAutoSize | tbHasDownGlyph));
    SetOptions2(0);
    Tag = -2;
}

void TQuickScrollerHandle::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // The scroller runs the drag itself, so the press goes straight there, in its coordinates and
    // marked as a press on the knob.
    scroller_->DragDown(Button, Shift, X + Left(), Y + Top(), true);
}

void TQuickScrollerHandle::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TCustomQuickBtn::MouseMove(Shift, X, Y);
    // A drag mode of 0 or more means a drag is under way; a plain hover goes no further than the
    // button's own handling.
    if (scroller_->DragMode() >= 0) scroller_->DragMove(Shift, X + Left(), Y + Top());
}

void TQuickScrollerHandle::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (scroller_->DragMode() >= 0) scroller_->DragUp(Button, Shift, X + Left(), Y + Top());
}

// Gives the knob and both arrows one look derived from the scroller's style and colour. Buttons
// that do not exist are skipped, so it can run with some of them absent.
void TQuickScroller::StyleButtons() {
    const TBtnFrameStyle fs = btnStyle_ == FS_Transparent ? FS_VectorTransparent : btnStyle_;
    const TBevelColors bevel = MakeBevelColors(ColorToRGB(Color()), 86);
    const TColor face = style_ == TQuickScrollerStyle::ssDefault
                            ? ColorToRGB(Color())
                            : TColor(AddEach(bevel.Base, int(std::nearbyint(1.35 * bevel.Amount))));
    const bool transparent = !IsOpaqueStyle();
    auto style = [&](TCustomQuickBtn* b, bool arrow, int index) {
        if (!b) return;
        b->SetStyle(fs);
        b->SetColor(face);
        // The flag is cleared first and set again only where the frame style wants it, so nothing
        // is left over from an earlier style.
        TTransBtnOptions o = b->Options() & ~tbShowPressed;
        if (fs == FS_GolFlat2) {
            b->SetBorderStyle(bsBlack);
            o |= tbShowPressed;
            b->SetFXType(TFXType::FX_None);
        } else {
            b->SetFXType(TFXType::FX_Color);
            b->FXWhen = TFXWhen::FX_OnOver;
            b->SetFXAttack(96);
            b->SetFXRelease(48);
            if (fs == FS_VectorTransparent)
                b->SetBorderStyleEx(0);
            else if (fs == FS_SoberGlass)
                b->SetBorderStyle(bsRoomSingle);
            else
                b->SetBorderStyle(transparent || BorderStyle() == bsRoomSingle ? bsMiterSingle : bsRoomSingle);
            // The two light styles do not get the pressed look; the arrow's Paint thickens its
            // stroke instead.
            if (fs != FS_SoberLight && fs != FS_SoberLightFill) o |= tbShowPressed;
        }
        b->SetOptions(o);
        if (arrow) {
            const bool h = orientation_ == TTrackOrientation::trHorizontal;
            uint8_t corner = BC_Square;
            if (style_ == TQuickScrollerStyle::ssArrowEnds) corner = h ? BC_Arrow_Out_H : BC_Arrow_Out_V;
            if (style_ == TQuickScrollerStyle::ssRoundedEnds) corner = h ? BC_Rounded_Full_H : BC_Rounded_Full_V;
            // Squares every corner first, since a change of orientation or style would otherwise
            // leave an old outer corner shaped.
            b->SetAllCorners(BC_Square);
            // The outer corners: left (top) end for the decrease button.
            if (h) {
                b->SetCorner(index == 0 ? kCornerTL : kCornerTR, TBtnCornerStyle(corner));
                b->SetCorner(index == 0 ? kCornerBL : kCornerBR, TBtnCornerStyle(corner));
            } else {
                b->SetCorner(index == 0 ? kCornerTL : kCornerBL, TBtnCornerStyle(corner));
                b->SetCorner(index == 0 ? kCornerTR : kCornerBR, TBtnCornerStyle(corner));
            }
            // Set again because the orientation may have changed since the button was created.
            b->Tag = index + 2 * int32_t(orientation_);
        }
    };
    style(knob_, false, 0);
    style(arrows_[0], true, 0);
    style(arrows_[1], true, 1);
}

// ------------------------------------------------------------------ painting

void TQuickScrollerBtn::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    const TRect r{0, 0, Width(), Height()};
    // The handler replaces the whole painting of the arrow and learns which one it is from Tag.
    if ((scroller_->Options() & nbPaint_Arrows) && scroller_->OnPaintKnob) {
        scroller_->OnPaintKnob(scroller_, *d, r, Tag, Down());
        return;
    }
    TCustomQuickBtn::Paint();
    const TDispMetrics* m = Metrics();
    auto px = [&](float v) { return m ? m->ScalePx(v) : int32_t(v); };
    // A third of the shorter side, but at least 6 scaled pixels: without metrics, a 17 by 17
    // button gives 5.67 and therefore uses 6.
    const double size = std::max<double>(std::min(Width(), Height()) / 3.0, px(6));
    // Indexed by Tag: 0 and 1 are the two ends of a horizontal scroller, 2 and 3 those of a
    // vertical one.
    static const double kAngles[4] = {M_PI, 0, M_PI / 2, 3 * M_PI / 2};
    const double angle = kAngles[Tag & 3];
    const bool h = (Tag & 2) == 0;
    const int shift = (Down() && (Options() & tbShowPressed)) ? 1 : 0;
    // 0.95 x half the button from the outer end.
    double cx = Width() / 2.0, cy = Height() / 2.0;
    if (h)
        cx = index_ == 0 ? 0.95 * Width() / 2 : Width() - 0.95 * Width() / 2;
    else
        cy = index_ == 0 ? 0.95 * Height() / 2 : Height() - 0.95 * Height() / 2;
    cx += shift;
    cy += shift;
    const float lit = FXPosition() / float(kFXLit);
    const uint32_t dark = ColorToRGB(scroller_->QuickFont().Color());
    // The ink brightens with the hover effect, by up to 64 per channel when lit reaches 1.
    const uint32_t ink = PixelOf(AddEach(dark, int(std::nearbyint(64 * lit))));
    d->MoveOrigin(0, 0, 1);
    d->SetClipRect(d->GetClipRect(), 1);
    if (Style() == FS_GolFlat2) {
        DrawArrowGlyph(*d, ink, AG_Fractional, angle, 0, 1, size, cx, cy);
    } else {
        // Stroke width is 15 percent of the size with a floor of 1.1: size 6 gives 1.1, size 10
        // gives 1.5. A press without the pressed look makes the latter 1.875, and full light adds
        // another quarter.
        double w = std::max(0.15 * size, 1.1);
        if (Down() && !(Options() & tbShowPressed)) w *= 1.25;
        w *= 1 + lit / 4;
        if (Style() == FS_Sober && m && m->LineUnit > 1) {
            // Drawn first and one pixel lower, so the ink covers all but its edge. It fades as the
            // button lights up: op is 64 at rest, 32 at half light and 0 at full.
            const int op = int(64 * (1 - lit));
            DrawArrowGlyph(*d, (uint32_t(op) << 24) | (uint32_t(op) << 16) | (uint32_t(op) << 8) | uint32_t(op),
                           AG_Stroke | AG_Fractional, angle, w, 1, size, cx, cy + 1);
        }
        DrawArrowGlyph(*d, ink, AG_Stroke | AG_Fractional, angle, w, 1, size, cx, cy);
    }
}

void TQuickScrollerHandle::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    const TRect r{0, 0, Width(), Height()};
    if ((scroller_->Options() & nbPaint_Handle) && scroller_->OnPaintKnob) {
        scroller_->OnPaintKnob(scroller_, *d, r, -2, Down());
        return;
    }
    const bool h = scroller_->Orientation() == TTrackOrientation::trHorizontal;
    if (Style() == FS_VectorTransparent && Caption().empty()) {
        // A rounded bar in the arrow colour, inset across the axis.
        const double inset = std::max(2, scroller_->ScaledPx(4));
        TFloatRect bar = h ? TFloatRect{0, inset, double(Width()), Height() - inset}
                           : TFloatRect{inset, 0, Width() - inset, double(Height())};
        d->FillRectAA(bar, PixelOf(ColorToRGB(scroller_->QuickFont().Color())), 0, 160);
        return;
    }
    TCustomQuickBtn::Paint();
    if ((scroller_->Options() & nbNoGrip) || !Caption().empty() || Style() != FS_GolFlat2) return;
    // Grip marks: lines every 3 pixels across the knob's middle.
    const TBevelColors& b = BevelColors();
    const uint32_t dark = PixelOf(b.Dark), light = PixelOf(b.Light);
    const int32_t len = h ? Width() : Height(), across = h ? Height() : Width();
    // At most four marks, fewer on a short knob. A length of 20 gives four lines at 5, 8, 11 and
    // 14; a length of 12 gives two at 4 and 7; below 9 there are none.
    const int32_t marks = std::min(4, std::max(0, (len - 6) / 3));
    const int32_t start = (len - (marks - 1) * 3) / 2;
    const int32_t a0 = across / 4, a1 = across - across / 4;
    for (int i = 0; i < marks; ++i) {
        const int32_t p = start + 3 * i;
        if (h) {
            d->FillRect(TRect{p, a0, p + 1, a1}, dark);
            // The light line beside each dark one makes the mark look raised, so it is left out
            // while the knob is down.
            if (!Down()) d->FillRect(TRect{p + 1, a0 + 1, p + 2, a1 + 1}, light);
        } else {
            d->FillRect(TRect{a0, p, a1, p + 1}, dark);
            if (!Down()) d->FillRect(TRect{a0 + 1, p + 1, a1 + 1, p + 2}, light);
        }
    }
}

void TQuickScroller::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    const int32_t u = LineUnit();
    const bool h = orientation_ == TTrackOrientation::trHorizontal;
    const int32_t t = Thickness();
    // Widens the track by one line unit at each end, so that its outline lies outside the range in
    // use. Start 17, length 100 and unit 1 give 16 to 118.
    const int32_t a = trackStart_ - u, b = trackStart_ + trackLength_ + u;
    const TRect track = h ? TRect{a, 0, b, t} : TRect{0, a, t, b};
    if ((options_ & nbPaint_Background) && OnPaintKnob) {
        OnPaintKnob(this, *d, track, -1, Focused());
        return;
    }
    PaintTrack(*d, track);
}

// Draws what lies behind the knob, by style. knob_ must exist, because its size and style are read
// here.
void TQuickScroller::PaintTrack(TDIB& d, const TRect& track) {
    const int32_t u = LineUnit();
    const bool h = orientation_ == TTrackOrientation::trHorizontal;
    const bool focused = Focused();
    const TBevelColors bevel = MakeBevelColors(ColorToRGB(Color()), 86);
    const uint32_t base = bevel.Base;
    const TRect client{0, 0, ClientWidth(), ClientHeight()};
    // The knob's span along the axis splits the track in two.
    const int32_t k0 = knobPixel_, k1 = knobPixel_ + (h ? knob_->Width() : knob_->Height());
    // Cuts a rectangle down to the side before or after the knob. With the knob at 40 and 20 long,
    // a track from 17 to 117 splits into 17 to 40 and 60 to 117; a knob at the very start leaves
    // an empty first part, which callers test for.
    auto part = [&](const TRect& r, bool before) {
        TRect p = r;
        if (h) {
            if (before)
                p.Right = std::min(p.Right, k0);
            else
                p.Left = std::max(p.Left, k1);
        } else {
            if (before)
                p.Bottom = std::min(p.Bottom, k0);
            else
                p.Top = std::max(p.Top, k1);
        }
        return p;
    };
    switch (style_) {
    case TQuickScrollerStyle::ssDefault: {
        const uint32_t tc = focused ? AddEach(base, -int(std::nearbyint(bevel.Amount / 2))) : uint32_t(bevel.Dark);
        // Black goes under everything and stays visible as the outline, since both parts are inset
        // by one unit.
        d.FillRect(track, 0xFF000000u);
        const TRect in{track.Left + u, track.Top + u, track.Right - u, track.Bottom - u};
        const TRect before = part(in, true), after = part(in, false);
        if (!before.IsEmpty()) d.FillRect(before, PixelOf(tc));
        if (!after.IsEmpty()) {
            d.FillRect(after, PixelOf(tc));
            // Inset across the axis only, so the part after the knob keeps a strip of the lighter
            // colour along both long sides.
            const TRect inner{after.Left + (h ? 0 : u), after.Top + (h ? u : 0), after.Right - (h ? 0 : u),
                              after.Bottom - (h ? u : 0)};
            if (!inner.IsEmpty()) d.FillRect(inner, PixelOf(ScaleEach(tc, 220)));
        }
        break;
    }
    case TQuickScrollerStyle::ssSimple:
    case TQuickScrollerStyle::ssSimpleOpaque:
    case TQuickScrollerStyle::ssSimpleTransparent: {
        if (style_ != TQuickScrollerStyle::ssSimpleTransparent)
            d.FillRect(client, PixelOf(base), style_ == TQuickScrollerStyle::ssSimple ? 224 : 256);
        if (BorderStyle() == bsBlack) {
            d.FillRect(TRect{0, 0, client.Right, u}, 0xFF000000u);
            d.FillRect(TRect{0, client.Bottom - u, client.Right, client.Bottom}, 0xFF000000u);
            // The side strips start below the top one and end above the bottom one, so the corners
            // are not filled twice.
            d.FillRect(TRect{0, u, u, client.Bottom - u}, 0xFF000000u);
            d.FillRect(TRect{client.Right - u, u, client.Right, client.Bottom - u}, 0xFF000000u);
        }
        if ((options_ & nbPages) && pageSize_ > 0 && pageLength_ > 0) {
            // The check above keeps this division away from zero. A maximum of 100 with pages of
            // 25 gives 4, and the loop draws five circles because both ends count.
            const int32_t pages = int32_t(std::nearbyint(max_ / pageSize_));
            const double r = pageLength_ / 3.0 + 0.5;
            const double across = (h ? client.Height() : client.Width()) / 2.0;
            for (int32_t p = 0; p <= pages; ++p) {
                // Centres each circle in its page. With a start of 17 and a page length of 12 the
                // first centre is 22.5, the last of five is 70.5, and the radius is 4.5.
                const double along = trackStart_ + p * double(pageLength_) + pageLength_ / 2.0 - 0.5;
                d.FillCircle(h ? along : across, h ? across : along, r, r - 1.2 * u, 0xFF000000u, 0.21875);
            }
        }
        break;
    }
    case TQuickScrollerStyle::ssSoberOpaque: {
        const uint32_t outline = BorderStyle() == bsBlack ? 0 : AddEach(base, -int(std::nearbyint(1.2 * bevel.Amount)));
        const uint32_t fill = focused ? AddEach(base, int(std::nearbyint(bevel.Amount / 2))) : base;
        // The outline is the filled track that remains visible around the inset fill, so the
        // larger rectangle has to be drawn first.
        d.FillRect(track, PixelOf(outline));
        const TRect in{track.Left + u, track.Top + u, track.Right - u, track.Bottom - u};
        if (!in.IsEmpty()) d.FillRect(in, PixelOf(fill));
        break;
    }
    default: {
        // A track no larger than its two borders has no room for a frame.
        if (track.Width() <= 2 * u || track.Height() <= 2 * u) break;
        TBtnFrameInfo fi;
        fi.FaceColor = focused ? AddEach(base, int(std::nearbyint(bevel.Amount / 2))) : base;
        fi.BackColor = ColorToRGB(Color());
        fi.Lit = 1;
        fi.Border = 33;
        // Borrowing the knob's frame style keeps track and knob alike after StyleButtons changes
        // it.
        fi.Style = uint8_t(knob_->Style());
        fi.Left = float(track.Left);
        fi.Top = float(track.Top);
        fi.Right = float(track.Right);
        fi.Bottom = float(track.Bottom);
        ::SetAllCorners(fi, (options_ & nbHideArrows) ? BC_Square : BC_Rounded_Light);
        const TQuickControlCanvasEx* cv = QuickCanvas();
        fi.Metrics = cv ? cv->Metrics : nullptr;
        d.MoveOrigin(0, 0, 1);
        d.SetClipRect(d.GetClipRect(), 1);
        DrawVectorFrame(fi, d);
        break;
    }
    }
}
