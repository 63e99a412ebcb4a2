// Display metrics from the headless desktop and the registry stand-in.
#include <gtest/gtest.h>

#include "framework/screen.h"
#include "gfx/vector_bridge.h"
#include "platform/desktop.h"
#include "support/registry_fixture.h"
#include "support/window_system.h"
#include "ui/disp_metrics.h"

namespace {

using velto::test::ResetRegistry;
using velto::test::SetRegString;

constexpr const char16_t* kGeneral = u"Software\\Corvane\\Shared\\General";

void SetRegInt(const char16_t* name, uint32_t v) {
    OsRegSetValue(OS_HKEY_CURRENT_USER, kGeneral, name, OS_REG_DWORD, &v, sizeof v);
}

void SetDesktop(int32_t width, int32_t height, uint32_t ppi) {
    OsMonitorDesc m = {};
    m.monitor = {0, 0, width, height};
    m.work = m.monitor;
    m.ppi = ppi;
    m.refreshNumerator = 60;
    m.refreshDenominator = 1;
    m.primary = 1;
    ASSERT_TRUE(OsDesktopSetMonitors(&m, 1));
}

class DispMetrics : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRegistry();
        OsDesktopReset();
        FreeDispMetrics();
        DispMetricsHooks = {};
        // Look settings are process-wide: start each case from the defaults.
        SetFancyAnimations(2);
        SetMenuTransparency(true);
        SetSmoothingFactor(128);
    }
    void TearDown() override {
        FreeDispMetrics();
        DispMetricsHooks = {};
        OsDesktopReset();
        SetVectorTruePPI(96);
    }
};

TEST_F(DispMetrics, NoSettingsOnA96PpiScreenGivesUnitScaleEverywhere) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(1920, 1080, 96);
    InitDispMetrics();
    for (TDispMetrics* m : {BaseMetrics, MainMetrics, PopupMetrics, ToolbarMetrics, RoundedMetrics}) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->PPI, 96);
        EXPECT_EQ(m->Scale, 1.0f);
        EXPECT_EQ(m->LineUnit, 1);
        EXPECT_EQ(m->WholeScale, 1);
        EXPECT_EQ(m->TruePPI, 96);
    }
    EXPECT_EQ(DragThreshold, 2);
    EXPECT_EQ(MonitorTruePPI, 96);
    EXPECT_EQ(PPIFlags, 1);
}

TEST_F(DispMetrics, SecondInitKeepsTheFirstObjects) {
    InitDispMetrics();
    TDispMetrics* main = MainMetrics;
    InitDispMetrics();
    EXPECT_EQ(MainMetrics, main);
}

// Start-up does not draw the toolkit cursors: the screen's first cursor
// look-up does, once; a unit shut down before that draws none.
TEST_F(DispMetrics, CursorsAreSetUpOnTheFirstLookUpOnly) {
    static int builds;
    builds = 0;
    DispMetricsHooks.SetupCursors = [] { ++builds; };
    InitDispMetrics();
    EXPECT_EQ(builds, 0);
    TScreen screen(nullptr);
    screen.Cursors(crDefault);
    EXPECT_EQ(builds, 1);
    screen.Cursors(crHandPoint);
    InitDispMetrics();
    screen.Cursors(crDefault);
    EXPECT_EQ(builds, 1);
    FreeDispMetrics();
    InitDispMetrics();
    FreeDispMetrics();
    screen.Cursors(crDefault);
    EXPECT_EQ(builds, 1);
}

TEST(DispMetricsSetPPI, QuantisesClampsAndDerivesLineWidths) {
    struct Case {
        int32_t ppi, flags;
        int32_t wantPPI;
        float wantScale;
        int32_t lineUnit, thinLineUnit, wholeScale;
        float lineScale, halfLineScale;
    } cases[] = {
        {96, 1, 96, 1.0f, 1, 1, 1, 1.0f, 1.0f},     {108, 1, 96, 1.0f, 1, 1, 1, 1.0f, 1.0f},
        {120, 1, 120, 1.25f, 1, 1, 1, 1.25f, 1.0f}, {132, 1, 144, 1.5f, 1, 1, 1, 1.5f, 1.0f},
        {144, 1, 144, 1.5f, 1, 1, 1, 1.5f, 1.0f},   {144, 0, 144, 1.5f, 1, 1, 1, 1.0f, 1.0f},
        {192, 1, 192, 2.0f, 2, 1, 2, 2.0f, 1.0f},   {216, 1, 192, 2.0f, 2, 1, 2, 2.0f, 1.0f},
        {264, 1, 288, 3.0f, 3, 1, 3, 3.0f, 1.5f},   {288, 0, 288, 3.0f, 1, 1, 3, 1.5f, 1.0f},
        {500, 1, 384, 4.0f, 4, 2, 4, 4.0f, 2.0f},   {0, 1, 96, 1.0f, 1, 1, 1, 1.0f, 1.0f},
        {-50, 1, 96, 1.0f, 1, 1, 1, 1.0f, 1.0f},
    };
    const int32_t savedFlags = PPIFlags;
    for (const Case& c : cases) {
        PPIFlags = c.flags;
        TDispMetrics m;
        m.SetPPI(c.ppi, 96);
        EXPECT_EQ(m.PPI, c.wantPPI) << c.ppi;
        EXPECT_EQ(m.Scale, c.wantScale) << c.ppi;
        EXPECT_EQ(m.InvScale, 1.0f / c.wantScale) << c.ppi;
        EXPECT_EQ(m.LineUnit, c.lineUnit) << c.ppi;
        EXPECT_EQ(m.ThinLineUnit, c.thinLineUnit) << c.ppi;
        EXPECT_EQ(m.LineUnitF, static_cast<float>(c.lineUnit)) << c.ppi;
        EXPECT_EQ(m.WholeScale, c.wholeScale) << c.ppi;
        EXPECT_EQ(m.LineScale, c.lineScale) << c.ppi << " flags " << c.flags;
        EXPECT_EQ(m.HalfLineScale, c.halfLineScale) << c.ppi;
    }
    PPIFlags = savedFlags;
}

TEST(DispMetricsSetPPI, ScalePxRoundsDownExceptJustBelowAWholeNumber) {
    TDispMetrics m;
    m.SetPPI(120, 192);
    EXPECT_EQ(m.ScalePx(10), 12); // 12.5 rounds down
    EXPECT_EQ(m.ScalePx(4), 5);   // exact
    EXPECT_EQ(m.ScalePx(3), 3);   // 3.75
    EXPECT_EQ(m.ScalePx(-2), -3); // -2.5 toward minus infinity
    EXPECT_EQ(m.ScaleF(3), 3.75f);
    EXPECT_EQ(m.TruePx(2), 4); // true scale 2
    EXPECT_EQ(m.TrueScale, 2.0f);
    TDispMetrics unit;
    EXPECT_EQ(unit.ScalePx(-1e-8f), 0);  // within 3e-8 below 0 counts as 0
    EXPECT_EQ(unit.ScalePx(-1e-7f), -1); // further below rounds down
}

TEST_F(DispMetrics, RegistrySettingsDriveEachObject) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(3840, 2160, 96);
    SetRegInt(u"Main PPI", 192);
    SetRegInt(u"Popups PPI", 144);
    SetRegString(OS_HKEY_CURRENT_USER, kGeneral, u"Toolbars PPI", u"120"); // strings convert
    SetRegInt(u"True PPI", 240);
    InitDispMetrics();
    EXPECT_EQ(MainMetrics->PPI, 192);
    EXPECT_EQ(MainMetrics->LineUnit, 2);
    EXPECT_EQ(PopupMetrics->PPI, 144);
    EXPECT_EQ(ToolbarMetrics->PPI, 120);
    EXPECT_EQ(RoundedMetrics->PPI, 192); // (192 + 48) div 96 x 96
    EXPECT_EQ(BaseMetrics->PPI, 96);
    EXPECT_EQ(MainMetrics->TruePPI, 240);
    EXPECT_EQ(DragThreshold, 5);     // TruePx(2) at 2.5
    EXPECT_EQ(VectorTruePPI(), 240); // vector renderers see the main metrics' true resolution
}

TEST_F(DispMetrics, BadOrMissingValuesGiveDefaults) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(1920, 1080, 96);
    SetRegString(OS_HKEY_CURRENT_USER, kGeneral, u"Main PPI", u"big");
    SetRegString(OS_HKEY_CURRENT_USER, kGeneral, u"Fancy animations", u"");
    SetRegString(OS_HKEY_CURRENT_USER, kGeneral, u"PPI flags", u"1x");
    InitDispMetrics();
    EXPECT_EQ(MainPPISetting, 0);
    EXPECT_EQ(MainMetrics->PPI, 96);
    EXPECT_EQ(FancyAnimations(), 2);
    EXPECT_EQ(PPIFlags, 1);
    EXPECT_EQ(SmoothingFactor(), 128);
    EXPECT_TRUE(MenuTransparency());
}

TEST_F(DispMetrics, DesktopHeightLimitsTheResolution) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(1920, 1080, 96); // limit 1080 * 96 / 512 = 202
    SetRegInt(u"Main PPI", 240);
    SetRegInt(u"Popups PPI", 300);
    SetRegInt(u"Toolbars PPI", 150);
    InitDispMetrics();
    EXPECT_EQ(MainMetrics->PPI, 192); // 202 quantises to 192
    EXPECT_EQ(PopupMetrics->PPI, 192);
    EXPECT_EQ(ToolbarMetrics->PPI, 144); // under the limit, 150 -> 144
}

TEST_F(DispMetrics, HostileSettingsNeitherOverflowNorDropBelow96) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(1920, 1080, 96);
    SetRegInt(u"Main PPI", 0x7FFFFFFF);
    SetRegInt(u"Rounded PPI", 0x7FFFFFF0);
    SetRegInt(u"True PPI", 0x7FFFFFFF);
    InitDispMetrics();
    EXPECT_EQ(MainMetrics->PPI, 192); // the desktop limit
    EXPECT_EQ(RoundedMetrics->PPI, 384);
    EXPECT_EQ(MainMetrics->TruePPI, 1200);
    EXPECT_GT(DragThreshold, 0);
}

TEST_F(DispMetrics, TinyDesktopKeepsAtLeast96) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(320, 200, 96); // limit 37
    InitDispMetrics();
    EXPECT_EQ(MainMetrics->PPI, 96);
    EXPECT_EQ(MainMetrics->TruePPI, 96);
    EXPECT_EQ(DragThreshold, 2);
}

TEST_F(DispMetrics, RoundedFollowsMainToAMultipleOf96) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    SetDesktop(1920, 1080, 96);
    SetRegInt(u"Main PPI", 144);
    InitDispMetrics();
    EXPECT_EQ(RoundedMetrics->PPI, 192);
    EXPECT_EQ(RoundedMetrics->WholeScale, 2);
}

TEST_F(DispMetrics, ScreenResolutionIsTheDefaultAndMonitorPpiIsClamped) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    struct Case {
        uint32_t monitorPPI;
        int32_t wantMonitorTrue, wantMainPPI;
    } cases[] = {{93, 96, 96}, {144, 144, 144}, {500, 400, 384}, {30, 96, 96}};
    for (const Case& c : cases) {
        FreeDispMetrics();
        SetDesktop(7680, 4320, c.monitorPPI);
        InitDispMetrics();
        EXPECT_EQ(MonitorTruePPI, c.wantMonitorTrue) << c.monitorPPI;
        EXPECT_EQ(MainMetrics->PPI, c.wantMainPPI) << c.monitorPPI;
        EXPECT_EQ(MainMetrics->TruePPI, c.wantMonitorTrue) << c.monitorPPI;
    }
}

TEST_F(DispMetrics, MenuTransparencyModeFollowsCompositionAndAnimations) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    InitDispMetrics();
    SetFancyAnimations(2);
    SetMenuTransparency(true);
    OsDesktopSetComposition(true);
    SetMenuTransparency(true);
    EXPECT_EQ(MenuTransparencyMode(), 2);
    OsDesktopSetComposition(false);
    SetMenuTransparency(true);
    EXPECT_EQ(MenuTransparencyMode(), 0);
    OsDesktopSetComposition(true);
    SetFancyAnimations(0);
    EXPECT_EQ(MenuTransparencyMode(), 0);
    SetFancyAnimations(3);
    EXPECT_EQ(MenuTransparencyMode(), 2);
    SetMenuTransparency(false);
    EXPECT_EQ(MenuTransparencyMode(), 0);
}

int gCleared, gReapplied, gFancy, gDeviceType, gKeep;
TEST_F(DispMetrics, UpperLayersAreToldThroughTheirHooks) {
    gCleared = gReapplied = 0;
    gFancy = gDeviceType = gKeep = -1;
    DispMetricsHooks.ClearScaledBitmaps = [] { ++gCleared; };
    DispMetricsHooks.ReapplyInputDeviceType = [] { ++gReapplied; };
    DispMetricsHooks.FancyAnimationsChanged = [](int32_t level) { gFancy = level; };
    DispMetricsHooks.ApplyInputDeviceType = [](int32_t type, bool keep) {
        gDeviceType = type;
        gKeep = keep;
    };
    SetRegInt(u"Input device type", 1);
    SetRegInt(u"Fancy animations", 3);
    InitDispMetrics();
    EXPECT_EQ(gCleared, 2); // the screen pass, then the settings pass
    EXPECT_EQ(gReapplied, 2);
    EXPECT_EQ(gFancy, 3);
    EXPECT_EQ(gDeviceType, 1);
    EXPECT_EQ(gKeep, 1);
    EXPECT_EQ(InputDeviceType(), 1);
}

} // namespace
