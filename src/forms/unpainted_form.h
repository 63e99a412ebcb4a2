// TUnpaintedWPForm: a toolkit form with modal cancel (a right press on its
// non-client area cancels it while it is the modal form) and a control that
// shows its caption.
//
// Threads: UI thread only; the modal-cancel hook is a thread hook of that thread.
#pragma once

#include "forms/wp_form.h"

class TUnpaintedWPForm : public TCustomWPForm {
public:
    explicit TUnpaintedWPForm(TComponent* Owner);
    ~TUnpaintedWPForm() override;

    // Bit 0: a right press on the non-client area cancels the modal form.
    uint32_t ModalCancelFlags = 1;
    // Receives the caption whenever it changes; optional.
    TControl* CaptionTarget() const { return captionTarget_; }
    void SetCaptionTarget(TControl* Value);

    // A stay-on-top form becomes a normal form first.
    TModalResult ShowModal() override;
    void WndProc(TMessage& Message) override;
    // Placed inside another control and holding the focus itself: empty,
    // so tab navigation of the parent form passes over it.
    std::vector<TWinControl*> TabList() const override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TControl* captionTarget_ = nullptr;
};

// True while the modal-cancel mouse hook is installed.
bool ModalCancelHookInstalled();
