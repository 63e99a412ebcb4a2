// Touch engine: injected touch batches through the headless window system
// reach the touch controls they started on, once per control per batch,
// with sub-pixel client coordinates; and the input device type.
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/app_fixture.h"
#include "platform/touch.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"
#include "ui/disp_metrics.h"
#include "ui/touch_engine.h"
#include "ui/touch_tools.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

struct Call {
    std::string Who;
    OsWPARAM Count;
    std::vector<TTouchRecord> Group;
};
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

// A windowless touch control that logs every CM_TOUCH with its group.
class Pad : public TGraphicControl {
public:
    Pad(TComponent* Owner, std::string name) : TGraphicControl(Owner), who(std::move(name)) { ControlStyle |= csTouch; }
    void WndProc(TMessage& m) override {
        if (m.Msg != CM_TOUCH) return TGraphicControl::WndProc(m);
        auto* engine = reinterpret_cast<TTouchEngine*>(m.LParam);
        Call c{who, m.WParam, {}};
        for (int32_t i = 0; i < engine->GroupCount(); ++i) c.Group.push_back(*engine->GroupRecord(i));
        Calls().push_back(c);
        if (onTouch) onTouch();
    }
    std::string who;
    std::function<void()> onTouch;
};

// A borderless form that passes raw touch to the engine, as the toolkit's
// windows do, and remembers the last touch input handle.
class TouchForm : public TForm {
public:
    explicit TouchForm(TComponent* Owner) : TForm(Owner) { SetBorderStyle(TFormBorderStyle::bsNone); }
    void WndProc(TMessage& m) override {
        if (m.Msg == OS_WM_TOUCH) {
            lastHandle = OsHTOUCHINPUT(m.LParam);
            TMessage copy = m;
            copy.WParam += extraCount; // a count the batch does not have makes the read fail
            TouchEngineInput(Handle(), copy);
        }
        TForm::WndProc(m);
    }
    OsHTOUCHINPUT lastHandle = nullptr;
    OsWPARAM extraCount = 0;
};

// Screen points in pixels (fractions allowed); contact in pixels, 0: none.
OsTouchPoint P(double x, double y, uint32_t id, uint32_t flags, double cx = 0, double cy = 0) {
    return OsTouchPoint{int32_t(std::lround(x * 100)),  int32_t(std::lround(y * 100)), id, flags,
                        int32_t(std::lround(cx * 100)), int32_t(std::lround(cy * 100))};
}

class TouchEngineBatches : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Every case feeds the window injected touch batches.
        VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
        Calls().clear();
        InitTouchTools();
        form = std::make_unique<TouchForm>(nullptr);
        form->SetBounds(100, 100, 200, 100);
        pad1 = new Pad(form.get(), "pad1");
        pad1->SetBounds(10, 10, 40, 40); // screen 110..150
        pad1->SetParent(form.get());
        pad2 = new Pad(form.get(), "pad2");
        pad2->SetBounds(100, 10, 40, 40); // screen 200..240
        pad2->SetParent(form.get());
        plain = new TGraphicControl(form.get()); // no csTouch
        plain->SetBounds(10, 60, 40, 30);        // screen 110..150 x 160..190
        plain->SetParent(form.get());
        form->Show();
        Pump();
        ASSERT_TRUE(OsRegisterTouchWindow(form->Handle(), 0));
    }
    void TearDown() override {
        form.reset();
        FreeTouchTools();
        AppTest::TearDown();
    }
    void Inject(std::initializer_list<OsTouchPoint> points) {
        std::vector<OsTouchPoint> v(points);
        ASSERT_TRUE(OsInjectTouch(v.data(), uint32_t(v.size())));
        Pump();
    }
    std::vector<std::string> Who() const {
        std::vector<std::string> w;
        for (const Call& c : Calls()) w.push_back(c.Who);
        return w;
    }
    std::unique_ptr<TouchForm> form;
    Pad *pad1 = nullptr, *pad2 = nullptr;
    TGraphicControl* plain = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(TouchEngineBatches, TwoFingersOnTwoButtonsEachGetOneCallWithOneStartedHereRecord) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN | OS_TOUCHEVENTF_PRIMARY), P(210, 125, 2, OS_TOUCHEVENTF_DOWN)});
    ASSERT_EQ(Who(), (Names{"pad1", "pad2"}));
    for (const Call& c : Calls()) {
        ASSERT_EQ(c.Group.size(), 1u);
        EXPECT_EQ(c.Count, 1u) << "the notification carries the group's size";
        EXPECT_TRUE(c.Group[0].StartedHere());
        EXPECT_TRUE(c.Group[0].Down());
        EXPECT_FALSE(c.Group[0].Flags & TOUCH_DELIVERED);
        EXPECT_EQ(c.Group[0].ContactWidth, -1.0f) << "no contact area given";
        for (int32_t e : c.Group[0].Extra) EXPECT_EQ(e, -1);
    }
    EXPECT_EQ(Calls()[0].Group[0].ID, 1u);
    EXPECT_EQ(Calls()[0].Group[0].X, 10.0f);
    EXPECT_EQ(Calls()[0].Group[0].Y, 10.0f);
    EXPECT_EQ(Calls()[1].Group[0].X, 10.0f);
    EXPECT_EQ(Calls()[1].Group[0].Y, 15.0f);
    // After the batch: kept, delivered, and the press turned into a move.
    ASSERT_EQ(TouchEngine->RecordCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t f = TouchEngine->Record(i)->Flags;
        EXPECT_TRUE(f & TOUCH_DELIVERED);
        EXPECT_FALSE(f & TOUCH_DOWN);
        EXPECT_TRUE(f & TOUCH_MOVE);
        EXPECT_TRUE(f & TOUCH_STARTED_HERE);
    }
    EXPECT_EQ(TouchEngine->WindowControl(), form.get());
}

TEST_F(TouchEngineBatches, SameIdentifierTwiceInABatchDispatchesTheFirstStateBeforeTheSecond) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN)});
    Calls().clear();
    Inject({P(125, 121, 1, OS_TOUCHEVENTF_MOVE), P(126, 122, 1, OS_TOUCHEVENTF_UP)});
    ASSERT_EQ(Who(), (Names{"pad1", "pad1"}));
    EXPECT_TRUE(Calls()[0].Group[0].Flags & TOUCH_MOVE);
    EXPECT_FALSE(Calls()[0].Group[0].Up());
    EXPECT_EQ(Calls()[0].Group[0].X, 15.0f);
    EXPECT_TRUE(Calls()[1].Group[0].Up());
    EXPECT_EQ(Calls()[1].Group[0].X, 16.0f);
    EXPECT_TRUE(Calls()[1].Group[0].StartedHere()) << "kept through the batch";
    EXPECT_EQ(TouchEngine->RecordCount(), 0) << "an up record is removed after its dispatch";
    EXPECT_EQ(TouchEngine->IndexOfControl(pad1), -1);
}

TEST_F(TouchEngineBatches, FingerMovedOffItsControlKeepsItWithOutsideSubPixelCoordinates) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN)});
    // (screen x, screen y) -> pad1 client coordinates; ties of the pixel
    // rounding either way, fractions of both signs, over the other pad.
    struct Case {
        double x, y;
    } cases[] = {{105.25, 130}, {110.5, 111.5}, {111.5, 109.75}, {149.99, 100.01}, {215.37, 120}, {300, 199}};
    for (const Case& c : cases) {
        Calls().clear();
        Inject({P(c.x, c.y, 1, OS_TOUCHEVENTF_MOVE)});
        ASSERT_EQ(Who(), Names{"pad1"}) << c.x;
        EXPECT_NEAR(Calls()[0].Group[0].X, c.x - 110, 1e-4) << c.x;
        EXPECT_NEAR(Calls()[0].Group[0].Y, c.y - 110, 1e-4) << c.y;
    }
    EXPECT_LT(Calls().back().Group[0].Y, 90.0f);
}

TEST_F(TouchEngineBatches, ControlDestroyedUnderARestingFingerIsNeverCalledAndItsRecordsGo) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN), P(130, 130, 3, OS_TOUCHEVENTF_DOWN),
            P(210, 120, 2, OS_TOUCHEVENTF_DOWN)});
    ASSERT_EQ(TouchEngine->IndexOfControl(pad1), 0);
    delete pad1;
    pad1 = nullptr;
    Calls().clear();
    Inject({P(122, 120, 1, OS_TOUCHEVENTF_MOVE), P(130, 131, 3, OS_TOUCHEVENTF_MOVE),
            P(211, 120, 2, OS_TOUCHEVENTF_MOVE)});
    EXPECT_EQ(Who(), Names{"pad2"});
    EXPECT_EQ(TouchEngine->RecordCount(), 1);
    EXPECT_EQ(TouchEngine->Record(0)->ID, 2u);
    Calls().clear();
    Inject({P(122, 120, 1, OS_TOUCHEVENTF_UP), P(211, 120, 2, OS_TOUCHEVENTF_UP)});
    EXPECT_EQ(Who(), Names{"pad2"}) << "the orphaned identifier makes no new record";
    EXPECT_EQ(TouchEngine->RecordCount(), 0);
}

TEST_F(TouchEngineBatches, ControlDestroyedByAnEarlierHandlerOfTheSameBatchIsSkipped) {
    pad1->onTouch = [&] {
        delete pad2;
        pad2 = nullptr;
    };
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN), P(210, 120, 2, OS_TOUCHEVENTF_DOWN)});
    EXPECT_EQ(Who(), Names{"pad1"});
    EXPECT_EQ(TouchEngine->RecordCount(), 1);
    EXPECT_EQ(TouchEngine->Record(0)->Control, pad1);
}

TEST_F(TouchEngineBatches, HoveredControlDestroyedByAnEarlierHandlerIsSkippedToo) {
    // A hovering pen makes a record without started-here; its control must
    // still be watched.
    pad1->onTouch = [&] {
        delete pad2;
        pad2 = nullptr;
    };
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN), P(210, 120, 2, OS_TOUCHEVENTF_INRANGE | OS_TOUCHEVENTF_PEN)});
    EXPECT_EQ(Who(), Names{"pad1"});
    EXPECT_EQ(TouchEngine->RecordCount(), 1);
}

TEST_F(TouchEngineBatches, NewTouchOnAControlWithRecordsJoinsItsGroupWithoutStartedHere) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN)});
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_MOVE), P(210, 120, 2, OS_TOUCHEVENTF_DOWN)});
    Calls().clear();
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_MOVE), P(210, 120, 2, OS_TOUCHEVENTF_MOVE),
            P(140, 140, 3, OS_TOUCHEVENTF_DOWN)});
    ASSERT_EQ(Who(), Names{"pad1"}) << "pad2's finger did not change";
    const Call& c = Calls()[0];
    ASSERT_EQ(c.Group.size(), 2u);
    EXPECT_EQ(c.Group[0].ID, 1u);
    EXPECT_TRUE(c.Group[0].Flags & TOUCH_UNCHANGED);
    EXPECT_EQ(c.Group[1].ID, 3u);
    EXPECT_FALSE(c.Group[1].StartedHere()) << "pad1 already had a record";
    EXPECT_FALSE(c.Group[1].Flags & TOUCH_UNCHANGED);
    // Records of one control stay next to each other: 1, 3, then 2.
    ASSERT_EQ(TouchEngine->RecordCount(), 3);
    EXPECT_EQ(TouchEngine->Record(1)->ID, 3u);
    EXPECT_EQ(TouchEngine->Record(2)->ID, 2u);
    EXPECT_EQ(TouchEngine->IndexOfControl(pad2), 2);
}

TEST_F(TouchEngineBatches, UnchangedBatchCallsNobodyAndAContactSizeChangeCounts) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN | OS_TOUCHEVENTF_PRIMARY, 4, 3)});
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].Group[0].ContactWidth, 4.0f);
    EXPECT_EQ(Calls()[0].Group[0].ContactHeight, 3.0f);
    Calls().clear();
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_MOVE | OS_TOUCHEVENTF_PRIMARY, 4, 3)});
    EXPECT_TRUE(Calls().empty()) << "same flags, place and contact as the delivered press";
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_MOVE | OS_TOUCHEVENTF_PRIMARY, 4.5, 3)});
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].Group[0].ContactWidth, 4.5f);
    Calls().clear();
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_MOVE | OS_TOUCHEVENTF_PRIMARY)});
    ASSERT_EQ(Calls().size(), 1u) << "losing the contact area is a change";
    EXPECT_EQ(Calls()[0].Group[0].ContactWidth, -1.0f);
}

TEST_F(TouchEngineBatches, TouchOutsideTouchControlsMakesNoRecordUnlessTheWindowTakesTouch) {
    Inject({P(120, 170, 1, OS_TOUCHEVENTF_DOWN)}); // on the plain control
    Inject({P(170, 120, 2, OS_TOUCHEVENTF_DOWN)}); // on the form itself
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(TouchEngine->RecordCount(), 0);
    Inject({P(170, 120, 2, OS_TOUCHEVENTF_UP)});
    form->ControlStyle |= csTouch;
    Inject({P(170, 120, 4, OS_TOUCHEVENTF_DOWN)});
    ASSERT_EQ(Calls().size(), 0u) << "the form is no Pad: it ignores the notification";
    ASSERT_EQ(TouchEngine->RecordCount(), 1);
    EXPECT_EQ(TouchEngine->Record(0)->Control, form.get());
    EXPECT_EQ(TouchEngine->Record(0)->X, 70.0f);
    EXPECT_EQ(TouchEngine->ControlAt(TPoint{120, 170}), nullptr);
    EXPECT_EQ(TouchEngine->ControlAt(TPoint{120, 120}), pad1);
    EXPECT_EQ(TouchEngine->ControlAt(TPoint{170, 170}), form.get());
    EXPECT_EQ(TouchEngine->ControlAt(TPoint{5, 5}), nullptr) << "no window of ours";
}

TEST_F(TouchEngineBatches, HoveringPenIsDeliveredOnceAndForgottenAfterItsBatch) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_INRANGE | OS_TOUCHEVENTF_PEN)});
    ASSERT_EQ(Who(), Names{"pad1"});
    EXPECT_FALSE(Calls()[0].Group[0].StartedHere()) << "only a press starts here";
    EXPECT_EQ(TouchEngine->RecordCount(), 0);
    Calls().clear();
    Inject({P(121, 120, 1, OS_TOUCHEVENTF_INRANGE | OS_TOUCHEVENTF_PEN)});
    EXPECT_EQ(Who(), Names{"pad1"});
    Calls().clear();
    Inject({P(121, 120, 1, OS_TOUCHEVENTF_MOVE | OS_TOUCHEVENTF_PEN)});
    EXPECT_TRUE(Calls().empty()) << "a move of an unknown identifier makes no record";
}

TEST_F(TouchEngineBatches, ThrowingHandlerIsSwallowedOthersStillHearAndTheHandleIsClosed) {
    pad1->onTouch = [] { throw std::runtime_error("handler failed"); };
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN), P(210, 120, 2, OS_TOUCHEVENTF_DOWN)});
    EXPECT_EQ(Who(), (Names{"pad1", "pad2"}));
    EXPECT_FALSE(OsCloseTouchInputHandle(form->lastHandle)) << "already closed by the engine";
    EXPECT_EQ(TouchEngine->RecordCount(), 2);
    EXPECT_TRUE(TouchEngine->Record(0)->Flags & TOUCH_DELIVERED) << "the batch was finished";
}

TEST_F(TouchEngineBatches, FailedReadProcessesNothingButClosesTheHandle) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN)});
    Calls().clear();
    form->extraCount = 1;
    Inject({P(130, 120, 1, OS_TOUCHEVENTF_UP)});
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(OsCloseTouchInputHandle(form->lastHandle));
    ASSERT_EQ(TouchEngine->RecordCount(), 1);
    EXPECT_EQ(TouchEngine->Record(0)->X, 10.0f);
    TMessage bogus{OS_WM_TOUCH, 2, OsLPARAM(0x5), 0};
    TouchEngine->ProcessTouch(form.get(), bogus);
    EXPECT_EQ(TouchEngine->RecordCount(), 1);
}

// The point count is the low word of the first parameter; the high word is
// reserved and may carry anything. A hostile count reads at most a bounded
// number of records (the read fails when the batch has fewer).
TEST_F(TouchEngineBatches, TouchCountIsTheLowWordAndAHostileCountIsBounded) {
    struct Case {
        const char* what;
        OsWPARAM extra;
        bool delivered;
    } cases[] = {
        {"high word set", OsWPARAM(0x7FFF0000u), true},
        {"hostile low word", OsWPARAM(0xFFFEu), false},
        {"every bit set", OsWPARAM(0xFFFFFFFEu), false},
    };
    uint32_t id = 1;
    for (const Case& c : cases) {
        Calls().clear();
        form->extraCount = c.extra; // added to the real count of 1
        Inject({P(120, 120, id, OS_TOUCHEVENTF_DOWN)});
        EXPECT_EQ(!Calls().empty(), c.delivered) << c.what;
        EXPECT_FALSE(OsCloseTouchInputHandle(form->lastHandle)) << c.what << ": the engine closes the handle";
        form->extraCount = 0;
        Inject({P(120, 120, id++, OS_TOUCHEVENTF_UP)});
    }
}

TEST_F(TouchEngineBatches, DestroyedWindowIsForgotten) {
    Inject({P(120, 120, 1, OS_TOUCHEVENTF_DOWN)});
    ASSERT_EQ(TouchEngine->WindowControl(), form.get());
    form.reset();
    EXPECT_EQ(TouchEngine->WindowControl(), nullptr);
    EXPECT_EQ(TouchEngine->Record(0)->Control, nullptr);
}

TEST_F(TouchEngineBatches, OldWindowWithARestingFingerStaysWatchedAfterAnotherWindowIsTouched) {
    form->ControlStyle |= csTouch;
    Inject({P(170, 120, 1, OS_TOUCHEVENTF_DOWN)}); // the first form's own area
    ASSERT_EQ(TouchEngine->IndexOfControl(form.get()), 0);
    auto other = std::make_unique<TouchForm>(nullptr);
    other->SetBounds(400, 100, 100, 100);
    auto* pad3 = new Pad(other.get(), "pad3");
    pad3->SetBounds(0, 0, 50, 50);
    pad3->SetParent(other.get());
    other->Show();
    Pump();
    ASSERT_TRUE(OsRegisterTouchWindow(other->Handle(), 0));
    Inject({P(410, 110, 2, OS_TOUCHEVENTF_DOWN)});
    ASSERT_EQ(TouchEngine->WindowControl(), other.get());
    form.reset(); // its record must not keep a dangling control
    EXPECT_EQ(TouchEngine->IndexOfControl(pad3), 1);
    EXPECT_EQ(TouchEngine->Record(0)->Control, nullptr);
    Calls().clear();
    Inject({P(411, 110, 2, OS_TOUCHEVENTF_MOVE)});
    EXPECT_EQ(Who(), Names{"pad3"});
    EXPECT_EQ(TouchEngine->RecordCount(), 1);
    other.reset();
}

// --- Input device type ---------------------------------------------------------

int gCursorBuilds = 0, gPopupResets = 0;

class InputDevice : public ::testing::Test {
protected:
    void SetUp() override {
        saved = DispMetricsHooks;
        DispMetricsHooks = {};
        DispMetricsHooks.SetupCursors = [] { ++gCursorBuilds; };
        TouchToolsHooks.ResetPopupMenuProps = [] { ++gPopupResets; };
        StoreInputDeviceType(0);
        InitTouchTools();
    }
    void TearDown() override {
        FreeTouchTools();
        TouchToolsHooks = {};
        StoreInputDeviceType(0);
        DispMetricsHooks = saved;
    }
    TDispMetricsHooks saved{};
};

TEST_F(InputDevice, CursorsAreRebuiltOnlyOnAChangeWithoutKeepAndPopupLookAlwaysReset) {
    struct Step {
        int32_t type;
        bool keep;
        int32_t want, builds;
    } steps[] = {
        {1, false, 1, 1}, // change: rebuilt
        {1, false, 1, 0}, // same type: not rebuilt
        {2, true, 2, 0},  // change, keeping the cursors
        {0, false, 0, 1},
    };
    for (const Step& s : steps) {
        gCursorBuilds = gPopupResets = 0;
        SetInputDeviceType(s.type, s.keep);
        EXPECT_EQ(InputDeviceType(), s.want) << s.type;
        EXPECT_EQ(gCursorBuilds, s.builds) << s.type << " keep " << s.keep;
        EXPECT_EQ(gPopupResets, 1) << "in every case";
    }
}

TEST_F(InputDevice, DisplayMetricsHooksAreFilledInAndKeepTheCursors) {
    ASSERT_NE(DispMetricsHooks.ApplyInputDeviceType, nullptr);
    ASSERT_NE(DispMetricsHooks.ReapplyInputDeviceType, nullptr);
    gCursorBuilds = gPopupResets = 0;
    DispMetricsHooks.ApplyInputDeviceType(3, true); // the settings reader's path
    EXPECT_EQ(InputDeviceType(), 3);
    DispMetricsHooks.ReapplyInputDeviceType();
    EXPECT_EQ(InputDeviceType(), 3);
    EXPECT_EQ(gCursorBuilds, 0);
    EXPECT_EQ(gPopupResets, 2);
    FreeTouchTools();
    EXPECT_EQ(DispMetricsHooks.ApplyInputDeviceType, nullptr);
    EXPECT_EQ(TouchEngine, nullptr);
}

} // namespace
