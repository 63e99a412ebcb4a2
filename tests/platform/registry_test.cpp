#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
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

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n";

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

std::string KeyPath(size_t levels, size_t nameChars) {
    std::string path = "HKEY_CURRENT_USER";
    for (size_t i = 0; i < levels; ++i) path += "\\" + std::string(nameChars, 'k');
    return path;
}

TEST_F(Registry, KeysDeeperOrLongerThanTheSystemAllowsAreRefusedWithOneWarning) {
    struct Case {
        size_t levels, nameChars;
        bool taken;
    } cases[] = {{512, 1, true}, {513, 1, false}, {1, 255, true}, {1, 256, false}, {100000, 1, false}};
    for (const auto& c : cases) {
        OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
        const std::string text = std::string(kHeader) + "[" + KeyPath(c.levels, c.nameChars) +
                                 "]\n\"V\"=\"1\"\n\"W\"=\"2\"\n[HKEY_CURRENT_USER\\After]\n\"V\"=\"3\"\n";
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.taken ? 0 : 1, Import(text)) << c.levels << " x " << c.nameChars;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.taken ? 0u : 1u, Lines(err)) << err;
        std::u16string sub;
        for (size_t i = 0; i < c.levels; ++i) sub += (i ? u"\\" : u"") + std::u16string(c.nameChars, u'k');
        EXPECT_EQ(c.taken ? u"2" : u"<no key>", ReadString(OS_HKEY_CURRENT_USER, sub.c_str(), u"W"));
        EXPECT_EQ(u"3", ReadString(OS_HKEY_CURRENT_USER, u"After", u"V"));
    }
#if !defined(_WIN32)
    // The write side keeps to the same limits (on Windows the system's own).
    const std::u16string tooLong(256, u'x');
    uint32_t dw = 1;
    EXPECT_EQ(OS_ERROR_INVALID_PARAMETER,
              OsRegSetValue(OS_HKEY_CURRENT_USER, tooLong.c_str(), u"D", OS_REG_DWORD, &dw, 4));
#endif
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER); // frees whatever was built
}

TEST_F(Registry, AFileWithoutTheHeaderLineIsRefusedWhole) {
    struct Case {
        const char* text;
        bool taken;
    } cases[] = {
        {"junk\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n", false},
        {"[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n", false},
        {"; a comment\nWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n", false},
        {"Windows Registry Editor Version 4.00\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n", false},
        {"\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\K]\r\n\"V\"=\"1\"\r\n", true},
        {"\n\nREGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n", true},
    };
    for (const auto& c : cases) {
        OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.taken ? 0 : 1, Import(c.text)) << c.text;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.taken ? u"1" : u"<no key>", ReadString(OS_HKEY_CURRENT_USER, u"K", u"V")) << c.text;
        if (!c.taken) {
            EXPECT_EQ(1u, Lines(err)) << err;
            EXPECT_NE(std::string::npos, err.find("test.reg")) << err;
            EXPECT_NE(std::string::npos, err.find("header")) << err;
        }
    }
}

TEST_F(Registry, ThousandsOfBadLinesGiveTheFirstFewWarningsAndACount) {
    std::string text = std::string(kHeader) + "[HKEY_CURRENT_USER\\K]\n";
    for (int i = 0; i < 5000; ++i) text += "\"Bad\"=wat\n";
    text += "\"Good\"=\"1\"\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(5000, Import(text));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(11u, Lines(err)) << err.substr(0, 2000);
    EXPECT_NE(std::string::npos, err.find("4990 more malformed lines"))
        << err.substr(err.size() > 300 ? err.size() - 300 : 0);
    EXPECT_EQ(u"1", ReadString(OS_HKEY_CURRENT_USER, u"K", u"Good"));
}

// Far more values in one key than any settings file holds; the import is
// linear (the speed itself is measured in bench/registry_bench.cpp), and
// enumeration keeps the stored order through deletions and re-sets.
TEST_F(Registry, ManyValuesInOneKeyImportAndEnumerateInStoredOrder) {
    constexpr int kValues = 100000;
    std::string text = std::string(kHeader) + "[HKEY_CURRENT_USER\\K]\n";
    for (int i = 0; i < kValues; ++i) text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    // Every even value deleted, then v0 set again: it goes to the end.
    for (int i = 0; i < kValues; i += 2) text += "\"V" + std::to_string(i) + "\"=-\n";
    text += "\"v0\"=dword:00000007\n\"V1\"=dword:00000009\n";
    ASSERT_EQ(0, Import(text));
    OsHKey k = nullptr;
    ASSERT_EQ(OS_ERROR_SUCCESS, OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"K", &k));
    std::vector<std::string> names;
    std::vector<uint32_t> data;
    for (uint32_t i = 0;; ++i) {
        char16_t name[32];
        uint32_t chars = 32, type = 0, dw = 0, size = 4;
        if (OsRegEnumValue(k, i, name, &chars, &type, &dw, &size) != OS_ERROR_SUCCESS) break;
        std::string n;
        for (uint32_t c = 0; c < chars; ++c) n += char(name[c]);
        names.push_back(n);
        data.push_back(dw);
    }
    OsRegCloseKey(k);
    ASSERT_EQ(size_t(kValues / 2 + 1), names.size());
    std::map<std::string, uint32_t> byName;
    for (size_t i = 0; i < names.size(); ++i) byName[names[i]] = data[i];
    EXPECT_EQ(names.size(), byName.size());
    EXPECT_EQ(7u, byName["v0"]);
    EXPECT_EQ(9u, byName["v1"]); // a re-set keeps the name's first spelling
    EXPECT_EQ(0u, byName.count("v2"));
    EXPECT_EQ(9u, byName["v99999"]);
#if !defined(_WIN32)
    // The stored order (on Windows the system's registry chooses it): a
    // re-set keeps the name's place, a deleted and re-set name goes last.
    EXPECT_EQ("v1", names[0]);
    EXPECT_EQ("v99999", names[names.size() - 2]);
    EXPECT_EQ("v0", names.back());
#endif
}

#if !defined(_WIN32)
// Writes a file of size bytes: the header, one value, then blank space.
void PutPaddedFile(const std::string& path, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << kHeader << "[HKEY_CURRENT_USER\\K]\n\"V\"=\"1\"\n";
    out << std::string(size - size_t(out.tellp()), '\n');
}

TEST_F(Registry, OnlyARegularFileOfAFewMegabytesIsRead) {
    velto::test::TempDir dir;
    const std::string fifo = dir.Path() + "/fifo.reg", big = dir.Path() + "/big.reg", fits = dir.Path() + "/fits.reg";
    const char* argv[] = {fifo.c_str(), nullptr};
    OsSpawnParams p{"/usr/bin/mkfifo", argv, nullptr, nullptr, 10000, 0};
    OsProcessResult r{};
    OsSpawnAndWait(&p, &r);
    ASSERT_EQ(0, r.exitCode);
    PutPaddedFile(big, (8u << 20) + 1);
    PutPaddedFile(fits, 8u << 20);
    struct Case {
        std::string path;
        const char* why; // null: read
    } cases[] = {{fifo, "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {dir.Path(), "not a regular file"},
                 {big, "larger than 8 MB"},
                 {fits, nullptr},
                 {dir.Path() + "/missing.reg", nullptr}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, OsRegLoadFile(OS_HKEY_CURRENT_USER, c.path.c_str())) << c.path;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.why) {
            EXPECT_EQ(1u, Lines(err)) << err;
            EXPECT_NE(std::string::npos, err.find(c.path + ": " + c.why)) << err;
        } else {
            EXPECT_EQ("", err);
        }
        EXPECT_EQ(c.path == fits ? u"1" : u"<no key>", ReadString(OS_HKEY_CURRENT_USER, u"K", u"V")) << c.path;
    }
}
#endif

} // namespace
