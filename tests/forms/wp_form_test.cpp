// The toolkit's form base over the headless desktop: its own border and
// client area, resize zones of the hit test, sizing limits and steps,
// snapping onto other forms and the work area, keeping reachable,
// collapsing to the caption and routing the wheel.
#include <memory>

#include "controls/menu_hooks.h"
#include "controls/paint_root.h"
#include "controls/quick_graphic_control.h"
#include "forms/snap.h"
#include "forms/wp_control.h"
#include "forms/wp_form.h"
#include "framework/app_fixture.h"
#include "framework/application.h"
#include "platform/touch.h"
#include "support/signal_library_env.h"
#include "support/touch_query.h"
#include "support/wheel_chip.h"
#include "support/window_system.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

class WPForm : public AppTest {
protected:
    std::unique_ptr<TCustomWPForm> MakeForm(TRect bounds, TRect border = TRect{}) {
        auto f = std::make_unique<TCustomWPForm>(nullptr);
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        f->SetWindowBorder(border);
        return f;
    }
    static int32_t HitAt(TCustomWPForm& f, int32_t wx, int32_t wy) {
        return int32_t(OsSendMessage(f.Handle(), OS_WM_NCHITTEST, 0, PointToLParam(f.Left() + wx, f.Top() + wy)));
    }
    static TRect SizeTo(TCustomWPForm& f, uint32_t edge, TRect r) {
        OsRect o{r.Left, r.Top, r.Right, r.Bottom};
        EXPECT_EQ(OsSendMessage(f.Handle(), edge ? WM_SIZING_ : WM_MOVING_, edge, OsLPARAM(&o)), 1);
        return TRect{o.left, o.top, o.right, o.bottom};
    }
};

TEST_F(WPForm, OwnBorderInsetsTheClientAndKeepsItsSizeAndCentre) {
    auto f = MakeForm(Bounds(100, 100, 200, 150));
    f->Show();
    Pump();
    f->SetWindowBorder(TRect{5, 5, 5, 5});
    EXPECT_EQ(f->BoundsRect(), Bounds(95, 95, 210, 160));
    OsRect c;
    ASSERT_TRUE(OsGetClientRect(f->Handle(), &c));
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 150);
    EXPECT_EQ(f->ClientScreenRect(), Bounds(100, 100, 200, 150));
    // An odd change: halves rounded toward minus infinity.
    f->SetWindowBorder(TRect{0, 0, 0, 0});
    EXPECT_EQ(f->BoundsRect(), Bounds(100, 100, 200, 150));
    f->SetWindowBorder(TRect{1, 0, 0, 0});
    EXPECT_EQ(f->Left(), 100);
    EXPECT_EQ(f->Width(), 201);
    f->SetBorderActive(false);
    EXPECT_EQ(f->NCBorder(), TRect{});
}

TEST_F(WPForm, FixedMinMaxAnswersClientEverywhere) {
    auto f = MakeForm(Bounds(104, 104, 100, 20), TRect{4, 4, 4, 4});
    f->SetMinMax(TRect{100, 20, 100, 20});
    f->Show();
    Pump();
    for (int32_t y = 0; y < 28; ++y)
        for (int32_t x = 0; x < 108; ++x) ASSERT_EQ(HitAt(*f, x, y), OS_HTCLIENT) << x << "," << y;
}

TEST_F(WPForm, ResizeZonesOfTheBorderAndCorners) {
    auto f = MakeForm(Bounds(104, 104, 200, 150), TRect{4, 4, 4, 4});
    f->Show();
    Pump();
    ASSERT_EQ(f->BoundsRect(), Bounds(100, 100, 208, 158)) << "the border grows the window around the client";
    struct Case {
        int32_t x, y, want;
    };
    // Corners reach 13 pixels along each edge.
    for (Case c : {Case{100, 80, OS_HTCLIENT}, Case{100, 1, HT_TOP}, Case{100, 156, HT_BOTTOM}, Case{1, 80, HT_LEFT},
                   Case{206, 80, HT_RIGHT}, Case{1, 5, HT_TOPLEFT}, Case{1, 12, HT_TOPLEFT}, Case{1, 13, HT_LEFT},
                   Case{12, 1, HT_TOPLEFT}, Case{13, 1, HT_TOP}, Case{206, 150, HT_BOTTOMRIGHT},
                   Case{195, 157, HT_BOTTOMRIGHT}, Case{194, 157, HT_BOTTOM}, Case{1, 157, HT_BOTTOMLEFT}})
        EXPECT_EQ(HitAt(*f, c.x, c.y), c.want) << c.x << "," << c.y;
    // A fixed height leaves only the left and right zones.
    f->SetMinMax(TRect{50, 150, 400, 150});
    EXPECT_EQ(HitAt(*f, 100, 1), OS_HTCLIENT);
    EXPECT_EQ(HitAt(*f, 1, 1), HT_LEFT);
    f->SetBorderActive(false);
    EXPECT_EQ(HitAt(*f, 1, 1), OS_HTCLIENT) << "inactive border";
}

TEST_F(WPForm, SizingStepsQuantiseFromTheMinimumWidth) {
    auto f = MakeForm(Bounds(100, 100, 50, 50));
    f->SetMinMax(TRect{40, 0, 8192, 8192});
    f->SizingSnap = TPoint{16, 1};
    f->ScreenSnap = false;
    f->Show();
    Pump();
    TRect r = SizeTo(*f, 2, Bounds(100, 100, 71, 50));
    EXPECT_EQ(r.Width(), 72);
    EXPECT_EQ(r.Left, 100) << "right edge dragged";
    r = SizeTo(*f, 1, Bounds(100, 100, 71, 50));
    EXPECT_EQ(r.Right, 171) << "left edge dragged keeps the right";
    EXPECT_EQ(r.Width(), 72);
    r = SizeTo(*f, 6, Bounds(100, 100, 71, 50));
    EXPECT_EQ(r.Width(), 71) << "a vertical edge leaves the width alone";
}

TEST_F(WPForm, SizingClampsToCaptionSizeAndMaximum) {
    auto f = MakeForm(Bounds(100, 100, 120, 80), TRect{2, 3, 2, 3});
    f->SetMinMax(TRect{60, 30, 150, 100});
    f->ScreenSnap = false;
    f->Show();
    Pump();
    TRect r = SizeTo(*f, 8, Bounds(100, 100, 500, 500));
    EXPECT_EQ(r, Bounds(100, 100, 154, 106));
    r = SizeTo(*f, 4, Bounds(100, 100, 10, 10));
    EXPECT_EQ(r, (TRect{100 + 10 - 64, 100 + 10 - 36, 110, 110}));
}

TEST_F(WPForm, MovingSnapsOntoAnotherFormsEdgeWithinTheSnapDistance) {
    auto a = MakeForm(Bounds(200, 200, 100, 100));
    auto b = MakeForm(Bounds(500, 200, 100, 100));
    a->Show();
    b->Show();
    Pump();
    // b's left dragged to 306: within 8 of a's right edge at 300.
    TRect r = SizeTo(*b, 0, Bounds(306, 240, 100, 100));
    EXPECT_EQ(r, Bounds(300, 240, 100, 100));
    r = SizeTo(*b, 0, Bounds(309, 240, 100, 100));
    EXPECT_EQ(r, Bounds(309, 240, 100, 100)) << "9 is beyond the distance";
    OsInjectKey(OS_VK_MENU, true);
    Pump();
    r = SizeTo(*b, 0, Bounds(306, 240, 100, 100));
    OsInjectKey(OS_VK_MENU, false);
    Pump();
    EXPECT_EQ(r, Bounds(306, 240, 100, 100)) << "Alt held: no snapping";
}

TEST_F(WPForm, SizingSnapsOnlyTheDraggedEdgeOntoTheWorkArea) {
    OsMonitorDesc m;
    ASSERT_TRUE(OsDesktopGetMonitor(0, &m));
    auto f = MakeForm(Bounds(100, 100, 200, 200));
    f->Show();
    Pump();
    int32_t right = m.work.right;
    TRect r = SizeTo(*f, 2, TRect{100, 100, right - 5, 300});
    EXPECT_EQ(r, (TRect{100, 100, right, 300}));
    f->SizingSnap = TPoint{4, 1};
    r = SizeTo(*f, 2, TRect{100, 100, right - 6, 300});
    EXPECT_NE(r.Right, right) << "a stepped axis does not snap";
}

TEST_F(WPForm, TopLevelFormKeepsReachableInsideTheWorkAreas) {
    TRect u = WorkAreaUnion();
    auto f = MakeForm(Bounds(100, 100, 200, 100));
    f->Show();
    Pump();
    f->SetBounds(u.Right + 500, u.Bottom + 500, 200, 100);
    EXPECT_EQ(f->Left(), u.Right - 32);
    EXPECT_EQ(f->Top(), u.Bottom - 16);
    f->SetBounds(u.Left - 1000, u.Top - 1000, 200, 100);
    EXPECT_EQ(f->Left(), u.Left - 200 + 32);
    EXPECT_EQ(f->Top(), u.Top - 16);
}

TEST_F(WPForm, ChildFormKeepsReachableInsideItsParent) {
    auto parent = MakeForm(Bounds(100, 100, 400, 300));
    auto* child = new TCustomWPForm(parent.get());
    child->SetBorderStyle(TFormBorderStyle::bsNone);
    child->SetParent(parent.get());
    child->SetBounds(10, 10, 100, 80);
    parent->Show();
    child->Show();
    Pump();
    child->SetBounds(1000, -300, 100, 80);
    EXPECT_EQ(child->Left(), 400 - 32);
    EXPECT_EQ(child->Top(), -16);
}

TEST_F(WPForm, CaptionizedCollapsesToTheCaptionAndRestoresTheSize) {
    auto f = MakeForm(Bounds(100, 100, 200, 150), TRect{2, 2, 2, 2});
    f->SetMinMax(TRect{80, 60, 8192, 8192});
    f->CaptionSize = TPoint{200 - 4, 20};
    f->Show();
    Pump();
    EXPECT_FALSE(f->Captionized());
    f->SetCaptionized(true);
    EXPECT_TRUE(f->Captionized());
    EXPECT_EQ(f->ClientScreenRect(), Bounds(100, 100, 196, 20));
    f->SetCaptionized(false);
    EXPECT_FALSE(f->Captionized());
    EXPECT_EQ(f->ClientScreenRect(), Bounds(100, 100, 200, 150));
}

TEST_F(WPForm, MinMaxPropertyStoresCaptionSizeAndLimitsTheMaximum) {
    auto f = std::make_unique<TCustomWPForm>(nullptr);
    f->SetMinMax(TRect{30, 40, 100000, 9000});
    EXPECT_EQ(f->CaptionSize, (TPoint{30, 40}));
    EXPECT_LE(f->MinMax().Right, 8192 * 4);
    EXPECT_LT(f->MinMax().Right, 100000);
    f->DirectMinMax(TRect{1, 2, 100000, 5});
    EXPECT_EQ(f->MinMax().Right, 100000);
    EXPECT_EQ(f->CaptionSize, (TPoint{30, 40}));
}

TEST(SnapRule, EachEdgeGoesToTheNearestEdgeWithinTheDistanceOnly) {
    TRect r{95, 10, kNoSnapEdge, 52};
    int32_t best[4] = {9, 9, 9, 9};
    SnapEdges(r, TRect{100, 0, 200, 50}, 8, best);
    EXPECT_EQ(r, (TRect{100, 10, kNoSnapEdge, 50}));
    SnapEdges(r, TRect{0, 0, 94, 55}, 8, best);
    EXPECT_EQ(r.Left, 100) << "the nearer target stays";
    EXPECT_EQ(QuantiseLength(71, 40, 16), 72);
    EXPECT_EQ(QuantiseLength(10, 40, 16), 40) << "never below the base";
}

using velto::test::WheelChip;

TEST_F(WPForm, FormWheelReachesTheControlUnderThePointer) {
    auto f = MakeForm(Bounds(100, 100, 200, 150));
    auto* chip = new WheelChip(f.get());
    chip->SetBounds(20, 20, 50, 50);
    chip->SetParent(f.get());
    int formWheels = 0;
    f->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& h) {
        ++formWheels;
        h = true;
    };
    f->Show();
    Pump();
    WheelAt(f.get(), 30, 30, 120);
    EXPECT_EQ(chip->wheels, 1);
    EXPECT_EQ(formWheels, 0);
    WheelAt(f.get(), 150, 120, 120);
    EXPECT_EQ(chip->wheels, 1);
    EXPECT_EQ(formWheels, 1);
}

} // namespace

namespace {

class SnapPanel : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(50, 50, 600, 500);
        panel = new TWPControlForm(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 300, 200);
        panel->Options = wpSnapChildren;
    }
    TCustomWPForm* Child(TRect r, TWPControlOptions options) {
        auto* f = new TCustomWPForm(form.get());
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetParent(panel);
        f->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        f->Options = options;
        f->Show();
        return f;
    }
    std::unique_ptr<TForm> form;
    TWPControlForm* panel = nullptr;
};

TEST_F(SnapPanel, ChildFormsTouchingTheEdgesFollowThePanelsSize) {
    auto* left = Child(Bounds(0, 0, 100, 50), wpSnapHResize);
    auto* corner = Child(Bounds(200, 150, 100, 50), 0);
    auto* stepped = Child(Bounds(150, 60, 150, 40), wpSnapHResize);
    stepped->SetMinMax(TRect{40, 0, 8192, 8192});
    stepped->SizingSnap = TPoint{16, 1};
    auto* inside = Child(Bounds(20, 70, 50, 50), wpSnapHResize | wpSnapVResize);
    auto* fixed = Child(Bounds(250, 100, 50, 20), 0);
    fixed->SetMinMax(TRect{50, 20, 50, 20});
    form->Show();
    Pump();
    panel->SetBounds(0, 0, 331, 220);
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 0, 131, 50)) << "left edge, stretching";
    EXPECT_EQ(corner->BoundsRect(), Bounds(231, 170, 100, 50)) << "right and bottom edges, moving";
    EXPECT_EQ(stepped->BoundsRect(), Bounds(150, 60, 184, 40)) << "stretched to 181, on steps of 16 from 40";
    EXPECT_EQ(inside->BoundsRect(), Bounds(20, 70, 50, 50)) << "touching no edge";
    EXPECT_EQ(fixed->BoundsRect(), Bounds(250, 100, 50, 20)) << "fixed size: not snapped";
    WPSuspendSnapping = true;
    panel->SetBounds(0, 0, 300, 200);
    WPSuspendSnapping = false;
    EXPECT_EQ(corner->BoundsRect(), Bounds(231, 170, 100, 50)) << "suspended";
}

} // namespace

namespace {

TEST_F(WPForm, MaximisedFormDropsItsBorderAndFillsTheWorkAreaThenGetsItBack) {
    OsMonitorDesc m;
    ASSERT_TRUE(OsDesktopGetMonitor(0, &m));
    auto f = MakeForm(Bounds(100, 100, 200, 150), TRect{6, 6, 6, 6});
    f->Show();
    Pump();
    f->SetMaximized(true);
    Pump();
    EXPECT_TRUE(f->Maximized());
    EXPECT_FALSE(f->BorderActive());
    EXPECT_EQ(f->NCBorder(), TRect{});
    EXPECT_EQ(f->BoundsRect(), (TRect{m.work.left, m.work.top, m.work.right, m.work.bottom}));
    OsRect c;
    ASSERT_TRUE(OsGetClientRect(f->Handle(), &c));
    EXPECT_EQ(c.right, m.work.right - m.work.left) << "no inset while maximised";
    EXPECT_EQ(HitAt(*f, 1, 1), OS_HTCLIENT);
    f->SetMaximized(false);
    Pump();
    EXPECT_TRUE(f->BorderActive());
    EXPECT_EQ(f->NCBorder(), (TRect{6, 6, 6, 6}));
}

} // namespace

namespace {

uint16_t TouchScore(TPoint s) { return velto::test::TouchScore(s.X, s.Y); }

TEST_F(WPForm, TouchFindsTheResizeBorderOnlyWhenTheFormCanBeResized) {
    auto f = MakeForm(Bounds(104, 104, 200, 150), TRect{4, 4, 4, 4});
    f->SetQuickFlags(f->QuickFlags() & ~qfTouchTarget);
    f->Show();
    Pump();
    EXPECT_EQ(TouchScore(TPoint{100 + 2, 100 + 80}), 0) << "on the left border";
    EXPECT_EQ(TouchScore(TPoint{100 + 100, 100 + 80}), 4095) << "the client is no touch target";
    f->SetMinMax(TRect{200, 150, 200, 150});
    EXPECT_EQ(TouchScore(TPoint{100 + 2, 100 + 80}), 4095) << "fixed size: no border to grab";
    f->SetQuickFlags(f->QuickFlags() | qfTouchTarget);
    EXPECT_EQ(TouchScore(TPoint{100 + 100, 100 + 80}), 0) << "a solid touch-target form takes its client";
}

} // namespace

namespace {

struct MenuFake {
    static inline bool open = false, anyOutside = false;
    static inline int touches = 0, closes = 0;
};

TEST_F(WPForm, OpenMenuBlocksEveryGestureOfTheFormUnlessAnyOutsideClickClosesIt) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    auto f = MakeForm(Bounds(100, 100, 200, 150));
    f->Show();
    Pump();
    TQuickControlHooks saved = QuickControlHooks;
    QuickControlHooks.MenuIsOpen = [] { return MenuFake::open; };
    QuickControlHooks.MenuClicksAnyOutside = [] { return MenuFake::anyOutside; };
    QuickControlHooks.CloseMenu = [] {
        ++MenuFake::closes;
        MenuFake::open = false;
    };
    OsPoint at{150, 150};
    // The same policy as the toolkit's windows: a menu that closes on any
    // outside click is closed by the gesture, which then goes on.
    struct Case {
        bool open, anyOutside, wanted;
        int closes;
    };
    MenuFake::closes = 0;
    for (Case c : {Case{true, false, false, 0}, Case{true, true, true, 1}, Case{false, false, true, 1}}) {
        MenuFake::open = c.open;
        MenuFake::anyOutside = c.anyOutside;
        EXPECT_EQ(OsInjectGesture(at, OS_GID_PRESSANDTAP, OS_GF_BEGIN, 0), c.wanted) << c.open << c.anyOutside;
        EXPECT_EQ(MenuFake::closes, c.closes) << c.open << c.anyOutside;
        Pump();
    }
    EXPECT_FALSE(OsInjectGesture(at, OS_GID_PAN, OS_GF_BEGIN, 0)) << "a form takes press-and-tap only";
    Pump();
    QuickControlHooks = saved;
}

TEST_F(WPForm, RawTouchReachesTheTouchEngineFirst) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    auto f = MakeForm(Bounds(100, 100, 200, 150));
    f->Show();
    Pump();
    ASSERT_TRUE(OsRegisterTouchWindow(f->Handle(), 0));
    TQuickControlHooks saved = QuickControlHooks;
    MenuFake::touches = 0;
    QuickControlHooks.TouchInput = [](OsHWND, TMessage&) { ++MenuFake::touches; };
    OsTouchPoint p{150 * 100, 150 * 100, 1, OS_TOUCHEVENTF_DOWN, 0, 0};
    ASSERT_TRUE(OsInjectTouch(&p, 1));
    Pump();
    EXPECT_EQ(MenuFake::touches, 1);
    QuickControlHooks = saved;
}

TEST_F(WPForm, FormFreedByItsOwnTouchHandlerIsNotUsedAfterwards) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    auto f = MakeForm(Bounds(100, 100, 200, 150));
    f->Show();
    Pump();
    ASSERT_TRUE(OsRegisterTouchWindow(f->Handle(), 0));
    TQuickControlHooks saved = QuickControlHooks;
    static TCustomWPForm* victim = nullptr;
    victim = f.release();
    QuickControlHooks.TouchInput = [](OsHWND, TMessage&) {
        delete victim;
        victim = nullptr;
    };
    OsTouchPoint p{150 * 100, 150 * 100, 1, OS_TOUCHEVENTF_DOWN, 0, 0};
    ASSERT_TRUE(OsInjectTouch(&p, 1));
    Pump();
    EXPECT_EQ(victim, nullptr) << "the handler ran and freed the form";
    QuickControlHooks = saved;
}

TEST_F(WPForm, TrackingSizesAreTheFramePlusTheCollapsedAndTheLargestClient) {
    auto f = MakeForm(Bounds(100, 100, 300, 200), TRect{4, 20, 4, 4});
    f->SetMinMax(TRect{100, 30, 400, 300});
    f->Show();
    Pump();
    OsMinMaxInfo mmi{};
    OsSendMessage(f->Handle(), OS_WM_GETMINMAXINFO, 0, OsLPARAM(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 8 + 100);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 24 + 30);
    EXPECT_EQ(mmi.ptMaxTrackSize.x, 8 + 400);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, 24 + 300);
    f->SetBorderActive(false); // no insets in force: the client sizes alone
    OsSendMessage(f->Handle(), OS_WM_GETMINMAXINFO, 0, OsLPARAM(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 100);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, 300);
}

TEST_F(WPForm, BorderChangeOfAMaximisedFormPutsItsMaximisedPositionOneFrameOutside) {
    auto f = MakeForm(Bounds(100, 100, 300, 200));
    f->Show();
    Pump();
    f->SetMaximized(true);
    Pump();
    TRect before = f->BoundsRect();
    f->SetWindowBorder(TRect{5, 5, 5, 5});
    OsWindowPlacement wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(OsGetWindowPlacement(f->Handle(), &wp));
    const int32_t frame = OsGetSystemMetrics(OS_SM_CXFRAME);
    EXPECT_EQ(wp.ptMaxPosition.x, 1 - frame);
    EXPECT_EQ(wp.ptMaxPosition.y, 1 - frame);
    EXPECT_EQ(f->BoundsRect(), before) << "a maximised form is not grown around its client";
}

TEST_F(WPForm, UnitStartMakesTheModalPopupModeAutomatic) {
    TPopupMode saved = Application->ModalPopupMode;
    Application->ModalPopupMode = TPopupMode::pmNone;
    InitWPFormsUnit();
    EXPECT_EQ(Application->ModalPopupMode, TPopupMode::pmAuto);
    Application->ModalPopupMode = saved;
}

TEST_F(WPForm, ClickOutsideTheEnabledWindowsShowsTheArrow) {
    auto f = MakeForm(Bounds(100, 100, 200, 150));
    f->SetCursor(crCross);
    f->Show();
    Pump();
    OsSetCursor(nullptr);
    OsSendMessage(f->Handle(), OS_WM_SETCURSOR, OsWPARAM(f->Handle()), OsLPARAM(uint16_t(int16_t(OS_HTERROR))));
    EXPECT_EQ(OsGetCursor(), OsLoadCursor(OS_IDC_ARROW));
}

} // namespace

namespace {

TEST_F(WPForm, FormShownWithoutActivationLeavesTheActiveWindowAlone) {
    auto main = MakeForm(Bounds(100, 100, 200, 150));
    main->Show();
    Pump();
    ASSERT_EQ(OsGetActiveWindow(), main->Handle());
    auto menu = MakeForm(Bounds(400, 100, 100, 100));
    menu->ShowWithoutActivation = true;
    menu->Show();
    Pump();
    EXPECT_TRUE(OsIsWindowVisible(menu->Handle()));
    EXPECT_EQ(OsGetActiveWindow(), main->Handle());
    EXPECT_EQ(LastActiveWPForm(), main.get());
}

} // namespace
