// The effect editor's tree as the editor form builds it (support form
// 170 x 55, panel, bevel plate, the disabled "STATUS" label, the two-cell
// switch), for the golden test and the repaint benchmarks. Made on the
// main thread, with the framework's application running.
#pragma once

#include <memory>

#include "controls/quick_label.h"
#include "controls/switch_selector.h"
#include "controls/vector_bevel.h"
#include "forms/plugin_support_form.h"
#include "forms/wp_control.h"
#include "text/quick_font.h"

namespace velto::test {

struct EditorTree {
    std::unique_ptr<TPluginSupportForm> form;
    TWPControlForm* panel = nullptr;
    TQuickLabel* label = nullptr;
    TSwitchSelector* status = nullptr;

    // fade: the switch's cells fade in and out when its value changes (the
    // selector's highlight animation on the shared animation timer).
    explicit EditorTree(bool fade = false) {
        form = std::make_unique<TPluginSupportForm>(nullptr);
        form->SetBounds(199, 312, 170, 55);
        form->SetColor(clBlack);
        panel = new TWPControlForm(form.get());
        panel->SetBounds(0, 0, 170, 55);
        panel->SetColor(3880753);
        panel->SetParent(form.get());
        auto* bevel = new TVectorBevel(form.get());
        bevel->SetBounds(5, 5, 160, 45);
        bevel->SetStyle(TVectorBevelStyle::VB_PlainRounded);
        bevel->SetColor(4604732);
        bevel->SetParent(panel);
        label = new TQuickLabel(form.get());
        label->Tag = 1;
        label->SetOptions(loVCenter | loNoFlicker | loNoClicks | loNoMoveUp | loHCenter);
        label->SetBounds(59, 5, 106, 16);
        label->SetStyle(TQuickLabelStyle::QL_RoundedSubtle);
        label->SetAlignment(TAlignment::taCenter);
        TQuickFont& f = label->QuickFont();
        f.SetName("Arial");
        f.SetHeight(9.0f);
        f.SetAspect(1.0f);
        f.SetWeight(0.5f);
        f.SetSharpness(1.0f);
        f.XSpacing = double(0.65f);
        f.YSpacing = 1.0;
        f.MaxXSpacing = 8.0;
        f.SetColor(12038306);
        label->SetCaption(u"STATUS");
        label->SetColor(5459268);
        label->SetEnabled(false);
        label->SetParent(panel);
        status = new TSwitchSelector(form.get());
        status->SetBounds(11, 14, 41, 28);
        if (fade) status->SetOptions(status->Options() | seAnimate);
        status->Hint = u"|^b^aStatus";
        status->SetNumCols(1);
        status->SetNumRows(2);
        status->SetValue(1);
        status->SetDefaultValue(1);
        status->SetTransparent(true);
        status->QuickFont().SetName("P_SmallBold");
        status->QuickFont().SetColor(12828601);
        status->SetBorderColor(1447446);
        TStringList caps;
        caps.Add(u"Off");
        caps.Add(u"On");
        status->SetCaptions(caps);
        status->SetParent(panel);
        panel->SetQuickFlags(panel->QuickFlags() | qfNoFlicker);
    }
};

} // namespace velto::test
