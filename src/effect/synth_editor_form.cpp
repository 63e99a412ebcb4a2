/*
 * Builds the editor's component tree in code and connects its switch to the effect. The
 * constructor makes the components, installs the creation handler and runs it; that handler
 * attaches the shared menu, files the selectors in ParamCtrl by their Tags and scales the tree.
 * Afterwards a change of the switch goes through ParamValueChange to the host and then to the
 * effect. The host's window reaches the panel through SetEditorParentWindow.
 */
#include "effect/synth_editor_form.h"

#include "controls/paint_root.h"
#include "controls/quick_flags.h"
#include "effect/switchable_effect.h"
#include "effect/synth_res_module.h"
#include "framework/strings.h"
#include "text/quick_font.h"

TSynthEditorForm::TSynthEditorForm(TComponent* Owner) : TPluginSupportForm(Owner) {
    BuildComponents();
    // The order matters: FormCreate dereferences the panel and the switch, so the components must
    // exist, and the handler must be in place before DoCreate runs it.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    DoCreate();
}

void TSynthEditorForm::BuildComponents() {
    Name = u"SynthEditorForm";
    SetBounds(199, 312, 170, 55); // borderless: the client is the whole form
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetCaption(u"SynthForm");
    SetColor(clBlack);
    Font().SetName(u"MS Sans Serif");
    Font().SetHeight(-11);
    Font().SetColor(clWindowText);
    Position = TPosition::poDefault;
    // Automatic scaling is off, so every bound in this method is a 96-per-inch design pixel;
    // FormCreate scales the finished tree.
    Scaled = false;
    PixelsPerInch = 96;

    SynthPanel = new TWPControlForm(this);
    SynthPanel->Name = u"SynthPanel";
    SynthPanel->SetBounds(0, 0, 170, 55);
    SynthPanel->SetQuickFlags((SynthPanel->QuickFlags() | qfNoFlicker) & ~qfTransparent);
    // Colour values hold red in the low byte: 0x3B3731 is red 0x31, green 0x37, blue 0x3B.
    SynthPanel->SetColor(TColor(3880753)); // 0x3B3731
    SynthPanel->SetParentColor(false);
    SynthPanel->SetParentShowHint(true);
    SynthPanel->SetParent(this);

    // Joins the panel before the caption and the switch, whose bounds both lie inside this one, so
    // that they are drawn over it.
    StatusBevel = new TVectorBevel(this);
    StatusBevel->Name = u"StatusBevel";
    StatusBevel->SetBounds(5, 5, 160, 45);
    StatusBevel->SetStyle(TVectorBevelStyle::VB_PlainRounded);
    StatusBevel->SetColor(TColor(4604732)); // 0x46433C
    StatusBevel->SetParent(SynthPanel);

    X2Label = new TQuickLabel(this);
    X2Label->Name = u"X2Label";
    X2Label->Tag = 1; // a caption, not a parameter: FormCreate skips it
    // Options first: without loAutoSize the bounds below stay as given.
    X2Label->SetOptions(loVCenter | loNoFlicker | loNoClicks | loNoMoveUp | loHCenter);
    X2Label->SetBounds(59, 5, 106, 16);
    X2Label->SetStyle(TQuickLabelStyle::QL_RoundedSubtle);
    X2Label->SetAlignment(TAlignment::taCenter);
    TQuickFont& labelFont = X2Label->QuickFont();
    labelFont.SetName("Arial");
    labelFont.SetHeight(9.0f);
    labelFont.SetAspect(1.0f);
    labelFont.SetWeight(0.5f);
    labelFont.SetSharpness(1.0f);
    labelFont.XSpacing = double(0.65f); // the stored single, widened
    labelFont.YSpacing = 1.0;
    labelFont.MaxXSpacing = 8.0;
    labelFont.SetColor(12038306); // 0xB7B0A2
    X2Label->SetCaption(u"STATUS");
    X2Label->SetColor(TColor(5459268)); // 0x534D44
    X2Label->SetEnabled(false);
    // Both links to the parent are cut before SetParent, so joining the panel cannot replace the
    // colour and font set above.
    X2Label->SetParentColor(false);
    X2Label->SetParentFont(false);
    X2Label->SetParent(SynthPanel);

    StatusCheckBox = new TSwitchSelector(this);
    StatusCheckBox->Name = u"StatusCheckBox";
    StatusCheckBox->Tag = 0; // parameter 0
    StatusCheckBox->SetBounds(11, 14, 41, 28);
    StatusCheckBox->SetCursor(crHandPoint);
    // Nothing stands before the bar, so the short hint is empty and the rest is the long hint,
    // which the effect's NameOf hands out as the parameter's name.
    StatusCheckBox->Hint = u"|^b^aStatus";
    StatusCheckBox->SetNumCols(1);
    StatusCheckBox->SetNumRows(2);
    // Set before OnChange is assigned, so the starting value calls no handler. 0 is "Off" and 1 is
    // "On": the switch starts on, and the menu's "&Reset" returns it to on.
    StatusCheckBox->SetValue(1);
    StatusCheckBox->SetDefaultValue(1);
    StatusCheckBox->OnChange = [this](TObject* sender) { ParamValueChange(sender); };
    StatusCheckBox->SetTransparent(true);
    StatusCheckBox->QuickFont().SetName("P_SmallBold");
    StatusCheckBox->QuickFont().SetColor(12828601); // 0xC3BFB9
    StatusCheckBox->SetParentFont(false);
    StatusCheckBox->SetBorderColor(TColor(1447446)); // 0x161616
    TStringList captions;
    captions.Add(u"Off");
    captions.Add(u"On");
    StatusCheckBox->SetCaptions(captions);
    StatusCheckBox->SetParent(SynthPanel);

    DrawTimer = new TQuickTimer(this);
    DrawTimer->Name = u"DrawTimer";
    DrawTimer->SetInterval(25);
    DrawTimer->SetResolution(-1);
    DrawTimer->NoOverflow = true;
    DrawTimer->SetEnabled(false);
}

// However the form comes to be deleted, its pointer leaves the waiting list, so FreeSynthResModule
// cannot delete it again. For a form that was never listed the call changes nothing.
TSynthEditorForm::~TSynthEditorForm() { ForgetEditorRelease(this); }

// Runs inside the constructor, when Plug is still null, so it may touch components only.
void TSynthEditorForm::FormCreate(TObject*) {
    // One resource module for every editor of the process: the wheel menu.
    StatusCheckBox->SetPopupMenu(EnsureSynthResModule()->WheelMenu);
    SynthPanel->SetQuickFlags(SynthPanel->QuickFlags() | qfNoFlicker);
    // Every selector directly on the panel with a parameter number as its
    // Tag is that parameter's control.
    for (int32_t i = 0; i < SynthPanel->ControlCount(); ++i) {
        TControl* child = SynthPanel->Controls(i);
        auto* selector = dynamic_cast<TCustomSelector*>(child);
        // With one slot, Tag 0 is accepted while -1 and 1 are passed over. If two selectors
        // carried the same Tag, the later child would take the slot.
        if (!selector || selector->Tag < 0 || selector->Tag >= kParamCtrlCount) continue;
        ParamCtrl[size_t(selector->Tag)] = selector;
    }
    ScaleFormToMetrics(this);
}

void TSynthEditorForm::ParamValueChange(TObject* Sender) {
    auto* selector = dynamic_cast<TCustomSelector*>(Sender);
    // Until the effect has set Plug, a change has nobody to go to and is dropped.
    if (!selector || !Plug) return;
    const auto index = int32_t(selector->Tag);
    const int32_t value = selector->Value();
    // The host hears of the edit before the parameter changes.
    Plug->NotifyParamEdited(index, value);
    // PF_UPDATE_CONTROL writes the value back to the control without notification, so this handler
    // is not entered again.
    Plug->AccessParam(index, value, PF_SET | PF_HINT | PF_UPDATE_CONTROL);
}

VpWord TSynthEditorForm::SetEditorParentWindow(VpWord parent) {
    // A nonzero parent that is not a window is refused by the free function and the panel stays
    // where it was; its handle is answered all the same.
    if (parent)
        ::SetEditorParentWindow(SynthPanel, reinterpret_cast<OsHWND>(parent));
    else
        SetEditorParent(SynthPanel, nullptr, this);
    return reinterpret_cast<VpWord>(SynthPanel->Handle());
}
