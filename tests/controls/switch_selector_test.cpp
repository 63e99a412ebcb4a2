// Selector and switch: the value model, the cell grid, mouse, wheel and
// reset through injected input, hints, the highlight animation, and the
// effect editor's Off/On switch drawn on a test form (golden image).
#include <memory>
#include <vector>

#include "controls/no_paint_selector.h"
#include "controls/paint_root.h"
#include "controls/quick_win_control.h"
#include "controls/switch_selector.h"
#include "controls/vector_bevel.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "support/control_snapshot.h"
#include "support/png_golden.h"
#include "support/registry_fixture.h"
#include "support/signal_library_env.h"
#include "text/font_aliases.h"
#include "text/quick_font.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

// The editor's panel stand-in: a paint root that hands the wheel to the
// control under the pointer, as the panel forms do.
class Panel : public TQuickCustomControl {
public:
    explicit Panel(TComponent* Owner) : TQuickCustomControl(Owner) {}
    void Paint() override {
        if (TDIB* d = QuickCanvas()->DIB) d->FillRect(TRect{0, 0, Width(), Height()}, Px(uint32_t(Color())));
    }
    void WndProc(TMessage& m) override {
        if (m.Msg == OS_WM_MOUSEWHEEL && RouteWheel(this, m, false)) {
            m.Result = 1;
            return;
        }
        TQuickCustomControl::WndProc(m);
    }
};

class PlainForm : public TForm {
public:
    explicit PlainForm(TComponent* Owner) : TForm(Owner) { SetBorderStyle(TFormBorderStyle::bsNone); }
    void WndProc(TMessage& m) override {
        if (m.Msg == OS_WM_MOUSEWHEEL && RouteWheel(this, m, false)) {
            m.Result = 1;
            return;
        }
        TForm::WndProc(m);
    }
};

// What the selector's events reported, in order.
struct Log {
    std::vector<int32_t> changes; // Value at each OnChange
    int userChanges = 0;
    void Attach(TCustomSelector* s) {
        s->OnChange = [this, s](TObject*) { changes.push_back(s->Value()); };
        s->OnUserChange = [this](TObject*) { ++userChanges; };
    }
};

class Selectors : public AppTest {
protected:
    static void SetUpTestSuite() {
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
    }
    void SetUp() override {
        AppTest::SetUp();
        form = std::make_unique<PlainForm>(nullptr);
        form->SetBounds(100, 100, 170, 55);
        panel = new Panel(form.get());
        panel->SetBounds(0, 0, 170, 55);
        panel->SetColor(3880753);
        panel->SetParent(form.get());
        SetPaintRoot(panel, true);
    }
    void TearDown() override {
        form.reset();
        AppTest::TearDown();
    }
    void Show() {
        form->Show();
        Pump();
    }
    // The editor's Status switch with its bevel, as the editor form lays them out.
    TSwitchSelector* AddEditorSwitch() {
        auto* bevel = new TVectorBevel(form.get());
        bevel->SetBounds(5, 5, 160, 45);
        bevel->SetStyle(TVectorBevelStyle::VB_PlainRounded);
        bevel->SetColor(4604732);
        bevel->SetParent(panel);
        auto* s = new TSwitchSelector(form.get());
        s->SetBounds(11, 14, 41, 28);
        s->Hint = u"|^b^aStatus";
        s->SetNumCols(1);
        s->SetNumRows(2);
        s->SetValue(1);
        s->SetDefaultValue(1);
        s->SetTransparent(true);
        s->QuickFont().SetName("P_SmallBold");
        s->QuickFont().SetColor(12828601);
        s->SetBorderColor(1447446);
        TStringList caps;
        caps.Add(u"Off");
        caps.Add(u"On");
        s->SetCaptions(caps);
        s->SetParent(panel);
        return s;
    }
    std::vector<uint32_t> Snapshot(int w = 170, int h = 55) { return velto::test::SnapshotControl(panel, w, h); }
    std::unique_ptr<PlainForm> form;
    Panel* panel = nullptr;
};

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }
// Brightness of the green channel: the knob ink (0xB9BFC3) is far brighter
// than the track's background (0x46433C).
uint32_t Green(uint32_t p) { return Channel(p, 8); }

TEST_F(Selectors, ValueSetterClampsAndNeverNotifies) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(0, 0, 90, 30);
    s->SetParent(panel);
    Log log;
    log.Attach(s);
    EXPECT_EQ(s->Max(), 8) << "a 3 x 3 grid at creation";
    struct Case {
        int32_t set, want;
    } cases[] = {{4, 4}, {-5, 0}, {99, 8}, {8, 8}};
    for (auto c : cases) {
        s->SetValue(c.set);
        EXPECT_EQ(s->Value(), c.want) << c.set;
    }
    EXPECT_TRUE(log.changes.empty());
    // Max below 0 (stored past the grid): no cells to keep, the value
    // follows the clamp; nothing is sized from the negative count.
    auto* empty = new TNoPaintSelector(form.get());
    empty->SetOptions(seNoAutoMax | seCacheCellRect);
    empty->SetMax(-5);
    empty->UpdateCells();
    EXPECT_TRUE(empty->Cells().empty());
    for (int32_t v : {3, -9}) {
        empty->SetValue(v);
        EXPECT_EQ(empty->Value(), -5) << v;
    }
    s->SetValueEx(8, true);
    EXPECT_TRUE(log.changes.empty()) << "the current value fires nothing";
    s->SetValueEx(3, true);
    EXPECT_EQ(log.changes, std::vector<int32_t>{3});
    EXPECT_EQ(log.userChanges, 0);
}

TEST_F(Selectors, RangeSetterKeepsTheValueScaleButAutoMaxDoesNot) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetRange(1, 4);
    EXPECT_DOUBLE_EQ(s->ValueScale(), 0.25);
    s->SetMin(4);
    EXPECT_DOUBLE_EQ(s->ValueScale(), 0.0);
    s->SetNumCols(2); // Max 5 stored directly
    EXPECT_EQ(s->Max(), 5);
    EXPECT_DOUBLE_EQ(s->ValueScale(), 0.0);
    s->SetOptions(seNoAutoMax);
    s->SetNumRows(1);
    EXPECT_EQ(s->Max(), 5) << "seNoAutoMax keeps Max";
}

TEST_F(Selectors, SwitchLimitsItsGridToOneRowOrOneColumn) {
    auto* s = new TSwitchSelector(form.get());
    EXPECT_EQ(s->NumCols() * s->NumRows(), 2) << "the inherited 3 x 3 is brought into the limits";
    s->SetNumRows(2);
    s->SetNumCols(3);
    EXPECT_EQ(s->NumCols(), 2);
    EXPECT_EQ(s->NumRows(), 1);
    EXPECT_EQ(s->Max(), 1);
    s->SetNumRows(4);
    EXPECT_EQ(s->NumCols(), 1);
    EXPECT_EQ(s->NumRows(), 4);
    EXPECT_EQ(s->Max(), 3);
}

TEST_F(Selectors, CellRectAndCellAtAgreeForEveryLayoutOption) {
    struct Case {
        TSelectorOptions options;
        int32_t index;
        TRect rect;
    } cases[] = {
        {0, 0, Rect(0, 0, 33, 20)},
        {0, 4, Rect(33, 20, 66, 40)},
        {seAltOrder, 1, Rect(0, 20, 33, 40)}, // down the column first
        {seAltOrder, 2, Rect(33, 0, 66, 20)},
        {seMustFit, 2, Rect(67, 0, 100, 20)}, // 200/3 rounds to 67
        {seMustFit, 5, Rect(67, 20, 100, 40)},
        {seCacheCellRect, 5, Rect(66, 20, 99, 40)},
    };
    for (const Case& c : cases) {
        auto* s = new TNoPaintSelector(form.get());
        s->SetBounds(0, 0, 100, 40);
        s->SetOptions(c.options);
        s->SetNumCols(3);
        s->SetNumRows(2);
        EXPECT_EQ(s->CellRect(c.index), c.rect) << c.options << " " << c.index;
        TRect r = c.rect;
        EXPECT_EQ(s->CellAt((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), c.index) << c.options;
        EXPECT_EQ(s->Cells().empty(), !(c.options & seCacheCellRect));
        delete s;
    }
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(0, 0, 100, 40);
    s->SetNumCols(3);
    s->SetNumRows(2);
    EXPECT_EQ(s->CellAt(-50, 500), 3) << "points outside clamp to the edge cells";
    EXPECT_EQ(s->CellAt(99, 5), 2) << "the spare pixel column belongs to the last column";
    s->SetOptions(seCacheCellRect);
    s->UpdateCells();
    EXPECT_EQ(s->CellAt(99, 5), kNoCell) << "the cells array leaves the spare column uncovered";
    // seMustFit on a selector of no size divides nothing by 0.
    for (TRect b : {Rect(0, 0, 0, 0), Rect(0, 0, 0, 40), Rect(0, 0, 100, 0)}) {
        auto* z = new TNoPaintSelector(form.get());
        z->SetBoundsRect(b);
        z->SetOptions(seMustFit);
        z->SetNumCols(3);
        z->SetNumRows(2);
        int32_t at = z->CellAt(5, 5);
        EXPECT_GE(at, 0) << b.Width() << "x" << b.Height();
        EXPECT_LE(at, 5) << b.Width() << "x" << b.Height();
        TRect last = z->CellRect(5);
        EXPECT_LE(last.Right, b.Width());
        EXPECT_LE(last.Bottom, b.Height());
        delete z;
    }
}

TEST_F(Selectors, TwoValueSelectorTogglesOnEveryClickAndSlidingOneSelectsTheCell) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetNumCols(2);
    s->SetNumRows(1);
    s->SetParent(panel);
    Log log;
    log.Attach(s);
    Show();
    ClickAt(s, 5, 5); // over cell 0, still toggles to 1
    ClickAt(s, 5, 5);
    ClickAt(s, 70, 5);
    EXPECT_EQ(log.changes, (std::vector<int32_t>{1, 0, 1}));
    s->SetOptions(seCanSlide);
    ClickAt(s, 70, 5);
    EXPECT_EQ(s->Value(), 1) << "with seCanSlide the cell under the mouse is chosen";
    ClickAt(s, 5, 5);
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(log.changes, (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(log.userChanges, 0);
}

TEST_F(Selectors, MiddleClickResetsToTheDefaultAndNotifiesOnlyOnAChange) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetNumCols(2);
    s->SetNumRows(1);
    s->SetDefaultValue(1);
    s->SetParent(panel);
    Log log;
    log.Attach(s);
    Show();
    ClickAt(s, 5, 5, 2);
    EXPECT_EQ(s->Value(), 1);
    EXPECT_EQ(log.changes, std::vector<int32_t>{1});
    EXPECT_EQ(log.userChanges, 1);
    ClickAt(s, 5, 5, 2);
    EXPECT_EQ(log.changes, std::vector<int32_t>{1}) << "already at the default";
    EXPECT_EQ(log.userChanges, 2);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "the reset releases the capture";
    // Alt with the left button resets too.
    s->SetValue(0);
    OsInjectKey(OS_VK_MENU, true);
    ClickAt(s, 70, 5);
    OsInjectKey(OS_VK_MENU, false);
    Pump();
    EXPECT_EQ(s->Value(), 1);
    EXPECT_EQ(log.userChanges, 3);
    // Without a default a middle press is an ordinary press: it toggles.
    s->SetDefaultValue(kNoDefaultValue);
    ClickAt(s, 5, 5, 2);
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(log.userChanges, 3);
    EXPECT_EQ(GetCaptureControl(), nullptr) << "the middle press's capture ends with its release";
}

TEST_F(Selectors, WheelStepsBackwardsWrapsWhenEndlessAndDoublesWithShift) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetNumCols(4);
    s->SetNumRows(1);
    s->SetParent(panel);
    Log log;
    log.Attach(s);
    Show();
    WheelAt(s, 5, 5, 120);
    EXPECT_EQ(s->Value(), 0) << "clamped at Min";
    EXPECT_EQ(log.userChanges, 1) << "the user-change event follows every notch";
    s->SetOptions(seEndless);
    struct Case {
        int32_t start, delta;
        bool shift;
        int32_t want;
    } cases[] = {{0, 120, false, 3}, {0, -120, false, 1}, {3, -120, false, 0},
                 {0, -120, true, 2}, {1, 120, true, 3},   {2, -240, false, 3}};
    for (auto c : cases) {
        s->SetValue(c.start);
        if (c.shift) OsInjectKey(OS_VK_SHIFT, true);
        WheelAt(s, 5, 5, c.delta);
        if (c.shift) OsInjectKey(OS_VK_SHIFT, false);
        Pump();
        EXPECT_EQ(s->Value(), c.want) << c.start << " " << c.delta << " " << c.shift;
    }
    // An empty range (Max below Min) has nothing to wrap in: the value is
    // clamped as without seEndless, and the step ends.
    s->SetOptions(seEndless | seNoAutoMax);
    s->SetMin(3);
    s->SetMax(1);
    for (int32_t delta : {120, -120, -1200}) {
        WheelAt(s, 5, 5, delta);
        EXPECT_EQ(s->Value(), 1) << delta;
    }
}

TEST_F(Selectors, WheelIsSwallowedWhileTheMouseIsCaptured) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetNumCols(4);
    s->SetNumRows(1);
    s->SetValue(2);
    s->SetParent(panel);
    Show();
    TPoint p = s->ClientToScreen(TPoint{5, 5});
    OsInjectMouseMove(p.X, p.Y);
    OsInjectMouseButton(1, true); // a right press captures
    Pump();
    EXPECT_EQ(s->Value(), 0);
    OsInjectMouseWheel(-120, false);
    Pump();
    EXPECT_EQ(s->Value(), 0);
    OsInjectMouseButton(1, false);
    Pump();
    EXPECT_EQ(GetCaptureControl(), nullptr);
    WheelAt(s, 5, 5, -120);
    EXPECT_EQ(s->Value(), 1);
}

TEST_F(Selectors, RightDragSlidesAMultiValueSelectorButPlainMovesOnlyHint) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetNumCols(4);
    s->SetNumRows(1);
    s->Hint = u"Mode";
    for (auto h : {u"A|Alpha", u"B", u"C", u"D"}) s->Hints().Add(h);
    s->SetParent(panel);
    Log log;
    log.Attach(s);
    Show();
    TPoint a = s->ClientToScreen(TPoint{5, 5});
    OsInjectMouseMove(a.X + 50, a.Y);
    Pump();
    EXPECT_EQ(s->Value(), 0) << "moving without a button selects nothing";
    EXPECT_EQ(Application->Hint(), u"Mode: C");
    OsInjectMouseMove(a.X, a.Y);
    Pump();
    EXPECT_EQ(Application->Hint(), u"Alpha") << "the long part after the separator";
    // Each step dispatched before the next, as a hand's drag: a real system
    // merges moves still queued into one.
    OsInjectMouseButton(1, true);
    Pump();
    OsInjectMouseMove(a.X + 30, a.Y);
    Pump();
    OsInjectMouseMove(a.X + 70, a.Y);
    Pump();
    OsInjectMouseButton(1, false);
    Pump();
    EXPECT_EQ(s->Value(), 3);
    EXPECT_EQ(log.changes, (std::vector<int32_t>{1, 3}));
}

// The hovered cell's hint is taken at the cell clamped to the range: cells
// past Max show Max's hint, and a missing hint text shows the caption alone.
TEST_F(Selectors, HoverHintIsTheHintOfTheCellClampedToTheRange) {
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetOptions(seNoAutoMax);
    s->SetNumCols(4);
    s->SetNumRows(1);
    s->SetMax(2);
    s->Hint = u"Mode";
    for (auto h : {u"A", u"B", u"C"}) s->Hints().Add(h);
    s->SetParent(panel);
    Show();
    struct Case {
        int32_t x;
        const char16_t* want;
    } cases[] = {{5, u"Mode: A"}, {45, u"Mode: C"}, {75, u"Mode: C"}};
    TPoint a = s->ClientToScreen(TPoint{0, 5});
    for (const Case& c : cases) {
        OsInjectMouseMove(a.X + c.x, a.Y);
        Pump();
        EXPECT_EQ(Application->Hint(), c.want) << c.x;
    }
    s->SetMin(1);
    s->SetMax(3);
    OsInjectMouseMove(a.X + 5, a.Y);
    Pump();
    EXPECT_EQ(Application->Hint(), u"Mode: B") << "a cell below Min shows Min's hint";
}

TEST_F(Selectors, HighlightAnimationMovesTheCellsAndStops) {
    const int32_t level = FancyAnimations();
    struct Restore {
        int32_t level;
        ~Restore() { SetFancyAnimations(level); }
    } restore{level};
    SetFancyAnimations(1);
    auto* s = new TNoPaintSelector(form.get());
    s->SetBounds(10, 10, 80, 20);
    s->SetOptions(seAnimate);
    s->SetNumCols(2);
    s->SetNumRows(1);
    s->SetParent(panel);
    Show();
    ASSERT_EQ(s->Cells().size(), 2u);
    EXPECT_EQ(s->Cells()[0].CellValue, 1.0f);
    s->SetValueEx(1, true);
    float up = s->Cells()[1].CellValue, down = s->Cells()[0].CellValue;
    EXPECT_GT(up, 0.0f);
    EXPECT_LT(up, 1.0f);
    EXPECT_GT(down, up) << "the old cell fades three times slower than the new one rises";
    EXPECT_LT(down, 1.0f);
    // Driven by the shared animation timer, frame by frame.
    TAnimTimer* t = SharedAnimTimerIfAcquired();
    ASSERT_NE(t, nullptr);
    t->Ops->SetManual(t, 1);
    int frames = 0;
    while (t->Ops->StepCount(t) > 0 && frames < 1000) {
        t->Ops->StepFrames(t, 1);
        ++frames;
    }
    EXPECT_EQ(s->Cells()[1].CellValue, 1.0f);
    EXPECT_EQ(s->Cells()[0].CellValue, 0.0f);
    EXPECT_GT(frames * AnimFrameInterval(), 150) << "the slower fade sets the length";
    EXPECT_FALSE(UnregisterAnimObject(s)) << "the step left the timer once nothing moved";
    s->SetValueEx(0, true);
    EXPECT_TRUE(UnregisterAnimObject(s)) << "a new change registers the step again";
    for (int i = 0; i < 200; ++i) s->HighlightStep();
    t->Ops->SetManual(t, 0);
    SetFancyAnimations(0);
    s->SetValueEx(1, false);
    EXPECT_EQ(s->Cells()[1].CellValue, 1.0f) << "without fancy animations the change is immediate";
    EXPECT_EQ(s->Cells()[0].CellValue, 0.0f);
    EXPECT_FALSE(UnregisterAnimObject(s));
}

// The editor's Status switch: shown on, toggled by click and wheel, reset,
// and each change reported once, as the editor's change handler sees it.
TEST_F(Selectors, EditorSwitchShowsTogglesResetsAndNotifiesThroughInput) {
    TSwitchSelector* s = AddEditorSwitch();
    std::vector<int32_t> edited; // what the host would be told
    s->OnChange = [&](TObject* sender) {
        auto* sel = static_cast<TCustomSelector*>(sender);
        edited.push_back(sel->Value());
        sel->SetValueEx(sel->Value(), false); // the write-back of the parameter
    };
    Show();
    // Knob centre: x = 0.5 h = 7, y = 21 for "On", 7 for "Off" (panel: +11, +14).
    auto knobOn = [&] { return Green(ScreenPixel(100 + 18, 100 + 35)); };
    auto knobOff = [&] { return Green(ScreenPixel(100 + 18, 100 + 21)); };
    EXPECT_GT(knobOn(), 0x90u) << "a new editor shows the knob beside \"On\"";
    EXPECT_LT(knobOff(), 0x50u);
    ClickAt(s, 20, 5);
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(edited, std::vector<int32_t>{0});
    EXPECT_GT(knobOff(), 0x90u) << "the knob moved to \"Off\" on screen";
    EXPECT_LT(knobOn(), 0x50u);
    WheelAt(s, 20, 20, -120); // towards the user: next cell
    EXPECT_EQ(s->Value(), 1);
    WheelAt(s, 20, 20, -120);
    EXPECT_EQ(s->Value(), 1) << "clamped at Max";
    WheelAt(s, 20, 20, 120);
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(edited, (std::vector<int32_t>{0, 1, 0}));
    s->ResetToDefault(); // the menu's "&Reset"
    EXPECT_EQ(s->Value(), 1);
    s->ResetToDefault();
    EXPECT_EQ(edited, (std::vector<int32_t>{0, 1, 0, 1})) << "a reset when on sends nothing";
    ClickAt(s, 20, 5);
    ClickAt(s, 20, 25, 2); // middle click: back to the default
    EXPECT_EQ(s->Value(), 1);
    EXPECT_EQ(edited, (std::vector<int32_t>{0, 1, 0, 1, 0, 1}));
    EXPECT_GT(knobOn(), 0x90u);
}

TEST_F(Selectors, EditorSwitchMatchesItsGoldenImages) {
    TSwitchSelector* s = AddEditorSwitch();
    Show();
    EXPECT_EQ("", velto::test::MatchGolden("switch-editor-on-96", Snapshot(), 170, 55));
    s->SetValue(0);
    EXPECT_EQ("", velto::test::MatchGolden("switch-editor-off-96", Snapshot(), 170, 55));
}

TEST_F(Selectors, EditorSwitchAt192PpiMatchesItsGoldenImage) {
    TSwitchSelector* s = AddEditorSwitch();
    TDispMetrics m;
    m.SetPPI(192);
    form->SetBounds(100, 100, 340, 110);
    panel->ScaleBy(2, 1);
    ApplyDisplayMetrics(panel, &m);
    ASSERT_EQ(s->BoundsRect(), Rect(22, 28, 104, 84));
    ASSERT_EQ(s->QuickCanvas()->Metrics, &m);
    Show();
    EXPECT_EQ("", velto::test::MatchGolden("switch-editor-on-192", Snapshot(340, 110), 340, 110));
}

TEST_F(Selectors, HorizontalSwitchPutsTheKnobAtTheSelectedEnd) {
    auto* s = new TSwitchSelector(form.get());
    s->SetBounds(10, 10, 60, 20);
    s->SetColor(0x000000);
    s->SetBorderColor(0x000000);
    s->QuickFont().SetColor(0xFFFFFF);
    s->SetParent(panel);
    ASSERT_EQ(s->NumCols(), 2);
    Show();
    auto white = [&](int x) { return Green(ScreenPixel(100 + 10 + x, 100 + 10 + 10)) > 0xC0; };
    EXPECT_TRUE(white(10)) << "cell 0: knob at x = 0.5 h";
    EXPECT_FALSE(white(50));
    s->SetValue(1);
    Pump();
    EXPECT_TRUE(white(50)) << "cell 1: knob at Width - 0.5 h";
    EXPECT_FALSE(white(10));
}

TEST_F(Selectors, LeftAlignedCaptionsMoveTheKnobColumnToTheRightEdge) {
    auto* s = new TSwitchSelector(form.get());
    s->SetBounds(10, 10, 60, 40);
    s->SetNumRows(2);
    s->SetColor(0x000000);
    s->SetBorderColor(0x000000);
    s->QuickFont().SetColor(0xFFFFFF);
    s->SetValue(1);
    s->SetParent(panel);
    Show();
    // h = 20: knob at x = 10 (right-aligned captions) or 60 - 20 + 10 = 50.
    auto white = [&](int x, int y) { return Green(ScreenPixel(100 + 10 + x, 100 + 10 + y)) > 0xC0; };
    EXPECT_TRUE(white(10, 30));
    EXPECT_FALSE(white(50, 30));
    s->SetCaptionAlign(TCaptionAlign::tlaLeft);
    Pump();
    EXPECT_TRUE(white(50, 30));
    EXPECT_FALSE(white(10, 30));
    EXPECT_FALSE(white(50, 10)) << "the unselected cell has no knob";
}

TEST_F(Selectors, PaintCellHandlerReplacesEveryCellAndSeesTheSelectedOneLast) {
    auto* s = new TSwitchSelector(form.get());
    s->SetBounds(10, 10, 30, 40);
    s->SetNumRows(3);
    s->SetValue(1);
    std::vector<std::pair<int32_t, float>> seen;
    int tracks = 0;
    s->OnPaint = [&](TObject*) { ++tracks; };
    s->OnPaintCell = [&](TObject*, int32_t i, float v, const TRect&) { seen.emplace_back(i, v); };
    s->SetParent(panel);
    Show();
    ASSERT_GE(seen.size(), 3u);
    std::vector<std::pair<int32_t, float>> last3(seen.end() - 3, seen.end());
    EXPECT_EQ(last3, (std::vector<std::pair<int32_t, float>>{{0, 0.0f}, {2, 0.0f}, {1, 1.0f}}));
    EXPECT_GE(tracks, 1);
}

} // namespace
