/*
 * Makes one form among siblings the active one. Focus arriving at a parented form runs
 * BecomeActiveChild, which retires the siblings before marking this form and telling the owning
 * form.
 */
#include "forms/child_vector_form.h"

#include "framework/messages.h"
#include "platform/input.h"

TChildVectorForm::TChildVectorForm(TComponent* Owner) : TVectorForm(Owner) {
    TabStop = true;
    Options |= wpNoFlickerSizing;
}

void TChildVectorForm::LoseActiveChild() {
    if (!childActive_) return;
    // Cleared before the messages go out, so a handler they reach already finds the form inactive.
    childActive_ = false;
    if (!HandleAllocated()) return;
    OsSendMessage(Handle(), OS_WM_NCACTIVATE, 0, 0);
    OsSendMessage(Handle(), OS_WM_KILLFOCUS, 0, 0);
    OsSendMessage(Handle(), OS_WM_ACTIVATE, OS_WA_INACTIVE, 0);
}

void TChildVectorForm::BecomeActiveChild() {
    TWinControl* p = Parent();
    if (!p) return;
    for (int32_t i = 0; i < p->ControlCount(); ++i) {
        auto* sibling = dynamic_cast<TChildVectorForm*>(p->Controls(i));
        if (sibling && sibling != this) sibling->LoseActiveChild();
    }
    bool was = childActive_;
    childActive_ = true;
    // Sent only on a real change; raising the form and notifying the owner happen on every focus.
    if (!was) OsSendMessage(Handle(), OS_WM_NCACTIVATE, 1, 0);
    if (Visible()) BringToFront();
    if (TCustomForm* owner = GetParentForm(p)) owner->Perform(CM_ACTIVATE, 0, OsLPARAM(this));
}

void TChildVectorForm::WndProc(TMessage& m) {
    if (m.Msg == OS_WM_SETFOCUS && Parent()) {
        TVectorForm::WndProc(m);
        BecomeActiveChild();
        return;
    }
    // Maximized, the form follows all four sides of its parent; otherwise it keeps its size.
    if (m.Msg == OS_WM_SIZE && Parent())
        SetAnchors(Maximized() ? (akLeft | akTop | akRight | akBottom) : (akLeft | akTop));
    TVectorForm::WndProc(m);
}
