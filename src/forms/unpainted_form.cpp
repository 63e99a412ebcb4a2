#include "forms/unpainted_form.h"

#include "framework/application.h"
#include "framework/screen.h"
#include "platform/hook.h"
#include "platform/input.h"

namespace {

OsHHOOK g_hook = nullptr;

OsLRESULT VELTO_CALL ModalCancelHook(int32_t code, OsWPARAM wParam, OsLPARAM lParam) {
    if (code == OS_HC_ACTION && wParam == OS_WM_NCRBUTTONDOWN && Screen) {
        auto* f = dynamic_cast<TUnpaintedWPForm*>(Screen->ActiveForm());
        if (f && (f->ModalCancelFlags & 1) && f->Modal()) f->ModalResult = mrCancel;
    }
    return OsCallNextHookEx(g_hook, code, wParam, lParam);
}

void RemoveHook() {
    if (!g_hook) return;
    OsUnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
}

} // namespace

bool ModalCancelHookInstalled() { return g_hook != nullptr; }

TUnpaintedWPForm::TUnpaintedWPForm(TComponent* Owner) : TCustomWPForm(Owner) {}

TUnpaintedWPForm::~TUnpaintedWPForm() {
    if (Application && Application->ModalLevel() <= 1 && Modal()) RemoveHook();
}

void TUnpaintedWPForm::SetCaptionTarget(TControl* Value) {
    if (captionTarget_ == Value) return;
    if (captionTarget_) captionTarget_->RemoveFreeNotification(this);
    captionTarget_ = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->SetCaption(Caption());
    }
}

void TUnpaintedWPForm::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomWPForm::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == captionTarget_) captionTarget_ = nullptr;
}

TModalResult TUnpaintedWPForm::ShowModal() {
    if (FormStyle() == TFormStyle::fsStayOnTop) SetFormStyle(TFormStyle::fsNormal);
    TModalResult r = TCustomWPForm::ShowModal();
    // Hiding may not deactivate the form (nothing else to activate): the first level's hook ends here.
    if (Application && Application->ModalLevel() == 0) RemoveHook();
    return r;
}

std::vector<TWinControl*> TUnpaintedWPForm::TabList() const {
    if (Parent() && Screen && Screen->ActiveControl() == this) return {};
    return TCustomWPForm::TabList();
}

void TUnpaintedWPForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case OS_WM_ACTIVATE:
        // Only at the first modal level: nested modal loops keep the hook of the outer one.
        if (Application && Application->ModalLevel() == 1) {
            if ((m.WParam & 0xFFFF) != OS_WA_INACTIVE) {
                if (!g_hook) g_hook = OsSetWindowsHookEx(OS_WH_MOUSE, ModalCancelHook, 0);
            } else {
                RemoveHook();
            }
        }
        break;
    case OS_WM_SETFOCUS:
        // Placed inside another control: entering makes it the parent form's active control.
        if (Parent())
            if (TCustomForm* pf = GetParentForm(Parent()); pf && pf != this) pf->SetActiveControlFromFocus(this);
        break;
    case OS_WM_KILLFOCUS:
        TCustomWPForm::WndProc(m);
        // Leaving to no window, or to the container itself: the focus goes to
        // the topmost other visible windowed sibling. Focus that goes to a
        // control or a foreign window stays there.
        // Only inside the active form: focus lost with the activation stays lost.
        if (Parent() && !(ComponentState & csDestroying)) {
            auto going = reinterpret_cast<OsHWND>(m.WParam);
            TCustomForm* pf = GetParentForm(Parent());
            const bool active = pf && pf != this && pf->HandleAllocated() && OsGetActiveWindow() == pf->Handle();
            if (active && (!going || (Parent()->HandleAllocated() && going == Parent()->Handle())))
                for (int32_t i = Parent()->ControlCount() - 1; i >= 0; --i) {
                    TControl* c = Parent()->Controls(i);
                    if (c == this || !c->IsWindowed() || !c->Visible()) continue;
                    auto* w = static_cast<TWinControl*>(c);
                    if (w->CanFocus() && w->HandleAllocated()) OsSetFocus(w->Handle());
                    break;
                }
        }
        return;
    case OS_WM_MOUSEACTIVATE:
        // Placed inside another control: a click focuses it and makes it the parent form's active control.
        if (Parent()) {
            TCustomWPForm::WndProc(m);
            if (TCustomForm* pf = GetParentForm(Parent()); pf && pf != this)
                pf->FocusControl(this);
            else if (HandleAllocated())
                OsSetFocus(Handle());
            return;
        }
        break;
    case CM_TEXTCHANGED:
        TCustomWPForm::WndProc(m);
        if (captionTarget_) captionTarget_->SetCaption(Caption());
        return;
    }
    TCustomWPForm::WndProc(m);
}
