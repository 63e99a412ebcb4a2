// A separate program acting as host: it links only the platform library,
// makes a window of its own, loads the test module by path and has the
// module's panel parented into that window and back.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/timer.h"

namespace {

std::vector<std::array<uintptr_t, 3>> g_keys;

OsLRESULT VELTO_CALL HostProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_KEYDOWN || m == OS_WM_KEYUP) g_keys.push_back({m, wp, uintptr_t(lp)});
    if (m == OS_WM_PAINT) {
        OsPaintStruct ps;
        OsHDC dc = OsBeginPaint(w, &ps);
        OsRect r{0, 0, 400, 300};
        OsFillSolidRect(dc, &r, 0xFFFFFF);
        OsEndPaint(w, &ps);
        return 0;
    }
    return OsDefWindowProc(w, m, wp, lp);
}

uint32_t Pixel(int32_t x, int32_t y) {
    OsRect r{x, y, x + 1, y + 1};
    uint32_t p = 0;
    OsCaptureScreen(&r, &p, 4);
    return p;
}

using CreateFn = OsHWND (*)(OsHWND, int32_t, int32_t);
using DetachFn = OsHWND (*)(int32_t, int32_t);
using CountFn = int32_t (*)();
using DestroyFn = void (*)();

TEST(ForeignHost, ModulePanelLivesInTheHostWindowAndComesBackWithItsChildren) {
    OsUseTestClock(true, 1000);
    OsWndClass wc{};
    wc.proc = HostProc;
    wc.className = u"HostMainWindow";
    ASSERT_NE(OsRegisterClass(&wc), 0);
    OsHWND host = OsCreateWindowEx(0, u"HostMainWindow", u"Host", OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, 300,
                                   200, 400, 300, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    std::string path = std::string(VELTO_BIN_DIR) + "/embed_module.so";
    OsModule module = OsLoadLibrary(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(module, nullptr) << path;
    auto create = reinterpret_cast<CreateFn>(OsGetProcAddress(module, "EmbedCreate"));
    auto detach = reinterpret_cast<DetachFn>(OsGetProcAddress(module, "EmbedDetach"));
    auto count = reinterpret_cast<CountFn>(OsGetProcAddress(module, "EmbedChildCount"));
    auto destroy = reinterpret_cast<DestroyFn>(OsGetProcAddress(module, "EmbedDestroy"));
    ASSERT_TRUE(create && detach && count && destroy);

    OsHWND panel = create(host, 40, 30);
    ASSERT_NE(panel, nullptr);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(OsGetParent(panel), host);
    // The panel's picture appears inside the host window, its children clipped in.
    EXPECT_EQ(Pixel(300 + 40 + 2, 200 + 30 + 2), 0xFF0000FFu);   // panel blue
    EXPECT_EQ(Pixel(300 + 40 + 15, 200 + 30 + 15), 0xFF00FF00u); // windowed child
    EXPECT_EQ(Pixel(300 + 40 + 55, 200 + 30 + 15), 0xFFFF0000u); // windowless child
    EXPECT_EQ(Pixel(300 + 5, 200 + 5), 0xFFFFFFFFu);             // the host's own paint
    std::vector<uint32_t> shot(400 * 300);
    ASSERT_TRUE(OsCaptureWindow(host, shot.data(), 400 * 4));
    EXPECT_EQ(shot[(30 + 15) * 400 + 40 + 15], 0xFF00FF00u);

    // A key the panel does not handle reaches the host with the same parameters.
    EXPECT_EQ(OsGetFocus(), panel);
    g_keys.clear();
    OsInjectKey('A', true);
    OsInjectKey('Z', true);
    OsPumpMessages(0, nullptr);
    ASSERT_EQ(g_keys.size(), 1u);
    EXPECT_EQ(g_keys[0][0], OS_WM_KEYDOWN);
    EXPECT_EQ(g_keys[0][1], uintptr_t('Z'));
    EXPECT_EQ(g_keys[0][2], uintptr_t(1 | ('Z' << 16)));

    // Back into its own form: children kept, the host no longer shows it.
    OsHWND again = detach(600, 500);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(again, panel);
    EXPECT_NE(OsGetParent(panel), host);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(Pixel(300 + 40 + 15, 200 + 30 + 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(600 + 15, 500 + 15), 0xFF00FF00u);
    destroy();
    EXPECT_FALSE(OsIsWindow(panel));
    OsFreeLibrary(module);
    OsDestroyWindow(host);
    OsUseTestClock(false, 0);
}

} // namespace
