// A separate program acting as host: it links only the platform library,
// loads the editor module by path and shows the editor's panel in its own
// windows, one after the other, then takes it back; keys the editor does
// not consume come to the host window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/registry.h"
#include "platform/timer.h"
#include "support/host_window.h"

namespace {

using velto::test::HostKeys;
using velto::test::ScreenPixel;
template <typename F> F Get(OsModule m, const char* name) { return reinterpret_cast<F>(OsGetProcAddress(m, name)); }

TEST(EditorHost, PanelShowsInHostWindowAThenBThenReturnsToItsFormWithTheSameWindow) {
    OsUseTestClock(true, 1000);
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
    OsRegUseMemoryStore(OS_HKEY_LOCAL_MACHINE);
    auto make = [](int32_t x) {
        return velto::test::MakeHostWindow(x, 200, 400, 300, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN);
    };
    OsHWND a = make(100), b = make(600);
    ASSERT_TRUE(a && b);
    std::string bin = VELTO_BIN_DIR;
    std::u16string path = std::u16string(bin.begin(), bin.end()) + u"/editor_module" + OS_LIBRARY_SUFFIX;
    OsModule module = OsLoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr) << bin << "/editor_module";
    auto create = Get<void (*)()>(module, "EditorCreate");
    auto show = Get<OsHWND (*)(OsHWND)>(module, "EditorShow");
    auto hide = Get<OsHWND (*)()>(module, "EditorHide");
    auto formWindow = Get<OsHWND (*)()>(module, "EditorFormWindow");
    auto keys = Get<int32_t (*)()>(module, "EditorKeys");
    auto destroy = Get<void (*)()>(module, "EditorDestroy");
    ASSERT_TRUE(create && show && hide && formWindow && keys && destroy);
    create();

    OsHWND panel = show(a);
    velto::test::DispatchWaiting();
    EXPECT_EQ(OsGetParent(panel), a);
    EXPECT_TRUE(OsIsWindowVisible(panel));
    EXPECT_EQ(ScreenPixel(100 + 20, 200 + 20), 0xFF00FF00u) << "the panel paints inside A";

    EXPECT_EQ(show(b), panel) << "the same window moves";
    velto::test::DispatchWaiting();
    EXPECT_EQ(OsGetParent(panel), b);
    EXPECT_TRUE(OsIsWindowVisible(panel));
    EXPECT_EQ(ScreenPixel(600 + 20, 200 + 20), 0xFF00FF00u) << "and paints inside B";
    EXPECT_EQ(ScreenPixel(100 + 20, 200 + 20), 0xFFFFFFFFu) << "A shows its own background again";

    // Keys: the editor's own 'A' stays there, 'B' reaches the host window.
    ASSERT_EQ(OsGetFocus(), panel);
    for (uint32_t k : {uint32_t('A'), uint32_t('B')}) {
        OsInjectKey(k, true);
        OsInjectKey(k, false);
    }
    velto::test::DispatchWaiting();
    EXPECT_EQ(keys(), 2);
    std::vector<uintptr_t> downs;
    for (const velto::test::HostKey& k : HostKeys())
        if (k.Message == OS_WM_KEYDOWN) downs.push_back(k.Key);
    EXPECT_EQ(downs, std::vector<uintptr_t>{'B'});

    EXPECT_EQ(hide(), panel) << "the reported window is still the panel's";
    velto::test::DispatchWaiting();
    EXPECT_EQ(OsGetParent(panel), formWindow());
    EXPECT_FALSE(OsIsChild(b, panel));

    destroy();
    OsFreeLibrary(module);
    OsDestroyWindow(a);
    OsDestroyWindow(b);
    OsUseTestClock(false, 0);
}

} // namespace
