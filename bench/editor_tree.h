// The effect editor's tree as the editor form builds it (panel, rounded
// bevel, label, switch), shown on the headless desktop with the signal and
// font companions loaded, as in the plug-in; shared by the repaint and
// editor benchmarks.
#pragma once

#include <memory>

#include "controls/paint_root.h"
#include "controls/quick_label.h"
#include "controls/switch_selector.h"
#include "controls/vector_bevel.h"
#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "forms/plugin_support_form.h"
#include "forms/wp_control.h"
#include "framework/application.h"
#include "platform/paint.h"
#include "support/registry_fixture.h"
#include "text/font_aliases.h"
#include "text/quick_font.h"

namespace benchtree {

void Pump() {
    OsMsg m;
    while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE) && m.message != OS_WM_QUIT) Application->ProcessMessage(m);
}

// The companions, once per program.
void LoadCompanions() {
    static const bool loaded = [] {
        velto::test::ResetRegistry();
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        ResolveFolders();
        LoadSignalLibrary();
        TextStartup();
        return true;
    }();
    (void)loaded;
}

// The editor's tree as the editor form builds it, shown on the desktop.
struct EditorTree {
    std::unique_ptr<TPluginSupportForm> form;
    TWPControlForm* panel = nullptr;
    TSwitchSelector* status = nullptr;
    // fade: the switch's cells fade in and out when its value changes (the
    // selector's highlight animation on the shared animation timer).
    explicit EditorTree(bool fade = false) {
        form = std::make_unique<TPluginSupportForm>(nullptr);
        form->SetBounds(100, 100, 170, 55);
        panel = new TWPControlForm(form.get());
        panel->SetBounds(0, 0, 170, 55);
        panel->SetColor(3880753);
        panel->SetParent(form.get());
        auto* bevel = new TVectorBevel(form.get());
        bevel->SetBounds(5, 5, 160, 45);
        bevel->SetStyle(TVectorBevelStyle::VB_PlainRounded);
        bevel->SetColor(4604732);
        bevel->SetParent(panel);
        auto* label = new TQuickLabel(form.get());
        label->SetOptions(loVCenter | loNoFlicker | loNoClicks | loNoMoveUp | loHCenter);
        label->SetBounds(59, 5, 106, 16);
        label->SetStyle(TQuickLabelStyle::QL_RoundedSubtle);
        label->SetAlignment(TAlignment::taCenter);
        label->QuickFont().SetName("Arial");
        label->QuickFont().SetHeight(9.0f);
        label->QuickFont().SetColor(12038306);
        label->SetCaption(u"STATUS");
        label->SetColor(5459268);
        label->SetEnabled(false);
        label->SetParent(panel);
        status = new TSwitchSelector(form.get());
        status->SetBounds(11, 14, 41, 28);
        if (fade) status->SetOptions(status->Options() | seAnimate);
        status->SetNumCols(1);
        status->SetNumRows(2);
        status->SetValue(1);
        status->SetTransparent(true);
        status->QuickFont().SetName("P_SmallBold");
        status->QuickFont().SetColor(12828601);
        status->SetBorderColor(1447446);
        TStringList caps;
        caps.Add(u"Off");
        caps.Add(u"On");
        status->SetCaptions(caps);
        status->SetParent(panel);
        form->Show();
        Pump();
    }
};

} // namespace benchtree
