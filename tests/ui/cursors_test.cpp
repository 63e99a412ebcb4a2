// Toolkit cursors: every listed number installed from the cursor font, the
// size and hot-spot rule, the default cursor by input device type, the
// "Cursors PPI" box rule and a golden image of the arrow.
#include <climits>
#include <cmath>
#include <map>

#include "framework/screen.h"
#include "platform/cursor_table.h"
#include "support/png_golden.h"
#include "support/window_system.h"
#include "text/text_draw.h"
#include "text/text_fixture.h"
#include "ui/cursors.h"
#include "ui/disp_metrics.h"

using namespace texttest;

namespace {

constexpr const char16_t* kGeneral = u"Software\\Corvane\\Shared\\General";

struct Installed {
    OsCursorInfo Info{};
    std::vector<uint32_t> Pixels;
};

Installed Get(int32_t number) {
    Installed c;
    OsHCURSOR h = OsGetScreenCursor(number);
    EXPECT_TRUE(OsGetCursorInfo(h, &c.Info)) << number;
    c.Pixels.resize(size_t(c.Info.width) * size_t(c.Info.height));
    if (c.Info.standardId == 0) { EXPECT_TRUE(OsGetCursorPixels(h, c.Pixels.data(), uint32_t(c.Pixels.size()))); }
    return c;
}

void SetInputDeviceType(uint32_t type) {
    OsRegSetValue(OS_HKEY_CURRENT_USER, kGeneral, u"Input device type", OS_REG_DWORD, &type, sizeof type);
    LoadDispSettings(); // the only setter below the touch tools
}

struct Cursors : TextUnit {
    void SetUp() override {
        TextUnit::SetUp();
        Reset();
        StartWithCompanion();
        ASSERT_NE(nullptr, FontCache().AcquireFont);
    }
    void TearDown() override {
        Reset();
        TextUnit::TearDown();
    }
    static void Reset() {
        FreeToolkitCursors(); // before the text unit lets the font cache go
        OsResetScreenCursors();
        CursorsPPISetting = 0;
        SetInputDeviceType(0);
    }
    // The ink of the cursor font's outline pass, the box the cursors use.
    TDoubleRect InkOf(char16_t ch, float height) {
        TQuickFont f;
        f.SetName("CVCursors.cvfont");
        f.SetHeight(height);
        f.SetWeightAspect(1);
        f.SetHinting(QFH_Internal);
        f.SetGlyphFlags(f.GlyphFlags() | 0x20);
        f.SetWeight(1.25f);
        f.SetFilter(QFF_None);
        TDIB probe(1, 1, 32);
        TDoubleRect r{0, 0, 1e6, 1e6};
        DrawText(probe, f, std::u16string(1, ch), 256, 0, TF_MEASURE_INK | TF_MEASURING, r);
        return r;
    }
};

TEST_F(Cursors, EveryListedNumberGetsItsOwnCursorAndTheOtherStandardOnesStaySystemCursors) {
    const std::vector<int32_t> listed = {-22, -21, -20, -18, -16, -15, -14, -13, -12, -10, -9,  -8,  -7,  -6,  -3,
                                         -2,  0,   200, 201, 202, 203, 205, 206, 207, 208, 209, 210, 211, 212, 213};
    ASSERT_EQ(listed.size(), ToolkitCursors().size());
    EXPECT_EQ(int32_t(listed.size()), SetupCursors());
    std::map<OsHCURSOR, int32_t> seen;
    for (int32_t n : listed) {
        EXPECT_TRUE(OsScreenCursorInstalled(n)) << n;
        Installed c = Get(n);
        EXPECT_EQ(0u, c.Info.standardId) << n;
        EXPECT_TRUE(seen.emplace(OsGetScreenCursor(n), n).second) << n << " shares a handle";
        uint32_t ink = 0;
        for (uint32_t p : c.Pixels) ink += (p >> 24) != 0;
        EXPECT_GT(ink, 20u) << n << " is blank";
    }
    // Numbers the list leaves out, and numbers between the groups.
    for (int32_t n : {-19, -17, -11, -5, -4, -1, 204, 214}) EXPECT_FALSE(OsScreenCursorInstalled(n)) << n;
    EXPECT_EQ(OsLoadCursor(OS_IDC_IBEAM), OsGetScreenCursor(-4));
    EXPECT_EQ(OsLoadCursor(OS_IDC_WAIT), OsGetScreenCursor(-11));
    EXPECT_EQ(nullptr, OsGetScreenCursor(-1));
}

TEST_F(Cursors, CharactersFollowTheTable) {
    struct Case {
        int32_t number;
        char16_t ch;
    } cases[] = {{-22, u'M'}, {-21, u'U'}, {-20, u'R'}, {-18, u'l'}, {-16, u's'}, {-15, u'J'}, {-14, u'I'}, {-13, u'q'},
                 {-12, u'n'}, {-10, u'P'}, {-9, u'G'},  {-8, u'O'},  {-7, u'H'},  {-6, u'N'},  {-3, u'A'},  {-2, u'Z'},
                 {200, u'C'}, {201, u'D'}, {202, u'E'}, {203, u'F'}, {205, u'V'}, {206, u'm'}, {207, u'W'}, {208, u'Q'},
                 {209, u'R'}, {210, u'P'}, {211, u't'}, {212, u'u'}, {213, u'v'}, {-4, 0},     {204, 0},    {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.ch, CursorCharacter(c.number, 0)) << c.number;
        EXPECT_EQ(c.ch, CursorCharacter(c.number, 2)) << c.number;
    }
}

// Numbers that share a character must share the picture.
TEST_F(Cursors, DefaultCursorIsTheArrowForTheMouseAndTheTouchSpotOtherwise) {
    SetupCursors();
    EXPECT_EQ(Get(-2).Pixels, Get(0).Pixels);
    EXPECT_NE(Get(212).Pixels, Get(0).Pixels);
    SetInputDeviceType(1);
    SetupCursors();
    EXPECT_EQ(Get(212).Pixels, Get(0).Pixels);
    EXPECT_NE(Get(-2).Pixels, Get(0).Pixels);
    EXPECT_EQ(Get(212).Info.hotX, Get(0).Info.hotX);
    EXPECT_EQ(Get(212).Info.hotY, Get(0).Info.hotY);
}

TEST_F(Cursors, SizeAndHotSpotFollowTheInkBoxWithAndWithoutShadow) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    for (bool shadow : {false, true}) {
        for (int32_t setting : {0, 192}) {
            OsResetScreenCursors();
            FreeToolkitCursors();
            OsSetCursorShadow(shadow);
            CursorsPPISetting = setting;
            ASSERT_EQ(int32_t(ToolkitCursors().size()), SetupCursors());
            const float height = setting ? 32.0f : 16.0f;
            for (const TToolkitCursor& t : ToolkitCursors()) {
                const TDoubleRect ink = InkOf(t.Character, height);
                const int s = shadow;
                const int x0 = s + int(std::nearbyint(0.5 - ink.Left));
                const int y0 = s + int(std::nearbyint(0.5 - ink.Top));
                const int w = int(std::nearbyint(ink.Right + 0.5)) + x0 + 4 * s;
                const int h = int(std::nearbyint(ink.Bottom + 0.5)) + y0 + 4 * s;
                const int side = (std::max(w, h) + 15) / 16 * 16;
                const Installed c = Get(t.Number);
                SCOPED_TRACE(testing::Message() << "cursor " << t.Number << " shadow " << shadow << " ppi " << setting);
                EXPECT_EQ(side, c.Info.width);
                EXPECT_EQ(side, c.Info.height);
                EXPECT_EQ(0, c.Info.width % 16);
                EXPECT_EQ(x0, c.Info.hotX);
                EXPECT_EQ(y0 + 1, c.Info.hotY);
                // The character's pen sits at (x0, y0): its ink starts there.
                int32_t l = INT_MAX, top = INT_MAX;
                for (int y = 0; y < c.Info.height; ++y)
                    for (int x = 0; x < c.Info.width; ++x)
                        if (c.Pixels[size_t(y) * c.Info.width + x] >> 24 > 0x80)
                            l = std::min(l, x), top = std::min(top, y);
                EXPECT_NEAR(ink.Left + x0, l, 2.0);
                EXPECT_NEAR(ink.Top + y0, top, 2.0);
            }
        }
    }
}

TEST_F(Cursors, ShadowSpreadsSoftGreyBelowAndRightOfTheShape) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsSetCursorShadow(false);
    SetupCursors();
    const Installed flat = Get(-2);
    OsResetScreenCursors();
    OsSetCursorShadow(true);
    SetupCursors();
    const Installed soft = Get(-2);
    auto partial = [](const Installed& c) {
        int n = 0;
        for (uint32_t p : c.Pixels)
            if ((p >> 24) > 0 && (p >> 24) < 0x60 && (p & 0xFFFFFF) == 0) ++n; // faint, black
        return n;
    };
    EXPECT_GT(partial(soft), partial(flat) + 20);
    EXPECT_EQ(flat.Info.hotX + 1, soft.Info.hotX);
    EXPECT_EQ(flat.Info.hotY + 1, soft.Info.hotY);
    // Premultiplied throughout: no channel above alpha.
    for (const Installed* c : {&flat, &soft})
        for (uint32_t p : c->Pixels) {
            const uint32_t a = p >> 24;
            ASSERT_LE((p >> 16) & 0xFF, a);
            ASSERT_LE((p >> 8) & 0xFF, a);
            ASSERT_LE(p & 0xFF, a);
        }
}

TEST(CursorBox, CursorsPpiSettingOrTheSystemSizeAndFontHeightClamped) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsResetScreenCursors();
    ASSERT_TRUE(OsSetSystemCursorSize(48, 40));
    struct Case {
        int32_t setting, width, height;
    } cases[] = {
        {0, 48, 40},     {95, 48, 40},        {-500, 48, 40},        {INT32_MIN, 48, 40}, {96, 32, 32},
        {120, 40, 40},   {144, 48, 48},       {192, 64, 64},         {300, 100, 100},     {768, 256, 256},
        {769, 256, 256}, {1000000, 256, 256}, {INT32_MAX, 256, 256}, // 32 x value overflows 32 bits
    };
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        CursorBoxFor(c.setting, w, h);
        EXPECT_EQ(c.width, w) << c.setting;
        EXPECT_EQ(c.height, h) << c.setting;
    }
    struct Height {
        int32_t w, h;
        float font;
    } heights[] = {{32, 32, 16}, {20, 20, 16},   {48, 40, 20},   {40, 48, 20}, {41, 41, 20.5f},
                   {64, 64, 32}, {128, 128, 64}, {256, 256, 64}, {0, 0, 16}};
    for (const Height& c : heights) EXPECT_EQ(c.font, CursorFontHeight(c.w, c.h)) << c.w << " x " << c.h;
    OsResetScreenCursors();
}

TEST_F(Cursors, LargerCursorsPpiGivesLargerCursorsAndTheBoxIsKeptUntilFreed) {
    CursorsPPISetting = 96;
    SetupCursors();
    const int32_t small = Get(-2).Info.width;
    CursorsPPISetting = 384; // read once: a later change waits for FreeToolkitCursors
    SetupCursors();
    EXPECT_EQ(small, Get(-2).Info.width);
    FreeToolkitCursors();
    SetupCursors();
    const int32_t large = Get(-2).Info.width;
    EXPECT_GT(large, small * 2);
    EXPECT_LE(large, 256);
    CursorsPPISetting = INT32_MAX; // untrusted value: no overflow, a sane size
    FreeToolkitCursors();
    EXPECT_EQ(int32_t(ToolkitCursors().size()), SetupCursors());
    EXPECT_EQ(large, Get(-2).Info.width);
}

TEST_F(Cursors, SetupAgainReplacesAndFreesTheOldCursors) {
    SetupCursors();
    OsHCURSOR first = OsGetScreenCursor(-21);
    OsSetCursor(first);
    SetupCursors();
    OsHCURSOR second = OsGetScreenCursor(-21);
    EXPECT_NE(first, second);
    OsCursorInfo info;
    EXPECT_FALSE(OsGetCursorInfo(first, &info)); // destroyed, not leaked
    EXPECT_EQ(second, OsGetCursor());            // the shown cursor follows
}

TEST_F(Cursors, WithoutTheCursorFontNothingIsInstalled) {
    TextShutdown(); // no font cache: the font cannot be had
    EXPECT_EQ(0, SetupCursors());
    for (const TToolkitCursor& t : ToolkitCursors()) EXPECT_FALSE(OsScreenCursorInstalled(t.Number)) << t.Number;
    EXPECT_EQ(OsLoadCursor(OS_IDC_HAND), OsGetScreenCursor(-21));
    // Once the font system is back, the next set-up draws them.
    StartWithCompanion();
    EXPECT_EQ(int32_t(ToolkitCursors().size()), SetupCursors());
}

TEST_F(Cursors, ArrowAndCrossMatchTheirGoldenImages) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    struct Case {
        const char* name;
        int32_t number;
        bool shadow;
        int32_t ppi;
    } cases[] = {{"cursor-arrow-shadow-96", -2, true, 0}, {"cursor-cross-plain-192", -3, false, 192}};
    for (const Case& c : cases) {
        FreeToolkitCursors();
        OsResetScreenCursors();
        OsSetCursorShadow(c.shadow);
        CursorsPPISetting = c.ppi;
        SetupCursors();
        const Installed k = Get(c.number);
        EXPECT_EQ("", velto::test::MatchGolden(c.name, k.Pixels, k.Info.width, k.Info.height));
    }
}

TEST_F(Cursors, FreeingGivesOnlyTheToolkitsNumbersBackToTheSystem) {
    SetupCursors();
    std::vector<uint32_t> px(16 * 16, 0xFFFFFFFF);
    OsHCURSOR own = OsCreateCursor(px.data(), 16, 16, 0, 0);
    ASSERT_TRUE(OsSetScreenCursor(205, own)); // a later owner of one number
    OsHCURSOR hand = OsGetScreenCursor(-21);
    FreeToolkitCursors();
    EXPECT_FALSE(OsScreenCursorInstalled(-21));
    EXPECT_EQ(OsLoadCursor(OS_IDC_HAND), OsGetScreenCursor(-21));
    OsCursorInfo info;
    EXPECT_FALSE(OsGetCursorInfo(hand, &info)); // destroyed with the unit
    EXPECT_EQ(own, OsGetScreenCursor(205));
}

// Start-up leaves the cursors to the screen's first look-up, which draws
// and installs all of them.
TEST_F(Cursors, DisplayMetricsSetThemUpOnFirstLookUpAndTakeThemDownAgain) {
    FreeDispMetrics();
    InitDispMetrics();
    EXPECT_FALSE(OsScreenCursorInstalled(-2));
    TScreen screen(nullptr);
    OsHCURSOR arrow = screen.Cursors(-2);
    EXPECT_TRUE(OsScreenCursorInstalled(-2));
    EXPECT_TRUE(OsScreenCursorInstalled(213));
    EXPECT_EQ(arrow, OsGetScreenCursor(-2));
    InitDispMetrics(); // a second call does nothing
    EXPECT_EQ(arrow, OsGetScreenCursor(-2));
    FreeDispMetrics();
    EXPECT_FALSE(OsScreenCursorInstalled(-2));
}

} // namespace
