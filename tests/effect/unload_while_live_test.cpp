// A host that frees the plug-in library while an instance's editor is shown
// in the host's window, with the editor's timers running and the mouse over
// it, and then goes on with its own loop: nothing of the library may be left
// registered with the window system (windows, classes, timers, hooks), or
// the host's next message, tick or input calls into unmapped code.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "support/recording_host.h"

// The host here never discards the instance it leaves behind: what the
// instance holds (and what the library's globals held of it) is lost by
// design, not by the plug-in, so the leak check looks away from the
// library's life.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define LEAKS_IGNORED_FROM_HERE __lsan_disable()
#define LEAKS_SEEN_AGAIN __lsan_enable()
#else
#define LEAKS_IGNORED_FROM_HERE
#define LEAKS_SEEN_AGAIN
#endif

namespace {

OsLRESULT VELTO_CALL HostProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) { return OsDefWindowProc(w, m, wp, lp); }

void Pump(int rounds, uint32_t stepMs) {
    for (int i = 0; i < rounds; ++i) {
        OsAdvanceTestClock(stepMs);
        OsPumpMessages(0, nullptr);
    }
}

TEST(UnloadWhileLive, TheHostsLoopRunsOnAfterTheLibraryWentWithItsEditorShown) {
    OsUseTestClock(true, 1000);
    OsWndClass wc{};
    wc.proc = HostProc;
    wc.className = u"VeltoUnloadHost";
    ASSERT_NE(0, OsRegisterClass(&wc));
    OsHWND host = OsCreateWindowEx(0, wc.className, u"host", OS_WS_VISIBLE, 10, 10, 800, 600, nullptr, nullptr);
    ASSERT_NE(nullptr, host);

    LEAKS_IGNORED_FROM_HERE;
    OsModule lib = OsLoadLibrary(u"" VELTO_PLUGIN_PATH_U);
    ASSERT_NE(nullptr, lib);
    auto create = reinterpret_cast<TCreatePlugInstance>(OsGetProcAddress(lib, VP_ENTRY_POINT_NAME));
    ASSERT_NE(nullptr, create);
    velto::test::RecordingHost recorder;
    velto::test::PlugSlots plug{create(recorder.Link(), 1)};
    ASSERT_NE(nullptr, plug.o);
    plug.Message(PM_EDITOR, 0, reinterpret_cast<VpWord>(host));
    const auto editor = reinterpret_cast<OsHWND>(plug.o->EditorWindow);
    ASSERT_TRUE(OsIsWindow(editor)) << "no editor to leave behind";
    ASSERT_EQ(host, OsGetParent(editor));
    // The pointer rests on the editor: hover tracking and the hint timer run,
    // and the animation clock ticks.
    OsRect r;
    OsGetWindowRect(editor, &r);
    for (int i = 0; i < 8; ++i) OsInjectMouseMove(r.left + 20 + i * 7, r.top + 20 + i * 3);
    Pump(30, 16);

    OsFreeLibrary(lib);
    LEAKS_SEEN_AGAIN;

    EXPECT_FALSE(OsIsWindow(editor)) << "the editor outlived its library";
    // The host's loop, its timers' time, input and its window's whole life go on.
    for (int i = 0; i < 8; ++i) OsInjectMouseMove(r.left + 60 - i * 5, r.top + 40 + i * 4);
    OsInjectMouseButton(0, true); // left
    OsInjectMouseButton(0, false);
    Pump(60, 50);
    OsInvalidateRect(host, nullptr, true);
    OsUpdateWindow(host);
    EXPECT_TRUE(OsDestroyWindow(host));
    Pump(5, 16);
    EXPECT_TRUE(OsUnregisterClass(wc.className));
    OsUseTestClock(false, 0);
}

} // namespace
