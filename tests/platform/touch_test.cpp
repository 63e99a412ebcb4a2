// Touch stand-in, gestures, touch hit testing and dropped files.
#include "platform/drop.h"
#include "platform/touch.h"
#include "support/wm_fixture.h"

using namespace wmtest;

namespace {

class Touch : public WindowTest {};

TEST_F(Touch, BatchGoesToTheRegisteredWindowAndAContactStaysWithIt) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    OsHWND a = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND b = Make(nullptr, 100, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsTouchPoint down{1050, 2025, 7, OS_TOUCHEVENTF_DOWN | OS_TOUCHEVENTF_PRIMARY, 400, 300};
    EXPECT_FALSE(OsInjectTouch(&down, 1)) << "not registered: nobody takes it";
    ASSERT_TRUE(OsRegisterTouchWindow(a, 0));
    ASSERT_TRUE(OsRegisterTouchWindow(b, 0));
    ASSERT_TRUE(OsInjectTouch(&down, 1));
    OsTouchPoint move{15000, 2000, 7, OS_TOUCHEVENTF_MOVE, 0, 0}; // over b now
    OsTouchPoint second{15000, 3000, 8, OS_TOUCHEVENTF_DOWN, 0, 0};
    OsTouchPoint both[2] = {move, second};
    ASSERT_TRUE(OsInjectTouch(both, 2));
    std::vector<std::pair<OsHWND, std::vector<OsTouchInput>>> got;
    Handler read = [&](OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) -> std::optional<OsLRESULT> {
        if (m != OS_WM_TOUCH) return std::nullopt;
        std::vector<OsTouchInput> in(wp);
        EXPECT_TRUE(OsGetTouchInputInfo(OsHTOUCHINPUT(lp), uint32_t(wp), in.data(), sizeof(OsTouchInput)));
        EXPECT_FALSE(OsGetTouchInputInfo(OsHTOUCHINPUT(lp), uint32_t(wp) + 1, in.data(), sizeof(OsTouchInput)));
        EXPECT_TRUE(OsCloseTouchInputHandle(OsHTOUCHINPUT(lp)));
        got.push_back({w, in});
        return 0;
    };
    Handlers()[a] = read;
    Handlers()[b] = read;
    OsPumpMessages(0, nullptr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, a);
    EXPECT_EQ(got[0].second[0].x, 1050);
    EXPECT_EQ(got[0].second[0].dwID, 7u);
    EXPECT_TRUE(got[0].second[0].dwMask & OS_TOUCHINPUTMASKF_CONTACTAREA);
    EXPECT_EQ(got[0].second[0].cxContact, 400u);
    EXPECT_EQ(got[1].first, a) << "the moving contact keeps its window";
    EXPECT_EQ(got[1].second.size(), 2u);
}

TEST_F(Touch, GestureNotifyLetsTheWindowConfigureAndBlockedGesturesAreNotPosted) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    bool block = false;
    Handler h = [&](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_GESTURENOTIFY) {
            OsGestureConfig c =
                block ? OsGestureConfig{0, 0, OS_GC_ALLGESTURES} : OsGestureConfig{0, OS_GC_ALLGESTURES, 0};
            OsSetGestureConfig(w, 0, 1, &c, sizeof c);
            return 0;
        }
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE, 0, h);
    EXPECT_TRUE(OsInjectGesture(OsPoint{10, 10}, OS_GID_PAN, OS_GF_BEGIN, 0));
    EXPECT_TRUE(OsInjectGesture(OsPoint{20, 10}, OS_GID_PAN, OS_GF_INERTIA | OS_GF_END, OsPackInertia(-30, 12)));
    EXPECT_TRUE(OsInjectGesture(OsPoint{20, 10}, OS_GID_TWOFINGERTAP, OS_GF_BEGIN | OS_GF_END, 57));
    std::vector<OsGestureInfo> infos;
    Handlers()[w] = [&](OsHWND, uint32_t m, OsWPARAM, OsLPARAM lp) -> std::optional<OsLRESULT> {
        if (m == OS_WM_GESTURE) {
            OsGestureInfo gi{};
            gi.cbSize = sizeof gi;
            EXPECT_TRUE(OsGetGestureInfo(OsHGESTUREINFO(lp), &gi));
            OsCloseGestureInfoHandle(OsHGESTUREINFO(lp));
            infos.push_back(gi);
            return 0;
        }
        return h(nullptr, m, 0, 0);
    };
    OsPumpMessages(0, nullptr);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].dwID, OS_GID_PAN);
    EXPECT_EQ(infos[0].dwInstanceID, infos[1].dwInstanceID) << "one pan, begin to end";
    EXPECT_EQ(int16_t(infos[1].ullArguments & 0xFFFF), -30);
    EXPECT_EQ(int16_t((infos[1].ullArguments >> 16) & 0xFFFF), 12);
    EXPECT_EQ(infos[2].ullArguments, 57u) << "two-finger tap carries the distance";
    Handlers()[w] = h;
    block = true;
    EXPECT_FALSE(OsInjectGesture(OsPoint{10, 10}, OS_GID_PAN, OS_GF_BEGIN, 0));
    EXPECT_FALSE(OsGestureWanted(w, OS_GID_TWOFINGERTAP));
}

TEST_F(Touch, TabletQueryAndHitTestingReachTheWindowAndScoresFollowDistance) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    Handler h = [](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM lp) -> std::optional<OsLRESULT> {
        if (m == OS_WM_TABLET_QUERYSYSTEMGESTURESTATUS) return 1;
        if (m == OS_WM_TOUCHHITTESTING) {
            auto* in = reinterpret_cast<const OsTouchHitTestingInput*>(lp);
            OsRect target{40, 40, 60, 60};
            OsTouchHitTestingProximityEvaluation e;
            OsEvaluateProximityToRect(&target, in, &e);
            return OsPackTouchHitTestingProximityEvaluation(in, &e);
        }
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE, 0, h);
    EXPECT_EQ(OsQueryTabletGestureStatus(OsPoint{5, 5}), 1);
    OsTouchHitTestingInput in{1, {30, 50}, {20, 30, 44, 70}, {20, 30, 44, 70}, 0};
    EXPECT_EQ(OsQueryTouchHitTesting(&in) & 0xFFF, 4095) << "not registered for hit testing";
    ASSERT_TRUE(OsRegisterTouchHitTestingWindow(w, 1));
    OsTouchHitTestingProximityEvaluation near{}, far{}, inside{};
    OsUnpackTouchHitTestingProximityEvaluation(OsQueryTouchHitTesting(&in), &near);
    EXPECT_GT(near.score, 0);
    EXPECT_LT(near.score, 4095);
    EXPECT_EQ(near.adjustedPoint.x, 10) << "offset to the nearest point of the target";
    in.point = OsPoint{25, 50};
    OsUnpackTouchHitTestingProximityEvaluation(OsQueryTouchHitTesting(&in), &far);
    EXPECT_GT(far.score, near.score);
    in.point = OsPoint{50, 50};
    OsUnpackTouchHitTestingProximityEvaluation(OsQueryTouchHitTesting(&in), &inside);
    EXPECT_EQ(inside.score, 0);
    in.point = OsPoint{5, 5};
    in.boundingBox = OsRect{0, 0, 10, 10};
    OsTouchHitTestingProximityEvaluation none{};
    OsUnpackTouchHitTestingProximityEvaluation(OsQueryTouchHitTesting(&in), &none);
    EXPECT_EQ(none.score, 4095) << "the contact does not reach the target";
}

TEST_F(Touch, DigitizerIsWhatTheTestSets) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_MAXIMUMTOUCHES), 0);
    OsDesktopSetDigitizer(0xC1, 10);
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_DIGITIZER), 0xC1);
    EXPECT_EQ(OsGetSystemMetrics(OS_SM_MAXIMUMTOUCHES), 10);
    OsDesktopSetDigitizer(0, 0);
}

TEST_F(Touch, DroppedFilesKeepLongWideNamesAndThePoint) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_DROP);
    OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND child = Make(form, 10, 10, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE);
    std::u16string longName = u"/tmp/";
    for (int i = 0; i < 400; ++i) longName += u"\u00e9";
    longName += u"\U0001F3B5.wav";
    const char16_t* names[] = {longName.c_str(), u"b.wav"};
    EXPECT_FALSE(OsInjectDropFiles(OsPoint{20, 20}, names, 2)) << "nobody accepts files";
    OsDragAcceptFiles(form, true);
    ASSERT_TRUE(OsInjectDropFiles(OsPoint{20, 30}, names, 2));
    std::vector<std::u16string> got;
    OsPoint at{};
    Handlers()[form] = [&](OsHWND, uint32_t m, OsWPARAM wp, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m != OS_WM_DROPFILES) return std::nullopt;
        auto drop = OsHDROP(wp);
        uint32_t n = OsDragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        for (uint32_t i = 0; i < n; ++i) {
            std::u16string s(OsDragQueryFile(drop, i, nullptr, 0), u'\0');
            OsDragQueryFile(drop, i, s.data(), uint32_t(s.size() + 1));
            got.push_back(s);
        }
        char16_t small[4];
        EXPECT_EQ(OsDragQueryFile(drop, 0, small, 4), 3u);
        EXPECT_EQ(small[3], 0);
        EXPECT_TRUE(OsDragQueryPoint(drop, &at));
        OsDragFinish(drop);
        EXPECT_EQ(OsDragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "finished drops are gone";
        return 0;
    };
    OsPumpMessages(0, nullptr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], longName);
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 30);
    (void)child;
}

} // namespace

namespace {

class TouchMouse : public WindowTest {};

TEST_F(TouchMouse, UnhandledTouchBecomesMouseInputMarkedAsTouchMade) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    std::vector<std::pair<uint32_t, OsLPARAM>> seen;
    Handler h = [&](OsHWND, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_LBUTTONDOWN || m == OS_WM_LBUTTONUP) seen.push_back({m, OsGetMessageExtraInfo()});
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE, 0, h);
    OsRegisterTouchWindow(w, 0);
    OsTouchPoint down{2000, 3000, 5, OS_TOUCHEVENTF_DOWN | OS_TOUCHEVENTF_PRIMARY, 0, 0};
    OsTouchPoint up{2000, 3000, 5, OS_TOUCHEVENTF_UP | OS_TOUCHEVENTF_PRIMARY, 0, 0};
    OsInjectTouch(&down, 1);
    OsInjectTouch(&up, 1);
    OsPumpMessages(0, nullptr);
    OsInjectMouseButton(0, true); // a real mouse press carries no touch mark
    OsPumpMessages(0, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, OS_WM_LBUTTONDOWN);
    EXPECT_EQ(uint32_t(seen[0].second), 0xFF515785u);
    EXPECT_EQ(uint32_t(seen[1].second), 0xFF515785u);
    EXPECT_EQ(seen[2].second, 0);
    OsPoint p;
    OsGetCursorPos(&p);
    EXPECT_EQ(p.x, 20);
}

} // namespace
