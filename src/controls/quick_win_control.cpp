#include "controls/quick_win_control.h"

#include <vector>

#include "controls/disabled_fade.h"
#include "controls/menu_hooks.h"
#include "controls/paint_root.h"
#include "controls/quick_font_link.h"
#include "framework/form.h"
#include "platform/drop.h"
#include "platform/input.h"
#include "platform/touch.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

TQuickControlHooks QuickControlHooks;

namespace {

void VELTO_CALL CustomFadeStep(void* Object) { static_cast<TQuickCustomControl*>(Object)->FadeStep(); }

bool IsOwnOrChild(const TWinControl* w, const TControl* c) { return c && (c == w || c->Parent() == w); }

} // namespace

bool PassTouchToEngine(TWinControl* Window, TMessage& Message) {
    if (!QuickControlHooks.TouchInput || !Window->HandleAllocated()) return true;
    auto alive = Window->AliveFlag();
    QuickControlHooks.TouchInput(Window->Handle(), Message);
    return *alive;
}

bool BlockGestureForOpenMenu(TWinControl* Window, TMessage& Message) {
    const TQuickControlHooks& h = QuickControlHooks;
    if (!h.MenuIsOpen || !h.MenuIsOpen() || !Window->HandleAllocated()) return false;
    if (h.IsMenuWindow && h.IsMenuWindow(Window->Handle())) return false;
    if (h.MenuClicksAnyOutside && h.MenuClicksAnyOutside()) {
        if (h.CloseMenu) h.CloseMenu();
        return false;
    }
    OsGestureConfig none{0, 0, 0xFFFFFFFFu};
    OsSetGestureConfig(Window->Handle(), 0, 1, &none, sizeof none);
    Message.Result = 0;
    return true;
}

// --- TQuickWinControl ---------------------------------------------------------------

TQuickWinControl::TQuickWinControl(TComponent* Owner) : TWinControl(Owner) {
    ControlStyle |= csOpaque | csQuickControl;
}

TQuickWinControl::~TQuickWinControl() {
    Destroying();
    UnregisterAnimObject(this);
    ForgetQuickControl(this);
    ControlStyle &= ~uint32_t(csQuickControl); // the base destructors see a plain control
}

void TQuickWinControl::SetQuickFlags(TQuickFlags Value) {
    if (glue_.StoreFlags(Value)) UpdateWindowStyle();
}

void TQuickWinControl::UpdateWindowStyle() {
    if (!HandleAllocated()) return;
    OsHWND h = Handle();
    intptr_t style = OsGetWindowLongPtr(h, OS_GWL_STYLE);
    intptr_t want = (QuickFlags() & qfPaintRoot) ? style & ~intptr_t(OS_WS_CLIPCHILDREN) : style | OS_WS_CLIPCHILDREN;
    if (want != style) OsSetWindowLongPtr(h, OS_GWL_STYLE, want);
    // Touch hit testing of the client area (the platform always offers it).
    if ((ControlStyle & csAcceptsControls) || (QuickFlags() & qfTouchTarget)) OsRegisterTouchHitTestingWindow(h, 1);
}

void TQuickWinControl::SetQuickFont(const TQuickFont& Value) {
    QuickFont().Assign(Value);
    Invalidate();
}

void TQuickWinControl::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.ClassCursor = false;
}

void TQuickWinControl::CreateHandle() {
    TWinControl::CreateHandle();
    UpdateWindowStyle();
}

void TQuickWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    if (!HandleAllocated() || OsIsIconic(Handle())) {
        TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
        MarkPaintListDirty(this);
        if (Parent()) MarkPaintListDirty(Parent());
        return;
    }
    bool visible = Visible();
    if (visible) RedrawControlArea(this);
    uint32_t flags = OS_SWP_NOZORDER | OS_SWP_NOACTIVATE;
    if (QuickFlags() & qfTransparent) flags |= OS_SWP_NOCOPYBITS;
    if (AWidth == Width() && AHeight == Height()) flags |= OS_SWP_NOSIZE;
    if (!(ControlState & csAligning)) anchorsValid_ = false;
    // The window reports the new bounds back; they are stored and aligned there.
    OsSetWindowPos(Handle(), nullptr, ALeft, ATop, AWidth, AHeight, flags);
    if (!(ControlState & csAligning)) anchorsValid_ = false;
    MarkPaintListDirty(this);
    if (Parent()) MarkPaintListDirty(Parent());
    if (visible && !((ControlStyle & csOpaque) && GetClientRect() == GetRect_Outside())) RedrawControlArea(this);
}

void TQuickWinControl::Invalidate() {
    if (ComponentState & csDestroying) return;
    InvalidateWindow(this);
}

void TQuickWinControl::Update() {
    TPoint off{};
    TControl* root = FindPaintRoot(this, off);
    if (root && root != this && root->IsWindowed()) {
        static_cast<TWinControl*>(root)->Update();
        return;
    }
    TWinControl::Update();
}

void TQuickWinControl::SetPaintAlpha(int32_t Value) { ::SetPaintAlpha(this, Value); }

void TQuickWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    TPoint off{};
    TQuickControlCanvasEx* cv = QuickCanvasOf(FindPaintRoot(this, off));
    TQuickPaintList* list = cv ? cv->PaintList() : nullptr;
    if (list) ++list->LockCount;
    try {
        TWinControl::AlignControls(AControl, Rect);
    } catch (...) {
        if (list) --list->LockCount;
        throw;
    }
    if (list) --list->LockCount;
    MarkPaintListDirty(this);
}

void TQuickWinControl::ChangeScale(int32_t M, int32_t D) {
    glue_.Scale(M, D);
    TWinControl::ChangeScale(M, D);
}

void TQuickWinControl::ChildOrderChanged(TControl*) { MarkPaintListDirty(this); }

void TQuickWinControl::ChildRemoved(TControl*) {
    if (!(ComponentState & csDestroying)) MarkPaintListDirty(this);
}

void TQuickWinControl::Loaded() {
    TWinControl::Loaded();
    glue_.Loaded();
}

void TQuickWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_PAINT: {
        OsHDC dc = reinterpret_cast<OsHDC>(m.WParam);
        if (QuickCanvasOf(this)) {
            PaintQuickWindow(this, dc, nullptr, dc == nullptr);
            return;
        }
        TPoint off{};
        if (!dc && FindPaintRoot(this, off) != this) {
            OsPaintStruct skip{};
            if (OsBeginPaint(Handle(), &skip)) OsEndPaint(Handle(), &skip);
            return;
        }
        break;
    }
    case OS_WM_ERASEBKGND:
        if (!(QuickFlags() & qfEraseBackground)) {
            m.Result = 1;
            return;
        }
        break;
    case CM_VISIBLECHANGED:
        TWinControl::WndProc(m);
        MarkPaintListDirty(this);
        if (Parent()) MarkPaintListDirty(Parent());
        RedrawControlArea(this);
        return;
    case CM_PARENTFONTCHANGED:
        TWinControl::WndProc(m);
        glue_.ParentFontChanged();
        return;
    case CM_CONTROLLISTCHANGE: {
        TWinControl::WndProc(m);
        auto* child = reinterpret_cast<TControl*>(m.WParam);
        MarkPaintListDirty(this);
        if (m.LParam == 1 && child) {
            // A new child draws with this window's metrics (forms keep their own).
            TQuickControlCanvasEx* mine = QuickCanvasOf(this);
            if (mine && !dynamic_cast<TCustomForm*>(child)) {
                if (child->IsWindowed())
                    ApplyDisplayMetrics(static_cast<TWinControl*>(child), mine->Metrics);
                else if (TQuickControlCanvasEx* cv = QuickCanvasOf(child))
                    cv->Metrics = mine->Metrics;
            }
            if (child->Visible()) RedrawControlArea(child);
        }
        return;
    }
    case OS_WM_GESTURENOTIFY:
        if (BlockGestureForOpenMenu(this, m)) return;
        break;
    case OS_WM_TOUCH:
        if (!PassTouchToEngine(this, m)) return;
        break;
    case OS_WM_CAPTURECHANGED:
        TWinControl::WndProc(m);
        // Taken away while not held through CaptureMouse: end a drag in progress.
        if (!IsOwnOrChild(this, RememberedCaptureControl()) && !(ComponentState & csDestroying))
            Perform(OS_WM_LBUTTONUP, 0, PointToLParam(-1, -1));
        return;
    }
    TWinControl::WndProc(m);
}

// --- TQuickCustomControl -------------------------------------------------------------

TQuickCustomControl::TQuickCustomControl(TComponent* Owner) : TQuickWinControl(Owner) {
    SetCanvas(std::make_unique<TQuickControlCanvasEx>(this));
}

TQuickCustomControl::~TQuickCustomControl() {
    Destroying();
    UnregisterAnimObject(this);
}

void TQuickCustomControl::SetShowDisabled(bool Value) { glue_.SetShowDisabled(Value, CustomFadeStep, this); }

void TQuickCustomControl::FadeStep() { glue_.StepFade(CustomFadeStep, this); }

void TQuickCustomControl::PaintWindow(OsHDC Dc) {
    if (QuickFlags() & qfNoSelfPaint) return;
    TQuickWinControl::PaintWindow(Dc);
}

void TQuickCustomControl::WndProc(TMessage& m) {
    if (m.Msg == OS_WM_NCHITTEST) {
        m.Result = (QuickFlags() & qfSolid) ? OS_HTCLIENT : OS_HTTRANSPARENT;
        return;
    }
    if (m.Msg == OS_WM_TOUCHHITTESTING && m.LParam) {
        auto* input = reinterpret_cast<const OsTouchHitTestingInput*>(m.LParam);
        OsTouchHitTestingProximityEvaluation best{4095, input->point};
        auto consider = [&](const TControl* c) {
            TRect r = c->ClientRect();
            TPoint a = c->ClientToScreen(TPoint{r.Left, r.Top});
            OsRect box{a.X, a.Y, a.X + r.Width(), a.Y + r.Height()};
            OsTouchHitTestingProximityEvaluation e{};
            if (OsEvaluateProximityToRect(&box, input, &e) && e.score < best.score) best = e;
        };
        if ((QuickFlags() & (qfSolid | qfTouchTarget)) == (qfSolid | qfTouchTarget)) consider(this);
        for (int32_t i = 0; i < ControlCount(); ++i) {
            TControl* c = Controls(i);
            if (!c->IsWindowed() && IsTouchTarget(c)) consider(c);
        }
        m.Result = OsPackTouchHitTestingProximityEvaluation(input, &best);
        return;
    }
    TQuickWinControl::WndProc(m);
}

// --- TExtraQuickCustomControl -------------------------------------------------------

void TExtraQuickCustomControl::SetOnDropFiles(TDropFilesEvent Value) {
    bool had = bool(onDropFiles_);
    onDropFiles_ = std::move(Value);
    if (HandleAllocated() && had != bool(onDropFiles_)) OsDragAcceptFiles(Handle(), bool(onDropFiles_));
}

void TExtraQuickCustomControl::CreateHandle() {
    TQuickCustomControl::CreateHandle();
    if (onDropFiles_) OsDragAcceptFiles(Handle(), true);
}

void TExtraQuickCustomControl::WndProc(TMessage& m) {
    if (m.Msg != OS_WM_DROPFILES) {
        TQuickCustomControl::WndProc(m);
        return;
    }
    auto drop = reinterpret_cast<OsHDROP>(m.WParam);
    uint32_t count = OsDragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    if (count >= 1 && onDropFiles_) {
        TStringList files;
        for (uint32_t i = 0; i < count; ++i) {
            // Whole UTF-16 names: a fixed 8-bit buffer would cut or mangle them.
            uint32_t len = OsDragQueryFile(drop, i, nullptr, 0);
            std::u16string name(len + 1, u'\0');
            uint32_t got = OsDragQueryFile(drop, i, name.data(), len + 1);
            name.resize(got);
            files.Add(name);
        }
        OsPoint p{};
        OsDragQueryPoint(drop, &p);
        TDropFilesEvent handler = onDropFiles_; // the handler may replace itself
        try {
            handler(&files, TPoint{p.x, p.y});
        } catch (...) {
            OsDragFinish(drop);
            m.Result = 0;
            throw;
        }
    }
    OsDragFinish(drop);
    m.Result = 0;
}
