#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "platform/debug.h"
#include "platform/fpu.h"
#include "platform/utf.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace {

struct DebugCapture {
    std::vector<std::string> lines;
    static void VELTO_CALL Hook(void* c, const char16_t* t) {
        static_cast<DebugCapture*>(c)->lines.push_back(os::ToUtf8(t));
    }
    DebugCapture() { OsSetDebugOutputHook(Hook, this, nullptr); }
    ~DebugCapture() { OsSetDebugOutputHook(nullptr, nullptr, nullptr); }
};

int BoundCount() {
    int n = 0;
    auto* slots = reinterpret_cast<void* const*>(&Signal);
    for (int i = 0; i < kSignalEntryCount; ++i) n += slots[i] != nullptr;
    return n;
}

// Installs one fake as "dsp_ippv2" in a folder the registry names.
struct SignalTable : ::testing::Test {
    velto::test::TempDir dir;
    OsFpuStateGuard fpu;
    void SetUp() override {
        velto::test::ResetRegistry();
        ClearFolders();
        UnloadSignalLibrary();
    }
    void TearDown() override {
        UnloadSignalLibrary();
        ClearFolders();
        velto::test::ResetRegistry();
    }
    void Install(const char* variant) {
        std::filesystem::copy_file(std::string(VELTO_FAKES_DIR) + "/fake_signal_" + variant + velto::test::kLib,
                                   velto::test::Native(dir.Path() + "/dsp_ippv2" + velto::test::kLib));
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", dir.Path16());
    }
    int EnvironmentCalls() {
        auto f = reinterpret_cast<int (*)()>(OsGetProcAddress(SignalLibHandle(), "FakeEnvironmentCalls"));
        return f ? f() : -1;
    }
};

TEST_F(SignalTable, NamesAreTheBindingOrderWithItsRepeats) {
    EXPECT_STREQ("ippMalloc", SignalEntryNames[0]);
    EXPECT_STREQ("ippGetLibVersion", SignalEntryNames[6]);
    EXPECT_STREQ("ippsInterleave_16s", SignalEntryNames[7]);
    EXPECT_STREQ("ippsRound_64f", SignalEntryNames[7 + 347 - 1]);
    EXPECT_STREQ("ippiRGBToGray_8u_AC4C1R", SignalEntryNames[354]);
    EXPECT_STREQ("ippiRotateCenter_8u_C4R", SignalEntryNames[423]);
    int repeats = 0;
    for (int i = 0; i < kSignalEntryCount; ++i)
        for (int j = 0; j < i; ++j) repeats += std::string(SignalEntryNames[i]) == SignalEntryNames[j];
    EXPECT_EQ(3, repeats); // ippsCos_64f_A53, ippsFFTInit_R_32f, ippsFFTInit_R_64f
}

TEST_F(SignalTable, CompleteLibraryBindsEverythingAndSetsTheEnvironment) {
    Install("complete");
    DebugCapture debug;
    OsSetX87ControlWord(0x027F);
    EXPECT_TRUE(LoadSignalLibrary());
    EXPECT_TRUE(debug.lines.empty());
    EXPECT_EQ(kSignalEntryCount, BoundCount());
    EXPECT_EQ(1001, EnvironmentCalls()); // each once, with (1, null) and (1)
    EXPECT_EQ(0x033F, OsGetX87ControlWord() & 0x1F3F);
    uint32_t expectedSse = 0x9F80 | (OsHasDenormalsAreZero() ? 0x0040 : 0);
    EXPECT_EQ(expectedSse, OsGetSseControl() & 0xFFC0);

    // Loading twice neither loads again nor reports again.
    OsModule first = SignalLibHandle();
    EXPECT_TRUE(LoadSignalLibrary());
    EXPECT_EQ(first, SignalLibHandle());
    EXPECT_EQ(1001, EnvironmentCalls());
}

TEST_F(SignalTable, LegacyNameBindsWithoutAMessage) {
    Install("legacy_zero");
    DebugCapture debug;
    EXPECT_TRUE(LoadSignalLibrary());
    EXPECT_TRUE(debug.lines.empty());
    EXPECT_EQ(OsGetProcAddress(SignalLibHandle(), "legacy90ippsZero_8u"), reinterpret_cast<void*>(Signal.ippsZero_8u));
}

TEST_F(SignalTable, MissingEntryIsReportedOnceAndBindingGoesOn) {
    Install("no_copy64s");
    DebugCapture debug;
    EXPECT_FALSE(LoadSignalLibrary());
    ASSERT_EQ(1u, debug.lines.size());
    EXPECT_EQ("IPP function not found: ippsCopy_64s", debug.lines[0]);
    EXPECT_EQ(nullptr, Signal.ippsCopy_64s);
    EXPECT_NE(nullptr, Signal.ippsMove_8u); // the next name was still bound
    EXPECT_EQ(kSignalEntryCount - 1, BoundCount());
    // A second call repeats the first verdict instead of claiming success.
    EXPECT_FALSE(LoadSignalLibrary());
    EXPECT_EQ(1u, debug.lines.size());
}

TEST_F(SignalTable, MissingEnvironmentEntriesAreNotCalled) {
    Install("no_env");
    DebugCapture debug;
    EXPECT_FALSE(LoadSignalLibrary());
    EXPECT_EQ(3u, debug.lines.size()); // FTZ, DAZ and ippsCopy_64s
    EXPECT_EQ(nullptr, Signal.ippSetFlushToZero);
    EXPECT_EQ(0, EnvironmentCalls());
}

TEST_F(SignalTable, MissingLibraryLeavesAnEmptyTableAndStaysFailed) {
    DebugCapture debug;
    EXPECT_FALSE(LoadSignalLibraryNamed(velto::test::Lib(u"no_such_signal_library").c_str()));
    EXPECT_EQ(0, BoundCount());
    EXPECT_EQ(nullptr, SignalLibHandle());
    EXPECT_TRUE(debug.lines.empty());
    Install("complete");
    EXPECT_FALSE(LoadSignalLibrary()); // the first verdict stands until unload
    EXPECT_EQ(nullptr, SignalLibHandle());
}

TEST_F(SignalTable, UnloadClearsEveryEntry) {
    Install("complete");
    ASSERT_TRUE(LoadSignalLibrary());
    UnloadSignalLibrary();
    EXPECT_EQ(0, BoundCount());
    EXPECT_EQ(nullptr, SignalLibHandle());
}

} // namespace
