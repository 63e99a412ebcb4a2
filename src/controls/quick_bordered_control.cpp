#include "controls/quick_bordered_control.h"

#include "controls/paint_root.h"
#include "platform/input.h"

TQuickBorderedControl::TQuickBorderedControl(TComponent* Owner) : TExtraQuickCustomControl(Owner) {
    UpdateBevelColors();
}

bool TQuickBorderedControl::OwnsWindowBorder() {
    TPoint off{};
    return FindPaintRoot(this, off) == this;
}

void TQuickBorderedControl::SetBorderStyle(TQuickBorderStyle Value) {
    if (Value == borderStyle_) return;
    borderStyle_ = Value;
    if (HandleAllocated() && OwnsWindowBorder()) {
        // The frame is recomputed and drawn again.
        OsSetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE | OS_SWP_FRAMECHANGED);
        OsRedrawWindow(Handle(), nullptr, nullptr, OS_RDW_INVALIDATE | OS_RDW_FRAME);
    }
    Invalidate();
}

void TQuickBorderedControl::SetBevelDepth(int32_t Value) {
    bevelDepth_ = Value;
    UpdateBevelColors();
    Invalidate();
}

void TQuickBorderedControl::UpdateBevelColors() {
    TColor base = Parent() ? TColor(Parent()->GetBackColor()) : TColor(0xFF000000);
    bevel_ = MakeBevelColors(base, bevelDepth_);
}

void TQuickBorderedControl::SetParent(TWinControl* Value) {
    TExtraQuickCustomControl::SetParent(Value);
    UpdateBevelColors();
}

void TQuickBorderedControl::GetContentRect(TRect& Rect) { Rect = ClientRect(); }

void TQuickBorderedControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_NCHITTEST: m.Result = OS_HTCLIENT; return;
    case OS_WM_NCCALCSIZE:
        if (OwnsWindowBorder() && m.LParam) {
            int32_t w = BorderWidth(borderStyle_);
            auto* r = reinterpret_cast<OsRect*>(m.LParam);
            r->left += w;
            r->top += w;
            r->right -= w;
            r->bottom -= w;
            m.Result = 0;
            return;
        }
        break;
    case OS_WM_NCPAINT:
        if (OwnsWindowBorder()) {
            if (borderStyle_ != bsNone) {
                OsHDC dc = OsGetWindowDC(Handle());
                if (dc) {
                    OsRect wr;
                    OsGetWindowRect(Handle(), &wr);
                    TRect r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
                    // Only the frame: the client area is the painter's.
                    int32_t w = BorderWidth(borderStyle_);
                    OsHRGN frame = OsCreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
                    OsHRGN inner = OsCreateRectRgn(r.Left + w, r.Top + w, r.Right - w, r.Bottom - w);
                    OsCombineRgn(frame, frame, inner, OS_RGN_DIFF);
                    // The clip is kept in device coordinates.
                    TPoint dev = DeviceOffset(dc);
                    OsOffsetRgn(frame, dev.X, dev.Y);
                    OsHRGN clip = OsCreateRectRgn(0, 0, 0, 0);
                    OsGetClipRgnDevice(dc, clip);
                    OsCombineRgn(clip, clip, frame, OS_RGN_AND);
                    OsSelectClipRgnDevice(dc, clip);
                    PaintBorder(borderStyle_, dc, r, bevel_);
                    OsDeleteRgn(clip);
                    OsDeleteRgn(inner);
                    OsDeleteRgn(frame);
                    OsReleaseDC(Handle(), dc);
                }
            }
            m.Result = 0;
            return;
        }
        break;
    case CM_PARENTCOLORCHANGED:
        TExtraQuickCustomControl::WndProc(m);
        UpdateBevelColors();
        Invalidate();
        return;
    }
    TExtraQuickCustomControl::WndProc(m);
}
