#include "controls/quick_graphic_control.h"

#include <cmath>

#include "controls/disabled_fade.h"
#include "controls/paint_root.h"
#include "controls/quick_font_link.h"
#include "controls/quick_win_control.h"
#include "framework/application.h"
#include "framework/screen.h"
#include "gfx/dib.h"
#include "gfx/scratch_pool.h"
#include "platform/input.h"
#include "platform/message.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace {

void VELTO_CALL GraphicFadeStep(void* Object) { static_cast<TQuickGraphicControl*>(Object)->FadeStep(); }

// Touch-made mouse input carries this signature in its extra information.
bool PressFromTouch() {
    uint32_t extra = uint32_t(OsGetMessageExtraInfo());
    return extra >= 0xFF515780u && extra <= 0xFF5157FFu;
}

} // namespace

TQuickGraphicControl::TQuickGraphicControl(TComponent* Owner) : TGraphicControl(Owner) {
    ControlStyle |= csOpaque | csQuickControl;
    SetCanvas(std::make_unique<TQuickControlCanvasEx>(this));
    UpdateClientRect();
}

TQuickGraphicControl::~TQuickGraphicControl() {
    UnregisterAnimObject(this);
    ForgetQuickControl(this);
    ControlStyle &= ~uint32_t(csQuickControl); // the base destructors see a plain control
}

void TQuickGraphicControl::SetQuickFlags(TQuickFlags Value) {
    bool hot = (Value ^ QuickFlags()) & qfHotMargins;
    if (!glue_.StoreFlags(Value)) return;
    if (hot) UpdateClientRect();
    if (Parent()) MarkPaintListDirty(Parent());
    Invalidate();
}

void TQuickGraphicControl::SetQuickFont(const TQuickFont& Value) {
    QuickFont().Assign(Value);
    Invalidate();
}

void TQuickGraphicControl::UpdateClientRect() {
    if (QuickFlags() & qfHotMargins)
        clientRect_ = TRect{-Margins.Left, -Margins.Top, Width() + Margins.Right, Height() + Margins.Bottom};
    else
        clientRect_ = TRect{0, 0, Width(), Height()};
}

void TQuickGraphicControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    bool sized = AWidth != Width() || AHeight != Height();
    if (Visible()) RedrawControlArea(this);
    UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
    anchorsValid_ = false;
    if (sized) UpdateClientRect();
    RequestAlign();
    if (Parent()) MarkPaintListDirty(Parent());
    if (Visible()) RedrawControlArea(this);
    if (sized && !(ComponentState & csLoading)) Resize();
}

void TQuickGraphicControl::Invalidate() {
    InvalidateControlRect(this, TRect{-2147483647, -2147483647, 2147483647, 2147483647});
}

void TQuickGraphicControl::SetPaintAlpha(int32_t Value) { ::SetPaintAlpha(this, Value); }

void TQuickGraphicControl::SetShowDisabled(bool Value) { glue_.SetShowDisabled(Value, GraphicFadeStep, this); }

void TQuickGraphicControl::FadeStep() { glue_.StepFade(GraphicFadeStep, this); }

void TQuickGraphicControl::PaintOnItsOwn(TMessage& m) {
    OsHDC dc = reinterpret_cast<OsHDC>(m.WParam);
    TQuickControlCanvasEx* cv = QuickCanvas();
    if (!(QuickFlags() & qfNoFlicker)) {
        cv->FreeHandle();
        cv->SetHandle(dc);
        try {
            Paint();
        } catch (...) {
            cv->SetHandle(nullptr);
            throw;
        }
        cv->SetHandle(nullptr);
        return;
    }
    OsRect b;
    if (!OsGetClipBox(dc, &b)) return;
    TRect box{b.left, b.top, b.right, b.bottom};
    if (box.IsEmpty()) return;
    TDIB* given = reinterpret_cast<TDIB*>(m.LParam);
    TDIB* surface = given ? given : AcquireScratchDIB(box.Width(), box.Height(), false);
    TRect savedClip = surface->GetClipRect();
    try {
        if (!given) {
            surface->MoveOrigin(-box.Left, -box.Top);
            surface->SetClipRect(box);
        } else {
            surface->MakeGDI(); // resets the clip
            surface->SetClipRect(savedClip);
        }
        OsHDC sdc = surface->DC();
        if (QuickFlags() & qfTransparent) {
            // The parent's content under the control comes first.
            OsSetWindowOrgEx(sdc, Left() - surface->OriginX(), Top() - surface->OriginY(), nullptr, nullptr);
            Parent()->PaintWindow(sdc);
        }
        OsSetWindowOrgEx(sdc, -surface->OriginX(), -surface->OriginY(), nullptr, nullptr);
        TDIB* oldDib = cv->DIB;
        cv->DIB = surface;
        bool bind = !(QuickFlags() & qfNoCanvasHandle);
        if (bind) {
            cv->FreeHandle();
            cv->SetHandle(sdc);
        }
        auto unbind = [&] {
            cv->DIB = oldDib;
            if (bind) cv->SetHandle(nullptr);
            OsSetWindowOrgEx(sdc, 0, 0, nullptr, nullptr);
            OsSelectClipRgnDevice(sdc, nullptr);
        };
        try {
            if (QuickFlags() & qfClipRects) {
                OsHRGN clip = OsCreateRectRgn(0, 0, 0, 0);
                OsGetClipRgnDevice(dc, clip);
                // Device of the window context to control coordinates.
                TPoint dev = DeviceOffset(dc);
                OsOffsetRgn(clip, -dev.X, -dev.Y);
                uint32_t n = OsGetRgnRects(clip, nullptr, 0);
                std::vector<OsRect> rects(n);
                OsGetRgnRects(clip, rects.data(), n);
                OsDeleteRgn(clip);
                for (const OsRect& r : rects) {
                    surface->SetClipRect(box);
                    if (!surface->IntersectClip(TRect{r.left, r.top, r.right, r.bottom})) continue;
                    TRect c = surface->GetClipRect();
                    OsRect dev{c.Left + surface->OriginX(), c.Top + surface->OriginY(), c.Right + surface->OriginX(),
                               c.Bottom + surface->OriginY()};
                    OsSelectClipRect(sdc, &dev);
                    Paint();
                }
                surface->SetClipRect(box);
            } else {
                Paint();
            }
        } catch (...) {
            unbind();
            throw;
        }
        unbind();
        if (!given) surface->DrawToDC(dc, box.Left, box.Top, box);
    } catch (...) {
        if (given)
            surface->SetClipRect(savedClip);
        else
            ReleaseScratchDIB(surface);
        throw;
    }
    if (given)
        surface->SetClipRect(savedClip);
    else
        ReleaseScratchDIB(surface);
}

void TQuickGraphicControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_PAINT:
        if (m.WParam && !(ComponentState & csDestroying)) PaintOnItsOwn(m);
        return;
    case CM_HITTEST: m.Result = (QuickFlags() & qfSolid) ? 1 : 0; return;
    case CM_VISIBLECHANGED:
        if (Parent()) MarkPaintListDirty(Parent());
        break;
    case OS_WM_RBUTTONDOWN:
    case OS_WM_RBUTTONDBLCLK:
        if (!((ControlStyle & csTouch) && PressFromTouch())) SetContextMenuTarget(this);
        break;
    case OS_WM_CONTEXTMENU:
        // Only the control that was right-clicked opens its menu.
        if (ContextMenuTarget() != this) {
            m.Result = 1;
            return;
        }
        break;
    case CM_CURSORCHANGED: {
        TControl* cap = GetCaptureControl();
        bool mine = cap ? cap == this : (Application && Application->MouseControl() == this);
        if (mine && Screen) OsSetCursor(Screen->Cursors(Cursor()));
        return;
    }
    case CM_PARENTFONTCHANGED:
        TGraphicControl::WndProc(m);
        glue_.ParentFontChanged();
        return;
    }
    TGraphicControl::WndProc(m);
}

void TQuickGraphicControl::Loaded() {
    TGraphicControl::Loaded();
    glue_.Loaded();
    UpdateClientRect();
}

void TQuickGraphicControl::ChangeScale(int32_t M, int32_t D) {
    if (QuickFlags() & qfHotMargins) {
        auto sc = [&](int32_t v) { return int32_t(std::nearbyint(double(v) * M / D)); };
        Margins = TMargins{sc(Margins.Left), sc(Margins.Top), sc(Margins.Right), sc(Margins.Bottom)};
    }
    glue_.Scale(M, D);
    TGraphicControl::ChangeScale(M, D);
    UpdateClientRect();
}
