// The effect's editor in-process: the library's own load sequence with the
// real companions, instances made through the export and driven through
// their slot table by a recording host, windows on the headless desktop.
#include <gtest/gtest.h>

#include <vector>

#include "effect/create_instance.h"
#include "effect/load_sequence.h"
#include "effect/switchable_effect.h"
#include "effect/synth_res_module.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "plug/plug_helper.h"
#include "support/drive.h"
#include "support/effect_library_suite.h"
#include "support/png_golden.h"
#include "support/recording_host.h"
#include "support/registry_fixture.h"
#include "text/quick_font.h"

namespace {

using velto::test::HostCall;
using velto::test::PlugSlots;
using velto::test::RecordingHost;

// Checks the effect's editor as a host meets it: its component tree, how switches bind to
// parameters, where its panel's window lives, what a click sends, and the bytes of a snapshot. The
// library starts once for the suite, while each test makes its own instance with Make. A test
// drives that instance through its slot table and uses Cpp to reach the C++ object behind the same
// instance for checks the slots can't answer. Tests that show the panel send PM_EDITOR with a null
// window and then discard, because TearDown destroys the host windows only after the test body has
// ended.
class SynthEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() { velto::test::StartEffectLibrary(u"SynthEditorTestHost"); }
    static void TearDownTestSuite() { velto::test::StopEffectLibrary(u"SynthEditorTestHost"); }
    // The list still holds handles a test has destroyed itself, such as `gone`, so the destroy
    // result is not checked. The pump then handles what destruction left queued, before the next
    // test starts.
    void TearDown() override {
        for (OsHWND w : windows_) OsDestroyWindow(w);
        drive::Pump();
    }

    // The instance is given the host's link, so the RecordingHost has to outlive it; tests declare
    // the host first. A null instance is reported with EXPECT because ASSERT can't be used in a
    // function that returns a value, so the test continues after the failure.
    PlugSlots Make(RecordingHost& host, VpWord tag = 0x15) {
        TVeltoPlugObject* o = CreatePlugInstance(host.Link(), tag);
        EXPECT_NE(nullptr, o);
        return PlugSlots{o};
    }
    // The cast is unchecked: it holds only because Make's instances are TTestPlug objects.
    static TTestPlug* Cpp(PlugSlots p) { return static_cast<TTestPlug*>(TVeltoPlug::FromBinary(p.o)); }
    // A borderless window of the panel's own size, 170 by 55, so a click position in the host
    // window is also a position in the panel. The handle is recorded for TearDown.
    OsHWND HostWindow(int32_t x = 0, int32_t y = 0) {
        OsHWND w = OsCreateWindowEx(0, u"SynthEditorTestHost", u"host", OS_WS_POPUP | OS_WS_VISIBLE, x, y, 170, 55,
                                    nullptr, nullptr);
        windows_.push_back(w);
        return w;
    }
    static OsHWND Panel(PlugSlots p) { return reinterpret_cast<OsHWND>(p.o->EditorWindow); }

    std::vector<OsHWND> windows_;
};

TEST_F(SynthEditor, NewEditorCarriesItsComponentTree) {
    RecordingHost host;
    PlugSlots p = Make(host);
    TSynthEditorForm* f = Cpp(p)->Editor();
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(Cpp(p), f->Plug);
    struct Placed {
        TControl* control;
        const char16_t* name;
        TWinControl* parent;
        int32_t left, top, width, height;
        TColor color;
    } tree[] = {
        {f->SynthPanel, u"SynthPanel", f, 0, 0, 170, 55, 3880753},
        {f->StatusBevel, u"StatusBevel", f->SynthPanel, 5, 5, 160, 45, 4604732},
        {f->X2Label, u"X2Label", f->SynthPanel, 59, 5, 106, 16, 5459268},
        {f->StatusCheckBox, u"StatusCheckBox", f->SynthPanel, 11, 14, 41, 28, f->StatusCheckBox->Color()},
    };
    for (const auto& c : tree) {
        SCOPED_TRACE(os::ToUtf8(c.name));
        ASSERT_NE(nullptr, c.control);
        EXPECT_EQ(c.name, c.control->Name);
        EXPECT_EQ(f, c.control->Owner()) << "the form owns every component";
        EXPECT_EQ(c.parent, c.control->Parent());
        // Positions are relative to the parent and compared as one rectangle: the bevel at 5, 5
        // with size 160 by 45 becomes {5, 5, 165, 50}.
        EXPECT_EQ((TRect{c.left, c.top, c.left + c.width, c.top + c.height}),
                  (TRect{c.control->Left(), c.control->Top(), c.control->Left() + c.control->Width(),
                         c.control->Top() + c.control->Height()}));
        EXPECT_EQ(c.color, c.control->Color());
    }
    // Bevel, label and switch; the panel itself is a child of the form.
    EXPECT_EQ(3, f->SynthPanel->ControlCount());
    EXPECT_TRUE(f->SynthPanel->QuickFlags() & qfNoFlicker);
    EXPECT_FALSE(f->SynthPanel->QuickFlags() & qfTransparent);
    EXPECT_EQ(TVectorBevelStyle::VB_PlainRounded, f->StatusBevel->Style());

    TQuickLabel* l = f->X2Label;
    EXPECT_EQ(u"STATUS", l->Caption());
    EXPECT_FALSE(l->Enabled()) << "the caption is drawn disabled";
    EXPECT_EQ(1, l->Tag);
    EXPECT_EQ(TQuickLabelStyle::QL_RoundedSubtle, l->Style());
    // The whole set is compared, so an extra option fails too, unlike the panel's flags above,
    // which are tested one bit at a time.
    EXPECT_EQ(loVCenter | loNoFlicker | loNoClicks | loNoMoveUp | loHCenter, l->Options());
    EXPECT_EQ("Arial", l->QuickFont().Name());
    EXPECT_EQ(9.0f, l->QuickFont().Height());
    EXPECT_EQ(0.5f, l->QuickFont().Weight());
    // This is 0.65 rounded to single precision and written out as a double; the literal 0.65 is a
    // different double and would not compare equal.
    EXPECT_EQ(0.6499999761581421, l->QuickFont().XSpacing);
    EXPECT_EQ(12038306, l->QuickFont().Color());

    TSwitchSelector* s = f->StatusCheckBox;
    EXPECT_EQ(0, s->Tag);
    EXPECT_EQ(u"|^b^aStatus", s->Hint);
    EXPECT_EQ(crHandPoint, s->Cursor());
    EXPECT_EQ(0, s->Min());
    EXPECT_EQ(1, s->Max());
    EXPECT_EQ(1, s->Value());
    EXPECT_EQ(1, s->DefaultValue());
    EXPECT_TRUE(s->Transparent());
    ASSERT_NE(nullptr, SynthResModule());
    EXPECT_EQ(SynthResModule()->WheelMenu, s->PopupMenu()) << "the shared wheel menu";
    EXPECT_EQ("P_SmallBold", s->QuickFont().Name());
    EXPECT_EQ(12828601, s->QuickFont().Color());
    EXPECT_EQ(TColor(1447446), s->BorderColor());
    // The count must hold before the captions are indexed. A caption's position is the switch's
    // value: 0 is Off, 1 is On.
    ASSERT_EQ(2, s->Captions().Count());
    EXPECT_EQ(u"Off", s->Captions().Get(0));
    EXPECT_EQ(u"On", s->Captions().Get(1));

    ASSERT_NE(nullptr, f->DrawTimer);
    EXPECT_EQ(25, f->DrawTimer->Interval());
    EXPECT_EQ(-1, f->DrawTimer->Resolution());
    EXPECT_TRUE(f->DrawTimer->NoOverflow);
    // No PM_EDITOR has been sent yet, so this is the timer's state in an editor that was never
    // shown.
    EXPECT_FALSE(f->DrawTimer->Enabled());
    EXPECT_FALSE(f->Visible()) << "the form itself is never shown";
    p.Discard();
}

// A control is bound when it is a selector, sits on the panel and has a Tag that indexes
// ParamCtrl. Each extra below breaks one of these conditions.
TEST_F(SynthEditor, OnlySelectorsWithAParameterTagBecomeParameterControls) {
    RecordingHost host;
    PlugSlots p = Make(host);
    TSynthEditorForm* f = Cpp(p)->Editor();
    EXPECT_EQ(f->StatusCheckBox, f->ParamCtrl[0]);
    // Selectors tagged outside the table, a selector off the panel, a
    // non-selector at index 0: none replaces the switch.
    struct Extra {
        intptr_t tag;
        bool onPanel;
    } extras[] = {{-1, true}, {5, true}, {0, false}};
    for (const auto& e : extras) {
        auto* other = new TSwitchSelector(f);
        other->Tag = e.tag;
        other->SetParent(e.onPanel ? static_cast<TWinControl*>(f->SynthPanel) : f);
    }
    // The label's Tag was 1; at 0 it competes with the switch for the same entry and must lose
    // because it is no selector.
    f->X2Label->Tag = 0;
    // Emptied first, so the entry found afterwards can only have been written by this FormCreate
    // call and not left from construction.
    f->ParamCtrl = {};
    f->FormCreate(f);
    EXPECT_EQ(f->StatusCheckBox, f->ParamCtrl[0]);
    p.Discard();
}

TEST_F(SynthEditor, PmEditorMovesThePanelAndEditorWindowAlwaysNamesIt) {
    RecordingHost host;
    PlugSlots p = Make(host);
    EXPECT_EQ(0, p.o->EditorWindow);
    const OsHWND a = HostWindow(), b = HostWindow(200, 0);
    const OsHWND gone = HostWindow(400, 0);
    OsDestroyWindow(gone);
    const OsHWND formWindow = Cpp(p)->Editor()->Handle();
    struct Step {
        OsHWND window;
        OsHWND parent; // where the panel ends up
        bool visible;
        int32_t shown; // editors listed as shown
    } steps[] = {
        {a, a, true, 1},
        {b, b, true, 1},
        {nullptr, formWindow, false, 0},
        {gone, formWindow, false, 0}, // destroyed: a hide
        {a, a, true, 1},
        {reinterpret_cast<OsHWND>(intptr_t(0x7A7A0)), formWindow, false, 0}, // never a window
        {a, a, true, 1},
    };
    // Taken after the first step, once the panel has been shown; the six later steps must all
    // report this same window.
    OsHWND panel = nullptr;
    for (const auto& s : steps) {
        // The answer is 0 for a show, a hide and a dead handle alike, so the outcome has to be
        // read from the windows themselves.
        EXPECT_EQ(0, p.Message(PM_EDITOR, 0, reinterpret_cast<VpWord>(s.window)));
        drive::Pump();
        if (!panel) panel = Panel(p);
        EXPECT_EQ(panel, Panel(p)) << "EditorWindow names the panel's window whether it shows or hides";
        EXPECT_EQ(s.parent, OsGetParent(Panel(p)));
        EXPECT_EQ(s.visible, OsIsWindowVisible(Panel(p)));
        // Going from a straight to b keeps the count at 1: a move doesn't list the editor twice.
        EXPECT_EQ(s.shown, PlugHelper()->OpenEditors.Count);
    }
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(SynthEditor, ClickNotifiesTheHostBeforeTheParameterThenPostsTheValueText) {
    RecordingHost host;
    PlugSlots p = Make(host);
    const OsHWND a = HostWindow();
    p.Message(PM_EDITOR, 0, reinterpret_cast<VpWord>(a));
    drive::Pump();
    // Drops whatever showing the editor sent, so the list starts with the click.
    host.calls.clear();
    // The switch starts at 11, 14 and is 41 by 28, so this point is 19, 6 inside it, in its upper
    // half.
    drive::Click(a, 30, 20); // the Off cell
    std::vector<HostCall> seen;
    // The hint tracker may post the hover hint on a slow machine (it runs on
    // the display's frames): that is the pointer's, not the click's.
    for (const auto& c : host.calls)
        if (c.kind != HostCall::Request && !(c.kind == HostCall::PostHintText && c.text == "^b^aStatus"))
            seen.push_back(c);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(HostCall::NotifyParamEdited, seen[0].kind);
    EXPECT_EQ(0, seen[0].id);
    // Matches the value read back below: the click moved the switch from 1 to 0.
    EXPECT_EQ(0, seen[0].index);
    EXPECT_EQ(HostCall::PostHintText, seen[1].kind);
    EXPECT_EQ("Off", seen[1].text);
    EXPECT_EQ(0, p.Param(0, 0, PF_GET));
    // The host moves it back: no notification, no hint.
    host.calls.clear();
    EXPECT_EQ(1, p.Param(0, 1, PF_SET | PF_UPDATE_CONTROL));
    drive::Pump();
    for (const auto& c : host.calls)
        EXPECT_TRUE(c.kind == HostCall::Request || (c.kind == HostCall::PostHintText && c.text == "^b^aStatus"))
            << "a host-side change sent " << c.text;
    EXPECT_EQ(1, Cpp(p)->Editor()->StatusCheckBox->Value());
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

TEST_F(SynthEditor, SnapshotIs170By55RowsOf510BytesBottomRowFirst) {
    RecordingHost host;
    PlugSlots p = Make(host);
    const OsHWND a = HostWindow();
    p.Message(PM_EDITOR, 0, reinterpret_cast<VpWord>(a));
    drive::Pump();
    // A row is 170 * 3 = 510 bytes with no padding to a multiple of four. The 16 bytes after the
    // 55 rows are a guard whose fill value shows any write past the end.
    std::vector<uint8_t> buffer(510 * 55 + 16, 0xA5);
    TEditorSnapshot shot{reinterpret_cast<VpWord>(buffer.data()), 170, 55, 0, 0, 0};
    p.Message(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot));
    EXPECT_EQ(170, shot.ShownWidth);
    EXPECT_EQ(55, shot.ShownHeight);
    for (size_t i = 510 * 55; i < buffer.size(); ++i) EXPECT_EQ(0xA5, buffer[i]) << "past the last row";
    // The golden image, top row first: memory row r is its row 54 - r.
    std::vector<uint32_t> golden;
    int w = 0, h = 0;
    ASSERT_TRUE(velto::test::ReadGoldenPng(velto::test::GoldenPath("editor-on-96"), &golden, &w, &h));
    ASSERT_EQ(170, w);
    ASSERT_EQ(55, h);
    // Differences are counted so that a wrong image gives one failure instead of up to 9350.
    int differ = 0;
    for (int r = 0; r < 55; ++r)
        for (int x = 0; x < 170; ++x) {
            const uint32_t g = golden[size_t(54 - r) * 170 + size_t(x)];
            const uint8_t* px = &buffer[size_t(r) * 510 + size_t(x) * 3];
            // The golden value holds blue in its low byte, then green, then red; its top byte is
            // not compared. For r = 1 and x = 1 the three bytes start at 510 + 3 = 513.
            differ += px[0] != uint8_t(g) || px[1] != uint8_t(g >> 8) || px[2] != uint8_t(g >> 16);
        }
    EXPECT_EQ(0, differ) << "pixels unlike the golden editor, blue first, bottom row first";
    p.Message(PM_EDITOR, 0, 0);
    p.Discard();
}

} // namespace
