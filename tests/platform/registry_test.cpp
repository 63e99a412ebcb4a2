#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/temp_dir.h"

namespace {

std::u16string ReadString(OsRegRoot root, const char16_t* key, const char16_t* name) {
    OsHKey k = nullptr;
    if (OsRegOpenKeyRead(root, key, &k) != OS_ERROR_SUCCESS) return u"<no key>";
    char16_t buf[256] = {};
    uint32_t size = sizeof buf - 2, type = 0;
    int32_t rc = OsRegQueryValue(k, name, &type, buf, &size);
    OsRegCloseKey(k);
    if (rc != OS_ERROR_SUCCESS) return u"<no value>";
    if (type != OS_REG_SZ) return u"<not a string>";
    return std::u16string(buf);
}

struct Registry : ::testing::Test {
    void SetUp() override { OsRegUseMemoryStore(OS_HKEY_CURRENT_USER); }
    int32_t Import(const std::string& text) {
        return OsRegImportText(OS_HKEY_CURRENT_USER, text.data(), text.size(), "test.reg");
    }
};

TEST_F(Registry, ExportTextValuesOfEveryKindReadBack) {
    EXPECT_EQ(0, Import("Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Corvane\\Shared\\Paths]\r\n"
                        "\"Shared DLLs\"=\"C:\\\\Dlls\\\\\"\r\n"
                        "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                        "\"Main PPI\"=dword:00000090\r\n"
                        "\"Bin\"=hex:01,02,\\\r\n  03\r\n"
                        "@=\"default\"\r\n"));
    EXPECT_EQ(u"C:\\Dlls\\", ReadString(OS_HKEY_CURRENT_USER, u"software\\CORVANE\\shared\\paths", u"Shared DLLs"));
    EXPECT_EQ(u"say \"hi\"", ReadString(OS_HKEY_CURRENT_USER, u"Software\\Corvane\\Shared\\Paths", u"Quote"));
    EXPECT_EQ(u"default", ReadString(OS_HKEY_CURRENT_USER, u"Software\\Corvane\\Shared\\Paths", nullptr));

    OsHKey k = nullptr;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"Software\\Corvane\\Shared\\Paths", &k));
    uint32_t dw = 0, size = 4, type = 0;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegQueryValue(k, u"Main PPI", &type, &dw, &size));
    EXPECT_EQ(OS_REG_DWORD, type);
    EXPECT_EQ(0x90u, dw);
    uint8_t bin[8] = {};
    size = 2;
    EXPECT_EQ(OS_ERROR_MORE_DATA, OsRegQueryValue(k, u"Bin", &type, bin, &size));
    EXPECT_EQ(3u, size);
    size = sizeof bin;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegQueryValue(k, u"Bin", &type, bin, &size));
    EXPECT_EQ(OS_REG_BINARY, type);
    EXPECT_EQ(3, bin[2]);

    std::vector<std::u16string> names;
    for (uint32_t i = 0; i < 5; ++i) {
        char16_t name[64];
        uint32_t chars = 64;
        ASSERT_EQ(OS_ERROR_SUCCESS, OsRegEnumValue(k, i, name, &chars, &type, nullptr, nullptr));
        EXPECT_EQ(std::char_traits<char16_t>::length(name), chars);
        names.push_back(name);
    }
#if defined(_WIN32)
    // The system's registry chooses the order.
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), u"Shared DLLs"));
#else
    // Enumeration follows the stored order.
    EXPECT_EQ(u"Shared DLLs", names[0]);
#endif
    char16_t name[64];
    uint32_t chars = 64;
    EXPECT_EQ(OS_ERROR_NO_MORE_ITEMS, OsRegEnumValue(k, 5, name, &chars, &type, nullptr, nullptr));
    OsRegCloseKey(k);
}

TEST_F(Registry, MalformedLinesAreCountedAndTheRestKept) {
    struct Case {
        const char* line;
    } cases[] = {
        {"\"Unterminated=\"x\""},       {"\"Name\"=dword:xyz"}, {"\"Name\"=hex:0g"},     {"\"Name\"=wat"},
        {"[HKEY_CURRENT_USER\\Broken"}, {"\"NoEquals\" \"x\""}, {"\"Name\"=hex(zz):00"},
    };
    for (const auto& c : cases) {
        OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
        std::string text = std::string("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n") +
                           "\"Before\"=\"1\"\n" + c.line + "\n[HKEY_CURRENT_USER\\K]\n\"After\"=\"2\"\n";
        testing::internal::CaptureStderr();
        EXPECT_EQ(1, Import(text)) << c.line;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find("test.reg line 4")) << err;
        EXPECT_EQ(u"1", ReadString(OS_HKEY_CURRENT_USER, u"K", u"Before")) << c.line;
        EXPECT_EQ(u"2", ReadString(OS_HKEY_CURRENT_USER, u"K", u"After")) << c.line;
    }
}

TEST_F(Registry, KeysOfTheOtherRootAreRefused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(2, Import("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"V\"=\"1\"\n"));
    testing::internal::GetCapturedStderr();
    OsHKey k = nullptr;
    EXPECT_EQ(OS_ERROR_FILE_NOT_FOUND, OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"K", &k));
}

#if !defined(_WIN32)
// File-backed stores are the headless backend's; on Windows the system
// keeps the registry.
// The installed-fonts key is filled from fontconfig only when a call reaches
// it; a value written there first must not stop the installed faces from
// being listed beside it.
TEST_F(Registry, InstalledFontsKeyIsFilledOnFirstReachNotLostToAnEarlierWrite) {
    velto::test::TempDir dir;
    const std::string path = dir.Path() + "/machine.reg";
    std::ofstream(path) << "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"V\"=\"1\"\n";
    ASSERT_EQ(0, OsRegLoadFile(OS_HKEY_LOCAL_MACHINE, path.c_str()));
    EXPECT_EQ(u"1", ReadString(OS_HKEY_LOCAL_MACHINE, u"Software\\Other", u"V"));
    const char16_t file[] = u"extra.ttf";
    const char16_t* key = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\";
    ASSERT_EQ(OS_ERROR_SUCCESS,
              OsRegSetValue(OS_HKEY_LOCAL_MACHINE, key, u"Extra (TrueType)", OS_REG_SZ, file, sizeof file));
    OsHKey k = nullptr;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegOpenKeyRead(OS_HKEY_LOCAL_MACHINE, key, &k));
    uint32_t values = 0;
    bool extra = false;
    for (;; ++values) {
        char16_t name[512];
        uint32_t chars = 512, type = 0;
        if (OsRegEnumValue(k, values, name, &chars, &type, nullptr, nullptr) != OS_ERROR_SUCCESS) break;
        extra = extra || std::u16string(name) == u"Extra (TrueType)";
    }
    OsRegCloseKey(k);
    EXPECT_TRUE(extra);
    EXPECT_GT(values, 1u); // the build machine has fonts (the bootstrap installs some)
    OsRegUseMemoryStore(OS_HKEY_LOCAL_MACHINE);
}

TEST_F(Registry, FileStoreRoundTripsThroughFlush) {
    velto::test::TempDir dir;
    std::string path = dir.Path() + "/sub/user.reg";
    OsRegLoadFile(OS_HKEY_CURRENT_USER, path.c_str());
    const char16_t value[] = u"C:\\x\\";
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegSetValue(OS_HKEY_CURRENT_USER, u"A\\B", u"S", OS_REG_SZ, value, sizeof value));
    uint32_t dw = 7;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegSetValue(OS_HKEY_CURRENT_USER, u"A\\B", u"D", OS_REG_DWORD, &dw, 4));
    const uint8_t odd[] = {'a', 0, 'b'}; // a string without terminator survives as bytes
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegSetValue(OS_HKEY_CURRENT_USER, u"A\\B", u"Odd", OS_REG_SZ, odd, 3));
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegFlush(OS_HKEY_CURRENT_USER));

    EXPECT_EQ(0, OsRegLoadFile(OS_HKEY_CURRENT_USER, path.c_str()));
    EXPECT_EQ(u"C:\\x\\", ReadString(OS_HKEY_CURRENT_USER, u"A\\B", u"S"));
    OsHKey k = nullptr;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"A\\B", &k));
    uint8_t buf[8];
    uint32_t size = sizeof buf, type = 0;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegQueryValue(k, u"Odd", &type, buf, &size));
    EXPECT_EQ(OS_REG_SZ, type);
    EXPECT_EQ(3u, size);
    OsRegCloseKey(k);
}
#endif

TEST_F(Registry, HandleOutlivingAStoreSwapReadsNothing) {
    Import("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n");
    OsHKey k = nullptr;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"K", &k));
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
    uint32_t size = 0, type = 0;
    int32_t rc = OsRegQueryValue(k, u"V", &type, nullptr, &size);
#if defined(_WIN32)
    EXPECT_EQ(1018, rc); // the system's "key deleted"
#else
    EXPECT_EQ(OS_ERROR_INVALID_HANDLE, rc);
#endif
    OsRegCloseKey(k);
}

} // namespace
