// The frameless vector and glass forms over the headless desktop: drag
// zones, moving and sizing by dragging inside the window, the border's
// lit, active and appear curves frame by frame on the manual animation
// clock, glass with and without the compositor, the glass opacity, the
// two-finger tap, and golden images of the border's looks.
#include <cmath>
#include <memory>
#include <vector>

#include "controls/paint_root.h"
#include "controls/quick_canvas.h"
#include "forms/child_vector_form.h"
#include "forms/color_math.h"
#include "forms/glass_form.h"
#include "forms/vector_form.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "platform/desktop.h"
#include "support/control_snapshot.h"
#include "support/png_golden.h"
#include "support/registry_fixture.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"
#include "text/font_aliases.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

constexpr TColor kFormColor = 0x5A4A3A; // red 58, green 74, blue 90

class VectorForms : public AppTest {
protected:
    static void SetUpTestSuite() {
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
    }
    void SetUp() override {
        AppTest::SetUp();
        SetFancyAnimations(3);
        OsDesktopSetComposition(true);
    }
    void TearDown() override {
        forms.clear();
        if (TAnimTimer* t = SharedAnimTimerIfAcquired()) t->Ops->SetManual(t, 0);
        SetFancyAnimations(2);
        AppTest::TearDown();
    }
    template <typename F = TVectorForm> F* Make(TRect bounds, TRect border = TRect{4, 4, 4, 4}) {
        auto f = std::make_unique<F>(nullptr);
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetColor(kFormColor);
        f->ScreenSnap = false;
        f->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        f->SetWindowBorder(border);
        F* raw = f.get();
        forms.push_back(std::move(f));
        return raw;
    }
    static TAnimTimer* Manual() {
        TAnimTimer* t = SharedAnimTimerIfAcquired();
        if (t) t->Ops->SetManual(t, 1);
        return t;
    }
    static std::vector<uint32_t> Snapshot(TControl* c, int w, int h) { return velto::test::SnapshotControl(c, w, h); }
    // A drag as a user makes it: each step is handled before the next one.
    static void DragStepwise(TControl* c, TPoint a, TPoint b) {
        TPoint s = c->ClientToScreen(a), e = c->ClientToScreen(b);
        OsInjectMouseMove(s.X, s.Y);
        OsInjectMouseButton(0, true);
        Pump();
        for (int i = 1; i <= 4; ++i) {
            OsInjectMouseMove(s.X + (e.X - s.X) * i / 4, s.Y + (e.Y - s.Y) * i / 4);
            Pump();
        }
        OsInjectMouseButton(0, false);
        Pump();
    }
    std::vector<std::unique_ptr<TVectorForm>> forms;
};

TEST_F(VectorForms, WholeWindowIsClientAreaAndTheHitTestAlwaysAnswersClient) {
    TVectorForm* f = Make(Bounds(100, 100, 200, 150));
    f->Show();
    Pump();
    EXPECT_EQ(f->BoundsRect(), Bounds(96, 96, 208, 158)) << "the border grows the window around the client";
    OsRect c;
    ASSERT_TRUE(OsGetClientRect(f->Handle(), &c));
    EXPECT_EQ(c.right, 208);
    EXPECT_EQ(c.bottom, 158);
    for (TPoint p : {TPoint{96, 96}, TPoint{100, 130}, TPoint{303, 157}})
        EXPECT_EQ(OsSendMessage(f->Handle(), OS_WM_NCHITTEST, 0, PointToLParam(p.X, p.Y)), OS_HTCLIENT);
    // A wider border keeps the client area where it is on the screen.
    f->SetWindowBorder(TRect{10, 6, 4, 4});
    EXPECT_EQ(f->BoundsRect(), TRect(90, 94, 304, 254));
}

TEST_F(VectorForms, DragZonesOfTheInnerAreaAndTheGrip) {
    // Window 200 x 150 with a 4-pixel border: the inner area is 192 x 142, strips 12 pixels wide.
    TVectorForm* f = Make(Bounds(104, 104, 192, 142));
    f->Show();
    Pump();
    ASSERT_EQ(f->Width(), 200);
    struct Case {
        int32_t x, y, zone;
    };
    const Case cases[] = {
        {2, 2, 0},                                    // the border itself lies outside the inner area
        {4, 70, 1},    {15, 70, 1},                   // left strip
        {16, 70, 0},   {100, 70, 0},                  // the middle moves
        {184, 70, 2},  {195, 70, 2},                  // right strip
        {100, 4, 3},   {100, 15, 3},                  // top
        {100, 134, 6}, {100, 145, 6},                 // bottom
        {4, 4, 4},     {195, 4, 5},                   // top corners
        {4, 145, 7},   {195, 145, 8 | kDragZoneGrip}, // the bottom-right corner is the grip
        {196, 70, 0},  {100, 146, 0},                 // past the inner area
    };
    for (const Case& c : cases) EXPECT_EQ(f->DragZone(c.x, c.y), c.zone) << c.x << "," << c.y;
    // A fixed width leaves only the vertical part; a fixed height only the horizontal.
    f->SetMinMax(TRect{192, 50, 192, 8192});
    EXPECT_EQ(f->DragZone(4, 70), 0);
    EXPECT_EQ(f->DragZone(4, 145), 6);
    f->SetMinMax(TRect{50, 142, 8192, 142});
    EXPECT_EQ(f->DragZone(4, 145), 1);
    EXPECT_EQ(f->DragZone(100, 4), 0);
    // Fixed both ways: no zone; with wpNoMoveFromClient a press there does not move.
    f->SetMinMax(TRect{192, 142, 192, 142});
    EXPECT_EQ(f->DragZone(195, 145), 0);
    f->Options |= wpNoMoveFromClient;
    EXPECT_EQ(f->DragZone(195, 145), -2);
    EXPECT_EQ(f->DragZone(100, 70), -2);
}

TEST_F(VectorForms, DraggingInsideTheWindowMovesAndSizesTheFormOnTheDesktop) {
    TVectorForm* f = Make(Bounds(104, 104, 192, 142));
    f->Show();
    Pump();
    // A drag in the middle moves the form once the pointer passed the threshold.
    DragStepwise(f, TPoint{100, 70}, TPoint{130, 90});
    EXPECT_EQ(f->BoundsRect(), Bounds(130, 120, 200, 150));
    EXPECT_EQ(f->DragState(), -2);
    EXPECT_EQ(OsGetCapture(), nullptr) << "the release ends the drag and its capture";
    // A drag at the right strip widens it; at the bottom-left corner it grows down and left.
    DragStepwise(f, TPoint{190, 70}, TPoint{230, 70});
    EXPECT_EQ(f->BoundsRect(), Bounds(130, 120, 240, 150));
    DragStepwise(f, TPoint{6, 145}, TPoint{-14, 165});
    EXPECT_EQ(f->BoundsRect(), Bounds(110, 120, 260, 170));
    EXPECT_EQ(f->LastSizingEdge(), 7);
    // A form whose size is fixed does not size from its border zone: it moves.
    f->SetMinMax(TRect{252, 162, 252, 162});
    DragStepwise(f, TPoint{255, 80}, TPoint{275, 80});
    EXPECT_EQ(f->BoundsRect(), Bounds(130, 120, 260, 170));
}

TEST_F(VectorForms, ActiveLitAndAppearValuesFollowTheirCurvesFrameByFrame) {
    TVectorForm* f = Make(Bounds(104, 104, 192, 142));
    f->Show(); // shows and activates: the appear glow restarts, the active value starts rising
    TAnimTimer* t = Manual();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(f->AnimRegistered());
    EXPECT_EQ(f->AppearValue(), 0.0f);
    const double t_ms = AnimFrameInterval();
    const double up300 = std::exp(std::log(0.01) * t_ms / 300), down600 = std::exp(std::log(0.01) * t_ms / 600);
    float active = 0, appear = 0;
    int frames = 0;
    while (f->AnimRegistered() && frames < 1000) {
        t->Ops->StepFrames(t, 1);
        ++frames;
        if (active < 1) {
            active = float((active - 1) * up300 + 1);
            if (active >= 0.999755859375f) active = 1;
        }
        appear = std::min(1.0f, appear + float(t_ms / 900));
        ASSERT_NEAR(f->ActiveValue(), active, 1e-6) << "frame " << frames;
        ASSERT_NEAR(f->AppearValue(), appear, 1e-6) << "frame " << frames;
    }
    EXPECT_EQ(f->ActiveValue(), 1.0f);
    EXPECT_EQ(f->AppearValue(), 1.0f);
    EXPECT_NEAR(frames * t_ms, 900, t_ms) << "the appear glow runs 900 ms, longer than the rise";
    EXPECT_EQ(ColorToRGB(f->GetBackColor()), ColorToRGB(kFormColor));
    // Deactivation: the value falls with 1 % left after about 600 ms; the back colour ends 4 levels lighter.
    TVectorForm* other = Make(Bounds(400, 104, 50, 50));
    other->Show();
    frames = 0;
    while (f->ActiveValue() > 0.01f && frames < 1000) {
        float before = f->ActiveValue();
        t->Ops->StepFrames(t, 1);
        ++frames;
        ASSERT_NEAR(f->ActiveValue(), before * down600, 1e-6);
    }
    EXPECT_NEAR(frames * t_ms, 600, t_ms);
    while (f->ActiveValue() > 0 && frames < 2000) {
        t->Ops->StepFrames(t, 1);
        ++frames;
    }
    EXPECT_EQ(ColorToRGB(f->GetBackColor()), ShadeColor(ColorToRGB(kFormColor), 4));
    // A sizing drag lights the border; the release lets it fall again.
    OsSetActiveWindow(f->Handle());
    Pump(); // what the activation queued, before the press (a late deactivation would end the drag)
    TPoint s = f->ClientToScreen(TPoint{190, 70});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(0, true);
    Pump();
    EXPECT_TRUE(f->LitFlag());
    const double up200 = std::exp(std::log(0.01) * t_ms / 200);
    float lit = 0;
    for (int i = 0; i < 5; ++i) {
        t->Ops->StepFrames(t, 1);
        lit = float((lit - 1) * up200 + 1);
        EXPECT_NEAR(f->LitValue(), lit, 1e-6);
    }
    OsInjectMouseButton(0, false);
    Pump();
    EXPECT_FALSE(f->LitFlag());
    t->Ops->StepFrames(t, 1);
    EXPECT_NEAR(f->LitValue(), lit * std::exp(std::log(0.01) * t_ms / 300), 1e-6);
    // Hiding stops the step and settles every value.
    f->Hide();
    Pump(); // the deactivation that follows hiding the active window
    EXPECT_FALSE(f->AnimRegistered());
    EXPECT_EQ(f->LitValue(), 0.0f);
    EXPECT_EQ(f->ActiveValue(), 0.0f);
    EXPECT_EQ(f->AppearValue(), 1.0f);
}

TEST_F(VectorForms, GlassFollowsTheCompositorAndTheFormsOptions) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    TBaseGlassForm* g = Make<TBaseGlassForm>(Bounds(100, 100, 80, 60));
    TVectorForm* plain = Make(Bounds(300, 100, 80, 60));
    g->Show();
    plain->Show();
    Pump();
    EXPECT_TRUE(g->GlassExtended()) << "a glass form takes the compositor's frame";
    EXPECT_FALSE(plain->GlassExtended()) << "plain forms only with the unit's glass flags";
    VectorFormGlassFlags = 2;
    plain->UpdateGlass(false);
    EXPECT_TRUE(plain->GlassExtended());
    VectorFormGlassFlags = 0;
    plain->UpdateGlass(false);
    EXPECT_FALSE(plain->GlassExtended());
    OsDesktopSetComposition(false);
    g->UpdateGlass(false);
    EXPECT_FALSE(g->GlassExtended()) << "no glass without composition";
    OsDesktopSetComposition(true);
    g->Options |= wpNoGlass;
    g->UpdateGlass(true);
    EXPECT_FALSE(g->GlassExtended());
    g->Options &= ~wpNoGlass;
    SetFancyAnimations(0);
    g->UpdateGlass(false);
    EXPECT_FALSE(g->GlassExtended()) << "fancy animations off: no glass unless forced";
    g->UpdateGlass(true);
    EXPECT_TRUE(g->GlassExtended());
    // Under glass the background's alpha follows the active value: 250 active, 242 inactive.
    EXPECT_EQ(g->GlassAlpha(), 242);
}

TEST_F(VectorForms, GlassOpacityScalesEveryPixelAlphaIncluded) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    TBaseGlassForm* g = Make<TBaseGlassForm>(Bounds(100, 100, 40, 30), TRect{});
    g->OnPaint = [g](TObject*) { QuickCanvasOf(g)->DIB->FillRect(TRect{0, 0, 10, 10}, 0x80402010u); };
    g->Show();
    Pump();
    OsDesktopSetComposition(false);
    g->UpdateGlass(false);
    std::vector<uint32_t> full = Snapshot(g, 40, 30);
    g->SetOpacity(128);
    EXPECT_NEAR(g->OpacityFactor(), 128 / 255.0, 1e-12);
    std::vector<uint32_t> half = Snapshot(g, 40, 30);
    for (size_t i = 0; i < full.size(); ++i)
        for (int s = 0; s < 32; s += 8) {
            double want = ((full[i] >> s) & 0xFF) * 128 / 255.0;
            ASSERT_NEAR(double((half[i] >> s) & 0xFF), want, 1.0) << "pixel " << i << " channel " << s;
        }
    EXPECT_EQ(half[0] >> 24, 64u) << "the painted square's alpha 128 becomes 64";
}

TEST_F(VectorForms, TwoFingerTapTogglesMaximisedWhenCloseAndClosesWhenApart) {
    TVectorForm* f = Make(Bounds(104, 104, 192, 142));
    f->Show();
    Pump();
    TGestureEventInfo tap;
    tap.GestureID = OS_GID_TWOFINGERTAP;
    tap.Distance = 40;
    EXPECT_TRUE(f->DoGesture(tap));
    EXPECT_TRUE(f->Maximized());
    EXPECT_TRUE(f->DoGesture(tap));
    EXPECT_FALSE(f->Maximized());
    f->SetMinMax(TRect{50, 50, 4000, 8192});
    EXPECT_TRUE(f->DoGesture(tap));
    EXPECT_FALSE(f->Maximized()) << "maxima below 8192 do not maximise";
    tap.Distance = 130;
    EXPECT_TRUE(f->DoGesture(tap));
    Pump();
    EXPECT_FALSE(f->Visible()) << "fingers far apart close the form";
}

TEST_F(VectorForms, PanGestureDragsTheFormAndInertiaEndsIt) {
    TVectorForm* f = Make(Bounds(104, 104, 192, 142));
    f->Show();
    Pump();
    TGestureEventInfo pan;
    pan.GestureID = OS_GID_PAN;
    pan.Flags = gfBegin;
    pan.Location = TPoint{100, 70};
    EXPECT_TRUE(f->DoGesture(pan));
    EXPECT_EQ(f->DragState(), -1) << "a touch press moves at once";
    pan.Flags = 0;
    pan.Location = TPoint{120, 80};
    f->DoGesture(pan);
    EXPECT_EQ(f->BoundsRect(), Bounds(120, 110, 200, 150));
    pan.Flags = gfInertia;
    f->DoGesture(pan);
    EXPECT_EQ(f->DragState(), -2);
}

TEST_F(VectorForms, ChildFormTakingTheFocusDeactivatesItsSiblings) {
    TVectorForm* host = Make(Bounds(100, 100, 300, 200), TRect{});
    host->Show();
    auto* a = Make<TChildVectorForm>(Bounds(10, 10, 100, 80));
    auto* b = Make<TChildVectorForm>(Bounds(150, 10, 100, 80));
    a->SetParent(host);
    b->SetParent(host);
    a->Show();
    b->Show();
    Pump();
    a->SetFocus();
    EXPECT_TRUE(a->ChildActive());
    b->SetFocus();
    EXPECT_TRUE(b->ChildActive());
    EXPECT_FALSE(a->ChildActive());
    EXPECT_TRUE(b->TabStop);
    EXPECT_TRUE(b->Options & wpNoFlickerSizing);
    a->SetParent(nullptr); // the fixture frees every form itself
    b->SetParent(nullptr);
}

class VectorFormLooks : public VectorForms {
protected:
    std::vector<uint32_t> Look(TVectorForm* f, bool active, float lit, float appear) {
        // Drive the values to the wanted state on the manual clock.
        TAnimTimer* t = Manual();
        for (int i = 0; i < 200 && f->AnimRegistered(); ++i) t->Ops->StepFrames(t, 1);
        if (!active) {
            TVectorForm* other = Make(Bounds(600, 400, 20, 20));
            other->Show();
            for (int i = 0; i < 200 && f->AnimRegistered(); ++i) t->Ops->StepFrames(t, 1);
        }
        if (lit > 0) {
            f->StartDrag(8, 0, f->ClientToScreen(TPoint{95, 65}));
            while (f->LitValue() < lit) t->Ops->StepFrames(t, 1);
        }
        if (appear < 1) {
            f->RestartAppear();
            while (f->AppearValue() < appear) t->Ops->StepFrames(t, 1);
        }
        return Snapshot(f, f->Width(), f->Height());
    }
};

TEST_F(VectorFormLooks, BorderLooksMatchTheirGoldenImages) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    struct Case {
        const char* name;
        bool active, glass;
        float lit, appear;
    };
    const Case cases[] = {
        {"vector-form-inactive-96", false, false, 0, 1}, {"vector-form-active-96", true, false, 0, 1},
        {"vector-form-lit-96", true, false, 0.5f, 1},    {"vector-form-appear-96", true, false, 0, 0.5f},
        {"vector-form-glass-96", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        forms.clear();
        OsDesktopReset();
        OsDesktopSetComposition(true);
        TVectorForm* f = c.glass ? Make<TBaseGlassForm>(Bounds(104, 104, 92, 62)) : Make(Bounds(104, 104, 92, 62));
        f->Show();
        Pump();
        std::vector<uint32_t> px = Look(f, c.active, c.lit, c.appear);
        EXPECT_EQ("", velto::test::MatchGolden(c.name, px, f->Width(), f->Height()));
    }
}

} // namespace
