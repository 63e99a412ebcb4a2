// Loads the plug-in library by path, as a host does, and watches its
// load-time steps through the debugger output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/debug.h"
#include "platform/library.h"
#include "platform/utf.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace {

struct Lines {
    std::vector<std::string> lines;
    static void VELTO_CALL Hook(void* c, const char16_t* t) { static_cast<Lines*>(c)->lines.push_back(os::ToUtf8(t)); }
};

// The plug-in and a signal library copied into one folder.
OsModule LoadBeside(velto::test::TempDir& dir, const char* signal, Lines& out) {
    using velto::test::kLib;
    using velto::test::Native;
    std::filesystem::copy_file(VELTO_PLUGIN_PATH, Native(dir.Path() + "/VeltoPlug" + kLib));
    if (signal)
        std::filesystem::copy_file(std::string(VELTO_FAKES_DIR) + "/" + signal + kLib,
                                   Native(dir.Path() + "/dsp_ippv2" + kLib));
    velto::test::ResetRegistry();
    velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", dir.Path16());
    OsSetDebugOutputHook(Lines::Hook, &out, nullptr);
    OsModule m = OsLoadLibrary(velto::test::Native(dir.Path16() + u"/VeltoPlug" + velto::test::kLib16).c_str());
    OsSetDebugOutputHook(nullptr, nullptr, nullptr);
    return m;
}

TEST(LibraryLoad, LacksAreReportedOneLineEachAndTheLibraryLoads) {
    velto::test::TempDir dir;
    Lines out;
    OsModule m = LoadBeside(dir, "fake_signal_no_copy64s", out);
    ASSERT_NE(nullptr, m);
    int missing = 0;
    for (const auto& l : out.lines) missing += l.rfind("IPP function not found: ", 0) == 0;
    EXPECT_EQ(1, missing);
    EXPECT_NE(out.lines.end(), std::find(out.lines.begin(), out.lines.end(), "IPP function not found: ippsCopy_64s"));
    ASSERT_FALSE(out.lines.empty());
    EXPECT_NE(std::string::npos, out.lines.back().find("423 of 424 entries bound")) << out.lines.back();
    EXPECT_NE(std::string::npos,
              out.lines.back().find(velto::test::Native(dir.Path() + "/dsp_ippv2" + velto::test::kLib)))
        << out.lines.back();
    OsFreeLibrary(m);
}

TEST(LibraryLoad, ExportsNothingButTheEntryPoint) {
    velto::test::TempDir dir;
    Lines out;
    OsModule m = LoadBeside(dir, "fake_signal_no_copy64s", out);
    ASSERT_NE(nullptr, m);
    for (const char* hidden : {"LoadSignalLibrary", "_Z17LoadSignalLibraryv", "Signal", "RunLoadSequence",
                               "_Z15RunLoadSequencev", "ippsCopy_64s"})
        EXPECT_EQ(nullptr, OsGetProcAddress(m, hidden)) << hidden;
    OsFreeLibrary(m);
}

} // namespace
