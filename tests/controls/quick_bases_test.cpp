// Flags of the Quick bases that change how an entry paints (no self paint,
// per-rectangle painting, no canvas handle), locked lists, dropped files,
// lost capture and scaling a form to the main metrics.
#include <memory>
#include <vector>

#include "controls/menu_hooks.h"
#include "controls/paint_root.h"
#include "controls/quick_graphic_control.h"
#include "controls/quick_win_control.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "platform/drop.h"
#include "platform/touch.h"
#include "support/quick_fillers.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"
#include "text/quick_font.h"
#include "ui/disp_metrics.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

using velto::test::Board;
using velto::test::Chip;

using PlainForm = velto::test::FilledForm;

class QuickBases : public AppTest {
protected:
    void MakeRoot(bool root = true) {
        form = std::make_unique<PlainForm>(nullptr);
        form->SetBounds(100, 100, 200, 150);
        board = new Board(form.get(), 0xFF0000FF);
        board->SetBounds(0, 0, 200, 150);
        board->SetParent(form.get());
        if (root) SetPaintRoot(board, true);
    }
    Chip* AddChip(TRect r, uint32_t pixel) {
        auto* c = new Chip(form.get(), pixel);
        c->SetBoundsRect(r);
        c->SetParent(board);
        return c;
    }
    std::unique_ptr<PlainForm> form;
    Board* board = nullptr;
};

TEST_F(QuickBases, NoSelfPaintRootHasNoOwnEntryButItsChildrenPaint) {
    MakeRoot();
    board->SetQuickFlags(board->QuickFlags() | qfNoSelfPaint);
    auto* c = AddChip(Rect(10, 10, 40, 40), 0xFFFF0000);
    form->Show();
    Pump();
    EXPECT_EQ(board->paints, 0);
    EXPECT_EQ(c->paints, 1);
    TQuickPaintList* l = board->QuickCanvas()->PaintList();
    EXPECT_EQ(l->IndexOf(board), -1);
    EXPECT_EQ(ScreenPixel(100 + 20, 100 + 20), 0xFFFF0000u);
}

TEST_F(QuickBases, ClipRectsPaintsOncePerRectangleOfTheVisibleRegion) {
    MakeRoot();
    auto* low = AddChip(Rect(10, 10, 60, 60), 0xFFFF0000);
    low->SetQuickFlags(low->QuickFlags() | qfClipRects);
    AddChip(Rect(30, 30, 80, 80), 0xFF00FF00); // takes the lower right corner: an L remains
    form->Show();
    Pump();
    ASSERT_EQ(low->paints, 2) << "two bands of the L";
    EXPECT_EQ(low->area, 50u * 50u - 30u * 30u);
    EXPECT_EQ(low->clips[0], Rect(0, 0, 50, 20));
    EXPECT_EQ(low->clips[1], Rect(0, 20, 20, 50));
}

TEST_F(QuickBases, NoCanvasHandleLeavesTheCanvasUnbound) {
    MakeRoot();
    auto* c = AddChip(Rect(10, 10, 40, 40), 0xFFFF0000);
    c->SetQuickFlags(c->QuickFlags() | qfNoCanvasHandle);
    form->Show();
    Pump();
    ASSERT_EQ(c->paints, 1);
    EXPECT_FALSE(c->bound[0]);
    EXPECT_EQ(ScreenPixel(100 + 20, 100 + 20), 0xFFFF0000u);
    ASSERT_GE(board->paints, 1);
    EXPECT_TRUE(board->bound[0]);
}

TEST_F(QuickBases, LockedListInvalidatesThePlainRectangle) {
    MakeRoot();
    auto* under = AddChip(Rect(50, 50, 70, 70), 0xFFFF0000);
    AddChip(Rect(40, 40, 90, 90), 0xFF00FF00);
    form->Show();
    Pump();
    LockPaintList(board);
    EXPECT_TRUE(board->AlignDisabled());
    under->Invalidate();
    OsRect u{};
    EXPECT_TRUE(OsGetUpdateRect(board->Handle(), &u, false)) << "the list cannot be used while locked";
    EXPECT_EQ((TRect{u.left, u.top, u.right, u.bottom}), Rect(50, 50, 70, 70));
    UnlockPaintList(board);
    EXPECT_FALSE(board->AlignDisabled());
    Pump();
    OsValidateRect(board->Handle(), nullptr);
    under->Invalidate();
    EXPECT_FALSE(OsGetUpdateRect(board->Handle(), &u, false)) << "unlocked: covered again";
}

TEST_F(QuickBases, DroppedFilesArriveWholeWithThePoint) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_DROP);
    MakeRoot();
    auto* drop = new TExtraQuickCustomControl(form.get());
    drop->SetBounds(10, 10, 100, 100);
    drop->SetParent(board);
    std::vector<std::u16string> got;
    TPoint at{};
    int calls = 0;
    drop->SetOnDropFiles([&](TStrings* files, TPoint p) {
        ++calls;
        for (int32_t i = 0; i < files->Count(); ++i) got.push_back(files->Get(i));
        at = p;
    });
    form->Show();
    Pump();
    std::u16string longName = u"/tmp/" + std::u16string(300, u'\u00E9') + u".wav";
    const char16_t* names[] = {u"/tmp/a.wav", longName.c_str()};
    TPoint s = drop->ClientToScreen(TPoint{7, 9});
    ASSERT_TRUE(OsInjectDropFiles(OsPoint{s.X, s.Y}, names, 2));
    Pump();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], u"/tmp/a.wav");
    EXPECT_EQ(got[1], longName) << "long wide names are kept whole";
    EXPECT_EQ(at, (TPoint{7, 9}));
    drop->SetOnDropFiles(nullptr);
    EXPECT_FALSE(OsInjectDropFiles(OsPoint{s.X, s.Y}, names, 1)) << "no handler: the window takes no files";
}

TEST_F(QuickBases, CaptureTakenAwayEndsTheDragWithAMouseUpOutside) {
    MakeRoot();
    auto* pane = new Board(form.get(), 0xFF00FF00);
    pane->SetBounds(10, 10, 50, 50);
    pane->SetParent(board);
    auto* other = new Board(form.get(), 0xFFFF0000);
    other->SetBounds(100, 10, 50, 50);
    other->SetParent(board);
    std::vector<TPoint> ups;
    pane->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) { ups.push_back({x, y}); };
    form->Show();
    Pump();
    CaptureMouse(pane);
    EXPECT_EQ(RememberedCaptureControl(), pane);
    ReleaseMouse(other); // not the remembered one: nothing
    EXPECT_EQ(GetCaptureControl(), pane);
    ReleaseMouse(pane);
    EXPECT_TRUE(ups.empty()) << "released by its holder: no drag to end";
    // Taken by the window system for another window: the drag ends.
    SetCaptureControl(pane);
    OsSetCapture(other->Handle());
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0], (TPoint{-1, -1}));
    OsReleaseCapture();
}

// CaptureMouse serves any control, not only the toolkit's: one freed while
// remembered must be forgotten before a toolkit window next loses the capture.
TEST_F(QuickBases, RememberedCaptureOfAPlainControlIsForgottenWhenItIsFreed) {
    MakeRoot();
    auto* plain = new TWinControl(form.get());
    plain->SetBounds(10, 10, 50, 50);
    plain->SetParent(board);
    form->Show();
    Pump();
    CaptureMouse(plain);
    ASSERT_EQ(RememberedCaptureControl(), plain);
    delete plain;
    EXPECT_EQ(RememberedCaptureControl(), nullptr);
    SetCaptureControl(board);
    OsReleaseCapture(); // the toolkit window loses it: asks who was remembered
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(QuickBases, ScaleFormToMetricsSwitchesTheTreeAndScalesByPPI) {
    InitDispMetrics();
    ASSERT_NE(MainMetrics, nullptr);
    int32_t keep = MainMetrics->PPI;
    MainMetrics->SetPPI(144);
    MakeRoot();
    auto* c = AddChip(Rect(10, 10, 40, 40), 0xFFFF0000);
    InstallQuickCanvas(form.get());
    ASSERT_NE(QuickCanvasOf(form.get()), nullptr);
    ScaleFormToMetrics(form.get());
    EXPECT_EQ(QuickCanvasOf(form.get())->Metrics, MainMetrics);
    EXPECT_EQ(c->QuickCanvas()->Metrics, MainMetrics);
    EXPECT_EQ(c->BoundsRect(), Rect(15, 15, 60, 60));
    EXPECT_EQ(board->QuickCanvas()->PaintList()->LockCount, 0);
    MainMetrics->SetPPI(keep);
}

struct MenuState {
    static inline bool open = false, anyOutside = false;
    static inline int closes = 0, touches = 0;
};

TEST_F(QuickBases, OpenMenuSwitchesGesturesOffUnlessItClosesOnClicksOutside) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    MakeRoot();
    form->Show();
    Pump();
    TQuickControlHooks saved = QuickControlHooks;
    MenuState::open = true;
    MenuState::anyOutside = false;
    MenuState::closes = 0;
    QuickControlHooks.MenuIsOpen = [] { return MenuState::open; };
    QuickControlHooks.MenuClicksAnyOutside = [] { return MenuState::anyOutside; };
    QuickControlHooks.CloseMenu = [] {
        ++MenuState::closes;
        MenuState::open = false;
    };
    TPoint s = board->ClientToScreen(TPoint{50, 50});
    EXPECT_FALSE(OsInjectGesture(OsPoint{s.X, s.Y}, OS_GID_PAN, OS_GF_BEGIN, 0)) << "blocked while the menu is open";
    EXPECT_FALSE(OsGestureWanted(board->Handle(), OS_GID_ZOOM));
    MenuState::anyOutside = true;
    EXPECT_TRUE(OsInjectGesture(OsPoint{s.X, s.Y}, OS_GID_PAN, OS_GF_BEGIN, 0));
    EXPECT_EQ(MenuState::closes, 1);
    EXPECT_TRUE(OsInjectGesture(OsPoint{s.X, s.Y}, OS_GID_PAN, OS_GF_BEGIN, 0)) << "no menu: the usual handling";
    Pump();
    QuickControlHooks = saved;
}

TEST_F(QuickBases, RawTouchGoesToTheTouchEngineFirst) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    MakeRoot();
    form->Show();
    Pump();
    ASSERT_TRUE(OsRegisterTouchWindow(board->Handle(), 0));
    TQuickControlHooks saved = QuickControlHooks;
    MenuState::touches = 0;
    QuickControlHooks.TouchInput = [](OsHWND, TMessage& m) {
        EXPECT_EQ(m.Msg, uint32_t(OS_WM_TOUCH));
        ++MenuState::touches;
    };
    TPoint s = board->ClientToScreen(TPoint{20, 20});
    OsTouchPoint p{s.X * 100, s.Y * 100, 1, OS_TOUCHEVENTF_DOWN, 0, 0};
    ASSERT_TRUE(OsInjectTouch(&p, 1));
    Pump();
    p.flags = OS_TOUCHEVENTF_UP;
    OsInjectTouch(&p, 1);
    Pump();
    EXPECT_EQ(MenuState::touches, 2);
    QuickControlHooks = saved;
}

// A control that closes (frees) itself on touch, as a button closing its
// form does: nothing of the window procedure may run on it afterwards.
TEST_F(QuickBases, WindowFreedByItsOwnTouchHandlerIsNotUsedAfterwards) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    MakeRoot();
    form->Show();
    Pump();
    ASSERT_TRUE(OsRegisterTouchWindow(board->Handle(), 0));
    TQuickControlHooks saved = QuickControlHooks;
    static TControl* victim = nullptr;
    victim = board;
    QuickControlHooks.TouchInput = [](OsHWND, TMessage&) {
        delete victim;
        victim = nullptr;
    };
    TPoint s = board->ClientToScreen(TPoint{20, 20});
    OsTouchPoint p{s.X * 100, s.Y * 100, 1, OS_TOUCHEVENTF_DOWN, 0, 0};
    ASSERT_TRUE(OsInjectTouch(&p, 1));
    Pump();
    EXPECT_EQ(victim, nullptr) << "the handler ran and freed the window";
    EXPECT_EQ(form->ControlCount(), 0);
    board = nullptr;
    QuickControlHooks = saved;
}

TEST_F(QuickBases, TranslucentWindowedChildBlendsWithItsDescendantsAndHidesNothing) {
    MakeRoot();
    auto* pane = new Board(form.get(), 0xFF00FF00);
    pane->SetBounds(20, 20, 100, 80);
    pane->SetParent(board);
    auto* inner = new Chip(form.get(), 0xFFFF0000);
    inner->SetBounds(10, 10, 30, 30);
    inner->SetParent(pane);
    pane->SetPaintAlpha(128);
    form->Show();
    Pump();
    EXPECT_EQ(board->area, 200u * 150u) << "the translucent window and its children occlude nothing";
    uint32_t g = ScreenPixel(100 + 20 + 80, 100 + 20 + 60), r = ScreenPixel(100 + 20 + 15, 100 + 20 + 15);
    EXPECT_NEAR(int((g >> 8) & 0xFF), 128, 1) << std::hex << g;
    EXPECT_NEAR(int(g & 0xFF), 127, 1) << std::hex << g;
    EXPECT_NEAR(int((r >> 16) & 0xFF), 128, 1) << std::hex << r;
    EXPECT_NEAR(int(r & 0xFF), 127, 1) << std::hex << r;
}

TEST_F(QuickBases, MovingAChildWindowInsideTheRootRepaintsBothPlaces) {
    MakeRoot();
    auto* pane = new Board(form.get(), 0xFF00FF00);
    pane->SetBounds(20, 20, 40, 40);
    pane->SetParent(board);
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 30, 100 + 30), 0xFF00FF00u);
    pane->SetBounds(120, 60, 40, 40);
    EXPECT_EQ(pane->BoundsRect(), Rect(120, 60, 160, 100));
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 30, 100 + 30), 0xFF0000FFu) << "the old place shows the root again";
    EXPECT_EQ(ScreenPixel(100 + 130, 100 + 70), 0xFF00FF00u);
    EXPECT_EQ(board->QuickCanvas()->PaintList()->Entry(0).Bounds, Rect(120, 60, 160, 100));
}

TEST_F(QuickBases, QuickFontFollowsAQuickParentUntilSetItself) {
    MakeRoot();
    board->QuickFont().SetHeight(20);
    auto* c = AddChip(Rect(10, 10, 40, 40), 0xFFFF0000);
    c->QuickFont().SetHeight(12);
    EXPECT_FALSE(c->ParentFont()) << "an own change clears ParentFont";
    c->SetParentFont(true);
    EXPECT_TRUE(c->ParentFont());
    EXPECT_EQ(c->QuickFont().Height(), 20.0f) << "takes the parent's descriptor";
    board->QuickFont().SetHeight(30);
    EXPECT_EQ(c->QuickFont().Height(), 30.0f);
    EXPECT_TRUE(c->ParentFont());
    c->ScaleBy(2, 1);
    EXPECT_EQ(c->QuickFont().Height(), 30.0f) << "ParentFont: not scaled on its own";
    c->QuickFont().SetHeight(700);
    c->ScaleBy(2, 1);
    EXPECT_EQ(c->QuickFont().Height(), 1000.0f) << "limited to 1..1000";
}

} // namespace
