#include "forms/wp_form.h"

#include <algorithm>
#include <initializer_list>

#include "controls/menu_hooks.h"
#include "controls/paint_root.h"
#include "controls/quick_canvas.h"
#include "controls/quick_win_control.h"
#include "forms/snap.h"
#include "framework/application.h"
#include "framework/screen.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/paint.h"
#include "platform/touch.h"
#include "ui/disp_metrics.h"

uint32_t WPReachFlags = 3;
bool WPSuspendSnapping = false;

namespace {

TCustomWPForm* g_lastActive = nullptr;
bool g_routingFormWheel = false;

int32_t FloorHalf(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

bool In(uint32_t e, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), e) != set.end(); }

TDispMetrics* MetricsOf(const TControl* c) {
    TQuickControlCanvasEx* cv = QuickCanvasOf(c);
    return cv && cv->Metrics ? cv->Metrics : MainMetrics ? MainMetrics : BaseMetrics;
}

} // namespace

TCustomWPForm* LastActiveWPForm() { return g_lastActive; }

namespace {
TRect g_workUnion{};
bool g_workUnionKnown = false;
} // namespace

void InitWPFormsUnit() {
    // Modal forms take the active form as their owner.
    if (Application) Application->ModalPopupMode = TPopupMode::pmAuto;
    g_workUnion = WorkAreaUnion();
    g_workUnionKnown = true;
}

TRect WorkAreaUnion() {
    if (g_workUnionKnown) return g_workUnion;
    TRect u{};
    bool first = true;
    uint32_t n = OsDesktopGetMonitorCount();
    for (uint32_t i = 0; i < n; ++i) {
        OsMonitorDesc d;
        if (!OsDesktopGetMonitor(i, &d)) continue;
        TRect w{d.work.left, d.work.top, d.work.right, d.work.bottom};
        if (first) {
            u = w;
            first = false;
        } else {
            u = TRect{std::min(u.Left, w.Left), std::min(u.Top, w.Top), std::max(u.Right, w.Right),
                      std::max(u.Bottom, w.Bottom)};
        }
    }
    return u;
}

TCustomWPForm::TCustomWPForm(TComponent* Owner) : TForm(Owner) {
    InstallQuickCanvas(this);
    QuickCanvasOf(this)->Flags = qfSolid | qfPaintRoot | qfNoFlicker;
    Touch().InteractiveGestures = igPressAndTap;
    Touch().InteractiveGestureOptions = igoParentPassthrough;
    ControlStyle |= csOpaque;
}

TCustomWPForm::~TCustomWPForm() {
    if (g_lastActive == this) g_lastActive = nullptr;
    ForgetQuickControl(this);
}

TQuickFlags TCustomWPForm::QuickFlags() const { return QuickCanvasOf(this)->Flags; }

void TCustomWPForm::SetQuickFlags(TQuickFlags Value) {
    TQuickControlCanvasEx* cv = QuickCanvasOf(this);
    if (cv->Flags == Value) return;
    cv->Flags = Value;
    MarkPaintListDirty(this);
    UpdateWindowStyle();
}

void TCustomWPForm::UpdateWindowStyle() {
    if (!HandleAllocated()) return;
    OsHWND h = Handle();
    TQuickFlags f = QuickFlags();
    uint32_t ex = uint32_t(OsGetWindowLongPtr(h, OS_GWL_EXSTYLE));
    uint32_t nex = (f & qfSolid) ? ex & ~uint32_t(OS_WS_EX_TRANSPARENT) : ex | OS_WS_EX_TRANSPARENT;
    if (nex != ex) OsSetWindowLongPtr(h, OS_GWL_EXSTYLE, intptr_t(nex));
    uint32_t st = uint32_t(OsGetWindowLongPtr(h, OS_GWL_STYLE));
    uint32_t nst = (f & qfPaintRoot) ? st & ~uint32_t(OS_WS_CLIPCHILDREN) : st | OS_WS_CLIPCHILDREN;
    if (nst != st) OsSetWindowLongPtr(h, OS_GWL_STYLE, intptr_t(nst));
    OsRegisterTouchHitTestingWindow(h, 1);
}

OsLRESULT TCustomWPForm::TouchHitTest(const OsTouchHitTestingInput& Input) const {
    OsTouchHitTestingProximityEvaluation best{4095, Input.point};
    auto consider = [&](const TRect& screen) {
        if (screen.IsEmpty()) return;
        OsRect box{screen.Left, screen.Top, screen.Right, screen.Bottom};
        OsTouchHitTestingProximityEvaluation e{};
        if (OsEvaluateProximityToRect(&box, &Input, &e) && e.score < best.score) best = e;
    };
    // Window rectangle in screen coordinates.
    TPoint o = ClientToScreen(TPoint{0, 0});
    TRect w = Bounds(o.X - ncBorder_.Left, o.Y - ncBorder_.Top, Width(), Height());
    const TRect& nc = ncBorder_;
    if (!Maximized() && !MinMaxFixed() && !(nc == TRect{})) {
        if (minMax_.Top != minMax_.Bottom) {
            consider(TRect{w.Left, w.Top, w.Right, w.Top + nc.Top});
            consider(TRect{w.Left, w.Bottom - nc.Bottom, w.Right, w.Bottom});
        }
        if (minMax_.Left != minMax_.Right) {
            consider(TRect{w.Left, w.Top, w.Left + nc.Left, w.Bottom});
            consider(TRect{w.Right - nc.Right, w.Top, w.Right, w.Bottom});
        }
    }
    if ((QuickFlags() & (qfSolid | qfTouchTarget)) == (qfSolid | qfTouchTarget))
        consider(Bounds(o.X, o.Y, w.Width() - nc.Left - nc.Right, w.Height() - nc.Top - nc.Bottom));
    for (int32_t i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->IsWindowed() || !IsTouchTarget(c)) continue;
        TRect r = c->ClientRect();
        TPoint a = c->ClientToScreen(TPoint{r.Left, r.Top});
        consider(Bounds(a.X, a.Y, r.Width(), r.Height()));
    }
    return OsPackTouchHitTestingProximityEvaluation(&Input, &best);
}

void TCustomWPForm::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    Params.ClassStyle &= ~uint32_t(0x3);
}

void TCustomWPForm::CreateHandle() {
    TForm::CreateHandle();
    UpdateWindowStyle();
    // The frame is ours: the window system asks for the client area again.
    OsSetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                   OS_SWP_FRAMECHANGED | OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
}

void TCustomWPForm::SetBorderActive(bool On) {
    borderActive_ = On;
    ncBorder_ = On ? windowBorder_ : TRect{};
}

void TCustomWPForm::SetWindowBorder(const TRect& Value) {
    TRect oldNC = ncBorder_;
    windowBorder_ = Value;
    SetBorderActive(borderActive_);
    int32_t dx = (ncBorder_.Left + ncBorder_.Right) - (oldNC.Left + oldNC.Right);
    int32_t dy = (ncBorder_.Top + ncBorder_.Bottom) - (oldNC.Top + oldNC.Bottom);
    if (HandleAllocated())
        OsSetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       OS_SWP_FRAMECHANGED | OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
    if (Maximized()) {
        // Maximised, the frame lies one frame width outside the work area.
        OsWindowPlacement wp{};
        wp.length = sizeof wp;
        if (HandleAllocated() && OsGetWindowPlacement(Handle(), &wp)) {
            const int32_t f = OsGetSystemMetrics(OS_SM_CXFRAME);
            wp.ptMaxPosition = OsPoint{1 - f, 1 - f};
            OsSetWindowPlacement(Handle(), &wp);
        }
        return;
    }
    if (dx == 0 && dy == 0) return;
    SetBounds(Left() - FloorHalf(dx), Top() - FloorHalf(dy), Width() + dx, Height() + dy);
}

void TCustomWPForm::SetMinMax(const TRect& Value) {
    TDispMetrics* m = MetricsOf(this);
    int32_t limit = m ? m->ScalePx(8192) : 8192;
    TRect v = Value;
    v.Right = std::min(v.Right, limit);
    v.Bottom = std::min(v.Bottom, limit);
    CaptionSize = TPoint{v.Left, v.Top};
    minMax_ = v;
}

void TCustomWPForm::SetClientBounds(int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight) {
    int32_t l = X == 2147483647 ? Left() : X - ncBorder_.Left;
    int32_t t = Y == 2147483647 ? Top() : Y - ncBorder_.Top;
    SetBounds(l, t, AWidth + ncBorder_.Left + ncBorder_.Right, AHeight + ncBorder_.Top + ncBorder_.Bottom);
}

TRect TCustomWPForm::ClientScreenRect() const {
    return Bounds(Left() + ncBorder_.Left, Top() + ncBorder_.Top, Width() - ncBorder_.Left - ncBorder_.Right,
                  Height() - ncBorder_.Top - ncBorder_.Bottom);
}

bool TCustomWPForm::Captionized() const {
    int32_t clientH = Height() - ncBorder_.Top - ncBorder_.Bottom;
    return CaptionSize.Y < minMax_.Top && clientH <= CaptionSize.Y;
}

void TCustomWPForm::SetCaptionized(bool Value, bool RightAnchored) {
    if (Value == Captionized()) return;
    if (Maximized()) SetMaximized(false);
    TRect c = ClientScreenRect();
    if (Value) {
        remembered_ = TPoint{c.Width(), c.Height()};
        int32_t x = RightAnchored ? c.Right - CaptionSize.X : 2147483647;
        SetClientBounds(x, 2147483647, CaptionSize.X, CaptionSize.Y);
    } else {
        int32_t x = RightAnchored ? c.Right - remembered_.X : 2147483647;
        SetClientBounds(x, 2147483647, remembered_.X, remembered_.Y);
    }
}

void TCustomWPForm::SetMaximized(bool Value) {
    if (Value == Maximized()) return;
    TPoint keep = remembered_;
    TWinControl* p = Parent();
    if (p && p->HandleAllocated()) OsSendMessage(p->Handle(), OS_WM_SETREDRAW, 0, 0);
    SetWindowState(Value ? TWindowState::wsMaximized : TWindowState::wsNormal);
    // The border state follows the placement on the next position change; make one now.
    if (HandleAllocated())
        OsSetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       OS_SWP_FRAMECHANGED | OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
    if (p && p->HandleAllocated()) {
        OsSendMessage(p->Handle(), OS_WM_SETREDRAW, 1, 0);
        OsRedrawWindow(p->Handle(), nullptr, nullptr,
                       OS_RDW_INVALIDATE | OS_RDW_FRAME | OS_RDW_ALLCHILDREN | OS_RDW_UPDATENOW);
    }
    remembered_ = keep;
}

int32_t TCustomWPForm::HitTestNC(TPoint Client) const {
    if (!borderActive_ || Align() != TAlign::alNone) return OS_HTCLIENT;
    const TRect& nc = ncBorder_;
    int32_t x = Client.X + nc.Left, y = Client.Y + nc.Top;
    int32_t w = Width(), h = Height();
    bool fixedH = minMax_.Top == minMax_.Bottom;
    int32_t r;
    if (fixedH)
        r = OS_HTCLIENT;
    else if (y < nc.Top)
        r = HT_TOP;
    else if (y < h - nc.Bottom)
        r = OS_HTCLIENT;
    else
        r = HT_BOTTOM;
    if (minMax_.Left == minMax_.Right) return r;
    if (r == OS_HTCLIENT) {
        if (x < nc.Left)
            r = HT_LEFT;
        else if (x >= w - nc.Right)
            r = HT_RIGHT;
        if (r != OS_HTCLIENT && !fixedH) {
            int32_t f = std::min(h / 3, 13);
            if (y < f)
                r = r == HT_LEFT ? HT_TOPLEFT : HT_TOPRIGHT;
            else if (y >= h + nc.Top - nc.Bottom - f)
                r = r == HT_LEFT ? HT_BOTTOMLEFT : HT_BOTTOMRIGHT;
        }
    } else {
        int32_t e = std::min(w / 3, 13);
        if (x < e)
            r = r == HT_TOP ? HT_TOPLEFT : HT_BOTTOMLEFT;
        else if (x >= w + nc.Left - nc.Right - e)
            r = r == HT_TOP ? HT_TOPRIGHT : HT_BOTTOMRIGHT;
    }
    return r;
}

void TCustomWPForm::Sizing(uint32_t E, TRect& R) {
    const TRect& nc = ncBorder_;
    const int32_t ncH = nc.Left + nc.Right, ncV = nc.Top + nc.Bottom;
    const bool sizing = E != 0;
    const bool atLeft = In(E, {1, 4, 7}), atTop = In(E, {3, 4, 5});
    auto setWidth = [&](int32_t w) {
        if (atLeft)
            R.Left = R.Right - w;
        else
            R.Right = R.Left + w;
    };
    auto setHeight = [&](int32_t h) {
        if (atTop)
            R.Top = R.Bottom - h;
        else
            R.Bottom = R.Top + h;
    };
    // 1. Limits.
    if (sizing && !MinMaxFixed()) {
        setWidth(std::clamp(R.Width(), ncH + CaptionSize.X, std::max(ncH + CaptionSize.X, ncH + minMax_.Right)));
        setHeight(std::clamp(R.Height(), ncV + CaptionSize.Y, std::max(ncV + CaptionSize.Y, ncV + minMax_.Bottom)));
    }
    // 2. Snapping onto the other forms and the edges around.
    if (ScreenSnap && !(OsGetKeyState(OS_VK_MENU) & 0x8000)) {
        TRect cand = R;
        if (sizing) {
            bool l = atLeft, r = In(E, {2, 5, 8}), t = atTop, b = In(E, {6, 7, 8});
            if (!l) cand.Left = -kNoSnapEdge;
            if (!r) cand.Right = kNoSnapEdge;
            if (!t) cand.Top = -kNoSnapEdge;
            if (!b) cand.Bottom = kNoSnapEdge;
        }
        int32_t d = SnapBuffer;
        int32_t best[4] = {d + 1, d + 1, d + 1, d + 1};
        TRect snapped = cand;
        auto against = [&](const TRect& target) { SnapEdges(snapped, target, d, best); };
        TWinControl* p = Parent();
        auto consider = [&](TCustomForm* f) {
            auto* o = dynamic_cast<TCustomWPForm*>(f);
            if (!o || o == this || !o->Visible() || !o->HandleAllocated() || o->Maximized() || !o->ScreenSnap) return;
            if (o->Parent() != p || o->ParentWindow() != ParentWindow()) return;
            against(o->BoundsRect());
        };
        if (p) {
            for (int32_t i = 0; i < p->ControlCount(); ++i) consider(dynamic_cast<TCustomForm*>(p->Controls(i)));
        } else if (Screen) {
            for (int32_t i = 0; i < Screen->FormCount(); ++i) consider(Screen->Forms(i));
        }
        TRect edges{};
        if (p) {
            edges = p->ClientRect();
        } else if (ParentWindow()) {
            OsRect c;
            if (OsGetClientRect(ParentWindow(), &c)) edges = TRect{c.left, c.top, c.right, c.bottom};
        } else {
            OsRect want{R.Left, R.Top, R.Right, R.Bottom};
            OsMonitorInfo mi{};
            mi.cbSize = sizeof(mi);
            if (OsGetMonitorInfo(OsMonitorFromRect(&want, OS_MONITOR_DEFAULTTONEAREST), &mi))
                edges = TRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
        }
        // The four strips around the area: their inner edges are the area's edges.
        const int32_t far = kNoSnapEdge - 1;
        against(TRect{-far, edges.Top, edges.Left, edges.Bottom});
        against(TRect{edges.Right, edges.Top, far, edges.Bottom});
        against(TRect{edges.Left, -far, edges.Right, edges.Top});
        against(TRect{edges.Left, edges.Bottom, edges.Right, far});
        if (!sizing) {
            // A move keeps the size: the nearer snapped edge of each axis moves the whole.
            int32_t sx = best[0] <= best[2] ? snapped.Left - cand.Left : snapped.Right - cand.Right;
            int32_t sy = best[1] <= best[3] ? snapped.Top - cand.Top : snapped.Bottom - cand.Bottom;
            R = TRect{R.Left + sx, R.Top + sy, R.Right + sx, R.Bottom + sy};
        } else {
            if (SizingSnap.X <= 1) {
                if (cand.Left != -kNoSnapEdge) R.Left = snapped.Left;
                if (cand.Right != kNoSnapEdge) R.Right = snapped.Right;
            }
            if (SizingSnap.Y <= 1) {
                if (cand.Top != -kNoSnapEdge) R.Top = snapped.Top;
                if (cand.Bottom != kNoSnapEdge) R.Bottom = snapped.Bottom;
            }
        }
    }
    if (!sizing) return;
    // 3. Steps.
    if (!In(E, {1, 2})) setHeight(QuantiseLength(R.Height(), ncV + minMax_.Top, SizingSnap.Y));
    if (!In(E, {3, 6})) setWidth(QuantiseLength(R.Width(), ncH + minMax_.Left, SizingSnap.X));
    // 4. A child form that sizes without flicker freezes its parent until the unlock message.
    TWinControl* p = Parent();
    if (p && (Options & wpNoFlickerSizing) && (R.Width() != Width() || R.Height() != Height()) && !frozeParent_ &&
        p->HandleAllocated()) {
        OsSendMessage(p->Handle(), OS_WM_SETREDRAW, 0, 0);
        frozeParent_ = true;
        OsPostMessage(Handle(), WM_WP_UNLOCKPARENT, 0, 0);
    }
}

void TCustomWPForm::KeepReachable(int32_t& X, int32_t& Y, int32_t W, int32_t H) const {
    auto limit = [](int32_t& v, int32_t lo, int32_t hi) { v = std::max(lo, std::min(v, hi)); };
    if (Parent() || ParentWindow()) {
        if (!(WPReachFlags & 2)) return;
        int32_t pw = 0, ph = 0;
        if (Parent()) {
            pw = Parent()->ClientWidth();
            ph = Parent()->ClientHeight();
        } else {
            OsRect c;
            if (!OsGetClientRect(ParentWindow(), &c)) return;
            pw = c.right;
            ph = c.bottom;
        }
        limit(X, 32 - W, pw - 32);
        limit(Y, -16, ph - 16);
        return;
    }
    if (!(WPReachFlags & 1)) return;
    TRect u = WorkAreaUnion();
    limit(X, u.Left - W + 32, u.Right - 32);
    limit(Y, u.Top - 16, u.Bottom - 16);
}

void TCustomWPForm::PositionChanging(OsWindowPos& p) {
    if (WPSuspendSnapping) return;
    int32_t x0 = p.x, y0 = p.y, w0 = p.cx, h0 = p.cy;
    if (KeepsReachable()) KeepReachable(p.x, p.y, p.cx, p.cy);
    bool active = true;
    OsHWND h = Handle();
    if (OsIsIconic(h)) {
        active = false;
    } else if (OsIsZoomed(h)) {
        active = false;
        TRect a{p.x, p.y, p.x + p.cx, p.y + p.cy};
        if (Parent()) {
            a = Parent()->ClientRect();
        } else if (ParentWindow()) {
            OsRect c;
            if (OsGetClientRect(ParentWindow(), &c)) a = TRect{c.left, c.top, c.right, c.bottom};
        } else {
            OsRect want{p.x, p.y, p.x + p.cx, p.y + p.cy};
            OsMonitorInfo mi{};
            mi.cbSize = sizeof(mi);
            if (OsGetMonitorInfo(OsMonitorFromRect(&want, OS_MONITOR_DEFAULTTONEAREST), &mi))
                a = TRect{mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
        }
        p.x = a.Left, p.y = a.Top, p.cx = a.Width(), p.cy = a.Height();
    }
    if (active != borderActive_) {
        SetBorderActive(active);
        p.flags |= OS_SWP_NOCOPYBITS | OS_SWP_FRAMECHANGED;
    }
    if (p.x != x0 || p.y != y0) p.flags &= ~uint32_t(OS_SWP_NOMOVE);
    if (p.cx != w0 || p.cy != h0) p.flags &= ~uint32_t(OS_SWP_NOSIZE);
}

void TCustomWPForm::ChangeScale(int32_t M, int32_t D) {
    int32_t l = Left(), t = Top();
    DisableAlign();
    TForm::ChangeScale(M, D);
    SetBounds(l, t, Width(), Height());
    auto mul = [&](int32_t v) { return int32_t(int64_t(v) * M / D); };
    TRect mm{mul(minMax_.Left), mul(minMax_.Top), mul(minMax_.Right), mul(minMax_.Bottom)};
    TRect wb{mul(windowBorder_.Left), mul(windowBorder_.Top), mul(windowBorder_.Right), mul(windowBorder_.Bottom)};
    CaptionSize = TPoint{mul(CaptionSize.X), mul(CaptionSize.Y)};
    SnapBuffer = mul(SnapBuffer);
    TPoint caption = CaptionSize;
    SetMinMax(mm);
    CaptionSize = caption;
    SetWindowBorder(wb);
    SetBorderActive(borderActive_);
    EnableAlign();
}

void TCustomWPForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<OsRect*>(m.LParam);
        if (r) {
            r->left += ncBorder_.Left;
            r->top += ncBorder_.Top;
            r->right -= ncBorder_.Right;
            r->bottom -= ncBorder_.Bottom;
        }
        m.Result = 0;
        return;
    }
    case OS_WM_NCHITTEST: {
        TPoint c = ScreenToClient(TPoint{LoWordS(m.LParam), HiWordS(m.LParam)});
        m.Result = HitTestNC(c);
        return;
    }
    case WM_SIZING_:
    case WM_MOVING_: {
        auto* r = reinterpret_cast<OsRect*>(m.LParam);
        if (r) {
            TRect t{r->left, r->top, r->right, r->bottom};
            Sizing(m.Msg == WM_MOVING_ ? 0 : uint32_t(m.WParam), t);
            *r = OsRect{t.Left, t.Top, t.Right, t.Bottom};
        }
        m.Result = 1;
        return;
    }
    case WM_WP_UNLOCKPARENT:
        if (frozeParent_) {
            frozeParent_ = false;
            if (TWinControl* p = Parent(); p && p->HandleAllocated()) {
                OsSendMessage(p->Handle(), OS_WM_SETREDRAW, 1, 0);
                OsRedrawWindow(p->Handle(), nullptr, nullptr,
                               OS_RDW_INVALIDATE | OS_RDW_ALLCHILDREN | OS_RDW_UPDATENOW);
            }
        }
        return;
    case OS_WM_GETMINMAXINFO:
        TForm::WndProc(m);
        if (auto* mmi = reinterpret_cast<OsMinMaxInfo*>(m.LParam)) {
            // Sizing reaches from the collapsed client to the largest client.
            const int32_t ncH = ncBorder_.Left + ncBorder_.Right, ncV = ncBorder_.Top + ncBorder_.Bottom;
            mmi->ptMinTrackSize = OsPoint{ncH + CaptionSize.X, ncV + CaptionSize.Y};
            mmi->ptMaxTrackSize = OsPoint{ncH + minMax_.Right, ncV + minMax_.Bottom};
        }
        m.Result = 0;
        return;
    case OS_WM_WINDOWPOSCHANGING: {
        if (auto* p = reinterpret_cast<OsWindowPos*>(m.LParam)) PositionChanging(*p);
        TForm::WndProc(m);
        return;
    }
    case OS_WM_GESTURENOTIFY:
        if (BlockGestureForOpenMenu(this, m)) return;
        break;
    case OS_WM_TOUCH:
        if (!PassTouchToEngine(this, m)) return;
        break;
    case OS_WM_SETCURSOR:
        // A click outside the enabled windows, or any modal form open: the arrow.
        if (int16_t(m.LParam & 0xFFFF) == OS_HTERROR || (Application && Application->ModalLevel() > 0)) {
            TForm::WndProc(m);
            OsSetCursor(OsLoadCursor(OS_IDC_ARROW));
            m.Result = 1;
            return;
        }
        break;
    case OS_WM_TOUCHHITTESTING:
        if (m.LParam) {
            m.Result = TouchHitTest(*reinterpret_cast<const OsTouchHitTestingInput*>(m.LParam));
            return;
        }
        break;
    case OS_WM_PAINT: PaintQuickWindow(this, reinterpret_cast<OsHDC>(m.WParam), nullptr, true); return;
    case OS_WM_ERASEBKGND: m.Result = 1; return;
    case OS_WM_MOUSEWHEEL:
        if (m.Result) return;
        if (g_routingFormWheel) return; // came back up unhandled from the control it was routed to
        if ((Options & wpWheelOnCapture) || !GetCaptureControl()) {
            g_routingFormWheel = true;
            bool handled = RouteWheel(this, m, true);
            g_routingFormWheel = false;
            if (handled) {
                m.Result = 1;
                return;
            }
        } else {
            m.Result = 1;
            return;
        }
        TForm::WndProc(m);
        return;
    case OS_WM_ACTIVATE:
        TForm::WndProc(m);
        if ((m.WParam & 0xFFFF) != OS_WA_INACTIVE) {
            if (Visible()) g_lastActive = this;
        } else if (g_lastActive == this) {
            g_lastActive = nullptr;
        }
        return;
    }
    TForm::WndProc(m);
}
