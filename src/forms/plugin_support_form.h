// TPluginSupportForm: the form base of plug-in editors. Borderless, not
// scaled by the framework (the toolkit scales it to the display metrics),
// never kept on screen by the reach rules; it hands keyboard focus to the
// foreign window it lives in when it has nothing to focus and passes key
// notifications to the focused control. The two helpers move an editor's
// panel into a host's window and back.
//
// Threads: the host's user-interface thread, which created the form.
#pragma once

#include "forms/wp_control.h"
#include "forms/wp_form.h"

class TPluginSupportForm : public TCustomWPForm {
public:
    explicit TPluginSupportForm(TComponent* Owner);

    bool KeepsReachable() const override { return false; }
    void SetFocus() override;
    void WndProc(TMessage& Message) override;

protected:
    // Fills the client area of the canvas surface with Color.
    void Paint() override;

private:
    TPanelWheelRouting wheel_;
};

// Window 0 hides the panel and leaves it without a parent window; otherwise
// the panel's window moves into Window and is shown. A Window that is not a
// window (a host's stale handle) changes nothing and answers false; the
// panel keeps its own window, so the handle the editor reports stays valid.
bool SetEditorParentWindow(TWinControl* Panel, OsHWND Window);
// The panel's window moves into ParentControl's window (when given) or
// Window; its visibility stays as it is.
void SetEditorParent(TWinControl* Panel, OsHWND Window, TWinControl* ParentControl);
