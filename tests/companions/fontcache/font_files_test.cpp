// Font files: the accepted containers, fontconfig's stand-in faces for
// missing files, and bad files that must never fault.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "companions/fontcache/fontcache_fixture.h"
#include "platform/debug.h"
#include "support/temp_dir.h"

using namespace fctest;

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// A one-face collection around a TrueType file: the "ttcf" header, then the
// font with its table offsets moved past the header.
std::vector<uint8_t> MakeCollection(std::vector<uint8_t> ttf) {
    const uint32_t shift = 16;
    int tables = ttf[4] << 8 | ttf[5];
    for (int i = 0; i < tables; ++i) {
        uint8_t* rec = ttf.data() + 12 + 16 * i;
        PutBe32(rec + 8, Be32(rec + 8) + shift);
    }
    std::vector<uint8_t> out(shift);
    std::memcpy(out.data(), "ttcf", 4);
    PutBe32(out.data() + 4, 0x00010000);
    PutBe32(out.data() + 8, 1);
    PutBe32(out.data() + 12, shift);
    out.insert(out.end(), ttf.begin(), ttf.end());
    return out;
}

// Captures debugger output lines.
struct DebugCapture {
    static inline std::mutex lock;
    static inline std::vector<std::u16string> lines;
    OsTextHook previous;
    void* previousContext = nullptr;
    DebugCapture() {
        lines.clear();
        previous = OsSetDebugOutputHook(
            [](void*, const char16_t* t) VELTO_CALL {
                std::lock_guard g(lock);
                lines.emplace_back(t);
            },
            nullptr, &previousContext);
    }
    ~DebugCapture() { OsSetDebugOutputHook(previous, previousContext, nullptr); }
    size_t Mentioning(const std::string& what) {
        std::lock_guard g(lock);
        size_t n = 0;
        for (auto& l : lines)
            if (std::string(l.begin(), l.end()).find(what) != std::string::npos) ++n;
        return n;
    }
};

struct FontFiles : ::testing::Test {
    Companion lib;
    velto::test::TempDir dir;
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir.Path() + "/" + name;
        WriteAll(path, bytes);
        return path;
    }
    void SetUp() override { ASSERT_NE(nullptr, lib.acquire); }
};

double WidthOf(TFontObject* f, const char16_t* t) { return MeasureWidth(f, t); }

TEST_F(FontFiles, LoadsTtfTtcAndOtfContainers) {
    std::vector<uint8_t> ttf = ReadAll(kOpenSans);
    ASSERT_GT(ttf.size(), 1000u);
    TFontCacheParams p = Params(20);
    Font reference(lib.acquire(kOpenSans, &p));
    double w = WidthOf(reference.f, u"Collection");
    for (const auto& [name, bytes] :
         {std::pair{std::string("Copy.otf"), ttf}, std::pair{std::string("Pack.ttc"), MakeCollection(ttf)}}) {
        Font f(lib.acquire(Put(name, bytes).c_str(), &p));
        ASSERT_TRUE(f.valid()) << name;
        EXPECT_NEAR(WidthOf(f.f, u"Collection"), w, 1e-9) << name;
    }
}

TEST_F(FontFiles, MissingArialFallsBackToAMetricCompatibleFace) {
    TFontCacheParams p = Params(20);
    Font f(lib.acquire((dir.Path() + "/arial.ttf").c_str(), &p));
    ASSERT_TRUE(f.valid());
    // The stand-in draws letters with Arial's advances: "Arial" in Arial at
    // 20 px is 1366 + 682 + 455 + 1139 + 455 = 4097 units of 2048.
    EXPECT_NEAR(WidthOf(f.f, u"Arial"), 4097.0 / 2048 * 20, 0.01);
    Canvas c(80, 30);
    TTextRecord r = DrawRecord(c, u"Arial", 1, 1, 80, 30);
    f.f->Ops->TextOp(f.f, &r);
    EXPECT_GT(c.ink().sum, 1000);
}

TEST_F(FontFiles, MissingFileIsFoundByItsNameElsewhere) {
    TFontCacheParams p = Params(20);
    Font real(lib.acquire(kOpenSans, &p));
    Font moved(lib.acquire("/no/such/folder/OpenSans-Regular.ttf", &p));
    ASSERT_TRUE(moved.valid());
    EXPECT_EQ(WidthOf(real.f, u"Moved"), WidthOf(moved.f, u"Moved"));
    // A condensed light face by the family its file name stands for.
    Font cond(lib.acquire("/no/such/OpenSans-CondLight.ttf", &p));
    ASSERT_TRUE(cond.valid());
    EXPECT_LT(WidthOf(cond.f, u"Condensed"), WidthOf(real.f, u"Condensed") * 0.95);
}

// Bad files: an object that draws nothing, measures zero, reported once.
TEST_F(FontFiles, BadFontFilesGiveInertObjectsReportedOnce) {
    std::vector<uint8_t> ttf = ReadAll(kOpenSans);
    std::vector<uint8_t> truncated(ttf.begin(), ttf.begin() + 600);
    std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool create;
    } cases[] = {
        {"empty.ttf", {}, true},
        {"truncated.ttf", truncated, true},
        {"text.ttf", text, true},
        {"NoSuchGlyphs.cvfont", {}, false}, // missing, and no family stands in for glyphs
    };
    DebugCapture capture;
    TFontCacheParams p = Params(16);
    for (const Case& k : cases) {
        std::string path = k.create ? Put(k.name, k.bytes) : dir.Path() + "/" + k.name;
        for (int twice = 0; twice < 2; ++twice) {
            Font f(lib.acquire(path.c_str(), &p));
            ASSERT_NE(nullptr, f.f) << k.name;
            EXPECT_FALSE(f.valid()) << k.name;
            Canvas c(40, 20);
            TTextRecord r = DrawRecord(c, u"Abc", 0, 0, 40, 20);
            EXPECT_EQ(0, f.f->Ops->TextOp(f.f, &r));
            EXPECT_FALSE(c.ink().any());
            TTextRecord m = MeasureRecord(u"Abc");
            f.f->Ops->TextOp(f.f, &m);
            EXPECT_EQ(0, m.Left);
            EXPECT_EQ(0, m.Right);
            EXPECT_EQ(0, m.Bottom);
            float metrics[FM_COUNT];
            EXPECT_EQ(0, f.f->Ops->GetMetrics(f.f, metrics));
            EXPECT_EQ(0, metrics[FM_LINEHEIGHT]);
        }
        EXPECT_EQ(1u, capture.Mentioning(k.name)) << k.name;
    }
    Font none(lib.acquire(nullptr, &p));
    EXPECT_FALSE(none.valid());
}

TEST_F(FontFiles, GuessedFamiliesOfFileNames) {
    // Not reachable through the exports; the guesses show through which
    // face a missing file gets (Liberation Mono for Lucida Console's file).
    TFontCacheParams p = Params(20);
    Font mono(lib.acquire("/no/such/lucon.ttf", &p));
    ASSERT_TRUE(mono.valid());
    EXPECT_EQ(WidthOf(mono.f, u"iiii"), WidthOf(mono.f, u"WWWW"));
    Font bold(lib.acquire("/no/such/arialbd.ttf", &p));
    Font regular(lib.acquire("/no/such/arial.ttf", &p));
    EXPECT_GT(WidthOf(bold.f, u"bold"), WidthOf(regular.f, u"bold"));
}

} // namespace

namespace {

TEST_F(FontFiles, UnknownMissingFaceDrawsNothingRatherThanADefaultFace) {
    // No installed family stands for this symbol face: letters from a
    // default face would be wrong glyphs, so the object stays inert.
    TFontCacheParams p = Params(16);
    Font f(lib.acquire("/no/such/WebSymbols-Regular.otf", &p));
    EXPECT_FALSE(f.valid());
    // A known text face without an installed stand-in of its own gets the
    // generic sans face instead.
    Font tahoma(lib.acquire("/no/such/tahoma.ttf", &p));
    EXPECT_TRUE(tahoma.valid());
}

} // namespace
