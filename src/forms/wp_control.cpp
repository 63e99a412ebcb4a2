#include "forms/wp_control.h"

#include <algorithm>

#include "controls/paint_root.h"
#include "forms/snap.h"
#include "forms/wallpaper.h"
#include "forms/wp_form.h"
#include "gfx/dib.h"
#include "platform/input.h"
#include "platform/paint.h"
#include "platform/region.h"
#include "ui/disp_metrics.h"

namespace {

uint32_t ColorPixel(TColor c) {
    // Red and blue exchanged, opaque; system colour constants are not resolved.
    uint32_t v = uint32_t(c);
    return 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

} // namespace

TWPControl::TWPControl(TComponent* Owner) : TExtraQuickCustomControl(Owner), wallPaper_(std::make_unique<TDIBmp>()) {
    ControlStyle |= csAcceptsControls | csOpaque;
    SetParentShowHint(false);
    SetShowHint(true);
}

TWPControl::~TWPControl() = default;

void TWPControl::SetWallPaper(const TDIB& Value) {
    wallPaper_->Assign(&Value);
    Invalidate();
}

void TWPControl::SetBorder(const TRect& Value) {
    if (border_ == Value) return;
    border_ = Value;
    Invalidate();
}

void TWPControl::SetWindowBorder(const TRect& Value) {
    if (windowBorder_ == Value) return;
    windowBorder_ = Value;
    origin_ = TPoint{-Value.Left, -Value.Top};
    if (HandleAllocated())
        OsSetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       OS_SWP_FRAMECHANGED | OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
    Invalidate();
}

void TWPControl::CreateParams(TCreateParams& Params) {
    TExtraQuickCustomControl::CreateParams(Params);
    // No redraw-on-resize class styles (horizontal 0x2, vertical 0x1).
    Params.ClassStyle &= ~uint32_t(0x3);
}

void TWPControl::Paint() {
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* surface = cv ? cv->DIB : nullptr;
    int32_t w = Width(), h = Height();
    if (surface) {
        if (wallPaper_->GetEmpty()) {
            if (FillAlpha > 0) surface->FillRect(surface->GetClipRect(), ColorPixel(Color()), FillAlpha);
        } else {
            PaintWallpaper(*surface, *wallPaper_, w, h, border_, origin_.X, origin_.Y);
        }
        return;
    }
    if (!cv || !cv->HandleAllocated()) return;
    OsHDC dc = cv->Handle();
    if (wallPaper_->GetEmpty()) {
        OsRect box;
        if (OsGetClipBox(dc, &box)) OsFillSolidRect(dc, &box, ColorToRGB(Color()));
    } else {
        PaintWallpaperToDC(dc, *wallPaper_, w, h, border_, origin_.X, origin_.Y);
    }
}

void TWPControl::PaintNonClient(OsHRGN Update) {
    OsHWND wnd = Handle();
    OsRect wr, cr;
    if (!OsGetWindowRect(wnd, &wr) || !OsGetClientRect(wnd, &cr)) return;
    int32_t w = wr.right - wr.left, h = wr.bottom - wr.top;
    OsHRGN clip = OsCreateRectRgn(0, 0, w, h);
    if (Update) {
        // The update region comes in screen coordinates.
        OsHRGN u = OsCreateRectRgn(0, 0, 0, 0);
        OsCombineRgn(u, Update, nullptr, OS_RGN_COPY);
        OsOffsetRgn(u, -wr.left, -wr.top);
        OsCombineRgn(clip, clip, u, OS_RGN_AND);
        OsDeleteRgn(u);
    }
    OsHRGN client = OsCreateRectRgn(windowBorder_.Left, windowBorder_.Top, windowBorder_.Left + cr.right,
                                    windowBorder_.Top + cr.bottom);
    OsCombineRgn(clip, clip, client, OS_RGN_DIFF);
    OsDeleteRgn(client);
    OsHDC dc = OsGetDCEx(wnd, clip, OS_DCX_WINDOW | OS_DCX_INTERSECTRGN);
    OsDeleteRgn(clip);
    if (!dc) return;
    if (!wallPaper_->GetEmpty()) {
        PaintWallpaperToDC(dc, *wallPaper_, w, h, border_, 0, 0);
    } else {
        OsRect box;
        if (OsGetClipBox(dc, &box)) OsFillSolidRect(dc, &box, ColorToRGB(Color()));
    }
    OsReleaseDC(wnd, dc);
}

void TWPControl::ChangeScale(int32_t M, int32_t D) {
    if (M != D && !wallPaper_->GetEmpty()) {
        TQuickControlCanvasEx* cv = QuickCanvas();
        if (cv && cv->Metrics) wallPaper_->SetPixelsPerInch(cv->Metrics->PPI, 0);
        border_ = TRect{border_.Left * M / D, border_.Top * M / D, border_.Right * M / D, border_.Bottom * M / D};
        origin_ = TPoint{origin_.X * M / D, origin_.Y * M / D};
    }
    TExtraQuickCustomControl::ChangeScale(M, D);
}

void TWPControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_ERASEBKGND: m.Result = 1; return;
    case OS_WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<OsRect*>(m.LParam);
        if (r) {
            r->left += windowBorder_.Left;
            r->top += windowBorder_.Top;
            r->right -= windowBorder_.Right;
            r->bottom -= windowBorder_.Bottom;
        }
        m.Result = 0;
        return;
    }
    case OS_WM_NCPAINT:
        if (windowBorder_ == TRect{}) break;
        PaintNonClient(m.WParam > 1 ? reinterpret_cast<OsHRGN>(m.WParam) : nullptr);
        m.Result = 0;
        return;
    case OS_WM_MOVE:
        TExtraQuickCustomControl::WndProc(m);
        if (OnMove) OnMove(this);
        return;
    }
    TExtraQuickCustomControl::WndProc(m);
}

void TWPControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    int32_t w0 = Width(), h0 = Height();
    TExtraQuickCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if ((Options & wpSnapChildren) && !WPSuspendSnapping && (Width() != w0 || Height() != h0))
        SnapChildren(w0, h0, Width(), Height());
}

void TWPControl::SnapChildren(int32_t W0, int32_t H0, int32_t W1, int32_t H1) {
    bool frozen = false;
    for (int32_t i = ControlCount() - 1; i >= 0; --i) {
        auto* f = dynamic_cast<TCustomWPForm*>(Controls(i));
        if (!f || !f->ScreenSnap || f->Align() != TAlign::alNone || f->Maximized() || f->MinMaxFixed() ||
            f->Captionized())
            continue;
        TRect r = f->BoundsRect();
        const TRect old = r;
        auto axis = [](int32_t& lo, int32_t& hi, int32_t l0, int32_t l1, bool stretch) {
            if (lo == 0 && stretch) {
                hi += l1 - l0;
            } else if (hi == l0) {
                if (stretch)
                    hi = l1;
                else {
                    lo += l1 - l0;
                    hi += l1 - l0;
                }
            }
        };
        axis(r.Left, r.Right, W0, W1, (f->Options & wpSnapHResize) != 0);
        axis(r.Top, r.Bottom, H0, H1, (f->Options & wpSnapVResize) != 0);
        if (r == old) continue;
        // The client size again on the child's steps and limits, at the right and bottom edges.
        const TRect& nc = f->NCBorder();
        int32_t ncH = nc.Left + nc.Right, ncV = nc.Top + nc.Bottom;
        const TRect& mm = f->MinMax();
        int32_t w = QuantiseLength(r.Width(), ncH + mm.Left, f->SizingSnap.X);
        int32_t h = QuantiseLength(r.Height(), ncV + mm.Top, f->SizingSnap.Y);
        w = std::clamp(w, ncH + f->CaptionSize.X, std::max(ncH + f->CaptionSize.X, ncH + mm.Right));
        h = std::clamp(h, ncV + f->CaptionSize.Y, std::max(ncV + f->CaptionSize.Y, ncV + mm.Bottom));
        if ((f->Options & wpNoFlickerSizing) && !frozen && HandleAllocated()) {
            OsSendMessage(Handle(), OS_WM_SETREDRAW, 0, 0);
            frozen = true;
        }
        f->SetBounds(r.Left, r.Top, w, h);
    }
    if (frozen) {
        OsSendMessage(Handle(), OS_WM_SETREDRAW, 1, 0);
        OsRedrawWindow(Handle(), nullptr, nullptr, OS_RDW_INVALIDATE | OS_RDW_ALLCHILDREN | OS_RDW_UPDATENOW);
    }
}

TMessage WheelMessageFromNotification(const TMessage& n) {
    uint32_t shift = uint32_t(n.WParam & 0xFFFF), keys = 0;
    if (shift & ssShift) keys |= OS_MK_SHIFT;
    if (shift & ssCtrl) keys |= OS_MK_CONTROL;
    if (shift & ssLeft) keys |= OS_MK_LBUTTON;
    if (shift & ssRight) keys |= OS_MK_RBUTTON;
    if (shift & ssMiddle) keys |= OS_MK_MBUTTON;
    TMessage w;
    w.Msg = OS_WM_MOUSEWHEEL;
    w.WParam = (n.WParam & ~OsWPARAM(0xFFFF)) | keys;
    w.LParam = n.LParam;
    return w;
}

TWPControlForm::TWPControlForm(TComponent* Owner) : TWPControl(Owner) { SetPaintRoot(this, true); }

void TWPControlForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_KEYDOWN:
    case OS_WM_KEYUP:
    case OS_WM_SYSKEYDOWN:
    case OS_WM_SYSKEYUP: {
        TMessage original = m;
        if (pendingKey_.Msg == m.Msg && pendingKey_.WParam == m.WParam) {
            // Its key event already ran on the notification: only the platform's handling is left.
            pendingKey_ = {};
            CallDefault(m);
        } else {
            TWPControl::WndProc(m);
        }
        // Not consumed (the key code is still there): the window we live in hears it.
        if (m.WParam != 0 && HandleAllocated()) {
            if (OsHWND parent = OsGetParent(Handle()))
                m.Result = OsSendMessage(parent, original.Msg, original.WParam, original.LParam);
        }
        return;
    }
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_SYSKEYDOWN:
    case CN_SYSKEYUP:
        TWPControl::WndProc(m);
        if (m.Result == 0) {
            TMessage k = m;
            bool down = m.Msg == CN_KEYDOWN || m.Msg == CN_SYSKEYDOWN;
            if (down ? DoKeyDown(k) : DoKeyUp(k))
                m.Result = 1;
            else
                pendingKey_ = TMessage{m.Msg - CN_BASE, m.WParam, m.LParam, 0};
        }
        return;
    }
    if (wheel_.Route(
            this, m, [this](TShiftState s, int16_t d, TPoint p) { DoMouseWheel(s, d, p); },
            [this](TMessage& w) { TWPControl::WndProc(w); }))
        return;
    TWPControl::WndProc(m);
}

bool TPanelWheelRouting::Route(TControl* Sender, TMessage& m,
                               const std::function<void(TShiftState, int16_t, TPoint)>& OwnWheel,
                               const std::function<void(TMessage&)>& Platform) {
    if (m.Msg == CM_MOUSEWHEEL) {
        if (m.Result || routing_) return true;
        if (GetCaptureControl()) {
            m.Result = 1;
            return true;
        }
        routing_ = true;
        bool handled;
        try {
            handled = RouteWheel(Sender, WheelMessageFromNotification(m), true);
        } catch (...) {
            routing_ = false;
            throw;
        }
        routing_ = false;
        if (!handled)
            OwnWheel(TShiftState(m.WParam & 0xFFFF), int16_t(m.WParam >> 16),
                     TPoint{LoWordS(m.LParam), HiWordS(m.LParam)});
        m.Result = 1;
        return true;
    }
    if (m.Msg != OS_WM_MOUSEWHEEL) return false;
    if (m.Result) return true;
    if (!GetCaptureControl() && !RouteWheel(Sender, m, false)) Platform(m);
    m.Result = 1;
    return true;
}
