// Popup menus over the headless desktop. A menu runs its own loop, so a
// test hands it a script: each step runs from the loop's idle time (every
// message before it has been handled) and may inject input, advance the
// test clock or step the animation timer by hand, or check the state. A
// script that runs out closes the menu and fails the test.
//
// Threads: the test's thread (the UI thread).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "controls/quick_graphic_control.h"
#include "forms/vector_form.h"
#include "framework/app_fixture.h"
#include "menus/button_menus.h"
#include "menus/menu_window.h"
#include "menus/quick_menu_item.h"
#include "menus/quick_popup_menu.h"
#include "platform/desktop.h"
#include "support/registry_fixture.h"
#include "text/font_aliases.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace velto::test {

// A toolkit control that notes its presses.
class TPressTarget : public TQuickGraphicControl {
public:
    explicit TPressTarget(TComponent* Owner) : TQuickGraphicControl(Owner) { SetQuickFlags(QuickFlags() | qfSolid); }
    void Paint() override {}
    int32_t Presses = 0;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
        ++Presses;
        TQuickGraphicControl::MouseDown(Button, Shift, X, Y);
    }
};

class MenuTest : public apptest::AppTest {
protected:
    static void SetUpTestSuite() {
        SetRegString(OS_HKEY_CURRENT_USER, kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
        InitDispMetrics();
        InitQuickMenus();
        InstallButtonMenus();
    }
    static void TearDownTestSuite() {
        RemoveButtonMenus();
        FinalizeQuickMenus();
    }
    void SetUp() override {
        apptest::AppTest::SetUp();
        SetFancyAnimations(2);
        SetMenuTransparency(false);
        PopupMetrics->SetPPI(96);
        QuickMenuProp()->Reset();
        Application->OnIdle = [this](TObject*, bool& done) {
            done = false;
            if (next < script.size()) {
                auto step = script[next++];
                step();
            } else {
                overrun = true;
                CloseOpenMenu();
            }
        };
        menu = std::make_unique<TQuickPopupMenu>(nullptr);
        // Keys go to the focus window's thread, as they would to a host's.
        MakeHost();
    }
    void TearDown() override {
        Application->OnIdle = nullptr;
        menu.reset();
        host.reset();
        if (TAnimTimer* t = SharedAnimTimerIfAcquired()) t->Ops->SetManual(t, 0);
        apptest::AppTest::TearDown();
    }
    TQuickMenuItem* Add(TMenuItem* parent, const std::u16string& caption, TNotifyEvent click = nullptr) {
        auto* item = new TQuickMenuItem(menu.get());
        item->SetCaption(caption);
        item->OnClick = std::move(click);
        parent->Add(item);
        return item;
    }
    TQuickMenuItem* Add(const std::u16string& caption, TNotifyEvent click = nullptr) {
        return Add(menu->Items(), caption, std::move(click));
    }
    // Pops the menu up at a screen point and runs the script in its loop.
    void Run(int32_t x, int32_t y, std::vector<std::function<void()>> steps) {
        script = std::move(steps);
        next = 0;
        overrun = false;
        menu->Popup(x, y);
        EXPECT_FALSE(overrun) << "the script ran out with the menu still open";
        EXPECT_FALSE(IsMenuOpen());
    }
    // A vector form on the desktop with one press target, the popup component.
    void MakeHost(TRect bounds = Bounds(100, 100, 300, 200)) {
        host = std::make_unique<TVectorForm>(nullptr);
        host->SetBorderStyle(TFormBorderStyle::bsNone);
        host->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        target = new TPressTarget(host.get());
        target->SetBounds(20, 20, 60, 40);
        target->SetParent(host.get());
        host->Show();
        apptest::Pump();
    }
    TQuickPopupMenuWindow* Top() const { return menu->TopWindow(); }
    // A screen point inside item i of window w.
    static TPoint ItemPoint(TQuickPopupMenuWindow* w, int32_t i) {
        TRect r = w->ItemScreenRect(i);
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    static void MoveTo(TPoint p) { OsInjectMouseMove(p.X, p.Y); }
    static void Key(uint32_t vk) {
        OsInjectKey(vk, true);
        OsInjectKey(vk, false);
    }
    static TAnimTimer* ManualTimer() {
        TAnimTimer* t = SharedAnimTimerIfAcquired();
        if (t) t->Ops->SetManual(t, 1);
        return t;
    }

    std::unique_ptr<TQuickPopupMenu> menu;
    std::unique_ptr<TVectorForm> host;
    TPressTarget* target = nullptr;
    std::vector<std::function<void()>> script;
    size_t next = 0;
    bool overrun = false;
};

} // namespace velto::test
