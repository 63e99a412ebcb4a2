// The toolkit's use of the shared animation timer through the font-cache
// library: acquisition on first registration, run-now, the frame interval,
// decay, and release.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/library_location.h"
#include "platform/debug.h"
#include "support/registry_fixture.h"
#include "text/font_cache.h"
#include "ui/anim_timer.h"

namespace {

struct Probe {
    int calls = 0;
};
void VELTO_CALL Step(void* o) { ++static_cast<Probe*>(o)->calls; }
void VELTO_CALL Other(void* o) { static_cast<Probe*>(o)->calls += 100; }

class AnimSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        velto::test::ResetRegistry();
        ResolveFolders();
        BindFontCache();
    }
    void SetUp() override {
        ASSERT_NE(FontCache().AcquireSharedAnimTimer, nullptr);
        InitAnimTimer();
    }
};

TEST_F(AnimSteps, FirstRegistrationAcquiresTheTimerAndRunNowRunsANewStepOnce) {
    Probe p;
    EXPECT_TRUE(RegisterAnimStep(Step, &p, true));
    EXPECT_EQ(p.calls, 1);
    ASSERT_NE(SharedAnimTimerIfAcquired(), nullptr);
    EXPECT_TRUE(RegisterAnimStep(Step, &p, true)); // already registered: not run again
    EXPECT_EQ(p.calls, 1);
    EXPECT_FALSE(RegisterAnimStep(nullptr, &p, true));
    EXPECT_TRUE(RegisterAnimStep(Other, &p, false));
    EXPECT_EQ(p.calls, 1);
    EXPECT_TRUE(UnregisterAnimStep(Other, &p));
    EXPECT_FALSE(UnregisterAnimStep(Other, &p));
    EXPECT_TRUE(UnregisterAnimObject(&p));
    EXPECT_FALSE(UnregisterAnimObject(&p));
}

TEST_F(AnimSteps, FrameIntervalReachesTheTimerAndDrivesTheDecay) {
    Probe p;
    ASSERT_TRUE(RegisterAnimStep(Step, &p, false));
    TAnimTimer* t = SharedAnimTimerIfAcquired();
    SetAnimFrameInterval(20);
    EXPECT_EQ(t->Ops->FrameInterval(t), 20);
    SetAnimFrameInterval(0); // refused
    EXPECT_EQ(AnimFrameInterval(), 20);
    EXPECT_DOUBLE_EQ(AnimDecay(200), std::exp(std::log(0.01) * 20 / 200));
    EXPECT_NEAR(std::pow(AnimDecay(200), 10), 0.01, 1e-12); // 1 % left after T
    EXPECT_EQ(AnimDecay(0), 0.0);
    EXPECT_EQ(AnimDecay(-5), 0.0);
    UnregisterAnimObject(&p);
}

TEST_F(AnimSteps, InitSetsTheIntervalFromTheDisplay) {
    // The headless desktop composes at 60 Hz: 16 ms frames.
    EXPECT_EQ(AnimFrameInterval(), 16);
}

TEST_F(AnimSteps, AfterReleaseNothingRegistersAndNoNewTimerIsAcquired) {
    Probe p;
    ASSERT_TRUE(RegisterAnimStep(Step, &p, false));
    ReleaseAnimTimer();
    EXPECT_EQ(SharedAnimTimerIfAcquired(), nullptr);
    EXPECT_FALSE(RegisterAnimStep(Step, &p, true));
    EXPECT_EQ(p.calls, 0);
    EXPECT_EQ(SharedAnimTimerIfAcquired(), nullptr);
    EXPECT_FALSE(UnregisterAnimObject(&p));
}

// With the font-cache library missing, nothing calls through the empty
// binding: every operation does nothing and reports failure, and the frame
// interval keeps a non-zero value.
void VELTO_CALL IgnoreMessageBox(void*, const char16_t*, const char16_t*, uint32_t) {}

TEST(AnimStepsWithoutFontCache, OperationsDoNothingReportFailureAndTheIntervalStaysNonZero) {
    ReleaseAnimTimer();
    UnbindFontCache();
    void* previousContext = nullptr;
    const OsMessageBoxHook previous = OsSetMessageBoxHook(IgnoreMessageBox, nullptr, &previousContext);
    BindFontCache(u"NoSuchFontCache");
    OsSetMessageBoxHook(previous, previousContext, nullptr);
    ASSERT_EQ(nullptr, FontCache().AcquireSharedAnimTimer);
    InitAnimTimer();
    Probe a;
    EXPECT_FALSE(RegisterAnimStep(Step, &a, true));
    EXPECT_EQ(0, a.calls); // run-now runs only a step that was registered
    EXPECT_FALSE(UnregisterAnimStep(Step, &a));
    EXPECT_FALSE(UnregisterAnimObject(&a));
    AnimFormShown();
    EXPECT_EQ(nullptr, SharedAnimTimerIfAcquired());
    EXPECT_GT(AnimFrameInterval(), 0);
    SetAnimFrameInterval(0);
    SetAnimFrameInterval(-5);
    EXPECT_GT(AnimFrameInterval(), 0);
    const double d = AnimDecay(200);
    EXPECT_TRUE(d > 0 && d < 1) << d;
    // Put the companion back for tests that run after this one in the process.
    ReleaseAnimTimer();
    UnbindFontCache();
    BindFontCache();
}

} // namespace
