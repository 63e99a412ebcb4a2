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

namespace {

std::vector<uint32_t> g_keys;

OsLRESULT VELTO_CALL HostProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    if (m == OS_WM_KEYDOWN) g_keys.push_back(uint32_t(wp));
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

void Pump() {
    OsMsg m;
    while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE)) {
        OsTranslateMessage(&m);
        OsDispatchMessage(&m);
    }
}

template <typename F> F Get(OsModule m, const char* name) { return reinterpret_cast<F>(OsGetProcAddress(m, name)); }

TEST(EditorHost, PanelShowsInHostWindowAThenBThenReturnsToItsFormWithTheSameWindow) {
    OsUseTestClock(true, 1000);
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
    OsRegUseMemoryStore(OS_HKEY_LOCAL_MACHINE);
    OsWndClass wc{};
    wc.proc = HostProc;
    wc.className = u"EditorHostWindow";
    ASSERT_NE(OsRegisterClass(&wc), 0);
    auto make = [](int32_t x) {
        return OsCreateWindowEx(0, u"EditorHostWindow", u"Host", OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN, x,
                                200, 400, 300, nullptr, nullptr);
    };
    OsHWND a = make(100), b = make(600);
    ASSERT_TRUE(a && b);
    std::string path = std::string(VELTO_BIN_DIR) + "/editor_module.so";
    OsModule module = OsLoadLibrary(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(module, nullptr) << path;
    auto create = Get<void (*)()>(module, "EditorCreate");
    auto show = Get<OsHWND (*)(OsHWND)>(module, "EditorShow");
    auto hide = Get<OsHWND (*)()>(module, "EditorHide");
    auto formWindow = Get<OsHWND (*)()>(module, "EditorFormWindow");
    auto keys = Get<int32_t (*)()>(module, "EditorKeys");
    auto destroy = Get<void (*)()>(module, "EditorDestroy");
    ASSERT_TRUE(create && show && hide && formWindow && keys && destroy);
    create();

    OsHWND panel = show(a);
    Pump();
    EXPECT_EQ(OsGetParent(panel), a);
    EXPECT_TRUE(OsIsWindowVisible(panel));
    EXPECT_EQ(Pixel(100 + 20, 200 + 20), 0xFF00FF00u) << "the panel paints inside A";

    EXPECT_EQ(show(b), panel) << "the same window moves";
    Pump();
    EXPECT_EQ(OsGetParent(panel), b);
    EXPECT_TRUE(OsIsWindowVisible(panel));
    EXPECT_EQ(Pixel(600 + 20, 200 + 20), 0xFF00FF00u) << "and paints inside B";
    EXPECT_EQ(Pixel(100 + 20, 200 + 20), 0xFFFFFFFFu) << "A shows its own background again";

    // Keys: the editor's own 'A' stays there, 'B' reaches the host window.
    ASSERT_EQ(OsGetFocus(), panel);
    for (uint32_t k : {uint32_t('A'), uint32_t('B')}) {
        OsInjectKey(k, true);
        OsInjectKey(k, false);
    }
    Pump();
    EXPECT_EQ(keys(), 2);
    ASSERT_EQ(g_keys.size(), 1u);
    EXPECT_EQ(g_keys[0], uint32_t('B'));

    EXPECT_EQ(hide(), panel) << "the reported window is still the panel's";
    Pump();
    EXPECT_EQ(OsGetParent(panel), formWindow());
    EXPECT_FALSE(OsIsChild(b, panel));

    destroy();
    OsFreeLibrary(module);
    OsDestroyWindow(a);
    OsDestroyWindow(b);
    OsUseTestClock(false, 0);
}

} // namespace
