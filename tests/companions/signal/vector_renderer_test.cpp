// The vector renderer reached as the plug-in reaches it: the factory looked
// up by name in the loaded signal library, every call through the slots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gfx/vector_slots.h"
#include "platform/library.h"
#include "support/built_companion.h"
#include "support/png_golden.h"
#include "support/vector_paths.h"

namespace vs = vector_slots;

namespace {

struct Canvas {
    // A 40x30 picture inside a larger buffer, so writes outside show up.
    static constexpr int W = 40, H = 30, Pad = 8, Stride = (W + 2 * Pad) * 4;
    std::vector<uint32_t> memory = std::vector<uint32_t>((W + 2 * Pad) * (H + 2 * Pad), 0xDEADBEEF);
    Canvas() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) at(x, y) = 0;
    }
    uint32_t& at(int x, int y) { return memory[(y + Pad) * (W + 2 * Pad) + x + Pad]; }
    void* origin() { return &at(0, 0); }
    bool outsideUntouched() {
        for (int y = -Pad; y < H + Pad; ++y)
            for (int x = -Pad; x < W + Pad; ++x)
                if ((x < 0 || y < 0 || x >= W || y >= H) && memory[(y + Pad) * (W + 2 * Pad) + x + Pad] != 0xDEADBEEF)
                    return false;
        return true;
    }
    bool validPremultiplied() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t p = at(x, y), a = p >> 24;
                if (((p >> 16) & 255) > a || ((p >> 8) & 255) > a || (p & 255) > a) return false;
            }
        return true;
    }
};

struct VectorRenderer : ::testing::Test {
    OsModule module = nullptr;
    TVectorRenderer* r = nullptr;
    Canvas canvas;

    void SetUp() override {
        module = OsLoadLibrary(velto::test::kBuiltSignalLibrary);
        ASSERT_NE(nullptr, module);
        auto create = reinterpret_cast<TAggCreateInstance>(OsGetProcAddress(module, "AggCreateInstance"));
        ASSERT_NE(nullptr, create);
        r = create();
        ASSERT_NE(nullptr, r);
        vs::Get<vs::Attach>(r, VS_Attach)(r, canvas.origin(), Canvas::W, Canvas::H, Canvas::Stride);
    }
    void TearDown() override {
        if (r) vs::Get<vs::Release>(r, VS_Release)(r);
        if (module) OsFreeLibrary(module);
    }
    void Rect(double x0, double y0, double x1, double y1) { velto::test::RectPath(r, x0, y0, x1, y1); }
    void Fill(uint32_t color, int mode = VD_Fill) {
        vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, color);
        vs::Get<vs::Draw>(r, VS_Draw)(r, mode);
    }
};

TEST_F(VectorRenderer, PixelAlignedFillCoversExactlyItsPixels) {
    Rect(2, 3, 12, 8);
    Fill(0xFF204080);
    for (int y = 0; y < Canvas::H; ++y)
        for (int x = 0; x < Canvas::W; ++x) {
            bool inside = x >= 2 && x < 12 && y >= 3 && y < 8;
            ASSERT_EQ(inside ? 0xFF204080u : 0u, canvas.at(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(canvas.outsideUntouched());
}

TEST_F(VectorRenderer, HalfCoveredEdgeIsHalfOpaquePremultiplied) {
    Rect(2.5, 0, 6, 4);
    Fill(0xFFFF0000);
    uint32_t edge = canvas.at(2, 1);
    EXPECT_NEAR(128, int(edge >> 24), 2);
    EXPECT_EQ(edge >> 24, (edge >> 16) & 255); // red premultiplied equals alpha
    EXPECT_EQ(0xFFFF0000u, canvas.at(3, 1));
    EXPECT_TRUE(canvas.validPremultiplied());
}

TEST_F(VectorRenderer, TranslationMovesThePathAndResetUndoesIt) {
    vs::Get<vs::Point>(r, VS_Translate)(r, 10, 5);
    Rect(0, 0, 1, 1);
    Fill(0xFF00FF00);
    EXPECT_EQ(0xFF00FF00u, canvas.at(10, 5));
    EXPECT_EQ(0u, canvas.at(0, 0));
    vs::Get<vs::NoArgs>(r, VS_ResetTransform)(r);
    Rect(0, 0, 1, 1);
    Fill(0xFF0000FF);
    EXPECT_EQ(0xFF0000FFu, canvas.at(0, 0));
}

TEST_F(VectorRenderer, ClipBoxLimitsDrawingAndEmptyClipDrawsNothing) {
    vs::Get<vs::ClipBox>(r, VS_ClipBox)(r, 5, 5, 10, 10);
    Rect(-100, -100, 100, 100);
    Fill(0xFFFFFFFF);
    for (int y = 0; y < Canvas::H; ++y)
        for (int x = 0; x < Canvas::W; ++x)
            ASSERT_EQ((x >= 5 && x < 10 && y >= 5 && y < 10) ? 0xFFFFFFFFu : 0u, canvas.at(x, y));
    vs::Get<vs::ClipBox>(r, VS_ClipBox)(r, 20, 20, 20, 25);
    Rect(0, 0, 40, 30);
    Fill(0xFF111111);
    EXPECT_EQ(0u, canvas.at(20, 20));
    EXPECT_TRUE(canvas.outsideUntouched());
}

TEST_F(VectorRenderer, EvenOddModeLeavesTheInnerRectangleOpen) {
    vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
    for (auto [x0, y0, x1, y1] : {std::array<double, 4>{0, 0, 20, 20}, std::array<double, 4>{5, 5, 15, 15}}) {
        vs::Get<vs::Point>(r, VS_MoveTo)(r, x0, y0);
        vs::Get<vs::Point>(r, VS_LineTo)(r, x1, y0);
        vs::Get<vs::Point>(r, VS_LineTo)(r, x1, y1);
        vs::Get<vs::Point>(r, VS_LineTo)(r, x0, y1);
        vs::Get<vs::NoArgs>(r, VS_ClosePath)(r);
    }
    Fill(0xFF808080, VD_FillEvenOdd);
    EXPECT_EQ(0xFF808080u, canvas.at(2, 2));
    EXPECT_EQ(0u, canvas.at(10, 10));
    Fill(0xFF808080, VD_Fill); // non-zero winding fills the same-direction hole
    EXPECT_EQ(0xFF808080u, canvas.at(10, 10));
}

TEST_F(VectorRenderer, StrokeWidthFollowsLineWidthAndResolutionFactor) {
    auto strokeRowCoverage = [&](double width, double factor) {
        canvas = Canvas();
        vs::Get<vs::Attach>(r, VS_Attach)(r, canvas.origin(), Canvas::W, Canvas::H, Canvas::Stride);
        vs::Get<vs::SetDouble>(r, VS_SetResolution)(r, factor);
        vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, width);
        vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, 0xFFFFFFFF);
        vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
        vs::Get<vs::Point>(r, VS_MoveTo)(r, 20, 2);
        vs::Get<vs::Point>(r, VS_LineTo)(r, 20, 28);
        vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
        int sum = 0;
        for (int x = 0; x < Canvas::W; ++x) sum += canvas.at(x, 15) >> 24;
        return sum / 255.0;
    };
    EXPECT_NEAR(2.0, strokeRowCoverage(2.0, 1.0), 0.05);
    EXPECT_NEAR(3.0, strokeRowCoverage(2.0, 1.5), 0.05);
    EXPECT_TRUE(canvas.validPremultiplied());
}

TEST_F(VectorRenderer, DashPatternLeavesGaps) {
    vs::Get<vs::Point>(r, VS_SetDash)(r, 4, 4);
    vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, 2);
    vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, 0xFFFFFFFF);
    vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
    vs::Get<vs::Point>(r, VS_MoveTo)(r, 0, 10);
    vs::Get<vs::Point>(r, VS_LineTo)(r, 40, 10);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
    EXPECT_EQ(0xFFFFFFFFu, canvas.at(2, 10));
    EXPECT_EQ(0u, canvas.at(6, 10));
    EXPECT_EQ(0xFFFFFFFFu, canvas.at(10, 10));
}

TEST_F(VectorRenderer, CollectedFillsShowNoSeamWhereTheyTouch) {
    auto seam = [&](bool collect) {
        canvas = Canvas();
        vs::Get<vs::Attach>(r, VS_Attach)(r, canvas.origin(), Canvas::W, Canvas::H, Canvas::Stride);
        if (collect) vs::Get<vs::SetInt>(r, VS_SetRenderState)(r, 1);
        Rect(0, 0, 10.5, 10);
        Fill(0xFFFFFFFF);
        Rect(10.5, 0, 20, 10);
        Fill(0xFFFFFFFF);
        if (collect) vs::Get<vs::SetInt>(r, VS_SetRenderState)(r, 2);
        return canvas.at(10, 5) >> 24;
    };
    EXPECT_LT(seam(false), 250u);
    EXPECT_EQ(255u, seam(true));
}

TEST_F(VectorRenderer, LinearGradientTakesColoursFromTheTable) {
    auto table = vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 3);
    ASSERT_NE(nullptr, table);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) table[i * 4 + c] = int16_t(c == 3 ? 255 * 128 : i * 128);
    EXPECT_EQ(nullptr, vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, kGradientTableCount));
    vs::Get<vs::Linear>(r, VS_LinearGradient)(r, 0, 0, 40, 0, 3);
    Rect(0, 0, 40, 30);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    int left = canvas.at(1, 5) & 255, middle = canvas.at(20, 5) & 255, right = canvas.at(38, 5) & 255;
    EXPECT_LT(left, 20);
    EXPECT_NEAR(128, middle, 12);
    EXPECT_GT(right, 235);
    EXPECT_EQ(0xFFu, canvas.at(20, 5) >> 24);
    EXPECT_TRUE(canvas.validPremultiplied());
}

// Vertical gradients are blended one colour per span; slanted ones per
// pixel. Both passes (fast and reference) must give the golden's bytes,
// also where the clip box cuts a span and over translucent table entries.
TEST_F(VectorRenderer, VerticalAndSlantedGradientsGiveTheSameBytesOnEveryPath) {
    auto table = vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 2);
    ASSERT_NE(nullptr, table);
    for (int i = 0; i < 256; ++i) {
        const int a = 255 - i / 2; // 255 .. 128, colours premultiplied below it
        const int rgb[3] = {i * a / 255, (255 - i) * a / 255, (i / 3) * a / 255};
        for (int c = 0; c < 3; ++c) table[i * 4 + c] = int16_t(rgb[c] * 128);
        table[i * 4 + 3] = int16_t(a * 128);
    }
    for (int y = 0; y < Canvas::H; ++y)
        for (int x = 0; x < Canvas::W; ++x) canvas.at(x, y) = (x + y) % 2 ? 0xFF808080u : 0xFF303030u;
    vs::Get<vs::ClipBox>(r, VS_ClipBox)(r, 5, 0, 40, 30);
    velto::test::RoundRectPath(r, 1.5, 1.5, 38.5, 28.5, 6);
    vs::Get<vs::Linear>(r, VS_LinearGradient)(r, 0, 1.5, 0, 28.5, 2);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    velto::test::RoundRectPath(r, 20.25, 8.5, 36.75, 22.5, 3);
    vs::Get<vs::Linear>(r, VS_LinearGradient)(r, 20, 8, 36, 22, 2);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    EXPECT_TRUE(canvas.outsideUntouched());
    EXPECT_TRUE(canvas.validPremultiplied());
    std::vector<uint32_t> px;
    for (int y = 0; y < Canvas::H; ++y)
        for (int x = 0; x < Canvas::W; ++x) px.push_back(canvas.at(x, y));
    EXPECT_EQ(px[size_t(11) * Canvas::W + 2], 0xFF808080u) << "left of the clip box: untouched";
    EXPECT_EQ("", velto::test::MatchGolden("vector-gradients-40x30", px, Canvas::W, Canvas::H));
}

TEST_F(VectorRenderer, RadialGradientIsCentred) {
    auto table = vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) table[i * 4 + c] = int16_t((255 - i) * 128);
    vs::Get<vs::Radial>(r, VS_RadialGradient)(r, 20, 15, 10, 0, VG_Radial, 0, VG_Pad);
    Rect(0, 0, 40, 30);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    EXPECT_GT(canvas.at(20, 15) >> 24, 230u);                                   // pixel centre 0.5 px from the centre
    EXPECT_NEAR(int(canvas.at(15, 15) >> 24), int(canvas.at(24, 15) >> 24), 1); // both 4.5 px away
    EXPECT_EQ(0u, canvas.at(0, 0) >> 24);                                       // beyond the radius: the last entry
}

// Gradient origins and lengths far beyond any surface overflowed AGG's
// integer spans (the sanitizer build stops on it); they now draw the
// colour the gradient has there, and nothing outside the surface.
TEST_F(VectorRenderer, HugeGradientGeometryStaysInRangeAndPadsToItsEnds) {
    auto table = vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 1);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) table[i * 4 + c] = int16_t(c == 3 ? 255 * 128 : i * 128);
    // A line starting 4 million pixels to the left: the surface is near its start.
    vs::Get<vs::Linear>(r, VS_LinearGradient)(r, -4e6, 0, 4e6, 0, 1);
    Rect(0, 0, 40, 30);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    EXPECT_EQ(0xFFu, canvas.at(20, 5) >> 24);
    // Ending far to the left: every pixel lies past its end.
    vs::Get<vs::Linear>(r, VS_LinearGradient)(r, -5e6, 0, -4.9e6, 0, 1);
    Rect(0, 0, 40, 30);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    EXPECT_EQ(255u, canvas.at(20, 5) & 255);
    // Radial and focal with huge radii and a translation far away.
    vs::Get<vs::Point>(r, VS_Translate)(r, 3e6, -3e6);
    for (int32_t kind : {VG_Radial, VG_Focal}) {
        vs::Get<vs::Radial>(r, VS_RadialGradient)(r, 0, 0, 4e6, 1, kind, 0.5, VG_Repeat);
        Rect(-3e6, 3e6, -3e6 + 40, 3e6 + 30);
        vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    }
    EXPECT_TRUE(canvas.outsideUntouched());
    EXPECT_TRUE(canvas.validPremultiplied());
}

TEST_F(VectorRenderer, HitTestFollowsThePathAndTranslation) {
    vs::Get<vs::Point>(r, VS_Translate)(r, 100, 100);
    Rect(0, 0, 10, 10);
    auto hit = vs::Get<vs::HitTest>(r, VS_HitTest);
    EXPECT_NE(0, hit(r, 5, 5, 0));
    EXPECT_EQ(0, hit(r, 15, 5, 0));
    EXPECT_EQ(0, hit(r, std::nan(""), 5, 0));
}

TEST_F(VectorRenderer, HostileCallSequencesNeverCrashOrWriteOutside) {
    const double inf = std::numeric_limits<double>::infinity();
    auto create = reinterpret_cast<TAggCreateInstance>(OsGetProcAddress(module, "AggCreateInstance"));
    TVectorRenderer* fresh = create();
    // Draw before attach, empty path, close without move.
    vs::Get<vs::NoArgs>(fresh, VS_ClosePath)(fresh);
    EXPECT_EQ(0, vs::Get<vs::Draw>(fresh, VS_Draw)(fresh, VD_Fill));
    vs::Get<vs::Point>(fresh, VS_LineTo)(fresh, 3, 3);
    EXPECT_EQ(0, vs::Get<vs::Draw>(fresh, VS_Draw)(fresh, VD_Stroke));
    // Zero-size and too-narrow attaches are refused.
    vs::Get<vs::Attach>(fresh, VS_Attach)(fresh, canvas.origin(), 0, 10, Canvas::Stride);
    EXPECT_EQ(0, vs::Get<vs::Draw>(fresh, VS_Draw)(fresh, VD_Fill));
    vs::Get<vs::Attach>(fresh, VS_Attach)(fresh, canvas.origin(), Canvas::W, Canvas::H, 4);
    EXPECT_EQ(0, vs::Get<vs::Draw>(fresh, VS_Draw)(fresh, VD_Fill));
    // Slots without a meaning take only the object and do nothing.
    for (int slot : {2, 25, 60, 104, 125, 128})
        EXPECT_EQ(0, vs::Get<intptr_t(VELTO_CALL*)(TVectorRenderer*)>(fresh, slot)(fresh));
    vs::Get<vs::Release>(fresh, VS_Release)(fresh);

    // Huge, infinite and NaN coordinates on an attached renderer.
    vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
    vs::Get<vs::Point>(r, VS_MoveTo)(r, -1e300, -1e300);
    vs::Get<vs::Point>(r, VS_LineTo)(r, 1e300, -1e300);
    vs::Get<vs::Point>(r, VS_LineTo)(r, std::nan(""), 5);
    vs::Get<vs::Point>(r, VS_LineTo)(r, inf, inf);
    vs::Get<vs::Cubic>(r, VS_CubicTo)(r, 1e300, 1e300, -1e300, 1e300, 1e9, 1e9);
    vs::Get<vs::Point>(r, VS_LineTo)(r, -1e300, 1e300);
    vs::Get<vs::NoArgs>(r, VS_ClosePath)(r);
    Fill(0xFF123456);
    vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, 1e300);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
    vs::Get<vs::Point>(r, VS_Translate)(r, std::nan(""), 1);
    vs::Get<vs::Linear>(r, VS_LinearGradient)(r, 0, 0, 0, 0, 0); // zero-length gradient
    Fill(0xFF123456);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    // Colours whose channels exceed alpha are clamped.
    Rect(0, 0, 40, 30);
    Fill(0x40FFFFFF);
    EXPECT_TRUE(canvas.outsideUntouched());
    EXPECT_TRUE(canvas.validPremultiplied());
}

TEST_F(VectorRenderer, NegativeStrideDrawsRowZeroAtTheGivenAddress) {
    // Bottom-up storage: row 0 is the last row in memory.
    std::vector<uint32_t> rows(4 * 3, 0);
    vs::Get<vs::Attach>(r, VS_Attach)(r, &rows[2 * 4], 4, 3, -16);
    Rect(0, 0, 4, 1);
    Fill(0xFFABCDEF);
    EXPECT_EQ(0xFFABCDEFu, rows[2 * 4]);
    EXPECT_EQ(0u, rows[0]);
}

} // namespace
