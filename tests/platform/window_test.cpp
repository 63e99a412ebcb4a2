// Windows and message queues of the headless window system.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/wm_fixture.h"

using namespace wmtest;
using velto::test::HasWindowSystemFeature;

namespace {

class Windows : public WindowTest {};

TEST_F(Windows, CreationSendsNcCreateCalcSizeCreateSizeMoveInOrder) {
    OsHWND w = Make(nullptr, 10, 20, 200, 100, OS_WS_POPUP);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Messages(w),
              (std::vector<uint32_t>{OS_WM_NCCREATE, OS_WM_NCCALCSIZE, OS_WM_CREATE, OS_WM_SIZE, OS_WM_MOVE}));
    OsRect r;
    ASSERT_TRUE(OsGetWindowRect(w, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 120);
}

TEST_F(Windows, CreateAnsweringMinusOneFailsAndDestroysTheWindow) {
    Handler refuse = [](OsHWND, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_CREATE) return -1;
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP, 0, refuse);
    EXPECT_EQ(w, nullptr);
    ASSERT_FALSE(Log().empty());
    OsHWND made = Log().front().hwnd;
    EXPECT_FALSE(OsIsWindow(made));
    EXPECT_EQ(Count(made, OS_WM_NCDESTROY), 1u);
}

TEST_F(Windows, FrameStylesShrinkTheClientArea) {
    // The frame is the system's metrics (a window system may also grow a
    // sizable captioned window to its minimum tracking size).
    const int32_t border = OsGetSystemMetrics(OS_SM_CXBORDER), frameX = OsGetSystemMetrics(OS_SM_CXFRAME),
                  frameY = OsGetSystemMetrics(OS_SM_CYFRAME), caption = OsGetSystemMetrics(OS_SM_CYCAPTION);
    struct Case {
        uint32_t style;
        int32_t dw, dh; // window size minus client size
    };
    const Case cases[] = {
        {OS_WS_POPUP, 0, 0},
        {OS_WS_POPUP | OS_WS_BORDER, 2 * border, 2 * border},
        {OS_WS_OVERLAPPED | OS_WS_CAPTION | OS_WS_THICKFRAME, 2 * frameX, 2 * frameY + caption},
    };
    for (auto& c : cases) {
        OsHWND w = Make(nullptr, 0, 0, 100, 80, c.style);
        OsRect r, wr;
        ASSERT_TRUE(OsGetClientRect(w, &r));
        ASSERT_TRUE(OsGetWindowRect(w, &wr));
        EXPECT_EQ(wr.right - wr.left - r.right, c.dw) << std::hex << c.style;
        EXPECT_EQ(wr.bottom - wr.top - r.bottom, c.dh) << std::hex << c.style;
        EXPECT_GT(r.right, 0);
        EXPECT_GT(r.bottom, 0);
    }
    // The headless desktop's own metrics.
    if (HasWindowSystemFeature(OS_WSF_SET_DESKTOP)) {
        EXPECT_EQ(border, 1);
        EXPECT_EQ(frameX, 4);
        EXPECT_EQ(caption, 23);
    }
}

TEST_F(Windows, PostedMessagesArriveInOrderAndQuitComesAfterThem) {
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    Log().clear();
    for (uint32_t i = 0; i < 5; ++i) OsPostMessage(w, OS_WM_USER + i, i, 0);
    OsPostQuitMessage(7);
    OsPostMessage(w, OS_WM_USER + 5, 5, 0); // posted after the quit request, still delivered first
    OsMsg m;
    std::vector<uint32_t> got;
    while (OsGetMessage(&m, nullptr, 0, 0) > 0) {
        got.push_back(m.message);
        OsDispatchMessage(&m);
    }
    EXPECT_EQ(m.message, OS_WM_QUIT);
    EXPECT_EQ(int32_t(m.wParam), 7);
    ASSERT_EQ(got.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(got[i], OS_WM_USER + i);
    EXPECT_EQ(Messages(w).size(), 6u);
}

TEST_F(Windows, FilteredPeekTakesOnlyMatchingMessagesAndNoRemoveKeepsThem) {
    OsHWND a = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsHWND b = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsPostMessage(a, OS_WM_USER + 1, 0, 0);
    OsPostMessage(b, OS_WM_USER + 2, 0, 0);
    OsPostMessage(a, OS_WM_APP, 0, 0);
    OsMsg m;
    ASSERT_TRUE(OsPeekMessage(&m, b, 0, 0, OS_PM_NOREMOVE));
    EXPECT_EQ(m.message, OS_WM_USER + 2u);
    ASSERT_TRUE(OsPeekMessage(&m, nullptr, OS_WM_APP, OS_WM_APP, OS_PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    ASSERT_TRUE(OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE));
    EXPECT_EQ(m.message, OS_WM_USER + 1u);
    ASSERT_TRUE(OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE));
    EXPECT_EQ(m.message, OS_WM_USER + 2u);
    EXPECT_FALSE(OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE));
}

TEST_F(Windows, FilteredPeekStillReturnsTheQuitRequest) {
    OsPostQuitMessage(3);
    OsMsg m;
    ASSERT_TRUE(OsPeekMessage(&m, nullptr, OS_WM_USER, OS_WM_USER, OS_PM_REMOVE));
    EXPECT_EQ(m.message, OS_WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Windows, MessagesForADestroyedWindowAreDroppedNotDispatched) {
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsHWND other = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsPostMessage(w, OS_WM_USER, 0, 0);
    OsPostMessage(other, OS_WM_USER, 0, 0);
    OsDestroyWindow(w);
    Log().clear();
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Messages(w).size(), 0u);
    EXPECT_EQ(Count(other, OS_WM_USER), 1u);
    EXPECT_EQ(OsSendMessage(w, OS_WM_USER, 0, 0), 0);
    EXPECT_FALSE(OsPostMessage(w, OS_WM_USER, 0, 0));
}

TEST_F(Windows, WindowDestroyingItselfInsideItsMessageSeesNoLaterMessage) {
    Handler selfDestroy = [](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_USER) {
            OsDestroyWindow(w);
            OsSendMessage(w, OS_WM_USER + 1, 0, 0); // after destruction: dropped
            return 0;
        }
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP | OS_WS_VISIBLE, 0, selfDestroy);
    OsHWND child = Make(w, 0, 0, 5, 5, OS_WS_CHILD | OS_WS_VISIBLE);
    OsPostMessage(w, OS_WM_USER, 0, 0);
    OsPostMessage(w, OS_WM_USER + 2, 0, 0);
    Log().clear();
    OsPumpMessages(0, nullptr);
    EXPECT_FALSE(OsIsWindow(w));
    EXPECT_FALSE(OsIsWindow(child));
    EXPECT_EQ(Count(w, OS_WM_USER + 1), 0u);
    EXPECT_EQ(Count(w, OS_WM_USER + 2), 0u);
    // Parent hears WM_DESTROY before its child; WM_NCDESTROY comes child first.
    std::vector<std::pair<OsHWND, uint32_t>> order;
    for (auto& l : Log())
        if (l.message == OS_WM_DESTROY || l.message == OS_WM_NCDESTROY) order.push_back({l.hwnd, l.message});
    EXPECT_EQ(order, (std::vector<std::pair<OsHWND, uint32_t>>{
                         {w, OS_WM_DESTROY}, {child, OS_WM_DESTROY}, {child, OS_WM_NCDESTROY}, {w, OS_WM_NCDESTROY}}));
}

// A window procedure finds its own data (and its window procedure) through
// every destroy message, the last one included, as a framework that keys its
// objects on the window does; only after that is the handle dead.
TEST_F(Windows, WindowStaysFindableByItsOwnProcedureUntilItsLastDestroyMessage) {
    std::vector<std::pair<uint32_t, intptr_t>> seen;
    Handler reader = [&seen](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_DESTROY || m == OS_WM_NCDESTROY) seen.push_back({m, OsGetWindowLongPtr(w, OS_GWLP_USERDATA)});
        return std::nullopt;
    };
    OsHWND parent = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND child = Make(parent, 0, 0, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE, 0, reader);
    OsSetWindowLongPtr(child, OS_GWLP_USERDATA, 0x5A5A);
    ASSERT_TRUE(OsDestroyWindow(parent)); // the child goes with its parent, from outside
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, intptr_t>>{{OS_WM_DESTROY, 0x5A5A}, {OS_WM_NCDESTROY, 0x5A5A}}));
    EXPECT_FALSE(OsIsWindow(child));
    EXPECT_EQ(OsGetWindowLongPtr(child, OS_GWLP_USERDATA), 0) << "dead once the last message was handled";
}

TEST_F(Windows, SizingFrameWindowStaysWithinTheTrackingSizesItAnswers) {
    Handler limits = [](OsHWND, uint32_t m, OsWPARAM, OsLPARAM lp) -> std::optional<OsLRESULT> {
        if (m != OS_WM_GETMINMAXINFO) return std::nullopt;
        auto* mmi = reinterpret_cast<OsMinMaxInfo*>(lp);
        mmi->ptMinTrackSize = OsPoint{50, 40};
        mmi->ptMaxTrackSize = OsPoint{300, 200};
        return 0;
    };
    OsHWND sizable = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_THICKFRAME, 0, limits);
    OsHWND plain = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP, 0, limits);
    struct Case {
        int32_t w, h, wantW, wantH;
    } cases[] = {{1000, 1000, 300, 200}, {10, 10, 50, 40}, {120, 90, 120, 90}};
    for (const Case& c : cases) {
        OsSetWindowPos(sizable, nullptr, 0, 0, c.w, c.h, OS_SWP_NOMOVE | OS_SWP_NOZORDER);
        OsSetWindowPos(plain, nullptr, 0, 0, c.w, c.h, OS_SWP_NOMOVE | OS_SWP_NOZORDER);
        OsRect r, p;
        ASSERT_TRUE(OsGetWindowRect(sizable, &r));
        ASSERT_TRUE(OsGetWindowRect(plain, &p));
        EXPECT_EQ(r.right - r.left, c.wantW);
        EXPECT_EQ(r.bottom - r.top, c.wantH);
        EXPECT_EQ(p.right - p.left, c.w) << "no sizing frame: not limited";
    }
    OsWindowPlacement wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(OsGetWindowPlacement(plain, &wp));
    wp.ptMaxPosition = OsPoint{-3, -3};
    ASSERT_TRUE(OsSetWindowPlacement(plain, &wp));
    OsWindowPlacement back{};
    back.length = sizeof back;
    ASSERT_TRUE(OsGetWindowPlacement(plain, &back));
    EXPECT_EQ(back.ptMaxPosition.x, -3);
    EXPECT_EQ(back.showCmd, uint32_t(OS_SW_SHOWNORMAL));
    back.length = 0;
    EXPECT_FALSE(OsGetWindowPlacement(plain, &back)) << "a wrong length is refused";
}

TEST_F(Windows, InvalidHandlesGiveTheFailureValues) {
    OsHWND bogus = (OsHWND)(uintptr_t)0x7777;
    OsRect r;
    OsPoint p{1, 2};
    EXPECT_FALSE(OsIsWindow(bogus));
    EXPECT_FALSE(OsGetWindowRect(bogus, &r));
    EXPECT_FALSE(OsGetClientRect(bogus, &r));
    EXPECT_FALSE(OsShowWindow(bogus, OS_SW_SHOW));
    EXPECT_FALSE(OsSetWindowPos(bogus, nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(OsDestroyWindow(bogus));
    EXPECT_FALSE(OsPostMessage(bogus, OS_WM_USER, 0, 0));
    EXPECT_EQ(OsSendMessage(bogus, OS_WM_USER, 0, 0), 0);
    EXPECT_FALSE(OsClientToScreen(bogus, &p));
    EXPECT_EQ(OsGetParent(bogus), nullptr);
    EXPECT_EQ(OsSetParent(bogus, nullptr), nullptr);
    EXPECT_EQ(OsGetLastError(), OS_ERROR_INVALID_HANDLE);
    EXPECT_FALSE(OsInvalidateRect(bogus, nullptr, true));
    EXPECT_EQ(OsGetDC(bogus), nullptr);
    EXPECT_EQ(OsSetTimer(bogus, 1, 10, nullptr), 0u);
    EXPECT_EQ(OsSetCapture(bogus), nullptr);
    EXPECT_EQ(OsSetFocus(bogus), nullptr);
    EXPECT_EQ(OsCreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    EXPECT_EQ(OsCreateWindowEx(0, kClass, u"", OS_WS_CHILD, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    OsMsg m;
    EXPECT_EQ(OsGetMessage(&m, bogus, 0, 0), -1);
}

std::vector<std::u16string>& DebugLines() {
    static std::vector<std::u16string> lines;
    return lines;
}
void VELTO_CALL CaptureDebug(void*, const char16_t* text) { DebugLines().push_back(text); }

TEST_F(Windows, ExceptionInAWindowProcedureIsReportedAndStopsAtTheDispatchBoundary) {
    Handler thrower = [](OsHWND, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_USER) throw std::runtime_error("boom in handler");
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP, 0, thrower);
    void* prev = nullptr;
    OsTextHook old = OsSetDebugOutputHook(CaptureDebug, nullptr, &prev);
    DebugLines().clear();
    EXPECT_EQ(OsSendMessage(w, OS_WM_USER, 0, 0), 0);
    OsPostMessage(w, OS_WM_USER, 0, 0);
    EXPECT_NO_THROW(OsPumpMessages(0, nullptr));
    OsSetDebugOutputHook(old, prev, nullptr);
    ASSERT_EQ(DebugLines().size(), 2u);
    EXPECT_NE(DebugLines()[0].find(u"boom in handler"), std::u16string::npos);
    EXPECT_TRUE(OsIsWindow(w));
}

TEST_F(Windows, ZOrderFollowsSetWindowPosAndTopmostStaysAbove) {
    OsHWND a = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsHWND b = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsHWND t = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP, OS_WS_EX_TOPMOST);
    // The z-order of this test's windows, top first (the system may have
    // windows of its own among them).
    auto order = [&] {
        std::vector<OsHWND> ours;
        for (OsHWND w = OsGetWindow(a, OS_GW_HWNDFIRST); w; w = OsGetWindow(w, OS_GW_HWNDNEXT))
            if (w == a || w == b || w == t) ours.push_back(w);
        return ours;
    };
    // Newest first, topmost above everything.
    EXPECT_EQ(order(), (std::vector<OsHWND>{t, b, a}));
    OsSetWindowPos(a, OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<OsHWND>{t, a, b}));
    // Without SWP_NOACTIVATE the move also activates the window, which
    // may raise it again.
    OsSetWindowPos(a, OS_HWND_BOTTOM, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<OsHWND>{t, b, a}));
    EXPECT_EQ(OsGetWindow(t, OS_GW_HWNDLAST), OsGetWindow(a, OS_GW_HWNDLAST)) << "one list of top-level windows";
    if (HasWindowSystemFeature(OS_WSF_SET_DESKTOP)) { // nothing but the test's windows
        EXPECT_EQ(OsGetWindow(a, OS_GW_HWNDFIRST), t);
        EXPECT_EQ(OsGetWindow(t, OS_GW_HWNDLAST), a);
    }
}

TEST_F(Windows, MoveAndSizeSendPositionMessagesWithClientSize) {
    OsHWND p = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND c = Make(p, 5, 5, 20, 20, OS_WS_CHILD | OS_WS_VISIBLE);
    Log().clear();
    OsMoveWindow(c, 10, 12, 30, 40, true);
    EXPECT_EQ(Messages(c, {OS_WM_WINDOWPOSCHANGING, OS_WM_WINDOWPOSCHANGED, OS_WM_MOVE, OS_WM_SIZE}),
              (std::vector<uint32_t>{OS_WM_WINDOWPOSCHANGING, OS_WM_WINDOWPOSCHANGED, OS_WM_MOVE, OS_WM_SIZE}));
    for (auto& l : Log()) {
        if (l.hwnd == c && l.message == OS_WM_SIZE) {
            EXPECT_EQ(uint32_t(l.lParam), (40u << 16) | 30u);
        } else if (l.hwnd == c && l.message == OS_WM_MOVE) {
            EXPECT_EQ(uint32_t(l.lParam), (12u << 16) | 10u);
        }
    }
    OsPoint pt{0, 0};
    OsClientToScreen(c, &pt);
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 12);
}

TEST_F(Windows, SetParentIntoAForeignWindowAndBackKeepsChildrenAndPosition) {
    OsHWND host = Make(nullptr, 300, 200, 400, 300, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND form = Make(nullptr, 0, 0, 100, 50, OS_WS_POPUP);
    OsHWND child = Make(form, 4, 4, 20, 20, OS_WS_CHILD | OS_WS_VISIBLE);
    OsSetWindowLongPtr(form, OS_GWL_STYLE, OS_WS_CHILD);
    EXPECT_EQ(OsSetParent(form, host), OsGetDesktopWindow());
    OsSetWindowPos(form, nullptr, 10, 10, 0, 0, OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_SHOWWINDOW);
    EXPECT_EQ(OsGetParent(form), host);
    EXPECT_TRUE(OsIsChild(host, child));
    OsPoint pt{0, 0};
    OsClientToScreen(child, &pt);
    EXPECT_EQ(pt.x, 314);
    EXPECT_EQ(pt.y, 214);
    EXPECT_EQ(OsSetParent(form, nullptr), host);
    EXPECT_FALSE(OsIsChild(host, child));
    EXPECT_EQ(OsGetParent(child), form);
    EXPECT_EQ(OsSetParent(form, child), nullptr) << "a cycle is refused";
    EXPECT_EQ(OsGetParent(child), form);
}

TEST_F(Windows, NestedLoopFromAClickHandlerReturnsAndItsQuitReachesTheOuterLoop) {
    bool innerRan = false, innerReturned = false;
    OsHWND w = nullptr;
    Handler modal = [&](OsHWND self, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_LBUTTONDOWN) {
            OsPostMessage(self, OS_WM_USER, 0, 0);
            OsMsg msg;
            // A modal loop: ends at WM_QUIT and posts it again for the loop outside.
            while (OsGetMessage(&msg, nullptr, 0, 0) > 0) {
                OsTranslateMessage(&msg);
                OsDispatchMessage(&msg);
            }
            OsPostQuitMessage(int32_t(msg.wParam));
            innerReturned = true;
            return 0;
        }
        if (m == OS_WM_USER) {
            innerRan = true;
            OsPostQuitMessage(42);
            return 0;
        }
        return std::nullopt;
    };
    w = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, modal);
    ASSERT_NE(w, nullptr);
    OsInjectMouseMove(10, 10);
    OsInjectMouseButton(0, true);
    OsMsg m;
    int outer = 0;
    while (OsGetMessage(&m, nullptr, 0, 0) > 0) {
        OsDispatchMessage(&m);
        ++outer;
    }
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(innerReturned);
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_GE(outer, 1);
}

TEST_F(Windows, CrossThreadSendBlocksUntilTheOwnerHandlesItAndReturnsItsResult) {
    std::atomic<bool> handled{false};
    Handler answer = [&](OsHWND, uint32_t m, OsWPARAM wp, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_USER) {
            handled = true;
            return OsLRESULT(wp * 2);
        }
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP, 0, answer);
    std::atomic<OsLRESULT> result{0};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        result = OsSendMessage(w, OS_WM_USER, 21, 0);
        returned = true;
    });
    // The send is handled only inside one of our message calls.
    OsMsg m;
    while (!returned) OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE), std::this_thread::yield();
    worker.join();
    EXPECT_TRUE(handled);
    EXPECT_EQ(result.load(), 42);
}

TEST_F(Windows, WorkerPostingTenThousandMessagesLosesNoneAndKeepsOrder) {
    std::vector<OsWPARAM> seen;
    Handler collect = [&](OsHWND, uint32_t m, OsWPARAM wp, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m == OS_WM_USER) {
            seen.push_back(wp);
            return 0;
        }
        return std::nullopt;
    };
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP, 0, collect);
    uint32_t me = OsGetCurrentThreadId();
    std::thread worker([&] {
        for (OsWPARAM i = 0; i < 10000; ++i) ASSERT_TRUE(OsPostMessage(w, OS_WM_USER, i, 0));
        OsPostThreadMessage(me, OS_WM_APP, 0, 0);
    });
    OsMsg m;
    while (OsGetMessage(&m, nullptr, 0, 0) > 0) {
        if (!m.hwnd && m.message == OS_WM_APP) break;
        OsDispatchMessage(&m);
    }
    worker.join();
    ASSERT_EQ(seen.size(), 10000u);
    for (OsWPARAM i = 0; i < 10000; ++i) ASSERT_EQ(seen[i], i);
}

TEST_F(Windows, MessageOnlyWindowsTakeMessagesButNeverShow) {
    OsHWND w = Make(OS_HWND_MESSAGE, 0, 0, 0, 0, OS_WS_VISIBLE);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(OsIsWindowVisible(w));
    OsPostMessage(w, 0x8FFC, 1, 2);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, 0x8FFC), 1u);
    EXPECT_NE(OsWindowFromPoint(OsPoint{0, 0}), w);
}

} // namespace

namespace {

class Deferred : public WindowTest {};

TEST_F(Deferred, BatchMovesEveryWindowAtTheEndAndTheLastEntryPerWindowWins) {
    OsHWND p = Make(nullptr, 0, 0, 200, 200, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND a = Make(p, 0, 0, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE);
    OsHWND b = Make(p, 0, 0, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE);
    OsHDWP batch = OsBeginDeferWindowPos(2);
    ASSERT_NE(batch, nullptr);
    batch = OsDeferWindowPos(batch, a, nullptr, 5, 5, 20, 20, OS_SWP_NOZORDER);
    batch = OsDeferWindowPos(batch, b, nullptr, 50, 50, 0, 0, OS_SWP_NOZORDER | OS_SWP_NOSIZE);
    batch = OsDeferWindowPos(batch, a, nullptr, 7, 8, 30, 30, OS_SWP_NOZORDER);
    ASSERT_NE(batch, nullptr);
    OsRect r;
    OsGetWindowRect(a, &r);
    EXPECT_EQ(r.left, 0) << "nothing moves before the end";
    Log().clear();
    EXPECT_TRUE(OsEndDeferWindowPos(batch));
    OsGetWindowRect(a, &r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.right - r.left, 30);
    OsGetWindowRect(b, &r);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(Count(a, OS_WM_WINDOWPOSCHANGED), 1u);
    EXPECT_FALSE(OsEndDeferWindowPos(batch)) << "a finished batch is gone";
}

TEST_F(Deferred, BadWindowSpoilsTheBatch) {
    OsHDWP batch = OsBeginDeferWindowPos(1);
    EXPECT_EQ(OsDeferWindowPos(batch, (OsHWND)(uintptr_t)0x4242, nullptr, 0, 0, 1, 1, 0), nullptr);
    EXPECT_FALSE(OsEndDeferWindowPos(batch));
    EXPECT_EQ(OsBeginDeferWindowPos(-1), nullptr);
}

} // namespace

namespace {

class Threads : public WindowTest {};

OsHWND g_sendBack = nullptr;
OsLRESULT VELTO_CALL SendBackProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_USER) return OsSendMessage(g_sendBack, OS_WM_USER + 1, wp * 10, 0);
    return OsDefWindowProc(w, m, wp, lp);
}
OsLRESULT VELTO_CALL DefaultProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    return OsDefWindowProc(w, m, wp, lp);
}

TEST_F(Threads, SendsBetweenTwoThreadsNestWithoutDeadlock) {
    // Main sends to the worker's window; the worker's handler sends back to main's window.
    OsHWND mine = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP, 0,
                       [](OsHWND, uint32_t m, OsWPARAM wp, OsLPARAM) -> std::optional<OsLRESULT> {
                           if (m == OS_WM_USER + 1) return OsLRESULT(wp + 1);
                           return std::nullopt;
                       });
    std::atomic<OsHWND> theirs{nullptr};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        g_sendBack = mine;
        OsWndClass wc{};
        wc.proc = SendBackProc;
        wc.className = u"WorkerWindow";
        OsRegisterClass(&wc);
        OsHWND w = OsCreateWindowEx(0, u"WorkerWindow", u"", OS_WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
        theirs = w;
        OsMsg msg;
        while (!stop) {
            OsPeekMessage(&msg, nullptr, 0, 0, OS_PM_NOREMOVE);
            std::this_thread::yield();
        }
        OsDestroyWindow(w);
    });
    while (!theirs) std::this_thread::yield();
    EXPECT_EQ(OsSendMessage(theirs, OS_WM_USER, 4, 0), 41);
    stop = true;
    worker.join();
}

TEST_F(Threads, WindowsOfAThreadThatEndedAreGoneAndSendsReturnAtOnce) {
    std::atomic<OsHWND> w{nullptr};
    std::thread t([&] {
        OsWndClass wc{};
        wc.proc = DefaultProc;
        wc.className = u"ShortLived";
        OsRegisterClass(&wc);
        w = OsCreateWindowEx(0, u"ShortLived", u"", OS_WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
    });
    t.join(); // its windows end with it
    EXPECT_FALSE(OsIsWindow(w));
    EXPECT_EQ(OsSendMessage(w, OS_WM_USER, 1, 2), 0);
    EXPECT_FALSE(OsPostMessage(w, OS_WM_USER, 1, 2));
}

TEST_F(Threads, RealClockTimerWakesAWaitingGetMessage) {
    OsUseTestClock(false, 0);
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP);
    OsSetTimer(w, 3, 5, nullptr);
    OsMsg m;
    ASSERT_EQ(OsGetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, OS_WM_TIMER);
    EXPECT_EQ(m.wParam, 3u);
    OsKillTimer(w, 3);
}

} // namespace
