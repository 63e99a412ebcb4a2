// Control bases and the paint list over the headless desktop: one-pass
// painting of a tree of windowed and windowless controls into the root's
// surface, occlusion, partial invalidation, opacity, the transparent
// windowless control, the disabled fade and the context-menu target.
#include <cmath>
#include <functional>
#include <memory>

#include "controls/paint_root.h"
#include "controls/quick_graphic_control.h"
#include "controls/quick_win_control.h"
#include "dsp/library_location.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "gfx/scratch_pool.h"
#include "platform/touch.h"
#include "support/quick_fillers.h"
#include "support/registry_fixture.h"
#include "support/signal_library_env.h"
#include "support/touch_query.h"
#include "text/font_cache.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

constexpr uint32_t kBlue = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF,
                   kYellow = 0xFFFFFF00;

using velto::test::Board;
using velto::test::Chip;
using velto::test::ClipArea;

using BlueForm = velto::test::FilledForm;

// A chip whose first paint runs a change of the tree.
class Meddler : public Chip {
public:
    using Chip::Chip;
    void Paint() override {
        Chip::Paint();
        if (auto run = std::move(once)) {
            once = nullptr;
            run();
        }
    }
    std::function<void()> once;
};

uint32_t Pixel(int32_t x, int32_t y) { return ScreenPixel(x, y); }

bool Updating(TWinControl* w) {
    OsRect r;
    return OsGetUpdateRect(w->Handle(), &r, false);
}

OsRect UpdateBox(TWinControl* w) {
    OsRect r{};
    OsGetUpdateRect(w->Handle(), &r, false);
    return r;
}

int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

void ExpectNear(uint32_t got, uint32_t want, int tolerance = 1) {
    for (int s : {0, 8, 16, 24})
        EXPECT_NEAR(Channel(got, s), Channel(want, s), tolerance) << std::hex << got << " vs " << want;
}

class PaintList : public AppTest {
protected:
    static void SetUpTestSuite() {
        BindFontCache();
        InitAnimTimer();
    }

    // A borderless form at (100, 100) holding a paint root that fills it.
    void MakeRoot(int32_t w = 200, int32_t h = 150) {
        form = std::make_unique<BlueForm>(nullptr);
        form->SetBounds(100, 100, w, h);
        board = new Board(form.get(), kBlue);
        board->SetBounds(0, 0, w, h);
        board->SetParent(form.get());
        SetPaintRoot(board, true);
    }
    TQuickPaintList* List() { return board->QuickCanvas()->PaintList(); }
    template <typename T = Chip> T* AddChip(TWinControl* parent, TRect r, uint32_t pixel) {
        auto* c = new T(form.get(), pixel);
        c->SetBoundsRect(r);
        c->SetParent(parent);
        return c;
    }
    void Show() {
        form->Show();
        Pump();
    }

    std::unique_ptr<BlueForm> form;
    Board* board = nullptr;
};

TEST_F(PaintList, TwoLevelTreePaintsInOnePassAndTheChildWindowNeverPaintsOnItsOwn) {
    MakeRoot();
    auto* pane = AddChip<Board>(board, Rect(20, 20, 120, 100), kGreen);
    auto* inner = AddChip(pane, Rect(10, 10, 40, 40), kRed);
    auto* side = AddChip(board, Rect(150, 20, 180, 50), kYellow);
    Show();
    EXPECT_EQ(Pixel(105, 105), kBlue);
    EXPECT_EQ(Pixel(100 + 20 + 80, 100 + 20 + 70), kGreen);
    EXPECT_EQ(Pixel(100 + 20 + 15, 100 + 20 + 15), kRed);
    EXPECT_EQ(Pixel(100 + 160, 100 + 30), kYellow);
    EXPECT_EQ(board->paints, 1);
    EXPECT_EQ(pane->paints, 1);
    EXPECT_EQ(inner->paints, 1);
    EXPECT_EQ(side->paints, 1);
    // The root's own part leaves out what its opaque children cover.
    EXPECT_EQ(board->area, 200u * 150u - 100u * 80u - 30u * 30u);
    EXPECT_EQ(pane->area, 100u * 80u - 30u * 30u);

    // The child window's own paint message only validates it.
    OsInvalidateRect(pane->Handle(), nullptr, false);
    Pump();
    EXPECT_FALSE(Updating(pane));
    EXPECT_EQ(pane->paints, 1);
    EXPECT_EQ(board->paints, 1);

    // Invalidating the child window repaints it through the root, its own part only.
    pane->area = inner->area = 0;
    pane->Invalidate();
    EXPECT_TRUE(Updating(board));
    Pump();
    EXPECT_EQ(board->paints, 1) << "the root's part under the child is not repainted";
    EXPECT_EQ(pane->paints, 2);
    EXPECT_EQ(inner->paints, 2);
    EXPECT_EQ(pane->area, 100u * 80u - 30u * 30u);
    EXPECT_EQ(inner->area, 30u * 30u);
}

TEST_F(PaintList, ListRecordsKindsFrontToBackAndTheChildListInItsOwnCoordinates) {
    MakeRoot();
    board->SetQuickFlags(board->QuickFlags() | qfOverlay);
    auto* pane = AddChip<Board>(board, Rect(20, 20, 120, 100), kGreen);
    auto* inner = AddChip(pane, Rect(10, 10, 40, 40), kRed);
    auto* side = AddChip(board, Rect(150, 20, 180, 50), kYellow);
    Show();
    TQuickPaintList* l = List();
    ASSERT_EQ(l->Count, 4);
    EXPECT_EQ(l->Entry(0).Control, board);
    EXPECT_EQ(l->Entry(0).Kind, uint32_t(pkRootOverlay));
    EXPECT_EQ(l->Entry(1).Control, pane);
    EXPECT_EQ(l->Entry(1).Kind, uint32_t(pkWindowed));
    EXPECT_EQ(l->Entry(1).Bounds, Rect(20, 20, 120, 100));
    EXPECT_EQ(l->Entry(2).Control, side);
    EXPECT_EQ(l->Entry(2).Kind, uint32_t(pkWindowless));
    EXPECT_EQ(l->Entry(3).Control, board);
    EXPECT_EQ(l->Entry(3).Kind, uint32_t(pkRoot));
    EXPECT_NE(l->Entry(3).Region, nullptr) << "the root's visible part has holes";
    EXPECT_EQ(l->Entry(2).Region, nullptr) << "a plain rectangle is carried by the bounds";
    EXPECT_EQ(board->overlays, 1) << "the overlay pass runs last";
    TQuickPaintList* cl = pane->QuickCanvas()->PaintList();
    ASSERT_EQ(cl->Count, 2);
    EXPECT_EQ(cl->Entry(0).Control, inner);
    EXPECT_EQ(cl->Entry(0).Bounds, Rect(10, 10, 40, 40));
    EXPECT_EQ(cl->Entry(1).Control, pane);
    TPoint off{};
    EXPECT_EQ(FindPaintRoot(inner, off), board);
    EXPECT_EQ(off, (TPoint{30, 30}));
}

TEST_F(PaintList, InvalidatingAControlUnderAnOpaqueSiblingRepaintsNothing) {
    MakeRoot();
    auto* under = AddChip(board, Rect(50, 50, 70, 70), kRed);
    auto* cover = AddChip(board, Rect(40, 40, 90, 90), kGreen);
    Show();
    EXPECT_EQ(under->paints, 0);
    EXPECT_EQ(List()->IndexOf(under), -1);
    under->Invalidate();
    EXPECT_FALSE(Updating(board));
    InvalidateControlRect(under, Rect(0, 0, 5, 5));
    EXPECT_FALSE(Updating(board));
    // Part of a visible control: only that part.
    cover->area = 0;
    InvalidateControlRect(cover, Rect(5, 5, 10, 12));
    OsRect u = UpdateBox(board);
    EXPECT_EQ((TRect{u.left, u.top, u.right, u.bottom}), Rect(45, 45, 50, 52));
    Pump();
    EXPECT_EQ(cover->area, 5u * 7u);
    EXPECT_EQ(under->paints, 0);
}

TEST_F(PaintList, PartlyCoveredControlInvalidatesOnlyItsVisibleRegion) {
    MakeRoot();
    auto* low = AddChip(board, Rect(10, 10, 60, 60), kRed);
    AddChip(board, Rect(30, 10, 80, 60), kGreen); // covers low's right part
    Show();
    low->area = 0;
    low->Invalidate();
    OsHRGN upd = OsCreateRectRgn(0, 0, 0, 0);
    OsGetUpdateRgn(board->Handle(), upd, false);
    EXPECT_EQ(OsGetRgnArea(upd), 20u * 50u);
    OsDeleteRgn(upd);
    Pump();
    EXPECT_EQ(low->area, 20u * 50u);
    EXPECT_EQ(Pixel(100 + 15, 100 + 15), kRed);
    EXPECT_EQ(Pixel(100 + 40, 100 + 15), kGreen);
}

TEST_F(PaintList, PaintAlphaZeroIsListedButPaintsNothingAndHalfBlendsAtHalfOpacity) {
    MakeRoot();
    auto* gone = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* half = AddChip(board, Rect(60, 10, 90, 40), kRed);
    gone->SetPaintAlpha(0);
    half->SetPaintAlpha(128);
    Show();
    EXPECT_GE(List()->IndexOf(gone), 0);
    EXPECT_EQ(gone->paints, 0);
    EXPECT_EQ(Pixel(100 + 20, 100 + 20), kBlue);
    EXPECT_EQ(half->paints, 1);
    // Red over blue at 128/256 (the surface blend's rounding).
    ExpectNear(Pixel(100 + 70, 100 + 20), 0xFF800080, 1);
    EXPECT_EQ(board->area, 200u * 150u) << "translucent controls hide nothing";
}

TEST_F(PaintList, OpacityClassChangeRebuildsTheListOtherOpacityChangesOnlyRedraw) {
    MakeRoot();
    auto* c = AddChip(board, Rect(10, 10, 40, 40), kRed);
    c->SetPaintAlpha(128);
    Show();
    ASSERT_EQ(List()->Valid, 1);
    c->SetPaintAlpha(200);
    EXPECT_EQ(List()->Valid, 1) << "128 -> 200 stays translucent";
    EXPECT_TRUE(Updating(board));
    Pump();
    c->SetPaintAlpha(255);
    EXPECT_EQ(List()->Valid, 1);
    Pump();
    c->SetPaintAlpha(256);
    EXPECT_EQ(List()->Valid, 0) << "255 -> 256 becomes opaque";
    Pump();
    EXPECT_EQ(Pixel(100 + 20, 100 + 20), kRed);
    c->SetPaintAlpha(0);
    EXPECT_EQ(List()->Valid, 0);
    Pump();
    EXPECT_EQ(Pixel(100 + 20, 100 + 20), kBlue);
}

TEST_F(PaintList, TransparentControlInAPlainParentShowsTheParentUnderItsPixels) {
    form = std::make_unique<BlueForm>(nullptr);
    form->SetBounds(100, 100, 100, 100);
    auto* glass = AddChip(form.get(), Rect(10, 10, 50, 50), kWhite);
    glass->SetQuickFlags(glass->QuickFlags() | qfNoFlicker | qfTransparent);
    glass->opacity = 128;
    EXPECT_FALSE(glass->ControlStyle & csOpaque);
    // A scratch surface full of green: what the pool hands out next.
    TDIB* s = AcquireScratchDIB(40, 40, false);
    s->FillRect(TRect{0, 0, 40, 40}, kGreen);
    ReleaseScratchDIB(s);
    Show();
    EXPECT_EQ(glass->paints, 1);
    ExpectNear(Pixel(100 + 20, 100 + 20), 0xFF8080FF, 1);
    EXPECT_EQ(Pixel(100 + 5, 100 + 5), kBlue);
}

TEST_F(PaintList, RemovedAndFreedChildrenLeaveNoRecordBehind) {
    MakeRoot();
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* b = AddChip(board, Rect(50, 10, 80, 40), kGreen);
    Show();
    delete a;
    EXPECT_EQ(List()->Valid, 0);
    Pump();
    EXPECT_EQ(Pixel(100 + 20, 100 + 20), kBlue);
    b->SetParent(nullptr);
    Pump();
    EXPECT_EQ(List()->IndexOf(b), -1);
    EXPECT_EQ(Pixel(100 + 60, 100 + 20), kBlue);
    delete b;
}

TEST_F(PaintList, MovingAndReorderingRepaintOldAndNewPlaces) {
    MakeRoot();
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* b = AddChip(board, Rect(30, 30, 60, 60), kGreen);
    Show();
    EXPECT_EQ(Pixel(100 + 35, 100 + 35), kGreen);
    a->BringToFront();
    Pump();
    EXPECT_EQ(Pixel(100 + 35, 100 + 35), kRed);
    a->SetBounds(100, 100, 30, 30);
    Pump();
    EXPECT_EQ(Pixel(100 + 15, 100 + 15), kBlue);
    EXPECT_EQ(Pixel(100 + 35, 100 + 35), kGreen);
    EXPECT_EQ(Pixel(100 + 110, 100 + 110), kRed);
    b->SetVisible(false);
    Pump();
    EXPECT_EQ(Pixel(100 + 45, 100 + 45), kBlue);
}

// A control whose Paint changes the tree (hides a sibling, invalidates
// another) must not rebuild the list the painter is walking: the pass ends
// as it began, and what the change asked for is repainted after it.
TEST_F(PaintList, PaintThatHidesASiblingAndInvalidatesAnotherDoesNotRebuildTheListMidPass) {
    MakeRoot();
    auto* meddler = AddChip<Meddler>(board, Rect(10, 10, 40, 40), kRed);
    auto* hidden = AddChip(board, Rect(50, 10, 80, 40), kGreen);
    auto* later = AddChip(board, Rect(90, 60, 130, 100), kYellow);
    meddler->once = [&] {
        hidden->SetVisible(false);
        later->Invalidate();
    };
    Show(); // the first pass runs the meddling paint
    EXPECT_EQ(meddler->paints, 1) << "painted once in its pass";
    EXPECT_EQ(Pixel(100 + 95, 100 + 65), kYellow) << "the rest of the pass at its own origin";
    EXPECT_EQ(Pixel(100 + 125, 100 + 95), kYellow);
    EXPECT_EQ(Pixel(100 + 135, 100 + 105), kBlue);
    EXPECT_EQ(Pixel(100 + 60, 100 + 20), kBlue) << "the hidden sibling's area repainted after the pass";
    EXPECT_GE(later->paints, 2) << "the invalidation asked during the pass is honoured";
    EXPECT_EQ(List()->IndexOf(hidden), -1) << "the list is rebuilt once the pass is over";
    EXPECT_EQ(List()->LockCount, 0);
}

TEST_F(PaintList, PaintControlToSurfacePlacesTheControlOriginAtThePoint) {
    MakeRoot();
    auto* pane = AddChip<Board>(board, Rect(20, 20, 120, 100), kGreen);
    AddChip(pane, Rect(10, 10, 40, 40), kRed);
    Show();
    TDIB out(60, 60, 32);
    out.FillRect(TRect{0, 0, 60, 60}, kWhite);
    out.SetClipRect(Rect(0, 0, 50, 60));
    PaintControlToSurface(pane, out, 5, 5);
    EXPECT_EQ(out.GetPixel(2, 2), kBlue) << "the root's whole tree, shifted";
    EXPECT_EQ(out.GetPixel(55, 30), kWhite) << "outside the surface clip";
    EXPECT_EQ(out.GetPixel(6, 6), kGreen);
    EXPECT_EQ(out.GetPixel(5 + 10, 5 + 10), kRed);
    EXPECT_EQ(out.OriginX(), 0);
    EXPECT_EQ(out.OriginY(), 0);
    EXPECT_EQ(out.GetClipRect(), Rect(0, 0, 50, 60));
}

TEST_F(PaintList, DisabledFadeIsImmediateWhenHiddenAndAnimatesToExactly100WhenShown) {
    MakeRoot();
    auto* c = AddChip(board, Rect(10, 10, 40, 40), kRed);
    c->SetShowDisabled(true);
    EXPECT_EQ(c->PaintAlpha(), 100) << "hidden: at once";
    EXPECT_EQ(c->FadePosition(), 1.0f);
    c->SetShowDisabled(false);
    EXPECT_EQ(c->PaintAlpha(), 256);
    Show();
    TAnimTimer* t = nullptr;
    c->SetShowDisabled(true);
    t = SharedAnimTimerIfAcquired();
    ASSERT_NE(t, nullptr);
    t->Ops->SetManual(t, 1);
    double d = std::exp(std::log(0.01) * AnimFrameInterval() / 600.0);
    EXPECT_NEAR(c->FadePosition(), 1 - d, 1e-6) << "one step at once";
    EXPECT_LT(c->PaintAlpha(), 256);
    int steps = 0;
    int32_t last = c->PaintAlpha();
    while (c->FadePosition() < 1.0f && steps < 1000) {
        t->Ops->StepFrames(t, 1);
        EXPECT_LE(c->PaintAlpha(), last);
        last = c->PaintAlpha();
        ++steps;
    }
    EXPECT_EQ(c->PaintAlpha(), 100);
    // 1 % is left after 600 ms: the stop threshold 1/156 comes a little later.
    EXPECT_GT(steps * AnimFrameInterval(), 600);
    EXPECT_LT(steps * AnimFrameInterval(), 800);
    EXPECT_EQ(t->Ops->StepCount(t), 0) << "unregistered at the end";
    Pump();
    ExpectNear(Pixel(100 + 20, 100 + 20), 0xFF63009C, 1); // red over blue at 100/256
    c->SetShowDisabled(false);
    steps = 0;
    while (c->FadePosition() != 0.0f && steps < 1000) {
        t->Ops->StepFrames(t, 1);
        ++steps;
    }
    EXPECT_EQ(c->PaintAlpha(), 256);
    EXPECT_LT(steps * AnimFrameInterval(), 450);
    t->Ops->SetManual(t, 0);
}

// A windowed child that is not the toolkit's paints itself: the root
// leaves its rectangle alone (it has no clip-children style to do that).
class PlainPane : public TWinControl {
public:
    using TWinControl::TWinControl;
    void Paint() override { Canvas()->FillRect(ClientRect(), TColor(0x0000FF00)); }
};

TEST_F(PaintList, NonToolkitChildWindowInsideARootKeepsItsOwnPixels) {
    MakeRoot();
    auto* pane = new PlainPane(form.get());
    pane->SetBounds(30, 30, 60, 40);
    pane->SetParent(board);
    auto* under = AddChip(board, Rect(20, 20, 50, 50), kRed); // partly under the pane
    Show();
    EXPECT_EQ(Pixel(100 + 40, 100 + 40), kGreen) << "the pane's own pixels";
    EXPECT_EQ(Pixel(100 + 25, 100 + 25), kRed);
    EXPECT_EQ(Pixel(100 + 10, 100 + 10), kBlue);
    // The root's own part leaves out the pane and the chip's visible part.
    EXPECT_EQ(board->area, 200u * 150u - 60u * 40u - (30u * 30u - 20u * 20u));
    board->Invalidate();
    under->Invalidate();
    Pump();
    EXPECT_EQ(Pixel(100 + 40, 100 + 40), kGreen) << "repainting the root does not paint over it";
}

TEST_F(PaintList, FindPaintRootWithoutARootFallsBackToTheParentWindow) {
    MakeRoot();
    SetPaintRoot(board, false);
    auto* chip = AddChip(board, Rect(7, 9, 20, 20), kRed);
    TPoint off{1, 2};
    EXPECT_EQ(FindPaintRoot(chip, off), board) << "a windowless control: its parent";
    EXPECT_EQ(off, (TPoint{1 + 7, 2 + 9})) << "holding the control's position in it";
    TPoint woff{3, 4};
    EXPECT_EQ(FindPaintRoot(board, woff), board) << "a window: itself";
    EXPECT_EQ(woff, (TPoint{3, 4})) << "offset unchanged";
    Chip loose(nullptr, kRed);
    TPoint loff{};
    EXPECT_EQ(FindPaintRoot(&loose, loff), &loose) << "no parent at all";
}

TEST_F(PaintList, DisabledFadeWithFancyAnimationsOffIsImmediateAndReversedMidWayFadesBack) {
    MakeRoot();
    auto* c = AddChip(board, Rect(10, 10, 40, 40), kRed);
    Show();
    const int32_t fancy = FancyAnimations();
    SetFancyAnimations(0);
    c->SetShowDisabled(true);
    EXPECT_EQ(c->PaintAlpha(), 100) << "animations off: at once";
    c->SetShowDisabled(false);
    EXPECT_EQ(c->PaintAlpha(), 256);
    SetFancyAnimations(fancy > 0 ? fancy : 2);
    c->SetShowDisabled(true);
    TAnimTimer* t = SharedAnimTimerIfAcquired();
    ASSERT_NE(t, nullptr);
    t->Ops->SetManual(t, 1);
    for (int i = 0; i < 5; ++i) t->Ops->StepFrames(t, 1);
    const float mid = c->FadePosition();
    ASSERT_GT(mid, 0.0f);
    ASSERT_LT(mid, 1.0f);
    const int32_t midAlpha = c->PaintAlpha();
    c->SetShowDisabled(false);
    EXPECT_LT(c->FadePosition(), 0.0f) << "heading back from where it was";
    EXPECT_GE(c->PaintAlpha(), midAlpha) << "no jump to the far end";
    int steps = 0;
    while (c->FadePosition() != 0.0f && steps < 1000) {
        t->Ops->StepFrames(t, 1);
        ++steps;
    }
    EXPECT_EQ(c->PaintAlpha(), 256);
    EXPECT_LT(steps * AnimFrameInterval(), 300) << "less than a full fade back";
    EXPECT_EQ(t->Ops->StepCount(t), 0);
    t->Ops->SetManual(t, 0);
    SetFancyAnimations(fancy);
}

// The windowless and the windowed base share one disabled fade: the same
// immediate change while hidden, the same frames while shown, the same end.
TEST_F(PaintList, DisabledFadeIsTheSameForTheWindowlessAndTheWindowedBase) {
    MakeRoot();
    auto* chip = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* pane = AddChip<Board>(board, Rect(60, 10, 100, 50), kGreen);
    chip->SetShowDisabled(true);
    pane->SetShowDisabled(true);
    EXPECT_EQ(chip->PaintAlpha(), 100);
    EXPECT_EQ(pane->PaintAlpha(), 100) << "hidden: at once, as the windowless base";
    chip->SetShowDisabled(false);
    pane->SetShowDisabled(false);
    Show();
    TAnimTimer* t = nullptr;
    chip->SetShowDisabled(true);
    pane->SetShowDisabled(true);
    t = SharedAnimTimerIfAcquired();
    ASSERT_NE(t, nullptr);
    t->Ops->SetManual(t, 1);
    for (int frame = 0; frame < 200 && t->Ops->StepCount(t) > 0; ++frame) {
        EXPECT_EQ(chip->FadePosition(), pane->FadePosition()) << frame;
        EXPECT_EQ(chip->PaintAlpha(), pane->PaintAlpha()) << frame;
        t->Ops->StepFrames(t, 1);
    }
    EXPECT_EQ(pane->PaintAlpha(), 100);
    EXPECT_EQ(chip->PaintAlpha(), 100);
    t->Ops->SetManual(t, 0);
}

TEST_F(PaintList, DestroyingTheCaptureControlReleasesTheCapture) {
    MakeRoot();
    auto* c = AddChip(board, Rect(10, 10, 40, 40), kRed);
    Show();
    CaptureMouse(c);
    ASSERT_EQ(GetCaptureControl(), c);
    ASSERT_EQ(OsGetCapture(), board->Handle());
    delete c;
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(RememberedCaptureControl(), nullptr);
    EXPECT_EQ(OsGetCapture(), nullptr) << "the window system's capture goes too";
}

TEST_F(PaintList, RightClickedControlAloneHonoursTheContextMenuRequest) {
    MakeRoot();
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* b = AddChip(board, Rect(50, 10, 80, 40), kGreen);
    int aMenus = 0, bMenus = 0;
    a->OnContextPopup = [&](TObject*, TPoint, bool& handled) {
        ++aMenus;
        handled = true;
    };
    b->OnContextPopup = [&](TObject*, TPoint, bool& handled) {
        ++bMenus;
        handled = true;
    };
    Show();
    ClickAt(a, 5, 5, 1);
    EXPECT_EQ(ContextMenuTarget(), a);
    int before = aMenus;
    TPoint sb = b->ClientToScreen(TPoint{5, 5});
    EXPECT_EQ(board->Perform(OS_WM_CONTEXTMENU, OsWPARAM(board->Handle()), PointToLParam(sb.X, sb.Y)), 1);
    EXPECT_EQ(bMenus, 0) << "b was not right-clicked";
    TPoint sa = a->ClientToScreen(TPoint{5, 5});
    board->Perform(OS_WM_CONTEXTMENU, OsWPARAM(board->Handle()), PointToLParam(sa.X, sa.Y));
    EXPECT_EQ(aMenus, before + 1);
}

TEST_F(PaintList, HitTestFollowsSolidAndTouchTargetNeedsBothFlags) {
    MakeRoot();
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    Show();
    EXPECT_EQ(board->ControlAtPos(TPoint{15, 15}), a);
    EXPECT_TRUE(IsTouchTarget(a));
    a->SetQuickFlags(a->QuickFlags() & ~qfSolid);
    EXPECT_EQ(board->ControlAtPos(TPoint{15, 15}), nullptr) << "clicks fall through";
    EXPECT_FALSE(IsTouchTarget(a));
    EXPECT_EQ(board->Perform(OS_WM_NCHITTEST, 0, 0), OsLRESULT(OS_HTCLIENT));
    board->SetQuickFlags(board->QuickFlags() & ~qfSolid);
    EXPECT_EQ(board->Perform(OS_WM_NCHITTEST, 0, 0), OsLRESULT(OS_HTTRANSPARENT));
}

TEST_F(PaintList, ChildrenBoundsSkipsNoScrollAndScrollContentMovesTheRest) {
    MakeRoot();
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* fixed = AddChip(board, Rect(150, 100, 190, 140), kGreen);
    fixed->SetNoScroll(true);
    auto* pane = AddChip<Board>(board, Rect(50, 60, 80, 90), kYellow);
    Show();
    EXPECT_EQ(ChildrenBounds(board), Rect(10, 10, 80, 90));
    EXPECT_EQ(ChildrenBounds(nullptr, 0), Rect(2147483647, 2147483647, 0, 0));
    ScrollContent(board, 5, -5, 0);
    EXPECT_EQ(a->BoundsRect(), Rect(15, 5, 45, 35));
    EXPECT_EQ(pane->BoundsRect(), Rect(55, 55, 85, 85));
    EXPECT_EQ(fixed->BoundsRect(), Rect(150, 100, 190, 140));
    EXPECT_EQ(List()->Valid, 0);
    InvalidateWindow(board);
    Pump();
    EXPECT_EQ(Pixel(100 + 12, 100 + 12), kBlue);
    EXPECT_EQ(Pixel(100 + 20, 100 + 20), kRed);
    EXPECT_EQ(Pixel(100 + 60, 100 + 60), kYellow);
}

TEST_F(PaintList, ScrollRootAreaMovesPixelsAndInvalidatesWhatIsUncovered) {
    MakeRoot();
    AddChip(board, Rect(10, 10, 40, 40), kRed);
    Show();
    ScrollRootArea(board, Rect(0, 0, 100, 100), 30, 0, 0);
    EXPECT_EQ(Pixel(100 + 50, 100 + 20), kRed) << "moved without painting";
    OsRect u = UpdateBox(board);
    EXPECT_EQ((TRect{u.left, u.top, u.right, u.bottom}), Rect(0, 0, 30, 100));
    Pump();
    EXPECT_EQ(Pixel(100 + 20, 100 + 20), kRed) << "the uncovered part was repainted";
    ScrollRootArea(board, Rect(0, 0, 100, 100), 10, 0, 2);
    u = UpdateBox(board);
    EXPECT_EQ((TRect{u.left, u.top, u.right, u.bottom}), Rect(0, 0, 100, 100)) << "flag 2 invalidates instead";
    Pump();
    EXPECT_EQ(Pixel(100 + 50, 100 + 20), kBlue);
}

TEST_F(PaintList, MetricsReachTheWholeTreeAndNewChildrenTakeTheirWindows) {
    MakeRoot();
    auto* pane = AddChip<Board>(board, Rect(20, 20, 120, 100), kGreen);
    auto* inner = AddChip(pane, Rect(10, 10, 40, 40), kRed);
    TDispMetrics m;
    m.SetPPI(144);
    ApplyDisplayMetrics(board, &m);
    EXPECT_EQ(board->QuickCanvas()->Metrics, &m);
    EXPECT_EQ(pane->QuickCanvas()->Metrics, &m);
    EXPECT_EQ(inner->QuickCanvas()->Metrics, &m);
    auto* later = AddChip(pane, Rect(50, 10, 60, 20), kRed);
    EXPECT_EQ(later->QuickCanvas()->Metrics, &m);
}

TEST_F(PaintList, WheelGoesToTheControlUnderItsPointUnlessThatIsTheSender) {
    MakeRoot();
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* b = AddChip(board, Rect(50, 10, 80, 40), kGreen);
    auto* pane = AddChip<Board>(board, Rect(100, 10, 150, 60), kYellow);
    int bWheels = 0, paneWheels = 0;
    int32_t lastDelta = 0;
    b->OnMouseWheel = [&](TObject*, TShiftState, int32_t delta, TPoint, bool& handled) {
        ++bWheels;
        lastDelta = delta;
        handled = true;
    };
    pane->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& handled) {
        ++paneWheels;
        handled = true;
    };
    Show();
    auto wheelAt = [](TControl* c, int32_t delta) {
        TPoint s = c->ClientToScreen(TPoint{5, 5});
        return TMessage{OS_WM_MOUSEWHEEL, OsWPARAM(uint32_t(uint16_t(int16_t(delta))) << 16), PointToLParam(s.X, s.Y),
                        0};
    };
    EXPECT_TRUE(RouteWheel(a, wheelAt(b, -120), false));
    EXPECT_EQ(bWheels, 1);
    EXPECT_EQ(lastDelta, -120);
    EXPECT_FALSE(RouteWheel(b, wheelAt(b, 120), false)) << "the sender itself";
    EXPECT_EQ(bWheels, 1);
    EXPECT_FALSE(RouteWheel(b, wheelAt(a, 120), false)) << "a does not handle wheels";
    EXPECT_TRUE(RouteWheel(board, wheelAt(pane, 120), true));
    EXPECT_EQ(paneWheels, 1);
}

TEST_F(PaintList, TouchHitTestingScoresTheTouchTargetsOfTheWindow) {
    MakeRoot();
    board->ControlStyle |= csAcceptsControls;
    auto* a = AddChip(board, Rect(10, 10, 40, 40), kRed);
    auto* deaf = AddChip(board, Rect(100, 10, 140, 40), kGreen);
    deaf->SetQuickFlags(deaf->QuickFlags() & ~qfTouchTarget);
    Show();
    auto query = [](TPoint s) { return velto::test::TouchScore(s.X, s.Y); };
    EXPECT_EQ(query(a->ClientToScreen(TPoint{5, 5})), 0);
    uint16_t near = query(a->ClientToScreen(TPoint{33, 5}));
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 4095);
    EXPECT_EQ(query(deaf->ClientToScreen(TPoint{20, 20})), 4095) << "not a touch target";
}

} // namespace
