// The editor's wheel menu through the binary interface: the library's own
// load sequence, an instance made through the export, a recording host
// that supplies menu entries, and the menu's loop scripted from its idle
// time while the editor sits in a host window on the headless desktop.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "effect/create_instance.h"
#include "effect/load_sequence.h"
#include "effect/switchable_effect.h"
#include "effect/synth_res_module.h"
#include "framework/application.h"
#include "menus/menu_window.h"
#include "platform/window.h"
#include "support/drive.h"
#include "support/effect_library_suite.h"
#include "support/recording_host.h"
#include "support/registry_fixture.h"

namespace {

using velto::test::HostCall;
using velto::test::PlugSlots;
using velto::test::RecordingHost;

// Runs the switch's right-click menu and checks its items, its keys, the host's navigation
// messages and what the host is told. The menu has its own loop inside the click, so a test can't
// simply carry on after opening it. Instead RightClickSwitch stores a list of steps and clicks,
// and the idle handler set in SetUp runs one step per idle call until a step closes the menu. Open
// has to come first, as it puts the editor into the window that is clicked. The menu belongs to
// the shared resource module, not to an instance, so changes to it outlast a test unless undone.
class WheelMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { velto::test::StartEffectLibrary(u"WheelMenuTestHost"); }
    static void TearDownTestSuite() { velto::test::StopEffectLibrary(u"WheelMenuTestHost"); }
    void SetUp() override {
        OsUseTestClock(true, 5000);
        OsResetInput();
        saved_ = Application->OnIdle;
        // The earlier handler runs first and its answer is then overridden: done stays false so
        // that idle calls keep coming with no message waiting.
        Application->OnIdle = [this](TObject* s, bool& done) {
            if (saved_) saved_(s, done);
            done = false;
            if (next_ < script_.size()) {
                // The step is copied and the index moved on before the call, so an idle call
                // nested inside a step takes the next step and not the same one again.
                auto step = script_[next_++];
                step();
            } else {
                // Closing the menu here turns a script that forgot to do so into a failed check
                // instead of a loop that never ends.
                overrun_ = true;
                CloseOpenMenu();
            }
        };
        window_ = OsCreateWindowEx(0, u"WheelMenuTestHost", u"host", OS_WS_POPUP | OS_WS_VISIBLE, 100, 100, 170, 55,
                                   nullptr, nullptr);
        OsSetActiveWindow(window_);
    }
    void TearDown() override {
        // Restored before the pump, since the handler captures this fixture and would count
        // further idle time against the old script.
        Application->OnIdle = saved_;
        if (window_ && OsIsWindow(window_)) OsDestroyWindow(window_);
        drive::Pump();
        OsUseTestClock(false, 0);
    }
    // Returns with the editor already shown in window_. The caller detaches and discards the
    // instance, and must keep the host alive until then.
    PlugSlots Open(RecordingHost& host) {
        TVeltoPlugObject* o = CreatePlugInstance(host.Link(), 0x16);
        EXPECT_NE(nullptr, o);
        PlugSlots p{o};
        p.Message(PM_EDITOR, 0, reinterpret_cast<VpWord>(window_));
        drive::Pump();
        return p;
    }
    // Right-clicks the switch and runs the script in the menu's loop.
    void RightClickSwitch(std::vector<std::function<void()>> steps) {
        script_ = std::move(steps);
        next_ = 0;
        overrun_ = false;
        OsAdvanceTestClock(1000); // a click of its own, not the second of a double click
        // Button 1 is the right one. The menu's loop runs inside this call, so when it returns the
        // steps have run and the checks below see the final state.
        drive::Click(window_, 30, 28, 1);
        EXPECT_GT(next_, 0u) << "the menu opened";
        EXPECT_FALSE(overrun_) << "the script ran out with the menu still open";
        EXPECT_FALSE(IsMenuOpen());
    }
    // Null when no menu is open.
    static TQuickPopupMenuWindow* Top() { return OpenQuickMenu() ? OpenQuickMenu()->TopWindow() : nullptr; }
    // Reads the shared menu's items and skips hidden ones, so a position in this list can differ
    // from the item's index in the menu.
    static std::vector<std::u16string> VisibleCaptions() {
        std::vector<std::u16string> out;
        TMenuItem* root = SynthResModule()->WheelMenu->Items();
        for (int32_t i = 0; i < root->Count(); ++i)
            if (root->Items(i)->Visible()) out.push_back(root->Items(i)->Caption());
        return out;
    }
    // Only queues the press and release; the menu's loop handles them after the step returns, so
    // the effect of a key is checked in a later step.
    static void Key(uint32_t vk) {
        OsInjectKey(vk, true);
        OsInjectKey(vk, false);
    }
    static int Notifications(const RecordingHost& host) {
        int n = 0;
        for (const auto& c : host.calls) n += c.kind == HostCall::NotifyParamEdited;
        return n;
    }

    OsHWND window_ = nullptr;
    TIdleEvent saved_;
    std::vector<std::function<void()>> script_;
    size_t next_ = 0;
    bool overrun_ = false;
};

TEST_F(WheelMenu, ResetTurnsAnOffSwitchOnAndNotifiesButSendsNothingForAnOnSwitch) {
    RecordingHost host;
    PlugSlots p = Open(host);
    struct Case {
        int32_t start;
        int notifications;
    };
    // From 0, Reset moves the switch to 1 and notifies once; from 1 there is nothing to change, so
    // nothing is sent.
    for (const Case c : {Case{0, 1}, Case{1, 0}}) {
        p.Param(0, c.start, PF_SET | PF_UPDATE_CONTROL);
        drive::Pump();
        host.calls.clear();
        // The first Down highlights Reset, the first item, and Return chooses it.
        RightClickSwitch({[] { Key(OS_VK_DOWN); }, [] { Key(OS_VK_RETURN); }});
        drive::Pump(); // the chosen item's click
        EXPECT_EQ(p.Param(0, 0, PF_GET), 1) << "from " << c.start;
        EXPECT_EQ(Notifications(host), c.notifications) << "from " << c.start;
        if (c.notifications) {
            auto it = std::find_if(host.calls.begin(), host.calls.end(),
                                   [](const HostCall& h) { return h.kind == HostCall::NotifyParamEdited; });
            EXPECT_EQ(it->id, 0);
            EXPECT_EQ(it->index, 1);
        }
        // Reset is the plug-in's own item, so the host gets no menu command for it.
        EXPECT_EQ(host.Count(HM_MENU_COMMAND), 0);
    }
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(WheelMenu, OpeningTwiceWithThreeHostEntriesShowsThreeNotSix) {
    RecordingHost host;
    host.menu = {{"Learn", 0}, {"Locked", HME_DISABLED}, {"Automated", HME_CHECKED}};
    PlugSlots p = Open(host);
    // The menu object is reused, so host entries left from the first round would appear again in
    // the second.
    for (int round = 0; round < 2; ++round) {
        RightClickSwitch({[&] {
            // A failed ASSERT leaves only this step, without the Escape; the next idle call then
            // finds no step left and closes the menu.
            ASSERT_NE(Top(), nullptr);
            EXPECT_EQ(VisibleCaptions(),
                      (std::vector<std::u16string>{u"&Reset", u"-", u"Learn", u"Locked", u"Automated"}));
            TMenuItem* root = SynthResModule()->WheelMenu->Items();
            // Reset and the separator take indexes 0 and 1, so the host's entries start at 2 and
            // Locked is 3.
            EXPECT_FALSE(root->Items(3)->Enabled());
            EXPECT_TRUE(root->Items(4)->Checked());
            EXPECT_EQ(root->Tag, 0) << "the parameter number";
            Key(OS_VK_ESCAPE);
        }});
    }
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(WheelMenu, NoHostEntriesLeaveResetAloneWithTheSeparatorHidden) {
    RecordingHost host;
    PlugSlots p = Open(host);
    RightClickSwitch({[&] {
        EXPECT_EQ(VisibleCaptions(), std::vector<std::u16string>{u"&Reset"});
        // The hidden separator still counts as an item of the window.
        EXPECT_EQ(Top()->ItemCount(), 2);
        Key(OS_VK_ESCAPE);
    }});
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(WheelMenu, ChoosingAHostEntrySendsTheCommandRequestAfterTheLoopHasEnded) {
    RecordingHost host;
    host.menu = {{"Learn", 0}, {"Locked", HME_DISABLED}, {"Automated", 0}};
    PlugSlots p = Open(host);
    // Starts at -1 so that a close handler that never ran can't pass for one that saw no commands.
    int commandsAtClose = -1;
    SynthResModule()->WheelMenu->OnCloseMenu = [&](TObject*) { commandsAtClose = host.Count(HM_MENU_COMMAND); };
    // Down: Reset, Learn, then Automated (the disabled entry and the separator are passed over).
    RightClickSwitch({[] { Key(OS_VK_DOWN); }, [] { Key(OS_VK_DOWN); }, [] { Key(OS_VK_DOWN); },
                      [&] {
                          EXPECT_EQ(Top()->HighlightIndex(), 4);
                          Key(OS_VK_RETURN);
                      }});
    // The handler refers to this test's locals and the menu outlives them, so it must be removed
    // here.
    SynthResModule()->WheelMenu->OnCloseMenu = nullptr;
    drive::Pump();
    EXPECT_EQ(commandsAtClose, 0) << "nothing is sent while the loop runs";
    ASSERT_EQ(host.Count(HM_MENU_COMMAND), 1);
    auto it = std::find_if(host.calls.begin(), host.calls.end(),
                           [](const HostCall& h) { return h.kind == HostCall::Request && h.id == HM_MENU_COMMAND; });
    EXPECT_EQ(it->index, 0) << "the parameter";
    // Menu index 4 less the two items ahead of the host's entries gives 2, and the disabled entry
    // is counted.
    EXPECT_EQ(it->value, 2) << "the entry's number in the host's list";
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(WheelMenu, NavigationMessageAnswersZeroWithoutAMenuAndPressesKeysWithOne) {
    RecordingHost host;
    host.menu = {{"Learn", 0}, {"Automated", 0}};
    PlugSlots p = Open(host);
    for (int32_t code : {0, 1, 3, 7, 10, 11, 13, 14, 40, 41, 42, 43})
        EXPECT_EQ(p.Message(PM_NAVIGATE, code, 1), 0) << "no menu open, code " << code;
    // Each case starts from the highlight the one before it left, so the order matters. For
    // example, code 0 with 1 moves from no highlight to item 0, with -1 it wraps back to 3, and
    // code 1 with 1 then wraps forward to 0. Code 99 is unknown: it answers 0 and leaves the
    // highlight at 3.
    struct Case {
        int32_t code;
        VpWord value;
        VpWord answer;
        int32_t highlight;
    };
    // Items: &Reset (0), separator (1), Learn (2), Automated (3).
    const Case cases[] = {
        {0, 1, 1, 0},   {0, -1, 1, 3},  {1, 1, 1, 0},   {1, -1, 1, 3},  {3, 1, 1, 0},  {3, -1, 1, 3},  {7, 1, 1, 0},
        {7, -1, 1, 3},  {7, 0, 1, 3},   {13, 1, 1, 2},  {13, -1, 1, 2}, {14, 1, 1, 3}, {14, -1, 1, 3}, {40, 1, 1, 2},
        {41, 1, 1, 3},  {41, -1, 1, 3}, {42, 1, 1, 3},  {42, -1, 1, 3}, {43, 1, 1, 3}, {43, -1, 1, 3}, {10, 0, 1, 3},
        {10, -1, 1, 3}, {11, 0, 1, 3},  {11, -1, 1, 3}, {99, 1, 0, 3},
    };
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases)
        steps.push_back([&p, c] {
            EXPECT_EQ(p.Message(PM_NAVIGATE, c.code, c.value), c.answer) << c.code << " " << c.value;
            EXPECT_EQ(Top()->HighlightIndex(), c.highlight) << c.code << " " << c.value;
        });
    // Code 11 closes the menu only with value 1; the cases above send it 0 and -1, which are
    // answered with 1 but leave the menu open.
    steps.push_back([&p] { EXPECT_EQ(p.Message(PM_NAVIGATE, 11, 1), 1) << "Escape closes the menu"; });
    RightClickSwitch(steps);
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(WheelMenu, EditorDiscardedWhileItsMenuIsOpen) {
    RecordingHost host;
    host.menu = {{"Learn", 0}};
    PlugSlots p = Open(host);
    RightClickSwitch({[&] {
        ASSERT_TRUE(IsMenuOpen());
        // Called from inside the menu's loop, which still has to unwind through the editor's code
        // after this returns.
        p.Discard();
        EXPECT_FALSE(IsMenuOpen()) << "the menu closes with its instance";
        EXPECT_EQ(EditorsAwaitingRelease(), 1) << "the editor waits for its code below the loop to return";
    }});
    drive::Pump();
    EXPECT_EQ(EditorsAwaitingRelease(), 0) << "released once its code had returned";
    // The shared menu outlives the editor, so it must not go on pointing at the released switch.
    EXPECT_EQ(SynthResModule()->WheelMenu->PopupComponent, nullptr);
}

TEST_F(WheelMenu, HostWindowDestroyedWhileTheMenuIsOpen) {
    RecordingHost host;
    PlugSlots p = Open(host);
    RightClickSwitch({[&] {
                          OsDestroyWindow(window_);
                          // Cleared so that TearDown doesn't destroy the window a second time.
                          window_ = nullptr;
                      },
                      [&] {
                          // No focus window is left for keys; the host's navigation still reaches the menu.
                          EXPECT_EQ(p.Message(PM_NAVIGATE, 14, 1), 1);
                          EXPECT_EQ(p.Message(PM_NAVIGATE, 11, 1), 1);
                      }});
    drive::Pump();
    // The instance outlives its host window, so it must still take a detach and a discard
    // afterwards.
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

} // namespace
