#include "framework/form.h"

#include "framework/application.h"
#include "framework/exceptions.h"
#include "framework/screen.h"
#include "platform/desktop.h"
#include "platform/input.h"

namespace {
constexpr uint32_t CM_RELEASE = CM_BASE + 33;
}

TCustomForm* GetParentForm(TControl* Control) {
    if (!Control) return nullptr;
    TControl* top = Control;
    while (top->Parent()) top = top->Parent();
    return dynamic_cast<TCustomForm*>(top);
}

TCustomForm::TCustomForm(TComponent* Owner) : TWinControl(Owner) {
    ControlStyle |= csAcceptsControls;
    SetColor(clBtnFace);
    SetVisible(false);
    if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    Destroying();
    if (OnDestroy) OnDestroy(this);
    if (Screen) Screen->RemoveForm(this);
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    // Children and the window go while the form is still whole.
    while (ControlCount() > 0) {
        TControl* c = Controls(ControlCount() - 1);
        RemoveControl(c);
        delete c;
    }
    DestroyHandle();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (borderStyle_ == Value) return;
    borderStyle_ = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (formStyle_ == Value) return;
    formStyle_ = Value;
    if (HandleAllocated())
        OsSetWindowPos(Handle(), Value == TFormStyle::fsStayOnTop ? OS_HWND_TOPMOST : OS_HWND_NOTOPMOST, 0, 0, 0, 0,
                       OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value) {
    if (windowState_ == Value) return;
    windowState_ = Value;
    if (HandleAllocated() && Showing())
        OsShowWindow(Handle(), Value == TWindowState::wsMaximized   ? OS_SW_SHOWMAXIMIZED
                               : Value == TWindowState::wsMinimized ? OS_SW_SHOWMINIMIZED
                                                                    : OS_SW_RESTORE);
}

void TCustomForm::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    if (Parent() || ParentWindow()) {
        p.Style = (p.Style & ~uint32_t(OS_WS_POPUP)) | OS_WS_CHILD | OS_WS_CLIPCHILDREN | OS_WS_CLIPSIBLINGS;
        return;
    }
    p.Style = OS_WS_CLIPCHILDREN;
    switch (borderStyle_) {
    case TFormBorderStyle::bsNone: p.Style |= OS_WS_POPUP; break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsDialog: p.Style |= OS_WS_CAPTION | OS_WS_BORDER; break;
    case TFormBorderStyle::bsSizeable: p.Style |= OS_WS_CAPTION | OS_WS_THICKFRAME; break;
    case TFormBorderStyle::bsToolWindow:
        p.Style |= OS_WS_CAPTION | OS_WS_BORDER;
        p.ExStyle |= OS_WS_EX_TOOLWINDOW;
        break;
    case TFormBorderStyle::bsSizeToolWin:
        p.Style |= OS_WS_CAPTION | OS_WS_THICKFRAME;
        p.ExStyle |= OS_WS_EX_TOOLWINDOW;
        break;
    }
    if (formStyle_ == TFormStyle::fsStayOnTop) p.ExStyle |= OS_WS_EX_TOPMOST;
    if (!Enabled()) p.Style |= OS_WS_DISABLED;
    // Owned by the main form, or by the window the host gave the application.
    if (Application) {
        TCustomForm* main = Application->MainForm();
        TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
        if (Application->ModalPopupMode == TPopupMode::pmAuto && active && active != this && active->HandleAllocated())
            p.WndParent = active->Handle();
        else if (main && main != this && main->HandleAllocated())
            p.WndParent = main->Handle();
        else if (Application->Handle() && OsIsWindow(Application->Handle()))
            p.WndParent = Application->Handle(); // a stale host window owns nothing
    }
}

void TCustomForm::PlaceAtPosition() {
    if (Position == TPosition::poDesigned || Position == TPosition::poDefault || Parent() || ParentWindow()) return;
    TRect area;
    if (Position == TPosition::poMainFormCenter && Application && Application->MainForm() &&
        Application->MainForm() != this)
        area = Application->MainForm()->BoundsRect();
    else if (Position == TPosition::poOwnerFormCenter && dynamic_cast<TCustomForm*>(Owner()))
        area = static_cast<TCustomForm*>(Owner())->BoundsRect();
    else if (Position == TPosition::poDesktopCenter && Screen)
        area = Screen->DesktopRect();
    else if (Screen)
        area = Screen->WorkAreaRect();
    SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::UpdateShowing() {
    if (!HandleAllocated()) {
        if (!Visible()) return;
        Handle(); // makes the window, which calls back here
        return;
    }
    OsHWND h = Handle();
    bool now = OsGetWindowLongPtr(h, OS_GWL_STYLE) & OS_WS_VISIBLE;
    if (Visible() == now) return;
    if (Visible()) {
        if (!shownOnce_) {
            shownOnce_ = true;
            PlaceAtPosition();
        }
        int32_t cmd = windowState_ == TWindowState::wsMaximized   ? OS_SW_SHOWMAXIMIZED
                      : windowState_ == TWindowState::wsMinimized ? OS_SW_SHOWMINIMIZED
                                                                  : OS_SW_SHOWNORMAL;
        if (ShowWithoutActivation)
            cmd = windowState_ == TWindowState::wsMaximized   ? OS_SW_SHOWMAXIMIZED
                  : windowState_ == TWindowState::wsMinimized ? OS_SW_SHOWMINNOACTIVE
                                                              : OS_SW_SHOWNOACTIVATE;
        if (Parent() || ParentWindow()) cmd = OS_SW_SHOWNA;
        OsShowWindow(h, cmd);
        if (OnShow) OnShow(this);
    } else {
        if (OnHide) OnHide(this);
        OsShowWindow(h, OS_SW_HIDE);
    }
    Perform(CM_SHOWINGCHANGED);
}

void TCustomForm::Show() {
    SetVisible(true);
    UpdateShowing();
    if (HandleAllocated() && !Parent() && !ParentWindow())
        OsSetWindowPos(Handle(), OS_HWND_TOP, 0, 0, 0, 0,
                       OS_SWP_NOMOVE | OS_SWP_NOSIZE | (ShowWithoutActivation ? uint32_t(OS_SWP_NOACTIVATE) : 0u));
}

TModalResult TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || modal_) throw EInvalidOperation(u"Cannot make a visible window modal");
    // Every other enabled form (and the application's window) waits.
    std::vector<OsHWND> disabled;
    if (Screen)
        for (int32_t i = 0; i < Screen->FormCount(); ++i) {
            TCustomForm* f = Screen->Forms(i);
            if (f == this || !f->HandleAllocated() || !OsIsWindowEnabled(f->Handle()) || f->Parent()) continue;
            disabled.push_back(f->Handle());
        }
    if (Application && Application->Handle() && OsIsWindowEnabled(Application->Handle()))
        disabled.push_back(Application->Handle());
    for (OsHWND h : disabled) OsEnableWindow(h, false);
    OsHWND focusBefore = OsGetFocus();
    modal_ = true;
    ModalResult = mrNone;
    if (Application) Application->ModalStarted();
    int32_t quitCode = 0;
    bool quit = false;
    try {
        Show();
        while (ModalResult == mrNone) {
            if (!Application) break;
            Application->HandleMessage();
            if (Application->Terminated()) {
                quit = Application->QuitReceived(&quitCode);
                ModalResult = mrCancel;
            } else if (ModalResult != mrNone) {
                // Closing may be refused (OnCloseQuery) or turned into nothing (caNone).
                TCloseAction action = TCloseAction::caHide;
                if (!CloseQuery()) {
                    ModalResult = mrNone;
                    continue;
                }
                DoClose(action);
                if (action == TCloseAction::caNone) ModalResult = mrNone;
            }
        }
    } catch (...) {
        modal_ = false;
        for (OsHWND h : disabled) OsEnableWindow(h, true);
        if (Application) Application->ModalFinished();
        throw;
    }
    TModalResult result = ModalResult;
    Hide();
    modal_ = false;
    for (OsHWND h : disabled) OsEnableWindow(h, true);
    if (focusBefore && OsIsWindow(focusBefore)) OsSetFocus(focusBefore);
    if (Application) Application->ModalFinished();
    // The quit request belongs to the loops outside as well.
    if (quit) OsPostQuitMessage(quitCode);
    if (releaseAfterModal_) {
        releaseAfterModal_ = false;
        OsPostMessage(Handle(), CM_RELEASE, 0, 0);
    }
    return result;
}

bool TCustomForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action =
        (Application && Application->MainForm() == this) ? TCloseAction::caFree : TCloseAction::caHide;
    DoClose(action);
    switch (action) {
    case TCloseAction::caNone: break;
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree:
        if (Application && Application->MainForm() == this)
            Application->Terminate();
        else
            Release();
        break;
    }
}

void TCustomForm::Release() {
    if (releasing_) return;
    releasing_ = true;
    OsPostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (activeControl_ == Control) return;
    if (Control && (!ContainsControl(Control) || !Control->CanFocus()))
        throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
    activeControl_ = Control;
    if (Control && active_ && Control->HandleAllocated()) OsSetFocus(Control->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
    if (!Control || !ContainsControl(Control)) return;
    activeControl_ = Control;
    if (Showing() || ParentWindow()) OsSetFocus(Control->Handle());
}

void TCustomForm::SetActiveControlFromFocus(TWinControl* Control) {
    if (ContainsControl(Control)) activeControl_ = Control;
}

void TCustomForm::ControlRemoved(TControl* Control) {
    if (!activeControl_ || !Control) return;
    if (activeControl_ == Control ||
        (Control->IsWindowed() && static_cast<TWinControl*>(Control)->ContainsControl(activeControl_)))
        activeControl_ = nullptr;
}

void TCustomForm::SetFocus() {
    if (activeControl_ && activeControl_->CanFocus()) {
        OsSetFocus(activeControl_->Handle());
        return;
    }
    OsSetFocus(Handle());
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == activeControl_) activeControl_ = nullptr;
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case CM_RELEASE:
        if (modal_) {
            // Its ShowModal is still running on the stack: end it, free the form after.
            releaseAfterModal_ = true;
            if (ModalResult == mrNone) ModalResult = mrCancel;
            return;
        }
        delete this; // nothing of this object is touched after the return
        return;
    case OS_WM_CLOSE: Close(); return;
    case OS_WM_ACTIVATE: {
        bool on = (m.WParam & 0xFFFF) != OS_WA_INACTIVE;
        active_ = on;
        if (on) {
            if (Screen) Screen->SetActiveForm(this);
            Activate();
            if (activeControl_ && activeControl_->CanFocus() && activeControl_->HandleAllocated()) {
                OsSetFocus(activeControl_->Handle());
                return;
            }
        } else {
            Deactivate();
        }
        CallDefault(m);
        return;
    }
    case CM_DIALOGKEY: {
        uint16_t key = uint16_t(m.WParam);
        bool shift = OsGetKeyState(OS_VK_SHIFT) < 0;
        if (key == OS_VK_TAB && OsGetKeyState(OS_VK_CONTROL) >= 0) {
            SelectNext(activeControl_, !shift, true);
            m.Result = 1;
            return;
        }
        if (key == OS_VK_LEFT || key == OS_VK_RIGHT || key == OS_VK_UP || key == OS_VK_DOWN) {
            if (activeControl_) {
                SelectNext(activeControl_, key == OS_VK_RIGHT || key == OS_VK_DOWN, false);
                m.Result = 1;
            }
            return;
        }
        Broadcast(m);
        return;
    }
    case OS_WM_SETFOCUS:
        // The form itself got the focus: pass it to the active control.
        if (activeControl_ && activeControl_ != this && activeControl_->CanFocus() &&
            activeControl_->HandleAllocated()) {
            OsSetFocus(activeControl_->Handle());
            return;
        }
        break;
    }
    TWinControl::WndProc(m);
}
