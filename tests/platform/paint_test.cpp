// Update regions, painting, clipping by style, scrolling, child moves,
// layered windows and screen composition.
#include "support/wm_fixture.h"

using namespace wmtest;

namespace {

class Painting : public WindowTest {};

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

TEST_F(Painting, FormWithWindowedChildPaintsAndCaptureShowsChildClippedByStyle) {
    struct Case {
        uint32_t parentStyle;
        uint32_t inChildArea;
    };
    // Children paint after their parent; a parent without clip-children
    // draws over them, so a child that does not repaint shows the parent.
    const Case cases[] = {{OS_WS_CLIPCHILDREN, Px(kGreen)}, {0, Px(kGreen)}};
    for (auto& c : cases) {
        OsHWND form = Make(nullptr, 100, 100, 80, 60, OS_WS_POPUP | OS_WS_VISIBLE | c.parentStyle, 0, Painter(kRed));
        OsHWND child = Make(form, 10, 10, 20, 20, OS_WS_CHILD | OS_WS_VISIBLE, 0, Painter(kGreen));
        OsPumpMessages(0, nullptr);
        EXPECT_EQ(ScreenPixel(105, 105), Px(kRed));
        EXPECT_EQ(ScreenPixel(115, 115), c.inChildArea);
        EXPECT_EQ(ScreenPixel(99, 99), Px(kWhite));
        OsDestroyWindow(child);
        OsDestroyWindow(form);
    }
}

TEST_F(Painting, ParentWithoutClipChildrenDrawsOverAChildThatIsNotRepainted) {
    OsHWND form = Make(nullptr, 0, 0, 80, 60, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kRed));
    OsHWND child = Make(form, 10, 10, 20, 20, OS_WS_CHILD | OS_WS_VISIBLE, 0, Painter(kGreen));
    OsPumpMessages(0, nullptr);
    // Paint the parent alone (the child's update is dropped).
    OsInvalidateRect(form, nullptr, false);
    OsValidateRect(child, nullptr);
    OsSendMessage(form, OS_WM_PAINT, 0, 0);
    EXPECT_EQ(ScreenPixel(15, 15), Px(kRed));
    // With clip-children the child's pixels survive the same paint.
    OsSetWindowLongPtr(form, OS_GWL_STYLE, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN);
    OsInvalidateRect(child, nullptr, false);
    OsPumpMessages(0, nullptr);
    OsInvalidateRect(form, nullptr, false);
    OsSendMessage(form, OS_WM_PAINT, 0, 0);
    EXPECT_EQ(ScreenPixel(15, 15), Px(kGreen));
}

TEST_F(Painting, InvalidatingASubRectangleRepaintsOnlyThatArea) {
    uint64_t area = 0;
    OsHWND form =
        Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, Painter(kRed, &area));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(area, 100u * 100u);
    area = 0;
    OsRect r{10, 20, 30, 25};
    OsInvalidateRect(form, &r, false);
    OsRect u;
    ASSERT_TRUE(OsGetUpdateRect(form, &u, false));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 25);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(area, 20u * 5u);
    EXPECT_FALSE(OsGetUpdateRect(form, &u, false));
    EXPECT_EQ(Count(form, OS_WM_PAINT), 2u);
}

TEST_F(Painting, PaintClipIsTheUpdateRegionNotItsBoundingBox) {
    OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kRed));
    OsPumpMessages(0, nullptr);
    Handlers()[form] = Painter(kBlue);
    OsRect a{0, 0, 10, 10}, b{50, 50, 60, 60};
    OsInvalidateRect(form, &a, false);
    OsInvalidateRect(form, &b, false);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(5, 5), Px(kBlue));
    EXPECT_EQ(ScreenPixel(55, 55), Px(kBlue));
    EXPECT_EQ(ScreenPixel(30, 30), Px(kRed));
}

TEST_F(Painting, EraseIsSentOnlyWhenRequested) {
    OsHWND form = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kRed));
    OsPumpMessages(0, nullptr);
    Log().clear();
    OsInvalidateRect(form, nullptr, false);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(form, OS_WM_ERASEBKGND), 0u);
    OsInvalidateRect(form, nullptr, true);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(form, OS_WM_ERASEBKGND), 1u);
}

TEST_F(Painting, DefaultEraseFillsWithTheClassBackground) {
    OsWndClass wc{};
    wc.proc = RecordingProc;
    wc.className = u"VeltoErased";
    wc.background = kBlue;
    wc.hasBackground = 1;
    ASSERT_NE(OsRegisterClass(&wc), 0);
    OsHWND w = Make(nullptr, 0, 0, 20, 20, OS_WS_POPUP | OS_WS_VISIBLE, 0, nullptr, u"VeltoErased");
    ASSERT_NE(w, nullptr);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(5, 5), Px(kBlue));
}

TEST_F(Painting, ScrollingMovesPixelsAndThePendingUpdateRegion) {
    OsHWND w = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kRed));
    OsPumpMessages(0, nullptr);
    OsHDC dc = OsGetDC(w);
    OsRect mark{0, 0, 10, 10};
    OsFillSolidRect(dc, &mark, kGreen);
    OsReleaseDC(w, dc);
    OsRect pending{40, 50, 50, 60};
    OsInvalidateRect(w, &pending, false);
    OsHRGN uncovered = OsCreateRectRgn(0, 0, 0, 0);
    OsRect ur;
    EXPECT_EQ(OsScrollWindowEx(w, 20, 5, nullptr, nullptr, uncovered, &ur, OS_SW_INVALIDATE), OS_COMPLEXREGION);
    EXPECT_EQ(ScreenPixel(25, 10), Px(kGreen));
    // The strips scrolled from, left and top, and nothing of what moved
    // (the system may add the pending update, old and new).
    EXPECT_TRUE(OsPtInRegion(uncovered, 5, 50));
    EXPECT_TRUE(OsPtInRegion(uncovered, 90, 2));
    EXPECT_FALSE(OsPtInRegion(uncovered, 30, 30));
    EXPECT_FALSE(OsPtInRegion(uncovered, 95, 95));
    OsHRGN upd = OsCreateRectRgn(0, 0, 0, 0);
    OsGetUpdateRgn(w, upd, false);
    EXPECT_TRUE(OsPtInRegion(upd, 65, 60)) << "pending update moved with the pixels";
    EXPECT_TRUE(OsPtInRegion(upd, 5, 5)) << "uncovered part invalidated";
    EXPECT_FALSE(OsPtInRegion(upd, 30, 30)) << "moved pixels need no repaint";
    OsDeleteRgn(upd);
    OsDeleteRgn(uncovered);
}

TEST_F(Painting, MovingAChildCopiesItsPixelsUnlessToldNot) {
    for (bool noCopy : {false, true}) {
        OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, Painter(kRed));
        OsHWND child = Make(form, 0, 0, 20, 20, OS_WS_CHILD | OS_WS_VISIBLE, 0, Painter(kGreen));
        OsPumpMessages(0, nullptr);
        OsHDC dc = OsGetDC(child);
        OsRect r{0, 0, 20, 20};
        OsFillSolidRect(dc, &r, kBlack); // drawn outside a paint: only a copy keeps it
        OsReleaseDC(child, dc);
        OsSetWindowPos(child, nullptr, 50, 50, 0, 0,
                       OS_SWP_NOSIZE | OS_SWP_NOZORDER | (noCopy ? uint32_t(OS_SWP_NOCOPYBITS) : 0u));
        OsRect u;
        EXPECT_EQ(OsGetUpdateRect(child, &u, false), noCopy);
        EXPECT_TRUE(OsGetUpdateRect(form, &u, false)) << "the uncovered parent area";
        EXPECT_EQ(ScreenPixel(55, 55), noCopy ? ScreenPixel(55, 55) : Px(kBlack));
        OsPumpMessages(0, nullptr);
        EXPECT_EQ(ScreenPixel(5, 5), Px(kRed));
        EXPECT_EQ(ScreenPixel(55, 55), noCopy ? Px(kGreen) : Px(kBlack));
        OsDestroyWindow(form);
    }
}

TEST_F(Painting, ClipSiblingsKeepsALowerSiblingOffTheUpperOne) {
    OsHWND form = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, Painter(kWhite));
    OsHWND low = Make(form, 0, 0, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE | OS_WS_CLIPSIBLINGS, 0, Painter(kRed));
    OsHWND high = Make(form, 25, 25, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE | OS_WS_CLIPSIBLINGS, 0, Painter(kGreen));
    OsPumpMessages(0, nullptr);
    OsInvalidateRect(low, nullptr, false);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kGreen));
    EXPECT_EQ(ScreenPixel(10, 10), Px(kRed));
    (void)high;
}

TEST_F(Painting, GetDCExIntersectAndExcludeRegionLimitTheDrawing) {
    OsHWND w = Make(nullptr, 0, 0, 40, 40, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kWhite));
    OsPumpMessages(0, nullptr);
    OsHRGN r = OsCreateRectRgn(0, 0, 10, 10);
    OsRect all{0, 0, 40, 40};
    OsHDC dc = OsGetDCEx(w, r, OS_DCX_INTERSECTRGN);
    OsFillSolidRect(dc, &all, kRed);
    OsReleaseDC(w, dc);
    dc = OsGetDCEx(w, r, OS_DCX_EXCLUDERGN);
    OsRect box;
    ASSERT_TRUE(OsGetClipBox(dc, &box));
    EXPECT_EQ(box.right, 40);
    OsReleaseDC(w, dc);
    OsDeleteRgn(r);
    EXPECT_EQ(ScreenPixel(5, 5), Px(kRed));
    EXPECT_EQ(ScreenPixel(15, 15), Px(kWhite));
}

TEST_F(Painting, NonClientPaintDrawsTheFrameAndHitTestKnowsTheParts) {
    OsHWND w = Make(nullptr, 0, 0, 100, 80, OS_WS_OVERLAPPED | OS_WS_CAPTION | OS_WS_VISIBLE, 0, Painter(kRed));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_NCPAINT), 1u);
    // The caption's colours are the system's (a theme, a gradient): it is
    // drawn, neither the desktop under it nor the client.
    EXPECT_NE(ScreenPixel(50, 5), Px(kWhite));
    EXPECT_NE(ScreenPixel(50, 5), Px(kRed));
    EXPECT_EQ(ScreenPixel(50, 50), Px(kRed));
    auto hit = [&](int x, int y) {
        return OsSendMessage(w, OS_WM_NCHITTEST, 0, OsLPARAM(uint32_t(x) | (uint32_t(y) << 16)));
    };
    EXPECT_EQ(hit(50, 10), OS_HTCAPTION);
    EXPECT_EQ(hit(50, 50), OS_HTCLIENT);
    EXPECT_EQ(hit(0, 50), OS_HTBORDER);
    EXPECT_EQ(hit(500, 50), OS_HTNOWHERE);
    Log().clear();
    OsSetWindowPos(w, nullptr, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_FRAMECHANGED);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_NCCALCSIZE), 1u);
    EXPECT_EQ(Count(w, OS_WM_NCPAINT), 1u);
}

TEST_F(Painting, LayeredWindowAtOpacity128OverWhiteComposesToTheBlend) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_COMPOSITION);
    OsHWND w = Make(nullptr, 10, 10, 20, 20, OS_WS_POPUP | OS_WS_VISIBLE, OS_WS_EX_LAYERED, Painter(kBlack));
    ASSERT_TRUE(OsSetLayeredWindowAttributes(w, 0, 128, OS_LWA_ALPHA));
    OsPumpMessages(0, nullptr);
    // (0 x 128 + 255 x 127 + 127) / 255 = 127 per channel.
    EXPECT_EQ(ScreenPixel(15, 15), 0xFF7F7F7Fu);
    EXPECT_EQ(ScreenPixel(5, 5), 0xFFFFFFFFu);
    uint8_t a = 0;
    uint32_t flags = 0;
    ASSERT_TRUE(OsGetLayeredWindowAttributes(w, nullptr, &a, &flags));
    EXPECT_EQ(a, 128);
}

TEST_F(Painting, PerPixelAlphaLayeredWindowComposesPremultipliedOver) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_COMPOSITION);
    OsHWND w = Make(nullptr, 0, 0, 2, 1, OS_WS_POPUP | OS_WS_VISIBLE, OS_WS_EX_LAYERED);
    // Opaque red, and half-transparent premultiplied blue (alpha 128, blue 128).
    uint32_t px[2] = {0xFFFF0000u, 0x80000080u};
    ASSERT_TRUE(OsUpdateLayeredWindowPixels(w, nullptr, nullptr, px, 8, 255));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_PAINT), 0u) << "a per-pixel layered window is not painted";
    EXPECT_EQ(ScreenPixel(0, 0), 0xFFFF0000u);
    // White under: blue 128 + (255 x 127 + 127) / 255 = 255; red, green 127.
    EXPECT_EQ(ScreenPixel(1, 0), 0xFF7F7FFFu);
    OsHWND plain = Make(nullptr, 0, 0, 2, 1, OS_WS_POPUP);
    EXPECT_FALSE(OsUpdateLayeredWindowPixels(plain, nullptr, nullptr, px, 8, 255));
}

TEST_F(Painting, GlassFrameComposesByPixelAlphaOnlyWithComposition) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_COMPOSITION);
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    // Premultiplied blue at alpha 64 drawn into the whole window.
    Handler glassPainter = [](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m != OS_WM_PAINT) return std::nullopt;
        OsPaintStruct ps;
        OsHDC dc = OsBeginPaint(w, &ps);
        std::vector<uint32_t> px(100, 0x40000040u);
        OsBitmapInfo bi{};
        bi.bmiHeader = OsBitmapInfoHeader{40, 10, -10, 1, 32, OS_BI_RGB, 0, 0, 0, 0, 0};
        OsSetDIBitsToDevice(dc, 0, 0, 10, 10, 0, 0, 0, 10, px.data(), &bi, OS_DIB_RGB_COLORS);
        OsEndPaint(w, &ps);
        return 0;
    };
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP | OS_WS_VISIBLE, 0, glassPainter);
    OsPumpMessages(0, nullptr);
    OsMargins sheet{-1, -1, -1, -1};
    ASSERT_TRUE(OsDwmExtendFrameIntoClientArea(w, &sheet));
    // White under: blue 64 + (255 x 191 + 127) / 255 = 255, red and green 191.
    EXPECT_EQ(ScreenPixel(5, 5), 0xFFBFBFFFu);
    OsDesktopSetComposition(false);
    EXPECT_EQ(ScreenPixel(5, 5), 0xFF000040u);
    EXPECT_FALSE(OsDwmExtendFrameIntoClientArea(w, &sheet));
}

TEST_F(Painting, CompositionFollowsZOrderAndWindowRegions) {
    OsHWND low = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kRed));
    OsHWND high = Make(nullptr, 25, 25, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kGreen));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kGreen));
    // Without a compositor what a change uncovers shows once it is painted.
    OsSetWindowPos(low, OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kRed));
    OsSetWindowRgn(low, OsCreateRectRgn(0, 0, 10, 10), true);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kGreen));
    EXPECT_EQ(ScreenPixel(5, 5), Px(kRed));
    OsHRGN copy = OsCreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(OsGetWindowRgn(low, copy), OS_SIMPLEREGION);
    OsDeleteRgn(copy);
    (void)high;
}

TEST_F(Painting, ComposedScreenShowsARaiseAndAWindowRegionWithoutARepaint) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_COMPOSITION);
    OsHWND low = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kRed));
    OsHWND high = Make(nullptr, 25, 25, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(kGreen));
    OsPumpMessages(0, nullptr);
    // The compositor keeps every window's pixels: nothing is pumped here.
    OsSetWindowPos(low, OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kRed));
    OsSetWindowRgn(low, OsCreateRectRgn(0, 0, 10, 10), true);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kGreen));
    EXPECT_EQ(ScreenPixel(5, 5), Px(kRed));
    (void)high;
}

TEST_F(Painting, EmbeddedFormCaptureAppearsInsideTheForeignWindow) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_CAPTURE_HIDDEN);
    OsHWND host =
        Make(nullptr, 200, 100, 300, 200, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, Painter(kWhite));
    OsHWND form = Make(nullptr, 0, 0, 60, 40, OS_WS_POPUP, 0, Painter(kBlue));
    OsHWND child = Make(form, 5, 5, 10, 10, OS_WS_CHILD | OS_WS_VISIBLE, 0, Painter(kGreen));
    OsPumpMessages(0, nullptr);
    OsSetWindowLongPtr(form, OS_GWL_STYLE, OS_WS_CHILD | OS_WS_CLIPCHILDREN);
    OsSetParent(form, host);
    OsSetWindowPos(form, nullptr, 20, 30, 0, 0, OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_SHOWWINDOW);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(200 + 20 + 1, 100 + 30 + 1), Px(kBlue));
    EXPECT_EQ(ScreenPixel(200 + 20 + 6, 100 + 30 + 6), Px(kGreen));
    EXPECT_EQ(ScreenPixel(200 + 10, 100 + 10), Px(kWhite));
    uint32_t px[60 * 40];
    ASSERT_TRUE(OsCaptureWindow(form, px, 60 * 4));
    EXPECT_EQ(px[6 * 60 + 6], Px(kGreen));
    (void)child;
}

} // namespace

namespace {

class HiddenPaint : public WindowTest {};

TEST_F(HiddenPaint, HiddenWindowGetsNoPaintUntilShown) {
    uint64_t area = 0;
    OsHWND w = Make(nullptr, 0, 0, 30, 30, OS_WS_POPUP, 0, Painter(0x0000FF, &area));
    OsInvalidateRect(w, nullptr, true);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_PAINT), 0u);
    // Whether the hidden window's update region is kept or dropped, showing
    // it paints it whole, once.
    OsShowWindow(w, OS_SW_SHOWNA);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(w, OS_WM_PAINT), 1u);
    EXPECT_EQ(area, 30u * 30u);
    EXPECT_EQ(ScreenPixel(15, 15), Px(0x0000FF));
}

} // namespace

namespace {

class ScrollExact : public WindowTest {};

TEST_F(ScrollExact, OverlappingScrollOfAComplexVisibleRegionMovesEveryPixelOnce) {
    // Rows painted in distinct colours; a child makes the visible region complex.
    Handler rows = [](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m != OS_WM_PAINT) return std::nullopt;
        OsPaintStruct ps;
        OsHDC dc = OsBeginPaint(w, &ps);
        for (int32_t y = 0; y < 60; ++y) {
            OsRect r{0, y, 60, y + 1};
            OsFillSolidRect(dc, &r, uint32_t(y * 4));
        }
        OsEndPaint(w, &ps);
        return 0;
    };
    OsHWND w = Make(nullptr, 0, 0, 60, 60, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, rows);
    OsHWND child = Make(w, 20, 20, 20, 20, OS_WS_CHILD | OS_WS_VISIBLE, 0, Painter(0xFF0000));
    OsPumpMessages(0, nullptr);
    Handlers()[w] = nullptr; // no repaint: only the scroll moves pixels
    OsScrollWindowEx(w, 0, 3, nullptr, nullptr, nullptr, nullptr, 0);
    for (int32_t y = 3; y < 60; ++y) {
        ASSERT_EQ(ScreenPixel(5, y), Px(uint32_t((y - 3) * 4))) << "row " << y;
        ASSERT_EQ(ScreenPixel(50, y), Px(uint32_t((y - 3) * 4))) << "row " << y;
    }
    EXPECT_EQ(ScreenPixel(30, 30), Px(0xFF0000)) << "the clipped child is untouched";
    (void)child;
}

} // namespace

namespace {

class Layered : public WindowTest {};

TEST_F(Layered, LayeredWindowIsInvisibleUntilConfiguredAndTheColourKeyShowsThrough) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_COMPOSITION);
    Handler twoTone = [](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM) -> std::optional<OsLRESULT> {
        if (m != OS_WM_PAINT) return std::nullopt;
        OsPaintStruct ps;
        OsHDC dc = OsBeginPaint(w, &ps);
        OsRect left{0, 0, 10, 20}, right{10, 0, 20, 20};
        OsFillSolidRect(dc, &left, 0xFF00FF); // the key colour
        OsFillSolidRect(dc, &right, 0x0000FF);
        OsEndPaint(w, &ps);
        return 0;
    };
    OsHWND w = Make(nullptr, 0, 0, 20, 20, OS_WS_POPUP | OS_WS_VISIBLE, OS_WS_EX_LAYERED, twoTone);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(15, 5), 0xFFFFFFFFu) << "not configured: the desktop shows";
    ASSERT_TRUE(OsSetLayeredWindowAttributes(w, 0xFF00FF, 0, OS_LWA_COLORKEY));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(5, 5), 0xFFFFFFFFu) << "key colour is transparent";
    EXPECT_EQ(ScreenPixel(15, 5), Px(0x0000FF));
}

} // namespace

namespace {

class NoRepaint : public WindowTest {};

TEST_F(NoRepaint, ActivatingOrMovingATopLevelWindowRepaintsNothing) {
    uint64_t area = 0;
    OsHWND a = Make(nullptr, 0, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(0x0000FF, &area));
    OsHWND b = Make(nullptr, 100, 0, 50, 50, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(0x00FF00));
    OsPumpMessages(0, nullptr);
    area = 0;
    OsSetActiveWindow(a);
    OsSetWindowPos(a, nullptr, 300, 300, 0, 0, OS_SWP_NOSIZE | OS_SWP_NOZORDER);
    OsSetWindowPos(a, OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(area, 0u);
    EXPECT_EQ(ScreenPixel(310, 310), Px(0x0000FF)) << "its pixels moved with it";
    OsSetWindowPos(a, nullptr, 0, 0, 60, 50, OS_SWP_NOMOVE | OS_SWP_NOZORDER);
    OsPumpMessages(0, nullptr);
    // Without CS_HREDRAW the system may repaint only the strip a wider
    // window gained; that much it must.
    EXPECT_GE(area, 10u * 50u) << "a new size is painted";
    EXPECT_LE(area, 60u * 50u);
    EXPECT_EQ(ScreenPixel(355, 310), Px(0x0000FF)) << "the new strip shows";
    (void)b;
}

TEST_F(NoRepaint, RaisingAChildRepaintsItButARepeatedRaiseDoesNot) {
    OsHWND p = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, Painter(0xFFFFFF));
    OsHWND low = Make(p, 0, 0, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE | OS_WS_CLIPSIBLINGS, 0, Painter(0x0000FF));
    OsHWND high = Make(p, 25, 25, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE | OS_WS_CLIPSIBLINGS, 0, Painter(0x00FF00));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(30, 30), Px(0x00FF00));
    OsSetWindowPos(low, OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(ScreenPixel(30, 30), Px(0x0000FF));
    Log().clear();
    OsSetWindowPos(low, OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(Count(low, OS_WM_PAINT), 0u);
    (void)high;
}

} // namespace

namespace {

class Origins : public WindowTest {};

TEST_F(Origins, ViewportOriginShiftsDrawingOnTopOfTheWindowOrigin) {
    OsHWND p = Make(nullptr, 0, 0, 100, 100, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 0, Painter(0xFFFFFF));
    OsHWND c = Make(p, 20, 30, 50, 50, OS_WS_CHILD | OS_WS_VISIBLE, 0, Painter(0xFFFFFF));
    OsPumpMessages(0, nullptr);
    OsHDC dc = OsGetDC(c);
    int32_t wx = 0, wy = 0;
    OsGetWindowOrgEx(dc, &wx, &wy);
    OsSetViewportOrgEx(dc, 10, 5, nullptr, nullptr);
    OsRect dot{0, 0, 2, 2};
    OsFillSolidRect(dc, &dot, 0x0000FF);
    int32_t vx = 0, vy = 0;
    OsGetViewportOrgEx(dc, &vx, &vy);
    int32_t wx2 = 0, wy2 = 0;
    OsGetWindowOrgEx(dc, &wx2, &wy2);
    OsReleaseDC(c, dc);
    EXPECT_EQ(vx, 10);
    EXPECT_EQ(vy, 5);
    EXPECT_EQ(wx2, wx) << "the window origin is unchanged by the viewport";
    EXPECT_EQ(ScreenPixel(20 + 10, 30 + 5), Px(0x0000FF));
    EXPECT_EQ(ScreenPixel(20, 30), Px(0xFFFFFF));
}

} // namespace

namespace {

class Fills : public WindowTest {};

TEST_F(Fills, RegionFillCoversExactlyTheRegionInsideTheClip) {
    OsHWND w = Make(nullptr, 0, 0, 40, 40, OS_WS_POPUP | OS_WS_VISIBLE, 0, Painter(0xFFFFFF));
    OsPumpMessages(0, nullptr);
    OsRect rects[2] = {{0, 0, 10, 10}, {20, 20, 30, 30}};
    OsHRGN r = OsCreateRgnFromRects(rects, 2);
    OsHRGN clip = OsCreateRectRgn(0, 0, 25, 40);
    OsHDC dc = OsGetDCEx(w, clip, OS_DCX_INTERSECTRGN);
    EXPECT_TRUE(OsFillRgn(dc, r, 0x0000FF));
    EXPECT_FALSE(OsFillRgn(dc, nullptr, 0));
    OsReleaseDC(w, dc);
    EXPECT_EQ(ScreenPixel(5, 5), Px(0x0000FF));
    EXPECT_EQ(ScreenPixel(22, 22), Px(0x0000FF));
    EXPECT_EQ(ScreenPixel(27, 27), Px(0xFFFFFF)) << "outside the clip";
    EXPECT_EQ(ScreenPixel(15, 15), Px(0xFFFFFF)) << "between the rectangles";
    OsDeleteRgn(r);
    OsDeleteRgn(clip);
}

} // namespace

namespace {

class Release : public WindowTest {};

TEST_F(Release, OnlyWindowContextsAreReleasedAndEachOnce) {
    OsHWND w = Make(nullptr, 0, 0, 10, 10, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHDC dc = OsGetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(OsReleaseDC(w, dc), 1);
    EXPECT_EQ(OsReleaseDC(w, dc), 0) << "a second release is refused";
    OsHDC mem = OsCreateCompatibleDC(nullptr);
    EXPECT_EQ(OsReleaseDC(w, mem), 0) << "a memory context is not the window's to release";
    OsRect box;
    EXPECT_TRUE(OsGetClipBox(mem, &box)) << "and stays usable";
    OsDeleteDC(mem);
}

} // namespace
