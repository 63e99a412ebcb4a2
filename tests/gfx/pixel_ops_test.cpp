// Pixel operations on plain buffers. This program runs twice (once with
// VELTO_REFERENCE=1), so every case checks the fast and the reference kernels.
#include "gfx/pixel_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gfx/circle_coverage.h"
#include "gfx/lerp_pixel.h"
#include <string>
#include <vector>

namespace {

using gfx::PixelRect;
using gfx::PixelSurface;

// A surface with guard bytes around its rows and after its last row, so
// any write outside the bitmap shows.
struct Canvas {
    static constexpr uint8_t kGuard = 0xA5;
    int W, H, Bpp;
    ptrdiff_t Stride;
    std::vector<uint8_t> Bytes;
    PixelSurface S;
    Canvas(int w, int h, int bpp = 4, uint32_t fill = 0) : W(w), H(h), Bpp(bpp) {
        Stride = w * bpp + 8;
        Bytes.assign(size_t(Stride * (h + 2)), kGuard);
        S = gfx::MakeSurface(Bytes.data() + Stride, w, h, Stride, bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Set(x, y, fill);
    }
    uint8_t* P(int x, int y) { return Bytes.data() + Stride * (y + 1) + x * Bpp; }
    uint32_t Get(int x, int y) {
        uint32_t v = 0;
        for (int c = 0; c < Bpp; ++c) v |= uint32_t(P(x, y)[c]) << (8 * c);
        return v;
    }
    void Set(int x, int y, uint32_t v) {
        for (int c = 0; c < Bpp; ++c) P(x, y)[c] = uint8_t(v >> (8 * c));
    }
    bool GuardsIntact() {
        for (int y = 0; y < H + 2; ++y)
            for (ptrdiff_t i = 0; i < Stride; ++i) {
                bool inside = y >= 1 && y <= H && i < W * Bpp;
                if (!inside && Bytes[size_t(y * Stride + i)] != kGuard) return false;
            }
        return true;
    }
    // One character per pixel: '.' for `background`, '#' otherwise.
    std::string Map(uint32_t background = 0) {
        std::string s;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) s += Get(x, y) == background ? '.' : '#';
            s += '\n';
        }
        return s;
    }
    bool MirrorSymmetric() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (Get(x, y) != Get(W - 1 - x, y) || Get(x, y) != Get(x, H - 1 - y)) return false;
        return true;
    }
};

// ---- Pixel modes -------------------------------------------------------------

struct ModeCase {
    uint8_t Mode, Channel;
    int Bpp;
    uint32_t Pixel, Value;
    int Weight;
    uint32_t AfterSet, AfterBlend;
};

TEST(PixelModes, SetAndBlendFollowEachModesRuleAndSaturate) {
    const ModeCase cases[] = {
        // write: blend p + floor((v - p) w / 256), alpha included
        {0, 0, 4, 0x10203040, 0x80FF0000, 128, 0x80FF0000, 0x488F1820},
        // a negative step floors towards minus infinity: 1 + floor(-1/256) = 0
        {0, 0, 4, 0x01010101, 0x00000000, 1, 0x00000000, 0x00000000},
        // add: saturating; blend adds floor(v w / 256)
        {1, 0, 4, 0x10F02080, 0x10208090, 128, 0x20FFA0FF, 0x18FF60C8},
        // subtract
        {2, 0, 4, 0x10F02080, 0x20208090, 128, 0x00D00000, 0x00E00038},
        // channel 2 (red) only
        {3, 2, 4, 0x11223344, 0x99887766, 256, 0x11883344, 0x11883344},
        {3, 2, 4, 0x11223344, 0x99FF7766, 128, 0x11FF3344, 0x11903344},
        // dither mode writes like mode 0
        {4, 0, 4, 0x10203040, 0x80FF0000, 128, 0x80FF0000, 0x488F1820},
        // 24-bit: three channels; the alpha byte of the value is ignored
        {0, 0, 3, 0x203040, 0xFFFF0000, 128, 0xFF0000, 0x8F1820},
        {1, 0, 3, 0xF02080, 0x77208090, 128, 0xFFA0FF, 0xFF60C8},
        {3, 3, 3, 0x203040, 0xFFFFFFFF, 256, 0x203040, 0x203040},
    };
    for (const ModeCase& c : cases) {
        for (int blend = 0; blend < 2; ++blend) {
            Canvas cv(3, 1, c.Bpp, 0);
            cv.S.Mode = c.Mode;
            cv.S.Channel = c.Channel;
            cv.Set(1, 0, c.Pixel);
            if (blend)
                gfx::BlendPixel(cv.S, 1, 0, c.Weight, c.Value);
            else
                gfx::SetPixel(cv.S, 1, 0, c.Value);
            EXPECT_EQ(cv.Get(1, 0), blend ? c.AfterBlend : c.AfterSet)
                << std::hex << "mode " << int(c.Mode) << " bpp " << c.Bpp << " pixel " << c.Pixel
                << (blend ? " blend" : " set");
            EXPECT_EQ(cv.Get(0, 0), 0u);
            EXPECT_EQ(cv.Get(2, 0), 0u);
            EXPECT_EQ(gfx::GetPixel(cv.S, 1, 0), cv.Get(1, 0));
        }
    }
}

TEST(PixelModes, SetPixelClippedWritesOnlyInsideTheClip) {
    Canvas cv(4, 4);
    cv.S.Clip = {1, 1, 3, 3};
    for (int y = -1; y < 5; ++y)
        for (int x = -1; x < 5; ++x) gfx::SetPixelClipped(cv.S, x, y, 0xFFFFFFFF);
    EXPECT_EQ(cv.Map(), "....\n.##.\n.##.\n....\n");
    EXPECT_TRUE(cv.GuardsIntact());
}

// ---- FillRect ----------------------------------------------------------------

TEST(FillRect, HalfOpacityRedOverZeroGives7F00007F) {
    Canvas cv(37, 3);
    gfx::FillRect(cv.S, {0, 0, 37, 3}, 0xFF0000FF, 128);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(cv.Get(x, y), 0x7F00007Fu);
}

TEST(FillRect, ZeroOpacityOrRectOutsideClipChangesNothing) {
    Canvas cv(8, 8, 4, 0x01020304);
    gfx::FillRect(cv.S, {0, 0, 8, 8}, 0xFFFFFFFF, 0);
    gfx::FillRect(cv.S, {0, 0, 8, 8}, 0xFFFFFFFF, -5);
    gfx::FillRect(cv.S, {8, 0, 20, 8}, 0xFFFFFFFF, 256);
    gfx::FillRect(cv.S, {3, 3, 3, 8}, 0xFFFFFFFF, 256);
    cv.S.Clip = {0, 0, 4, 4};
    gfx::FillRect(cv.S, {4, 4, 8, 8}, 0xFFFFFFFF, 256);
    std::string untouched;
    for (int y = 0; y < 8; ++y) untouched += "........\n";
    EXPECT_EQ(cv.Map(0x01020304), untouched);
}

TEST(FillRect, ClipLargerThanTheBitmapNeverWritesOutsideIt) {
    for (int bpp : {3, 4}) {
        Canvas cv(5, 4, bpp);
        cv.S.Clip = {-100, -100, 100, 100};
        gfx::FillRect(cv.S, {-50, -50, 50, 50}, 0xFFFFFFFF, 256);
        gfx::FillRect(cv.S, {-50, -50, 50, 50}, 0xFFFFFFFF, 100);
        EXPECT_TRUE(cv.GuardsIntact()) << bpp;
        EXPECT_EQ(cv.Map(), "#####\n#####\n#####\n#####\n");
    }
}

TEST(FillRect, OriginShiftsCoordinates) {
    Canvas cv(4, 3);
    cv.S.Origin = cv.P(1, 1);
    cv.S.OriginX = 1;
    cv.S.OriginY = 1;
    cv.S.Clip = cv.S.Bounds();
    gfx::FillRect(cv.S, {0, 0, 2, 1}, 0xFFFFFFFF, 256);
    gfx::FillRect(cv.S, {-1, -1, 0, 0}, 0xFFFFFFFF, 256);
    EXPECT_EQ(cv.Map(), "#...\n.##.\n....\n");
}

struct FillCase {
    uint8_t Mode, Channel;
    int Bpp;
    uint32_t Pixel, Value;
    int Opacity;
    uint32_t Expect;
};

TEST(FillRect, ModesAndOpacities) {
    const FillCase cases[] = {
        {0, 0, 4, 0x12345678, 0xFF3060C0, 256, 0xFF3060C0},
        {0, 0, 4, 0x12345678, 0xFF3060C0, 1000, 0xFF3060C0},
        // (v a + p (256 - a)) >> 8, alpha included
        {0, 0, 4, 0x00000000, 0xFFFFFFFF, 1, 0x00000000},
        {0, 0, 4, 0x10203040, 0x80FF0000, 64, 0x2C572430},
        // add: floor(v opacity / 256) capped at 255, opacity not limited to 256
        {1, 0, 4, 0x10102030, 0x40404040, 512, 0x9090A0B0},
        {1, 0, 4, 0x10102030, 0xFFFFFFFF, 64, 0x4F4F5F6F},
        {2, 0, 4, 0x10102030, 0x40404040, 512, 0x00000000},
        {2, 0, 4, 0x80808080, 0x40404040, 128, 0x60606060},
        // channel: only byte c changes
        {3, 1, 4, 0x11223344, 0xAABBCCDD, 256, 0x1122CC44},
        {3, 3, 4, 0x00223344, 0xFFBBCCDD, 128, 0x7F223344},
        // 24-bit surfaces use three channels
        {0, 0, 3, 0x123456, 0xFF3060C0, 256, 0x3060C0},
        {0, 0, 3, 0x000000, 0xFF0000FF, 128, 0x00007F},
        {1, 0, 3, 0x102030, 0xFF404040, 512, 0x90A0B0},
    };
    for (const FillCase& c : cases) {
        // Widths that leave every tail length of the vector kernels.
        for (int w : {1, 3, 4, 5, 9, 17, 33}) {
            Canvas cv(w, 2, c.Bpp, c.Pixel);
            cv.S.Mode = c.Mode;
            cv.S.Channel = c.Channel;
            gfx::FillRect(cv.S, {0, 0, w, 2}, c.Value, c.Opacity);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(cv.Get(x, y), c.Expect) << std::hex << "mode " << int(c.Mode) << " value " << c.Value
                                                      << " opacity " << std::dec << c.Opacity << " width " << w;
            ASSERT_TRUE(cv.GuardsIntact());
        }
    }
}

// ---- Borders and frames ------------------------------------------------------

TEST(Frames, FillBorderPaintsFourBandsAndLeavesTheInside) {
    Canvas cv(7, 6);
    gfx::FillBorder(cv.S, {0, 0, 7, 6}, 0xFFFFFFFF, 2, 256);
    EXPECT_EQ(cv.Map(), "#######\n#######\n##...##\n##...##\n#######\n#######\n");
}

TEST(Frames, TranslucentBorderBandsNeverOverlap) {
    // Width larger than half the rectangle: every pixel blended exactly once.
    Canvas cv(5, 3);
    gfx::FillBorder(cv.S, {0, 0, 5, 3}, 0xFFFFFFFF, 2, 128);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(cv.Get(x, y), 0x7F7F7F7Fu) << x << "," << y;
}

TEST(Frames, FrameRectLightTopLeftDarkBottomRight) {
    Canvas cv(5, 4);
    const uint32_t L = 0xFF111111, D = 0xFF222222;
    gfx::FrameRect(cv.S, {0, 0, 5, 4}, L, 256, D);
    const uint32_t want[4][5] = {{L, L, L, L, D}, {L, 0, 0, 0, D}, {L, 0, 0, 0, D}, {D, D, D, D, D}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(cv.Get(x, y), want[y][x]) << x << "," << y;
}

TEST(Frames, FillFramedBorderThenInside) {
    Canvas cv(6, 5);
    gfx::FillFramed(cv.S, {0, 0, 6, 5}, 0xFF111111, 1, 256, 0xFF999999);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            bool edge = x == 0 || y == 0 || x == 5 || y == 4;
            EXPECT_EQ(cv.Get(x, y), edge ? 0xFF111111u : 0xFF999999u) << x << "," << y;
        }
}

// ---- FillRectAA --------------------------------------------------------------

TEST(FillRectAA, NarrowerThanOnePixelPaintsOnlyItsColumnWithCombinedCoverage) {
    Canvas cv(5, 5);
    gfx::FillRectAA(cv.S, {2.25, 1.0, 2.75, 3.0}, 0xFFFFFFFF, 0, 256);
    // Left coverage 255 - 64 and right fraction 192 combine to 127; the top
    // corner takes 127 x 255 / 256 = 126.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            uint32_t want = 0;
            if (x == 2 && y == 1) want = 0x7D7D7D7D; // floor(255 x 126 / 256)
            if (x == 2 && y == 2) want = 0x7E7E7E7E; // (255 x 127) >> 8
            EXPECT_EQ(cv.Get(x, y), want) << x << "," << y;
        }
}

TEST(FillRectAA, ZeroOrNegativeWidthPaintsNothing) {
    Canvas cv(5, 5);
    gfx::FillRectAA(cv.S, {2.25, 0.0, 2.25, 5.0}, 0xFFFFFFFF, 0, 256);
    gfx::FillRectAA(cv.S, {3.0, 0.0, 1.0, 5.0}, 0xFFFFFFFF, 0, 256);
    gfx::FillRectAA(cv.S, {0.0, 2.5, 5.0, 2.5}, 0xFFFFFFFF, 0, 256);
    gfx::FillRectAA(cv.S, {0.0, NAN, 5.0, 2.5}, 0xFFFFFFFF, 0, 256);
    EXPECT_EQ(cv.Map(), ".....\n.....\n.....\n.....\n.....\n");
}

TEST(FillRectAA, WholePixelEdgesFollowTheFixedPointRules) {
    Canvas cv(6, 5);
    gfx::FillRectAA(cv.S, {1.0, 1.0, 4.0, 3.0}, 0xFFFFFFFF, 0, 256);
    // Left and top edge pixels get coverage 255; their corner 254; the
    // right and bottom edges have fraction 0 and stay untouched.
    const uint32_t I = 0xFFFFFFFF, E = 0xFEFEFEFE, C = 0xFDFDFDFD;
    const uint32_t want[5][6] = {
        {0, 0, 0, 0, 0, 0}, {0, C, E, E, 0, 0}, {0, E, I, I, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(cv.Get(x, y), want[y][x]) << x << "," << y;
}

TEST(FillRectAA, CoverageCurvesMatchTheirPowers) {
    for (int k = 0; k < 4; ++k) {
        const int32_t* c = gfx::CoverageCurve(k);
        const double e[4] = {1.0, 5.0 / 6.0, 2.0 / 3.0, 0.5};
        for (int j = 0; j <= 256; ++j) ASSERT_EQ(c[j], std::lrint(256 * std::pow(j / 256.0, e[k]))) << k << " " << j;
    }
    EXPECT_EQ(gfx::CoverageCurve(3)[64], 128);
}

// ---- Gradients ---------------------------------------------------------------

TEST(GradientV, HeightOneWithoutOpenEndsPaintsTopValue) {
    Canvas cv(9, 3);
    gfx::FillGradientV(cv.S, {0, 1, 9, 2}, 0xFF6080A0, 0, 256, 0xFF000000);
    for (int x = 0; x < 9; ++x) EXPECT_EQ(cv.Get(x, 1), 0xFF6080A0u);
    EXPECT_EQ(cv.Map(), ".........\n#########\n.........\n");
}

TEST(GradientV, ClosedEndsReachBothColoursAndMiddleRowsLieBetween) {
    Canvas cv(8, 5);
    gfx::FillGradientV(cv.S, {0, 0, 8, 5}, 0xFF000000, 0, 256, 0xFFFFFFFF);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(cv.Get(x, 0), 0xFF000000u);
        EXPECT_EQ(cv.Get(x, 4), 0xFFFFFFFFu);
    }
    // Row 2 is half way (127.5): dither keeps the mean within a quarter step.
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int x = 0; x < 8; ++x) sum += cv.P(x, 2)[c];
        EXPECT_NEAR(sum / 8, 127.5, 0.5) << c;
    }
    EXPECT_EQ(cv.S.DitherX, 0);
    EXPECT_EQ(cv.S.DitherY, 0);
}

TEST(GradientV, OpenEndsReachNeitherColour) {
    Canvas cv(4, 3);
    gfx::FillGradientV(cv.S, {0, 0, 4, 3}, 0xFF000000, gfx::kGradientOpenEnds, 256, 0xFFFFFFFF);
    // Steps of 1/4: rows at 1/4, 2/4 and 3/4 of the way.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(cv.P(x, y)[1], 255.0 * (y + 1) / 4, 1.0) << x << "," << y;
}

TEST(GradientV, ModesAddSubtractAndTranslucentWrite) {
    const uint32_t grey = 0x40404040;
    Canvas add(8, 2, 4, 0x10101010), sub(8, 2, 4, 0x50505050), half(8, 2, 4, 0x80808080), chan(8, 2, 4, 0x10101010);
    add.S.Mode = gfx::kModeAdd;
    sub.S.Mode = gfx::kModeSubtract;
    chan.S.Mode = gfx::kModeChannel;
    for (Canvas* c : {&add, &sub, &chan}) gfx::FillGradientV(c->S, {0, 0, 8, 2}, grey, 0, 256, grey);
    gfx::FillGradientV(half.S, {0, 0, 8, 2}, grey, 0, 128, grey);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(add.Get(x, y), 0x50505050u);
            EXPECT_EQ(sub.Get(x, y), 0x10101010u);
            EXPECT_EQ(chan.Get(x, y), 0x10101010u); // mode 3 leaves the rows alone
            // floor(0x80 x 128 / 256) + the pattern of 0x40 at half (0x20)
            EXPECT_EQ(half.Get(x, y), 0x60606060u);
        }
}

TEST(GradientV, KeepDitherFlagLeavesTheOriginAlone) {
    Canvas cv(4, 4);
    cv.S.DitherX = 3;
    cv.S.DitherY = 5;
    gfx::FillGradientV(cv.S, {1, 1, 3, 3}, 0xFF101010, gfx::kGradientKeepDither, 256, 0xFF202020);
    EXPECT_EQ(cv.S.DitherX, 3);
    EXPECT_EQ(cv.S.DitherY, 5);
}

TEST(GradientV, TwentyFourBitRowsMatchTheColourBytesOfThirtyTwoBitRows) {
    // Widths past one vector of the 48-byte 24-bit pattern, and a tail.
    for (int w : {5, 16, 23, 37}) {
        for (int32_t opacity : {256, 150}) {
            Canvas c24(w, 6, 3, 0x405060), c32(w, 6, 4, 0xFF405060);
            gfx::FillGradientV(c24.S, {1, 0, w, 6}, 0xFF102030, 0, opacity, 0xFFF0E0D0);
            gfx::FillGradientV(c32.S, {1, 0, w, 6}, 0xFF102030, 0, opacity, 0xFFF0E0D0);
            gfx::FillPattern(c24.S, {0, 4, w, 6}, 0x123456, 1, 0x654321, 0xABCDEF);
            gfx::FillPattern(c32.S, {0, 4, w, 6}, 0x123456, 1, 0x654321, 0xABCDEF);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(c24.Get(x, y), c32.Get(x, y) & 0xFFFFFF) << w << " " << x << "," << y;
            ASSERT_TRUE(c24.GuardsIntact());
        }
    }
}

// ---- Round rectangles ------------------------------------------------------------

TEST(RoundRect, RadiusZeroIsAPlainFill) {
    Canvas a(9, 7), b(9, 7);
    gfx::FillRoundRect(a.S, {1, 1, 8, 6}, 0, 0xFFC08040, 200, true, true, true, true);
    gfx::FillRect(b.S, {1, 1, 8, 6}, 0xFFC08040, 200);
    EXPECT_EQ(a.Bytes, b.Bytes);
}

TEST(RoundRect, RoundCornersAreSymmetricAndLeaveTheirTipsEmpty) {
    Canvas cv(16, 12);
    gfx::FillRoundRect(cv.S, {0, 0, 16, 12}, 5, 0xFFFFFFFF, 256, true, true, true, true);
    EXPECT_TRUE(cv.MirrorSymmetric());
    EXPECT_EQ(cv.Get(0, 0), 0u);
    EXPECT_EQ(cv.Get(8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cv.Get(0, 6), 0xFFFFFFFFu);
    EXPECT_EQ(cv.Get(8, 6), 0xFFFFFFFFu);
    EXPECT_TRUE(cv.GuardsIntact());
}

TEST(RoundRect, SquareCornersAreFilled) {
    Canvas cv(10, 10);
    gfx::FillRoundRect(cv.S, {0, 0, 10, 10}, 4, 0xFFFFFFFF, 256, false, true, true, false);
    EXPECT_EQ(cv.Get(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cv.Get(9, 9), 0xFFFFFFFFu);
    EXPECT_EQ(cv.Get(9, 0), 0u);
    EXPECT_EQ(cv.Get(0, 9), 0u);
}

TEST(RoundRect, RadiusIsLimitedToHalfTheShorterSide) {
    Canvas a(12, 6), b(12, 6);
    gfx::FillRoundRect(a.S, {0, 0, 12, 6}, 100, 0xFFFFFFFF, 256, true, true, true, true);
    gfx::FillRoundRect(b.S, {0, 0, 12, 6}, 3, 0xFFFFFFFF, 256, true, true, true, true);
    EXPECT_EQ(a.Bytes, b.Bytes);
}

TEST(RoundRect, GradientVersionIsSymmetricSidewaysAndDarkensDownwards) {
    Canvas cv(14, 12);
    gfx::FillRoundRectGradientV(cv.S, {0, 0, 14, 12}, 4, 0xFFFFFFFF, 0xFF000000, 256, true, true, true, true);
    // The dither is not mirror-symmetric; the shape is, and the colours are
    // within one step.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 7; ++x) {
            ASSERT_EQ(cv.Get(x, y) == 0, cv.Get(13 - x, y) == 0) << x << "," << y;
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(cv.P(x, y)[c], cv.P(13 - x, y)[c], 1) << x << "," << y;
        }
    EXPECT_EQ(cv.Get(0, 0), 0u);
    EXPECT_GT(cv.P(7, 1)[1], cv.P(7, 10)[1]);
    // Open ends: neither end colour is reached exactly.
    EXPECT_LT(cv.P(7, 0)[1], 255);
    EXPECT_GT(cv.P(7, 11)[1], 0);
}

TEST(RoundRect, FrameLeavesTheInsideAndIsSymmetric) {
    Canvas cv(16, 12);
    gfx::FrameRoundRect(cv.S, {0, 0, 16, 12}, 4, 2, 0xFFFFFFFF, 256, true, true, true, true);
    EXPECT_TRUE(cv.MirrorSymmetric());
    for (int y = 3; y < 9; ++y)
        for (int x = 3; x < 13; ++x) ASSERT_EQ(cv.Get(x, y), 0u) << x << "," << y;
    for (int x = 5; x < 11; ++x) {
        EXPECT_EQ(cv.Get(x, 0), 0xFFFFFFFFu);
        EXPECT_EQ(cv.Get(x, 1), 0xFFFFFFFFu);
        EXPECT_EQ(cv.Get(x, 2), 0u);
    }
    EXPECT_EQ(cv.Get(0, 0), 0u);
}

TEST(RoundRect, FrameWiderThanTheRadiusAndSquareCornersCoverEveryEdgePixelOnce) {
    Canvas cv(10, 8);
    gfx::FrameRoundRect(cv.S, {0, 0, 10, 8}, 1, 3, 0xFFFFFFFF, 128, false, false, false, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            bool edge = x < 3 || y < 3 || x >= 7 || y >= 5;
            ASSERT_EQ(cv.Get(x, y), edge ? 0x7F7F7F7Fu : 0u) << x << "," << y;
        }
}

TEST(RoundRect, FrameOfAThinRectangleFillsIt) {
    Canvas cv(6, 3);
    gfx::FrameRoundRect(cv.S, {1, 1, 5, 2}, 3, 1, 0xFFFFFFFF, 256, true, true, true, true);
    EXPECT_EQ(cv.Map(), "......\n.####.\n......\n");
}

// ---- Circles -------------------------------------------------------------------

double Coverage(Canvas& cv) {
    double sum = 0;
    for (int y = 0; y < cv.H; ++y)
        for (int x = 0; x < cv.W; ++x) sum += cv.P(x, y)[3] / 255.0;
    return sum;
}

TEST(Circle, DiscCoversItsAreaSymmetricallyAndNothingBeyondItsRadius) {
    for (double r : {3.0, 7.5, 12.25}) {
        Canvas cv(31, 31);
        gfx::FillCircle(cv.S, 15, 15, r, 0, 0xFFFFFFFF, 1.0);
        EXPECT_TRUE(cv.MirrorSymmetric()) << r;
        // Coverage min(1, (R² - d²) / 2R) at pixel centres draws a disc of
        // radius R - 1/2 (round corners pass radius r + 1 for that reason).
        const double area = M_PI * (r - 0.5) * (r - 0.5);
        EXPECT_NEAR(Coverage(cv), area, 0.08 * area) << r;
        EXPECT_EQ(cv.Get(15, 15), 0xFFFFFFFFu);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x)
                if (std::hypot(x - 15, y - 15) >= r) { ASSERT_EQ(cv.Get(x, y), 0u) << r << " " << x << "," << y; }
        EXPECT_TRUE(cv.GuardsIntact());
    }
}

TEST(Circle, RingsLeaveTheirHoleForBothMethods) {
    // 10 / 9: row extents (thin ring); 10 / 4: every pixel of the box.
    for (double inner : {9.0, 4.0}) {
        Canvas cv(25, 25);
        gfx::FillCircle(cv.S, 12, 12, 10, inner, 0xFFFFFFFF, 1.0);
        EXPECT_TRUE(cv.MirrorSymmetric()) << inner;
        EXPECT_EQ(cv.Get(12, 12), 0u) << inner;
        EXPECT_EQ(cv.Get(12 + int(inner) - 3, 12), 0u) << inner;
        EXPECT_NE(cv.Get(12 + 9, 12), 0u) << inner;
        EXPECT_EQ(cv.Get(12 + 11, 12), 0u) << inner;
        const double t = inner - 1, area = M_PI * (9.5 * 9.5 - (t + 0.5) * (t + 0.5));
        EXPECT_NEAR(Coverage(cv), area, 0.2 * area) << inner;
    }
}

TEST(Circle, NonPositiveRadiusOrOpacityPaintsNothing) {
    Canvas cv(9, 9);
    gfx::FillCircle(cv.S, 4, 4, 0, 0, 0xFFFFFFFF, 1.0);
    gfx::FillCircle(cv.S, 4, 4, -3, 0, 0xFFFFFFFF, 1.0);
    gfx::FillCircle(cv.S, 4, 4, 3, 0, 0xFFFFFFFF, 0.0);
    gfx::FillCircle(cv.S, NAN, 4, 3, 0, 0xFFFFFFFF, 1.0);
    EXPECT_EQ(Coverage(cv), 0.0);
}

TEST(Circle, OpacityScalesTheWeightsAndTheModeApplies) {
    Canvas cv(15, 15), add(15, 15, 4, 0x10101010);
    add.S.Mode = gfx::kModeAdd;
    gfx::FillCircle(cv.S, 7, 7, 5, 0, 0xFFFFFFFF, 0.5);
    gfx::FillCircle(add.S, 7, 7, 5, 0, 0x20202020, 1.0);
    EXPECT_EQ(cv.Get(7, 7), 0x7F7F7F7Fu);  // interior at Round(0.5 x 256) = 128
    EXPECT_EQ(add.Get(7, 7), 0x30303030u); // added, not written
    EXPECT_EQ(add.Get(0, 0), 0x10101010u);
}

// ---- Glow ----------------------------------------------------------------------

TEST(Glow, AddModeWithGreyValueAddsTheStrengthTimesTheGrey) {
    Canvas cv(21, 21);
    cv.S.Mode = gfx::kModeAdd;
    gfx::RadialGlow(cv.S, 10, 10, 8, 1, 0, 0x80808080, 1.0);
    EXPECT_EQ(cv.Get(10, 10), 0x80808080u);
    // Distance 4: strength 1/2, Round(0.5 x 128) = 64 on every channel.
    EXPECT_EQ(cv.Get(14, 10), 0x40404040u);
    EXPECT_EQ(cv.Get(10, 19), 0u);
    EXPECT_TRUE(cv.MirrorSymmetric());
}

TEST(Glow, CurveSteepensTowardsTheCentre) {
    Canvas flat(21, 21), steep(21, 21);
    gfx::RadialGlow(flat.S, 10, 10, 8, 1, 0, 0xFFFFFFFF, 1.0);
    gfx::RadialGlow(steep.S, 10, 10, 8, 1, 8, 0xFFFFFFFF, 1.0);
    EXPECT_EQ(flat.Get(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(steep.Get(10, 10), 0xFFFFFFFFu);
    EXPECT_LT(steep.P(14, 10)[0], flat.P(14, 10)[0]);
}

TEST(Glow, VerticalScaleStretchesAndZeroScaleOrRadiusPaintsNothing) {
    Canvas cv(21, 21);
    gfx::RadialGlow(cv.S, 10, 10, 4, 2, 0, 0xFFFFFFFF, 1.0);
    EXPECT_EQ(cv.Get(10, 16), cv.Get(13, 10));
    EXPECT_NE(cv.Get(10, 16), 0u);
    Canvas none(9, 9);
    gfx::RadialGlow(none.S, 4, 4, 4, 0, 0, 0xFFFFFFFF, 1.0);
    gfx::RadialGlow(none.S, 4, 4, 0, 1, 0, 0xFFFFFFFF, 1.0);
    gfx::RadialGlow(none.S, 4, 4, 4, 1, -3, 0xFFFFFFFF, 1.0);
    EXPECT_EQ(Coverage(none), 0.0);
}

TEST(Glow, DitherModeAveragesToTheExactWeight) {
    // A huge radius makes the strength 1; at opacity 0.3 the weight 76.8
    // dithers between 76 (thresholds below 0.2: 3 of 16) and 77, which give
    // floor(255 x 76 / 256) = 75 and 76.
    Canvas cv(32, 32);
    cv.S.Mode = gfx::kModeDither;
    gfx::RadialGlow(cv.S, 16, 16, 1e6, 1, 0, 0xFFFFFFFF, 0.3);
    double sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sum += cv.P(x, y)[0];
    EXPECT_DOUBLE_EQ(sum / 1024, 75 + 13.0 / 16);
}

TEST(Opacity, AboveOpaqueDrawsLikeOpaqueInWritingModes) {
    // Edge and corner weights past 256 would overshoot the value in mode 0.
    using Draw = void (*)(PixelSurface&, double);
    const Draw draws[] = {
        [](PixelSurface& s, double k) {
            gfx::FillRectAA(s, {1.3, 1.6, 7.2, 6.1}, 0xFF806040, 1, int32_t(256 * k));
        },
        [](PixelSurface& s, double k) { gfx::FillCircle(s, 4.3, 3.7, 3.2, 0, 0xFF806040, k); },
        [](PixelSurface& s, double k) { gfx::FillCircle(s, 4.3, 3.7, 3.8, 2.1, 0xFF806040, k); },
        [](PixelSurface& s, double k) { gfx::RadialGlow(s, 4.3, 3.7, 3.2, 1, 0, 0xFF806040, k); },
        [](PixelSurface& s, double k) {
            gfx::FillGradientV(s, {0, 0, 9, 8}, 0xFF806040, 0, int32_t(256 * k), 0xFF204060);
        },
    };
    int i = 0;
    for (Draw draw : draws) {
        Canvas once(9, 8, 4, 0x20202020), twice(9, 8, 4, 0x20202020);
        draw(once.S, 1.0);
        draw(twice.S, 3.0);
        EXPECT_EQ(once.Bytes, twice.Bytes) << "draw " << i;
        ++i;
    }
}

// ---- Patterns ------------------------------------------------------------------

TEST(Pattern, KindsFollowTheirTablesFromTheDitherOrigin) {
    const uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC;
    auto render = [&](int kind, int dx, int dy) {
        Canvas cv(4, 4);
        cv.S.DitherX = uint8_t(dx);
        cv.S.DitherY = uint8_t(dy);
        gfx::FillPattern(cv.S, {0, 0, 4, 4}, A, kind, B, C);
        std::string s;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) s += char('A' + (cv.Get(x, y) & 0xFF) - 0xAA);
            s += '/';
        }
        return s;
    };
    // B and C show as 'R' and 'c' ('A' + 0x11, 'A' + 0x22).
    const std::string a = "A", b = "R", c = "c";
    EXPECT_EQ(render(0, 0, 0), "AcAc/cAcA/AcAc/cAcA/");
    EXPECT_EQ(render(0, 1, 0), "cAcA/AcAc/cAcA/AcAc/");
    EXPECT_EQ(render(1, 0, 0), "ARcR/RARc/cRAR/RcRA/");
    EXPECT_EQ(render(2, 0, 0), "cRAR/RcRc/ARcR/RcRc/");
    EXPECT_EQ(render(3, 0, 0), "ARAA/AAAA/ARAA/RcRA/");
    EXPECT_EQ(render(4, 0, 0), "AAAA/AcRA/ARRA/AAAA/");
    EXPECT_EQ(render(9, 0, 0), render(0, 0, 0));
}

TEST(Pattern, AddModeAddsAndChannelModeLeavesRowsAlone) {
    Canvas add(5, 2, 4, 0x01010101), chan(5, 2, 4, 0x01010101);
    add.S.Mode = gfx::kModeAdd;
    chan.S.Mode = gfx::kModeChannel;
    gfx::FillPattern(add.S, {0, 0, 5, 2}, 0x10101010, 0, 0, 0x20202020);
    gfx::FillPattern(chan.S, {0, 0, 5, 2}, 0x10101010, 0, 0, 0x20202020);
    EXPECT_EQ(add.Get(0, 0), 0x11111111u);
    EXPECT_EQ(add.Get(1, 0), 0x21212121u);
    EXPECT_EQ(chan.Get(1, 0), 0x01010101u);
}

// ---- Premultiplication and scaling -----------------------------------------------

TEST(Premultiply, RoundsAndUnpremultiplyRestoresGreys) {
    Canvas cv(3, 1);
    cv.Set(0, 0, 0x80FFFFFF);
    cv.Set(1, 0, 0x80404040);
    cv.Set(2, 0, 0x00FFFFFF);
    gfx::Premultiply(cv.S, {0, 0, 1, 1});
    EXPECT_EQ(cv.Get(0, 0), 0x80808080u); // Round(255 x 128 / 255)
    gfx::Unpremultiply(cv.S, {1, 0, 3, 1});
    EXPECT_EQ(cv.Get(1, 0), 0x807F7F7Fu);
    EXPECT_EQ(cv.Get(2, 0), 0x00FFFFFFu); // alpha 0 left alone
}

TEST(Premultiply, UnpremultiplyWritesThroughThePixelMode) {
    Canvas cv(1, 1);
    cv.S.Mode = gfx::kModeAdd;
    cv.Set(0, 0, 0x80404040);
    gfx::Unpremultiply(cv.S, {0, 0, 1, 1});
    // Added to itself: 0x40 + 0x7F and 0x80 + 0x80, saturating.
    EXPECT_EQ(cv.Get(0, 0), 0xFFBFBFBFu);
}

TEST(Premultiply, RefusedOn24BitSurfaces) {
    Canvas cv(2, 1, 3, 0x804020);
    gfx::Premultiply(cv.S, {0, 0, 2, 1});
    gfx::Unpremultiply(cv.S, {0, 0, 2, 1});
    EXPECT_EQ(cv.Get(0, 0), 0x804020u);
    EXPECT_TRUE(cv.GuardsIntact());
}

TEST(ScaleRect, ThirtyTwoBitScalesEveryChannelAndSaturates) {
    Canvas cv(9, 1, 4, 0xFF804020);
    gfx::ScaleRect(cv.S, {0, 0, 3, 1}, 0.5);
    gfx::ScaleRect(cv.S, {3, 0, 6, 1}, 2.0);
    gfx::ScaleRect(cv.S, {6, 0, 9, 1}, -1.0);
    EXPECT_EQ(cv.Get(0, 0), 0x7F402010u);
    EXPECT_EQ(cv.Get(4, 0), 0xFFFF8040u);
    EXPECT_EQ(cv.Get(8, 0), 0x00000000u);
}

TEST(ScaleRect, TwentyFourBitHalvesTheFactorAndRoundsHalfToEven) {
    // 1.5 x 256 = 384 becomes 192 with scale 7: 1 x 1.5 = 1.5 -> 2, 3 x 1.5 = 4.5 -> 4.
    Canvas cv(2, 1, 3, 0);
    cv.Set(0, 0, 0x030164);
    cv.Set(1, 0, 0xC80000);
    gfx::ScaleRect(cv.S, {0, 0, 2, 1}, 1.5);
    EXPECT_EQ(cv.Get(0, 0), 0x040296u);
    EXPECT_EQ(cv.Get(1, 0), 0xFF0000u);
    EXPECT_TRUE(cv.GuardsIntact());
}

// ---- Box blur ------------------------------------------------------------------

TEST(BoxBlur, AveragesTheWindowInsideTheRectAndRoundsToNearest) {
    Canvas cv(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) cv.Set(x, y, (x + 5 * y) * 0x01010101u);
    Canvas before = cv;
    gfx::BoxBlur(cv.S, {0, 0, 5, 5}, 3, 3, 1, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            if (x == 0 || y == 0 || x == 4 || y == 4) {
                ASSERT_EQ(cv.Get(x, y), before.Get(x, y)) << x << "," << y;
                continue;
            }
            int sum = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) sum += before.P(x + i, y + j)[0];
            ASSERT_EQ(cv.P(x, y)[0], (sum + 4) / 9) << x << "," << y;
            ASSERT_EQ(cv.P(x, y)[3], (sum + 4) / 9);
        }
}

TEST(BoxBlur, ExactHalvesRoundToEven) {
    // Means 1.5, 2.5 and 254.5 become 2, 2 and 254 (half up would give 2, 3, 255).
    Canvas cv(5, 1, 4, 0);
    const uint8_t v[5] = {1, 2, 3, 4, 255};
    for (int x = 0; x < 5; ++x) cv.Set(x, 0, v[x] * 0x01010101u);
    cv.Set(4, 0, 0xFEFEFEFE);
    cv.Set(3, 0, 0xFFFFFFFF);
    gfx::BoxBlur(cv.S, {0, 0, 5, 1}, 2, 1, 0, 0);
    EXPECT_EQ(cv.Get(0, 0), 0x02020202u);
    EXPECT_EQ(cv.Get(1, 0), 0x02020202u);
    EXPECT_EQ(cv.Get(2, 0), 0x81818181u); // (3 + 255) / 2 = 129
    EXPECT_EQ(cv.Get(3, 0), 0xFEFEFEFEu); // (255 + 254) / 2 = 254.5
    EXPECT_EQ(cv.Get(4, 0), 0xFEFEFEFEu); // outside the output area
}

TEST(BoxBlur, AreaIsCutToTheBitmapAndIgnoresTheClip) {
    Canvas cut(6, 4, 3, 0x101010);
    cut.Set(2, 1, 0xA0A0A0);
    gfx::BoxBlur(cut.S, {-3, -3, 50, 50}, 2, 2, 0, 0); // a rectangle far past the bitmap
    EXPECT_TRUE(cut.GuardsIntact());
    EXPECT_EQ(cut.Get(1, 0), 0x343434u); // (3 x 0x10 + 0xA0 + 2) / 4
    EXPECT_EQ(cut.Get(1, 1), 0x343434u);
    EXPECT_EQ(cut.Get(2, 2), 0x101010u);
    Canvas cv(6, 4, 3, 0x101010);
    cv.Set(2, 1, 0xA0A0A0);
    cv.S.Clip = {0, 0, 1, 1};
    gfx::BoxBlur(cv.S, {0, 0, 6, 4}, 2, 1, 0, 0);
    EXPECT_EQ(cv.Get(1, 1), 0x585858u); // (0x10 + 0xA0 + 1) / 2
    EXPECT_EQ(cv.Get(5, 1), 0x101010u);
}

// ---- Between surfaces --------------------------------------------------------------

TEST(BlendRect, OpacityChoosesOverScaledOverOrCrossFade) {
    const uint32_t s = 0x80402010, d = 0xFF808080;
    struct Case {
        int Opacity;
        uint32_t Expect;
    } cases[] = {
        {256, 0xFF7F5F4F}, // s + floor((d + 1)(255 - 128) / 256)
        {0, d},
        {128, 0xFF807068},  // s' = floor(s x 128 / 256), then over
        {-128, 0xBF605048}, // d + floor((s - d) / 2); alpha: 255 + floor(-63.5) = 191
    };
    for (const Case& c : cases) {
        Canvas src(3, 1, 4, s), dst(3, 1, 4, d);
        gfx::BlendRect(src.S, dst.S, 0, 0, c.Opacity, {0, 0, 3, 1});
        EXPECT_EQ(dst.Get(2, 0), c.Expect) << c.Opacity;
    }
}

TEST(BlendRect, OffSurfaceSourceIsClippedAndA24BitDestinationRefused) {
    Canvas src(10, 1), dst(10, 1);
    for (int x = 0; x < 10; ++x) src.Set(x, 0, 0xFF000000u | uint32_t(x));
    gfx::BlendRect(src.S, dst.S, -5, 0, 256, {0, 0, 10, 1});
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.Get(x, 0), 0xFF000000u | uint32_t(x + 5));
    for (int x = 5; x < 10; ++x) EXPECT_EQ(dst.Get(x, 0), 0u);
    EXPECT_TRUE(dst.GuardsIntact());
    Canvas narrow(3, 1, 3);
    gfx::BlendRect(src.S, narrow.S, 0, 0, 256, {0, 0, 3, 1}); // 24-bit destination: refused
    EXPECT_EQ(narrow.Get(0, 0), 0u);
}

TEST(AlphaCompose, ConstantAlphaOverEqualBitCountsAndClampedAlpha) {
    Canvas src(4, 1, 4, 0xFF00FF00), dst(4, 1, 4, 0x000000FF);
    gfx::AlphaCompose(src.S, dst.S, 0, 0, 64, {0, 0, 2, 1});
    EXPECT_EQ(dst.Get(0, 0), 0x400040BFu); // Round(255 x 64 / 255) = 64; Round(255 x 191 / 255) = 191
    EXPECT_EQ(dst.Get(2, 0), 0x000000FFu);
    gfx::AlphaCompose(src.S, dst.S, 2, 0, 1000, {0, 0, 2, 1});
    EXPECT_EQ(dst.Get(3, 0), 0xFF00FF00u);
    gfx::AlphaCompose(src.S, dst.S, 0, 0, 0, {0, 0, 4, 1});
    EXPECT_EQ(dst.Get(0, 0), 0x400040BFu);
}

TEST(AlphaCompose, ThirtyTwoOntoTwentyFourUsesPerPixelAlpha) {
    Canvas src(2, 1, 4), dst(2, 1, 3, 0xFFFFFF);
    src.Set(0, 0, 0x80800000); // half-transparent premultiplied red
    src.Set(1, 0, 0x00000000);
    gfx::AlphaCompose(src.S, dst.S, 0, 0, 255, {0, 0, 2, 1});
    EXPECT_EQ(dst.Get(0, 0), 0xFF7F7Fu);
    EXPECT_EQ(dst.Get(1, 0), 0xFFFFFFu);
}

TEST(AlphaCompose, MixedBitCountsFollowTheAlphaBlendRuleAcrossLongRows) {
    // Rows longer than the 128-pixel chunks the 24-bit side passes through.
    auto r255 = [](int x) { return int(std::lround(x / 255.0)); };
    for (auto [sb, db] : {std::pair{4, 3}, {3, 4}}) {
        const int w = 300, a = 180;
        Canvas src(w, 2, sb), dst(w, 2, db);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t al = uint32_t(x * 7 + y) & 255, c = (al * 0x9E3779B1u) >> 8;
                src.Set(x, y,
                        (al << 24) | (uint32_t(((c & 255) * al) / 255)) | (uint32_t(((c >> 8 & 255) * al) / 255)) << 8);
                dst.Set(x, y, (uint32_t(x) * 0x01030507u) ^ uint32_t(y));
            }
        Canvas before = dst;
        gfx::AlphaCompose(src.S, dst.S, 0, 0, a, {0, 0, w, 2});
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const int sa = sb == 4 ? src.P(x, y)[3] : 255, keep = 255 - r255(sa * a);
                for (int c = 0; c < db; ++c) {
                    const int s = c < 3 ? src.P(x, y)[c] : sa;
                    ASSERT_EQ(int(dst.P(x, y)[c]), std::min(255, r255(s * a) + r255(before.P(x, y)[c] * keep)))
                        << sb << " onto " << db << " at " << x << "," << y << " channel " << c;
                }
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST(AlphaCompose3, OperatorsWithConstantAlphasRoundTheirWeightsFirst) {
    const uint32_t A = 0xFF804020, B = 0x80402010;
    auto compose = [&](int op, int a1, int a2) {
        Canvas s1(2, 1, 4, A), s2(2, 1, 4, B), d(2, 1, 4, 0x12345678);
        gfx::AlphaCompose3(s1.S, s2.S, 0, 0, a2, a1, op, {0, 0, 2, 1}, d.S, 0, 0);
        return d.Get(1, 0);
    };
    // Every channel, alpha included, is Round((A wA + B wB) / 255); a product
    // of two alphas becomes a weight of its own first (Round(x / 255)). With
    // alphas 200 and 100: Round(55 x 100 / 255) = 22, Round(200 x 100 / 255)
    // = 78, Round(200 x 155 / 255) = 122. Operators 6..11 take the pixels as
    // already premultiplied by their alphas.
    struct Case {
        int Op, WA, WB;
    } cases[] = {
        {gfx::kComposeOver, 200, 22},
        {gfx::kComposeIn, 78, 0},
        {gfx::kComposeOut, 122, 0},
        {gfx::kComposeATop, 78, 22},
        {gfx::kComposeXor, 122, 22},
        {gfx::kComposePlus, 200, 100},
        {6, 255, 55},
        {7, 100, 0},
        {8, 155, 0},
        {9, 100, 55},
        {10, 155, 55},
        {11, 255, 255},
    };
    for (const Case& c : cases) {
        uint32_t want = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int v = int((A >> (8 * ch)) & 255) * c.WA + int((B >> (8 * ch)) & 255) * c.WB;
            want |= uint32_t(std::min(255L, std::lround(v / 255.0))) << (8 * ch);
        }
        EXPECT_EQ(compose(c.Op, 200, 100), want) << "operator " << c.Op;
    }
    EXPECT_EQ(compose(gfx::kComposeOver, 255, 255), A);
    EXPECT_EQ(compose(gfx::kComposeOver, 200, 100), 0xD36A351Au); // blue: Round((32 x 200 + 16 x 22) / 255) = 26
    EXPECT_EQ(compose(99, 255, 255), 0x12345678u);                // unknown operator: refused
}

TEST(AlphaCompose3, BothSourcesMoveWithTheDestinationClip) {
    Canvas s1(6, 1), s2(6, 1), d(6, 1);
    for (int x = 0; x < 6; ++x) {
        s1.Set(x, 0, uint32_t(x));
        s2.Set(x, 0, uint32_t(x) << 8);
    }
    d.S.Clip = {2, 0, 6, 1};
    gfx::AlphaCompose3(s1.S, s2.S, 1, 0, 255, 255, gfx::kComposePlus, {0, 0, 4, 1}, d.S, 0, 0);
    EXPECT_EQ(d.Get(0, 0), 0u);
    EXPECT_EQ(d.Get(1, 0), 0u);
    EXPECT_EQ(d.Get(2, 0), 0x0302u); // s1 column 2 + s2 column 3
    EXPECT_EQ(d.Get(3, 0), 0x0403u);
    EXPECT_EQ(d.Get(4, 0), 0u);
}

TEST(AlphaCompose3, InputsThatAreNotPremultipliedUseThePremultipliedForm) {
    // Over on a surface that is not premultiplied is operator 6: A + B (1 - a1).
    auto compose = [](bool premultiplied, int op) {
        Canvas s1(1, 1, 4, 0x80FFFFFF), s2(1, 1, 4, 0xFF102030), d(1, 1);
        s1.S.Premultiplied = premultiplied;
        gfx::AlphaCompose3(s1.S, s2.S, 0, 0, 255, 128, op, {0, 0, 1, 1}, d.S, 0, 0);
        return d.Get(0, 0);
    };
    EXPECT_EQ(compose(false, gfx::kComposeOver), compose(true, gfx::kComposeOver + 6));
    EXPECT_EQ(compose(false, gfx::kComposeOver), 0xFFFFFFFFu); // 0x80 x 255 + 0xFF x 127 = 65025
    EXPECT_EQ(compose(true, gfx::kComposeOver), 0xBF889098u);  // weights 128 and Round(127 x 255 / 255)
}

// The two-lane blend must give BlendPixel's write rule for every pair of
// channel values and every weight, in every lane.
TEST(PixelEdges, TwoLaneBlendEqualsTheWriteRuleForEveryByteAndWeight) {
    auto plain = [](int p, int v, int w) { return p + int((int64_t(v - p) * w) >> 8); };
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const uint32_t p = uint32_t(a) | uint32_t(b) << 8 | uint32_t(255 - a) << 16 | uint32_t(255 - b) << 24;
            const uint32_t v = uint32_t(b) | uint32_t(a) << 8 | uint32_t(a ^ 0x5A) << 16 | uint32_t(b ^ 0xA5) << 24;
            for (int w = 0; w <= 256; ++w) {
                const uint32_t got = gfx::LerpPixel32(p, w, v);
                for (int c = 0; c < 4; ++c) {
                    const int want = plain(int(p >> (8 * c)) & 0xFF, int(v >> (8 * c)) & 0xFF, w);
                    if ((int(got >> (8 * c)) & 0xFF) != want)
                        FAIL() << "p " << std::hex << p << " v " << v << std::dec << " w " << w << " channel " << c;
                }
            }
        }
}

// The reciprocal path of the edge weight must round exactly as the per-pixel
// division does: every pixel of circles and rings of many sizes, centres and
// opacities, and squared distances placed on and next to the rounding ties,
// where the two quotients may differ in their last bits.
TEST(PixelEdges, ReciprocalEdgeWeightsRoundAsTheDivisionDoes) {
    struct Case {
        double Radius, Hole, MaxWeight;
    };
    std::vector<Case> cases = {{7, 0, 256},        {6.3, 0, 256},    {5.25, 3.6666666666666665, 256},
                               {5.25, 0, 204.8},   {0.3, 0, 256},    {1, 0, 128.5},
                               {17.5, 15.25, 256}, {300.75, 0, 256}, {2.5, 1.0 / 1024, 256},
                               {40, 38.5, 1000},   {3, 0, 1.5}};
    std::mt19937_64 rng(14);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200; ++i)
        cases.push_back(
            {0.5 + 60 * unit(rng), unit(rng) < 0.5 ? 0.0 : 1.0 / 1024 + 40 * unit(rng), 1 + 300 * unit(rng)});
    size_t compared = 0, nearTies = 0;
    for (const Case& c : cases) {
        const bool ring = c.Hole > 0;
        const gfx::CircleCoverage cov(c.Radius, ring, c.Hole, c.MaxWeight);
        auto check = [&](double d2) {
            ++compared;
            ASSERT_EQ(cov.Fast(d2), cov.Plain(d2))
                << "radius " << c.Radius << " hole " << c.Hole << " weight " << c.MaxWeight << " d2 " << d2;
        };
        const int span = int(c.Radius) + 2;
        for (int k = 0; k < 4; ++k) {
            const double cx = unit(rng), cy = unit(rng);
            for (int y = -span; y <= span; ++y)
                for (int x = -span; x <= span; ++x) check((x - cx) * (x - cx) + (y - cy) * (y - cy));
        }
        // Outer edge: coverage q = (r² - d²) / 2r, so weight n + 0.5 sits at
        // d² = r² - 2r (n + 0.5) / weight; step a few units in the last place
        // either side of it.
        const double r2 = c.Radius * c.Radius;
        for (int n = 0; n + 0.5 < c.MaxWeight && n < 300; ++n) {
            double d2 = r2 - 2 * c.Radius * (n + 0.5) / c.MaxWeight;
            for (int s = 0; s < 8; ++s) d2 = std::nextafter(d2, -1.0);
            for (int s = 0; s < 16; ++s, d2 = std::nextafter(d2, 1e300), ++nearTies) check(d2);
        }
    }
    EXPECT_GT(compared, 100000u);
    EXPECT_GT(nearTies, 10000u);
}

// Circles in the write mode, drawn the slow way beside the operation: each
// edge pixel's weight from the plain quotient, the inner run of a disc at
// the full weight. Centres on whole and half pixels (rows mirrored about
// them), off them, partly outside the surface and under a clip, on a noisy
// background so that every blend shows.
TEST(PixelEdges, CirclesInTheWriteModeMatchThePlainRulePixelForPixel) {
    struct Case {
        double CX, CY, Radius, Inner, Opacity;
        PixelRect Clip;
    };
    const PixelRect all{0, 0, 48, 40};
    const Case cases[] = {{20, 18, 7, 0, 1.0, all},
                          {20, 18.5, 6.3, 0, 1.0, all},
                          {19.5, 18, 5.25, 0, 0.8, all},
                          {20, 18, 5.25, 14.0 / 3, 1.0, all},
                          {20.25, 17.7, 9, 0, 1.0, all},
                          {3, 2, 8, 0, 1.0, all},
                          {44, 37.5, 10, 8.5, 0.6, all},
                          {24, 20, 19.5, 0, 1.0, all},
                          {24, 20, 30, 0, 1.0, all},
                          {20, 18, 7, 0, 1.0, {10, 14, 40, 21}},
                          {20.5, 18.5, 12, 10, 1.0, {0, 20, 48, 40}}};
    auto lerp = [](uint32_t p, int w, uint32_t v) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            const int pc = int(p >> (8 * c)) & 0xFF, vc = int(v >> (8 * c)) & 0xFF;
            out |= uint32_t(pc + int((int64_t(vc - pc) * w) >> 8)) << (8 * c);
        }
        return out;
    };
    const uint32_t value = 0xC86432A0u;
    for (const Case& c : cases) {
        Canvas got(48, 40), want(48, 40);
        std::mt19937 rng(7);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const uint32_t v = rng();
                got.Set(x, y, v);
                want.Set(x, y, v);
            }
        got.S.Clip = c.Clip;
        gfx::FillCircle(got.S, c.CX, c.CY, c.Radius, c.Inner, value, c.Opacity);

        const bool ring = c.Inner > 0;
        const double r2 = c.Radius * c.Radius, t = std::max(c.Inner - 1, 1.0 / 1024), maxWeight = c.Opacity * 256;
        const double hole = ring ? t : c.Radius - 1, rp = c.Radius + 0.5;
        const gfx::CircleCoverage cov(c.Radius, ring, t, maxWeight);
        const int inside = int(std::nearbyint(maxWeight));
        const int left = std::max(c.Clip.Left, int(std::nearbyint(c.CX - rp)) + 1);
        const int right = std::min(c.Clip.Right, int(std::nearbyint(c.CX + rp)));
        const int top = std::max(c.Clip.Top, int(std::nearbyint(c.CY - rp)) + 1);
        const int bottom = std::min(c.Clip.Bottom, int(std::nearbyint(c.CY + rp)));
        auto put = [&](int x, int y, int w) {
            if (w <= 0) return;
            want.Set(x, y, w >= 256 ? value : lerp(want.Get(x, y), w, value));
        };
        for (int y = top; y < bottom; ++y) {
            const double dy2 = (y - c.CY) * (y - c.CY);
            if (r2 - dy2 <= 0) continue;
            const double xo = std::sqrt(r2 - dy2);
            const int lo = std::max(left, int(std::floor(c.CX - xo))),
                      hi = std::min(right - 1, int(std::ceil(c.CX + xo)));
            int hl = 1, hr = 0;
            if (hole * hole - dy2 > 0) {
                const double xh = std::sqrt(hole * hole - dy2);
                hl = int(std::floor(c.CX - xh)) + 1;
                hr = int(std::ceil(c.CX + xh)) - 1;
            }
            for (int x = lo; x <= hi; ++x) {
                if (x >= hl && x <= hr) {
                    if (!ring) put(x, y, inside);
                    continue;
                }
                put(x, y, cov.Plain((x - c.CX) * (x - c.CX) + dy2));
            }
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x)
                ASSERT_EQ(got.Get(x, y), want.Get(x, y))
                    << "circle at " << c.CX << "," << c.CY << " radius " << c.Radius << " inner " << c.Inner
                    << ", pixel " << x << "," << y;
        EXPECT_TRUE(got.GuardsIntact());
    }
}

} // namespace
