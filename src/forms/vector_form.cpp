#include "forms/vector_form.h"

#include <algorithm>
#include <cmath>

#include "controls/paint_root.h"
#include "controls/quick_canvas.h"
#include "forms/color_math.h"
#include "framework/application.h"
#include "framework/messages.h"
#include "gfx/dib.h"
#include "gfx/pixel_ops.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/paint.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

uint32_t VectorFormGlassFlags = 0;

namespace {

TDispMetrics* MetricsOf(const TControl* c) {
    TQuickControlCanvasEx* cv = QuickCanvasOf(c);
    return cv && cv->Metrics ? cv->Metrics : MainMetrics ? MainMetrics : BaseMetrics;
}

// A value toward a target with the 1 %-after-T decay of the frame interval.
float Approach(float v, bool up, double riseMs, double fallMs) {
    if (up) {
        v = float((v - 1) * AnimDecay(riseMs) + 1);
        if (v >= 0.999755859375f) v = 1;
    } else {
        v = float(v * AnimDecay(fallMs));
        if (v <= 1.0f / 4096) v = 0;
    }
    return v;
}

// The pointer in screen coordinates: a drag moves the window under the
// pointer, so the client point of a queued move is stale by then.
TPoint CursorScreenPos() {
    OsPoint p{};
    OsGetCursorPos(&p);
    return TPoint{p.x, p.y};
}

bool RightEdge(int32_t z) { return z == 2 || z == 5 || z == 8; }
bool LeftEdge(int32_t z) { return z == 1 || z == 4 || z == 7; }
bool TopEdge(int32_t z) { return z == 3 || z == 4 || z == 5; }
bool BottomEdge(int32_t z) { return z == 6 || z == 7 || z == 8; }

// Blends Value with weight 0..256 into every pixel of the band between the
// window rectangle and the rectangle inset by g, inside the clip.
template <typename Weight> void ForBorder(TDIB& d, int32_t w, int32_t h, int32_t g, Weight weightAt) {
    TRect clip = d.GetClipRect();
    auto row = [&](int32_t y, int32_t x0, int32_t x1) {
        if (y < clip.Top || y >= clip.Bottom) return;
        for (int32_t x = std::max(x0, clip.Left); x < std::min(x1, clip.Right); ++x) weightAt(x, y);
    };
    for (int32_t y = 0; y < h; ++y) {
        if (y < g || y >= h - g) {
            row(y, 0, w);
        } else {
            row(y, 0, std::min(g, w));
            row(y, std::max(w - g, g), w);
        }
    }
}

uint32_t LerpPixel(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        double x = (a >> s) & 0xFF, y = (b >> s) & 0xFF;
        return uint32_t(std::lround(x + (y - x) * t)) << s;
    };
    return ch(0) | ch(8) | ch(16) | ch(24);
}

} // namespace

TVectorForm::TVectorForm(TComponent* Owner) : TUnpaintedWPForm(Owner) {
    SetQuickFlags(QuickFlags() | qfClipRects);
    PixelsPerInch = 96;
    Touch().InteractiveGestures = 0;
    Touch().TabletOptions = 0;
}

TVectorForm::~TVectorForm() {
    if (SharedAnimTimerIfAcquired()) UnregisterAnimObject(this);
}

void TVectorForm::SetStyle(TVectorFormStyle Value) {
    if (style_ == Value) return;
    style_ = Value;
    if (HandleAllocated()) Invalidate();
}

void TVectorForm::CreateParams(TCreateParams& Params) {
    TUnpaintedWPForm::CreateParams(Params);
    Params.ClassStyle |= OS_CS_HREDRAW | OS_CS_VREDRAW;
    Params.ClassCursor = false;
}

void TVectorForm::CreateHandle() {
    TUnpaintedWPForm::CreateHandle();
    UpdateGlass(false);
}

TColor TVectorForm::GetBackColor() const {
    return TColor(ShadeColor(ColorToRGB(Color()), int32_t(std::nearbyint((1 - activeValue_) * ShadingAmount))));
}

uint32_t TVectorForm::FocusColor() const {
    double h, s, l;
    ColorToHSL(ColorToRGB(Color()), h, s, l);
    return HSLToColor(h, 0.7, std::max(l, 0.9));
}

uint32_t TVectorForm::AppearColor() const {
    double h, s, l;
    ColorToHSL(ColorToRGB(Color()), h, s, l);
    return HSLToColor(h, 0.8, std::max(l, 0.8));
}

int32_t TVectorForm::GlassAlpha() const {
    return GlassExtended() ? int32_t(std::nearbyint(250 - 8 * (1 - activeValue_))) : 256;
}

void TVectorForm::AdjustClientRect(TRect& Rect) {
    const TRect& nc = NCBorder();
    Rect = TRect{Rect.Left + nc.Left, Rect.Top + nc.Top, Rect.Right - nc.Right, Rect.Bottom - nc.Bottom};
}

void TVectorForm::SetWindowBorder(const TRect& Value) {
    // The client area stays where it is on the screen: the window grows by
    // the change of each inset on its own side.
    TRect old = NCBorder();
    bool active = BorderActive();
    TRect next = active ? Value : TRect{};
    TRect want{Left() - (next.Left - old.Left), Top() - (next.Top - old.Top), 0, 0};
    want.Right = want.Left + Width() + (next.Left - old.Left) + (next.Right - old.Right);
    want.Bottom = want.Top + Height() + (next.Top - old.Top) + (next.Bottom - old.Bottom);
    DisableAlign();
    bool suspended = WPSuspendSnapping;
    WPSuspendSnapping = true;
    TUnpaintedWPForm::SetWindowBorder(Value);
    if (!Maximized()) SetBounds(want.Left, want.Top, want.Width(), want.Height());
    WPSuspendSnapping = suspended;
    EnableAlign();
}

void TVectorForm::SetBorderActive(bool On) {
    TRect old = NCBorder();
    TUnpaintedWPForm::SetBorderActive(On);
    const TRect& nc = NCBorder();
    int32_t dx = nc.Left - old.Left, dy = nc.Top - old.Top;
    if (CaptionControl) {
        TPoint m = CaptionMargins[Maximized() ? 1 : 0];
        CaptionControl->SetBounds(nc.Left + m.X, nc.Top + m.Y, CaptionControl->Width(), CaptionControl->Height());
    }
    if (dx || dy) {
        // Content keeps its place relative to the inner area.
        for (int32_t i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (c == CaptionControl || c->Align() != TAlign::alNone) continue;
            c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
        }
    }
    if (!(old == nc)) Realign();
    if (HandleAllocated()) UpdateGlass(false);
}

void TVectorForm::UpdateGlass(bool Force) {
    if (!HandleAllocated()) return;
    bool docked = Parent() || ParentWindow();
    bool want = !Maximized() && !Parent() && (FancyAnimations() > 0 || Force) && !(Options & wpNoGlass) &&
                (IsGlassForm() || (VectorFormGlassFlags & (docked ? 1u : 2u)));
    bool composed = false;
    OsDwmIsCompositionEnabled(&composed);
    uint32_t before = glassState_ & 1;
    if (want && composed) {
        OsMargins m{-1, -1, -1, -1};
        if (!SheetOfGlass) {
            const TRect& nc = NCBorder();
            int32_t top = nc.Top;
            if (CaptionControl) top = std::max(top, CaptionControl->Top() + CaptionControl->Height());
            m = OsMargins{nc.Left, nc.Right, top, nc.Bottom};
        }
        glassState_ = OsDwmExtendFrameIntoClientArea(Handle(), &m) ? 1 : 0;
    } else {
        if (before) {
            OsMargins none{0, 0, 0, 0};
            OsDwmExtendFrameIntoClientArea(Handle(), &none);
        }
        glassState_ = 0;
    }
    if ((glassState_ & 1) != before) Invalidate();
}

// --- Dragging ---------------------------------------------------------------

bool TVectorForm::Resizable() const { return !Maximized() && !MinMaxFixed(); }

int32_t TVectorForm::DragZone(int32_t X, int32_t Y) const {
    const int32_t none = (Options & wpNoMoveFromClient) ? -2 : 0;
    const TRect& b = WindowBorder();
    if (!Resizable() || (NCBorder() == TRect{})) return none;
    int32_t e = Width() - b.Left - b.Right, f = Height() - b.Top - b.Bottom;
    int32_t x = X - b.Left, y = Y - b.Top;
    if (x < 0 || y < 0 || x >= e || y >= f) return none;
    TDispMetrics* m = MetricsOf(this);
    int32_t px12 = m ? m->ScalePx(12) : 12;
    int32_t l = std::min(px12, e / 4), k = std::min(px12, f / 4);
    const TRect& mm = MinMax();
    int32_t zone = 0;
    if (mm.Left != mm.Right) zone = x < l ? 1 : x >= e - l ? 2 : 0;
    if (mm.Top != mm.Bottom) {
        if (y >= f - k)
            zone += 6;
        else if (y < k)
            zone += 3;
    }
    if (zone == 0) return none;
    if (x >= e - l && y >= f - k && zone == 8) zone |= kDragZoneGrip;
    return zone;
}

int32_t TVectorForm::ZoneCursor(int32_t z) const {
    switch (z) {
    case 1:
    case 2: return OS_IDC_SIZEWE;
    case 3:
    case 6: return OS_IDC_SIZENS;
    case 4:
    case 8: return OS_IDC_SIZENWSE;
    case 5:
    case 7: return OS_IDC_SIZENESW;
    default: return OS_IDC_ARROW;
    }
}

void TVectorForm::SetLit(bool On) {
    if (On && FancyAnimations() <= 1) On = false;
    if (lit_ == On) return;
    lit_ = On;
    RegisterStep();
}

void TVectorForm::StartDrag(int32_t Zone, TShiftState Shift, TPoint Screen) {
    if (dragState_ != -2) {
        OsHWND cap = OsGetCapture();
        if (cap && HandleAllocated() && cap != Handle()) OsReleaseCapture();
        return;
    }
    TPoint p = Parent() ? Parent()->ScreenToClient(Screen) : Screen;
    int32_t z = Zone & 0xFF;
    if ((Zone & kDragZoneGrip) && Captionized()) {
        SetCaptionized(false);
        return;
    }
    if (z >= 1 && z <= 8) {
        if (!Resizable() || (NCBorder() == TRect{})) return;
        pressOffset_ =
            TPoint{p.X - Left() - (RightEdge(z) ? Width() : 0), p.Y - Top() - (BottomEdge(z) ? Height() : 0)};
        OsSetCursor(OsLoadCursor(uint32_t(ZoneCursor(z))));
        lastEdge_ = z;
        SetLit(true);
        dragState_ = z;
    } else if (z == 0 && (Options & wpMovable) && WindowState() == TWindowState::wsNormal) {
        pressOffset_ = TPoint{p.X - Left(), p.Y - Top()};
        pressPoint_ = p;
        dragState_ = (Shift & ssTouch) ? -1 : 0;
    } else {
        return;
    }
    if (HandleAllocated()) OsSetCapture(Handle());
}

void TVectorForm::ContinueDrag(TPoint Screen, TShiftState Shift) {
    TPoint p = Parent() ? Parent()->ScreenToClient(Screen) : Screen;
    if (dragState_ == 0) {
        if (std::abs(p.X - pressPoint_.X) >= DragThreshold || std::abs(p.Y - pressPoint_.Y) >= DragThreshold)
            dragState_ = -1;
        else
            return;
    }
    if (dragState_ == -1) {
        TRect r = Bounds(p.X - pressOffset_.X, p.Y - pressOffset_.Y, Width(), Height());
        Sizing(0, r);
        SetBounds(r.Left, r.Top, r.Width(), r.Height());
        return;
    }
    if (dragState_ < 1 || dragState_ > 8) return;
    const int32_t z = dragState_;
    TRect r = BoundsRect();
    if (LeftEdge(z)) r.Left = p.X - pressOffset_.X;
    if (RightEdge(z)) r.Right = p.X - pressOffset_.X;
    if (TopEdge(z)) r.Top = p.Y - pressOffset_.Y;
    if (BottomEdge(z)) r.Bottom = p.Y - pressOffset_.Y;
    if (Shift & ssShift) {
        if (z == 7 || z == 8) r.Bottom = r.Top + r.Width();
        if (z == 4 || z == 5) r.Top = r.Bottom - r.Width();
    }
    Sizing(uint32_t(z), r);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if ((Options & wpNoFlickerSizing) && HandleAllocated()) {
        OsMsg msg;
        for (int32_t i = 0; i < 256 && OsPeekMessage(&msg, Handle(), 0, 0, OS_PM_REMOVE); ++i) {
            if (msg.message == OS_WM_QUIT) {
                OsPostQuitMessage(int32_t(msg.wParam));
                break;
            }
            OsDispatchMessage(&msg);
        }
    }
    OsSetCursor(OsLoadCursor(uint32_t(ZoneCursor(z))));
}

void TVectorForm::EndDrag() {
    if (dragState_ == -2) return;
    int32_t was = dragState_;
    dragState_ = -2;
    if (was >= 1 && was <= 8) {
        OsSetCursor(OsLoadCursor(OS_IDC_ARROW));
        SetLit(false);
    }
    if (HandleAllocated() && OsGetCapture() == Handle()) OsReleaseCapture();
}

void TVectorForm::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TUnpaintedWPForm::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || (Shift & ssDouble) || (Shift & (ssDouble | ssTouch)) == (ssDouble | ssTouch))
        return;
    if (dragState_ == -2) StartDrag(DragZone(X, Y), Shift, CursorScreenPos());
}

void TVectorForm::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    TUnpaintedWPForm::MouseMove(Shift, X, Y);
    if (dragState_ == -2)
        OsSetCursor(OsLoadCursor(uint32_t(ZoneCursor(std::max(0, DragZone(X, Y) & 0xFF)))));
    else
        ContinueDrag(CursorScreenPos(), Shift);
}

void TVectorForm::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    TUnpaintedWPForm::MouseUp(Button, Shift, X, Y);
    EndDrag();
}

bool TVectorForm::DoGesture(const TGestureEventInfo& E) {
    TDispMetrics* m = MetricsOf(this);
    if (E.GestureID == OS_GID_TWOFINGERTAP) {
        if (E.Distance < (m ? m->TruePx(125) : 125)) {
            if (MinMax().Right >= 8192 && MinMax().Bottom >= 8192) {
                appearValue_ = 1;
                SetMaximized(!Maximized());
            }
        } else {
            Close();
        }
        return true;
    }
    if (E.GestureID == OS_GID_PAN) {
        TPoint screen = ClientToScreen(E.Location);
        if (E.Flags & gfBegin) {
            int32_t b = std::min(Width() / 3, m ? m->TruePx(96) : 96);
            int32_t zone = E.Location.X < b ? 4 : E.Location.X >= Width() - b ? 5 : 0;
            StartDrag(zone, ssLeft | ssTouch, screen);
        } else if (E.Flags & gfInertia) {
            EndDrag();
        } else {
            ContinueDrag(screen, ssLeft | ssTouch);
        }
        return true;
    }
    return TUnpaintedWPForm::DoGesture(E);
}

// --- Animation --------------------------------------------------------------

void VELTO_CALL TVectorForm::StepProc(void* Self) { static_cast<TVectorForm*>(Self)->AnimStep(); }

void TVectorForm::RegisterStep() {
    if (stepping_) return;
    stepping_ = RegisterAnimStep(StepProc, this, false);
}

void TVectorForm::StopStep() {
    if (!stepping_) return;
    stepping_ = false;
    if (SharedAnimTimerIfAcquired()) UnregisterAnimStep(StepProc, this);
}

void TVectorForm::RestartAppear() {
    appearValue_ = 0;
    RegisterStep();
}

void TVectorForm::ActiveTargetChanged(bool Active) {
    activeTarget_ = Active;
    RegisterStep();
    if (Active && Modal() && FancyAnimations() > 1) RestartAppear();
}

void TVectorForm::InvalidateBorder() {
    if (!HandleAllocated()) return;
    const TRect& nc = NCBorder();
    TDispMetrics* m = MetricsOf(this);
    int32_t b = std::max({nc.Right, nc.Bottom, m ? m->ThinLineUnit : 1});
    int32_t w = Width(), h = Height();
    for (TRect r : {TRect{0, 0, w, b}, TRect{0, h - b, w, h}, TRect{0, 0, b, h}, TRect{w - b, 0, w, h}}) {
        OsRect o{r.Left, r.Top, r.Right, r.Bottom};
        OsInvalidateRect(Handle(), &o, false);
    }
}

void TVectorForm::AnimStep() {
    float oldActive = activeValue_, oldLit = litValue_, oldAppear = appearValue_;
    if (litValue_ != (lit_ ? 1.0f : 0.0f)) litValue_ = Approach(litValue_, lit_, 200, 300);
    float target = activeTarget_ ? 1.0f : 0.0f;
    if (Options & wpNoFocusAnim)
        activeValue_ = target;
    else if (activeValue_ != target)
        activeValue_ = Approach(activeValue_, activeTarget_, 300, 600);
    if (appearValue_ < 1) appearValue_ = std::min(1.0f, appearValue_ + float(AnimFrameInterval()) / 900.0f);
    if (activeValue_ != oldActive) {
        if (HandleAllocated()) Invalidate();
        TMessage msg{CM_PARENTCOLORCHANGED, 1, OsLPARAM(GetBackColor())};
        for (int32_t i = 0; i < ControlCount(); ++i) Controls(i)->Perform(msg.Msg, msg.WParam, msg.LParam);
        if (CaptionControl) CaptionControl->Invalidate();
        if (OnFocusFX) OnFocusFX(this);
    } else if (litValue_ != oldLit || appearValue_ != oldAppear) {
        InvalidateBorder();
    }
    if (litValue_ == (lit_ ? 1.0f : 0.0f) && activeValue_ == target && appearValue_ >= 1) StopStep();
}

void TVectorForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_NCCALCSIZE: m.Result = 0; return; // the whole window is client area
    case OS_WM_NCHITTEST: m.Result = OS_HTCLIENT; return;
    case OS_WM_NCACTIVATE:
        // Hiding the active window deactivates it after WM_SHOWWINDOW settled
        // the values: a hidden form does not start stepping again.
        if (!m.WParam && HandleAllocated() && !OsIsWindowVisible(Handle()))
            activeTarget_ = false;
        else
            ActiveTargetChanged(m.WParam != 0);
        m.Result = 1;
        return;
    case OS_WM_SHOWWINDOW:
        TUnpaintedWPForm::WndProc(m);
        if (m.WParam) {
            if (FancyAnimations() > 2 && !(Options & wpNoBorderAnimOnShow) && !Maximized()) RestartAppear();
            UpdateGlass(false);
        } else {
            StopStep();
            lit_ = activeTarget_ = false;
            litValue_ = activeValue_ = 0;
            appearValue_ = 1;
        }
        return;
    case OS_WM_CAPTURECHANGED:
        TUnpaintedWPForm::WndProc(m);
        if (dragState_ != -2 && HandleAllocated() && OsHWND(m.LParam) != Handle()) EndDrag();
        return;
    case OS_WM_TABLET_QUERYSYSTEMGESTURESTATUS: {
        TPoint c = ScreenToClient(TPoint{LoWordS(m.LParam), HiWordS(m.LParam)});
        bool own = true;
        for (int32_t i = 0; i < ControlCount() && own; ++i) {
            TControl* child = Controls(i);
            TRect r = child->BoundsRect();
            if (child->Visible() && c.X >= r.Left && c.X < r.Right && c.Y >= r.Top && c.Y < r.Bottom) own = false;
        }
        if (own) {
            m.Result = 0x198319;
            return;
        }
        break;
    }
    }
    TUnpaintedWPForm::WndProc(m);
}

// --- Painting ---------------------------------------------------------------

void TVectorForm::PaintFrame() {
    TQuickControlCanvasEx* cv = QuickCanvasOf(this);
    if (!cv || !cv->DIB) return;
    TDIB& d = *cv->DIB;
    TDispMetrics* m = MetricsOf(this);
    const TRect& nc = NCBorder();
    int32_t g = m ? m->ThinLineUnit : 1;
    if (nc.Top == 0 && (Options & wpNoMaximizedBorder)) g = 0;
    const int32_t w = Width(), h = Height();
    const uint32_t back = ColorToRGB(GetBackColor());
    const uint32_t B = OpaquePixel(back);
    const int32_t a = GlassAlpha();
    const TRect inner{g, g, w - g, h - g};
    // 1. Background; under glass its alpha lets the compositor's blur through.
    if (a < 256) d.FillRect(inner, 0, 256);
    d.FillRect(inner, B, a);
    // 2. A faint glow along the top edge.
    if (style_ == TVectorFormStyle::fsSober && g > 0 && (nc.Top > 0 || Parent())) {
        TRect band{inner.Left, inner.Top, inner.Right, inner.Top + g};
        TRect keep = d.GetClipRect();
        TRect c;
        if (IntersectRect(c, keep, band) && band.Width() > 0) {
            d.SetClipRect(c);
            uint8_t mode = d.PixelMode;
            d.SetPixelMode(gfx::kModeAdd);
            d.RadialGlow(band.Left + band.Width() / 2.0, band.Top, band.Width(),
                         double(m ? m->LineUnit : 1) / band.Width(), 1, 0xFF0C0C0C, 1);
            d.SetPixelMode(mode);
            d.SetClipRect(keep);
        }
    }
    if (g <= 0) return;
    TRect clip = d.GetClipRect();
    bool outside =
        clip.Left < inner.Left || clip.Top < inner.Top || clip.Right > inner.Right || clip.Bottom > inner.Bottom;
    if (!outside) return;
    // 3. The border, lit toward the edge being sized.
    const uint32_t dark = ShadeColor(back, -(76 * ColorLuma(back) / 256));
    const uint32_t border = MixColor(FocusColor(), dark, int32_t(std::nearbyint(litValue_ * 256)));
    const uint32_t borderPx = OpaquePixel(border), darkPx = OpaquePixel(dark);
    if (litValue_ == 0 && appearValue_ >= 1) {
        d.FillBorder(TRect{0, 0, w, h}, borderPx, g);
    } else if (litValue_ > 0) {
        double cx = LeftEdge(lastEdge_) ? 0 : RightEdge(lastEdge_) ? w : w / 2.0;
        double cy = TopEdge(lastEdge_) ? 0 : BottomEdge(lastEdge_) ? h : h / 2.0;
        bool middle = cx == w / 2.0 && cy == h / 2.0;
        double radius = std::max(1.0, h * (2.0 / 3 + (middle ? 0 : 0.5)));
        ForBorder(d, w, h, g, [&](int32_t x, int32_t y) {
            double t = std::min(1.0, std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius);
            d.SetPixel(x, y, LerpPixel(borderPx, darkPx, t));
        });
    } else {
        d.FillBorder(TRect{0, 0, w, h}, borderPx, g);
    }
    // 4. The grip.
    if (Resizable() && !(nc == TRect{})) {
        int32_t k = std::min(nc.Right, nc.Bottom) - g;
        if (lastEdge_ == 8) k = int32_t(k * (1 + litValue_ / 2));
        for (int32_t j = 0; j < k; ++j) {
            int32_t y = h - g - 1 - j;
            TRect row{w - g - (k - j), y, w - g, y + 1};
            d.FillRect(row, borderPx, 256);
        }
    }
    // 5. The appear glow: a band of the appear colour sweeping diagonally over the border.
    if (appearValue_ < 1) {
        const double v = appearValue_, dd = 2 * v - 1;
        const double x0 = dd * w, y0 = dd * h, vx = w, vy = h, len2 = double(w) * w + double(h) * h;
        const uint32_t ap = OpaquePixel(AppearColor());
        const double peak = 1 - v / 2;
        ForBorder(d, w, h, g, [&](int32_t x, int32_t y) {
            double t = ((x + 0.5 - x0) * vx + (y + 0.5 - y0) * vy) / len2;
            if (t <= 0 || t >= 1) return;
            int32_t weight = int32_t(std::lround((1 - std::abs(2 * t - 1)) * peak * 256));
            if (weight > 0) d.BlendPixel(x, y, weight, ap);
        });
    }
}

void TVectorForm::Paint() {
    PaintFrame();
    if (OnPaint) OnPaint(this);
}
