#include "framework/win_control.h"

#include <algorithm>
#include <cstdio>

#include "framework/application.h"
#include "framework/control_canvas.h"
#include "framework/exceptions.h"
#include "framework/form.h"
#include "framework/screen.h"
#include "platform/input.h"
#include "platform/paint.h"
#include "platform/touch.h"

namespace {

// One window class per module: the class procedure must be this module's.
const char16_t* ClassName() {
    static std::u16string name = [] {
        static int anchor;
        char buf[64];
        std::snprintf(buf, sizeof buf, "TVeltoWinControl.%p", static_cast<void*>(&anchor));
        std::u16string n;
        for (const char* p = buf; *p; ++p) n += char16_t(*p);
        return n;
    }();
    return name.c_str();
}

TRect Shrink(TRect r, const TMargins& m) {
    return TRect{r.Left + m.Left, r.Top + m.Top, r.Right - m.Right, r.Bottom - m.Bottom};
}

} // namespace

const char16_t* TWinControl::WindowClassName() {
    static bool registered = [] {
        OsWndClass wc{};
        wc.style = OS_CS_DBLCLKS;
        wc.proc = &TWinControl::MainWndProc;
        wc.className = ClassName();
        return OsRegisterClass(&wc) != 0;
    }();
    (void)registered;
    return ClassName();
}

TWinControl::TWinControl(TComponent* Owner) : TControl(Owner) {}

TWinControl::~TWinControl() {
    Destroying();
    // Children go with their parent, last first (each leaves its owner's list too).
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        RemoveControl(c);
        delete c;
    }
    if (parent_) parent_->RemoveControl(this);
    DestroyHandle();
}

TWinControl* TWinControl::FindControl(OsHWND Window) {
    if (!Window || !OsIsWindow(Window)) return nullptr;
    if (OsGetWindowLongPtr(Window, OS_GWLP_WNDPROC) != intptr_t(&TWinControl::MainWndProc)) return nullptr;
    return reinterpret_cast<TWinControl*>(OsGetWindowLongPtr(Window, OS_GWLP_USERDATA));
}

OsLRESULT VELTO_CALL TWinControl::MainWndProc(OsHWND Window, uint32_t Msg, OsWPARAM WParam, OsLPARAM LParam) {
    TWinControl* self = nullptr;
    if (Msg == OS_WM_NCCREATE) {
        auto* cs = reinterpret_cast<const OsCreateStruct*>(LParam);
        self = cs ? static_cast<TWinControl*>(cs->createParams) : nullptr;
        if (self) {
            OsSetWindowLongPtr(Window, OS_GWLP_USERDATA, intptr_t(self));
            self->handle_ = Window;
        }
    } else {
        self = reinterpret_cast<TWinControl*>(OsGetWindowLongPtr(Window, OS_GWLP_USERDATA));
    }
    if (!self) return OsDefWindowProc(Window, Msg, WParam, LParam);
    TMessage m{Msg, WParam, LParam, 0};
    try {
        self->WndProc(m);
    } catch (const std::exception& e) {
        if (Application)
            Application->HandleException(self, &e);
        else
            throw;
    }
    if (Msg == OS_WM_NCDESTROY) {
        // The window is gone; the object stays and may make a new one. A
        // foreign parent window that went first (a host closing its window
        // with ours inside) is forgotten too: a new window cannot go there.
        // Where a parent outlives its children's last message, a window
        // destroyed by anyone but its object is taken the same way.
        OsSetWindowLongPtr(Window, OS_GWLP_USERDATA, 0);
        if (self->handle_ == Window) self->handle_ = nullptr;
        if (self->parentWindow_ && (!OsIsWindow(self->parentWindow_) || !self->destroyingWnd_))
            self->parentWindow_ = nullptr;
        if (auto* cc = dynamic_cast<TControlCanvas*>(self->Canvas())) cc->FreeHandle();
    }
    return m.Result;
}

OsLRESULT VELTO_CALL TWinControl::InitWndProc(OsHWND Window, uint32_t Msg, OsWPARAM WParam, OsLPARAM LParam) {
    return MainWndProc(Window, Msg, WParam, LParam);
}

OsLRESULT TWinControl::CallDefault(TMessage& m) {
    m.Result = handle_ ? OsDefWindowProc(handle_, m.Msg, m.WParam, m.LParam) : 0;
    return m.Result;
}

void TWinControl::CreateParams(TCreateParams& p) {
    p.Caption = Text();
    p.X = left_;
    p.Y = top_;
    p.Width = width_;
    p.Height = height_;
    if (parent_) {
        p.Style = OS_WS_CHILD | OS_WS_CLIPSIBLINGS;
        p.WndParent = parent_->Handle();
    } else if (parentWindow_) {
        p.Style = OS_WS_CHILD | OS_WS_CLIPSIBLINGS;
        p.WndParent = parentWindow_;
    } else {
        p.Style = OS_WS_POPUP;
    }
    if (!Enabled()) p.Style |= OS_WS_DISABLED;
    if (TabStop) p.Style |= OS_WS_TABSTOP;
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    OsHWND h = OsCreateWindowEx(p.ExStyle, WindowClassName(), p.Caption.c_str(), p.Style & ~OS_WS_VISIBLE, p.X, p.Y,
                                p.Width, p.Height, p.WndParent, this);
    if (!h) throw EOutOfResources(u"Error creating window");
    handle_ = h;
}

void TWinControl::AdoptInto(OsHWND NewParent) {
    intptr_t style = OsGetWindowLongPtr(handle_, OS_GWL_STYLE);
    style = (style & ~intptr_t(OS_WS_POPUP | OS_WS_CAPTION | OS_WS_THICKFRAME)) | OS_WS_CHILD | OS_WS_CLIPSIBLINGS;
    OsSetWindowLongPtr(handle_, OS_GWL_STYLE, style);
    OsSetParent(handle_, NewParent);
    OsSetWindowPos(handle_, nullptr, left_, top_, width_, height_,
                   OS_SWP_NOZORDER | OS_SWP_NOACTIVATE | OS_SWP_FRAMECHANGED);
    UpdateShowing();
}

void TWinControl::DestroyWnd() {
    if (!handle_) return;
    OsHWND h = handle_;
    // A half-destroyed object hears nothing more from its window.
    if (ComponentState & csDestroying) OsSetWindowLongPtr(h, OS_GWLP_USERDATA, 0);
    destroyingWnd_ = true;
    OsDestroyWindow(h);
    destroyingWnd_ = false;
    handle_ = nullptr;
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    ControlState |= csCreating;
    CreateWnd();
    ControlState &= ~csCreating;
    // Children's windows follow, in z-order from the bottom (each newest on
    // top); a child that kept a window of its own moves into ours.
    for (TControl* c : controls_)
        if (c->IsWindowed()) {
            auto* w = static_cast<TWinControl*>(c);
            if (w->handle_)
                w->AdoptInto(handle_);
            else
                w->CreateHandle();
        }
    Realign();
    UpdateShowing();
}

OsHWND TWinControl::Handle() {
    if (!handle_) {
        if (parent_) parent_->Handle(); // the parent makes its children's windows
        if (!handle_) CreateHandle();
    }
    return handle_;
}

void TWinControl::DestroyHandle() {
    if (!handle_) return;
    ControlState |= csDestroyingHandle;
    // Children's windows go with ours; their objects forget them.
    for (TControl* c : controls_)
        if (c->IsWindowed()) static_cast<TWinControl*>(c)->DestroyHandle();
    if (auto* cc = dynamic_cast<TControlCanvas*>(Canvas())) cc->FreeHandle();
    DestroyWnd();
    ControlState &= ~csDestroyingHandle;
}

void TWinControl::RecreateWnd() {
    if (!handle_) return;
    DestroyHandle();
    Handle();
}

void TWinControl::SetParentWindow(OsHWND Value) {
    if (parent_ || parentWindow_ == Value) {
        parentWindow_ = parent_ ? nullptr : Value;
        return;
    }
    parentWindow_ = Value;
    if (!handle_) {
        // A visible control in a foreign window shows there now, as the
        // parent control's children do when it gets its window.
        if (Value && Visible() && OsIsWindow(Value)) CreateHandle();
        return;
    }
    if (Value) {
        // Into the foreign window: a child window there, at our position.
        intptr_t style = OsGetWindowLongPtr(handle_, OS_GWL_STYLE);
        style = (style & ~intptr_t(OS_WS_POPUP | OS_WS_CAPTION | OS_WS_THICKFRAME)) | OS_WS_CHILD;
        OsSetWindowLongPtr(handle_, OS_GWL_STYLE, style);
        OsSetParent(handle_, Value);
    } else {
        OsSetParent(handle_, nullptr);
        intptr_t style = OsGetWindowLongPtr(handle_, OS_GWL_STYLE);
        OsSetWindowLongPtr(handle_, OS_GWL_STYLE, (style & ~intptr_t(OS_WS_CHILD)) | OS_WS_POPUP);
    }
    OsSetWindowPos(handle_, nullptr, left_, top_, width_, height_,
                   OS_SWP_NOZORDER | OS_SWP_NOACTIVATE | OS_SWP_FRAMECHANGED);
    UpdateShowing();
}

bool TWinControl::Showing() const {
    if (!Visible()) return false;
    if (parent_) return parent_->Showing();
    if (handle_) return OsIsWindowVisible(handle_);
    return false;
}

void TWinControl::UpdateShowing() {
    if (!handle_) return;
    bool show = Visible() && (parent_ ? parent_->HandleAllocated() : true);
    bool now = OsGetWindowLongPtr(handle_, OS_GWL_STYLE) & OS_WS_VISIBLE;
    if (show == now) return;
    OsShowWindow(handle_, show ? OS_SW_SHOWNA : OS_SW_HIDE);
    Perform(CM_SHOWINGCHANGED);
}

// --- Children -----------------------------------------------------------------------

bool TWinControl::ContainsControl(const TControl* Control) const {
    for (const TControl* c = Control ? Control->Parent() : nullptr; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

void TWinControl::InsertControl(TControl* Control) {
    if (!Control || Control->parent_ == this) return;
    controls_.push_back(Control);
    Control->parent_ = this;
    if (Control->IsWindowed()) {
        auto* w = static_cast<TWinControl*>(Control);
        w->parentWindow_ = nullptr;
        tabList_.push_back(w);
        if (handle_) {
            if (w->handle_)
                w->AdoptInto(handle_);
            else
                w->CreateHandle();
        } else if (w->handle_ && OsIsWindowVisible(w->handle_)) {
            // Until our window exists, the child's stays out of sight.
            OsShowWindow(w->handle_, OS_SW_HIDE);
        }
    }
    Control->anchorsValid_ = false;
    if (Control->ParentColor()) Control->Perform(CM_PARENTCOLORCHANGED);
    if (Control->ParentFont()) Control->Perform(CM_PARENTFONTCHANGED);
    if (Control->ParentShowHint()) Control->Perform(CM_PARENTSHOWHINTCHANGED);
    Control->Invalidate();
    Perform(CM_CONTROLLISTCHANGE, OsWPARAM(Control), 1);
    AlignControl(Control);
}

void TWinControl::RemoveControl(TControl* Control) {
    auto it = std::find(controls_.begin(), controls_.end(), Control);
    if (it == controls_.end()) return;
    Perform(CM_CONTROLLISTCHANGE, OsWPARAM(Control), 0);
    if (TCustomForm* form = GetParentForm(this)) form->ControlRemoved(Control);
    Control->Invalidate();
    if (GetCaptureControl() == Control) SetCaptureControl(nullptr);
    controls_.erase(std::find(controls_.begin(), controls_.end(), Control));
    if (Control->IsWindowed()) {
        auto* w = static_cast<TWinControl*>(Control);
        tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
        // Its window cannot stay a child of ours.
        if (w->handle_ && !(ComponentState & csDestroying)) w->DestroyHandle();
    }
    Control->parent_ = nullptr;
    ChildRemoved(Control);
    if (!(ComponentState & csDestroying)) Realign();
}

void TWinControl::SetChildOrder(TControl* Control, int32_t Index) {
    auto it = std::find(controls_.begin(), controls_.end(), Control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    Index = std::clamp<int32_t>(Index, 0, int32_t(controls_.size()));
    controls_.insert(controls_.begin() + Index, Control);
    if (Control->IsWindowed()) {
        auto* w = static_cast<TWinControl*>(Control);
        if (w->handle_)
            OsSetWindowPos(w->handle_, Index == int32_t(controls_.size()) - 1 ? OS_HWND_TOP : OS_HWND_BOTTOM, 0, 0, 0,
                           0, OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOACTIVATE);
    }
    ChildOrderChanged(Control);
    Control->Invalidate();
}

void TWinControl::SetZOrder(bool TopMost) {
    // Inside a parent the child list decides (and moves the window with it).
    if (parent_) {
        TControl::SetZOrder(TopMost);
        return;
    }
    if (!handle_) return;
    OsSetWindowPos(handle_, TopMost ? OS_HWND_TOP : OS_HWND_BOTTOM, 0, 0, 0, 0,
                   OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOACTIVATE);
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWindowed) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
        if (c->IsWindowed() && !AllowWindowed) continue;
        TPoint p{Pos.X - c->Left(), Pos.Y - c->Top()};
        if (p.X < 0 || p.Y < 0 || p.X >= c->Width() || p.Y >= c->Height()) continue;
        if (!c->IsWindowed() && c->Perform(CM_HITTEST, 0, PointToLParam(p.X, p.Y)) == 0) continue;
        return c;
    }
    return nullptr;
}

// --- Alignment -----------------------------------------------------------------------

void TWinControl::EnableAlign() {
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) {
        alignPending_ = false;
        Realign();
    }
}

void TWinControl::AlignControl(TControl* AControl) {
    if (AlignDisabled() || (ComponentState & (csDestroying | csLoading))) {
        alignPending_ = true;
        return;
    }
    Realign();
}

void TWinControl::Realign() {
    if (AlignDisabled() || (ComponentState & csDestroying)) {
        alignPending_ = true;
        return;
    }
    DisableAlign();
    TRect r = GetClientRect();
    AdjustClientRect(r);
    AlignControls(nullptr, r);
    alignPending_ = false;
    --alignDisabled_;
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
    Rect = Shrink(Rect, Padding);
    auto place = [&](TControl* c, TRect r) {
        if (c->AlignWithMargins) r = Shrink(r, c->Margins);
        c->ControlState |= csAligning;
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        c->ControlState &= ~csAligning;
    };
    auto outer = [](TControl* c, int32_t size, bool horizontal) {
        if (!c->AlignWithMargins) return size;
        return size + (horizontal ? c->Margins.Left + c->Margins.Right : c->Margins.Top + c->Margins.Bottom);
    };
    for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* c : controls_) {
            if (c->Align() != a || !c->Visible()) continue;
            switch (a) {
            case TAlign::alTop: {
                int32_t h = outer(c, c->Height(), false);
                place(c, TRect{Rect.Left, Rect.Top, Rect.Right, Rect.Top + h});
                Rect.Top += h;
                break;
            }
            case TAlign::alBottom: {
                int32_t h = outer(c, c->Height(), false);
                place(c, TRect{Rect.Left, Rect.Bottom - h, Rect.Right, Rect.Bottom});
                Rect.Bottom -= h;
                break;
            }
            case TAlign::alLeft: {
                int32_t w = outer(c, c->Width(), true);
                place(c, TRect{Rect.Left, Rect.Top, Rect.Left + w, Rect.Bottom});
                Rect.Left += w;
                break;
            }
            case TAlign::alRight: {
                int32_t w = outer(c, c->Width(), true);
                place(c, TRect{Rect.Right - w, Rect.Top, Rect.Right, Rect.Bottom});
                Rect.Right -= w;
                break;
            }
            default: place(c, Rect); break;
            }
        }
    }
    // Anchors: right and bottom distances are kept from the first layout on.
    TRect client = GetClientRect();
    for (TControl* c : controls_) {
        if (c->Align() != TAlign::alNone) continue;
        TAnchors an = c->Anchors();
        if (!c->anchorsValid_) {
            c->anchorRight_ = client.Width() - (c->Left() + c->Width());
            c->anchorBottom_ = client.Height() - (c->Top() + c->Height());
            c->anchorsValid_ = true;
            continue;
        }
        int32_t l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
        if (an & akRight) {
            if (an & akLeft)
                w = client.Width() - c->anchorRight_ - l;
            else
                l = client.Width() - c->anchorRight_ - w;
        }
        if (an & akBottom) {
            if (an & akTop)
                h = client.Height() - c->anchorBottom_ - t;
            else
                t = client.Height() - c->anchorBottom_ - h;
        }
        c->ControlState |= csAligning;
        c->SetBounds(l, t, w, h);
        c->ControlState &= ~csAligning;
    }
}

// --- Geometry ------------------------------------------------------------------------

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    ApplyConstraints(AWidth, AHeight);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    bool aligning = ControlState & csAligning;
    if (!aligning) anchorsValid_ = false;
    if (handle_ && !OsIsIconic(handle_)) {
        // The window reports the new bounds back (WM_WINDOWPOSCHANGED).
        OsSetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
        if (!aligning) anchorsValid_ = false;
        return;
    }
    bool sized = AWidth != width_ || AHeight != height_;
    UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
    RequestAlign();
    if (sized) {
        Realign();
        if (!(ComponentState & csLoading)) Resize();
    }
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
    auto* pos = reinterpret_cast<const OsWindowPos*>(m.LParam);
    CallDefault(m);
    if (!pos) return;
    bool sized = !(pos->flags & OS_SWP_NOSIZE) && (pos->cx != width_ || pos->cy != height_);
    bool moved = !(pos->flags & OS_SWP_NOMOVE) && (pos->x != left_ || pos->y != top_);
    if (!sized && !moved) return;
    UpdateBoundsRect(Bounds(pos->x, pos->y, pos->cx, pos->cy));
    if (parent_ && !(ControlState & csAligning)) parent_->AlignControl(this);
    if (sized) {
        Realign();
        if (!(ComponentState & csLoading)) Resize();
    }
}

TPoint TWinControl::ClientOrigin() const {
    if (handle_) {
        OsPoint p{0, 0};
        OsClientToScreen(handle_, &p);
        return TPoint{p.x, p.y};
    }
    return TControl::ClientOrigin();
}

TRect TWinControl::GetClientRect() const {
    if (handle_) {
        OsRect r;
        if (OsGetClientRect(handle_, &r)) return TRect{r.left, r.top, r.right, r.bottom};
    }
    return TControl::GetClientRect();
}

void TWinControl::SetEnabled(bool Value) {
    if (Enabled() == Value) return;
    TControl::SetEnabled(Value);
    if (handle_) OsEnableWindow(handle_, Value);
}

// --- Focus and keys ----------------------------------------------------------------------

int32_t TWinControl::TabOrder() const {
    if (!parent_) return -1;
    auto& l = parent_->tabList_;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : int32_t(it - l.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
    if (!parent_) return;
    auto& l = parent_->tabList_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    Value = std::clamp<int32_t>(Value, 0, int32_t(l.size()));
    l.insert(l.begin() + Value, this);
}

std::vector<TWinControl*> TWinControl::TabList() const { return tabList_; }

bool TWinControl::CanFocus() const {
    for (const TWinControl* c = this; c; c = c->parent_)
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const { return handle_ && OsGetFocus() == handle_; }

void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this); form && form != this) {
        form->FocusControl(this);
        return;
    }
    OsSetFocus(Handle());
}

namespace {
void CollectTabStops(const TWinControl* w, std::vector<TWinControl*>& out) {
    for (TWinControl* c : w->TabList()) {
        out.push_back(c);
        CollectTabStops(c, out);
    }
}
} // namespace

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    std::vector<TWinControl*> all;
    CollectTabStops(this, all);
    if (all.empty()) return;
    auto it = std::find(all.begin(), all.end(), CurControl);
    size_t start = it == all.end() ? (GoForward ? all.size() - 1 : 0) : size_t(it - all.begin());
    for (size_t n = 1; n <= all.size(); ++n) {
        size_t i = GoForward ? (start + n) % all.size() : (start + all.size() - n) % all.size();
        TWinControl* c = all[i];
        if ((!CheckTabStop || c->TabStop) && c->CanFocus()) {
            c->SetFocus();
            return;
        }
    }
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

bool TWinControl::DoKeyDown(TMessage& m) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview && form->DoKeyDown(m)) return true;
    uint16_t key = uint16_t(m.WParam);
    KeyDown(key, KeyboardShiftState());
    m.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& m) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview && form->DoKeyUp(m)) return true;
    uint16_t key = uint16_t(m.WParam);
    KeyUp(key, KeyboardShiftState());
    m.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& m) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview && form->DoKeyPress(m)) return true;
    char16_t ch = char16_t(m.WParam);
    KeyPress(ch);
    m.WParam = ch;
    return ch == 0;
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

// --- Painting -------------------------------------------------------------------------------

void TWinControl::Invalidate() {
    if (handle_) OsInvalidateRect(handle_, nullptr, !(ControlStyle & csOpaque));
}

void TWinControl::Update() {
    if (handle_) OsUpdateWindow(handle_);
}

void TWinControl::PaintWindow(OsHDC Dc) {
    TCanvas* canvas = Canvas();
    if (!canvas) return;
    if (auto* cc = dynamic_cast<TControlCanvas*>(canvas)) cc->FreeHandle();
    canvas->SetHandle(Dc);
    ControlState |= csCustomPaint;
    try {
        Paint();
    } catch (...) {
        ControlState &= ~csCustomPaint;
        canvas->SetHandle(nullptr);
        throw;
    }
    ControlState &= ~csCustomPaint;
    canvas->SetHandle(nullptr);
}

void TWinControl::PaintControls(OsHDC Dc, TControl* First) {
    auto it = controls_.begin();
    if (First) it = std::find(controls_.begin(), controls_.end(), First);
    OsRect box;
    if (!OsGetClipBox(Dc, &box)) return;
    OsHRGN saved = OsCreateRectRgn(0, 0, 0, 0);
    OsGetClipRgnDevice(Dc, saved);
    int32_t ox = 0, oy = 0;
    OsGetWindowOrgEx(Dc, &ox, &oy);
    for (; it != controls_.end(); ++it) {
        TControl* c = *it;
        if (c->IsWindowed() || !c->Visible()) continue;
        TRect r = c->BoundsRect();
        if (r.Right <= box.left || r.Left >= box.right || r.Bottom <= box.top || r.Top >= box.bottom) continue;
        OsIntersectClipRect(Dc, r.Left, r.Top, r.Right, r.Bottom);
        OsSetWindowOrgEx(Dc, ox - r.Left, oy - r.Top, nullptr, nullptr);
        c->Perform(OS_WM_PAINT, OsWPARAM(Dc), 0);
        OsSetWindowOrgEx(Dc, ox, oy, nullptr, nullptr);
        OsSelectClipRgnDevice(Dc, saved);
    }
    OsDeleteRgn(saved);
}

void TWinControl::PaintHandler(TMessage& m) {
    OsHDC dc = reinterpret_cast<OsHDC>(m.WParam);
    OsPaintStruct ps{};
    if (!dc) dc = OsBeginPaint(handle_, &ps);
    if (!dc) return;
    try {
        // Opaque windowless children cover their part: the window's own paint leaves it.
        OsHRGN saved = OsCreateRectRgn(0, 0, 0, 0);
        OsGetClipRgnDevice(dc, saved);
        bool excluded = false;
        for (TControl* c : controls_) {
            if (c->IsWindowed() || !c->Visible() || !(c->ControlStyle & csOpaque) || c->PaintAlpha() < 256) continue;
            OsHRGN clip = OsCreateRectRgn(0, 0, 0, 0);
            OsGetClipRgnDevice(dc, clip);
            int32_t ox = 0, oy = 0;
            OsGetWindowOrgEx(dc, &ox, &oy);
            TRect r = c->BoundsRect();
            OsHRGN cut = OsCreateRectRgn(r.Left - ox, r.Top - oy, r.Right - ox, r.Bottom - oy);
            OsCombineRgn(clip, clip, cut, OS_RGN_DIFF);
            OsSelectClipRgnDevice(dc, clip);
            OsDeleteRgn(cut);
            OsDeleteRgn(clip);
            excluded = true;
        }
        PaintWindow(dc);
        if (excluded) OsSelectClipRgnDevice(dc, saved);
        OsDeleteRgn(saved);
        PaintControls(dc, nullptr);
    } catch (...) {
        if (!m.WParam) OsEndPaint(handle_, &ps);
        throw;
    }
    if (!m.WParam) OsEndPaint(handle_, &ps);
}

void TWinControl::ChangeScale(int32_t M, int32_t D) {
    DisableAlign();
    for (TControl* c : controls_) c->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
    EnableAlign();
}

// --- Messages ---------------------------------------------------------------------------------

void TWinControl::Broadcast(TMessage& Message) {
    for (TControl* c : std::vector<TControl*>(controls_)) {
        c->WndProc(Message);
        if (Message.Result) return;
    }
}

void TWinControl::WndProc(TMessage& m) {
    uint32_t msg = m.Msg;
    // Mouse messages over windowless children (or held by one) are theirs.
    if (msg >= OS_WM_MOUSEMOVE && msg <= OS_WM_MBUTTONDBLCLK) {
        const OsLPARAM windowPoint = m.LParam;
        TControl* target = GetCaptureControl();
        if (target && (target == this || target->Parent() != this)) target = nullptr;
        if (!target) {
            TPoint p{LoWordS(m.LParam), HiWordS(m.LParam)};
            target = ControlAtPos(p, false, false);
            if (target) { m.LParam = PointToLParam(p.X - target->Left(), p.Y - target->Top()); }
        } else {
            TPoint p{LoWordS(m.LParam), HiWordS(m.LParam)};
            m.LParam = PointToLParam(p.X - target->Left(), p.Y - target->Top());
        }
        if (target) {
            target->WndProc(m);
            // The window's default handling still follows a right release: the
            // system's context request, routed back to the control under it.
            if (msg == OS_WM_RBUTTONUP && handle_) {
                m.LParam = windowPoint;
                CallDefault(m);
            }
            return;
        }
        if (msg == OS_WM_LBUTTONDOWN && CanFocus() && TabStop && !Focused()) SetFocus();
        TControl::WndProc(m);
        return;
    }
    switch (msg) {
    case OS_WM_PAINT: PaintHandler(m); return;
    case OS_WM_ERASEBKGND:
        if (ControlStyle & csOpaque) {
            m.Result = 1;
        } else if (m.WParam) {
            OsRect box;
            OsHDC dc = reinterpret_cast<OsHDC>(m.WParam);
            if (OsGetClipBox(dc, &box)) OsFillSolidRect(dc, &box, ColorToRGB(Color()));
            m.Result = 1;
        }
        return;
    case OS_WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case OS_WM_KEYDOWN:
    case OS_WM_SYSKEYDOWN:
        if (!DoKeyDown(m)) CallDefault(m);
        return;
    case OS_WM_KEYUP:
    case OS_WM_SYSKEYUP:
        if (!DoKeyUp(m)) CallDefault(m);
        return;
    case OS_WM_CHAR:
        if (!DoKeyPress(m)) CallDefault(m);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
        // Navigation keys go to the form unless the control wants them.
        m.Result = 0;
        uint16_t key = uint16_t(m.WParam);
        if (Perform(CM_CHILDKEY, key, OsLPARAM(this))) {
            m.Result = 1;
            return;
        }
        bool nav = key == OS_VK_TAB || key == OS_VK_LEFT || key == OS_VK_RIGHT || key == OS_VK_UP ||
                   key == OS_VK_DOWN || key == OS_VK_RETURN || key == OS_VK_ESCAPE;
        if (nav && Perform(CM_WANTSPECIALKEY, key) == 0) {
            if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, key, m.LParam))
                m.Result = 1;
        }
        return;
    }
    case CN_CHAR:
    case CN_SYSCHAR:
        // A character the focused control does not take may be a control's
        // accelerator: the form offers it to every control it holds.
        m.Result = 0;
        if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam))
            m.Result = 1;
        return;
    case CN_KEYUP:
    case CN_SYSKEYUP: m.Result = 0; return;
    case CM_CHILDKEY:
        if (parent_) m.Result = parent_->Perform(CM_CHILDKEY, m.WParam, m.LParam);
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR: Broadcast(m); return;
    case OS_WM_SETFOCUS:
        if (TCustomForm* form = GetParentForm(this); form && form != this) form->SetActiveControlFromFocus(this);
        DoEnter();
        CallDefault(m);
        return;
    case OS_WM_KILLFOCUS:
        DoExit();
        CallDefault(m);
        return;
    case OS_WM_SETCURSOR:
        if (int16_t(m.LParam & 0xFFFF) == OS_HTCLIENT && Screen) {
            OsPoint sp;
            OsGetCursorPos(&sp);
            TPoint p = ScreenToClient(TPoint{sp.x, sp.y});
            TControl* c = GetCaptureControl();
            if (!c) c = ControlAtPos(p, true, false);
            TCursor cur = Screen->Cursor() != crDefault ? Screen->Cursor() : c ? c->Cursor() : Cursor();
            if (cur == crDefault && c) cur = Cursor();
            if (cur != crDefault) {
                OsSetCursor(Screen->Cursors(cur));
                m.Result = 1;
                return;
            }
        }
        CallDefault(m);
        return;
    case OS_WM_CONTEXTMENU: {
        // A context request over a windowless child is the child's first. A
        // child without a menu hands it back to its parent: this window then
        // handles it itself instead of offering it to the child again.
        static TWinControl* routing = nullptr;
        TPoint sp{LoWordS(m.LParam), HiWordS(m.LParam)};
        if ((sp.X != -1 || sp.Y != -1) && routing != this) {
            TControl* c = ControlAtPos(ScreenToClient(sp), false, false);
            if (c) {
                TWinControl* outer = routing;
                routing = this;
                OsLRESULT r = 0;
                try {
                    r = c->Perform(OS_WM_CONTEXTMENU, m.WParam, m.LParam);
                } catch (...) {
                    routing = outer;
                    throw;
                }
                routing = outer;
                if (r) {
                    m.Result = 1;
                    return;
                }
            }
        }
        TControl::WndProc(m);
        return;
    }
    case OS_WM_MOUSEWHEEL: {
        TShiftState shift = KeysToShiftState(uint32_t(m.WParam & 0xFFFF));
        OsWPARAM cm = (m.WParam & 0xFFFF0000) | shift;
        if (Perform(CM_MOUSEWHEEL, cm, m.LParam)) {
            m.Result = 1;
            return;
        }
        CallDefault(m);
        return;
    }
    case OS_WM_GESTURENOTIFY: {
        // The control under the gesture's start says which gestures it takes.
        auto* gi = reinterpret_cast<const OsGestureInfo*>(m.LParam);
        TControl* c = this;
        if (gi) {
            TControl* child = ControlAtPos(ScreenToClient(TPoint{gi->ptsLocation.x, gi->ptsLocation.y}), false, false);
            if (child) c = child;
        }
        TInteractiveGestures g = c->Touch().InteractiveGestures;
        uint32_t ids[] = {OS_GID_ZOOM, OS_GID_PAN, OS_GID_ROTATE, OS_GID_TWOFINGERTAP, OS_GID_PRESSANDTAP};
        uint32_t bits[] = {igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap};
        OsGestureConfig cfg[5];
        for (int i = 0; i < 5; ++i) {
            bool want = (g & bits[i]) != 0;
            cfg[i] = OsGestureConfig{ids[i], want ? 1u : 0u, want ? 0u : 1u};
        }
        OsSetGestureConfig(handle_, 0, 5, cfg, sizeof(OsGestureConfig));
        m.Result = 0;
        return;
    }
    case OS_WM_GESTURE: {
        OsGestureInfo gi{};
        gi.cbSize = sizeof gi;
        auto info = reinterpret_cast<OsHGESTUREINFO>(m.LParam);
        if (!OsGetGestureInfo(info, &gi)) {
            CallDefault(m);
            return;
        }
        OsCloseGestureInfoHandle(info);
        TPoint at = ScreenToClient(TPoint{gi.ptsLocation.x, gi.ptsLocation.y});
        TControl* c = ControlAtPos(at, false, false);
        if (!c) c = this;
        // Unhandled gestures go up to the parents that let them pass.
        for (TControl* t = c; t; t = t->Parent()) {
            TGestureEventInfo e;
            e.GestureID = gi.dwID;
            e.Flags = gi.dwFlags & (gfBegin | gfInertia | gfEnd);
            e.Location = t->ScreenToClient(TPoint{gi.ptsLocation.x, gi.ptsLocation.y});
            e.Distance = int32_t(uint32_t(gi.ullArguments));
            e.InertiaVector = TPoint{int16_t(gi.ullArguments & 0xFFFF), int16_t((gi.ullArguments >> 16) & 0xFFFF)};
            if (t->DoGesture(e)) {
                m.Result = 1;
                return;
            }
            if (!(t->Touch().InteractiveGestureOptions & igoParentPassthrough)) break;
        }
        m.Result = 0;
        return;
    }
    case OS_WM_CAPTURECHANGED:
        if (GetCaptureControl() && (GetCaptureControl() == this || GetCaptureControl()->Parent() == this) &&
            OsGetCapture() != handle_)
            SetCaptureControl(nullptr);
        CallDefault(m);
        return;
    case OS_WM_SETTEXT: CallDefault(m); return;
    case OS_WM_NCDESTROY: CallDefault(m); return;
    case CM_VISIBLECHANGED: UpdateShowing(); return;
    case CM_ENABLEDCHANGED:
        if (handle_) OsEnableWindow(handle_, Enabled());
        Invalidate();
        return;
    case CM_COLORCHANGED: {
        Invalidate();
        TMessage n{CM_PARENTCOLORCHANGED, 0, 0, 0};
        for (TControl* c : std::vector<TControl*>(controls_)) c->WndProc(n);
        return;
    }
    case CM_FONTCHANGED: {
        Invalidate();
        TMessage n{CM_PARENTFONTCHANGED, 0, 0, 0};
        for (TControl* c : std::vector<TControl*>(controls_)) c->WndProc(n);
        return;
    }
    case CM_TEXTCHANGED:
        if (handle_) OsSetWindowText(handle_, Text().c_str());
        return;
    }
    TControl::WndProc(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
    if (m.Msg < CM_BASE && handle_) {
        CallDefault(m);
        return;
    }
    TControl::DefaultHandler(m);
}

// --- The control canvas ---------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::FreeHandle() {
    if (own_) {
        if (HandleAllocated()) SetHandle(nullptr);
        OsReleaseDC(window_, own_);
        own_ = nullptr;
        window_ = nullptr;
    }
}

void TControlCanvas::CreateHandle() {
    if (!control_) return;
    TWinControl* w = control_->IsWindowed() ? static_cast<TWinControl*>(control_) : control_->Parent();
    if (!w) return;
    OsHWND h = w->Handle();
    OsHDC dc = OsGetDCEx(h, nullptr, OS_DCX_CACHE | OS_DCX_CLIPSIBLINGS);
    if (!dc) return;
    if (!control_->IsWindowed()) {
        TRect r = control_->BoundsRect();
        OsIntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        int32_t ox = 0, oy = 0;
        OsGetWindowOrgEx(dc, &ox, &oy);
        OsSetWindowOrgEx(dc, ox - r.Left, oy - r.Top, nullptr, nullptr);
    }
    own_ = dc;
    window_ = h;
    SetHandle(dc);
}
