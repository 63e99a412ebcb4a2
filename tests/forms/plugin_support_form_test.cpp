// The plug-in editor's form base over the headless desktop: the panel moved
// between host windows and back into its form with the same window, keys
// nobody consumed reaching the host, focus handed to the foreign parent, and
// the form's own settings.
#include <memory>
#include <vector>

#include "controls/paint_root.h"
#include "forms/plugin_support_form.h"
#include "forms/wp_control.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "support/signal_library_env.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

std::vector<uint32_t>& HostKeys() {
    static std::vector<uint32_t> k;
    return k;
}
OsLRESULT VELTO_CALL HostProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_KEYDOWN || m == OS_WM_KEYUP) HostKeys().push_back(m << 16 | uint32_t(wp));
    return OsDefWindowProc(w, m, wp, lp);
}
OsHWND MakeHost(int32_t x, int32_t y) {
    static bool registered = false;
    if (!registered) {
        OsWndClass wc{};
        wc.className = u"PluginFormTestHost";
        wc.proc = HostProc;
        OsRegisterClass(&wc);
        registered = true;
    }
    return OsCreateWindowEx(0, u"PluginFormTestHost", u"host", OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, x, y, 300, 200,
                            nullptr, nullptr);
}

// An editor as the effect builds one: a hidden support form with a panel as its client.
class Editor : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        HostKeys().clear();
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
    EXPECT_EQ(OsWindowFromPoint(OsPoint{700 + 20, 100 + 20}), panelWindow) << "on screen inside B";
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
    EXPECT_EQ(OsWindowFromPoint(OsPoint{700 + 20, 100 + 20}), panelWindow) << "on screen inside B";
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
    ASSERT_EQ(HostKeys().size(), 2u);
    EXPECT_EQ(HostKeys()[0], OS_WM_KEYDOWN << 16 | 'Q');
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

TEST_F(Editor, PaintFillsTheClientWithTheFormColour) {
    form->SetColor(TColor(0x0000FF00));
    panel->Hide();
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(10 + 100, 10 + 30), 0xFF00FF00u);
}

} // namespace
