// Scrollers: the value arithmetic as tables against formulas written here
// (clamping, ranges, the smoothing filter frame by frame, inertia, elastic
// overshoot, page snap, pixel mapping, knob length, wheel and keys), the
// arrow repeat on virtual time, and drags through injected input,
// including the endless drag across the screen edge.
#include <cmath>
#include <vector>

#include "controls/paint_root.h"
#include "controls/quick_scroller.h"
#include "controls/quick_win_control.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "platform/desktop.h"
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

using namespace apptest;

namespace {

// The call is made for its effect during static initialisation, so it has run before the first
// test body starts.
const auto* const kEnv = velto::test::RegisterSignalLibrary();

using Panel = velto::test::ColourPanel;
using PlainForm = velto::test::BorderlessForm;
using velto::test::FancyLevel;
TAnimTimer* ManualTimer() { return velto::test::ManualAnimTimer(); }

// Doubles as two limits: a fractional bar counts as arrived once it is this close to its target,
// and inertia ends once the velocity drops below it. It is about 0.00000095.
constexpr double kSettle = 1.0 / 1048576; // 2^-20
// SetUp hands this to SetAnimFrameInterval and the expected values below divide by it, so the
// control and the formulas must keep sharing the one constant.
constexpr int kFrame = 16;                // ms per animation frame in these tests

// The form owns the panel and the scroller, so deleting the form frees all three. Animation moves
// when Frames steps the timer, and OnChange calls are counted in changes.
class Scrollers : public AppTest {
protected:
    static void SetUpTestSuite() {
        // The u prefix of the first piece applies to the whole concatenated literal, so
        // VELTO_BIN_DIR can stay an ordinary string macro.
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
        InitDispMetrics();
    }
    void SetUp() override {
        AppTest::SetUp();
        SetAnimFrameInterval(kFrame);
        // Smoothing tests change this global factor, even to 0, so it is put back to 128 before
        // every test.
        SetSmoothingFactor(128);
        timer = ManualTimer();
        // A fatal assertion leaves SetUp here with form still null. TearDown copes: deleting null
        // does nothing, and it checks the timer before using it.
        ASSERT_NE(timer, nullptr);
        form = new PlainForm(nullptr);
        form->SetBounds(100, 100, 260, 120);
        panel = new Panel(form);
        panel->SetBounds(0, 0, 260, 120);
        panel->SetColor(0x505050);
        panel->SetParent(form);
        SetPaintRoot(panel, true);
        sc = new TQuickScroller(form);
        sc->SetBounds(10, 10, 200, 20);
        sc->SetParent(panel);
        sc->OnChange = [this](TObject*) { ++changes; };
    }
    void TearDown() override {
        delete form;
        if (timer) timer->Ops->SetManual(timer, 0);
        AppTest::TearDown();
    }
    void Show() {
        form->Show();
        Pump();
    }
    // Steps one frame per call, so a count of n passes through n separate animation steps.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) timer->Ops->StepFrames(timer, 1);
    }
    TAnimTimer* timer = nullptr;
    PlainForm* form = nullptr;
    Panel* panel = nullptr;
    TQuickScroller* sc = nullptr;
    int changes = 0;
};

// ------------------------------------------------------------ clamping and range

TEST_F(Scrollers, SettersClampWrapWhenEndlessAndRoundHalfToEvenWhenInteger) {
    // Rounding comes before the range check. With nbInteger and nbEndless, 100.5 rounds to the
    // even 100 and stays, while 100.6 becomes 101, lies outside the range and wraps to 0. Wrapping
    // jumps to the opposite end and drops the excess: 101 gives 0, and -1 gives 100.
    struct Case {
        TNumBarOptions options;
        double value, expected;
    } cases[] = {
        {0, 50.25, 50.25},
        {0, -1, 0},
        {0, 101, 100},
        {nbEndless, 101, 0},
        {nbEndless, -1, 100},
        {nbInteger, 2.5, 2},
        {nbInteger, 3.5, 4},
        {nbInteger, -0.5, 0},
        {nbInteger, 99.5, 100},
        {nbInteger | nbEndless, 100.5, 100},
        {nbInteger | nbEndless, 100.6, 0},
    };
    for (const Case& c : cases) {
        sc->SetOptions(c.options | nbHideArrows);
        sc->SetPosition(c.value);
        EXPECT_EQ(sc->Position(), c.expected) << c.options << " " << c.value;
        // Moves away first. SetPosition has already left the bar at the expected value, so without
        // this step the next call could do nothing and still pass.
        sc->ChangePosition(0, 0, 50);
        sc->ChangePosition(0, 0, c.value);
        EXPECT_EQ(sc->Position(), c.expected) << "through ChangePosition " << c.options << " " << c.value;
    }
}

TEST_F(Scrollers, SetRangeWidensForElasticRoomOnlyWithAutoElasticAndFancyAnimations) {
    // The extra room at either end is a scaled length, so the expected limits must go through the
    // same metrics instead of using a bare 300.
    const double room = BaseMetrics->ScalePx(300);
    // The fields s, a and b follow SetRange's order: smallest selection, upper end, lower end. In
    // the nbCanSelect row the ends 10 and 12 are too close for a selection of 5, so Max rises to
    // 15 while MoveMax stays 12. In the last row the upper end 5 lies below 10, so Max is raised
    // to 10 and the bar is disabled.
    struct Case {
        TNumBarOptions options;
        int fancy;
        double s, a, b;
        double min, max, moveMin, moveMax;
        bool enabled;
    } cases[] = {
        {0, 2, 0, 100, 0, 0, 100, 0, 100, true},
        {0, 2, 5, 100, 10, 10, 100, 10, 100, true}, // no selection minimum without nbCanSelect
        {nbCanSelect, 2, 5, 12, 10, 10, 15, 10, 12, true},
        {nbAutoElastic, 2, 0, 100, 0, -room, 100 + room, 0, 100, true},
        {nbAutoElastic, 0, 0, 100, 0, 0, 100, 0, 100, true},
        {nbAutoElastic, 2, 0, 10, 10, 10, 10, 10, 10, false}, // an empty range gets no room
        {0, 2, 0, 5, 10, 10, 10, 10, 5, false},
    };
    for (const Case& c : cases) {
        // Has to be in place before SetRange, as two of the elastic rows differ in nothing but
        // this level and expect different limits.
        FancyLevel fancy(c.fancy);
        sc->SetOptions(c.options | nbHideArrows);
        sc->SetRange(c.s, c.a, c.b);
        EXPECT_EQ(sc->Min(), c.min) << c.options << " " << c.a;
        EXPECT_EQ(sc->Max(), c.max) << c.options << " " << c.a;
        EXPECT_EQ(sc->MoveMin(), c.moveMin) << c.options << " " << c.a;
        EXPECT_EQ(sc->MoveMax(), c.moveMax) << c.options << " " << c.a;
        EXPECT_EQ(sc->Enabled(), c.enabled) << c.options << " " << c.a;
    }
}

TEST_F(Scrollers, NumBarIsAlwaysIntegerAndNeverSelects) {
    TNumBar* nb = new TNumBar(form);
    nb->SetParent(panel);
    nb->SetOptions(nbCanSelect | nbEndless);
    // Masking with the three flags ignores whatever else the bar sets. nbInteger was not asked for
    // yet must be present, and nbCanSelect was asked for yet must be gone.
    EXPECT_EQ(nb->Options() & (nbInteger | nbCanSelect | nbEndless), nbInteger | nbEndless);
    // The smallest selection of 5 is dropped, because this kind of bar has no selection.
    nb->SetRange(5, 100, 0);
    EXPECT_EQ(nb->SelMin(), 0);
    // Half rounds to even, so 41.5 becomes 42. Below, -1 wraps to the top because nbEndless was
    // accepted.
    nb->SetPosition(41.5);
    EXPECT_EQ(nb->IntPosition(), 42);
    nb->SetPosition(-1);
    EXPECT_EQ(nb->IntPosition(), 100);
}

// ------------------------------------------------------------ smoothing

TEST_F(Scrollers, SmoothingFollowsTwoCascadedLowPassesFrameByFrameThenSettles) {
    // The expected curve is computed here independently of the control, then compared after every
    // frame. The negative time checks that its magnitude counts, and the second row checks a
    // downward move.
    struct Case {
        int32_t time, factor;
        TNumBarOptions options;
        double from, to;
    } cases[] = {
        {200, 128, 0, 0, 80},
        {400, 256, 0, 90, 10},
        {-150, 128, 0, 20, 60},
        {300, 128, nbInteger, 0, 100},
    };
    for (const Case& c : cases) {
        SetSmoothingFactor(c.factor);
        // With no smoothing time the bar jumps to its starting value. The case's own time is set
        // after that, and the counter is cleared so that this jump is not counted.
        sc->SmoothingTime = 0;
        sc->SetOptions(c.options | nbHideArrows);
        sc->ChangePosition(0, 0, c.from);
        sc->SmoothingTime = c.time;
        changes = 0;
        sc->ChangePosition(cpMaySmooth, 0, c.to);
        ASSERT_TRUE(sc->Smoothing()) << c.time;
        EXPECT_EQ(changes, 0) << "OnChange is left to the steps";
        // Position reports the target at once; ShownPosition is the value that lags behind it.
        EXPECT_EQ(sc->Position(), c.to);
        // The smoothing length in frames, where a factor of 256 means the full time. For 200 ms at
        // factor 128 it is 200 * 128 / (16 * 256) = 6.25 frames.
        const double f = std::abs(c.time) * c.factor / (kFrame * 256.0);
        // The share of the remaining distance that one pass keeps per frame. A length of 6.25
        // gives exp(-4.605 / 4.419), about 0.353. The lower bound of 1 avoids a division by zero
        // and means that even a very short smoothing keeps 0.01.
        const double m = std::exp(std::log(0.01) / std::max(1.0, f / std::sqrt(2.0)));
        // An integer bar may stop as soon as it is within half a unit, since the rest of the way
        // would round to the target anyway.
        const double settle = (c.options & nbInteger) ? 0.5 : kSettle;
        double s1 = 0, s2 = 0, d = c.to - c.from;
        int frames = 0, expectedChanges = 0;
        for (; frames < 1000; ++frames) {
            // The second pass takes the first one's new output, not the previous frame's. For 0 to
            // 80 with m at 0.353, the first frame gives s1 = 51.8 and s2 = 33.5, so 33.5 is shown.
            s1 = d + m * (s1 - d);
            s2 = s1 + m * (s2 - s1);
            const double shown = c.from + s2;
            Frames(1);
            // The frame that comes within the settling distance is the one on which the control
            // finishes, so the loop leaves before it expects further smoothing.
            if (std::abs(shown - c.to) <= settle) break;
            ++expectedChanges;
            ASSERT_TRUE(sc->Smoothing()) << c.time << " frame " << frames;
            EXPECT_NEAR(sc->ShownPosition(), shown, 1e-9) << c.time << " frame " << frames;
        }
        EXPECT_FALSE(sc->Smoothing()) << c.time;
        EXPECT_EQ(sc->ShownPosition(), c.to);
        EXPECT_EQ(changes, expectedChanges + 1) << "every moving step, and once at the end";
        // Makes sure several intermediate frames were really compared and the bar did not reach
        // its target almost at once.
        EXPECT_GT(frames, 3);
    }
}

// Each row lacks one of the three things smoothing needs: a time, a factor, or the cpMaySmooth
// flag. Any one missing makes the change immediate.
TEST_F(Scrollers, ZeroSmoothingTimeOrFactorJumpsAndNotifiesOnce) {
    struct Case {
        int32_t time, factor;
        uint32_t flags;
    } cases[] = {{0, 128, cpMaySmooth}, {200, 0, cpMaySmooth}, {200, 128, 0}};
    for (const Case& c : cases) {
        SetSmoothingFactor(c.factor);
        sc->SmoothingTime = c.time;
        // Returns to 0 before the counter is cleared, so the next call is a real change and the
        // count starts fresh.
        sc->ChangePosition(0, 0, 0);
        changes = 0;
        sc->ChangePosition(c.flags, 0, 70);
        EXPECT_FALSE(sc->Smoothing());
        EXPECT_EQ(sc->ShownPosition(), 70);
        EXPECT_EQ(changes, 1);
        sc->ChangePosition(c.flags, 0, 70);
        EXPECT_EQ(changes, 1) << "no change, no notification";
    }
}

// ------------------------------------------------------------ inertia

// Three drag samples 30 ms apart, then a release `wait` ms after the last.
void Flick(TQuickScroller* sc, const std::vector<double>& values, uint32_t wait) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) OsAdvanceTestClock(30);
        sc->ChangePosition(cpMaySmooth | cpRecordVelocity, 0, values[i]);
    }
    OsAdvanceTestClock(wait);
    sc->ReleaseChange();
}

TEST_F(Scrollers, FlickVelocityFollowsTheSampleCurveAndDecaysPerFrame) {
    // Flick sets the sample times with OsAdvanceTestClock, so the expected velocities hold only
    // where the clock is virtual.
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    // Leaves room for the glide. The fastest case starts at 53.3 per frame and travels about 336
    // further from 1300, so the range end cannot cut it short.
    sc->SetRange(0, 10000, 0);
    struct Case {
        int32_t inertia;
        uint32_t wait;
    } cases[] = {{500, 0}, {500, 15}, {1000, 40}, {300, 120}};
    for (const Case& c : cases) {
        sc->InertiaTime = c.inertia;
        sc->ChangePosition(0, 0, 1000);
        Flick(sc, {1100, 1200, 1300}, c.wait);
        // The older sample is (1200, 30 ms before the last one).
        const double dt = 30.0 + c.wait;
        // Up to 50 ms the divisor is the elapsed time itself; past that it grows quadratically, so
        // a late release loses speed quickly. With a wait of 40, dt is 70, k goes from 20 to (3 *
        // 3 - 1) * 10 = 80, and the speed is 100 / 130 * 16, about 12.3 per frame.
        double k = dt - 50;
        if (k > 0) k = ((k * 0.1 + 1) * (k * 0.1 + 1) - 1) * 10;
        double v = (1300 - 1200) / (k + 50) * kFrame;
        ASSERT_TRUE(sc->InertiaRunning()) << c.wait;
        EXPECT_NEAR(sc->Velocity(), v, 1e-9) << c.wait;
        double p = 1300;
        // Chosen so that 1 percent of the velocity is left after the inertia time. At 500 ms a
        // frame keeps exp(-4.605 * 16 / 500), about 0.863.
        const double decay = std::exp(std::log(0.01) * kFrame / c.inertia);
        int frames = 0;
        while (std::abs(v) >= kSettle && frames < 5000) {
            // The decay is applied before the move, so the first frame already travels less than
            // the release velocity.
            v *= decay;
            p += v;
            Frames(1);
            ++frames;
            // The frame that ends the glide is left to the check after the loop. Its step is below
            // 2^-20, which is less than the 1e-6 tolerance, so it does not matter whether the
            // control still adds it.
            if (std::abs(v) >= kSettle) { EXPECT_NEAR(sc->Position(), p, 1e-6) << c.wait << " frame " << frames; }
        }
        EXPECT_FALSE(sc->InertiaRunning());
        EXPECT_NEAR(sc->Position(), p, 1e-6);
    }
}

TEST_F(Scrollers, ReleaseWithin23MsOfTheOlderSampleCarriesNoInertiaEvenAfterAFlick) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    sc->SetRange(0, 10000, 0);
    sc->InertiaTime = 500;
    Flick(sc, {100, 200, 300}, 0);
    ASSERT_TRUE(sc->InertiaRunning());
    // Lets the glide get under way, so that the next change interrupts a moving bar.
    Frames(3);
    // Grabbed again and released within 23 ms: a stop, not a relaunch.
    sc->ChangePosition(cpMaySmooth | cpRecordVelocity, 0, sc->Position() + 50);
    // Taking hold of the bar is enough to end the glide, before any release.
    EXPECT_FALSE(sc->InertiaRunning());
    OsAdvanceTestClock(20);
    const double at = sc->Position();
    sc->ReleaseChange();
    EXPECT_FALSE(sc->InertiaRunning());
    EXPECT_EQ(sc->Velocity(), 0);
    // Further frames would expose inertia that was still pending after the release.
    Frames(10);
    EXPECT_EQ(sc->Position(), at);
}

// A negative inertia time switches inertia off, unlike a negative smoothing time, whose magnitude
// is used. The bar must stay at the last sample, 300.
TEST_F(Scrollers, ZeroOrNegativeInertiaTimeOrNoFancyAnimationsMeansNoInertia) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    sc->SetRange(0, 10000, 0);
    struct Case {
        int32_t inertia;
        int fancy;
    } cases[] = {{0, 2}, {-300, 2}, {500, 0}};
    for (const Case& c : cases) {
        FancyLevel fancy(c.fancy);
        sc->InertiaTime = c.inertia;
        sc->ChangePosition(0, 0, 0);
        Flick(sc, {100, 200, 300}, 0);
        EXPECT_FALSE(sc->InertiaRunning()) << c.inertia;
        Frames(5);
        EXPECT_EQ(sc->Position(), 300) << c.inertia;
    }
}

// ------------------------------------------------------------ elastic and pages

TEST_F(Scrollers, ElasticOvershootIsCompressedAndReturnsToTheMovableRangeOnRelease) {
    FancyLevel fancy(2);
    // Both flags are needed here: nbAutoElastic widens Min and Max, and nbElastic compresses what
    // is shown beyond the movable range.
    sc->SetOptions(nbHideArrows | nbElastic | nbAutoElastic);
    sc->SetRange(0, 100, 0);
    const double r = BaseMetrics->ScalePx(300);
    // If r is 300, then 400 and -300 are the very ends of the widened range.
    for (double v : {100.0, 110.0, 150.0, 400.0, -20.0, -300.0}) {
        sc->SetPosition(v);
        double e = v;
        // Just past the end the shown value moves at half speed (4 / 8), then flattens towards r *
        // pi / 16. With r = 300, position 150 shows as 100 + 300 * atan(200 / 300) / 8, about 122.
        if (v > 100) e = 100 + r * std::atan(4 * (v - 100) / r) / 8;
        if (v < 0) e = 0 - r * std::atan(4 * (0 - v) / r) / 8;
        EXPECT_NEAR(sc->ShownPosition(), e, 1e-9) << v;
    }
    sc->ChangePosition(0, 0, 150);
    // The overshoot lasts only while the change is open; ReleaseChange brings the position back to
    // the nearest movable end.
    sc->ReleaseChange();
    EXPECT_EQ(sc->Position(), 100);
    sc->ChangePosition(0, 0, -40);
    sc->ReleaseChange();
    EXPECT_EQ(sc->Position(), 0);
    // Dragged by the knob past the end, then let go.
    Show();
    // Five pixels inside the knob's left edge, halfway down the 20 pixel high bar, so the press
    // lands on the knob and not on the track.
    const TPoint a = sc->ClientToScreen(TPoint{sc->KnobPixel() + 5, 10});
    OsInjectMouseMove(a.X, a.Y);
    OsInjectMouseButton(0, true);
    Pump();
    OsInjectMouseMove(a.X + 260, a.Y);
    Pump();
    EXPECT_GT(sc->Position(), 100);
    EXPECT_GT(sc->ShownPosition(), 100);
    EXPECT_LT(sc->ShownPosition(), sc->Position()) << "compressed";
    OsInjectMouseButton(0, false);
    Pump();
    EXPECT_EQ(sc->Position(), 100);
}

// The quotient is rounded half to even: 15 / 10 = 1.5 gives page 2, and 25 / 10 = 2.5 also gives
// page 2, hence 20 both times. For nbPages, 60 / 25 = 2.4 gives 50.
TEST_F(Scrollers, PageSnapRoundsToWholePagesAndAPageSizeOfZeroOrLessMeansNoPages) {
    struct Case {
        TNumBarOptions options;
        double page, position, expected;
    } cases[] = {
        {nbSnapToPage, 10, 14.9, 10},  {nbSnapToPage, 10, 15, 20}, {nbSnapToPage, 10, 25, 20}, {nbPages, 25, 60, 50},
        {nbSnapToPage, 0, 14.9, 14.9}, {nbPages, -5, 33, 33},      {0, 10, 14.9, 14.9},
    };
    for (const Case& c : cases) {
        sc->SetOptions(c.options | nbHideArrows);
        sc->SetPageSize(c.page);
        sc->ChangePosition(0, 0, c.position);
        sc->ReleaseChange();
        EXPECT_EQ(sc->Position(), c.expected) << c.options << " " << c.page << " " << c.position;
        // A page size of 0 or below must not reach a division in the knob geometry, where it would
        // turn the mapping into infinity or NaN.
        EXPECT_TRUE(std::isfinite(sc->PixelToValue(sc->KnobPixel())));
    }
}

// ------------------------------------------------------------ geometry

TEST_F(Scrollers, PixelAndValueMapOntoEachOtherAcrossTheTrack) {
    struct Case {
        double min, max;
    } cases[] = {{0, 100}, {-50, 50}, {0, 7}, {1000, 5000}};
    for (const Case& c : cases) {
        sc->SetRange(0, c.max, c.min);
        // The knob's left edge travels over the track minus the knob's own length. Pixels in this
        // mapping refer to that edge, not to the knob's centre.
        const int32_t span = sc->TrackLength() - sc->KnobExtent();
        ASSERT_GT(span, 0);
        for (double v : {c.min, (c.min + c.max) / 2, c.max, c.min + (c.max - c.min) / 3}) {
            // Rounds to the nearest pixel. With a span of 178 and a range of 0 to 100, the value
            // 50 lies 89 pixels after the track start.
            const int32_t px = int32_t(std::nearbyint(span / (c.max - c.min) * (v - c.min))) + sc->TrackStart();
            EXPECT_EQ(sc->ValueToPixel(v), px) << c.max << " " << v;
            // Back within half a pixel's worth of value.
            EXPECT_NEAR(sc->PixelToValue(px), v, (c.max - c.min) / span / 2 + 1e-9) << c.max << " " << v;
        }
    }
}

// The base length is (2 + track) / (range + 1) with the fraction dropped: 202 / 4 gives 50. A
// short track lowers the minimum to two thirds of track + 2, but not below 11.
TEST_F(Scrollers, KnobLengthFollowsTheRangeWithinItsMinimumAndTheTrack) {
    struct Case {
        TNumBarOptions options;
        int width;
        double max, page;
        int knob; // -1: computed from the arrows
    } cases[] = {
        {nbHideArrows, 200, 100, 10, 22},                   // (2 + 200) / 101 below the minimum 22
        {nbHideArrows, 200, 3, 10, 50},                     // (2 + 200) / 4
        {nbHideArrows, 30, 100, 10, 21},                    // two thirds of 32 (> 11)
        {nbHideArrows, 12, 100, 10, 11},                    // at least 11, but never more than the track
        {nbHideArrows | nb1To1KnobWidth, 200, 150, 10, 52}, // 2 + 200 - 150
        {nbHideArrows | nbPages, 200, 30, 10, 22},          // the page length 20, raised to the minimum
        {0, 200, 3, 10, 39},                                // arrows take 23 at each end: (2 + 154) / 4
    };
    for (const Case& c : cases) {
        sc->SetOptions(c.options);
        // Fixes the arrows at 23 pixels, so the last row leaves 200 - 2 * 23 = 154 for the track
        // and gives 156 / 4 = 39.
        sc->SetArrowsWidth(23);
        sc->SetPageSize(c.page);
        sc->SetBounds(10, 10, c.width, 20);
        sc->SetRange(0, c.max, 0);
        // Applies the last limit, which holds for all rows: the knob may not be longer than its
        // track.
        const int expected = std::min(c.knob, sc->TrackLength());
        EXPECT_EQ(sc->KnobExtent(), expected) << c.options << " " << c.width << " " << c.max;
        EXPECT_EQ(sc->Knob()->Width(), expected);
    }
    // With the number shown: at least the widest of |Min| and |Max| plus 16.
    sc->SetOptions(nbHideArrows | nbShowNumber);
    sc->SetBounds(10, 10, 200, 20);
    sc->SetRange(0, 100, -123456);
    int32_t w = 0, h = 0;
    sc->Knob()->QuickFont().TextExtentInt(u"123456", 0, w, h);
    // The text must be wider than the usual minimum of 22; otherwise the next check could not tell
    // which rule set the length.
    ASSERT_GT(w, 22);
    EXPECT_EQ(sc->KnobExtent(), w + 16);
    EXPECT_EQ(sc->Knob()->Caption(), u"0");
    sc->SetOptions(nbHideArrows);
    sc->SetRange(0, 100, 0);
    // Asks for 500 pixels on a bar 200 wide, so that the limit has to act on the handler's answer
    // too.
    sc->OnSetKnobWidth = [](TObject*, int32_t& w) { w = 500; };
    sc->SetArrowsWidth(23);
    EXPECT_EQ(sc->KnobExtent(), sc->TrackLength()) << "the handler is limited to the track";
}

TEST_F(Scrollers, WheelStepsByLinesOrBySignAndKeysMoveByLinesAndPages) {
    Show();
    sc->SetFocus();
    // One notch is a delta of 120, and a positive delta lowers the position. So -240 with line
    // size 2 is two notches of three lines: 50 + 2 * 3 * 2 = 62. In the 7 row, 100 / 16 is 6.25,
    // so a single line is taken per notch.
    struct WheelCase {
        TNumBarOptions options;
        double line, max;
        int delta;
        double expected; // from 50
    } wheel[] = {
        {0, 1, 100, 120, 47},         // 3 lines of 1
        {0, 2, 100, -240, 62},        // 6 lines of 2
        {0, 7, 100, 120, 43},         // 7 >= 100 / 16: one line per notch
        {0, -2, 100, 120, 48},        // a negative line size: by sign
        {nbPages, 10, 100, -360, 60}, // one page-sized line by sign, then snapped
    };
    for (const WheelCase& c : wheel) {
        sc->SetOptions(c.options | nbHideArrows);
        sc->SetRange(0, c.max, 0);
        sc->SetLineSize(c.line);
        // Every row starts from 50 again, so results do not build on each other.
        sc->ChangePosition(0, 0, 50);
        WheelAt(sc, 100, 10, c.delta);
        EXPECT_EQ(sc->Position(), c.expected) << c.line << " " << c.delta;
    }
    sc->SetOptions(nbHideArrows);
    sc->SetLineSize(2);
    sc->SetPageSize(10);
    sc->SetFocus();
    Pump();
    ASSERT_TRUE(sc->Focused());
    int releases = 0;
    sc->OnRelease = [&](TObject*) { ++releases; };
    struct KeyCase {
        uint32_t vk;
        double expected; // from 50
    } keys[] = {{OS_VK_PRIOR, 40}, {OS_VK_NEXT, 60},  {OS_VK_HOME, 0},   {OS_VK_END, 100},
                {OS_VK_LEFT, 48},  {OS_VK_RIGHT, 52}, {OS_VK_INSERT, 50}};
    for (const KeyCase& k : keys) {
        // Insert moves to the middle of the range, which is where the other keys start. Starting
        // it from 10 makes sure that a key without effect would fail.
        sc->ChangePosition(0, 0, k.vk == OS_VK_INSERT ? 10 : 50);
        const int before = releases;
        TypeKey(k.vk);
        EXPECT_EQ(sc->Position(), k.expected) << k.vk;
        EXPECT_EQ(releases, before + 1) << "the key's release ends the change";
    }
}

// ------------------------------------------------------------ input

TEST_F(Scrollers, ArrowRepeatsFirstAfter240MsThenEvery30Ms) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    sc->SetOptions(0);
    sc->SetRange(0, 1000, 0);
    Show();
    ASSERT_TRUE(sc->ArrowsVisible());
    int releases = 0;
    sc->OnRelease = [&](TObject*) { ++releases; };
    // Ten pixels in from the right end of a 200 pixel wide bar, which is on the increase arrow.
    TPoint s = sc->ClientToScreen(TPoint{200 - 10, 10});
    OsInjectMouseMove(s.X, s.Y);
    OsInjectMouseButton(0, true);
    Pump();
    EXPECT_EQ(sc->Position(), 1);
    // The advances add up from the press: still 1 at 239 ms, 2 at 240, 2 at 269, 3 at 270, 4 at
    // 300. The last advance of 90 ms covers three periods at once and must deliver all three
    // steps.
    struct Step {
        uint32_t advance;
        double expected;
    } steps[] = {{239, 1}, {1, 2}, {29, 2}, {1, 3}, {30, 4}, {90, 7}};
    for (const Step& st : steps) {
        OsAdvanceTestClock(st.advance);
        Pump();
        EXPECT_EQ(sc->Position(), st.expected) << st.advance;
    }
    OsInjectMouseButton(0, false);
    Pump();
    EXPECT_EQ(releases, 1);
    // Longer than the first delay of 240 ms, so a repeat that survived the release would show up
    // as a step.
    OsAdvanceTestClock(300);
    Pump();
    EXPECT_EQ(sc->Position(), 7) << "the release ended the repeat";
    // The decrease arrow steps down.
    ClickAt(sc, 5, 10);
    EXPECT_EQ(sc->Position(), 6);
}

TEST_F(Scrollers, AbsoluteDragPlacesTheKnobCentreUnderThePointer) {
    sc->SetOptions(nbHideArrows);
    Show();
    // The mapping works with the knob's left edge, so half its length is subtracted to put its
    // centre under the pointer.
    const int32_t half = sc->KnobExtent() / 2;
    DragFromTo(sc, TPoint{100, 10}, TPoint{150, 10});
    EXPECT_EQ(sc->Position(), sc->PixelToValue(150 - half));
    // A drag mode of -1 means that no drag is running. The mouse capture must be gone as well, or
    // later input would still go to the bar.
    EXPECT_EQ(sc->DragMode(), -1);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    // Held beyond the end the position stays at the top of the movable range.
    const TPoint a = sc->ClientToScreen(TPoint{100, 10});
    OsInjectMouseMove(a.X, a.Y);
    OsInjectMouseButton(0, true);
    Pump();
    EXPECT_EQ(sc->Position(), sc->PixelToValue(100 - half));
    // Leaves the bar sideways and downwards at once; the drag must go on following the pointer
    // outside the control.
    OsInjectMouseMove(a.X + 300, a.Y + 40);
    Pump();
    EXPECT_EQ(sc->Position(), 100);
    OsInjectMouseButton(0, false);
    Pump();
    EXPECT_EQ(sc->DragMode(), -1);
}

TEST_F(Scrollers, SelectionEndsDragAgainstEachOtherKeepingTheSmallestLength) {
    sc->SetOptions(nbHideArrows | nbCanSelect);
    sc->SetRange(5, 100, 0);
    // The second argument is the selection length and the third its start, so this selects 20 to
    // 40. The knob then spans exactly that stretch.
    sc->ChangePosition(0, 20, 20);
    Show();
    ASSERT_EQ(sc->Knob()->Width(), sc->ValueToPixel(40) - sc->ValueToPixel(20));
    // Pumps after the press, the move and the release, so the bar handles each step before the
    // next one arrives.
    auto drag = [&](int32_t from, int32_t to) {
        const TPoint a = sc->ClientToScreen(TPoint{from, 10});
        OsInjectMouseMove(a.X, a.Y);
        OsInjectMouseButton(0, true);
        Pump();
        OsInjectMouseMove(a.X + (to - from), a.Y);
        Pump();
        OsInjectMouseButton(0, false);
        Pump();
    };
    // The end: from just inside the knob's right edge to 30 pixels further.
    const int32_t right = sc->KnobPixel() + sc->Knob()->Width() - 2;
    drag(right, right + 30);
    EXPECT_EQ(sc->Position(), 20);
    EXPECT_DOUBLE_EQ(sc->SelLength(), sc->PixelToValue(right + 30) - 20);
    EXPECT_GT(sc->SelLength(), 30);
    // The start, pushed past the end: the selection keeps SelMin.
    const int32_t left = sc->KnobPixel() + 1;
    // Noted before the drag, because the end must stay put while the start is pushed against it.
    const double end = sc->Position() + sc->SelLength();
    drag(left, left + 400);
    EXPECT_EQ(sc->SelLength(), 5);
    EXPECT_EQ(sc->Position(), end - 5);
    // A Ctrl right press selects the whole movable range.
    const TPoint m = sc->ClientToScreen(TPoint{150, 10});
    OsInjectMouseMove(m.X, m.Y);
    OsInjectKey(OS_VK_CONTROL, true);
    OsInjectMouseButton(1, true);
    // Press and release are both injected while Ctrl is down and are handled by the single Pump
    // after it.
    OsInjectMouseButton(1, false);
    OsInjectKey(OS_VK_CONTROL, false);
    Pump();
    EXPECT_EQ(sc->Position(), 0);
    EXPECT_EQ(sc->SelLength(), 100);
}

TEST_F(Scrollers, EndlessDragKeepsGoingAcrossTheScreenEdge) {
    sc->SetOptions(nbHideArrows);
    // So wide that the 3400 units covered below stay far from the upper end, where clamping would
    // hide a wrong count.
    sc->SetRange(0, 1000000, 0);
    Show();
    OsMonitorDesc mon{};
    ASSERT_TRUE(OsDesktopGetMonitor(0, &mon));
    const TPoint start = sc->ClientToScreen(TPoint{100, 10});
    OsInjectMouseMove(start.X, start.Y);
    OsInjectMouseButton(1, true);
    Pump();
    ASSERT_EQ(sc->DragMode(), 1);
    EXPECT_TRUE(EndlessDragRunning());
    const TRect keep = EndlessDragRect();
    bool warped = false;
    for (int i = 0; i < 200; ++i) {
        OsPoint p;
        OsGetCursorPos(&p);
        // Moves relative to where the cursor is now, which after a warp is no longer where the
        // previous move had put it.
        OsInjectMouseMove(p.x + 17, p.y);
        Pump();
        OsPoint q;
        OsGetCursorPos(&q);
        // The injected moves go right only, so a smaller x shows that the drag itself moved the
        // cursor back.
        if (q.x < p.x) warped = true;
        EXPECT_GE(q.x, keep.Left) << i;
        // A move that starts inside the rectangle can end at most 16 pixels past its right side.
        EXPECT_LT(q.x, keep.Right + 17) << i;
    }
    EXPECT_TRUE(warped);
    // Every move counted 17 pixels, the warp none.
    EXPECT_EQ(sc->Position(), 200 * 17);
    // The distance exceeds the width of the rectangle, so it could not have been covered without a
    // warp.
    EXPECT_GT(sc->Position(), keep.Width());
    OsInjectMouseButton(1, false);
    Pump();
    EXPECT_FALSE(EndlessDragRunning());
    OsPoint end;
    OsGetCursorPos(&end);
    // Ending the drag puts the cursor back on the point where the button went down.
    EXPECT_EQ(end.x, start.X);
    EXPECT_EQ(end.y, start.Y);
    EXPECT_EQ(sc->DragMode(), -1);
}

} // namespace

namespace {

// In a premultiplied pixel no colour channel can exceed alpha: 0x80FF0000 fails, because red is
// 255 and alpha 128. The index is written on failure alone, so the caller must initialise it.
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

// One row per style: arrows and knob in the frame style of the bar, then in
// a vector frame style; one vertical bar per style at the right.
TEST_F(Scrollers, EveryStyleMatchesItsGoldenImageAtTwoResolutions) {
    FancyLevel fancy(0);
    const TQuickScrollerStyle styles[] = {
        TQuickScrollerStyle::ssDefault,      TQuickScrollerStyle::ssSimple,
        TQuickScrollerStyle::ssSimpleOpaque, TQuickScrollerStyle::ssSimpleTransparent,
        TQuickScrollerStyle::ssSober,        TQuickScrollerStyle::ssSoberOpaque,
        TQuickScrollerStyle::ssArrowEnds,    TQuickScrollerStyle::ssRoundedEnds,
    };
    const int rows = 8, bw = 150, bh = 18, gap = 6, vw = 18;
    const int vx = gap + 2 * (bw + gap);
    // The layout is in unscaled pixels: vx is 6 + 2 * 156 = 318, the width 318 + 8 * 24 = 510 and
    // the height 6 + 8 * 24 = 198. At 192 ppi the picture is 1020 by 396.
    const int w = vx + rows * (vw + gap), h = gap + rows * (bh + gap);
    for (int ppi : {96, 192}) {
        const int k = ppi / 96;
        // Frees the previous form with everything on it, including the scroller from SetUp, so sc
        // must not be used from here on. TearDown deletes the last form built here.
        delete form;
        form = new PlainForm(nullptr);
        form->SetBounds(100, 100, w * k, h * k);
        panel = new Panel(form);
        panel->SetBounds(0, 0, w, h);
        panel->SetColor(0x9A9A9A);
        panel->SetParent(form);
        SetPaintRoot(panel, true);
        TDispMetrics m;
        m.SetPPI(ppi);
        ApplyDisplayMetrics(panel, &m);
        std::vector<TQuickScroller*> all;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 3; ++c) {
                auto* s = new TQuickScroller(form);
                s->SetParent(panel);
                // Needed for each scroller, because the panel's own call ran before this one
                // existed.
                ApplyDisplayMetrics(s, &m);
                if (c == 0 && r % 2) {
                    s->SetOptions(nbPages);
                    s->SetPageSize(25);
                } else {
                    s->SetOptions(0);
                }
                s->SetStyle(styles[r]);
                if (c == 1) s->SetBtnStyle(FS_Sober);
                if (c == 2) s->SetOrientation(TTrackOrientation::trVertical);
                s->SetColor(r % 2 ? 0xB08040 : 0xC0C0C0);
                // The first two columns are laid out row by row; the vertical bars use the row
                // number as their horizontal place and span the full height.
                if (c < 2)
                    s->SetBounds(gap + c * (bw + gap), gap + r * (bh + gap), bw, bh);
                else
                    s->SetBounds(vx + r * (vw + gap), gap, vw, h - 2 * gap);
                s->SetRange(0, 100, 0);
                // Spreads the knobs from 30 in the first row to 100 in the last, so the end
                // position is drawn as well.
                s->SetPosition(30 + 10 * r);
                all.push_back(s);
            }
        }
        // Scales once all the children exist. The form already has its scaled size, while the
        // panel was laid out unscaled.
        if (k > 1) panel->ScaleBy(k, 1);
        Show();
        // Scrollers are stored three to a row, so this is the middle bar of the first row; it puts
        // a pressed arrow into the picture.
        all[1]->Arrow(1)->SetDown(true);
        Pump();
        ASSERT_TRUE(all[0]->ArrowsVisible());
        std::vector<uint32_t> px = velto::test::SnapshotControl(panel, w * k, h * k);
        size_t where = 0;
        // The pixel index is turned back into x and y, using the row length of w * k.
        EXPECT_TRUE(Premultiplied(px, &where)) << ppi << " at " << where % (w * k) << "," << where / (w * k);
        const std::string name = "scroller-styles-" + std::to_string(ppi);
        EXPECT_EQ("", velto::test::MatchGolden(name, px, w * k, h * k)) << name;
    }
}

} // namespace
