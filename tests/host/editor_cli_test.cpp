// velto-host's editor commands as a user runs them: snapshots of the editor
// against golden images at three resolutions, the scripted session kept in
// the repository against its held output and captures, and the errors of
// bad input. The plug-in finds the real companions beside itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

#include "platform/process.h"
#include "support/png_golden.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditorCli : public ::testing::Test {
protected:
    void SetUp() override {
        // No settings of the user's: default look, the desktop's resolution.
        std::ofstream(dir_.Path() + "/user.reg") << "Windows Registry Editor Version 5.00\n";
        ::setenv("VELTO_REGISTRY_USER", (dir_.Path() + "/user.reg").c_str(), 1);
        ::setenv("VELTO_REGISTRY_MACHINE", (dir_.Path() + "/none.reg").c_str(), 1);
        // A small screen keeps whole-screen captures small.
        std::ofstream(dir_.Path() + "/desktop.txt") << "monitor = 0 0 240 90 0 0 240 90 96 60/1\n";
        ::setenv("VELTO_DESKTOP_SETTINGS", (dir_.Path() + "/desktop.txt").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VELTO_DESKTOP_SETTINGS"); }

    Result Run(std::vector<std::string> args, const std::string& plugin = VELTO_PLUGIN_PATH) {
        args.push_back("--plugin");
        args.push_back(plugin);
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const std::string out = dir_.Path() + "/stdout", err = dir_.Path() + "/stderr";
        OsSpawnParams p{VELTO_HOST, argv.data(), out.c_str(), err.c_str(), 600000, 0};
        OsProcessResult r{};
        OsSpawnAndWait(&p, &r);
        return {r.outcome == OS_PROCESS_EXITED ? r.exitCode : -1, Slurp(out), Slurp(err)};
    }

    // The PNG at path against the golden image name (alpha is opaque).
    static std::string MatchPng(const std::string& path, const std::string& name, int w, int h) {
        std::vector<uint32_t> px;
        int pw = 0, ph = 0;
        if (!velto::test::ReadGoldenPng(path, &px, &pw, &ph)) return "cannot read " + path;
        if (pw != w || ph != h) return path + " is " + std::to_string(pw) + "x" + std::to_string(ph);
        return velto::test::MatchGolden(name, px, w, h);
    }

    std::string P(const std::string& name) const { return dir_.Path() + "/" + name; }
    velto::test::TempDir dir_;
};

TEST_F(EditorCli, SnapshotsMatchTheirGoldenImagesAtEachResolution) {
    struct Case {
        const char* status;
        int ppi, w, h;
    } cases[] = {{"on", 96, 170, 55},   {"off", 96, 170, 55},  {"on", 144, 255, 83},
                 {"off", 144, 255, 83}, {"on", 192, 340, 110}, {"off", 192, 340, 110}};
    for (const auto& c : cases) {
        const std::string name = std::string("editor-") + c.status + "-" + std::to_string(c.ppi);
        SCOPED_TRACE(name);
        const Result r = Run({"snapshot", P(name + ".png"), "--status", c.status, "--ppi", std::to_string(c.ppi)});
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ("", MatchPng(P(name + ".png"), name, c.w, c.h));
    }
}

// A 1080-pixel desktop stops at 202 PPI (512 scaled pixels high): a higher
// snapshot resolution gets a desktop high enough, not the 192 picture.
TEST_F(EditorCli, SnapshotAbove202PPIIsNotLoweredTo192) {
    struct Case {
        int ppi, w, h;
    } cases[] = {{240, 425, 138}, {288, 510, 165}, {384, 680, 220}, {960, 680, 220}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ppi);
        const std::string png = P("high-" + std::to_string(c.ppi) + ".png");
        const Result r = Run({"snapshot", png, "--ppi", std::to_string(c.ppi)});
        ASSERT_EQ(0, r.status) << r.err;
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(velto::test::ReadGoldenPng(png, &px, &w, &h));
        EXPECT_EQ(c.w, w);
        EXPECT_EQ(c.h, h);
    }
}

TEST_F(EditorCli, SnapshotOfALoadedStateShowsThatState) {
    std::ofstream(P("off.state"), std::ios::binary).write("\x01\0\0\0\0\0\0\0", 8);
    const Result r = Run({"snapshot", P("state.png"), "--state", P("off.state")});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", MatchPng(P("state.png"), "editor-off-96", 170, 55));
}

TEST_F(EditorCli, BadSnapshotArgumentsAreOneLineErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"snapshot"}, "OUT.png is required (velto-host snapshot --help)"},
        {{"snapshot", P("x.png"), "--status", "maybe"}, "--status: takes on or off"},
        {{"snapshot", P("x.png"), "--ppi", "7"}, "--ppi"},
        {{"snapshot", P("x.png"), "--state", P("missing.state")}, "missing.state"},
        {{"snapshot", P("no/such/dir/x.png")}, "cannot write"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(2, r.status) << c.says;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
}

TEST_F(EditorCli, SnapshotOfAPlugInWithoutAnEditorIsAOneLineError) {
    const Result r = Run({"snapshot", P("none.png")}, std::string(VELTO_BROKEN_DIR) + "/broken_none.so");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("velto-host: the plug-in showed no editor window\n", r.err);
    EXPECT_FALSE(fs::exists(P("none.png")));
}

TEST_F(EditorCli, SnapshotReportedButNotDrawnIsAOneLineError) {
    const Result r = Run({"snapshot", P("lie.png")}, std::string(VELTO_BROKEN_DIR) + "/broken_snapshot_unpainted.so");
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("velto-host: the plug-in reported a 170x55 snapshot but drew nothing\n", r.err);
    EXPECT_FALSE(fs::exists(P("lie.png")));
}

TEST_F(EditorCli, ValidatorFailsASnapshotThatDrewNothing) {
    const Result r =
        Run({"validate", "--only", "editor-snapshot"}, std::string(VELTO_BROKEN_DIR) + "/broken_snapshot_unpainted.so");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("editor-snapshot        FAILED: a snapshot of the whole editor reports its "
                                            "size but drew nothing"))
        << r.out;
}

// The sessions kept in the repository: their printed lines and captures
// are what CI holds.
TEST_F(EditorCli, SessionsPrintAndCaptureWhatIsHeld) {
    struct Session {
        const char* name;
        std::vector<const char*> captures;
    } sessions[] = {{"toggle", {"shown-on", "clicked-off", "clicked-on"}}, {"windows", {"in-b", "new-a-off"}}};
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.name);
        const std::string base = std::string(VELTO_SOURCE_DIR) + "/host/scripts/" + s.name;
        const std::string dir = P(std::string("captures-") + s.name);
        fs::create_directories(dir);
        const Result r = Run({"editor", base + ".txt", "--capture-dir", dir});
        ASSERT_EQ(0, r.status) << r.err;
        if (const char* u = std::getenv("VELTO_UPDATE_GOLDEN"); u && *u == '1')
            std::ofstream(base + ".expected") << r.out;
        EXPECT_EQ(Slurp(base + ".expected"), r.out);
        for (const char* shot : s.captures)
            EXPECT_EQ("", MatchPng(dir + "/" + shot + ".png", std::string(s.name) + "-" + shot, 240, 90)) << shot;
    }
}

// The wheel menu session: the host supplies entries of its own (one checked,
// a separator, one disabled); "&Reset" turns the switch back on and a host
// entry sends its command request once the menu's loop has ended. At 192
// PPI the editor and the menu are both drawn twice as large, on a desktop
// high enough for that resolution (a lower one lowers it to fit).
TEST_F(EditorCli, WheelMenuSessionPrintsAndCapturesWhatIsHeld) {
    struct Case {
        const char* script;
        int ppi, w, h;
    } cases[] = {{"wheel-menu", 96, 240, 320}, {"wheel-menu-192", 192, 480, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Room under the editor for the whole menu; the desktop itself at 96.
        std::ofstream(dir_.Path() + "/desktop.txt")
            << "monitor = 0 0 " << c.w << " " << c.h << " 0 0 " << c.w << " " << c.h << " 96 60/1\n";
        const std::string base = std::string(VELTO_SOURCE_DIR) + "/host/scripts/" + c.script;
        const std::string dir = P(std::string("captures-") + c.script);
        fs::create_directories(dir);
        std::vector<std::string> args = {"editor", base + ".txt", "--capture-dir", dir};
        if (c.ppi != 96) args.insert(args.end(), {"--ppi", std::to_string(c.ppi)});
        const Result r = Run(args);
        ASSERT_EQ(0, r.status) << r.err;
        if (const char* u = std::getenv("VELTO_UPDATE_GOLDEN"); u && *u == '1')
            std::ofstream(base + ".expected") << r.out;
        EXPECT_EQ(Slurp(base + ".expected"), r.out);
        EXPECT_NE(std::string::npos, r.out.find("> key enter\nNotifyParamEdited 0 1\n")) << "Reset turns the switch on";
        EXPECT_NE(std::string::npos, r.out.find("> key enter\nrequest HM_MENU_COMMAND 0 1\n"))
            << "the second host entry, after the loop";
        EXPECT_EQ("", MatchPng(dir + "/menu-open.png", "wheel-menu-open-" + std::to_string(c.ppi), c.w, c.h));
    }
}

// The desktop keeps at least 512 scaled pixels of height: a resolution it
// cannot show is refused rather than quietly lowered.
TEST_F(EditorCli, EditorResolutionTheDesktopCannotShowIsAOneLineError) {
    struct Case {
        const char* ppi;
        const char* says;
    } cases[] = {
        {"192", "192 PPI needs a desktop at least 1024 pixels high; this one is 90"},
        {"120", "120 PPI needs a desktop at least 640 pixels high; this one is 90"},
        {"95", "--ppi: takes a whole number from 96 to 384, not '95'"},
        {"385", "--ppi: takes a whole number from 96 to 384, not '385'"},
    };
    std::ofstream(P("show.txt")) << "show\n";
    for (const auto& c : cases) {
        const Result r = Run({"editor", P("show.txt"), "--ppi", c.ppi});
        EXPECT_EQ(2, r.status) << c.ppi;
        EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_EQ("", r.out) << "nothing runs";
    }
}

TEST_F(EditorCli, BadScriptLinesNameTheirLineAndRunNothing) {
    struct Case {
        const char* line;
        const char* says;
    } cases[] = {
        {"jump 3 4", "unknown action 'jump'"},         {"click 3", "click takes 2 numbers"},
        {"click 3 four", "'four' is not a number"},    {"key hyper", "unknown key 'hyper'"},
        {"host-window C", "host windows are A and B"}, {"wait -5", "wait takes 0..60000 ms"},
        {"capture", "capture takes a name"},           {"show now", "show takes nothing"},
    };
    for (const auto& c : cases) {
        std::ofstream(P("bad.txt")) << "# a comment\nshow\n\n" << c.line << "\nhide\n";
        const Result r = Run({"editor", P("bad.txt")});
        EXPECT_EQ(2, r.status) << c.line;
        EXPECT_NE(std::string::npos, r.err.find("bad.txt:4: " + std::string(c.says))) << r.err;
        EXPECT_EQ("", r.out) << "nothing runs before the whole script is read";
    }
}

} // namespace
