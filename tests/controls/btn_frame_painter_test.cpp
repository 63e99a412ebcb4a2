// Frame painter: corner geometry, inner rectangles, edge spans and point
// tests against values worked out by hand; raster recipes pixel by pixel;
// vector outline colours; golden images of every family at 96 and 192
// pixels per inch; hostile sizes that must stay inside the surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "controls/btn_frame_painter.h"
#include "gfx/dib.h"
#include "gfx/dib_vector.h"
#include "support/png_golden.h"
#include "support/recording_renderer.h"
#include "support/signal_library_env.h"
#include "ui/disp_metrics.h"

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

constexpr float kE = 1.0f / 65536.0f;

uint32_t At(TDIB& d, int x, int y) { return reinterpret_cast<uint32_t*>(d.ScanLine(y))[x]; }

void Clear(TDIB& d, uint32_t v = 0) {
    for (int y = 0; y < d.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(d.ScanLine(y));
        for (int x = 0; x < d.Width(); ++x) row[x] = v;
    }
}

std::vector<uint32_t> Pixels(TDIB& d) {
    std::vector<uint32_t> v;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) v.push_back(At(d, x, y));
    return v;
}

TBtnFrameInfo Frame(float l, float t, float r, float b, uint8_t corner) {
    TBtnFrameInfo i;
    i.Left = l, i.Top = t, i.Right = r, i.Bottom = b;
    SetAllCorners(i, corner);
    return i;
}

// ------------------------------------------------------------ border styles

TEST(BorderStyleTable, FromExFindsTheFirstEqualRowElseUnknown) {
    EXPECT_EQ(BorderStyleFromEx(bsxSingle), bsSingle);
    EXPECT_EQ(BorderStyleFromEx(0), bsNone);
    EXPECT_EQ(BorderStyleFromEx(bsxColor), bsUnknown);
    EXPECT_EQ(BorderStyleFromEx(bsxDoubleOutline | bsxOpaque), bsOutlineDouble);
    for (int s = 0; s < kQuickBorderStyleCount; ++s) {
        const auto style = TQuickBorderStyle(s);
        EXPECT_EQ(BorderStyleFromEx(BorderStyleToEx(style)), style == bsUnknown ? bsNone : style) << s;
    }
}

TEST(BorderStyleTable, WidthCountsSingleBeforeTheDoubleKinds) {
    const struct {
        TQuickBorderStyleEx set;
        int width;
    } cases[] = {
        {bsxSingle | bsxDouble, 1}, {bsxDoubleOutline | bsxOpaque, 2}, {bsxRoom, 0}, {bsxDoubleAlt, 2}, {0, 0},
        {bsxSingle | bsxRoom, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(BorderWidthEx(c.set), c.width) << c.set;
}

// ------------------------------------------------------------ corner setters

TEST(CornerSetters, SetOneAllAndClear) {
    TBtnFrameInfo i;
    SetAllCorners(i, BC_Bean);
    for (uint8_t c : i.Corners) EXPECT_EQ(c, BC_Bean);
    SetCorner(i, 2, BC_CRT);
    SetCorner(i, 4, BC_Drop_H);  // outside: ignored
    SetCorner(i, -1, BC_Drop_H); // outside: ignored
    EXPECT_EQ(i.Corners[0], BC_Bean);
    EXPECT_EQ(i.Corners[2], BC_CRT);
    EXPECT_EQ(i.Corners[3], BC_Bean);
    ClearCorners(i);
    for (uint8_t c : i.Corners) EXPECT_EQ(c, BC_Square);
}

// ---------------------------------------------------------- corner geometry

// A 40 x 20 frame at (10, 5): W2 = 20, H2 = 10, m = 10, scale 1, so px(1) =
// round(0.5) = 0 and px(4) = round(3.5) = 4.
TEST(CornerGeometry, EveryCornerStyleOnA40By20Frame) {
    const struct {
        uint8_t style;
        float rx, ry;
        int family;
        float tension;
    } cases[] = {
        {BC_Square, 0, 0, 0, 1},
        {BC_Rounded_Light, 1.0f / 3, 1.0f / 3, 1, 1},
        {BC_Rounded_Medium, 3.5f, 3.5f, 1, 1},
        {BC_Rounded_Full, 10, 10, 1, 1},
        {BC_Rounded_Full_MoreRoom, 10, 10, 1, 1},
        {BC_Rounded_Full_H, 10, 10, 1, 1},
        {BC_Rounded_Full_V, 20, 20, 1, 1},
        {BC_Rounded_Rel_Light, 0.625f, 0.625f, 1, 1},
        {BC_Balloon_Light, 10.0f / 3, 10.0f / 3, 1, 0},
        {BC_Balloon_Medium, 20.0f / 3, 20.0f / 3, 1, 0},
        {BC_Balloon_Full, 20, 10, 1, 0.5f},
        {BC_CRT, 20, 10, 1, 0},
        {BC_Pad_Soft, 10, 10, 12, 0.92f},
        {BC_Pad_Light, 10, 10, 13, 0.92f},
        {BC_Pad_Medium, 10, 10, 13, 0.84f},
        {BC_Pad_Full, 10, 10, 13, 0.76f},
        {BC_Pad_Cut, 4, 4, 12, 1.0f / 3},
        {BC_Bulge_H, 4, 10, 1, 2.0f / 3},
        {BC_Bulge_V, 10, 4, 1, 2.0f / 3},
        {BC_Drop_H, 20.0f / 3, 10, 1, 1},
        {BC_Drop_V, 20, 10, 1, 1},
        {BC_Bean, 20, 10, 1, 0.15f},
        {BC_Bean_H, 20.0f / 3, 10, 1, 0.15f},
        {BC_Bean_V, 20, 10, 1, 0.15f},
        {BC_Bean_Alt_H, 10, 10, 1, 0.15f},
        {BC_Cushion_Light_H, 4, 10, 1, 0},
        {BC_Cushion_Medium_H, 5, 10, 1, 0.1f},
        {BC_Drop_In_H, -20.0f / 3, 10, 1, 1},
        {BC_Arrow_In_H, -3.85f, 10, 4, 0.45f}, // round(-3.709) + 0.15
        {BC_Arrow_In_V, 20, -6.85f, 5, 0.45f}, // round(-7.418) + 0.15
        {BC_Arrow_Out_H, 8, 10, 2, 0.225f},    // round(8.243)
        {BC_Arrow_Out_V, 20, 16, 3, 0.225f},   // round(16.485)
        {BC_Skew_H, 13.18198f, 20, 8, 0.3f},   // 0.659 x H
        {BC_Skew_V, 40, 26.36396f, 9, 0.3f},   // 0.659 x W
        {BC_AltSkew_H, 14.24264f, 20, 10, 0.3f},
        {BC_AltSkew_V, 40, 28.48528f, 11, 0.3f},
        {BC_SharpSkew_H, 10, 20, 0, 1},
        {BC_SharpSkew_V, 40, 20, 0, 1},
        {200, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // One corner at a time, so no inward move changes W or H for the next.
        for (int corner = 0; corner < 4; ++corner) {
            TBtnFrameInfo i = Frame(10, 5, 50, 25, BC_Square);
            SetCorner(i, corner, c.style);
            const TBtnCornerGeometry g = GetCornerGeometry(i);
            EXPECT_NEAR(g.Rx[corner], c.rx, 1e-4) << int(c.style) << " corner " << corner;
            EXPECT_NEAR(g.Ry[corner], c.ry, 1e-4) << int(c.style) << " corner " << corner;
            EXPECT_EQ(g.Family[corner], c.family) << int(c.style);
            EXPECT_NEAR(g.Tension[corner], c.tension, 1e-6) << int(c.style);
        }
    }
}

TEST(CornerGeometry, PxRoundsTheScaledLengthHalfDownAtTwoTimes) {
    TDispMetrics m;
    m.SetPPI(192); // s = 2: px(1) = round(1.5) = 2, px(4) = round(7.5) = 8
    TBtnFrameInfo i = Frame(0, 0, 80, 40, BC_Pad_Soft);
    i.Metrics = &m;
    EXPECT_FLOAT_EQ(GetCornerGeometry(i).Rx[0], 18);
    SetAllCorners(i, BC_Bulge_H);
    EXPECT_FLOAT_EQ(GetCornerGeometry(i).Rx[0], 8);
    SetAllCorners(i, BC_Rounded_Medium);
    EXPECT_FLOAT_EQ(GetCornerGeometry(i).Rx[0], 7);
    SetAllCorners(i, BC_Bean_Alt_H); // min(m = 20, 22), min(H2 = 20, 22)
    EXPECT_FLOAT_EQ(GetCornerGeometry(i).Rx[0], 20);
}

TEST(CornerGeometry, InwardCornersMoveTheirEdges) {
    // 60 x 30: Drop_In_H gives rx = -min(30, 10) = -10.
    TBtnFrameInfo i = Frame(0, 0, 60, 30, BC_Square);
    SetCorner(i, kCornerTL, BC_Drop_In_H);
    SetCorner(i, kCornerBL, BC_Drop_In_H);
    TBtnCornerGeometry g = GetCornerGeometry(i);
    EXPECT_FLOAT_EQ(g.Rx[0], -10);
    EXPECT_FLOAT_EQ(g.Left, 10);
    EXPECT_FLOAT_EQ(g.Right, 60);
    // On the right corners the right edge moves.
    i = Frame(0, 0, 60, 30, BC_Drop_In_H);
    g = GetCornerGeometry(i);
    EXPECT_FLOAT_EQ(g.Left, 10);
    EXPECT_FLOAT_EQ(g.Right, 50);
    // Arrow_In_H on 40 x 20: rx = -3.85; Arrow_In_V: ry = -6.85.
    i = Frame(10, 5, 50, 25, BC_Arrow_In_H);
    g = GetCornerGeometry(i);
    EXPECT_NEAR(g.Left, 13.85, 1e-5);
    EXPECT_NEAR(g.Right, 46.15, 1e-5);
    i = Frame(10, 5, 50, 25, BC_Arrow_In_V);
    g = GetCornerGeometry(i);
    EXPECT_NEAR(g.Top, 11.85, 1e-5);
    EXPECT_NEAR(g.Bottom, 18.15, 1e-5);
    EXPECT_FLOAT_EQ(g.Left, 10);
}

TEST(CornerGeometry, SkewUsesTheRectangleAsMovedSoFar) {
    // The top-left Drop_In_H moves left to 16.667 before the top-right
    // Skew_V reads W = 33.333.
    TBtnFrameInfo i = Frame(10, 5, 50, 25, BC_Square);
    SetCorner(i, kCornerTL, BC_Drop_In_H);
    SetCorner(i, kCornerTR, BC_Skew_V);
    const TBtnCornerGeometry g = GetCornerGeometry(i);
    EXPECT_NEAR(g.Rx[1], 100.0 / 3, 1e-4);
    EXPECT_NEAR(g.Ry[1], 0.6590990257655 * 100.0 / 3, 1e-4);
}

TEST(CornerGeometry, AllCornersAt255GiveNoExtents) {
    const TBtnCornerGeometry g = GetCornerGeometry(Frame(0, 0, 30, 30, kNoOutlineCorner));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.Rx[k] + g.Ry[k], 0);
}

// ------------------------------------------------------------ inner rectangle

TEST(FrameInnerRect, InsetsPerCornerStyleOnA40By20Frame) {
    const double e = kE;
    const struct {
        uint8_t corners[4];
        double l, t, r, b;
    } cases[] = {
        {{BC_Square, BC_Square, BC_Square, BC_Square}, 10 + e, 5 + e, 50 - e, 25 - e},
        {{BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full}, 12.5 + e, 7.5 + e, 47.5 - e, 22.5 - e},
        {{BC_Rounded_Full_MoreRoom, BC_Rounded_Full_MoreRoom, BC_Rounded_Full_MoreRoom, BC_Rounded_Full_MoreRoom},
         11 + e,
         6 + e,
         49 - e,
         24 - e},
        {{BC_Rounded_Full_H, BC_Rounded_Full_H, BC_Rounded_Full_H, BC_Rounded_Full_H},
         12.5 + e,
         5 + e,
         47.5 - e,
         25 - e},
        {{BC_Rounded_Full_V, BC_Rounded_Full_V, BC_Rounded_Full_V, BC_Rounded_Full_V},
         10 + e,
         5 + 20.0 / 3 + e,
         50 - e,
         25 - 20.0 / 3 - e},
        {{BC_Arrow_Out_H, BC_Square, BC_Square, BC_Square}, 12.5 + e, 5 + e, 50 - e, 25 - e},
        {{BC_Square, BC_Arrow_Out_V, BC_Square, BC_Square}, 10 + e, 5 + 20.0 / 3 + e, 50 - e, 25 - e},
        {{BC_Drop_H, BC_Drop_V, BC_Square, BC_Square}, 10 + 10.0 / 6 + e, 5 + 10.0 / 6 + e, 50 - e, 25 - e},
        {{BC_Square, BC_Square, BC_Drop_In_H, BC_Square}, 10 + e, 5 + e, 50 - 20.0 / 3 - e, 25 - e},
        {{BC_Arrow_In_H, BC_Square, BC_Square, BC_Arrow_In_V}, 14 + e, 5 + e, 50 - e, 18 - e},
        {{BC_Skew_H, BC_AltSkew_V, BC_SharpSkew_H, BC_Square}, 16 + e, 17 + e, 44 - e, 25 - e},
        // The larger of the two corners on a side wins.
        {{BC_Rounded_Full, BC_Square, BC_Square, BC_Drop_In_H}, 10 + 20.0 / 3 + e, 7.5 + e, 50 - e, 25 - e},
        {{BC_Bean, BC_CRT, BC_Pad_Full, BC_Skew_V}, 10 + e, 5 + e, 50 - e, 25 - 12 - e},
    };
    for (const auto& c : cases) {
        TBtnFrameInfo i = Frame(10, 5, 50, 25, BC_Square);
        std::memcpy(i.Corners, c.corners, 4);
        GetFrameInnerRect(i);
        const std::string what = std::to_string(c.corners[0]) + "," + std::to_string(c.corners[1]) + "," +
                                 std::to_string(c.corners[2]) + "," + std::to_string(c.corners[3]);
        EXPECT_NEAR(i.Left, c.l, 5e-6) << what;
        EXPECT_NEAR(i.Top, c.t, 5e-6) << what;
        EXPECT_NEAR(i.Right, c.r, 5e-6) << what;
        EXPECT_NEAR(i.Bottom, c.b, 5e-6) << what;
    }
}

// ---------------------------------------------------------------- edge span

TEST(FrameEdgeSpan, StraightPartsOfTheRightAndBottomEdges) {
    const struct {
        uint8_t corners[4];
        int side;
        float start, end;
    } cases[] = {
        {{BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full}, 1, 15, 15},
        {{BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full}, 0, 20, 40},
        {{BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full, BC_Rounded_Full}, 3, 20, 40},
        {{BC_Bean, BC_Bean_H, BC_Bean_V, BC_Bean_Alt_H}, 1, 5, 25},
        {{BC_Bean, BC_Bean_H, BC_Bean_V, BC_Bean_Alt_H}, 0, 10, 50},
        // Arrow_Out_H: 0.85 x (rx 8, ry 10).
        {{BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Arrow_Out_H}, 1, 13.5f, 16.5f},
        {{BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Arrow_Out_H, BC_Arrow_Out_H}, 2, 16.8f, 43.2f},
        {{BC_Square, BC_Rounded_Medium, BC_Square, BC_Rounded_Full}, 1, 8.5f, 25},
        {{BC_Square, BC_Rounded_Medium, BC_Square, BC_Rounded_Full}, 0, 20, 50},
        // Measured on the description's rectangle, not the moved one.
        {{BC_Square, BC_Square, BC_Drop_In_H, BC_Square}, 0, 10, 50 + 20.0f / 3},
    };
    for (const auto& c : cases) {
        TBtnFrameInfo i = Frame(10, 5, 50, 25, BC_Square);
        std::memcpy(i.Corners, c.corners, 4);
        float s = -1, e = -1;
        GetFrameEdgeSpan(i, c.side, s, e);
        EXPECT_NEAR(s, c.start, 1e-4) << int(c.corners[1]) << " side " << c.side;
        EXPECT_NEAR(e, c.end, 1e-4) << int(c.corners[1]) << " side " << c.side;
    }
}

// ------------------------------------------------------------ point inside

TEST(FramePointTest, EachCornerIsCutAtItsOwnPlace) {
    TDIB d(64, 40, 32);
    // One rounded corner at a time: its own corner point is outside, the
    // other three corners' points inside.
    const double pts[4][2] = {{10.5, 5.5}, {49.5, 5.5}, {49.5, 24.5}, {10.5, 24.5}};
    for (int k = 0; k < 4; ++k) {
        TBtnFrameInfo i = Frame(10, 5, 50, 25, BC_Square);
        SetCorner(i, k, BC_Rounded_Full);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(FrameContainsPoint(i, d, pts[p][0], pts[p][1]), p != k) << "corner " << k << " point " << p;
        EXPECT_TRUE(FrameContainsPoint(i, d, 30, 15));
    }
}

TEST(FramePointTest, SquareOutlineIsThePlainRectangle) {
    TDIB d(64, 40, 32);
    const TBtnFrameInfo i = Frame(10, 5, 50, 25, BC_Square);
    const struct {
        double x, y;
        bool in;
    } cases[] = {{10.5, 5.5, true}, {49.5, 24.5, true}, {30, 15, true},   {9.5, 15, false},
                 {50.5, 15, false}, {30, 4.5, false},   {30, 25.5, false}};
    for (const auto& c : cases) EXPECT_EQ(FrameContainsPoint(i, d, c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(FramePointTest, InwardAndOutwardShapes) {
    TDIB d(80, 40, 32);
    // Drop_In_H on the left: the middle of the left side is cut in by 10.
    TBtnFrameInfo i = Frame(0, 0, 60, 30, BC_Square);
    SetCorner(i, kCornerTL, BC_Drop_In_H);
    SetCorner(i, kCornerBL, BC_Drop_In_H);
    EXPECT_FALSE(FrameContainsPoint(i, d, 5, 15));
    EXPECT_TRUE(FrameContainsPoint(i, d, 12, 15));
    // Arrow_Out_H: the left tip sits at mid-height on the left edge, the
    // top-left corner point is outside.
    i = Frame(0, 0, 60, 30, BC_Arrow_Out_H);
    EXPECT_TRUE(FrameContainsPoint(i, d, 1, 15));
    EXPECT_FALSE(FrameContainsPoint(i, d, 1, 1));
    EXPECT_TRUE(FrameContainsPoint(i, d, 30, 15));
    // Two-segment curves of every family keep the centre inside.
    for (uint8_t c : {BC_Pad_Soft, BC_Pad_Light, BC_Pad_Cut, BC_Arrow_In_V, BC_Skew_H, BC_Skew_V, BC_AltSkew_H,
                      BC_AltSkew_V, BC_Arrow_Out_V}) {
        i = Frame(0, 0, 60, 30, c);
        EXPECT_TRUE(FrameContainsPoint(i, d, 30, 15)) << int(c);
        EXPECT_FALSE(FrameContainsPoint(i, d, 70, 15)) << int(c);
    }
}

// ------------------------------------------------------- outline commands

using velto::test::RecordedCall;

// What AddFrameOutline sends for a geometry: 'B'egin, 'M'ove, 'L'ine,
// 'C'ubic, 'Z' close, each with its points.
struct Cmd {
    char kind;
    std::vector<double> args;
};

std::vector<RecordedCall> OutlineCalls(const TBtnCornerGeometry& g) {
    TDIB d(8, 8, 32);
    TVectorRenderer* r = Renderer(d);
    if (!r) return {};
    velto::test::RecordingRenderer rec(r);
    EXPECT_TRUE(AddFrameOutline(d, g));
    return rec.Calls;
}

void ExpectCommands(const std::vector<RecordedCall>& got, const std::vector<Cmd>& want, const char* what) {
    auto kindOf = [](int slot) {
        switch (slot) {
        case VS_BeginPath: return 'B';
        case VS_MoveTo: return 'M';
        case VS_LineTo: return 'L';
        case VS_CubicTo: return 'C';
        case VS_QuadTo: return 'Q';
        case VS_ClosePath: return 'Z';
        default: return '?';
        }
    };
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(kindOf(got[i].Slot), want[i].kind) << what << ", command " << i;
        ASSERT_EQ(got[i].Args.size(), want[i].args.size()) << what << ", command " << i;
        for (size_t k = 0; k < want[i].args.size(); ++k)
            EXPECT_NEAR(got[i].Args[k], want[i].args[k], 1e-4) << what << ", command " << i << " argument " << k;
    }
}

TBtnCornerGeometry Geometry(float l, float t, float r, float b) {
    TBtnCornerGeometry g;
    g.Left = l, g.Top = t, g.Right = r, g.Bottom = b;
    return g;
}

// c = 1 - 4 (sqrt 2 - 1) / 3 of the quarter-ellipse controls.
constexpr double kC = 0.44771525016920655;

TEST(FrameOutlineCommands, SquareOutlineIsFourCornersOfStraightLines) {
    // Each square corner is a zero-length line at the corner point.
    ExpectCommands(OutlineCalls(GetCornerGeometry(Frame(10, 5, 50, 25, BC_Square))),
                   {{'B', {}},
                    {'M', {10, 5}},
                    {'L', {10, 5}},
                    {'L', {50, 5}},
                    {'L', {50, 5}},
                    {'L', {50, 25}},
                    {'L', {50, 25}},
                    {'L', {10, 25}},
                    {'L', {10, 25}},
                    {'Z', {}}},
                   "square");
}

TEST(FrameOutlineCommands, FullyRoundedOutlineIsFourQuarterEllipsesAndEndsAtItsStart) {
    const double k = 10 * kC;
    ExpectCommands(OutlineCalls(GetCornerGeometry(Frame(0, 0, 40, 20, BC_Rounded_Full))),
                   {{'B', {}},
                    {'M', {0, 10}},
                    {'C', {0, k, k, 0, 10, 0}},
                    {'L', {30, 0}},
                    {'C', {40 - k, 0, 40, k, 40, 10}},
                    {'L', {40, 10}},
                    {'C', {40, 20 - k, 40 - k, 20, 30, 20}},
                    {'L', {10, 20}},
                    {'C', {k, 20, 0, 20 - k, 0, 10}},
                    {'Z', {}}},
                   "rounded full");
}

// BC_Pad_Cut on a 30 x 30 frame: rx = ry = 6, h = 6 / 3 = 2, coefficients
// 1 1 0 0 1 1: (0, 6) -> (0, 4) (0, 4) -> (2, 2) -> (4, 0) (4, 0) -> (6, 0).
TEST(FrameOutlineCommands, TwoSegmentCurveAtEachCornerIsMirroredIntoThePathsDirection) {
    struct Case {
        int corner;
        std::vector<Cmd> want;
    } cases[] = {
        {kCornerTL,
         {{'B', {}},
          {'M', {0, 6}},
          {'C', {0, 4, 0, 4, 2, 2}},
          {'C', {4, 0, 4, 0, 6, 0}},
          {'L', {30, 0}},
          {'L', {30, 0}},
          {'L', {30, 30}},
          {'L', {30, 30}},
          {'L', {0, 30}},
          {'L', {0, 30}},
          {'Z', {}}}},
        {kCornerTR, // left for right, traversed from the top edge down
         {{'B', {}},
          {'M', {0, 0}},
          {'L', {0, 0}},
          {'L', {24, 0}},
          {'C', {26, 0, 26, 0, 28, 2}},
          {'C', {30, 4, 30, 4, 30, 6}},
          {'L', {30, 30}},
          {'L', {30, 30}},
          {'L', {0, 30}},
          {'L', {0, 30}},
          {'Z', {}}}},
        {kCornerBR, // half a turn
         {{'B', {}},
          {'M', {0, 0}},
          {'L', {0, 0}},
          {'L', {30, 0}},
          {'L', {30, 0}},
          {'L', {30, 24}},
          {'C', {30, 26, 30, 26, 28, 28}},
          {'C', {26, 30, 26, 30, 24, 30}},
          {'L', {0, 30}},
          {'L', {0, 30}},
          {'Z', {}}}},
        {kCornerBL, // top for bottom, traversed from the bottom edge up
         {{'B', {}},
          {'M', {0, 0}},
          {'L', {0, 0}},
          {'L', {30, 0}},
          {'L', {30, 0}},
          {'L', {30, 30}},
          {'L', {30, 30}},
          {'L', {6, 30}},
          {'C', {4, 30, 4, 30, 2, 28}},
          {'C', {0, 26, 0, 26, 0, 24}},
          {'Z', {}}}},
    };
    for (const Case& c : cases) {
        TBtnFrameInfo i = Frame(0, 0, 30, 30, BC_Square);
        SetCorner(i, c.corner, BC_Pad_Cut);
        const TBtnCornerGeometry g = GetCornerGeometry(i);
        ASSERT_EQ(g.Family[c.corner], 12);
        ExpectCommands(OutlineCalls(g), c.want, ("pad cut at corner " + std::to_string(c.corner)).c_str());
    }
}

// The last corner ends exactly at the start when its end lies within
// 2^-16 of it vertically; farther off it ends where its own curve does.
TEST(FrameOutlineCommands, LastCornerSnapsToTheStartWithin2ToTheMinus16) {
    struct Case {
        double ry3;
        double endY;
    } cases[] = {
        {10 + 1.0 / 131072, 10},              // 2^-17 off: snapped
        {10 + 1.0 / 65536, 10},               // exactly 2^-16: snapped
        {10 + 1.0 / 16384, 10 - 1.0 / 16384}, // 2^-14 off: its own end
    };
    for (const Case& c : cases) {
        TBtnCornerGeometry g = Geometry(0, 0, 40, 20);
        for (int i = 0; i < 4; ++i) g.Rx[i] = 10, g.Family[i] = 0;
        g.Ry[0] = g.Ry[1] = g.Ry[2] = 10;
        g.Ry[3] = float(c.ry3);
        const auto calls = OutlineCalls(g);
        ASSERT_GE(calls.size(), 3u);
        const RecordedCall& last = calls[calls.size() - 2];
        ASSERT_EQ(last.Slot, VS_LineTo);
        EXPECT_EQ(last.Args[0], 0.0);
        EXPECT_NEAR(last.Args[1], c.endY, 1e-9) << c.ry3;
        if (c.endY == 10) EXPECT_EQ(last.Args[1], calls[1].Args[1]) << "exactly the start point";
        EXPECT_EQ(calls.back().Slot, VS_ClosePath);
    }
}

TEST(FrameOutlineCommands, PointTestBuildsTheOutlineAndAsksTheRenderer) {
    TDIB d(8, 8, 32);
    TVectorRenderer* r = Renderer(d);
    ASSERT_NE(r, nullptr);
    velto::test::RecordingRenderer rec(r);
    const TBtnFrameInfo i = Frame(0, 0, 40, 20, BC_Rounded_Full);
    EXPECT_FALSE(FrameContainsPoint(i, d, 1.5, 1.5));
    EXPECT_TRUE(FrameContainsPoint(i, d, 20, 10));
    ASSERT_FALSE(rec.Calls.empty());
    EXPECT_EQ(rec.Calls.front().Slot, VS_BeginPath);
    EXPECT_EQ(rec.Calls.back().Slot, VS_HitTest);
    EXPECT_EQ(rec.Calls.back().Args, (std::vector<double>{20, 10, 0}));
}

// ------------------------------------------------------------------ raster

TBevelColors Grey() {
    TBevelColors c;
    c.Base = 0x808080, c.Dark = 0x606060, c.Light = 0xA0A0A0, c.Amount = 20;
    return c;
}

uint32_t G(int v) { return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

void ExpectGrid(TDIB& d, const std::vector<std::vector<int>>& rows, const char* what) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            EXPECT_EQ(At(d, int(x), int(y)), G(rows[y][x])) << what << " at " << x << "," << y;
}

// Base 128, dark 96, light 160, k = 20: B(1.65) = 161, B(0.25) = 133,
// B(0.55) = 139, B(-0.72) = 114; hh = round(2.5) = 2.
TEST(RasterFrame, GolRecipeUpAndDownPixelByPixel) {
    TDIB d(6, 8, 32);
    Clear(d);
    DrawRasterFrame(FS_GolFlat2, d, TRect{0, 0, 6, 8}, Grey(), false);
    ExpectGrid(d,
               {{161, 160, 160, 160, 160, 96},
                {160, 133, 133, 133, 133, 96},
                {160, 133, 133, 133, 133, 96},
                {160, 126, 126, 126, 133, 96},
                {160, 124, 124, 124, 133, 96},
                {160, 124, 124, 124, 133, 96},
                {160, 133, 133, 133, 139, 96},
                {96, 96, 96, 96, 96, 96}},
               "up");
    Clear(d);
    DrawRasterFrame(FS_GolFlat2, d, TRect{0, 0, 6, 8}, Grey(), true);
    ExpectGrid(d,
               {{96, 96, 96, 96, 96, 96},
                {96, 132, 132, 132, 132, 114},
                {96, 132, 132, 132, 132, 114},
                {96, 132, 132, 132, 132, 114},
                {96, 126, 126, 126, 126, 114},
                {96, 124, 124, 124, 124, 114},
                {96, 124, 124, 124, 124, 114},
                {96, 114, 114, 114, 114, 114}},
               "down");
}

TEST(RasterFrame, GolRecipeOnTwoPixelsStopsAfterTheOuterEdge) {
    TDIB d(2, 6, 32);
    Clear(d);
    DrawRasterFrame(FS_GolFlat2, d, TRect{0, 0, 2, 6}, Grey(), false);
    // Without the stop (0, 4) would get B(0.55) and (1, 1..4) B(0.25).
    ExpectGrid(d, {{161, 96}, {160, 96}, {160, 96}, {160, 96}, {160, 96}, {96, 96}}, "2 wide");
}

TEST(RasterFrame, Gol3DKeepsBlackOnlyAtBottomAndRightWhenUp) {
    TDIB d(8, 8, 32);
    Clear(d);
    DrawRasterFrame(FS_Gol3D, d, TRect{0, 0, 8, 8}, Grey(), false);
    EXPECT_EQ(At(d, 0, 0), G(161));
    EXPECT_EQ(At(d, 7, 3), G(0));
    EXPECT_EQ(At(d, 3, 7), G(0));
    EXPECT_EQ(At(d, 0, 3), G(160));
    Clear(d);
    DrawRasterFrame(FS_Gol3D, d, TRect{0, 0, 8, 8}, Grey(), true);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(At(d, k, 0), G(0));
        EXPECT_EQ(At(d, 0, k), G(0));
        EXPECT_EQ(At(d, k, 7), G(0));
        EXPECT_EQ(At(d, 7, k), G(0));
    }
    EXPECT_EQ(At(d, 1, 1), G(96));
}

// Every raster style's exact pixels up and down on a 2 x 2 and a one-row
// 4 x 1 rectangle (grey bevel: base 128, dark 96, light 160, k = 20;
// B(1.75) = 163, B(0.7) = 142, B(2) = 168).
TEST(RasterFrame, TinyRectanglesPixelByPixelForEveryStyle) {
    struct Case {
        uint8_t style;
        bool down;
        std::vector<std::vector<int>> square, row;
    } cases[] = {
        {FS_GolFlat, false, {{163, 96}, {96, 96}}, {{163, 96, 96, 96}}},
        {FS_GolFlat, true, {{0, 0}, {0, 96}}, {{0, 0, 0, 0}}},
        {FS_GolFlatOld, false, {{163, 96}, {96, 96}}, {{163, 96, 96, 96}}},
        {FS_GolFlatOld, true, {{96, 96}, {96, 128}}, {{96, 96, 96, 96}}},
        {FS_Raised, false, {{160, 96}, {96, 96}}, {{96, 96, 96, 96}}},
        {FS_Raised, true, {{96, 160}, {160, 160}}, {{160, 160, 160, 160}}},
        {FS_Plain, false, {{128, 128}, {128, 128}}, {{128, 128, 128, 128}}},
        {FS_Plain, true, {{128, 128}, {128, 128}}, {{128, 128, 128, 128}}},
        {FS_Glass2, false, {{168, 0}, {0, 0}}, {{168, 0, 0, 0}}},
        {FS_Glass2, true, {{168, 0}, {0, 0}}, {{168, 0, 0, 0}}},
        {FS_GolFlat2, false, {{161, 96}, {96, 96}}, {{161, 96, 96, 96}}},
        {FS_GolFlat2, true, {{96, 96}, {96, 114}}, {{96, 114, 114, 114}}}, // the bottom row is the top row
        {FS_Engraved, false, {{96, 160}, {160, 160}}, {{160, 160, 160, 160}}},
        {FS_Engraved, true, {{96, 160}, {160, 160}}, {{160, 160, 160, 160}}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.style) + (c.down ? " down" : " up");
        TDIB sq(2, 2, 32);
        Clear(sq, 0x12345678u);
        DrawRasterFrame(c.style, sq, TRect{0, 0, 2, 2}, Grey(), c.down);
        ExpectGrid(sq, c.square, (what + " 2x2").c_str());
        TDIB row(4, 1, 32);
        Clear(row, 0x12345678u);
        DrawRasterFrame(c.style, row, TRect{0, 0, 4, 1}, Grey(), c.down);
        ExpectGrid(row, c.row, (what + " 4x1").c_str());
    }
}

// One-row and two-row glass: n = 0 has no gradient to divide by (h = 1);
// every byte, alpha included, takes the row's additions.
TEST(RasterFrame, GlassOnOneAndTwoRowsExactly) {
    struct Case {
        bool down;
        std::vector<uint32_t> px;
    } cases[] = {
        {false, {0xFF8C8C8Cu, 0xFF828282u, 0xFF828282u, 0xFF8C8C8Cu}},
        {true, {0xFF969696u, 0xFB8C8C8Cu, 0xFB8C8C8Cu, 0xFF969696u}},
    };
    for (const Case& c : cases) {
        TDIB d(4, 1, 32);
        Clear(d, 0x12345678u);
        DrawRasterFrame(FS_Glass, d, TRect{0, 0, 4, 1}, Grey(), c.down);
        EXPECT_EQ(Pixels(d), c.px) << (c.down ? "down" : "up");
    }
    TDIB d(2, 2, 32);
    Clear(d, 0x12345678u);
    DrawRasterFrame(FS_Glass, d, TRect{0, 0, 2, 2}, Grey(), false);
    EXPECT_EQ(Pixels(d), (std::vector<uint32_t>{0xFF8C8C8Cu, 0xFF8C8C8Cu, 0xFF808080u, 0xFF808080u}))
        << "2 x 2: side pixels only";
}

// Base 100, up, 4 x 3 (n = 2); worked row by row from the per-row formula.
TEST(RasterFrame, GlassRowsIncludingTheAlphaByte) {
    TDIB d(4, 3, 32);
    Clear(d);
    TBevelColors c;
    c.Base = 0x646464;
    DrawRasterFrame(FS_Glass, d, TRect{0, 0, 4, 3}, c, false);
    const uint32_t side[3] = {0xFF707070u, 0xF85D5D5Du, 0xFF646464u};
    const uint32_t run[3] = {0xFF666666u, 0xE2474747u, 0xF55A5A5Au};
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(At(d, 0, y), side[y]) << y;
        EXPECT_EQ(At(d, 3, y), side[y]) << y;
        EXPECT_EQ(At(d, 1, y), run[y]) << y;
        EXPECT_EQ(At(d, 2, y), run[y]) << y;
    }
}

// Gradient rows: top + floor((bottom - top) x t / 256), t = y x 256 div n.
TEST(RasterFrame, GolGradientDownRowsFloorTowardsTheBottomColour) {
    TDIB d(8, 8, 32);
    Clear(d);
    DrawRasterFrame(FS_GolGradient, d, TRect{0, 0, 8, 8}, Grey(), true);
    // Gradient on (2, 2, 7, 7): n = 4, from B(0.5) = 138 to B(-0.5) = 118.
    const int want[5] = {138, 133, 128, 123, 118};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(d, 4, 2 + i), G(want[i])) << i;
    EXPECT_EQ(At(d, 1, 3), G(96)); // dark line in column L + 1
    EXPECT_EQ(At(d, 3, 1), G(96)); // and row T + 1
    EXPECT_EQ(At(d, 0, 0), G(0));
}

// FS_FlatBorder in the main metrics' line unit, here 2: B(1.4) = 156.
TEST(RasterFrame, FlatBorderBandsAreLineUnitsWide) {
    TDispMetrics m;
    m.SetPPI(96);
    m.LineUnit = 2;
    TDispMetrics* saved = MainMetrics;
    MainMetrics = &m;
    TDIB d(10, 10, 32);
    Clear(d);
    DrawRasterFrame(FS_FlatBorder, d, TRect{0, 0, 10, 10}, Grey(), false);
    const int up[10] = {0, 0, 156, 156, 128, 128, 156, 156, 0, 0};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(At(d, x, 5), G(up[x])) << "up " << x;
    Clear(d);
    DrawRasterFrame(FS_FlatBorder, d, TRect{0, 0, 10, 10}, Grey(), true);
    const int row3[10] = {0, 0, 96, 96, 96, 96, 96, 96, 0, 0};
    const int row5[10] = {0, 0, 96, 96, 128, 128, 128, 128, 0, 0};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(At(d, x, 3), G(row3[x])) << "down row 3, " << x;
        EXPECT_EQ(At(d, x, 5), G(row5[x])) << "down row 5, " << x;
    }
    MainMetrics = saved;
}

TEST(RasterFrame, EngravedDownHasABlackInnerTopLeft) {
    TDIB d(6, 6, 32);
    Clear(d);
    DrawRasterFrame(FS_Engraved, d, TRect{0, 0, 6, 6}, Grey(), true);
    ExpectGrid(d,
               {{96, 96, 96, 96, 96, 160},
                {96, 0, 0, 0, 0, 160},
                {96, 0, 128, 128, 128, 160},
                {96, 0, 128, 128, 128, 160},
                {96, 0, 128, 128, 128, 160},
                {160, 160, 160, 160, 160, 160}},
               "engraved down");
}

TEST(RasterFrame, StylesWithoutAFrameDrawNothing) {
    TDIB d(8, 8, 32);
    for (uint8_t s : {uint8_t(FS_Bitmap), uint8_t(FS_Transparent), uint8_t(FS_VectorTransparent), uint8_t(FS_Sober),
                      uint8_t(200)}) {
        Clear(d, 0x12345678u);
        DrawRasterFrame(s, d, TRect{0, 0, 8, 8}, Grey(), false);
        for (uint32_t p : Pixels(d)) ASSERT_EQ(p, 0x12345678u) << int(s);
    }
}

// ------------------------------------------------------------------ vector

// Face grey 128, back grey 200, FS_Sober up: A = 1.925, C = -6A -> S = 116;
// U = 16384 x 200, V = 16384 x 116 x 196, D = 466354176.
TEST(VectorFrame, OutlineColourFromFaceAndBack) {
    const struct {
        TQuickBorderStyleEx border;
        uint32_t pixel;
    } cases[] = {
        {bsxSingle | bsxOpaque, 0xFF595959u}, // 200 - (D >> 22 = 111)
        {bsxSingle, 0x8E000000u},             // black, alpha D div U = 142
    };
    for (const auto& c : cases) {
        TDIB d(24, 12, 32);
        Clear(d);
        TBtnFrameInfo i = Frame(0, 0, 20, 10, BC_Square);
        i.Style = FS_Sober;
        i.FaceColor = 0x808080, i.BackColor = 0xC8C8C8, i.Border = c.border;
        DrawVectorFrame(i, d);
        EXPECT_EQ(At(d, 10, 0), c.pixel) << c.border;
        EXPECT_EQ(At(d, 0, 5), c.pixel) << c.border;
        EXPECT_EQ(At(d, 21, 5), 0u) << "outside the frame";
    }
}

TEST(VectorFrame, RoomIsReservedWithoutAnOutline) {
    TDIB d(24, 12, 32);
    Clear(d);
    TBtnFrameInfo i = Frame(0, 0, 20, 10, BC_Square);
    i.Style = FS_SoberFlat, i.Border = bsxDouble | bsxRoom, i.FaceColor = 0x808080;
    DrawVectorFrame(i, d);
    // Room of BorderWidthEx (2) line units; no o without an outline colour.
    EXPECT_EQ(At(d, 10, 0), 0u);
    EXPECT_EQ(At(d, 10, 1), 0u);
    EXPECT_EQ(At(d, 10, 2), 0xFF808080u);
    EXPECT_NEAR(i.Left, kE, 5e-6);
}

// Flat faces show F itself: the face colour rules of the set-up table.
TEST(VectorFrame, FaceColourRulesOfTheFlatStyles) {
    const struct {
        uint8_t style;
        uint32_t face, extra;
        float lit, pulse;
        uint32_t centre;
    } cases[] = {
        {FS_Pad, 0xC8C8C8, 0x646464, 0.25f, 0, 0xFF7D7D7Du},    // round(200 x 0.25 + 100 x 0.75)
        {FS_Pad, 0xC8C8C8, 0x646464, 0.25f, 0.5f, 0xFF949494u}, // extra + 96 x 0.5
        {FS_Pad, 0xC8C8C8, 0, 0.25f, 0.5f, 0xFFC8C8C8u},        // no extra colour: the face
        {FS_SoberLightFill, 0x646464, 0, 0.5f, 0, 0xFF7D7D7Du}, // 100 x 320 / 256
        {FS_SoberPlain, 0x808080, 0, 1, 0, 0xF5767676u},        // F - round(5 A), alpha included
        {FS_SoberFlat, 0x808080, 0, 1, 0, 0xF5767676u},
        {FS_SoberPlainFadeIn, 0x808080, 0, 0.5f, 0, 0x80404040u}, // alpha round(127.5) = 128
        {FS_SoberOutlineFill, 0x808080, 0, 1, 0, 0xFF808080u},
    };
    for (const auto& c : cases) {
        TDIB d(48, 24, 32);
        Clear(d);
        TBtnFrameInfo i = Frame(0, 0, 40, 20, BC_Rounded_Medium);
        i.Style = c.style, i.Border = bsxSingle, i.FaceColor = c.face, i.ExtraColor = c.extra;
        i.Lit = c.lit, i.Pulse = c.pulse;
        DrawVectorFrame(i, d);
        EXPECT_EQ(At(d, 20, 10), c.centre) << int(c.style) << " lit " << c.lit;
    }
}

TEST(VectorFrame, DrawsAtTheSurfaceOrigin) {
    TDIB d(32, 20, 32);
    Clear(d);
    d.MoveOrigin(5, 5, 1);
    TBtnFrameInfo i = Frame(0, 0, 20, 10, BC_Square);
    i.Style = FS_Sober, i.FaceColor = 0x808080, i.BackColor = 0xC8C8C8, i.Border = bsxSingle | bsxOpaque;
    DrawVectorFrame(i, d);
    EXPECT_EQ(At(d, 15, 5), 0xFF595959u);
    EXPECT_EQ(At(d, 15, 4), 0u);
    EXPECT_EQ(At(d, 4, 10), 0u);
    TBtnFrameInfo b = Frame(0, 0, 20, 10, kNoOutlineCorner);
    b.Style = FS_Sober, b.Border = bsxSingle | bsxBlackFill;
    DrawVectorFrame(b, d);
    EXPECT_EQ(At(d, 5, 5), 0xFF000000u);
    EXPECT_EQ(At(d, 4, 5), 0u);
}

TEST(VectorFrame, InnerRectanglePerStyleAndBorder) {
    const double e = kE;
    const struct {
        uint8_t style;
        TQuickBorderStyleEx border;
        float lit;
        double inset; // on every side of (0, 0, 40, 20), square corners, u = 1
    } cases[] = {
        {FS_Sober, bsxSingle, 0, e},
        {FS_Sober, bsxDouble, 0, 2 + e}, // o = 2 x line unit
        {FS_Sober, 0, 0, e},
        {FS_SoberOutline, 0, 0, 0},             // nothing at all, rectangle unchanged
        {FS_SoberOutlineFill, bsxSingle, 0, e}, // lit 0: only the inner rectangle
        {FS_SoberPlainFadeIn, bsxSingle, 0, e},
        {FS_Pad, bsxDouble, 1, e}, // no o outside the outline rule
        {FS_VectorTransparent, bsxSingle, 0, e},
        {FS_DistinctArrow, bsxSingle, 0, 1 + e},
        {FS_Pad2Color, bsxDouble, 0, 3 + e},
    };
    for (const auto& c : cases) {
        TDIB d(48, 24, 32);
        Clear(d);
        TBtnFrameInfo i = Frame(0, 0, 40, 20, BC_Square);
        i.Style = c.style, i.Border = c.border, i.Lit = c.lit, i.FaceColor = 0x808080;
        DrawVectorFrame(i, d);
        EXPECT_NEAR(i.Left, c.inset, 5e-6) << int(c.style);
        EXPECT_NEAR(i.Top, c.inset, 5e-6) << int(c.style);
        EXPECT_NEAR(i.Right, 40 - c.inset, 5e-6) << int(c.style);
        EXPECT_NEAR(i.Bottom, 20 - c.inset, 5e-6) << int(c.style);
    }
}

TEST(VectorFrame, FadingStylesDrawNothingWhileUnlit) {
    for (uint8_t s : {FS_SoberOutlineTransparent, FS_SoberOutlineSwitch, FS_SoberOutlineFill, FS_SoberPlainFadeIn}) {
        TDIB d(48, 24, 32);
        Clear(d);
        TBtnFrameInfo i = Frame(2, 2, 40, 20, BC_Rounded_Medium);
        i.Style = s, i.Border = bsxSingle, i.FaceColor = 0x3060F0;
        DrawVectorFrame(i, d);
        for (uint32_t p : Pixels(d)) ASSERT_EQ(p, 0u) << int(s);
        i = Frame(2, 2, 40, 20, BC_Rounded_Medium);
        i.Style = s, i.Border = bsxSingle, i.FaceColor = 0x3060F0, i.Lit = 1;
        DrawVectorFrame(i, d);
        EXPECT_NE(At(d, 2, 11), 0u) << int(s) << ": lit draws";
    }
}

TEST(VectorFrame, BlackFillReservesRoomWithoutAnOutline) {
    TDIB d(24, 12, 32);
    Clear(d);
    TBtnFrameInfo i = Frame(0.4f, 0.4f, 20.4f, 10.4f, kNoOutlineCorner);
    i.Style = FS_Sober, i.Border = bsxSingle | bsxBlackFill, i.FaceColor = 0x808080;
    DrawVectorFrame(i, d);
    // Rounded to whole pixels: (0, 0, 20, 10) black; no path with corners at 255.
    EXPECT_EQ(At(d, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(d, 19, 9), 0xFF000000u);
    EXPECT_EQ(At(d, 10, 5), 0xFF000000u);
    EXPECT_EQ(At(d, 20, 5), 0u);
}

// ------------------------------------------------------------------- arrow

TEST(ArrowGlyph, DownwardArrowIsCentredOnTheHalfPixel) {
    TDIB d(41, 41, 32);
    Clear(d);
    DrawArrowGlyph(d, 0xFF000000u, 0, 3 * M_PI / 2, 0, 1.0, 9, 20, 20);
    // q = 5, p = -2.5: base row at y 18, tip at y 23, half width 5.
    for (int x = 0; x < 41; ++x) {
        EXPECT_EQ(At(d, x, 17), 0u) << x;
        EXPECT_EQ(At(d, x, 23), 0u) << x;
    }
    EXPECT_EQ(At(d, 20, 18) >> 24, 255u);
    EXPECT_EQ(At(d, 20, 21) >> 24, 255u);
    EXPECT_GT(At(d, 20, 22) >> 24, 0u) << "tip column reaches down";
    EXPECT_EQ(At(d, 14, 18), 0u);
    EXPECT_EQ(At(d, 26, 18), 0u);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            ASSERT_NEAR(int(At(d, x, y) >> 24), int(At(d, 40 - x, y) >> 24), 1) << x << "," << y;
}

TEST(ArrowGlyph, AnglesTurnTheGlyph) {
    TDIB down(41, 41, 32), right(41, 41, 32), up(41, 41, 32), left(41, 41, 32);
    for (TDIB* d : {&down, &right, &up, &left}) Clear(*d);
    DrawArrowGlyph(down, 0xFF000000u, 0, 3 * M_PI / 2, 0.4, 1.2, 12, 20, 20);
    DrawArrowGlyph(right, 0xFF000000u, 0, 0, 0.4, 1.2, 12, 20, 20);
    DrawArrowGlyph(up, 0xFF000000u, 0, M_PI / 2, 0.4, 1.2, 12, 20, 20);
    DrawArrowGlyph(left, 0xFF000000u, 0, M_PI, 0.4, 1.2, 12, 20, 20);
    int painted = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const int a = int(At(down, x, y) >> 24);
            painted += a > 0;
            EXPECT_NEAR(int(At(right, y, x) >> 24), a, 1) << x << "," << y;
            EXPECT_NEAR(int(At(up, x, 40 - y) >> 24), a, 1) << x << "," << y;
            EXPECT_NEAR(int(At(left, 40 - y, x) >> 24), a, 1) << x << "," << y;
        }
    EXPECT_GT(painted, 20);
}

TEST(ArrowGlyph, NotchCutsIntoTheBaseAndStrokeLeavesTheInsideEmpty) {
    TDIB plain(41, 41, 32), notched(41, 41, 32), stroked(41, 41, 32);
    for (TDIB* d : {&plain, &notched, &stroked}) Clear(*d);
    DrawArrowGlyph(plain, 0xFF000000u, 0, 3 * M_PI / 2, 0, 1.0, 19, 20, 20);
    DrawArrowGlyph(notched, 0xFF000000u, 0, 3 * M_PI / 2, 0.6, 1.0, 19, 20, 20);
    DrawArrowGlyph(stroked, 0xFF000000u, AG_Stroke, 3 * M_PI / 2, 1.0, 1.0, 19, 20, 20);
    // q = 10, p = -5: the base runs along y = 15.5; the notch pulls it to 20.5.
    EXPECT_EQ(At(plain, 20, 16) >> 24, 255u);
    EXPECT_EQ(At(notched, 20, 16) >> 24, 0u);
    EXPECT_EQ(At(stroked, 20, 18) >> 24, 0u) << "open stroke is not filled";
    EXPECT_GT(At(stroked, 20, 25) >> 24, 0u) << "the tip is stroked";
}

TEST(ArrowGlyph, KeepColourFlagUsesTheRenderersColour) {
    TDIB d(41, 41, 32);
    Clear(d);
    TVectorRenderer* r = Renderer(d);
    ASSERT_NE(r, nullptr);
    vector_slots::Get<vector_slots::SetColor>(r, VS_SetFillColor)(r, 0xFF00FF00u);
    DrawArrowGlyph(d, 0xFFFF0000u, AG_KeepColor, 3 * M_PI / 2, 0, 1.0, 9, 20, 20);
    EXPECT_EQ(At(d, 20, 19), 0xFF00FF00u);
}

// ------------------------------------------------------------ golden images

bool Premultiplied(TDIB& d, std::string* where) {
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) {
            const uint32_t p = At(d, x, y), a = p >> 24;
            if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) {
                *where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    return true;
}

void CheckGolden(TDIB& d, const std::string& name) {
    std::string where;
    EXPECT_TRUE(Premultiplied(d, &where)) << name << " at " << where;
    EXPECT_EQ(velto::test::MatchGolden(name, Pixels(d), d.Width(), d.Height()), "") << name;
}

TBevelColors Bevel(uint32_t base) { return MakeBevelColors(base, 86); }

TEST(FrameGolden, RasterStylesUpAndDown) {
    for (int ppi : {96, 192}) {
        const int k = ppi / 96, w = 28 * k, h = 18 * k, pad = 4 * k;
        TDIB d((w + pad) * 12 + pad, (h + pad) * 2 + pad, 32);
        Clear(d, 0xFFD0D0D0u);
        for (int s = FS_Gol3D; s <= FS_GolFlatOld; ++s)
            for (int down = 0; down < 2; ++down) {
                const int x = pad + (s - FS_Gol3D) * (w + pad), y = pad + down * (h + pad);
                DrawRasterFrame(uint8_t(s), d, TRect{x, y, x + w, y + h}, Bevel(s == FS_Glass ? 0x905030 : 0xA08070),
                                down != 0);
            }
        CheckGolden(d, "frame-raster-" + std::to_string(ppi));
    }
}

void VectorSheet(int ppi, const char* name, const std::vector<uint8_t>& styles, TQuickBorderStyleEx border,
                 const uint8_t corners[4]) {
    TDispMetrics m;
    m.SetPPI(ppi);
    const float s = m.Scale;
    const float w = 56 * s, h = 22 * s, pad = 5 * s;
    const int cols = int(styles.size());
    TDIB d(int((w + pad) * cols + pad), int((h + pad) * 3 + pad), 32);
    Clear(d, 0xFFC8C8C8u);
    const float lits[3] = {0, 0.5f, 1};
    for (int c = 0; c < cols; ++c)
        for (int row = 0; row < 3; ++row) {
            TBtnFrameInfo i;
            i.Left = pad + c * (w + pad), i.Top = pad + row * (h + pad);
            i.Right = i.Left + w, i.Bottom = i.Top + h;
            std::memcpy(i.Corners, corners, 4);
            i.Style = styles[size_t(c)];
            i.Border = border;
            i.Lit = lits[row];
            i.FaceColor = 0x3A7AB8;
            i.BackColor = 0xC8C8C8;
            i.ExtraColor = 0x2040A0;
            i.Metrics = &m;
            DrawVectorFrame(i, d);
            EXPECT_LT(i.Left, i.Right);
        }
    CheckGolden(d, std::string(name) + "-" + std::to_string(ppi));
}

TEST(FrameGolden, VectorStylesEveryFamilyOfLook) {
    const std::vector<uint8_t> raised = {FS_Sober,      FS_SoberCombo, FS_SoberDarkBottom, FS_SoberLight,
                                         FS_SoberGlass, FS_ColorBtn,   FS_DistinctArrow,   FS_Pad2Color};
    const std::vector<uint8_t> flat = {FS_SoberFlat, FS_SoberLightFill, FS_SoberPlain,      FS_Pad,
                                       FS_TitleBar,  FS_PanelTab,       FS_SoberPlainFadeIn};
    const std::vector<uint8_t> sunken = {FS_DigiWheel, FS_SoberSunken, FS_Channel};
    const std::vector<uint8_t> outline = {FS_SoberOutline, FS_SoberOutlineColor, FS_SoberOutlineTransparent,
                                          FS_SoberOutlineSwitch, FS_SoberOutlineFill};
    const uint8_t rounded[4] = {BC_Rounded_Medium, BC_Rounded_Medium, BC_Rounded_Medium, BC_Rounded_Medium};
    const uint8_t pads[4] = {BC_Pad_Light, BC_Pad_Light, BC_Pad_Light, BC_Pad_Light};
    for (int ppi : {96, 192}) {
        VectorSheet(ppi, "frame-vector-raised", raised, bsxSingle | bsxOpaque, rounded);
        VectorSheet(ppi, "frame-vector-flat", flat, bsxSingle, pads);
        VectorSheet(ppi, "frame-vector-sunken", sunken, bsxDouble | bsxOpaque | bsxGradient, rounded);
        VectorSheet(ppi, "frame-vector-outline", outline, bsxSingle, rounded);
    }
}

// The same families with a second corner set: bean, outward arrow, skew
// and balloon corners on one frame (each corner its own style).
TEST(FrameGolden, VectorStylesWithASecondCornerSet) {
    const std::vector<uint8_t> raised = {FS_Sober, FS_SoberCombo, FS_SoberLight, FS_ColorBtn, FS_DistinctArrow};
    const std::vector<uint8_t> flat = {FS_SoberFlat, FS_SoberPlain, FS_Pad, FS_PanelTab, FS_Pad2Color};
    const uint8_t mixed[4] = {BC_Bean_Alt_H, BC_Arrow_Out_H, BC_Balloon_Medium, BC_Skew_H};
    for (int ppi : {96, 192}) {
        VectorSheet(ppi, "frame-vector-raised-corners2", raised, bsxSingle | bsxOpaque, mixed);
        VectorSheet(ppi, "frame-vector-flat-corners2", flat, bsxDouble, mixed);
    }
}

bool IsVertical(int c) {
    switch (c) {
    case BC_Rounded_Full_V:
    case BC_Bulge_V:
    case BC_Drop_V:
    case BC_Bean_V:
    case BC_Arrow_In_V:
    case BC_Arrow_Out_V:
    case BC_Skew_V:
    case BC_AltSkew_V:
    case BC_SharpSkew_V: return true;
    default: return false;
    }
}

// Each corner style on a frame of its orientation (vertical styles on a tall
// one); the skew styles as they are used, on two opposite corners.
TEST(FrameGolden, CornerStylesOutlines) {
    for (int ppi : {96, 192}) {
        TDispMetrics m;
        m.SetPPI(ppi);
        const float s = m.Scale, cell = 46 * s, thin = 24 * s, pad = 5 * s;
        const int cols = 10, rows = (kBtnCornerStyleCount + cols - 1) / cols;
        TDIB d(int((cell + pad) * cols + pad), int((cell + pad) * rows + pad), 32);
        Clear(d, 0xFFFFFFFFu);
        for (int c = 0; c < kBtnCornerStyleCount; ++c) {
            TBtnFrameInfo i;
            const float x = pad + (c % cols) * (cell + pad), y = pad + (c / cols) * (cell + pad);
            if (IsVertical(c))
                i.Left = x + (cell - thin) / 2, i.Right = i.Left + thin, i.Top = y, i.Bottom = y + cell;
            else
                i.Left = x, i.Right = x + cell, i.Top = y + (cell - thin) / 2, i.Bottom = i.Top + thin;
            if (c >= BC_Skew_H) {
                SetCorner(i, kCornerTL, uint8_t(c));
                SetCorner(i, kCornerBR, uint8_t(c));
            } else {
                SetAllCorners(i, uint8_t(c));
            }
            i.Style = FS_Sober, i.Border = bsxSingle, i.FaceColor = 0x60A060, i.BackColor = 0xFFFFFF;
            i.Metrics = &m;
            DrawVectorFrame(i, d);
        }
        CheckGolden(d, "frame-corners-" + std::to_string(ppi));
    }
}

TEST(FrameGolden, ArrowGlyphs) {
    for (int ppi : {96, 192}) {
        const double s = ppi / 96.0;
        TDIB d(int(120 * s), int(30 * s), 32);
        Clear(d);
        const double angles[4] = {0, M_PI / 2, M_PI, 3 * M_PI / 2};
        for (int k = 0; k < 4; ++k) {
            DrawArrowGlyph(d, 0xFF202020u, 0, angles[k], 0.5, 1.1, 9 * s, (8 + 14 * k) * s, 15 * s);
            DrawArrowGlyph(d, 0xC0104080u, AG_Stroke | AG_Fractional, angles[k], 1.2 * s, 1.0, 9 * s, (64 + 14 * k) * s,
                           15 * s);
        }
        CheckGolden(d, "frame-arrows-" + std::to_string(ppi));
    }
}

// ------------------------------------------------------------ hostile sizes

// A surface over the middle of a larger buffer: anything written outside it
// changes the guard band.
struct Guarded {
    static constexpr int kW = 24, kH = 16, kG = 4, kBW = kW + 2 * kG, kBH = kH + 2 * kG;
    static constexpr uint32_t kGuard = 0xA5A5A5A5u;
    std::vector<uint32_t> buf = std::vector<uint32_t>(size_t(kBW) * kBH, kGuard);
    std::unique_ptr<TDIB> dib = TDIB::CreateOnBuffer(buf.data() + kG * kBW + kG, kW, kH, kBW * 4, 32);
    bool GuardIntact() const {
        for (int y = 0; y < kBH; ++y)
            for (int x = 0; x < kBW; ++x) {
                const bool inside = x >= kG && x < kG + kW && y >= kG && y < kG + kH;
                if (!inside && buf[size_t(y) * kBW + x] != kGuard) return false;
            }
        return true;
    }
};

TEST(FrameHostileSizes, NoStyleWritesOutsideTheSurface) {
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    const TRect rects[] = {{0, 0, 0, 0},
                           {3, 3, 4, 4},
                           {3, 3, 4, 12},
                           {3, 3, 12, 4},
                           {-5, -5, 30, 25},
                           {5, 5, 1, 1},
                           {small, small, big, big},
                           {-1000000, 2, 1000000, 3},
                           {2, -1000000, 3, 1000000},
                           {big - 2, big - 2, big, big}};
    for (int s = 0; s < kBtnFrameStyleCount; ++s)
        for (const TRect& r : rects)
            for (bool down : {false, true}) {
                Guarded g;
                g.dib->MoveOrigin(1, 1, 1);
                DrawRasterFrame(uint8_t(s), *g.dib, r, Bevel(0x808080), down);
                ASSERT_TRUE(g.GuardIntact()) << s << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
            }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float frects[][4] = {
        {0, 0, 0, 0},    {3, 3, 4, 4},     {-5, -5, 30, 25},       {5, 5, 1, 1},      {-1e30f, -1e30f, 1e30f, 1e30f},
        {2, 2, 1e9f, 3}, {nan, 0, 10, 10}, {-inf, -inf, inf, inf}, {0, 0, 1e6f, 1e6f}};
    TDispMetrics m;
    m.SetPPI(192);
    for (int s = 0; s < kBtnFrameStyleCount; ++s)
        for (const auto& fr : frects)
            for (uint8_t corner : {uint8_t(BC_Rounded_Full), uint8_t(BC_Skew_H), uint8_t(BC_Arrow_In_V),
                                   uint8_t(BC_Pad_Full), uint8_t(kNoOutlineCorner)})
                for (TQuickBorderStyleEx border : {TQuickBorderStyleEx(bsxSingle | bsxBlackFill),
                                                   TQuickBorderStyleEx(bsxDouble | bsxOpaque | bsxGradient)}) {
                    Guarded g;
                    TBtnFrameInfo i = Frame(fr[0], fr[1], fr[2], fr[3], corner);
                    i.Style = uint8_t(s), i.Border = border, i.Lit = 0.7f, i.Pulse = 0.3f, i.ExtraColor = 0x10;
                    i.FaceColor = 0xFFFFFF, i.Metrics = &m;
                    DrawVectorFrame(i, *g.dib);
                    (void)FrameContainsPoint(i, *g.dib, 5, 5);
                    ASSERT_TRUE(g.GuardIntact()) << s << " " << fr[0] << "," << fr[2];
                }
    for (double size : {0.0, 1.0, 1e9, -5.0, double(nan), 1e300}) {
        Guarded g;
        DrawArrowGlyph(*g.dib, 0xFF000000u, 0, 1.0, 0.5, 1.0, size, 10, 8);
        DrawArrowGlyph(*g.dib, 0xFF000000u, AG_Stroke | AG_Fractional, 1.0, 3, 1e6, size, -1e9, 8);
        ASSERT_TRUE(g.GuardIntact()) << size;
    }
}

} // namespace
