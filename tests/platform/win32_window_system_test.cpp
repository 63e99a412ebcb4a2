// The seams of the real window system that the shared window and paint
// cases do not reach: the trampolines the system calls, the window
// procedure of another module's window, and the window context that passes
// pixels on to a real device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/debug.h"
#include "platform/gdi.h"
#include "platform/hook.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/window.h"

namespace {

// Drives real windows through the platform layer and checks what comes back: replies, reports,
// window order and pixels. The fixture registers a class that runs TestProc, which first asks the
// handler held by Behaviour() and falls back to the default procedure, so a test changes a
// window's conduct by assigning a lambda. What the platform reports goes through a debug hook into
// the list returned here. That list, the handler and the hook counter are shared by the whole
// process, so a test sets or clears them before relying on them.
std::vector<std::u16string>& DebugLines() {
    static std::vector<std::u16string> lines;
    return lines;
}
void VELTO_CALL CaptureDebug(void*, const char16_t* text) { DebugLines().push_back(text); }

// Collects what the platform reports while it lives.
class DebugCapture {
public:
    // Clearing first makes Reports count just what arrives during this capture. The hook and
    // context found here are kept so that the destructor can put both back.
    DebugCapture() {
        DebugLines().clear();
        old_ = OsSetDebugOutputHook(CaptureDebug, nullptr, &context_);
    }
    ~DebugCapture() { OsSetDebugOutputHook(old_, context_, nullptr); }
    // Counts lines, not occurrences: each comparison adds 0 or 1, so a line holding the text twice
    // still counts once.
    size_t Reports(const char16_t* what) const {
        size_t n = 0;
        for (const auto& line : DebugLines()) n += line.find(what) != std::u16string::npos;
        return n;
    }

private:
    OsTextHook old_ = nullptr;
    void* context_ = nullptr;
};

// What the test window does with a message; nullptr and false for the default.
std::function<bool(OsHWND, uint32_t, OsWPARAM, OsLPARAM, OsLRESULT*)>& Behaviour() {
    // Handed out by reference so that tests can assign to it. An empty function tests as false,
    // which is how TestProc sees that no handler is set.
    static std::function<bool(OsHWND, uint32_t, OsWPARAM, OsLPARAM, OsLRESULT*)> b;
    return b;
}

// The handler's return value says whether it dealt with the message. The reply stays 0 unless the
// handler writes it, and an exception from the handler leaves through here uncaught, which the
// trampoline tests depend on.
OsLRESULT VELTO_CALL TestProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    OsLRESULT result = 0;
    if (Behaviour() && Behaviour()(w, m, wp, lp, &result)) return result;
    return OsDefWindowProc(w, m, wp, lp);
}

// Replies 77 to the message that the foreign module's procedure answers with 4242, so the reply
// alone tells which procedure ran.
OsLRESULT VELTO_CALL OtherProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_USER + 7) return 77;
    return OsDefWindowProc(w, m, wp, lp);
}

constexpr const char16_t* kClass = u"VeltoWin32SystemTest";

class RealWindows : public ::testing::Test {
protected:
    void SetUp() override {
        OsWndClass wc{};
        wc.proc = TestProc;
        wc.className = kClass;
        wc.background = 0x00102030;
        wc.hasBackground = 1;
        ASSERT_NE(OsRegisterClass(&wc), 0);
    }
    // The handler goes first because it may refer to locals of the finished test body, and
    // destroying windows sends messages. A recorded window may already have gone with its parent,
    // hence the check. The class comes last, since it can't be unregistered while windows of it
    // exist.
    void TearDown() override {
        Behaviour() = nullptr;
        for (OsHWND w : made_)
            if (OsIsWindow(w)) OsDestroyWindow(w);
        OsPumpMessages(0, nullptr);
        OsUnregisterClass(kClass);
    }
    // Records successful handles for TearDown and hands a failure back as null, so the caller has
    // to check it. Handles are kept in creation order, which means a parent is destroyed before
    // its children.
    OsHWND Make(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style, OsHWND parent = nullptr) {
        OsHWND hwnd = OsCreateWindowEx(OS_WS_EX_TOPMOST, kClass, u"", style, x, y, w, h, parent, nullptr);
        if (hwnd) made_.push_back(hwnd);
        return hwnd;
    }
    std::vector<OsHWND> made_;
};

// --- Trampolines ---------------------------------------------------------

TEST_F(RealWindows, ExceptionFromAProcedureTheSystemCallsIsReportedAndTheCallerGoesOn) {
    OsHWND w = Make(0, 0, 40, 30, OS_WS_POPUP | OS_WS_VISIBLE);
    ASSERT_NE(w, nullptr);
    // Works off the first paint and whatever creation left queued before a throwing handler is
    // installed, so the cases see just what they provoke themselves.
    OsUpdateWindow(w);
    OsPumpMessages(0, nullptr);
    // Pairs the message whose handling throws with an action that gets it delivered. The actions
    // differ in the route by which the procedure is called.
    struct Case {
        const char* name;
        uint32_t thrownIn;
        std::function<void()> provoke;
    };
    const Case cases[] = {
        {"a move the system reports", OS_WM_WINDOWPOSCHANGED,
         [&] { EXPECT_TRUE(OsSetWindowPos(w, nullptr, 5, 6, 0, 0, OS_SWP_NOSIZE | OS_SWP_NOZORDER)); }},
        {"a sent message", OS_WM_USER + 1, [&] { EXPECT_EQ(OsSendMessage(w, OS_WM_USER + 1, 0, 0), 0); }},
        {"a posted message the pump dispatches", OS_WM_USER + 2,
         [&] {
             // A failing ASSERT returns from this lambda, not from the test; the missing report
             // then shows up in the count checked after provoke().
             ASSERT_TRUE(OsPostMessage(w, OS_WM_USER + 2, 0, 0));
             OsPumpMessages(0, nullptr);
         }},
        {"the erase the system sends from BeginPaint", OS_WM_ERASEBKGND,
         [&] {
             // Invalidating with erase set and then updating sends the paint message at once. The
             // default handling calls BeginPaint, and that sends the erase message in which the
             // handler throws.
             OsInvalidateRect(w, nullptr, true);
             OsUpdateWindow(w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Behaviour() = [&](OsHWND, uint32_t m, OsWPARAM, OsLPARAM, OsLRESULT*) -> bool {
            if (m == c.thrownIn) throw std::runtime_error("thrown inside");
            return false;
        };
        // Made anew for each case, so the expected count of 1 refers to that case and not to a
        // running total.
        DebugCapture capture;
        c.provoke();
        Behaviour() = nullptr;
        EXPECT_EQ(capture.Reports(u"thrown inside"), 1u);
        EXPECT_TRUE(OsIsWindow(w));
    }
}

int g_hookCalls = 0;
OsLRESULT VELTO_CALL ThrowingHook(int32_t code, OsWPARAM wp, OsLPARAM lp) {
    auto* cwp = reinterpret_cast<const OsCwpStruct*>(lp);
    // The code is tested first: lp is read as a message record only after OS_HC_ACTION has been
    // seen. Other calls are passed along the hook chain.
    if (code == OS_HC_ACTION && cwp->message == OS_WM_USER + 3) {
        ++g_hookCalls;
        throw std::runtime_error("hook threw");
    }
    return OsCallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(RealWindows, ExceptionFromAHookProcedureIsReportedAndTheMessageStillArrives) {
    OsHWND w = Make(0, 0, 10, 10, OS_WS_POPUP);
    int arrived = 0;
    // Writes 5 as the reply, so the sender can tell that this handler answered and not the default
    // procedure, even though the hook threw beforehand.
    Behaviour() = [&](OsHWND, uint32_t m, OsWPARAM, OsLPARAM, OsLRESULT* r) {
        if (m != OS_WM_USER + 3) return false;
        ++arrived;
        *r = 5;
        return true;
    };
    // The counter is global because a hook is a plain function pointer and can't capture a local.
    // It is reset here to count this test's calls alone.
    g_hookCalls = 0;
    OsHHOOK hook = OsSetWindowsHookEx(OS_WH_CALLWNDPROC, ThrowingHook, 0);
    ASSERT_NE(hook, nullptr);
    DebugCapture capture;
    EXPECT_EQ(OsSendMessage(w, OS_WM_USER + 3, 0, 0), 5);
    EXPECT_TRUE(OsUnhookWindowsHookEx(hook));
    // The first call removed the hook, so the same handle must now be refused.
    EXPECT_FALSE(OsUnhookWindowsHookEx(hook));
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(capture.Reports(u"hook threw"), 1u);
}

// --- Window procedures across modules ----------------------------------

struct Foreign {
    // The function pointers below lead into this library and are valid while it stays loaded. The
    // struct has no destructor; the test frees the module itself, once the module's registrations
    // are removed.
    OsModule module = nullptr;
    OsHWND (*make)(OsHWND) = nullptr;
    OsWndProc (*procedure)() = nullptr;
    int (*calls)() = nullptr;
    uint32_t (*lastMessage)() = nullptr;
    int32_t (*remove)() = nullptr;
    // Fails if the library or one of the five exports can't be found, so after true each pointer
    // can be called. The casts have to match the signatures in the library by hand, because the
    // compiler can't check them.
    bool Load() {
        module = OsLoadLibrary(VELTO_FOREIGN_MODULE_U);
        if (!module) return false;
        make = reinterpret_cast<OsHWND (*)(OsHWND)>(OsGetProcAddress(module, "MakeForeignWindow"));
        procedure = reinterpret_cast<OsWndProc (*)()>(OsGetProcAddress(module, "ForeignProcedure"));
        calls = reinterpret_cast<int (*)()>(OsGetProcAddress(module, "ForeignCalls"));
        lastMessage = reinterpret_cast<uint32_t (*)()>(OsGetProcAddress(module, "ForeignLastMessage"));
        remove = reinterpret_cast<int32_t (*)()>(OsGetProcAddress(module, "ForeignRemoveRegistrations"));
        return make && procedure && calls && lastMessage && remove;
    }
};

// What the swap returned for the foreign window. It is global because HandingOnProc, a plain
// function, has to reach it.
intptr_t g_previous = 0;
// Answers one message itself and passes the others on. It goes through OsCallWindowProc because
// the stored value is what the system runs for that window, not a platform procedure to be called
// directly.
OsLRESULT VELTO_CALL HandingOnProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_USER + 8) return 88;
    return OsCallWindowProc(reinterpret_cast<OsWndProc>(g_previous), w, m, wp, lp);
}

TEST_F(RealWindows, AnotherModulesWindowIsNeverTakenForOursAndItsProcedureStillAnswers) {
    Foreign f;
    ASSERT_TRUE(f.Load());
    OsHWND ours = Make(0, 0, 50, 50, OS_WS_POPUP);
    // The foreign window is created as a child, so ours has to exist first.
    OsHWND theirs = f.make(ours);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(OsGetParent(theirs), ours);

    // Ours answers the platform procedure; theirs what the system runs,
    // which is neither their platform procedure nor anything of ours.
    EXPECT_EQ(OsGetWindowLongPtr(ours, OS_GWLP_WNDPROC), reinterpret_cast<intptr_t>(&TestProc));
    const intptr_t foreign = OsGetWindowLongPtr(theirs, OS_GWLP_WNDPROC);
    EXPECT_NE(foreign, 0);
    EXPECT_NE(foreign, reinterpret_cast<intptr_t>(f.procedure()));
    EXPECT_NE(foreign, reinterpret_cast<intptr_t>(&TestProc));

    // Calling what was answered reaches their procedure through the system.
    const int before = f.calls();
    // The reply 4242 shows that their procedure was reached, and the call count rising by one
    // shows that it ran exactly once.
    EXPECT_EQ(OsCallWindowProc(reinterpret_cast<OsWndProc>(foreign), theirs, OS_WM_USER + 7, 0, 0), 4242);
    EXPECT_EQ(f.calls(), before + 1);

    // Replacing the procedure of ours swaps the platform one.
    EXPECT_EQ(OsSetWindowLongPtr(ours, OS_GWLP_WNDPROC, reinterpret_cast<intptr_t>(&OtherProc)),
              reinterpret_cast<intptr_t>(&TestProc));
    EXPECT_EQ(OsSendMessage(ours, OS_WM_USER + 7, 0, 0), 77);
    EXPECT_EQ(OsGetWindowLongPtr(ours, OS_GWLP_WNDPROC), reinterpret_cast<intptr_t>(&OtherProc));
    // Puts TestProc back, so that ours goes through the fixture's handler again.
    OsSetWindowLongPtr(ours, OS_GWLP_WNDPROC, reinterpret_cast<intptr_t>(&TestProc));

    // Replacing theirs with ours: ours runs, and hands on to theirs.
    g_previous = OsSetWindowLongPtr(theirs, OS_GWLP_WNDPROC, reinterpret_cast<intptr_t>(&HandingOnProc));
    EXPECT_EQ(g_previous, foreign);
    // 88 comes from HandingOnProc itself. The 4242 expected next comes from their procedure,
    // reached through g_previous.
    EXPECT_EQ(OsSendMessage(theirs, OS_WM_USER + 8, 0, 0), 88);
    EXPECT_EQ(OsSendMessage(theirs, OS_WM_USER + 7, 0, 0), 4242);

    // Their unload sequence takes their window and class along.
    EXPECT_GE(f.remove(), 2);
    EXPECT_FALSE(OsIsWindow(theirs));
    EXPECT_TRUE(OsIsWindow(ours));
    OsFreeLibrary(f.module);
    OsPumpMessages(0, nullptr);
}

// --- Window device contexts ----------------------------------------------

constexpr int32_t kW = 96, kH = 64;

// A memory context with a 32-bit bitmap selected into it, whose pixels can be read and written
// directly through bits. It owns both handles, so pass it by reference; a copy would delete them a
// second time.
struct Section {
    OsHDC dc = nullptr;
    OsHBITMAP bitmap = nullptr;
    OsHGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    Section(int32_t w, int32_t h) {
        OsBitmapInfo info{};
        info.bmiHeader.biSize = sizeof(OsBitmapInfoHeader);
        info.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down, so bits[y * w + x] is row y
        // counted from the top, as the tests index it.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = OsCreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = OsCreateDIBSection(dc, &info, OS_DIB_RGB_COLORS, &p);
        bits = static_cast<uint32_t*>(p);
        old = OsSelectObject(dc, bitmap);
    }
    ~Section() {
        // The bitmap has to be deselected before it is deleted, because GDI doesn't delete a
        // bitmap that is still selected into a context.
        OsSelectObject(dc, old);
        OsDeleteObject(bitmap);
        OsDeleteDC(dc);
    }
};

// The same drawing, step by step, onto any context.
void DrawEverything(OsHDC dc, const Section& pattern, const Section& premultiplied) {
    OsRect all{0, 0, kW, kH};
    // Filled before the origin moves and the clip narrows, so the pixels that later steps can't
    // reach have a known colour too.
    OsFillSolidRect(dc, &all, 0x00405060);
    // From here logical (x, y) lands on device (x + 3, y + 2). The clip set next, 2 to 88 by 1 to
    // 58, therefore covers device 5 to 91 by 3 to 60.
    OsSetWindowOrgEx(dc, -3, -2, nullptr, nullptr);
    OsIntersectClipRect(dc, 2, 1, 88, 58);
    OsRect part{10, 4, 40, 30};
    OsFillSolidRect(dc, &part, 0x0000C0FF);
    // Bits from memory, bottom-up, with a source offset.
    std::vector<uint32_t> gradient(32 * 24);
    // Red grows by 8 per column and blue by 10 per row. The largest values, 31 * 8 = 248 and 23 *
    // 10 = 230, fit a byte, so no channel spills into the next.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            gradient[size_t(y * 32 + x)] = 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 10);
    OsBitmapInfo info{};
    info.bmiHeader.biSize = sizeof(OsBitmapInfoHeader);
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = 24;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    OsSetDIBitsToDevice(dc, 44, 3, 28, 20, 2, 1, 0, 24, gradient.data(), &info, OS_DIB_RGB_COLORS);
    // The source runs from column 3 to 27 of a pattern 24 wide, so three columns lie outside it.
    // The comparison thus covers that edge as well.
    OsBitBlt(dc, 60, 30, 24, 18, pattern.dc, 3, 2, OS_SRCCOPY);
    OsSetStretchBltMode(dc, OS_COLORONCOLOR);
    // 13 by 9 pixels become 37 by 23. Neither factor is a whole number, so a difference in how
    // source pixels are picked would show.
    OsStretchBlt(dc, 4, 30, 37, 23, pattern.dc, 1, 1, 13, 9, OS_SRCCOPY);
    // A stretch whose source reaches past the bits: what lies outside is
    // left as it was.
    OsStretchDIBits(dc, 70, 2, 21, 17, 20, 10, 20, 20, gradient.data(), &info, OS_DIB_RGB_COLORS, OS_SRCCOPY);
    // Without OS_AC_SRC_ALPHA the pattern's own alpha is ignored and 128 of 255 mixes the whole
    // source in at about half. The size doubles from 15 by 10 to 30 by 20.
    OsAlphaBlend(dc, 20, 20, 30, 20, pattern.dc, 0, 0, 15, 10, OsBlendFunction{OS_AC_SRC_OVER, 0, 128, 0});
    // Here the alpha of each pixel counts and is scaled again by 200 of 255, which requires
    // colours already multiplied by their alpha.
    OsAlphaBlend(dc, 48, 36, 32, 24, premultiplied.dc, 0, 0, 32, 24,
                 OsBlendFunction{OS_AC_SRC_OVER, 0, 200, OS_AC_SRC_ALPHA});
    // Reaches well past the context on both sides. The clip leaves logical 2 to 88 by 50 to 58 of
    // it.
    OsRect edge{-10, 50, 200, 70};
    OsFillSolidRect(dc, &edge, 0x00FF00FF);
}

TEST_F(RealWindows, WindowContextPixelsEqualAMemoryContextsForEveryTransfer) {
    Behaviour() = [](OsHWND w, uint32_t m, OsWPARAM, OsLPARAM, OsLRESULT* r) {
        if (m != OS_WM_PAINT) return false;
        OsPaintStruct ps;
        // Beginning and ending the paint validates the window without drawing on it, so no
        // repeated paint disturbs the pixels being compared.
        OsBeginPaint(w, &ps);
        OsEndPaint(w, &ps);
        *r = 0;
        return true;
    };
    OsHWND w = Make(40, 40, kW, kH, OS_WS_POPUP | OS_WS_VISIBLE);
    ASSERT_NE(w, nullptr);
    OsUpdateWindow(w);
    OsPumpMessages(0, nullptr);

    Section pattern(24, 20), premultiplied(32, 24), reference(kW, kH), readBack(kW, kH);
    // The product wraps modulo 2^32, and its upper 24 bits become the colour under a full alpha
    // byte. For i = 1 it is 0x9E3779B1, giving the pixel 0xFF9E3779.
    for (int i = 0; i < 24 * 20; ++i) pattern.bits[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // No colour may exceed alpha. At x = 16, y = 23: alpha 128, red 96, green 48 and blue
            // 23 * 128 / 24 = 122.
            const uint32_t a = uint32_t(x * 8), c = a * 3 / 4;
            premultiplied.bits[y * 32 + x] = a << 24 | c << 16 | (c / 2) << 8 | uint32_t(y * a / 24);
        }
    DrawEverything(reference.dc, pattern, premultiplied);

    OsHDC dc = OsGetDC(w);
    ASSERT_NE(dc, nullptr);
    DrawEverything(dc, pattern, premultiplied);
    // Read through the same context, past its clip: the whole client area.
    EXPECT_EQ(OsGetPixel(dc, 0, 0), 0xFFFFFFFFu) << "outside the clip";
    // Both contexts still have the shifted origin, so logical (20, 10) is device (23, 12) in each,
    // inside the clip.
    EXPECT_EQ(OsGetPixel(dc, 20, 10), OsGetPixel(reference.dc, 20, 10));
    // Without putting the origin back and dropping the clip, the copy would be shifted and cut
    // instead of covering the whole 96 by 64 area.
    OsSetWindowOrgEx(dc, 0, 0, nullptr, nullptr);
    OsSelectClipRect(dc, nullptr);
    ASSERT_TRUE(OsBitBlt(readBack.dc, 0, 0, kW, kH, dc, 0, 0, OS_SRCCOPY));
    EXPECT_EQ(OsReleaseDC(w, dc), 1);
    EXPECT_EQ(OsReleaseDC(w, dc), 0);

    // The top byte is masked out of the comparison, as a window keeps no alpha. The first
    // differing index is kept to name its place: 100 would be (4, 1). It stays -1 if nothing
    // differs, which the message checks before indexing.
    int differing = 0, first = -1;
    for (int i = 0; i < kW * kH; ++i)
        if ((readBack.bits[i] ^ reference.bits[i]) & 0xFFFFFF) {
            if (first < 0) first = i;
            ++differing;
        }
    EXPECT_EQ(differing, 0) << "first at (" << first % kW << ", " << first / kW << "): " << std::hex
                            << (first >= 0 ? readBack.bits[first] : 0) << " for "
                            << (first >= 0 ? reference.bits[first] : 0);
}

TEST_F(RealWindows, PaintContextOfAChildStartsClippedToItsUpdateRegionInClientCoordinates) {
    OsHWND parent = Make(200, 150, 200, 160, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN);
    OsHWND child = Make(30, 20, 120, 100, OS_WS_CHILD | OS_WS_VISIBLE, parent);
    ASSERT_NE(child, nullptr);
    OsUpdateWindow(parent);
    OsPumpMessages(0, nullptr);
    std::vector<OsRect> seen;
    Behaviour() = [&](OsHWND h, uint32_t m, OsWPARAM, OsLPARAM, OsLRESULT* r) {
        if (m != OS_WM_PAINT || h != child) return false;
        OsPaintStruct ps;
        OsHDC dc = OsBeginPaint(h, &ps);
        // Starts out empty and is filled by the clip query. The region is deleted and the paint
        // ended whether or not the query succeeded.
        OsHRGN clip = OsCreateRectRgn(0, 0, 0, 0);
        if (dc && OsGetClipRgnDevice(dc, clip)) {
            OsRect rects[8];
            // The returned count may be larger than the array, so the copy is bounded by 8.
            const uint32_t n = OsGetRgnRects(clip, rects, 8);
            seen.assign(rects, rects + std::min<uint32_t>(n, 8));
        }
        OsDeleteRgn(clip);
        OsEndPaint(h, &ps);
        *r = 0;
        return true;
    };
    // The two lie apart and share no rows, so the region keeps exactly these rectangles, the upper
    // one first. A clip reduced to its bounding box would be a single 5, 6, 90, 95.
    const OsRect a{5, 6, 25, 16}, b{60, 70, 90, 95};
    // Drops whatever was still waiting to be painted, so the update region consists of the two
    // rectangles alone.
    OsValidateRect(child, nullptr);
    OsInvalidateRect(child, &a, false);
    OsInvalidateRect(child, &b, false);
    OsUpdateWindow(child);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::memcmp(&seen[0], &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&seen[1], &b, sizeof b), 0);
}

TEST_F(RealWindows, PositionChangingCarriesTheWindowsPlaceForWhatDoesNotChange) {
    OsHWND parent = Make(100, 100, 200, 150, OS_WS_POPUP | OS_WS_VISIBLE);
    OsHWND child = Make(30, 20, 50, 40, OS_WS_CHILD, parent);
    std::vector<OsWindowPos> seen;
    Behaviour() = [&](OsHWND h, uint32_t m, OsWPARAM, OsLPARAM lp, OsLRESULT*) {
        // The record is copied because lp points to it just for the duration of the message.
        // Returning false leaves the default handling in place.
        if (m == OS_WM_WINDOWPOSCHANGING && h == child) seen.push_back(*reinterpret_cast<OsWindowPos*>(lp));
        return false;
    };
    OsShowWindow(child, OS_SW_SHOWNA);
    // The zeros passed with NOMOVE must not appear: the record is to say x = 30. Likewise the next
    // call passes size 0 by 0 with NOSIZE and is to report 70 by 60.
    OsSetWindowPos(child, nullptr, 0, 0, 70, 60, OS_SWP_NOMOVE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
    OsSetWindowPos(child, nullptr, 5, 6, 0, 0, OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
    Behaviour() = nullptr;
    ASSERT_EQ(seen.size(), 3u);
    // Shown in place, sized in place, moved at its size; parent coordinates.
    EXPECT_EQ(seen[0].x, 30);
    EXPECT_EQ(seen[0].y, 20);
    EXPECT_EQ(seen[0].cx, 50);
    EXPECT_EQ(seen[0].cy, 40);
    EXPECT_EQ(seen[1].x, 30);
    EXPECT_EQ(seen[1].cx, 70);
    EXPECT_EQ(seen[2].x, 5);
    EXPECT_EQ(seen[2].cx, 70);
    EXPECT_EQ(seen[2].cy, 60);
}

TEST_F(RealWindows, NewChildGoesOnTopOfItsSiblings) {
    OsHWND parent = Make(0, 0, 100, 100, OS_WS_POPUP);
    OsHWND first = Make(0, 0, 10, 10, OS_WS_CHILD, parent);
    OsHWND second = Make(0, 0, 10, 10, OS_WS_CHILD, parent);
    // OS_GW_CHILD gives the topmost child, which must be the one made last; the earlier one
    // follows it.
    EXPECT_EQ(OsGetWindow(parent, OS_GW_CHILD), second);
    EXPECT_EQ(OsGetWindow(second, OS_GW_HWNDNEXT), first);
}

TEST_F(RealWindows, PumpStopsAtTheQuitRequestAndLeavesItForTheThreadsLoop) {
    OsHWND w = Make(0, 0, 10, 10, OS_WS_POPUP);
    int handled = 0;
    Behaviour() = [&](OsHWND, uint32_t m, OsWPARAM, OsLPARAM, OsLRESULT*) {
        handled += m == OS_WM_USER;
        return false;
    };
    OsPostMessage(w, OS_WM_USER, 0, 0);
    OsPostQuitMessage(7);
    int32_t code = 0;
    OsPumpMessages(0, &code);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(code, 7);
    OsMsg m;
    // The pump reported code 7 but left the request, so this call returns 0 with the same code. It
    // also uses the request up, which lets the pump at the end of the test run normally.
    EXPECT_EQ(OsGetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 7u);

    // Makes the next two posts fail, whether to a window or to a thread. The third gets through,
    // taking handled from 1 to 2.
    OsTestFailPosts(2);
    EXPECT_FALSE(OsPostMessage(w, OS_WM_USER, 0, 0));
    EXPECT_FALSE(OsPostThreadMessage(OsGetCurrentThreadId(), OS_WM_USER, 0, 0));
    EXPECT_TRUE(OsPostMessage(w, OS_WM_USER, 0, 0));
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(handled, 2);
}

} // namespace
