// The plug-in editor's form base over the headless desktop: the panel moved
// between host windows and back into its form with the same window, keys
// nobody consumed reaching the host, focus handed to the foreign parent, and
// the form's own settings.
#include <memory>
#include <vector>

#include "controls/paint_root.h"
#include "controls/quick_graphic_control.h"
#include "forms/plugin_support_form.h"
#include "forms/wp_control.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "support/host_window.h"
#include "support/signal_library_env.h"
#include "support/wheel_chip.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

// The keys that reached the host window, as message << 16 | key.
std::vector<uint32_t> HostKeyCodes() {
    std::vector<uint32_t> codes;
    for (const velto::test::HostKey& k : velto::test::HostKeys()) codes.push_back(k.Message << 16 | uint32_t(k.Key));
    return codes;
}
OsHWND MakeHost(int32_t x, int32_t y) { return velto::test::MakeHostWindow(x, y, 300, 200); }
// A point of host's client area on the screen: a host window made with style
// 0 is an overlapped one, which may carry a caption and a frame around it.
OsPoint ClientPoint(OsHWND host, int32_t x, int32_t y) {
    OsPoint p{x, y};
    OsClientToScreen(host, &p);
    return p;
}

// An editor as the effect builds one: a hidden support form with a panel as its client.
class Editor : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        velto::test::HostKeys().clear();
        form = std::make_unique<TPluginSupportForm>(nullptr);
        form->SetBounds(10, 10, 170, 55);
        panel = new TWPControlForm(form.get());
        panel->SetBounds(0, 0, 170, 55);
        panel->SetParent(form.get());
        panel->TabStop = true;
        panel->HandleNeeded();
    }
    void TearDown() override {
        form.reset();
        for (OsHWND h : hosts) OsDestroyWindow(h);
        AppTest::TearDown();
    }
    OsHWND Host(int32_t x, int32_t y) {
        hosts.push_back(MakeHost(x, y));
        return hosts.back();
    }
    std::unique_ptr<TPluginSupportForm> form;
    TWPControlForm* panel = nullptr;
    std::vector<OsHWND> hosts;
};

TEST_F(Editor, PanelMovesFromHostWindowAToBAndIsVisible) {
    OsHWND a = Host(300, 100), b = Host(700, 100);
    SetEditorParentWindow(panel, a);
    Pump();
    OsHWND panelWindow = panel->Handle();
    EXPECT_EQ(OsGetParent(panelWindow), a);
    EXPECT_TRUE(OsIsWindowVisible(panelWindow));
    SetEditorParentWindow(panel, b);
    Pump();
    EXPECT_EQ(panel->Handle(), panelWindow) << "the same window moves";
    EXPECT_EQ(OsGetParent(panelWindow), b);
    EXPECT_FALSE(OsIsChild(a, panelWindow));
    EXPECT_TRUE(OsIsWindowVisible(panelWindow));
    EXPECT_EQ(OsWindowFromPoint(ClientPoint(b, 20, 20)), panelWindow) << "on screen inside B";
}

TEST_F(Editor, HidingPutsThePanelBackIntoItsFormWithTheSameWindow) {
    OsHWND a = Host(300, 100);
    SetEditorParentWindow(panel, a);
    Pump();
    OsHWND panelWindow = panel->Handle();
    SetEditorParent(panel, nullptr, form.get());
    Pump();
    EXPECT_EQ(panel->Handle(), panelWindow);
    EXPECT_EQ(OsGetParent(panelWindow), form->Handle());
    EXPECT_FALSE(OsIsChild(a, panelWindow));
}

TEST_F(Editor, NoWindowHidesThePanelAndLeavesItWithoutParentWindow) {
    OsHWND a = Host(300, 100);
    SetEditorParentWindow(panel, a);
    Pump();
    SetEditorParentWindow(panel, nullptr);
    Pump();
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(panel->ParentWindow(), nullptr);
    EXPECT_FALSE(OsIsChild(a, panel->Handle()));
}

// Hosts destroy their plug-in window before (or without) hiding the editor:
// the panel's window goes with it, and the panel must come back in the next
// window the host offers.
TEST_F(Editor, HostDestroyingWindowABeforeHidingLeavesThePanelShowableInB) {
    OsHWND a = Host(300, 100), b = Host(700, 100);
    ASSERT_TRUE(SetEditorParentWindow(panel, a));
    Pump();
    OsDestroyWindow(a);
    hosts.erase(hosts.begin());
    EXPECT_FALSE(panel->HandleAllocated()) << "the framework forgets the dead window";
    EXPECT_EQ(panel->ParentWindow(), nullptr) << "and the dead parent";
    ASSERT_TRUE(SetEditorParentWindow(panel, b));
    Pump();
    OsHWND panelWindow = panel->Handle();
    EXPECT_EQ(OsGetParent(panelWindow), b);
    EXPECT_TRUE(OsIsWindowVisible(panelWindow));
    EXPECT_EQ(OsWindowFromPoint(ClientPoint(b, 20, 20)), panelWindow) << "on screen inside B";
}

TEST_F(Editor, PanelParentedIntoItsFormByHandleSurvivesTheFormsWindowBeingRecreated) {
    OsHWND b = Host(700, 100);
    SetEditorParent(panel, nullptr, form.get());
    Pump();
    form->RecreateWnd(); // the panel's window went with the form's old one
    Pump();
    EXPECT_FALSE(panel->HandleAllocated());
    SetEditorParent(panel, nullptr, form.get());
    EXPECT_EQ(OsGetParent(panel->Handle()), form->Handle()) << "back into the new window";
    ASSERT_TRUE(SetEditorParentWindow(panel, b));
    Pump();
    EXPECT_EQ(OsGetParent(panel->Handle()), b);
    EXPECT_TRUE(OsIsWindowVisible(panel->Handle()));
}

TEST_F(Editor, StaleHostHandleFailsCleanlyAndKeepsThePanelsWindow) {
    OsHWND a = Host(300, 100), b = Host(700, 100);
    OsHWND stale = Host(500, 100);
    OsDestroyWindow(stale);
    hosts.pop_back();
    OsHWND panelWindow = panel->Handle();
    EXPECT_FALSE(SetEditorParentWindow(panel, stale)) << "before any show";
    EXPECT_EQ(panel->Handle(), panelWindow) << "what the editor reports stays the panel's window";
    EXPECT_EQ(OsGetParent(panelWindow), form->Handle());
    ASSERT_TRUE(SetEditorParentWindow(panel, a));
    Pump();
    panelWindow = panel->Handle(); // leaving the form's children made a new one
    EXPECT_FALSE(SetEditorParentWindow(panel, stale)) << "while shown in A";
    EXPECT_EQ(panel->Handle(), panelWindow);
    EXPECT_EQ(OsGetParent(panelWindow), a) << "left where it was";
    ASSERT_TRUE(SetEditorParentWindow(panel, b)) << "still showable";
    Pump();
    EXPECT_EQ(panel->Handle(), panelWindow);
    EXPECT_EQ(OsGetParent(panelWindow), b);
    EXPECT_TRUE(OsIsWindowVisible(panelWindow));
}

TEST_F(Editor, KeyNoToolkitControlConsumesReachesTheHostWindow) {
    OsHWND a = Host(300, 100);
    SetEditorParentWindow(panel, a);
    Pump();
    OsSetFocus(panel->Handle());
    TypeKey('Q');
    ASSERT_EQ(HostKeyCodes().size(), 2u);
    EXPECT_EQ(HostKeyCodes()[0], OS_WM_KEYDOWN << 16 | 'Q');
}

TEST_F(Editor, FocusingAFormInsideAForeignWindowWithNothingToFocusFocusesThatWindow) {
    OsHWND a = Host(300, 100);
    auto f = std::make_unique<TPluginSupportForm>(nullptr);
    f->SetBounds(0, 0, 100, 40);
    f->SetParentWindow(a);
    f->Show();
    Pump();
    OsSetFocus(nullptr);
    f->SetFocus();
    EXPECT_EQ(OsGetFocus(), a);
}

TEST_F(Editor, SupportFormIsBorderlessUnscaledAndMayBePlacedAnywhere) {
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_FALSE(form->Scaled);
    EXPECT_FALSE(form->ScreenSnap);
    EXPECT_EQ(form->PixelsPerInch, 96);
    EXPECT_EQ(form->MinMax().Left, 0);
    EXPECT_GE(form->MinMax().Right, 8192);
    form->Show();
    Pump();
    form->SetBounds(-5000, -5000, 170, 55);
    EXPECT_EQ(form->Left(), -5000) << "not kept reachable";
}

using velto::test::WheelChip;

// The support form routes the wheel as the panel form does (one routing
// piece serves both): to the control under the pointer, else once to its
// own wheel event, and nowhere while the mouse is captured.
TEST_F(Editor, SupportFormWheelGoesToTheControlUnderThePointerElseToTheFormOnce) {
    panel->Hide();
    auto* chip = new WheelChip(form.get());
    chip->SetBounds(10, 10, 40, 30);
    chip->SetParent(form.get());
    int formWheels = 0;
    form->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& handled) {
        ++formWheels;
        handled = true;
    };
    form->Show();
    Pump();
    WheelAt(form.get(), 20, 20, 120);
    EXPECT_EQ(chip->wheels, 1);
    EXPECT_EQ(formWheels, 0);
    WheelAt(form.get(), 150, 40, -120);
    EXPECT_EQ(chip->wheels, 1);
    EXPECT_EQ(formWheels, 1);
    SetCaptureControl(form.get());
    WheelAt(form.get(), 20, 20, 120);
    SetCaptureControl(nullptr);
    EXPECT_EQ(chip->wheels, 1) << "captured: swallowed";
    EXPECT_EQ(formWheels, 1);
}

TEST_F(Editor, PaintFillsTheClientWithTheFormColour) {
    form->SetColor(TColor(0x0000FF00));
    panel->Hide();
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(10 + 100, 10 + 30), 0xFF00FF00u);
}

} // namespace
