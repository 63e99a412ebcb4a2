// Buttons through injected input: press, move and release per option set,
// the press effects frame by frame on the animation timer's manual clock,
// the popup at each side, accelerators, the precise hit test, touch, and
// click handlers that free the button's own form; golden images of
// captioned buttons with glyphs in each frame family.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/look_settings.h"
#include "controls/menu_hooks.h"
#include "controls/paint_root.h"
#include "controls/quick_btn.h"
#include "controls/quick_win_control.h"
#include "framework/app_fixture.h"
#include "framework/menu.h"
#include "gfx/dib.h"
#include "gfx/dibmp.h"
#include "gfx/dibmp_list.h"
#include "platform/touch.h"
#include "support/control_snapshot.h"
#include "support/png_golden.h"
#include "support/quick_test_bits.h"
#include "support/registry_fixture.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"
#include "text/font_aliases.h"
#include "text/quick_font.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"
#include "ui/touch_engine.h"
#include "ui/touch_tools.h"

using namespace apptest;

namespace {

// Runs during static initialisation, so the registration is in place before the first fixture is
// set up.
const auto* const kEnv = velto::test::RegisterSignalLibrary();

using Panel = velto::test::ColourPanel;
using PlainForm = velto::test::BorderlessForm;
using velto::test::FancyLevel;
TAnimTimer* ManualTimer() { return velto::test::ManualAnimTimer(); }

// A 32-bit strip of cells 12 x 12: cell i filled with colours[i] inside a
// one-pixel transparent margin.
std::unique_ptr<TDIBmp> Strip(const std::vector<uint32_t>& colours, int cell = 12) {
    auto s = std::make_unique<TDIBmp>(cell * int(colours.size()), cell, 32);
    // Clears the strip to transparent first, so the margin left around each cell has alpha 0.
    s->FillRect(TRect{0, 0, s->Width(), cell}, 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        const int x = int(i) * cell;
        s->FillRect(TRect{x + 1, 1, x + cell - 1, cell - 1}, colours[i]);
        // A white bar two pixels wide marks the middle of each cell; in a 12 pixel cell it covers
        // columns 5 and 6 and rows 2 to 9. A test that samples a cell's own colour has to stay off
        // these columns.
        s->FillRect(TRect{x + cell / 2 - 1, 2, x + cell / 2 + 1, cell - 2}, 0xFFFFFFFFu);
    }
    // Tells the bitmap how many images it holds side by side, which the tests later read back as
    // NumGlyphs.
    s->SetILCount(int32_t(colours.size()));
    s->DrawMode = dmAlphaBlend;
    return s;
}

// Holds a form with a grey panel as paint root, and an animation timer that moves only when a test
// steps it. The button's screen position is 100 plus its place on the panel, so the default button
// at (40, 30) covers (140, 130) to (200, 154).
class Buttons : public AppTest {
protected:
    static void SetUpTestSuite() {
        // The path is written before TextStartup so that it is there when the text layer starts.
        // The empty u"" literal comes first because adjacent literals are joined and take its
        // prefix, which turns the macro's narrow path into UTF-16.
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
    }
    void SetUp() override {
        AppTest::SetUp();
        // With 16 ms a frame, the expected effect positions below are whole multiples of a fixed
        // step.
        SetAnimFrameInterval(16);
        timer = ManualTimer();
        ASSERT_NE(timer, nullptr);
        MakeForm();
    }
    // Also called by tests in the middle of a run, after a handler or the test itself has deleted
    // the form. It overwrites form and panel, so the old form must be gone by then.
    void MakeForm() {
        form = new PlainForm(nullptr);
        form->SetBounds(100, 100, 200, 120);
        panel = new Panel(form);
        panel->SetBounds(0, 0, 200, 120);
        panel->SetColor(0x505050);
        panel->SetParent(form);
        SetPaintRoot(panel, true);
    }
    void TearDown() override {
        // The form goes first, while hooks and timer still exist. Deleting null is harmless, so
        // this also suits tests whose click handler already freed the form.
        delete form;
        form = nullptr;
        // The installed popup functions capture locals of a finished test by reference, so they
        // must not stay set.
        TPopupMenu::SetPopupProc(nullptr);
        ButtonPopupHooks.PopupForButton = nullptr;
        // The timer is null if SetUp stopped at its check. Otherwise manual stepping is switched
        // off again for the tests that follow.
        if (timer) timer->Ops->SetManual(timer, 0);
        AppTest::TearDown();
    }
    void Show() {
        form->Show();
        Pump();
    }
    TQuickBtn* AddButton(int x = 40, int y = 30, int w = 60, int h = 24) {
        auto* b = new TQuickBtn(form);
        // Auto-size is cleared before the bounds are set, so the size asked for here stays when a
        // glyph arrives. The button keeps its default StayDown, so tests that want a push button
        // switch that off themselves.
        b->SetOptions(b->Options() & ~tbAutoSize);
        b->SetBounds(x, y, w, h);
        b->SetParent(panel);
        return b;
    }
    // A "Close" handler: the closure dies with the button, so nothing of it
    // is read after the delete.
    void CloseForm() {
        PlainForm* f = form;
        // The member is cleared before the delete, so code running during the destruction sees no
        // form, and TearDown does not delete it a second time.
        form = nullptr;
        delete f;
    }
    void Frames(int n) {
        // Steps one frame per call, so the animated objects are called n times. A single call with
        // n frames would instead act as one late frame.
        for (int i = 0; i < n; ++i) timer->Ops->StepFrames(timer, 1);
    }
    TAnimTimer* timer = nullptr;
    PlainForm* form = nullptr;
    Panel* panel = nullptr;
};

// ------------------------------------------------------------ mouse table

// One pointer action at a point of the button (client coordinates).
struct Act {
    char what; // 'P' press, 'M' move, 'R' release
    int x, y;
    bool down; // Down afterwards
    // The total since the button was created, not the clicks of this step.
    int clicks;
};

// Each case gets its own button and replays a list of actions, checking the state after each one.
// In the StayDown case the first press shows down without a click, the release makes it count 1,
// the second press lifts the button, and its release makes it 2.
TEST_F(Buttons, PressMoveReleaseFollowsEachOptionSet) {
    const int in = 10, out = -20; // x inside and outside a 60 x 24 button, y = 10
    struct Case {
        const char* name;
        TTransBtnOptions2 options2;
        TTransBtnOptions options;
        bool startDown;
        std::vector<Act> acts;
    } cases[] = {
        {"plain: down while pressed inside, click on release inside",
         0,
         0,
         false,
         {{'P', in, 10, true, 0}, {'M', out, 10, false, 0}, {'M', in, 10, true, 0}, {'R', in, 10, false, 1}}},
        {"plain: released outside, no click",
         0,
         0,
         false,
         {{'P', in, 10, true, 0}, {'M', out, 10, false, 0}, {'R', out, 10, false, 0}}},
        {"StayDown: toggles on press, shows the old state outside, keeps it",
         tbStayDown,
         0,
         false,
         {{'P', in, 10, true, 0},
          {'M', out, 10, false, 0},
          {'M', in, 10, true, 0},
          {'R', in, 10, true, 1},
          {'P', in, 10, false, 1},
          {'R', in, 10, false, 2}}},
        {"DirectClick: clicks on the press, not on the release",
         0,
         tbDirectClick,
         false,
         {{'P', in, 10, true, 1}, {'R', in, 10, false, 1}}},
        {"DirectClick StayDown: tracking ends with the press",
         tbStayDown,
         tbDirectClick,
         false,
         {{'P', in, 10, true, 1}, {'M', out, 10, true, 1}, {'R', out, 10, true, 1}}},
        {"NoRelease: a press on a down button is ignored, its release clicks nothing",
         tbStayDown,
         tbNoRelease,
         true,
         {{'P', in, 10, true, 0}, {'M', out, 10, true, 0}, {'R', in, 10, true, 0}}},
        {"NoRelease: a press on an up button goes down and clicks",
         tbStayDown,
         tbNoRelease,
         false,
         {{'P', in, 10, true, 0}, {'R', in, 10, true, 1}}},
        {"NoLostFocus: moving out does not lift the button",
         0,
         tbNoLostFocus,
         false,
         {{'P', in, 10, true, 0}, {'M', out, 10, true, 0}, {'M', in, 10, true, 0}, {'R', in, 10, false, 1}}},
    };
    for (const Case& c : cases) {
        TQuickBtn* b = AddButton();
        b->SetOptions2(c.options2);
        // Both calls replace the whole option set, so a case runs with the options it lists and
        // without the defaults from AddButton.
        b->SetOptions(c.options);
        // The starting state is set before OnClick is attached, so it cannot add to the click
        // count.
        b->SetDown(c.startDown);
        int clicks = 0;
        b->OnClick = [&](TObject*) { ++clicks; };
        Show();
        for (size_t i = 0; i < c.acts.size(); ++i) {
            const Act& a = c.acts[i];
            const TPoint s = b->ClientToScreen(TPoint{a.x, a.y});
            // The pointer is moved there before the button event too, so press and release happen
            // at the step's own point.
            OsInjectMouseMove(s.X, s.Y);
            if (a.what == 'P') OsInjectMouseButton(0, true);
            if (a.what == 'R') OsInjectMouseButton(0, false);
            Pump();
            EXPECT_EQ(b->Down(), a.down) << c.name << ", step " << i;
            EXPECT_EQ(b->Value(), a.down ? 1 : 0) << c.name << ", step " << i;
            EXPECT_EQ(clicks, a.clicks) << c.name << ", step " << i;
        }
        // Whatever the options, the mouse must be free after the last release; a capture left
        // behind would send the next case's input to the wrong control.
        EXPECT_EQ(GetCaptureControl(), nullptr) << c.name;
        delete b;
    }
}

TEST_F(Buttons, DisablingAStayDownToggleClearsDownWithoutAnimation) {
    TQuickBtn* b = AddButton();
    b->SetFXType(TFXType::FX_Blend);
    FancyLevel fancy(2);
    Show();
    ClickAt(b, 10, 10);
    ASSERT_TRUE(b->Down());
    // Twenty frames are more than the ten the effect needs to be fully lit, so disabling starts
    // from a settled state with no step pending.
    Frames(20);
    ASSERT_EQ(b->FXPosition(), kFXLit);
    b->SetEnabled(false);
    EXPECT_FALSE(b->Down()) << "the toggle's state is lost on disabling, as specified";
    EXPECT_EQ(b->Value(), 0);
    EXPECT_EQ(b->FXPosition(), 0) << "released without animation";
    // The call returns false when the button was not registered with the timer, so it also serves
    // as the check that no animation step is left.
    EXPECT_FALSE(UnregisterAnimObject(b));
    ClickAt(b, 10, 10);
    EXPECT_FALSE(b->Down()) << "a disabled button takes no press";
}

TEST_F(Buttons, GetTextReplacesTheCaptionWhenDownChanges) {
    TQuickBtn* b = AddButton();
    // The handler gets the new value and rewrites the caption in place through the reference.
    b->OnGetText = [](TObject*, int32_t v, std::u16string& t) { t = v ? u"On" : u"Off"; };
    b->SetDown(true);
    EXPECT_EQ(b->Caption(), u"On");
    // The second argument says whether to notify. With false the caption still follows the value,
    // but the change is silent.
    b->SetValueEx(0, false);
    EXPECT_EQ(b->Caption(), u"Off");
    int clicks = 0, changes = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    b->OnChange = [&](TObject*) { ++changes; };
    b->SetValueEx(5, true);
    EXPECT_TRUE(b->Down()) << "any value above 0 is down";
    EXPECT_EQ(clicks, 1) << "a notifying change also clicks";
    EXPECT_EQ(changes, 1);
    // Values 5 and 1 both mean down, so this is no change even though the numbers differ, and
    // neither event fires again.
    b->SetValueEx(1, true);
    EXPECT_EQ(clicks, 1) << "no change, no click";
}

// -------------------------------------------------------------------- FX

TEST_F(Buttons, PressEffectRisesIn145MsAndFallsIn192MsFrameByFrame) {
    FancyLevel fancy(2);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    b->SetFXType(TFXType::FX_Blend);
    Show();
    const TPoint s = b->ClientToScreen(TPoint{10, 10});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(0, true);
    Pump();
    // 85 units per ms, 16 ms frames: 1360 a frame, the first at the press.
    std::vector<int32_t> rise{b->FXPosition()};
    // The press gives 1360, and each step adds the same amount: 12240 after eight steps, and the
    // ninth would give 13600 but stops at 12288. The tenth step shows that the value stays there.
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        rise.push_back(b->FXPosition());
    }
    EXPECT_EQ(rise, (std::vector<int32_t>{1360, 2720, 4080, 5440, 6800, 8160, 9520, 10880, 12240, 12288, 12288}))
        << "lit after 9 frames: 145 ms rounded up to whole frames";
    // Lit is the position as a fraction of the full 12288, so the painted frame sees exactly 1 at
    // the top.
    EXPECT_FLOAT_EQ(b->FrameInfo(TRect{0, 0, 60, 24}).Lit, 1.0f);
    EXPECT_FALSE(UnregisterAnimObject(b)) << "the step leaves the timer once lit";
    OsInjectMouseButton(0, false);
    Pump();
    std::vector<int32_t> fall{b->FXPosition()};
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        fall.push_back(b->FXPosition());
    }
    // One frame falls by 64 x 16 = 1024. The release itself counts as the first frame, so fall[i]
    // is 12288 - 1024 x (i + 1), which gives 1024 at index 10 and 0 at index 11.
    EXPECT_EQ(fall.front(), 12288 - 1024) << "the release jumps to lit first, then falls 64 units per ms";
    EXPECT_EQ(fall[10], 1024);
    EXPECT_EQ(fall[11], 0) << "dark 12 frames (192 ms) after the release";
    EXPECT_EQ(fall[12], 0);
    EXPECT_FALSE(UnregisterAnimObject(b));
    // A late frame counts every frame that passed.
    b->SetDown(true);
    // One call that reports three elapsed frames, unlike Frames(3). The press already gave 1360,
    // so the position must be four steps up, at 5440.
    timer->Ops->StepFrames(timer, 3);
    EXPECT_EQ(b->FXPosition(), 4 * 1360);
}

TEST_F(Buttons, BlinkOnPressCyclesWhileHeldAndStopsDarkAfterRelease) {
    FancyLevel fancy(2);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    b->SetFXType(TFXType::FX_Blend);
    b->FXBlink = TFXBlink::FX_BlinkOnPress;
    Show();
    const TPoint s = b->ClientToScreen(TPoint{10, 10});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(0, true);
    Pump();
    std::vector<bool> rising;
    int tops = 0, bottoms = 0;
    // A cycle takes about 22 frames, ten up and twelve down, so 60 frames hold at least two tops
    // and two bottoms while the button is held.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        tops += b->FXPosition() == kFXLit;
        bottoms += b->FXPosition() == 0;
    }
    EXPECT_GE(tops, 2) << "reached lit more than once while held";
    EXPECT_GE(bottoms, 2) << "and dark in between";
    OsInjectMouseButton(0, false);
    Pump();
    // Forty frames exceed a full cycle, so the blink can finish its way up and down wherever in
    // the cycle the release came.
    Frames(40);
    EXPECT_EQ(b->FXPosition(), 0);
    EXPECT_FALSE(b->FXRising());
    EXPECT_FALSE(UnregisterAnimObject(b)) << "settled dark: no step left";
}

TEST_F(Buttons, DownArrowPressPulseDecaysToOnePercentIn650Ms) {
    FancyLevel fancy(2);
    TQuickBtn* b = AddButton();
    b->SetOptions(b->Options() | tbDownArrow);
    Show();
    b->SetDown(true);
    EXPECT_FLOAT_EQ(b->PressPulse(), 1.0f);
    // The pulse shrinks by a constant factor per frame, chosen so that 650 ms of 16 ms frames
    // leave 1 %: exp(ln 0.01 x 16 / 650) is about 0.893.
    const double perFrame = std::exp(std::log(0.01) * 16 / 650.0);
    for (int n = 1; n <= 5; ++n) {
        Frames(1);
        EXPECT_NEAR(b->PressPulse(), std::pow(perFrame, n), 1e-5) << "frame " << n;
    }
    // 1 % after 650 ms (40.6 frames); 1/4096 after about 117 frames, then 0.
    Frames(36);
    // With the five frames from the loop this is frame 41, or 656 ms, where the power gives about
    // 0.0096.
    EXPECT_NEAR(b->PressPulse(), std::pow(perFrame, 41), 1e-6);
    EXPECT_LT(b->PressPulse(), 0.0101f);
    Frames(90);
    // After 131 frames the pulse must be exactly zero. A repeated factor alone would just keep
    // getting smaller, so this shows that the tail is cut off and the step can leave the timer.
    EXPECT_EQ(b->PressPulse(), 0.0f);
    EXPECT_FALSE(UnregisterAnimObject(b));
    FancyLevel low(1);
    // The button was still down, and a second SetDown(true) would be no change. Lifting it first
    // makes the next call a real press.
    b->SetDown(false);
    b->SetDown(true);
    EXPECT_EQ(b->PressPulse(), 0.0f) << "the pulse needs fancy animations 2 or more";
}

// With the level at 0 the position jumps straight to its target. No frame is stepped anywhere in
// this test, so a started animation would show as a value in between.
TEST_F(Buttons, WithoutFancyAnimationsEveryEffectIsInstant) {
    FancyLevel fancy(0);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    b->SetFXType(TFXType::FX_Blend);
    Show();
    const TPoint s = b->ClientToScreen(TPoint{10, 10});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(0, true);
    Pump();
    EXPECT_EQ(b->FXPosition(), kFXLit);
    OsInjectMouseButton(0, false);
    Pump();
    EXPECT_EQ(b->FXPosition(), 0);
    EXPECT_FALSE(UnregisterAnimObject(b));
}

TEST_F(Buttons, HoverLightsAnOnOverButtonAndATouchReleaseBlinks) {
    FancyLevel fancy(2);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    b->SetFXType(TFXType::FX_Blend);
    // With this setting the pointer over the button drives the effect, so lighting and darkening
    // are tested without a press.
    b->FXWhen = TFXWhen::FX_OnOver;
    Show();
    const TPoint s = b->ClientToScreen(TPoint{10, 10});
    OsInjectMouseMove(s.X, s.Y);
    Pump();
    Application->Idle(); // the mouse tracking sends the enter notification
    EXPECT_TRUE(b->Over());
    Frames(12);
    EXPECT_EQ(b->FXPosition(), kFXLit) << "hovered: lit";
    // Fifty pixels to the left is x = -40 in the button, which is still on the panel but off the
    // button.
    OsInjectMouseMove(s.X - 50, s.Y);
    Pump();
    Application->Idle();
    EXPECT_FALSE(b->Over());
    Frames(14);
    EXPECT_EQ(b->FXPosition(), 0);
    // A blink: up to lit and back to dark, once.
    b->StartFX(1, true);
    // Starting the blink counts as the first frame, so nine more reach lit, as in the press test.
    Frames(9);
    EXPECT_EQ(b->FXPosition(), kFXLit);
    Frames(1);
    EXPECT_LT(b->FXPosition(), kFXLit) << "the blink turns at the top";
    // Eleven more frames would bring the position down to zero. The rest show that the blink does
    // not start again.
    Frames(20);
    EXPECT_EQ(b->FXPosition(), 0);
    EXPECT_FALSE(UnregisterAnimObject(b));
}

// The high-visibility setting keeps an HV_Always button lit and lights an
// HV_OnDown one while down, even when its effect runs only on demand.
TEST_F(Buttons, HighVisibilityRaisesTheEffectsTarget) {
    FancyLevel fancy(0);
    // Puts the global setting back when the test ends, on an early return as well.
    struct Restore {
        bool on = HighVisibility();
        ~Restore() { SetHighVisibility(on); }
    } restore;
    SetHighVisibility(true);
    struct Case {
        THighVisibilityMode mode;
        bool down;
        int32_t want;
    } cases[] = {
        {THighVisibilityMode::HV_Always, false, kFXLit}, {THighVisibilityMode::HV_Always, true, kFXLit},
        {THighVisibilityMode::HV_OnDown, true, kFXLit},  {THighVisibilityMode::HV_OnDown, false, 0},
        {THighVisibilityMode::HV_Off, true, 0},
    };
    Show();
    for (const Case& c : cases) {
        TQuickBtn* b = AddButton();
        b->FXWhen = TFXWhen::FX_OnDemand;
        b->SetHighVisibility(c.mode);
        b->SetFXType(TFXType::FX_Blend);
        // Going down first and then to the wanted state makes the up cases a real change from down
        // to up, so the effect has a reason to choose its target again.
        b->SetDown(true);
        b->SetDown(c.down);
        EXPECT_EQ(b->FXPosition(), c.want) << int(c.mode) << " down " << c.down;
        delete b;
    }
    // The same always-lit button with the global setting off: the mode alone must not raise the
    // effect, although the button goes down.
    SetHighVisibility(false);
    TQuickBtn* b = AddButton();
    b->FXWhen = TFXWhen::FX_OnDemand;
    b->SetHighVisibility(THighVisibilityMode::HV_Always);
    b->SetFXType(TFXType::FX_Blend);
    b->SetDown(true);
    EXPECT_EQ(b->FXPosition(), 0) << "setting off: an on-demand effect stays where it is";
}

// ------------------------------------------------------------------ popup

struct PopupSeen {
    int calls = 0;
    TPoint at;
    bool downDuring = false;
    TComponent* component = nullptr;
};

TEST_F(Buttons, MenuButtonOpensItsPopupAtEachSide) {
    TQuickBtn* b = AddButton(40, 30, 60, 24); // screen (140, 130) .. (200, 154)
    b->SetStyle(FS_Sober);
    b->SetAllCorners(BC_Rounded_Medium); // 3.5 px corners at 96 PPI
    auto* menu = new TPopupMenu(form);
    b->SetPopupMenu(menu);
    PopupSeen seen;
    // Stands in for the open menu. It runs at the moment the menu would be on screen, so Down and
    // PopupComponent are read while the button still shows its popup state.
    TPopupMenu::SetPopupProc([&](TPopupMenu* m, int32_t x, int32_t y) {
        ++seen.calls;
        seen.at = TPoint{x, y};
        seen.downDuring = b->Down();
        seen.component = m->PopupComponent;
    });
    Show();
    // The expected points follow from the frame. The 3.5 pixel corner ends at y 133.5 and x 143.5,
    // which round to 134 on the right edge and 144 on the bottom edge, and the centred menu starts
    // at (140 + 200) / 2 = 170.
    struct Case {
        TPopupAlign align;
        TPopupAlignment menuAlign;
        TPoint want;
    } cases[] = {
        {TPopupAlign::Popup_Right, TPopupAlignment::paLeft, {200, 134}},  // right edge, straight span's top
        {TPopupAlign::Popup_Bottom, TPopupAlignment::paLeft, {144, 154}}, // bottom edge's straight span
        {TPopupAlign::Popup_Bottom, TPopupAlignment::paRight, {199, 154}},
        {TPopupAlign::Popup_Bottom, TPopupAlignment::paCenter, {170, 154}},
        {TPopupAlign::Popup_Left, TPopupAlignment::paLeft, {144, 154}},
        {TPopupAlign::Popup_Top, TPopupAlignment::paLeft, {144, 130}},
    };
    int n = 0;
    for (const Case& c : cases) {
        b->PopupAlign = c.align;
        menu->Alignment = c.menuAlign;
        ClickAt(b, 20, 12, 1);
        ++n;
        ASSERT_EQ(seen.calls, n) << int(c.align);
        EXPECT_EQ(seen.at, c.want) << int(c.align) << " " << int(c.menuAlign);
        EXPECT_TRUE(seen.downDuring) << "shown down while the menu is open";
        EXPECT_EQ(seen.component, b);
        EXPECT_FALSE(b->Down()) << "Down restored afterwards";
    }
    // Popup_Normal: the button opens nothing at a side; the context request
    // the window system sends after the right release opens the popup menu
    // at the pointer (one menu per click), and a context request of its own
    // opens it at its point.
    b->PopupAlign = TPopupAlign::Popup_Normal;
    // The menu opens at the pointer: 140 + 20 = 160 and 130 + 12 = 142.
    ClickAt(b, 20, 12, 1);
    ASSERT_EQ(seen.calls, n + 1);
    EXPECT_EQ(seen.at, (TPoint{160, 142}));
    // The request goes to the panel's window, because the button has no window of its own. The
    // parameter packs screen x 150 into the low word and y 140 into the high word, a point over
    // the button, and the result 1 says it was handled.
    EXPECT_EQ(OsSendMessage(panel->Handle(), OS_WM_CONTEXTMENU, OsWPARAM(panel->Handle()), OsLPARAM(150 | (140 << 16))),
              1);
    ASSERT_EQ(seen.calls, n + 2);
    EXPECT_EQ(seen.at, (TPoint{150, 140}));
    // Two menus have opened since the loop, but n goes up by one, so the n + 2 below asks for
    // exactly one more.
    n += 1;
    // The left button as the popup button: a left press opens the menu and clicks nothing.
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    b->PopupAlign = TPopupAlign::Popup_Bottom;
    b->PopupButton = TMouseButton::mbLeft;
    ClickAt(b, 20, 12);
    EXPECT_EQ(seen.calls, n + 2);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->Down());
}

TEST_F(Buttons, ToolkitMenusGetTheRequestAndFlatCornersFaceThePopup) {
    TQuickBtn* b = AddButton(40, 30, 60, 24);
    b->SetStyle(FS_Sober);
    b->SetAllCorners(BC_Rounded_Medium);
    b->SetCorner(kCornerTR, BC_Bulge_V); // kept
    // The first of the two added options is what lets the button square its corners for the popup,
    // so the corners are read while the popup is up and again afterwards.
    b->SetOptions(b->Options() | tbFlatCornersOnPopup | tbOwnPopupProp);
    b->SetColor(0x336699);
    b->PopupButton = TMouseButton::mbLeft;
    auto* menu = new TPopupMenu(form);
    TButtonPopupRequest got;
    uint8_t cornersDuring[4] = {};
    static TButtonPopupRequest* gotPtr;
    static TCustomQuickBtn* btn;
    static uint8_t* during;
    // The hook lambda captures nothing and reaches the locals of this test through statics. They
    // are assigned on their own line so that a repeated run would get the new locals.
    gotPtr = &got, btn = b, during = cornersDuring;
    ButtonPopupHooks.PopupForButton = [](TPopupMenu*, const TButtonPopupRequest& r, int32_t, int32_t) {
        *gotPtr = r;
        // The corners have to be copied inside the hook, because they are put back before
        // ShowPopup returns.
        for (int i = 0; i < 4; ++i) during[i] = btn->Corner(i);
        // True tells the button that the menu was shown, so the framework's own popup must not
        // run; the counter installed next checks this.
        return true;
    };
    int framework = 0;
    TPopupMenu::SetPopupProc([&](TPopupMenu*, int32_t, int32_t) { ++framework; });
    Show();
    b->ShowPopup(menu, TPopupAlign::Popup_Right, 1);
    EXPECT_EQ(framework, 0) << "the menus layer showed it";
    EXPECT_EQ(got.Button, b);
    EXPECT_EQ(got.Align, TPopupAlign::Popup_Right);
    EXPECT_EQ(got.MinWidth, 60) << "flags bit 0: at least the frame's width";
    EXPECT_EQ(got.TrackButton, TMouseButton::mbLeft);
    EXPECT_TRUE(got.Tint);
    EXPECT_EQ(got.TintColor, 0x336699u);
    // A menu on the right faces the two right corners. The lower one turns square, the upper one
    // is a bulge and stays, and the top left corner does not face the menu.
    EXPECT_EQ(cornersDuring[kCornerBR], BC_Square);
    EXPECT_EQ(cornersDuring[kCornerTR], BC_Bulge_V) << "a bulge stays round";
    EXPECT_EQ(cornersDuring[kCornerTL], BC_Rounded_Medium);
    EXPECT_EQ(b->Corner(kCornerBR), BC_Rounded_Medium) << "corners restored afterwards";
    b->ShowPopup(menu, TPopupAlign::Popup_Bottom, 0);
    EXPECT_EQ(got.MinWidth, 0);
    // For a menu at the bottom the lower left corner is squared, which shows that the choice
    // follows the side passed in this call.
    EXPECT_EQ(cornersDuring[kCornerBL], BC_Square);
    EXPECT_EQ(cornersDuring[kCornerTR], BC_Bulge_V);
    ButtonPopupHooks.PopupForButton = [](TPopupMenu*, const TButtonPopupRequest&, int32_t, int32_t) { return false; };
    b->ShowPopup(menu, TPopupAlign::Popup_Top, 0);
    EXPECT_EQ(framework, 1) << "a menu the hook does not know opens through the framework";
}

TEST_F(Buttons, BeforePopupMovesThePoint) {
    TQuickBtn* b = AddButton(40, 30, 60, 24);
    auto* menu = new TPopupMenu(form);
    b->SetPopupMenu(menu);
    b->PopupAlign = TPopupAlign::Popup_Bottom;
    // The handler changes the point through the reference before the menu opens. Without rounded
    // corners the bottom menu would start at (140, 154), so it must appear at (147, 151).
    b->BeforePopup = [](TObject*, TPoint& p) { p.X += 7, p.Y -= 3; };
    TPoint at;
    TPopupMenu::SetPopupProc([&](TPopupMenu*, int32_t x, int32_t y) { at = TPoint{x, y}; });
    Show();
    ClickAt(b, 5, 5, 1);
    EXPECT_EQ(at, (TPoint{140 + 7, 154 - 3}));
}

// ------------------------------------------------------------ accelerators

TEST_F(Buttons, AcceleratorKeyClicksAndTogglesAStayDownButton) {
    TQuickBtn* b = AddButton();
    b->SetCaption(u"&Go");
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Show();
    TypeKey('G');
    EXPECT_EQ(clicks, 0) << "AccelKey 255 ignores every key, the caption's too";
    // Setting a key of its own switches accelerator handling on for this button, and from here the
    // caption's marked letter counts too.
    b->SetAccelKey('K');
    TypeKey('K');
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->Down()) << "a StayDown button toggles";
    TypeKey('G');
    EXPECT_EQ(clicks, 2) << "the caption's accelerator works once AccelKey is set";
    EXPECT_FALSE(b->Down());
    // Auto-repeat: the second key-down of a held key does nothing.
    OsInjectKey('K', true);
    // The key is pressed again without a release in between, as a held key does. The count must
    // rise by one, not two, and the button must have toggled once.
    OsInjectKey('K', true);
    OsInjectKey('K', false);
    Pump();
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(b->Down());
    // The button is still down from the last toggle. Switching StayDown off leaves it so, which
    // lets the next check tell a click from a toggle.
    b->SetStayDown(false);
    TypeKey('K');
    EXPECT_EQ(clicks, 4);
    EXPECT_TRUE(b->Down()) << "a push button only clicks";
    b->SetEnabled(false);
    TypeKey('K');
    EXPECT_EQ(clicks, 4) << "disabled: no click";
}

// ----------------------------------------------------------------- hit test

TEST_F(Buttons, PreciseHitJustOutsideARoundedCornerMisses) {
    TQuickBtn* b = AddButton(40, 30, 60, 24);
    b->SetStayDown(false);
    b->SetStyle(FS_Sober);
    b->SetAllCorners(BC_Rounded_Full);
    b->SetPreciseHitTest(true);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Show();
    // Full rounding: radius 12; the pixel (2, 2) lies outside the arc, (4, 4) inside.
    EXPECT_FALSE(b->HitTest(2, 2));
    // The arc's centre is (12, 12). The middle of pixel (2, 2) is 9.5 x 1.414 = 13.4 away, beyond
    // the radius of 12, while that of (4, 4) is 7.5 x 1.414 = 10.6 away and so inside.
    EXPECT_TRUE(b->HitTest(4, 4));
    EXPECT_TRUE(b->HitTest(30, 0)) << "the straight top edge";
    // The same corner is tried with a real click, which shows that the mouse routing uses the hit
    // test as well.
    ClickAt(b, 2, 2);
    EXPECT_EQ(clicks, 0) << "the click falls through to the panel";
    ClickAt(b, 30, 12);
    EXPECT_EQ(clicks, 1);
    b->SetPreciseHitTest(false);
    EXPECT_TRUE(b->HitTest(0, 0)) << "without the flag the bounds take the click";
    b->SetPreciseHitTest(true);
    b->SetStyle(FS_VectorTransparent);
    EXPECT_TRUE(b->HitTest(0, 0)) << "style 14 has no frame to test";
}

// -------------------------------------------------------------------- touch

class TouchButtons : public Buttons {
protected:
    void SetUp() override {
        Buttons::SetUp();
        // The touch engine is set up before the hook points to it, so a touch message cannot
        // arrive at an engine that is not ready.
        InitTouchTools();
        QuickControlHooks.TouchInput = &TouchEngineInput;
    }
    void TearDown() override {
        // The reverse of SetUp where it matters: the form and its buttons go first, then the hook
        // is removed, and the engine is freed last, when nothing can call it.
        Buttons::TearDown();
        QuickControlHooks.TouchInput = nullptr;
        FreeTouchTools();
    }
    void Touch(TControl* c, int x, int y, uint32_t flags) {
        const TPoint s = c->ClientToScreen(TPoint{x, y});
        // Coordinates are in hundredths of a pixel, and the added 50 aims at the pixel's middle:
        // button x 10 is screen 150 and becomes 15050. The contact number is the same in each
        // call, so a down, move and up form one touch.
        OsTouchPoint p{s.X * 100 + 50, s.Y * 100 + 50, 7, flags | OS_TOUCHEVENTF_PRIMARY, 0, 0};
        // An ASSERT in a helper leaves just the helper. The test goes on, but it is marked as
        // failed.
        ASSERT_TRUE(OsInjectTouch(&p, 1));
        Pump();
    }
};

TEST_F(TouchButtons, TouchPressesAndReleasesTheButton) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    Show();
    // The panel is registered because the button is drawn on it and has no window of its own.
    ASSERT_TRUE(OsRegisterTouchWindow(panel->Handle(), 0));
    Touch(b, 10, 10, OS_TOUCHEVENTF_DOWN);
    EXPECT_TRUE(b->Down());
    Touch(b, 12, 10, OS_TOUCHEVENTF_MOVE);
    EXPECT_TRUE(b->Down());
    Touch(b, 12, 10, OS_TOUCHEVENTF_UP);
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(clicks, 1);
    Touch(b, 10, 10, OS_TOUCHEVENTF_DOWN);
    // The finger slides to x = -30, outside the button, which must lift it as a mouse drag would.
    Touch(b, -30, 10, OS_TOUCHEVENTF_MOVE);
    EXPECT_FALSE(b->Down()) << "moved off";
    Touch(b, -30, 10, OS_TOUCHEVENTF_UP);
    EXPECT_EQ(clicks, 1) << "lifted outside: no click";
    // Mouse input the system made from touch is left to the touch handling.
    OsSetInjectedExtraInfo(OsLPARAM(0xFF515780u));
    // With the mark set this is a full press and release on the button, yet the count stays at 1;
    // otherwise a tap would click once by touch and again by mouse.
    ClickAt(b, 10, 10);
    // The mark applies to injected input in general, so it is cleared before another test sends
    // mouse events.
    OsSetInjectedExtraInfo(0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TouchButtons, TouchReleaseOfAHoverEffectButtonBlinksOnce) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    FancyLevel fancy(2);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    b->SetFXType(TFXType::FX_Blend);
    b->FXWhen = TFXWhen::FX_OnOver;
    Show();
    ASSERT_TRUE(OsRegisterTouchWindow(panel->Handle(), 0));
    Touch(b, 10, 10, OS_TOUCHEVENTF_DOWN);
    Touch(b, 10, 10, OS_TOUCHEVENTF_UP);
    EXPECT_FALSE(b->Over()) << "a lifted finger hovers nothing";
    int32_t peak = 0;
    // The highest position is tracked over the frames, so the check does not depend on the exact
    // frame of the top. Rise and fall take about 22 frames, and the rest must stay dark.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        peak = std::max(peak, b->FXPosition());
    }
    EXPECT_EQ(peak, kFXLit) << "the blink reaches lit";
    EXPECT_EQ(b->FXPosition(), 0) << "and falls back once";
    EXPECT_FALSE(UnregisterAnimObject(b));
}

// ------------------------------------------- handlers that free the form

TEST_F(Buttons, CloseButtonFreesItsFormFromAMouseClick) {
    // Covers both moments at which a click can free the form: with no options during the release,
    // and with DirectClick during the press, when the release arrives after the button is gone.
    for (TTransBtnOptions o : {TTransBtnOptions(0), TTransBtnOptions(tbDirectClick)}) {
        TQuickBtn* b = AddButton();
        b->SetStayDown(false);
        b->SetOptions(o);
        b->OnClick = [this](TObject*) { CloseForm(); };
        Show();
        ClickAt(b, 10, 10);
        EXPECT_EQ(form, nullptr) << o;
        // Handles whatever is still queued after the window died, so a late use of the freed
        // button would happen inside this test.
        Pump();
        // The next pass needs a new form. If the handler did not run, the old one is kept and not
        // leaked.
        if (!form) MakeForm();
    }
}

// The click comes from a key message here, so the accelerator search through the controls must
// stop once the handler has freed them.
TEST_F(Buttons, CloseButtonFreesItsFormFromItsAccelerator) {
    TQuickBtn* b = AddButton();
    b->SetAccelKey('C');
    b->OnClick = [this](TObject*) { CloseForm(); };
    Show();
    TypeKey('C');
    EXPECT_EQ(form, nullptr);
}

// The lift frees the form while the touch engine is still handling that contact, so the engine
// must not go back to the button, the panel or the form.
TEST_F(TouchButtons, CloseButtonFreesItsFormFromATouch) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    TQuickBtn* b = AddButton();
    b->SetStayDown(false);
    b->OnClick = [this](TObject*) { CloseForm(); };
    Show();
    ASSERT_TRUE(OsRegisterTouchWindow(panel->Handle(), 0));
    Touch(b, 10, 10, OS_TOUCHEVENTF_DOWN);
    Touch(b, 10, 10, OS_TOUCHEVENTF_UP);
    EXPECT_EQ(form, nullptr);
}

// ------------------------------------------------------------------ glyph

TEST_F(Buttons, ImageOffsetsFollowTheGlyphOptions) {
    // An offset is the place of a state's image in the strip, counted from the normal image at 0.
    // The order is down, disabled, hover, and absent images take no place. With disabled and hover
    // alone, disabled is 1 and hover is 2, and down borrows the hover image at 2.
    struct Case {
        TTransBtnOptions options;
        int down, disabled, over;
    } cases[] = {
        {0, 0, 0, 0},
        {tbHasDownGlyph, 1, 0, 0},
        {tbHasDisabledGlyph, 0, 1, 0},
        {tbHasDownGlyph | tbHasDisabledGlyph, 1, 2, 0},
        {tbHasOnOverGlyph, 1, 0, 1}, // no down image: down shows the hover image
        {tbHasDownGlyph | tbHasOnOverGlyph, 1, 0, 2},
        {tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph, 1, 2, 3},
        {tbHasDisabledGlyph | tbHasOnOverGlyph, 2, 1, 2},
    };
    TQuickBtn* b = AddButton();
    for (const Case& c : cases) {
        b->SetOptions(c.options);
        EXPECT_EQ(b->DownOffset(), c.down) << c.options;
        EXPECT_EQ(b->DisabledOffset(), c.disabled) << c.options;
        EXPECT_EQ(b->OverOffset(), c.over) << c.options;
    }
}

TEST_F(Buttons, AutoSizeTakesTheGlyphSizeAndABareGlyphKeepsItsOldArea) {
    auto strip = Strip({0xFF2060C0u, 0xFFC04020u}, 12);
    // Created without AddButton, because that helper clears the auto-size option this part needs.
    auto* sized = new TQuickBtn(form); // tbAutoSize and FS_Bitmap at creation
    sized->SetParent(panel);
    sized->SetGlyph(strip.get());
    EXPECT_EQ(sized->NumGlyphs(), 2);
    EXPECT_EQ(sized->BoundsRect(), Rect(0, 0, 12, 12));
    // A transparent frameless button without caption becomes its glyph.
    TQuickBtn* bare = AddButton(40, 30, 40, 40);
    bare->SetStyle(FS_VectorTransparent);
    bare->SetOptions(tbHasDownGlyph | tbTransparent);
    bare->SetGlyph(strip.get());
    EXPECT_EQ(bare->Style(), FS_Bitmap);
    // The 12 pixel glyph is centred in the 40 pixel button: 40 + (40 - 12) / 2 = 54 and 30 + 14 =
    // 44.
    EXPECT_EQ(bare->BoundsRect(), Rect(54, 44, 66, 56)) << "shrunk to the centred glyph";
    // The client rectangle still spans 40 x 40 but starts at -14, since the origin moved with the
    // smaller bounds.
    EXPECT_EQ(bare->ClientRect(), Rect(-14, -14, 26, 26)) << "still answering for the old area";
    int clicks = 0;
    bare->SetStayDown(false);
    bare->OnClick = [&](TObject*) { ++clicks; };
    Show();
    // Pressed on the glyph and dragged beyond it, but inside the old area:
    // the button stays down and clicks on release.
    DragFromTo(bare, TPoint{5, 5}, TPoint{20, 5});
    // The drag ended at x = 20, past the 12 pixel glyph but below the old area's limit of 26. The
    // next one ends at 30 and misses it.
    EXPECT_EQ(clicks, 1);
    DragFromTo(bare, TPoint{5, 5}, TPoint{30, 5});
    EXPECT_EQ(clicks, 1) << "released beyond the old area";
    // With a caption the button keeps its frame and size.
    TQuickBtn* captioned = AddButton(100, 30, 40, 40);
    captioned->SetCaption(u"Go");
    captioned->SetStyle(FS_VectorTransparent);
    captioned->SetOptions(tbHasDownGlyph | tbTransparent);
    captioned->SetGlyph(strip.get());
    EXPECT_EQ(captioned->Style(), FS_VectorTransparent);
    EXPECT_EQ(captioned->Width(), 40);
}

TEST_F(Buttons, SourceButtonChainLendsItsGlyphAtLoad) {
    auto strip = Strip({0xFF2060C0u, 0xFFC04020u, 0xFF707070u}, 10);
    TQuickBtn* origin = AddButton();
    origin->SetOptions(tbHasDownGlyph | tbHasDisabledGlyph);
    origin->SetGlyph(strip.get());
    TQuickBtn* middle = AddButton();
    middle->SetSourceButton(origin);
    TQuickBtn* last = AddButton();
    last->SetSourceButton(middle);
    // Loaded is called by hand, since no form file is read here. It is called on the last button
    // alone, which must follow the chain through the middle one to the origin.
    last->Loaded();
    EXPECT_EQ(last->NumGlyphs(), 3) << "the end of the chain supplies the strip";
    // Column 15 lies in the second of the 10 pixel cells, so the strip is compared beyond its
    // first image.
    EXPECT_EQ(last->Glyph().GetPixel(15, 5), origin->Glyph().GetPixel(15, 5));
    // The options come along with the glyph: with down and disabled images the disabled one is at
    // 2, although this button was not given those options itself.
    EXPECT_EQ(last->DisabledOffset(), 2);
    EXPECT_EQ(last->GlyphWidth(), 10);
    delete origin;
    EXPECT_EQ(middle->SourceButton(), nullptr) << "a freed source is forgotten";
    EXPECT_EQ(last->NumGlyphs(), 3) << "the copy outlives its source";
}

// The state image comes in as a band: row phase (5 row / 4 h + 1/4 - 3/2 (1 -
// lit)) pi, opacity (3^sin - 1) lit / 2. Half lit, the band lies low; fully
// lit, it peaks a fifth of the way down and is gone at the bottom row.
TEST_F(Buttons, HorizontalRasterBlendMovesABandOfTheStateImageWithTheEffect) {
    FancyLevel fancy(2);
    TQuickBtn* b = AddButton(40, 30, 24, 24);
    b->SetOptions(tbHasDownGlyph);
    b->SetStyle(FS_Bitmap);
    b->SetStayDown(false);
    b->SetFXType(TFXType::FX_HRasterBlend);
    auto strip = Strip({0xFF0000FFu, 0xFFFF0000u}, 24);
    b->SetGlyph(strip.get());
    Show();
    // Samples column 5 of the button, well clear of the white bar around column 12, whose red
    // would be full in both images.
    auto red = [&](int y) { return (ScreenPixel(140 + 5, 130 + y) >> 16) & 0xFF; };
    EXPECT_LT(red(6), 0x10u) << "dark: the normal image";
    b->SetDown(true);
    Frames(4); // 6800 of 12288
    Pump();
    // Five frames have counted, so lit is 6800 / 12288 = 0.55. Row 19 has phase 0.57 pi and
    // opacity (3^0.976 - 1) x 0.55 / 2, about 0.53. Row 4 has phase -0.21 pi, where the sine is
    // negative, so the state image adds nothing.
    EXPECT_GT(red(19), red(4) + 40) << "half lit: the band lies low";
    Frames(10);
    // The frames only change the position; the pump lets the button repaint before the screen is
    // read.
    Pump();
    EXPECT_GT(red(5), 0xE0u) << "lit: full opacity at a fifth of the height";
    EXPECT_LT(red(22), 0x40u) << "and nothing of it at the bottom";
}

// ------------------------------------------------------------------ golden

namespace golden {

// In premultiplied pixels no colour channel exceeds alpha: 0x80900000 fails because red 0x90 is
// above alpha 0x80. On failure where receives the index of the first such pixel, and on success it
// is left untouched.
bool Premultiplied(const std::vector<uint32_t>& px, size_t* where) {
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t p = px[i], a = p >> 24;
        if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) {
            *where = i;
            return false;
        }
    }
    return true;
}

} // namespace golden

// One row per frame family, columns up, down, hovered, disabled; a glyph
// strip with normal, down, disabled and hover images and a caption.
TEST_F(Buttons, CaptionedGlyphButtonsInEachFrameFamilyMatchTheirGoldenImages) {
    FancyLevel fancy(0);
    struct Family {
        TBtnFrameStyle style;
        uint8_t corner;
        TQuickBorderStyleEx border;
        TColor color;
    } families[] = {
        {FS_Gol3D, BC_Square, bsxDouble, 0x8C7A6A},
        {FS_Glass, BC_Square, bsxDouble, 0x905030},
        {FS_Sober, BC_Rounded_Medium, bsxSingle | bsxOpaque, 0xB87A3A},
        {FS_SoberFlat, BC_Pad_Light, bsxSingle, 0x4A8A4A},
        {FS_SoberSunken, BC_Rounded_Full, bsxDouble | bsxOpaque | bsxGradient, 0x707070},
        {FS_SoberOutline, BC_Bean_Alt_H, bsxSingle, 0x3A3AB8},
    };
    const int rows = int(sizeof families / sizeof families[0]);
    // The fixture's form is removed because each resolution builds its own with a different size.
    delete form;
    form = nullptr;
    for (int ppi : {96, 192}) {
        // At 96 PPI, k is 1 and the sheet is 6 + 4 x 76 = 310 wide and 6 + 6 x 32 = 198 high. At
        // 192 PPI both are doubled further down.
        const int k = ppi / 96, bw = 70, bh = 26, gap = 6, w = gap + 4 * (bw + gap), h = gap + rows * (bh + gap);
        MakeForm();
        form->SetBounds(100, 100, w, h);
        panel->SetBounds(0, 0, w, h);
        panel->SetColor(0x9A9A9A);
        std::vector<TQuickBtn*> all;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 4; ++c) {
                TQuickBtn* b = AddButton(gap + c * (bw + gap), gap + r * (bh + gap), bw, bh);
                // The four colours stand in the order normal, down, disabled, hover. The strip
                // dies at the end of this pass, before the button paints, so the test relies on
                // the button keeping its own copy.
                auto strip = Strip({0xFF2060C0u, 0xFFC04020u, 0xFF707070u, 0xFF20A040u});
                // Replaces the whole option set, and the three glyph flags tell the button which
                // images the strip holds.
                b->SetOptions(tbHasDownGlyph | tbHasDisabledGlyph | tbHasOnOverGlyph | tbOnOver | tbShowPressed);
                b->SetGlyph(strip.get());
                b->SetStyle(families[r].style);
                b->SetAllCorners(TBtnCornerStyle(families[r].corner));
                b->SetBorderStyleEx(families[r].border);
                b->SetColor(families[r].color);
                b->SetExtraColor(0x9A9A9A);
                b->SetFXType(TFXType::FX_Blend);
                b->FXWhen = TFXWhen::FX_OnOver;
                b->SetTextAlign(TTextAlign::ttaRight);
                b->SetCaption(u"Play");
                b->QuickFont().SetName("P_SmallBold");
                b->QuickFont().SetColor(0xF0F0F0);
                all.push_back(b);
            }
        // Declared inside the loop because the panel is given its address at the higher
        // resolution. The form is deleted before this object leaves scope, and that order must
        // stay.
        TDispMetrics m;
        m.SetPPI(ppi);
        if (k > 1) {
            // The buttons are laid out at 96 PPI first and then scaled, so the second image tests
            // the scaling of frames, glyphs and text and not a layout made for 192.
            form->SetBounds(100, 100, w * k, h * k);
            panel->ScaleBy(k, 1);
            ApplyDisplayMetrics(panel, &m);
        }
        Show();
        for (int r = 0; r < rows; ++r) {
            all[size_t(r) * 4 + 1]->SetDown(true);
            // Hovering is set directly, since one pointer cannot be over a button in each row at
            // once.
            all[size_t(r) * 4 + 2]->UpdateOver(true);
            all[size_t(r) * 4 + 3]->SetEnabled(false);
        }
        Pump();
        ASSERT_EQ(all[2]->FXPosition(), kFXLit) << "hovered: lit at once without fancy animations";
        // Checks the first button of the last row: its 12 pixel images must be 24 wide at 192 PPI.
        ASSERT_EQ(all[4 * 5]->GlyphWidth(), 12 * k) << "the strip follows the scale";
        std::vector<uint32_t> px = velto::test::SnapshotControl(panel, w * k, h * k);
        size_t where = 0;
        // The pixel index is turned back into a column and a row for the message.
        EXPECT_TRUE(golden::Premultiplied(px, &where)) << ppi << " at " << where % (w * k) << "," << where / (w * k);
        const std::string name = "buttons-families-" + std::to_string(ppi);
        EXPECT_EQ("", velto::test::MatchGolden(name, px, w * k, h * k)) << name;
        delete form;
        form = nullptr;
    }
    MakeForm();
}

// Menu buttons: the popup arrow in a raster and a vector frame, pointing
// down and, for a right-side menu, turned; up and down.
TEST_F(Buttons, MenuButtonsWithTheirArrowMatchTheirGoldenImages) {
    FancyLevel fancy(0);
    delete form;
    form = nullptr;
    for (int ppi : {96, 192}) {
        const int k = ppi / 96, w = 6 + 3 * 76, h = 6 + 2 * 30;
        MakeForm();
        form->SetBounds(100, 100, w, h);
        panel->SetBounds(0, 0, w, h);
        panel->SetColor(0x9A9A9A);
        struct Kind {
            TBtnFrameStyle style;
            TPopupAlign align;
        } kinds[] = {{FS_Gol3D, TPopupAlign::Popup_Bottom},
                     {FS_Sober, TPopupAlign::Popup_Bottom},
                     {FS_Sober, TPopupAlign::Popup_Right}};
        std::vector<TQuickBtn*> all;
        for (int row = 0; row < 2; ++row)
            for (int c = 0; c < 3; ++c) {
                TQuickBtn* b = AddButton(6 + c * 76, 6 + row * 30, 70, 24);
                b->SetOptions(tbDownArrow);
                b->SetStyle(kinds[c].style);
                b->PopupAlign = kinds[c].align;
                b->SetAllCorners(BC_Rounded_Medium);
                b->SetBorderStyleEx(bsxSingle | bsxOpaque);
                b->SetColor(0x6A5A4A);
                b->SetTextAlign(TTextAlign::ttaLeft);
                b->SetCaption(u"Menu");
                b->QuickFont().SetName("P_SmallBold");
                b->QuickFont().SetColor(0xE8E8E8);
                all.push_back(b);
            }
        TDispMetrics m;
        m.SetPPI(ppi);
        if (k > 1) {
            form->SetBounds(100, 100, w * k, h * k);
            panel->ScaleBy(k, 1);
            ApplyDisplayMetrics(panel, &m);
        }
        Show();
        // The buttons were added row by row, so indices 3 to 5 are the second row.
        for (int c = 0; c < 3; ++c) all[size_t(3 + c)]->SetDown(true);
        Pump();
        std::vector<uint32_t> px = velto::test::SnapshotControl(panel, w * k, h * k);
        size_t where = 0;
        EXPECT_TRUE(golden::Premultiplied(px, &where)) << ppi;
        const std::string name = "buttons-menu-arrows-" + std::to_string(ppi);
        EXPECT_EQ("", velto::test::MatchGolden(name, px, w * k, h * k)) << name;
        // The form goes before the metrics object declared in this pass, which the scaled panel
        // may still refer to.
        delete form;
        form = nullptr;
    }
    MakeForm();
}

} // namespace
