// The surface side of the vector renderer: creation steps, following the
// surface's storage, clip and origin, gradient tables, hostile input, and
// golden images of the shapes the toolkit draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/signal_table.h"
#include "gfx/gradient_table.h"
#include "gfx/vector_bridge.h"
#include "support/png_golden.h"
#include "support/signal_library_env.h"
#include "support/vector_paths.h"

namespace vs = vector_slots;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

struct Surface {
    Surface(int w, int h, int bits = 32) : pixels(size_t(w) * h), target{} {
        target.Pixels = pixels.data();
        target.Width = w;
        target.Height = h;
        target.Stride = w * 4;
        target.BitCount = bits;
        ResetClip();
    }
    // The clip of a fresh storage: the whole bitmap, origin-relative.
    void ResetClip() {
        target.ClipLeft = -target.OriginX;
        target.ClipTop = -target.OriginY;
        target.ClipRight = target.Width - target.OriginX;
        target.ClipBottom = target.Height - target.OriginY;
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * target.Width + x]; }
    std::vector<uint32_t> pixels;
    TVectorTarget target;
    TVectorBridge bridge;
};

using velto::test::RectPath;

void Fill(TVectorRenderer* r, uint32_t colour) {
    vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, colour);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
}

// Coverage of one column in pixels: a horizontal stroke's width.
double ColumnCoverage(const Surface& s, int x) {
    double n = 0;
    for (int y = 0; y < s.target.Height; ++y) n += (s.At(x, y) >> 24) / 255.0;
    return n;
}

TEST(VectorBridge, NeedsTheSignalLibrary) { ASSERT_NE(SignalLibHandle(), nullptr); }

TEST(VectorBridge, OriginMovesAPathDrawnAtZeroToThatPixel) {
    Surface s(40, 30);
    s.target.OriginX = 10;
    s.target.OriginY = 5;
    s.ResetClip();
    TVectorRenderer* r = s.bridge.Renderer(s.target);
    ASSERT_NE(r, nullptr);
    RectPath(r, 0, 0, 3, 3);
    Fill(r, 0xFF112233u);
    EXPECT_EQ(s.At(10, 5), 0xFF112233u);
    EXPECT_EQ(s.At(12, 7), 0xFF112233u);
    EXPECT_EQ(s.At(9, 5), 0u);
    EXPECT_EQ(s.At(10, 4), 0u);
    EXPECT_EQ(s.At(13, 5), 0u);
    // A later origin change with the renderer flag resets and re-translates.
    s.target.OriginX = 0;
    s.target.OriginY = 0;
    s.bridge.OriginChanged(s.target);
    RectPath(r, 0, 0, 1, 1);
    Fill(r, 0xFF445566u);
    EXPECT_EQ(s.At(0, 0), 0xFF445566u);
}

TEST(VectorBridge, ResolutionFactorOnlyAbove144TruePpi) {
    EXPECT_EQ(VectorResolutionFactor(96), 0.0);
    EXPECT_EQ(VectorResolutionFactor(144), 0.0);
    EXPECT_DOUBLE_EQ(VectorResolutionFactor(145), 288.0 / 145);
    EXPECT_DOUBLE_EQ(VectorResolutionFactor(192), 1.5);
    EXPECT_DOUBLE_EQ(VectorResolutionFactor(288), 1.0);
    // Seen through the renderer: a 2-pixel horizontal stroke is 2 pixels
    // wide, 3 when the renderer was created at 192 (factor 1.5), 2 at 144.
    for (auto [ppi, width] : {std::pair{96, 2.0}, std::pair{144, 2.0}, std::pair{192, 3.0}}) {
        SetVectorTruePPI(ppi);
        Surface s(20, 20);
        TVectorRenderer* r = s.bridge.Renderer(s.target);
        ASSERT_NE(r, nullptr);
        vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
        vs::Get<vs::Point>(r, VS_MoveTo)(r, 2, 10);
        vs::Get<vs::Point>(r, VS_LineTo)(r, 18, 10);
        vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, 0xFFFFFFFFu);
        vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, 2.0);
        vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
        EXPECT_NEAR(ColumnCoverage(s, 10), width, 0.05) << ppi;
    }
    SetVectorTruePPI(96);
}

TEST(VectorBridge, ClipBoxIsTheClipShiftedByTheOrigin) {
    Surface s(30, 30);
    s.target.OriginX = 4;
    s.target.OriginY = 2;
    s.target.ClipLeft = 1; // pixels 5..14 by 3..9
    s.target.ClipTop = 1;
    s.target.ClipRight = 11;
    s.target.ClipBottom = 8;
    TVectorRenderer* r = s.bridge.Renderer(s.target);
    ASSERT_NE(r, nullptr);
    RectPath(r, -50, -50, 100, 100);
    Fill(r, 0xFF00FF00u);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 3 && y < 10;
            ASSERT_EQ(s.At(x, y) != 0, inside) << x << "," << y;
        }
}

TEST(VectorBridge, ReplacedStorageIsAttachedAgainNeverTheFreedPixels) {
    auto first = std::make_unique<Surface>(16, 16);
    TVectorBridge bridge;
    TVectorRenderer* r = bridge.Renderer(first->target);
    ASSERT_NE(r, nullptr);
    Surface second(24, 24);
    bridge.StorageChanged(second.target);
    first.reset(); // the old pixels are gone; a stale attachment would write into them
    RectPath(r, 0, 0, 24, 24);
    Fill(r, 0xFF808080u);
    EXPECT_EQ(second.At(23, 23), 0xFF808080u);
    // Storage of another bit count detaches: nothing is drawn anywhere.
    Surface rgb(8, 8, 24);
    bridge.StorageChanged(rgb.target);
    RectPath(r, 0, 0, 8, 8);
    Fill(r, 0xFFFFFFFFu);
    for (uint32_t p : rgb.pixels) EXPECT_EQ(p, 0u);
    bridge.Release();
    EXPECT_EQ(bridge.Existing(), nullptr);
}

TEST(VectorBridge, GradientWrappersFillTheRenderersTable) {
    Surface s(8, 8);
    s.bridge.SetGradient(s.target, 0, 0xFF000000u, 0xFFFFFFFFu, 0, 0.0f);
    TVectorRenderer* r = s.bridge.Existing();
    ASSERT_NE(r, nullptr);
    auto* table = reinterpret_cast<TGradientEntry*>(vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0][0], 0);
    EXPECT_EQ(table[255][0], 255 * 128);
    EXPECT_EQ(table[128][3], 255 * 128);
    s.bridge.SetBrightnessGradientFrom(s.target, 1, 0xFF404040u, 100, 0.0f, 10, 0);
    auto* second = reinterpret_cast<TGradientEntry*>(vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0][1], 0x40 * 128);
    EXPECT_EQ(second[255][1], 0x4A * 128);
    // An index the renderer has no table for is ignored.
    s.bridge.SetGradient(s.target, 1000, 0, 0xFFFFFFFFu, 0, 0.0f);
}

// The bridge skips rebuilding a table for a repeated two-colour ramp; any
// other write to that table, or a new renderer, makes the next request
// build it again.
TEST(VectorBridge, RepeatedRampKeepsTheTableAndOtherWritesRebuildIt) {
    Surface s(8, 8);
    s.bridge.SetGradient(s.target, 0, 0xFF000000u, 0xFFFFFFFFu, 0, 0.0f);
    TVectorRenderer* r = s.bridge.Existing();
    ASSERT_NE(r, nullptr);
    auto* table = reinterpret_cast<TGradientEntry*>(vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 0));
    ASSERT_NE(table, nullptr);
    table[10][0] = 1234; // a mark the repeated request leaves alone
    s.bridge.SetGradient(s.target, 0, 0xFF000000u, 0xFFFFFFFFu, 0, 0.0f);
    EXPECT_EQ(table[10][0], 1234);
    struct Case {
        const char* what;
        void (*write)(Surface&);
    } cases[] = {
        {"another ramp", [](Surface& t) { t.bridge.SetGradient(t.target, 0, 0xFF000000u, 0xFF808080u, 0, 0.0f); }},
        {"another shape", [](Surface& t) { t.bridge.SetGradient(t.target, 0, 0xFF000000u, 0xFFFFFFFFu, 0, 0.5f); }},
        {"a three-colour ramp",
         [](Surface& t) {
             t.bridge.SetGradient2(t.target, 0, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 100, 0, 0.0f, 0.0f);
         }},
        {"a brightness ramp",
         [](Surface& t) { t.bridge.SetBrightnessGradient(t.target, 0, 0xFF404040u, 0, 0.0f, 10, 0); }},
    };
    for (const Case& c : cases) {
        c.write(s);
        s.bridge.SetGradient(s.target, 0, 0xFF000000u, 0xFFFFFFFFu, 0, 0.0f);
        EXPECT_EQ(table[10][0], 10 * 128) << c.what << ": the ramp is written again";
        EXPECT_EQ(table[255][0], 255 * 128) << c.what;
        table[10][0] = 1234;
    }
    s.bridge.Release();
    s.bridge.SetGradient(s.target, 0, 0xFF000000u, 0xFFFFFFFFu, 0, 0.0f);
    r = s.bridge.Existing();
    ASSERT_NE(r, nullptr);
    table = reinterpret_cast<TGradientEntry*>(vs::Get<vs::GradientTable>(r, VS_GradientTable)(r, 0));
    EXPECT_EQ(table[10][0], 10 * 128) << "a new renderer's table is built";
}

TEST(VectorBridge, HostileCallsNeverWriteOutsideTheSurface) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Surface empty(0, 0);
    empty.target.Pixels = nullptr;
    TVectorRenderer* r = empty.bridge.Renderer(empty.target); // zero-size attach
    ASSERT_NE(r, nullptr);
    RectPath(r, 0, 0, 10, 10);
    Fill(r, 0xFFFFFFFFu);

    Surface s(12, 12);
    s.bridge.Renderer(s.target);
    r = s.bridge.Existing();
    vs::Get<vs::NoArgs>(r, VS_ClosePath)(r);   // close without move
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill); // empty path
    RectPath(r, -1e12, -1e12, 1e12, 1e12);     // huge
    Fill(r, 0xFF010203u);
    EXPECT_EQ(s.At(0, 0), 0xFF010203u);
    EXPECT_EQ(s.At(11, 11), 0xFF010203u);
    RectPath(r, nan, 0, 5, nan); // NaN points are ignored
    vs::Get<vs::Point>(r, VS_Translate)(r, nan, 1);
    Fill(r, 0xFFFFFFFFu);
    s.target.ClipLeft = 50; // a clip outside the surface
    s.target.ClipRight = -50;
    s.bridge.ClipChanged(s.target);
    RectPath(r, 0, 0, 12, 12);
    Fill(r, 0xFF999999u);
    EXPECT_EQ(s.At(5, 5), 0xFF010203u);
}

// --- golden images -------------------------------------------------------

using velto::test::RoundRectPath;

void CirclePath(TVectorRenderer* r, double cx, double cy, double rad) {
    RoundRectPath(r, cx - rad, cy - rad, cx + rad, cy + rad, rad);
}

struct Scene {
    const char* name;
    void (*draw)(TVectorRenderer*, double s, Surface&);
};

const Scene kScenes[] = {
    {"roundrect-fill",
     [](TVectorRenderer* r, double s, Surface&) {
         RoundRectPath(r, 4 * s, 4 * s, 60 * s, 44 * s, 9 * s);
         Fill(r, 0xFF3070C0u);
     }},
    {"circle-stroke-1.5px",
     [](TVectorRenderer* r, double s, Surface&) {
         CirclePath(r, 32 * s, 24 * s, 16.25 * s);
         vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, 0xFF20A040u);
         vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, 1.5 * s);
         vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
     }},
    {"cubic-stroke",
     [](TVectorRenderer* r, double s, Surface&) {
         vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
         vs::Get<vs::Point>(r, VS_MoveTo)(r, 4 * s, 40 * s);
         vs::Get<vs::Cubic>(r, VS_CubicTo)(r, 20 * s, -10 * s, 44 * s, 60 * s, 60 * s, 8 * s);
         vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, 0xE0C08000u);
         vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, 2 * s);
         vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
     }},
    {"linear-gradient-fill",
     [](TVectorRenderer* r, double s, Surface& surf) {
         surf.bridge.SetGradient(surf.target, 0, 0xFF0000FFu, 0x80008000u, 0, 0.0f);
         RoundRectPath(r, 4 * s, 4 * s, 60 * s, 44 * s, 6 * s);
         vs::Get<vs::Linear>(r, VS_LinearGradient)(r, 4 * s, 0, 60 * s, 0, 0);
         vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
         vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, 0xFF000000u); // ends the gradient fill
     }},
    {"clipped-fill",
     [](TVectorRenderer* r, double s, Surface& surf) {
         surf.target.ClipLeft = int(16 * s);
         surf.target.ClipTop = int(12 * s);
         surf.target.ClipRight = int(48 * s);
         surf.target.ClipBottom = int(36 * s);
         surf.bridge.ClipChanged(surf.target);
         CirclePath(r, 32 * s, 24 * s, 18 * s);
         Fill(r, 0xC0A02060u);
     }},
};

TEST(VectorBridgeGolden, ShapesMatchTheirGoldenImagesAndStayPremultiplied) {
    for (int ppi : {96, 192}) {
        const double scale = ppi / 96.0;
        for (const Scene& scene : kScenes) {
            SetVectorTruePPI(ppi);
            Surface surf(int(64 * scale), int(48 * scale));
            TVectorRenderer* r = surf.bridge.Renderer(surf.target);
            ASSERT_NE(r, nullptr);
            scene.draw(r, scale, surf);
            int edges = 0;
            for (uint32_t p : surf.pixels) {
                const uint32_t a = p >> 24;
                ASSERT_LE((p >> 16) & 0xFF, a) << scene.name;
                ASSERT_LE((p >> 8) & 0xFF, a) << scene.name;
                ASSERT_LE(p & 0xFF, a) << scene.name;
                edges += a != 0 && a != 255 && a != 0x80 && a != 0xC0 && a != 0xE0;
            }
            EXPECT_GT(edges, 0) << scene.name << ": edges are anti-aliased";
            const std::string name = std::string(scene.name) + "-" + std::to_string(ppi);
            const std::string diff = velto::test::MatchGolden(name, surf.pixels, surf.target.Width, surf.target.Height);
            EXPECT_EQ(diff, "") << name;
        }
    }
    SetVectorTruePPI(96);
}

} // namespace
