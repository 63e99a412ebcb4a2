/*
 * Keeps the process's one resource module and the list of editors waiting to be deleted, and runs
 * the menu their controls share. Each opening adjusts "&Reset" and has the host's entries
 * appended; a click on such an entry comes back through HostEntryClicked and leaves as a request
 * to the host. The module belongs to no editor, so the effect is looked up from the popup
 * component each time. The globals have no lock and rely on the single user-interface thread.
 */
#include "effect/synth_res_module.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/custom_selector.h"
#include "effect/switchable_effect.h"
#include "effect/synth_editor_form.h"
#include "plug/host_menu.h"
#include "plug/menu_item_target.h"

namespace {

std::unique_ptr<TSynthResModule> g_module;
std::vector<TSynthEditorForm*> g_awaitingRelease;

// The effect whose editor holds the menu's popup component.
TTestPlug* PlugOf(TComponent* component) {
    // Climbs the owners: the switch is owned by its form, so the second step finds it. A null
    // component, or a chain without an editor form, gives null.
    for (TComponent* c = component; c; c = c->Owner())
        if (auto* form = dynamic_cast<TSynthEditorForm*>(c)) return form->Plug;
    return nullptr;
}

void HostEntryClicked(void* context, intptr_t tag) {
    auto* module = static_cast<TSynthResModule*>(context);
    TQuickPopupMenu* menu = module->WheelMenu;
    TMenuItem* root = menu->Items();
    for (int32_t i = 0; i < root->Count(); ++i) {
        TMenuItem* entry = root->Items(i);
        // The two fixed items come first and get no Tag here, so without this exclusion a host
        // entry numbered 0 would match "&Reset" instead.
        if (entry->Tag == tag && entry != module->ResetMenu && entry != module->N19) {
            module->EditEventsMenuClick(entry);
            return;
        }
    }
}

} // namespace

TSynthResModule::TSynthResModule(TComponent* Owner) : TDataModule(Owner) {
    Name = u"SynthResModule";
    WheelMenu = new TQuickPopupMenu(this);
    WheelMenu->Name = u"WheelMenu";
    WheelMenu->OnPopup = [this](TObject* sender) { WheelMenuPopup(sender); };
    ResetMenu = new TQuickMenuItem(this);
    ResetMenu->Name = u"ResetMenu";
    ResetMenu->SetCaption(u"&Reset");
    ResetMenu->OnClick = [this](TObject* sender) { ResetMenuClick(sender); };
    // "&Reset" and the separator are the two fixed items that the number 2 in WheelMenuPopup
    // counts; a third would need both uses changed.
    WheelMenu->Items()->Add(ResetMenu);
    N19 = new TQuickMenuItem(this);
    N19->Name = u"N19";
    N19->SetCaption(u"-");
    WheelMenu->Items()->Add(N19);
}

void TSynthResModule::WheelMenuPopup(TObject*) {
    TComponent* component = WheelMenu->PopupComponent;
    ResetMenu->SetVisible(dynamic_cast<TCustomSelector*>(component) != nullptr);
    const intptr_t param = component ? component->Tag : 0;
    WheelMenu->Items()->Tag = param;
    TMenuItemHostTarget target(WheelMenu->Items(), this);
    AppendHostMenu(PlugOf(component), target, int32_t(param), TMenuClickHandler{&HostEntryClicked, this}, 2);
    // The separator parts "&Reset" from the host's entries; alone, "&Reset" needs none.
    N19->SetVisible(WheelMenu->Items()->Count() > 2);
}

void TSynthResModule::ResetMenuClick(TObject*) {
    if (auto* selector = dynamic_cast<TCustomSelector*>(WheelMenu->PopupComponent)) selector->ResetToDefault();
}

void TSynthResModule::EditEventsMenuClick(TObject* Sender) {
    auto* entry = dynamic_cast<TComponent*>(Sender);
    TComponent* component = WheelMenu->PopupComponent;
    TTestPlug* plug = PlugOf(component);
    if (!entry || !component || !plug) return;
    // The control's Tag names the parameter and the entry's Tag the command: entry 7 on the switch
    // sends index 0, value 7.
    plug->Request(HM_MENU_COMMAND, int32_t(component->Tag), VpWord(entry->Tag));
}

TSynthResModule* SynthResModule() { return g_module.get(); }

TSynthResModule* EnsureSynthResModule() {
    // No owner is given, so g_module alone deletes the module.
    if (!g_module) g_module = std::make_unique<TSynthResModule>(nullptr);
    return g_module.get();
}

// The loop ends because the editor's destructor erases its own pointer from the list. Editors go
// before the module because their switches refer to its WheelMenu.
void FreeSynthResModule() {
    while (!g_awaitingRelease.empty()) delete g_awaitingRelease.back(); // each one forgets itself
    g_module.reset();
}

void ReleaseEditorLater(TSynthEditorForm* Editor) {
    if (!Editor) return;
    // Listed before Release, so the entry is there to be erased whenever the destructor runs.
    g_awaitingRelease.push_back(Editor);
    Editor->Release();
}

void ForgetEditorRelease(TSynthEditorForm* Editor) {
    g_awaitingRelease.erase(std::remove(g_awaitingRelease.begin(), g_awaitingRelease.end(), Editor),
                            g_awaitingRelease.end());
}

int32_t EditorsAwaitingRelease() { return int32_t(g_awaitingRelease.size()); }
