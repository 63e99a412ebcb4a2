// A separate program acting as host: it links only the platform library,
// makes a window of its own, loads the test module by path and has the
// module's panel parented into that window and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/timer.h"
#include "support/host_window.h"
#include "support/window_system.h"

namespace {

using velto::test::HostKeys;
using velto::test::ScreenPixel;

using CreateFn = OsHWND (*)(OsHWND, int32_t, int32_t);
using DetachFn = OsHWND (*)(int32_t, int32_t);
using CountFn = int32_t (*)();
using DestroyFn = void (*)();

TEST(ForeignHost, ModulePanelLivesInTheHostWindowAndComesBackWithItsChildren) {
    OsUseTestClock(true, 1000);
    OsHWND host = velto::test::MakeHostWindow(300, 200, 400, 300, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN);
    ASSERT_NE(host, nullptr);
    std::string bin = VELTO_BIN_DIR;
    std::u16string path = std::u16string(bin.begin(), bin.end()) + u"/embed_module" + OS_LIBRARY_SUFFIX;
    OsModule module = OsLoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr) << bin << "/embed_module";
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
    EXPECT_EQ(ScreenPixel(300 + 40 + 2, 200 + 30 + 2), 0xFF0000FFu);   // panel blue
    EXPECT_EQ(ScreenPixel(300 + 40 + 15, 200 + 30 + 15), 0xFF00FF00u); // windowed child
    EXPECT_EQ(ScreenPixel(300 + 40 + 55, 200 + 30 + 15), 0xFFFF0000u); // windowless child
    EXPECT_EQ(ScreenPixel(300 + 5, 200 + 5), 0xFFFFFFFFu);             // the host's own paint
    std::vector<uint32_t> shot(400 * 300);
    ASSERT_TRUE(OsCaptureWindow(host, shot.data(), 400 * 4));
    EXPECT_EQ(shot[(30 + 15) * 400 + 40 + 15], 0xFF00FF00u);

    // A key the panel does not handle reaches the host with the same parameters.
    EXPECT_EQ(OsGetFocus(), panel);
    HostKeys().clear();
    OsInjectKey('A', true);
    OsInjectKey('Z', true);
    OsPumpMessages(0, nullptr);
    ASSERT_EQ(HostKeys().size(), 1u);
    EXPECT_EQ(HostKeys()[0].Message, OS_WM_KEYDOWN);
    EXPECT_EQ(HostKeys()[0].Key, uintptr_t('Z'));
    // One press; the scan code is the keyboard's (the headless desktop uses the key's code).
    EXPECT_EQ(HostKeys()[0].Flags & 0xFFFF, 1u);
    EXPECT_NE(HostKeys()[0].Flags >> 16, 0u);
    if (velto::test::HasWindowSystemFeature(OS_WSF_SET_DESKTOP))
        EXPECT_EQ(HostKeys()[0].Flags, uintptr_t(1 | ('Z' << 16)));

    // Back into its own form: children kept, the host no longer shows it.
    OsHWND again = detach(600, 500);
    OsPumpMessages(0, nullptr);
    EXPECT_EQ(again, panel);
    EXPECT_NE(OsGetParent(panel), host);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(ScreenPixel(300 + 40 + 15, 200 + 30 + 15), 0xFFFFFFFFu);
    EXPECT_EQ(ScreenPixel(600 + 15, 500 + 15), 0xFF00FF00u);
    destroy();
    EXPECT_FALSE(OsIsWindow(panel));
    OsFreeLibrary(module);
    OsDestroyWindow(host);
    OsUseTestClock(false, 0);
}

} // namespace
