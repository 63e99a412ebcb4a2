// TSynthEditorForm: the effect's editor. A hidden borderless support form
// whose panel (SynthPanel) the host parents into a window of its own: a
// rounded bevel, the disabled "STATUS" caption and the Off/On switch of
// parameter 0. The switch reports a click to the host first, then sets the
// parameter through the effect's AccessParam.
//
// The component tree is built in code with the names and property values a
// stored form would hold; the switch's PopupMenu is the shared resource
// module's wheel menu, attached by the creation handler.
//
// Threads: the host's user-interface thread, which creates the form during
// the effect's construction; nothing here is called from the audio thread.
#pragma once

#include <array>

#include "controls/custom_selector.h"
#include "controls/quick_label.h"
#include "controls/switch_selector.h"
#include "controls/vector_bevel.h"
#include "forms/plugin_support_form.h"
#include "forms/wp_control.h"
#include "plug/editor_services.h"
#include "ui/quick_timer.h"

class TTestPlug;

class TSynthEditorForm final : public TPluginSupportForm, public IPlugEditorForm {
public:
    // Slots of ParamCtrl: one per parameter the editor can carry.
    static constexpr int32_t kParamCtrlCount = 1;

    // Builds the component tree, then runs OnCreate (FormCreate). The form
    // is not shown; its window is made when the panel first needs a parent.
    explicit TSynthEditorForm(TComponent* Owner);
    ~TSynthEditorForm() override;

    // Published components, owned by the form.
    TWPControlForm* SynthPanel = nullptr;
    TVectorBevel* StatusBevel = nullptr;
    TQuickLabel* X2Label = nullptr;
    TSwitchSelector* StatusCheckBox = nullptr;
    TQuickTimer* DrawTimer = nullptr;

    // The owning effect; set right after creation, before any handler can run.
    TTestPlug* Plug = nullptr;
    // The parameter controls by parameter number; empty slots stay null.
    std::array<TCustomSelector*, kParamCtrlCount> ParamCtrl{};

    // The control of parameter index, or null.
    TCustomSelector* ParamControl(int32_t index) const {
        return index >= 0 && index < kParamCtrlCount ? ParamCtrl[size_t(index)] : nullptr;
    }

    // PM_EDITOR: a window shows the panel in it; 0 takes the panel back into
    // this form's own window. Answers the panel's window handle.
    VpWord SetEditorParentWindow(VpWord parent) override;

    // Handlers.
    void FormCreate(TObject* Sender);
    void ParamValueChange(TObject* Sender);

private:
    void BuildComponents();
};
