// The panel control over the headless desktop: wallpaper tiling with fixed
// edge bands, the plain fill and its opacity, the non-client border, keys
// nobody consumed reaching the window the panel lives in, and the wheel
// routed to the control under the pointer.
#include <memory>
#include <vector>

#include "controls/paint_root.h"
#include "controls/quick_graphic_control.h"
#include "forms/wallpaper.h"
#include "forms/wp_control.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "support/host_window.h"
#include "support/signal_library_env.h"
#include "support/wheel_chip.h"
#include "ui/disp_metrics.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

constexpr uint32_t kMarker = 0xFF123456;

// Pixel (x, y) of the test wallpaper: column in red, row in green.
uint32_t WallPixel(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x7F; }

void FillWallpaper(TDIB& d) {
    for (int32_t y = 0; y < d.Height(); ++y)
        for (int32_t x = 0; x < d.Width(); ++x) d.SetPixel(x, y, WallPixel(x, y));
}

int32_t ColumnOf(uint32_t p) { return int32_t((p >> 16) & 0xFF); }
int32_t RowOf(uint32_t p) { return int32_t((p >> 8) & 0xFF); }

// The wallpaper column each x of the 200-wide panel must show with a 64-wide
// wallpaper and bands of 8: 0..56, then repeats of 8..56, the last cut to 40,
// then 56..64 at 192..200.
int32_t ExpectedColumn(int32_t x) {
    if (x < 56) return x;
    if (x >= 192) return 56 + (x - 192);
    return 8 + (x - 56) % 48;
}

class WPControlTest : public AppTest {
protected:
    void MakePanel(int32_t w, int32_t h) {
        form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(50, 60, w, h);
        panel = new TWPControlForm(form.get());
        panel->SetBounds(0, 0, w, h);
        panel->SetParent(form.get());
    }
    std::unique_ptr<TForm> form;
    TWPControlForm* panel = nullptr;
};

TEST(WallpaperTiles, EdgeBandsKeepTheirSizeAndTheInnerPartRepeatsWithTheLastTileCut) {
    std::vector<TWallpaperTile> row;
    ForEachWallpaperTile(200, 100, 64, 64, TRect{8, 8, 8, 8}, 0, 0, 200, 100, [&](const TWallpaperTile& t) {
        if (t.Y == 0) row.push_back(t);
    });
    struct Want {
        int32_t x, src, w;
    };
    std::vector<Want> want{{0, 0, 56}, {56, 8, 48}, {104, 8, 48}, {152, 8, 40}, {192, 56, 8}};
    ASSERT_EQ(row.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(row[i].X, want[i].x) << i;
        EXPECT_EQ(row[i].SrcX, want[i].src) << i;
        EXPECT_EQ(row[i].Width, want[i].w) << i;
    }
}

TEST(WallpaperTiles, AWallpaperWithoutInnerPartDoesNotLoopForever) {
    int tiles = 0;
    ForEachWallpaperTile(300, 300, 16, 16, TRect{8, 8, 8, 8}, 0, 0, 300, 300, [&](const TWallpaperTile&) { ++tiles; });
    EXPECT_EQ(tiles, 4) << "two bands each way, nothing repeated";
}

// Bands wider than the wallpaper or negative (down to -2^31 + 1, where the
// band arithmetic would overflow) are clamped to the wallpaper: every tile
// stays inside the wallpaper and the panel.
TEST(WallpaperTiles, BordersLargerThanTheWallpaperOrNegativeAreClampedToIt) {
    const int32_t kMin = -2147483647;
    const TRect cases[] = {
        {kMin, kMin, kMin, kMin}, {1000, 1000, 1000, 1000}, {2147483647, 0, 2147483647, 0},
        {-8, 8, 8, -8},           {64, 64, 0, 0},           {0, 0, 64, 64},
    };
    for (const TRect& b : cases) {
        int tiles = 0;
        ForEachWallpaperTile(200, 100, 64, 64, b, 0, 0, 200, 100, [&](const TWallpaperTile& t) {
            ++tiles;
            EXPECT_GT(t.Width, 0);
            EXPECT_GT(t.Height, 0);
            EXPECT_GE(t.SrcX, 0);
            EXPECT_GE(t.SrcY, 0);
            EXPECT_LE(t.SrcX + t.Width, 64) << b.Left << "," << b.Right;
            EXPECT_LE(t.SrcY + t.Height, 64) << b.Top << "," << b.Bottom;
            EXPECT_GE(t.X, 0);
            EXPECT_LE(t.X + t.Width, 200);
            EXPECT_LE(t.Y + t.Height, 100);
        });
        EXPECT_GT(tiles, 0) << b.Left << "," << b.Top << "," << b.Right << "," << b.Bottom;
    }
}

TEST(WallpaperTiles, WalkStopsAtTheClipRectangle) {
    int32_t maxX = 0, maxY = 0;
    ForEachWallpaperTile(400, 400, 32, 32, TRect{4, 4, 4, 4}, 0, 0, 50, 40, [&](const TWallpaperTile& t) {
        maxX = std::max(maxX, t.X);
        maxY = std::max(maxY, t.Y);
    });
    EXPECT_LT(maxX, 50);
    EXPECT_LT(maxY, 40);
}

TEST_F(WPControlTest, WallpaperWithBordersTilesOnScreenColumnByColumn) {
    MakePanel(200, 100);
    TDIB wall(64, 64, 32);
    FillWallpaper(wall);
    panel->SetWallPaper(wall);
    panel->SetBorder(TRect{8, 8, 8, 8});
    form->Show();
    Pump();
    for (int32_t x = 0; x < 200; ++x) {
        uint32_t p = ScreenPixel(50 + x, 60 + 3);
        ASSERT_EQ(ColumnOf(p), ExpectedColumn(x)) << "x " << x;
        ASSERT_EQ(RowOf(p), 3) << "x " << x;
    }
    // Rows the same way: 0..56, then 8..56 from y 56 (cut to 36), then 56..64 at 92..100.
    EXPECT_EQ(RowOf(ScreenPixel(50 + 10, 60 + 55)), 55);
    EXPECT_EQ(RowOf(ScreenPixel(50 + 10, 60 + 56)), 8);
    EXPECT_EQ(RowOf(ScreenPixel(50 + 10, 60 + 91)), 8 + 35);
    EXPECT_EQ(RowOf(ScreenPixel(50 + 10, 60 + 92)), 56);
    EXPECT_EQ(RowOf(ScreenPixel(50 + 10, 60 + 99)), 63);
}

TEST_F(WPControlTest, PanelWithoutWallpaperAndFillAlphaZeroPaintsNothingOfItsOwn) {
    MakePanel(40, 30);
    panel->SetColor(TColor(0x000000FF)); // red in the platform's colour order
    form->Show();
    Pump();
    struct Case {
        int32_t alpha;
        uint32_t want;
    };
    for (Case c : {Case{0, kMarker}, Case{256, 0xFFFF0000u}}) {
        panel->FillAlpha = c.alpha;
        TDIB out(40, 30, 32);
        out.FillRect(TRect{0, 0, 40, 30}, kMarker);
        PaintControlToSurface(panel, out, 0, 0);
        EXPECT_EQ(out.GetPixel(20, 15), c.want) << "FillAlpha " << c.alpha;
    }
}

TEST_F(WPControlTest, WindowBorderInsetsTheClientAndTheWallpaperContinuesUnderIt) {
    MakePanel(100, 80);
    TDIB wall(64, 64, 32);
    FillWallpaper(wall);
    panel->SetWallPaper(wall);
    panel->SetWindowBorder(TRect{5, 6, 7, 8});
    form->Show();
    Pump();
    EXPECT_EQ(panel->WallPaperOrigin(), (TPoint{-5, -6}));
    OsRect c;
    ASSERT_TRUE(OsGetClientRect(panel->Handle(), &c));
    EXPECT_EQ(c.right, 100 - 5 - 7);
    EXPECT_EQ(c.bottom, 80 - 6 - 8);
    // The frame shows the wallpaper from (0, 0) of the window, the client continues it.
    EXPECT_EQ(ScreenPixel(50 + 2, 60 + 3), WallPixel(2, 3));
    EXPECT_EQ(ScreenPixel(50 + 5 + 1, 60 + 6 + 1), WallPixel(6, 7)) << "client pixel (1, 1) is wallpaper (6, 7)";
}

// A window of another program: records the keys it receives.
// The keys that reached the host window, as message << 16 | key.
std::vector<uint32_t> HostKeyCodes() {
    std::vector<uint32_t> codes;
    for (const velto::test::HostKey& k : velto::test::HostKeys()) codes.push_back(k.Message << 16 | uint32_t(k.Key));
    return codes;
}
TEST_F(WPControlTest, KeyNobodyConsumedReachesTheHostWindowAndAConsumedOneDoesNot) {
    velto::test::HostKeys().clear();
    OsHWND host = velto::test::MakeHostWindow(300, 300, 400, 300);
    ASSERT_NE(host, nullptr);
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* p = new TWPControlForm(owner.get());
    p->SetBounds(0, 0, 100, 50);
    p->SetParentWindow(host);
    p->TabStop = true;
    int downs = 0;
    p->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        ++downs;
        if (key == 'A') key = 0;
    };
    Pump();
    OsSetFocus(p->Handle());
    ASSERT_EQ(OsGetFocus(), p->Handle());
    TypeKey('B');
    EXPECT_EQ(downs, 1) << "the key event runs once per key";
    ASSERT_EQ(HostKeyCodes().size(), 2u);
    EXPECT_EQ(HostKeyCodes()[0], OS_WM_KEYDOWN << 16 | 'B');
    EXPECT_EQ(HostKeyCodes()[1], OS_WM_KEYUP << 16 | 'B');
    velto::test::HostKeys().clear();
    OsInjectKey('A', true);
    Pump();
    EXPECT_TRUE(HostKeyCodes().empty()) << "consumed by the panel";
    OsInjectKey('A', false);
    Pump();
    owner.reset();
    OsDestroyWindow(host);
}

using velto::test::WheelChip;

TEST_F(WPControlTest, WheelGoesToTheControlUnderThePointerElseToThePanelOnce) {
    MakePanel(200, 100);
    auto* chip = new WheelChip(form.get());
    chip->SetBounds(10, 10, 40, 40);
    chip->SetParent(panel);
    int panelWheels = 0;
    panel->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& handled) {
        ++panelWheels;
        handled = true;
    };
    panel->TabStop = true;
    form->Show();
    Pump();
    OsSetFocus(panel->Handle());
    WheelAt(panel, 20, 20, 120);
    EXPECT_EQ(chip->wheels, 1);
    EXPECT_EQ(panelWheels, 0);
    WheelAt(panel, 150, 70, -120);
    EXPECT_EQ(chip->wheels, 1);
    EXPECT_EQ(panelWheels, 1);
}

TEST_F(WPControlTest, WheelWhileTheMouseIsCapturedIsSwallowed) {
    MakePanel(200, 100);
    auto* chip = new WheelChip(form.get());
    chip->SetBounds(10, 10, 40, 40);
    chip->SetParent(panel);
    form->Show();
    Pump();
    OsSetFocus(panel->Handle());
    SetCaptureControl(panel);
    TMessage n;
    n.Msg = CM_MOUSEWHEEL;
    n.WParam = OsWPARAM(uint32_t(120) << 16);
    TPoint s = panel->ClientToScreen(TPoint{20, 20});
    n.LParam = PointToLParam(s.X, s.Y);
    panel->WndProc(n);
    EXPECT_EQ(n.Result, 1);
    EXPECT_EQ(chip->wheels, 0);
    SetCaptureControl(nullptr);
}

} // namespace

namespace {

TEST_F(WPControlTest, ScalingResamplesTheWallpaperToTheMetricsAndScalesItsBands) {
    MakePanel(200, 100);
    TDIB wall(64, 64, 32);
    FillWallpaper(wall);
    panel->SetWallPaper(wall);
    panel->SetBorder(TRect{8, 6, 4, 2});
    panel->SetWindowBorder(TRect{3, 5, 0, 0});
    TDispMetrics m;
    m.SetPPI(192);
    ApplyDisplayMetrics(panel, &m);
    panel->ScaleBy(2, 1);
    EXPECT_EQ(panel->WallPaper().Width(), 128);
    EXPECT_EQ(panel->WallPaper().PixelsPerInch(), 192);
    EXPECT_EQ(panel->Border(), (TRect{16, 12, 8, 4}));
    EXPECT_EQ(panel->WallPaperOrigin(), (TPoint{-6, -10}));
    panel->ScaleBy(1, 1);
    EXPECT_EQ(panel->WallPaper().Width(), 128) << "no change of scale: nothing resampled";
    ApplyDisplayMetrics(panel, BaseMetrics);
}

} // namespace
