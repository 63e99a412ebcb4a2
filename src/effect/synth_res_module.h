// TSynthResModule: the resources every editor of the process shares, made
// by the first editor's creation handler and freed when the library is
// unloaded. It holds the wheel menu, the right-click menu of the editor's
// parameter controls: "&Reset", a separator, and the entries the host
// supplies for the parameter, rebuilt on every opening.
//
// Threads: the host's user-interface thread.
#pragma once

#include "framework/data_module.h"
#include "menus/quick_menu_item.h"
#include "menus/quick_popup_menu.h"

class TSynthResModule final : public TDataModule {
public:
    explicit TSynthResModule(TComponent* Owner);

    TQuickPopupMenu* WheelMenu = nullptr;
    TQuickMenuItem* ResetMenu = nullptr;
    TQuickMenuItem* N19 = nullptr;

    // OnPopup: "&Reset" only for a selector; the host's entries for the parameter after the separator.
    void WheelMenuPopup(TObject* Sender);
    // Resets the selector to its default (its OnChange tells the plug-in and the host).
    void ResetMenuClick(TObject* Sender);
    // A host entry: the host command request with the parameter and the entry's number.
    void EditEventsMenuClick(TObject* Sender);
};

// The process's module; null until the first editor is created.
TSynthResModule* SynthResModule();
// Creates it if needed.
TSynthResModule* EnsureSynthResModule();
// Library unload: editors still waiting for their release go first.
void FreeSynthResModule();

class TSynthEditorForm;
// An editor whose instance went while its menu was open: its own code is
// still on the stack below the menu's loop, so it is released from the
// message loop later (or at unload), never here.
void ReleaseEditorLater(TSynthEditorForm* Editor);
// Called by the editor's destructor.
void ForgetEditorRelease(TSynthEditorForm* Editor);
int32_t EditorsAwaitingRelease();
