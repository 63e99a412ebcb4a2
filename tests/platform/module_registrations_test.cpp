// OsRemoveModuleRegistrations: a library's windows, classes, timers and
// hooks go at its unload; the program's own stay.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/library.h"
#include "support/wm_fixture.h"

namespace {

using namespace wmtest;

class ModuleRegistrations : public WindowTest {};

TEST_F(ModuleRegistrations, EverythingPointingIntoTheLibraryGoesAndTheProgramsOwnStays) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_PROCESS_WIDE);
    OsHWND own = Make(nullptr, 100, 100, 300, 200, OS_WS_VISIBLE);
    ASSERT_NE(nullptr, own);
    OsModule lib = OsLoadLibrary(u"" VELTO_REGISTERING_MODULE_U);
    ASSERT_NE(nullptr, lib);
    auto registerAll = reinterpret_cast<OsHWND (*)(OsHWND)>(OsGetProcAddress(lib, "RegisterEverything"));
    auto removeAll = reinterpret_cast<int32_t (*)()>(OsGetProcAddress(lib, "RemoveEverything"));
    auto calls = reinterpret_cast<int (*)()>(OsGetProcAddress(lib, "CallsSoFar"));
    auto className = static_cast<const char16_t*>(OsGetProcAddress(lib, "kRegisteringClass"));
    ASSERT_TRUE(registerAll && removeAll && calls && className);
    OsHWND theirs = registerAll(own);
    ASSERT_NE(nullptr, theirs);
    // Each registration is live: the timers tick, the hook sees the mouse.
    OsInjectMouseMove(120, 120);
    PassTime(25);
    ASSERT_GT(calls(), 0);

    // The window, the class, two timers, the hook and the timer-queue timer.
    EXPECT_EQ(6, removeAll());
    EXPECT_FALSE(OsIsWindow(theirs));
    OsWndClass wc;
    EXPECT_FALSE(OsGetClassInfo(className, &wc));
    const int before = calls();
    OsInjectMouseMove(130, 125);
    PassTime(50);
    EXPECT_EQ(before, calls()) << "something of the library was still called";
    EXPECT_TRUE(OsIsWindow(own));
    EXPECT_TRUE(OsGetClassInfo(kClass, &wc));
    EXPECT_EQ(0, removeAll()); // nothing left
    OsFreeLibrary(lib);
}

} // namespace
