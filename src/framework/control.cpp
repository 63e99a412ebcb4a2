#include "framework/control.h"

#include <algorithm>
#include <cstdlib>

#include "framework/application.h"
#include "framework/control_canvas.h"
#include "framework/exceptions.h"
#include "framework/menu.h"
#include "framework/win_control.h"
#include "platform/input.h"
#include "platform/paint.h"

namespace {
TControl* g_captureControl = nullptr;

int32_t MulDiv(int32_t v, int32_t m, int32_t d) {
    if (d == 0) return v;
    int64_t p = int64_t(v) * m;
    // Round half away from zero, as the system's MulDiv.
    return int32_t((p >= 0 ? p + d / 2 : p - d / 2) / d);
}
} // namespace

TControl* GetCaptureControl() {
    if (g_captureControl) {
        // The capture may have been taken away by the window system.
        TWinControl* w =
            g_captureControl->IsWindowed() ? static_cast<TWinControl*>(g_captureControl) : g_captureControl->Parent();
        if (!w || !w->HandleAllocated() || OsGetCapture() != w->Handle()) g_captureControl = nullptr;
    }
    return g_captureControl;
}

void SetCaptureControl(TControl* Control) {
    if (!Control) {
        TControl* old = g_captureControl;
        g_captureControl = nullptr;
        if (old) OsReleaseCapture();
        return;
    }
    TWinControl* w = Control->IsWindowed() ? static_cast<TWinControl*>(Control) : Control->Parent();
    if (!w) return;
    g_captureControl = Control;
    OsSetCapture(w->Handle());
    g_captureControl = Control; // losing the old capture may have cleared it
}

void (*ControlDestroyedHook)(TControl* Control) = nullptr;

TControl::TControl(TComponent* Owner)
    : TComponent(Owner), font_(std::make_unique<TFont>()), canvas_(std::make_unique<TControlCanvas>(this)) {
    font_->OnChange = [this](TObject* s) { FontChanged(s); };
}

TControl::~TControl() {
    *alive_ = false;
    Destroying();
    if (g_captureControl == this) SetCaptureControl(nullptr);
    if (ControlDestroyedHook) ControlDestroyedHook(this);
    if (Application) Application->ControlDestroyed(this);
    canvas_.reset();
    if (parent_) parent_->RemoveControl(this);
    // The link to the popup menu stays: the component base tells the menu,
    // which may hold this control as its popup component.
}

void TControl::SetParent(TWinControl* Value) {
    if (parent_ == Value) return;
    if (Value == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
    if (Value && IsWindowed() && (Value == this || static_cast<TWinControl*>(this)->ContainsControl(Value)))
        throw EInvalidOperation(u"A control cannot have one of its children as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (Value) Value->InsertControl(this);
}

void TControl::UpdateBoundsRect(const TRect& R) {
    left_ = R.Left;
    top_ = R.Top;
    width_ = R.Width();
    height_ = R.Height();
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (AWidth < 0) AWidth = 0;
    if (AHeight < 0) AHeight = 0;
    ApplyConstraints(AWidth, AHeight);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    bool sized = AWidth != width_ || AHeight != height_;
    Invalidate();
    UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
    anchorsValid_ = false;
    Invalidate();
    RequestAlign();
    if (sized && !(ComponentState & csLoading)) Resize();
}

TRect TControl::GetClientRect() const { return TRect{0, 0, width_, height_}; }

void TControl::SetClientSize(int32_t W, int32_t H) {
    TRect c = GetClientRect();
    SetBounds(left_, top_, width_ + W - c.Width(), height_ + H - c.Height());
}

TPoint TControl::ClientOrigin() const {
    if (!parent_) return TPoint{left_, top_};
    TPoint p = parent_->ClientOrigin();
    return TPoint{p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint P) const {
    TPoint o = ClientOrigin();
    return TPoint{P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
    TPoint o = ClientOrigin();
    return TPoint{P.X - o.X, P.Y - o.Y};
}

TPoint TControl::ClientToParent(TPoint P, TWinControl* Ancestor) const {
    if (!Ancestor) Ancestor = parent_;
    if (!Ancestor) throw EInvalidOperation(u"Control has no parent window");
    TPoint s = ClientToScreen(P);
    return Ancestor->ScreenToClient(s);
}

void TControl::SetAlign(TAlign Value) {
    if (align_ == Value) return;
    align_ = Value;
    anchors_ = akLeft | akTop;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
    if (anchors_ == Value) return;
    anchors_ = Value;
    anchorsValid_ = false;
    RequestAlign();
}

void TControl::RequestAlign() {
    if (parent_) parent_->AlignControl(this);
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetVisible(bool Value) {
    if (visible_ == Value) return;
    VisibleChanging();
    if (!Value) Invalidate();
    visible_ = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    if (Value) Invalidate();
    RequestAlign();
    if (parent_) parent_->Perform(CM_CONTROLCHANGE, OsWPARAM(this), Value ? 1 : 0);
}

void TControl::SetEnabled(bool Value) {
    if (enabled_ == Value) return;
    enabled_ = Value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value) {
    if (color_ == Value) {
        parentColor_ = false;
        return;
    }
    color_ = Value;
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
    if (parentColor_ == Value) return;
    parentColor_ = Value;
    if (Value && parent_ && !(ComponentState & csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::FontChanged(TObject*) {
    if (!(ComponentState & (csReading | csLoading))) parentFont_ = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
    if (parentFont_ == Value) return;
    parentFont_ = Value;
    if (Value && parent_ && !(ComponentState & csReading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetText(const std::u16string& Value) {
    if (text_ == Value) return;
    text_ = Value;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor Value) {
    if (cursor_ == Value) return;
    cursor_ = Value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool Value) {
    parentShowHint_ = false;
    showHint_ = Value;
}

void TControl::SetParentShowHint(bool Value) {
    if (parentShowHint_ == Value) return;
    parentShowHint_ = Value;
    if (Value && parent_) showHint_ = parent_->ShowHint();
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (popupMenu_ == Value) return;
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = Value;
    if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TControl::SetPaintAlpha(int32_t Value) {
    if (paintAlpha_ == Value) return;
    paintAlpha_ = Value;
    Invalidate();
}

TRect TControl::GetRect_Opacity() const {
    if ((ControlStyle & csOpaque) && paintAlpha_ >= 256) return TRect{0, 0, width_, height_};
    return TRect{};
}

TRect TControl::GetRect_Outside() const { return TRect{0, 0, width_, height_}; }

OsHRGN TControl::GetRgn_BaseClip() const {
    TRect r = GetRect_Outside();
    return OsCreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
}

std::unique_ptr<TCanvas> TControl::SetCanvas(std::unique_ptr<TCanvas> Value) {
    std::swap(canvas_, Value);
    return Value;
}

void TControl::InvalidateRect(const TRect& Rect) {
    if (!parent_ || !parent_->HandleAllocated() || !visible_) return;
    TRect r{Rect.Left + left_, Rect.Top + top_, Rect.Right + left_, Rect.Bottom + top_};
    OsRect os{r.Left, r.Top, r.Right, r.Bottom};
    OsInvalidateRect(parent_->Handle(), &os, !(ControlStyle & csOpaque));
}

void TControl::Invalidate() { InvalidateRect(GetRect_Outside()); }

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::SetZOrder(bool TopMost) {
    if (parent_) parent_->SetChildOrder(this, TopMost ? parent_->ControlCount() - 1 : 0);
}

void TControl::ApplyConstraints(int32_t& AWidth, int32_t& AHeight) {
    int32_t minW = Constraints.MinWidth, minH = Constraints.MinHeight;
    int32_t maxW = Constraints.MaxWidth, maxH = Constraints.MaxHeight;
    ConstrainedResize(minW, minH, maxW, maxH);
    if (maxW > 0 && AWidth > maxW) AWidth = maxW;
    if (maxH > 0 && AHeight > maxH) AHeight = maxH;
    if (minW > 0 && AWidth < minW) AWidth = minW;
    if (minH > 0 && AHeight < minH) AHeight = minH;
}

OsLRESULT TControl::Perform(uint32_t Msg, OsWPARAM WParam, OsLPARAM LParam) {
    TMessage m{Msg, WParam, LParam, 0};
    WndProc(m);
    return m.Result;
}

TShiftState TControl::KeysToShiftState(uint32_t Keys) {
    TShiftState s = 0;
    if (Keys & OS_MK_SHIFT) s |= ssShift;
    if (Keys & OS_MK_CONTROL) s |= ssCtrl;
    if (Keys & OS_MK_LBUTTON) s |= ssLeft;
    if (Keys & OS_MK_RBUTTON) s |= ssRight;
    if (Keys & OS_MK_MBUTTON) s |= ssMiddle;
    if (OsGetKeyState(OS_VK_MENU) < 0) s |= ssAlt;
    return s;
}

TShiftState TControl::KeyboardShiftState() {
    TShiftState s = 0;
    if (OsGetKeyState(OS_VK_SHIFT) < 0) s |= ssShift;
    if (OsGetKeyState(OS_VK_CONTROL) < 0) s |= ssCtrl;
    if (OsGetKeyState(OS_VK_MENU) < 0) s |= ssAlt;
    if (OsGetKeyState(OS_VK_LBUTTON) < 0) s |= ssLeft;
    if (OsGetKeyState(OS_VK_RBUTTON) < 0) s |= ssRight;
    if (OsGetKeyState(OS_VK_MBUTTON) < 0) s |= ssMiddle;
    return s;
}

void TControl::HandleMouseMessage(TMessage& m) {
    int32_t x = LoWordS(m.LParam), y = HiWordS(m.LParam);
    TShiftState shift = KeysToShiftState(uint32_t(m.WParam));
    auto down = [&](TMouseButton b, bool dbl) {
        if (dbl) shift |= ssDouble;
        MouseDown(b, shift, x, y);
    };
    switch (m.Msg) {
    case OS_WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case OS_WM_LBUTTONDOWN:
    case OS_WM_LBUTTONDBLCLK:
        if (ControlStyle & csCaptureMouse) SetCaptureControl(this);
        if (ControlStyle & csClickEvents) ControlState |= csClicked;
        ControlState |= csLButtonDown;
        if (m.Msg == OS_WM_LBUTTONDBLCLK && (ControlStyle & csDoubleClicks)) {
            auto alive = alive_;
            DblClick();
            if (!*alive) break;
        }
        down(TMouseButton::mbLeft, m.Msg == OS_WM_LBUTTONDBLCLK);
        break;
    case OS_WM_LBUTTONUP: {
        // A handler may free the control: after each event only the liveness token is read.
        auto alive = alive_;
        bool clicked = ControlState & csClicked;
        ControlState &= ~(csClicked | csLButtonDown);
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        TRect c = GetClientRect();
        MouseUp(TMouseButton::mbLeft, shift, x, y);
        if (!*alive) break;
        if (clicked && x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom) Click();
        break;
    }
    case OS_WM_RBUTTONDOWN:
    case OS_WM_RBUTTONDBLCLK: down(TMouseButton::mbRight, m.Msg == OS_WM_RBUTTONDBLCLK); break;
    case OS_WM_RBUTTONUP: MouseUp(TMouseButton::mbRight, shift, x, y); break;
    case OS_WM_MBUTTONDOWN:
    case OS_WM_MBUTTONDBLCLK: down(TMouseButton::mbMiddle, m.Msg == OS_WM_MBUTTONDBLCLK); break;
    case OS_WM_MBUTTONUP: MouseUp(TMouseButton::mbMiddle, shift, x, y); break;
    }
}

void TControl::WndProc(TMessage& m) {
    if ((m.Msg >= OS_WM_MOUSEMOVE && m.Msg <= OS_WM_MBUTTONDBLCLK)) {
        if (!enabled_ && m.Msg != OS_WM_MOUSEMOVE) return;
        HandleMouseMessage(m);
        return;
    }
    switch (m.Msg) {
    case OS_WM_PAINT:
        // A windowless control paints into its parent's context (origin and clip set).
        if (m.WParam && canvas_) {
            canvas_->SetHandle(reinterpret_cast<OsHDC>(m.WParam));
            ControlState |= csCustomPaint;
            try {
                Paint();
            } catch (...) {
                ControlState &= ~csCustomPaint;
                canvas_->SetHandle(nullptr);
                throw;
            }
            ControlState &= ~csCustomPaint;
            canvas_->SetHandle(nullptr);
        }
        return;
    case CM_HITTEST: m.Result = 1; return;
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case CM_PARENTCOLORCHANGED:
        if (parentColor_ && parent_) {
            if (color_ != parent_->Color()) {
                color_ = parent_->Color();
                Perform(CM_COLORCHANGED);
            }
        }
        return;
    case CM_PARENTFONTCHANGED:
        if (parentFont_ && parent_ && !(*font_ == parent_->Font())) {
            font_->Assign(&parent_->Font());
            parentFont_ = true; // the assignment counted as an own change
        }
        return;
    case CM_PARENTSHOWHINTCHANGED:
        if (parentShowHint_ && parent_) showHint_ = parent_->ShowHint();
        return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED: Invalidate(); return;
    case CM_MOUSEWHEEL: {
        TPoint pos{LoWordS(m.LParam), HiWordS(m.LParam)};
        if (DoMouseWheel(TShiftState(m.WParam & 0xFFFF), int16_t(m.WParam >> 16), pos)) m.Result = 1;
        return;
    }
    case OS_WM_CONTEXTMENU: {
        TPoint pos{LoWordS(m.LParam), HiWordS(m.LParam)};
        bool handled = false;
        DoContextPopup(pos, handled);
        m.Result = handled ? 1 : 0;
        if (handled) return;
        break;
    }
    }
    DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
    if (m.Msg == OS_WM_CONTEXTMENU && parent_) m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
    if (Handled || !popupMenu_ || !popupMenu_->AutoPopup) return;
    TPoint at = MousePos;
    if (at.X == -1 && at.Y == -1) at = ClientToScreen(TPoint{0, 0}); // from the keyboard
    popupMenu_->PopupComponent = this;
    popupMenu_->Popup(at.X, at.Y);
    Handled = true;
}

bool TControl::DoGesture(const TGestureEventInfo& EventInfo) {
    bool handled = false;
    if (OnGesture) OnGesture(this, EventInfo, handled);
    return handled;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::ScaleBy(int32_t M, int32_t D) {
    if (M == D || D == 0) return;
    ChangeScale(M, D);
}

void TControl::ChangeScale(int32_t M, int32_t D) {
    int32_t l = MulDiv(left_, M, D), t = MulDiv(top_, M, D);
    int32_t r = MulDiv(left_ + width_, M, D), b = MulDiv(top_ + height_, M, D);
    if (!parentFont_) font_->SetHeight(MulDiv(font_->Height(), M, D));
    SetBounds(l, t, r - l, b - t);
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (parent_) {
        if (parentColor_) Perform(CM_PARENTCOLORCHANGED);
        if (parentFont_) Perform(CM_PARENTFONTCHANGED);
    }
}

TGraphicControl::TGraphicControl(TComponent* Owner) : TControl(Owner) { ControlStyle |= csReplicatable; }
