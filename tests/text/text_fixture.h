// Fresh text-unit state per test: empty registry stores, no folders, no
// aliases, no font-cache binding; the companion found through "Shared DLLs".
//
// Threads: the test's thread only; the recorded texts are not locked.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/library_location.h"
#include "platform/debug.h"
#include "platform/library.h"
#include "platform/utf.h"
#include "support/env.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"
#include "text/font_aliases.h"
#include "text/font_cache.h"
#include "text/font_files.h"
#include "text/installed_fonts.h"
#include "text/quick_font.h"

namespace texttest {

inline const std::u16string kBin = u"" VELTO_BIN_DIR_U "/";
constexpr const char16_t* kFontsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

inline void PutFile(const std::string& path, const std::string& bytes = "x") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void AddInstalled(const std::u16string& name, const std::u16string& file) {
    velto::test::SetRegString(OS_HKEY_LOCAL_MACHINE, kFontsKey, name.c_str(), file);
}

// Counts message boxes and keeps their texts.
struct MessageBoxes {
    static inline std::vector<std::u16string> texts, captions;
    OsMessageBoxHook previous;
    void* previousContext = nullptr;
    MessageBoxes() {
        texts.clear();
        captions.clear();
        previous = OsSetMessageBoxHook(
            [](void*, const char16_t* t, const char16_t* c, uint32_t) VELTO_CALL {
                texts.emplace_back(t);
                captions.emplace_back(c);
            },
            nullptr, &previousContext);
    }
    ~MessageBoxes() { OsSetMessageBoxHook(previous, previousContext, nullptr); }
};

struct TextUnit : ::testing::Test {
    velto::test::TempDir dir;
    std::u16string Dir() { return dir.Path16() + u"/"; }
    void SetUp() override {
        TextShutdown();
        ClearFolders();
        velto::test::ResetRegistry();
    }
    void TearDown() override {
        TextShutdown();
        ClearFolders();
        OsSetProgramPathOverride(nullptr);
        velto::test::ResetRegistry();
    }
    // The companion beside the tests, the system font folder in the temp dir.
    void StartWithCompanion() {
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", kBin);
        velto::test::SetEnv("VELTO_FONTS_DIR", dir.Path().c_str());
        TextStartup();
        velto::test::UnsetEnv("VELTO_FONTS_DIR");
    }
};

} // namespace texttest
