#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/debug.h"
#include "platform/fpu.h"
#include "platform/library.h"
#include "platform/utf.h"
#include "support/temp_dir.h"

namespace {

using velto::test::Lib;
using velto::test::Native;

struct BoxTexts {
    std::vector<std::u16string> texts;
    static void VELTO_CALL Hook(void* c, const char16_t* text, const char16_t*, uint32_t) {
        static_cast<BoxTexts*>(c)->texts.push_back(text);
    }
};

struct DebugLines {
    std::vector<std::u16string> lines;
    static void VELTO_CALL Hook(void* c, const char16_t* text) { static_cast<DebugLines*>(c)->lines.push_back(text); }
};

TEST(ModuleFileName, CutPathIsReportedAsInsufficientBuffer) {
    OsSetProgramPathOverride(u"/opt/host/bin/host-program");
    char16_t small[8];
    EXPECT_EQ(8u, OsGetModuleFileName(nullptr, small, 8));
    EXPECT_EQ(OS_ERROR_INSUFFICIENT_BUFFER, OsGetLastError());
    EXPECT_EQ(0, small[7]);
    char16_t big[64];
    EXPECT_EQ(26u, OsGetModuleFileName(nullptr, big, 64));
    EXPECT_EQ(OS_ERROR_SUCCESS, OsGetLastError());
    EXPECT_EQ(std::u16string(u"/opt/host/bin/host-program"), big);
    OsSetProgramPathOverride(nullptr);
    EXPECT_GT(OsGetModuleFileName(nullptr, big, 64), 0u);
    EXPECT_NE(std::u16string(u"/opt/host/bin/host-program"), big);
}

TEST(LoadLibrary, ExtraSearchFolderIsTriedFirstForBareNames) {
    velto::test::TempDir dir;
    std::string source = std::string(VELTO_BIN_DIR) + "/" + Lib("dsp_ippv2");
    std::filesystem::copy_file(source, Native(dir.Path() + "/" + Lib("copy_of_signal")));
    const std::u16string bare = Lib(u"copy_of_signal");
    OsSetErrorMode(OS_SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(nullptr, OsLoadLibrary(bare.c_str()));
    EXPECT_EQ(OS_ERROR_MOD_NOT_FOUND, OsGetLastError());
    OsSetDllDirectory(dir.Path16().c_str());
    OsModule m = OsLoadLibrary(bare.c_str());
    ASSERT_NE(nullptr, m);
    EXPECT_NE(nullptr, OsGetProcAddress(m, "ippGetLibVersion"));
    EXPECT_EQ(nullptr, OsGetProcAddress(m, "noSuchEntry"));
    EXPECT_EQ(OS_ERROR_PROC_NOT_FOUND, OsGetLastError());
    char16_t path[1024];
    uint32_t n = OsGetModuleFileName(m, path, 1024);
    EXPECT_EQ(Native(dir.Path() + "/" + Lib("copy_of_signal")), os::ToUtf8(std::u16string(path, n)));
    OsFreeLibrary(m);
    OsSetDllDirectory(nullptr);
    EXPECT_EQ(1u, OsGetDllDirectory(0, nullptr));
    OsSetErrorMode(0);
}

TEST(LoadLibrary, FailureShowsAnErrorBoxOnlyOutsideTheQuietMode) {
    BoxTexts boxes;
    OsSetMessageBoxHook(BoxTexts::Hook, &boxes, nullptr);
    const std::u16string missing = Lib(u"/nonexistent/x");
#if defined(_WIN32)
    // The system's loader shows its own boxes, not through the hook.
    const size_t shown = 0;
#else
    const size_t shown = 1;
#endif
    OsSetErrorMode(0);
    EXPECT_EQ(nullptr, OsLoadLibrary(missing.c_str()));
    EXPECT_EQ(OS_ERROR_MOD_NOT_FOUND, OsGetLastError());
    EXPECT_EQ(shown, boxes.texts.size());
    OsSetErrorMode(OS_SEM_NOOPENFILEERRORBOX);
    EXPECT_EQ(nullptr, OsLoadLibrary(missing.c_str()));
    EXPECT_EQ(shown, boxes.texts.size());
    OsSetErrorMode(0);
    OsSetMessageBoxHook(nullptr, nullptr, nullptr);
}

#if !defined(_WIN32)
// The system loader maps a shared object's segments without checking the
// file's length; a cut copy used to kill the process (SIGBUS) inside it.
TEST(LoadLibrary, ACutOrForeignSharedObjectIsRefusedInOneLineBeforeTheLoaderSeesIt) {
    velto::test::TempDir dir;
    std::ifstream in(std::string(VELTO_BIN_DIR) + "/" + Lib("dsp_ippv2"), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 65536u);
    std::string foreign = whole;
    foreign[18] = 0x28, foreign[19] = 0; // e_machine: another processor
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"empty", "", false},
        {"junk", "this is not a library at all\n", false},
        {"header", whole.substr(0, 64), false},
        {"first4k", whole.substr(0, 4096), false},
        {"half", whole.substr(0, whole.size() / 2), false},
        {"lastbytemissing", whole.substr(0, whole.size() - 1), false},
        {"foreign", foreign, false},
        {"whole", whole, true},
    };
    DebugLines debug;
    OsSetDebugOutputHook(DebugLines::Hook, &debug, nullptr);
    OsSetErrorMode(OS_SEM_NOOPENFILEERRORBOX);
    for (const auto& c : cases) {
        const std::string path = dir.Path() + "/" + c.name + ".so";
        std::ofstream(path, std::ios::binary) << c.bytes;
        debug.lines.clear();
        OsModule m = OsLoadLibrary(os::ToUtf16(path).c_str());
        EXPECT_EQ(c.loads, m != nullptr) << c.name;
        if (m) {
            OsFreeLibrary(m);
            continue;
        }
        EXPECT_EQ(OS_ERROR_BAD_EXE_FORMAT, OsGetLastError()) << c.name;
        ASSERT_EQ(1u, debug.lines.size()) << c.name;
        EXPECT_NE(std::u16string::npos, debug.lines[0].find(os::ToUtf16(path + ": not a complete shared library")))
            << os::ToUtf8(debug.lines[0]);
    }
    OsSetErrorMode(0);
    OsSetDebugOutputHook(nullptr, nullptr, nullptr);
}
#endif

TEST(FileAttributes, DirectoriesAreNotFiles) {
    velto::test::TempDir dir;
    EXPECT_EQ(OS_FILE_ATTRIBUTE_DIRECTORY, OsGetFileAttributes(dir.Path16().c_str()));
    EXPECT_EQ(OS_INVALID_FILE_ATTRIBUTES, OsGetFileAttributes(Native(dir.Path16() + u"/none").c_str()));
    EXPECT_EQ(OS_INVALID_FILE_ATTRIBUTES, OsGetFileAttributes(nullptr));
}

TEST(DebugOutput, HookCapturesAndStderrOtherwise) {
    DebugLines debug;
    OsSetDebugOutputHook(DebugLines::Hook, &debug, nullptr);
    OsOutputDebugString(u"one");
    OsOutputDebugString(nullptr);
    OsSetDebugOutputHook(nullptr, nullptr, nullptr);
    ASSERT_EQ(2u, debug.lines.size());
    EXPECT_EQ(u"one", debug.lines[0]);
    EXPECT_EQ(u"", debug.lines[1]);
    testing::internal::CaptureStderr();
    OsOutputDebugString(u"two");
#if defined(_WIN32)
    // The system's debugger channel, not stderr.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
#else
    EXPECT_EQ("[debug] two\n", testing::internal::GetCapturedStderr());
#endif
}

TEST(FpuControl, GuardRestoresBothWords) {
    uint16_t x87 = OsGetX87ControlWord();
    uint32_t sse = OsGetSseControl();
    {
        OsFpuStateGuard guard;
        OsSetX87ControlWord(0x027F);
        OsSetSseControl(0x9FC0 & (OsHasDenormalsAreZero() ? 0xFFFF : ~0x40u));
        EXPECT_EQ(0x027F, OsGetX87ControlWord());
    }
    EXPECT_EQ(x87, OsGetX87ControlWord());
    EXPECT_EQ(sse, OsGetSseControl());
}

TEST(Utf, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(u"a\uFFFDb", os::ToUtf16("a\xC3"
                                       "b"));
    EXPECT_EQ(u"\uFFFD", os::ToUtf16("\xED\xA0\x80").substr(0, 1)); // encoded surrogate
    EXPECT_EQ(u"\U0001F600", os::ToUtf16("\xF0\x9F\x98\x80"));
    EXPECT_EQ("\xF0\x9F\x98\x80", os::ToUtf8(u"\U0001F600"));
    EXPECT_EQ("\xEF\xBF\xBD", os::ToUtf8(std::u16string(1, char16_t(0xD800))));
    EXPECT_EQ(u"", os::FromHostText(nullptr));
}

} // namespace
