// The plug-in base's editor services over a small test editor: the list of
// shown editors and the timer steps, hint routing between two editors, the
// host's 24-bit snapshot and popup navigation.
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "controls/menu_hooks.h"
#include "controls/no_paint_selector.h"
#include "controls/paint_root.h"
#include "controls/quick_win_control.h"
#include "dsp/library_location.h"
#include "framework/app_fixture.h"
#include "framework/application.h"
#include "framework/form.h"
#include "gfx/dib.h"
#include "platform/input.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "plug/editor_services.h"
#include "plug/native_plug.h"
#include "support/plug_fixture.h"
#include "support/registry_fixture.h"
#include "support/window_system.h"
#include "text/font_cache.h"
#include "ui/anim_timer.h"

namespace {

// Row y of the editor is coloured red = 4 y, green 0x22, blue 0x11.
uint32_t RowColour(int32_t y) { return 0xFF000000u | uint32_t(4 * y) << 16 | 0x2211u; }

class RowPanel : public TQuickCustomControl {
public:
    explicit RowPanel(TComponent* Owner) : TQuickCustomControl(Owner) {}
    bool FailPaint = false;
    void Paint() override {
        if (FailPaint) throw std::runtime_error("paint failed");
        if (TDIB* d = QuickCanvas()->DIB)
            for (int32_t y = 0; y < Height(); ++y) d->FillRect(TRect{0, y, Width(), y + 1}, RowColour(y));
    }
};

// A borderless 170 x 55 form whose panel is the editor; parenting is left
// out (the host windows here are not real): the panel's window is answered.
class TTestEditorForm : public TForm, public IPlugEditorForm {
public:
    explicit TTestEditorForm(int32_t left) : TForm(nullptr) {
        SetBorderStyle(TFormBorderStyle::bsNone);
        SetBounds(left, 40, 170, 55);
        Panel = new RowPanel(this);
        Panel->SetBounds(0, 0, 170, 55);
        Panel->Hint = u"short|long hint " + std::u16string(1, char16_t(u'0' + left / 200));
        Panel->SetParent(this);
        SetPaintRoot(Panel, true);
        Show();
    }
    VpWord SetEditorParentWindow(VpWord) override { return reinterpret_cast<VpWord>(Panel->Handle()); }
    RowPanel* Panel;
};

class TEditorPlug : public TNativeVeltoPlug {
public:
    TEditorPlug(THostLink* host, int32_t left) : TNativeVeltoPlug(host, 1) {
        auto form = std::make_unique<TTestEditorForm>(left);
        Form = form.get();
        EditorForm = std::move(form);
    }
    VpWord HandleMessage(int32_t id, int32_t index, VpWord value) override {
        if (VpWord r = TNativeVeltoPlug::HandleMessage(id, index, value)) return r;
        if (id == PM_EDITOR) Object().EditorWindow = EditorForm->SetEditorParentWindow(value);
        return 0;
    }
    void EditorTick() override { ++Ticks; }
    void TransferState(IStream*, bool) override {}
    void NameOf(int32_t, int32_t, int32_t, char*) override {}
    int32_t AccessParam(int32_t, int32_t value, int32_t) override { return value; }
    void ProcessBlock(const float*, float*, int32_t) override {}
    TTestEditorForm* Form;
    int Ticks = 0;
};

class EditorServices : public velto::test::PlugFixture {
protected:
    static void SetUpTestSuite() {
        velto::test::ResetRegistry();
        ResolveFolders();
        BindFontCache();
    }
    void SetUp() override {
        PlugFixture::SetUp();
        ASSERT_NE(FontCache().AcquireSharedAnimTimer, nullptr);
        InitAnimTimer();
        OsUseTestClock(true, 5000);
        OsResetInput();
        OsDesktopReset();
    }
    void TearDown() override {
        plugs.clear();
        apptest::Pump();
        OsResetInput();
        OsUseTestClock(false, 0);
        PlugFixture::TearDown();
    }
    TEditorPlug* Make(velto::test::RecordingHost& host, int32_t left) {
        plugs.push_back(std::make_unique<TEditorPlug>(host.Link(), left));
        return plugs.back().get();
    }
    std::vector<std::unique_ptr<TEditorPlug>> plugs;
};

TEST_F(EditorServices, ShowingTwiceKeepsOneEntryAndHidingTheLastStopsHintTracking) {
    // The editor tick runs on the font cache's clock, which must reach this
    // program's loop: virtual time where there is some, else real time.
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_PROCESS_WIDE);
    velto::test::RecordingHost host;
    TEditorPlug* a = Make(host, 0);
    TPlugHelper* helper = PlugHelper();
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    EXPECT_EQ(helper->OpenEditors.Count, 1);
    EXPECT_EQ(a->Ticks, 0) << "registration runs no step at once";
    ASSERT_NE(SharedAnimTimerIfAcquired(), nullptr);
    if (OsIsTestClock()) {
        OsAdvanceTestClock(100);
        apptest::Pump();
    } else {
        // The real clock: the frame clock's thread timer fires from this loop.
        for (const uint64_t end = OsGetTickCount64() + 2000; a->Ticks == 0 && OsGetTickCount64() < end;) {
            apptest::Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_GT(a->Ticks, 0) << "the timer does not step a shown editor";
    a->HandleMessage(PM_EDITOR, 0, 0);
    EXPECT_EQ(helper->OpenEditors.Count, 0);
    // UnregisterAnimObject answers whether anything of the object was there.
    EXPECT_FALSE(UnregisterAnimObject(a)) << "hiding left the editor tick registered";
    EXPECT_FALSE(UnregisterAnimObject(helper)) << "hiding the last editor left hint tracking on";
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    EXPECT_TRUE(UnregisterAnimObject(a)) << "showing again registered no tick";
    EXPECT_TRUE(UnregisterAnimObject(helper)) << "showing again started no hint tracking";
}

TEST_F(EditorServices, TickWhileHiddenKeepsTheTickAndDiscardDropsIt) {
    velto::test::RecordingHost host;
    TEditorPlug* a = Make(host, 0);
    TEditorPlug* b = Make(host, 200);
    for (TEditorPlug* p : {a, b}) {
        p->TickWhileHidden = true;
        p->HandleMessage(PM_EDITOR, 0, 0x5000);
        p->HandleMessage(PM_EDITOR, 0, 0);
    }
    EXPECT_EQ(PlugHelper()->OpenEditors.Count, 0);
    EXPECT_TRUE(UnregisterAnimObject(b)) << "TickWhileHidden did not keep the tick";
    void* gone = a;
    plugs.erase(plugs.begin()); // Discard of a
    EXPECT_FALSE(UnregisterAnimObject(gone)) << "Discard left a step of the instance on the timer";
}

TEST_F(EditorServices, HintsGoToTheEditorUnderTheMouseElseToTheOneShownFirst) {
    velto::test::RecordingHost hostA, hostB;
    TEditorPlug* a = Make(hostA, 0);
    TEditorPlug* b = Make(hostB, 400);
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    b->HandleMessage(PM_EDITOR, 0, 0x5001);
    TPoint inB = b->Form->Panel->ClientToScreen(TPoint{10, 10});
    OsInjectMouseMove(inB.X, inB.Y);
    TrackHint();
    ASSERT_EQ(hostB.Hints().size(), 1u);
    EXPECT_EQ(hostB.Hints()[0], "long hint 2") << "the long part after the first bar";
    EXPECT_TRUE(hostA.Hints().empty());
    // A hint control in neither editor: the first shown gets it.
    TForm other(nullptr);
    other.SetBorderStyle(TFormBorderStyle::bsNone);
    other.SetBounds(0, 300, 50, 50);
    other.Hint = u"no bar";
    other.Show();
    Application->SetHintControl(&other);
    Application->SetHint(u"no bar");
    ASSERT_EQ(hostA.Hints().size(), 1u);
    EXPECT_EQ(hostA.Hints()[0], "no bar");
    EXPECT_EQ(hostB.Hints().size(), 1u);
    // Owned by nobody but inside B's editor window: B's.
    RowPanel inner(nullptr);
    inner.SetBounds(5, 5, 20, 20);
    inner.SetParent(b->Form->Panel);
    inner.HandleNeeded();
    Application->SetHintControl(&inner);
    Application->SetHint(u"x|inner");
    ASSERT_EQ(hostB.Hints().size(), 2u);
    EXPECT_EQ(hostB.Hints()[1], "inner");
    EXPECT_EQ(hostA.Hints().size(), 1u);
    Application->SetHintControl(nullptr);
}

// Discard of an editor that is still shown, with the hint tracker over its
// panel and another editor open: the application must not keep pointing
// into the freed panel.
TEST_F(EditorServices, HintControlIsClearedWhenTheControlItNamesGoes) {
    velto::test::RecordingHost hostA, hostB;
    TEditorPlug* a = Make(hostA, 0);
    TEditorPlug* b = Make(hostB, 400);
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    b->HandleMessage(PM_EDITOR, 0, 0x5001);
    TPoint inA = a->Form->Panel->ClientToScreen(TPoint{10, 10});
    OsInjectMouseMove(inA.X, inA.Y);
    TrackHint();
    ASSERT_EQ(Application->HintControl(), a->Form->Panel);
    plugs.erase(plugs.begin()); // Discard of a, shown
    EXPECT_EQ(Application->HintControl(), nullptr);
    Application->SetHint(u"|after"); // raising the hint event routes without it
    ASSERT_FALSE(hostB.Hints().empty());
    EXPECT_EQ(hostB.Hints().back(), "after") << "the only open editor";
}

// The plug-in base configures the framework's application itself (there is
// no second one), so what the toolkit's controls tell it reaches the host.
TEST_F(EditorServices, HandshakeConfiguresTheOneApplicationAndCellHintsReachTheHost) {
    velto::test::RecordingHost hostA, hostB;
    TEditorPlug* a = Make(hostA, 0);
    TEditorPlug* b = Make(hostB, 400);
    EXPECT_EQ(Application->Handle(), reinterpret_cast<OsHWND>(hostB.Link()->AppWindow));
    EXPECT_FALSE(Application->MouseIdleTracking);
    EXPECT_TRUE(Application->MainFormOnTaskBar);
    ASSERT_NE(Application->MainWindowQuery, nullptr);
    EXPECT_EQ(Application->MainWindowQuery(), reinterpret_cast<OsHWND>(hostA.mainWindow));
    auto* s = new TNoPaintSelector(b->Form);
    s->SetBounds(10, 10, 80, 20);
    s->SetNumCols(4);
    s->SetNumRows(1);
    s->Hint = u"Mode";
    for (auto h : {u"A", u"B", u"C|Gamma", u"D"}) s->Hints().Add(h);
    s->SetParent(b->Form->Panel);
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    b->HandleMessage(PM_EDITOR, 0, 0x5001);
    apptest::Pump();
    TPoint cell = s->ClientToScreen(TPoint{5, 5});
    OsInjectMouseMove(cell.X + 30, cell.Y);
    apptest::Pump();
    ASSERT_FALSE(hostB.Hints().empty()) << "the selector's cell hint did not reach the host";
    EXPECT_EQ(hostB.Hints().back(), "Mode: B");
    OsInjectMouseMove(cell.X + 50, cell.Y);
    apptest::Pump();
    EXPECT_EQ(hostB.Hints().back(), "Gamma");
    EXPECT_TRUE(hostA.Hints().empty());
}

TEST_F(EditorServices, SnapshotIntoASmallerBufferIsClippedAndBottomRowFirst) {
    velto::test::RecordingHost host;
    TEditorPlug* a = Make(host, 0);
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    std::vector<uint8_t> buffer(100 * 100 * 3, 0xEE);
    TEditorSnapshot shot{};
    shot.PixelBuffer = reinterpret_cast<VpWord>(buffer.data());
    shot.BufferWidth = 100;
    shot.BufferHeight = 100;
    a->HandleMessage(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot));
    EXPECT_TRUE(a->SnapshotTaken);
    EXPECT_EQ(shot.ShownWidth, 100);
    EXPECT_EQ(shot.ShownHeight, 55);
    for (int32_t row = 0; row < 55; ++row) {
        int32_t y = 54 - row; // memory row 0 is the editor's bottom row
        for (int32_t x : {0, 50, 99}) {
            const uint8_t* p = &buffer[size_t(row) * 300 + size_t(x) * 3];
            ASSERT_EQ(p[0], 0x11) << row << "," << x;
            ASSERT_EQ(p[1], 0x22) << row << "," << x;
            ASSERT_EQ(p[2], uint8_t(4 * y)) << "row " << row << " is not editor row " << y;
        }
    }
    EXPECT_EQ(buffer[55 * 300], 0xEE) << "wrote past 55 rows of 300 bytes";
}

TEST_F(EditorServices, SnapshotChangesNothingWhenAlreadyShownOrWithoutEditorWindow) {
    velto::test::RecordingHost host;
    TEditorPlug* a = Make(host, 0);
    std::vector<uint8_t> buffer(200 * 60 * 3, 0xEE);
    struct Case {
        bool shown;
        int32_t shownWidth;
    } cases[] = {{false, 0}, {true, 7}};
    for (const Case& c : cases) {
        if (c.shown) a->HandleMessage(PM_EDITOR, 0, 0x5000);
        TEditorSnapshot shot{reinterpret_cast<VpWord>(buffer.data()), 200, 60, 0, c.shownWidth, 0};
        a->HandleMessage(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot));
        EXPECT_FALSE(a->SnapshotTaken) << c.shown;
        EXPECT_EQ(shot.ShownWidth, c.shownWidth);
        EXPECT_EQ(shot.ShownHeight, 0);
        EXPECT_EQ(buffer[0], 0xEE);
    }
}

// The host reads the shown size back as what was drawn: it is written only
// once the picture is in its buffer.
TEST_F(EditorServices, SnapshotReportsOnlyWhatItDrew) {
    velto::test::RecordingHost host;
    TEditorPlug* a = Make(host, 0);
    a->HandleMessage(PM_EDITOR, 0, 0x5000);
    std::vector<uint8_t> buffer(200 * 60 * 3, 0xEE);
    const VpWord pixels = reinterpret_cast<VpWord>(buffer.data());
    struct Case {
        const char* what;
        VpWord buffer;
        int32_t width, height;
        bool failPaint;
    } cases[] = {
        {"negative width", pixels, -5, 10, false}, {"negative height", pixels, 100, -3, false},
        {"zero width", pixels, 0, 50, false},      {"zero height", pixels, 100, 0, false},
        {"no buffer", 0, 100, 50, false},          {"paint fails", pixels, 100, 50, true},
    };
    for (const Case& c : cases) {
        a->Form->Panel->FailPaint = c.failPaint;
        TEditorSnapshot shot{c.buffer, c.width, c.height, 0, 0, 0};
        if (c.failPaint)
            EXPECT_ANY_THROW(a->HandleMessage(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot))) << c.what;
        else
            a->HandleMessage(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot));
        EXPECT_EQ(shot.ShownWidth, 0) << c.what;
        EXPECT_EQ(shot.ShownHeight, 0) << c.what;
        EXPECT_EQ(buffer[0], 0xEE) << c.what;
    }
    a->Form->Panel->FailPaint = false;
}

TEST_F(EditorServices, NavigateAnswersZeroWithoutMenuAndTheMenuAnswerWithOne) {
    velto::test::RecordingHost host;
    TEditorPlug* a = Make(host, 0);
    EXPECT_EQ(a->HandleMessage(PM_NAVIGATE, 3, 9), 0u);
    static int32_t gotCode = -1;
    auto saved = QuickControlHooks;
    QuickControlHooks.MenuIsOpen = [] { return true; };
    PopupHostCommand = [](int32_t code, VpWord) -> VpWord {
        gotCode = code;
        return 1;
    };
    EXPECT_EQ(a->HandleMessage(PM_NAVIGATE, 3, 9), 1u);
    EXPECT_EQ(gotCode, 3);
    QuickControlHooks.MenuIsOpen = [] { return false; };
    EXPECT_EQ(a->HandleMessage(PM_NAVIGATE, 4, 9), 0u) << "no menu open, yet it was asked";
    QuickControlHooks = saved;
    PopupHostCommand = nullptr;
}

} // namespace
