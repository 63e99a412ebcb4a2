// Text on surfaces: clip, origin, alignment, opacity, YOffset, measuring,
// the calls that must not be made; golden images of the editor's texts.
#include <cmath>
#include <cstring>

#include "support/png_golden.h"
#include "text/text_draw.h"
#include "text/text_fixture.h"

using namespace texttest;

namespace {

struct TextDraw : TextUnit {
    std::unique_ptr<TDIB> dib;
    TQuickFont font;
    void SetUp() override {
        TextUnit::SetUp();
        StartWithCompanion();
        ASSERT_NE(nullptr, FontCache().AcquireFont);
        font.SetName("P_Normal");
        font.SetHeight(20);
        dib = std::make_unique<TDIB>(200, 80, 32);
        Fill(0);
    }
    void Fill(uint32_t v) {
        for (int y = 0; y < dib->Height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(dib->ScanLine(y));
            for (int x = 0; x < dib->Width(); ++x) row[x] = v;
        }
    }
    uint32_t At(int x, int y) { return reinterpret_cast<uint32_t*>(dib->ScanLine(y))[x]; }
    struct Ink {
        int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
        long sum = 0;
        bool any() const { return r >= 0; }
    };
    Ink InkOf(uint32_t background = 0) {
        Ink k;
        for (int y = 0; y < dib->Height(); ++y)
            for (int x = 0; x < dib->Width(); ++x)
                if (At(x, y) != background) {
                    k.l = std::min(k.l, x), k.t = std::min(k.t, y), k.r = std::max(k.r, x + 1),
                    k.b = std::max(k.b, y + 1);
                    k.sum += At(x, y) >> 24;
                }
        return k;
    }
    uint64_t Calls() {
        TFontCacheStats s{};
        s.Size = sizeof s;
        FontCache().GetStats(&s);
        return s.GlyphHits + s.GlyphMisses;
    }
    TDoubleRect Measure(const std::u16string& text, double x, double y, uint32_t flags = TF_MEASURE) {
        TDoubleRect r{x, y, x + 1000, y + 1000};
        DrawText(*dib, font, text, 256, 0, flags | TF_MEASURING, r);
        return r;
    }
};

TEST_F(TextDraw, DrawTextAtCentresOnThePoint) {
    DrawTextAt(*dib, font, u"Centre", 100, 40, TF_HCENTER | TF_VCENTER, 0xFF000000, 256);
    Ink k = InkOf();
    ASSERT_TRUE(k.any());
    EXPECT_NEAR((k.l + k.r) / 2.0, 100, 1.5);
    EXPECT_NEAR((k.t + k.b) / 2.0, 40, 4); // ink of mixed-case text sits a little high
    Fill(0);
    DrawTextAt(*dib, font, u"Right", 150, 10, TF_RIGHT, 0xFF000000, 256);
    k = InkOf();
    EXPECT_LE(k.r, 151);
    EXPECT_GE(k.r, 147);
    EXPECT_GE(k.t, 10);
    Fill(0);
    DrawTextAt(*dib, font, u"Bottom", 10, 70, TF_BOTTOM, 0xFF000000, 256);
    k = InkOf();
    EXPECT_LE(k.b, 70);
    EXPECT_GE(k.l, 10);
}

TEST_F(TextDraw, SurfaceClipAndOriginApply) {
    dib->SetClipRect(TRect{20, 0, 60, 80});
    TDoubleRect r{0, 10, 200, 60};
    DrawText(*dib, font, u"WWWWWWWWWWWW", 256, 0xFF000000, 0, r);
    Ink k = InkOf();
    ASSERT_TRUE(k.any());
    EXPECT_GE(k.l, 20);
    EXPECT_LE(k.r, 60);
    // With the origin moved, the same text rectangle lands shifted.
    Fill(0);
    dib->ResetClip();
    dib->MoveOrigin(30, 5);
    r = {0, 0, 200, 60};
    DrawText(*dib, font, u"I", 256, 0xFF000000, 0, r);
    k = InkOf();
    EXPECT_GE(k.l, 30);
    EXPECT_LE(k.l, 34);
    EXPECT_GE(k.t, 5);
    // A clip reaching past the surface is cut to its bounds.
    Fill(0);
    dib->MoveOrigin(-30, -5);
    dib->SetClipRect(TRect{-500, -500, 5000, 5000});
    r = {-10, -10, 300, 300};
    DrawText(*dib, font, u"Overhang everywhere, over the whole surface", 256, 0xFF000000, 0, r);
    EXPECT_TRUE(InkOf().any());
}

TEST_F(TextDraw, ClipFlagLimitsToTheTextRectangleAndRestoresTheClip) {
    TRect before = dib->GetClipRect();
    TDoubleRect r{10.4, 10, 50.6, 30};
    DrawText(*dib, font, u"WWWWWWWWWW", 256, 0xFF000000, TF_CLIP, r);
    Ink k = InkOf();
    ASSERT_TRUE(k.any());
    EXPECT_GE(k.l, 10);
    EXPECT_LE(k.r, 51);
    EXPECT_GE(k.t, 10);
    EXPECT_LE(k.b, 30);
    EXPECT_EQ(before, dib->GetClipRect());
    // Outside the clip: nothing, the clip restored, a measurement all zero.
    dib->SetClipRect(TRect{100, 0, 200, 80});
    r = {10, 10, 50, 30};
    DrawText(*dib, font, u"x", 256, 0, TF_CLIP | TF_MEASURE | TF_MEASURING, r);
    EXPECT_EQ(0, r.Left);
    EXPECT_EQ(0, r.Right);
    EXPECT_EQ(0, r.Bottom);
    EXPECT_EQ((TRect{100, 0, 200, 80}), dib->GetClipRect());
}

TEST_F(TextDraw, NoCallForNothingToDrawOn) {
    font.Handle();
    Calls();
    struct Case {
        const char* what;
        std::function<void()> setup;
        int32_t opacity;
    } cases[] = {
        {"empty clip",
         [&] {
             dib->SetClipRect(TRect{50, 50, 50, 60});
         },
         256},
        {"clip outside the surface",
         [&] {
             dib->SetClipRect(TRect{300, 0, 400, 80});
         },
         256},
        {"24-bit surface", [&] { dib = std::make_unique<TDIB>(50, 20, 24); }, 256},
        {"no pixels", [&] { dib = std::make_unique<TDIB>(); }, 256},
        {"opacity 0", [] {}, 0},
    };
    for (auto& k : cases) {
        dib = std::make_unique<TDIB>(200, 80, 32);
        Fill(0);
        k.setup();
        uint64_t before = Calls();
        TDoubleRect r{0, 0, 200, 80};
        DrawText(*dib, font, u"abc", k.opacity, 0xFF000000, 0, r);
        EXPECT_EQ(before, Calls()) << k.what;
        if (dib->BitCount() == 32 && dib->Width() == 200) { EXPECT_FALSE(InkOf().any()) << k.what; }
    }
}

TEST_F(TextDraw, ColourAndOpacityAsGiven) {
    DrawTextAt(*dib, font, u"H", 10, 10, 0, 0xFF00FF00, 128);
    uint32_t maxA = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            uint32_t p = At(x, y);
            maxA = std::max(maxA, p >> 24);
            if (p) {
                EXPECT_EQ(p >> 24, (p >> 8) & 255); // pure green, premultiplied
            }
        }
    EXPECT_NEAR(int(maxA), 128, 1);
}

TEST_F(TextDraw, YOffsetLowersTheTextAndMeasuringRemovesIt) {
    TDoubleRect plain = Measure(u"Offset", 10, 10);
    font.YOffset = 3;
    TDoubleRect moved = Measure(u"Offset", 10, 10);
    EXPECT_DOUBLE_EQ(plain.Top, moved.Top); // YOffset removed again
    EXPECT_DOUBLE_EQ(plain.Bottom, moved.Bottom);
    TDoubleRect kept = Measure(u"Offset", 10, 10, TF_MEASURE_NO_YOFFSET);
    EXPECT_DOUBLE_EQ(plain.Top + 3, kept.Top);
    // Drawing: the ink moves down by YOffset.
    DrawTextAt(*dib, font, u"I", 10, 10, 0, 0xFF000000, 256);
    int withOffset = InkOf().t;
    Fill(0);
    font.YOffset = 0;
    DrawTextAt(*dib, font, u"I", 10, 10, 0, 0xFF000000, 256);
    EXPECT_EQ(InkOf().t + 3, withOffset);
}

TEST_F(TextDraw, MeasuringInSurfaceCoordinatesAndIntegerForm) {
    dib->MoveOrigin(7, 3);
    dib->SetClipRect(TRect{-7, -3, 100, 60});
    TDoubleRect m = Measure(u"Width", 12.5, 4);
    EXPECT_DOUBLE_EQ(12.5, m.Left);
    EXPECT_DOUBLE_EQ(4, m.Top);
    double w = 0, h = 0;
    font.TextExtent(u"Width", 0, w, h);
    EXPECT_NEAR(w, m.Right - m.Left, 1e-9);
    EXPECT_NEAR(h, m.Bottom - m.Top, 1e-9);
    TRect ir{12, 4, 500, 500};
    DrawTextInt(*dib, font, u"Width", 256, 0, TF_MEASURE | TF_MEASURING, ir);
    EXPECT_EQ(12, ir.Left);
    EXPECT_EQ(int32_t(std::nearbyint(12 + w)), ir.Right);
    EXPECT_EQ(int32_t(std::nearbyint(4 + h)), ir.Bottom);
}

TEST_F(TextDraw, DrawingIntoASharedImageLeavesTheOtherSurface) {
    TDIB copy(*dib, false); // shares the pixels until written
    DrawTextAt(copy, font, u"Mine", 10, 10, 0, 0xFF000000, 256);
    EXPECT_FALSE(InkOf().any());
    bool inked = false;
    for (int y = 0; y < copy.Height() && !inked; ++y)
        for (int x = 0; x < copy.Width(); ++x)
            if (reinterpret_cast<uint32_t*>(copy.ScanLine(y))[x]) inked = true;
    EXPECT_TRUE(inked);
}

TEST_F(TextDraw, MissingFontCacheDrawsNothing) {
    TextShutdown();
    MessageBoxes boxes;
    BindFontCache(u"NoSuchFontCache");
    TextStartup();
    TQuickFont f;
    f.SetName("P_Normal");
    DrawTextAt(*dib, f, u"nothing", 10, 10, 0, 0xFF000000, 256);
    EXPECT_FALSE(InkOf().any());
    TDoubleRect r{0, 0, 100, 100};
    DrawText(*dib, f, u"nothing", 256, 0, TF_MEASURE | TF_MEASURING, r);
    EXPECT_EQ(0, r.Right);
    EXPECT_EQ(1u, boxes.texts.size());
}

// --- golden images of the editor's texts ---------------------------------

struct TextGolden : TextDraw {
    // A copy of an alias (or a plain face) scaled to ppi.
    std::unique_ptr<TQuickFont> Scaled(const char* name, int ppi) {
        auto f = std::make_unique<TQuickFont>();
        f->SetName(name);
        double s = ppi / 96.0;
        f->SetHeight(float(f->Height() * s));
        f->XSpacing *= s;
        return f;
    }
    std::string Check(const std::string& name) {
        std::vector<uint32_t> px(size_t(dib->Width()) * size_t(dib->Height()));
        for (int y = 0; y < dib->Height(); ++y)
            std::memcpy(&px[size_t(y) * size_t(dib->Width())], dib->ScanLine(y), size_t(dib->Width()) * 4);
        return velto::test::MatchGolden(name, px, dib->Width(), dib->Height());
    }
};

TEST_F(TextGolden, EditorTexts) {
    for (int ppi : {96, 192}) {
        const int s = ppi / 96;
        dib = std::make_unique<TDIB>(170 * s, 55 * s, 32);
        Fill(0xFF3A3F46); // the editor's dark bevel
        auto status = Scaled("arial", ppi);
        status->SetHeight(float(9 * s));
        status->SetWeight(0.5f);
        status->XSpacing = double(0.65f) * s;
        TDoubleRect r{0, 4.0 * s, 170.0 * s, 20.0 * s};
        DrawText(*dib, *status, u"STATUS", 256, 0xFFD8DCE0, TF_HCENTER | TF_VCENTER, r);
        // The two switch cells, the lit one opaque, the other dimmed.
        auto cell = Scaled("P_SmallBold", ppi);
        TDoubleRect off{35.0 * s, 24.0 * s, 85.0 * s, 44.0 * s}, on{85.0 * s, 24.0 * s, 135.0 * s, 44.0 * s};
        DrawText(*dib, *cell, u"Off", 150, 0xFFFFFFFF, TF_HCENTER | TF_VCENTER | TF_CLIP, off);
        DrawText(*dib, *cell, u"On", 256, 0xFF4CC2FF, TF_HCENTER | TF_VCENTER | TF_CLIP, on);
        EXPECT_EQ("", Check("text-editor-" + std::to_string(ppi)));
    }
}

TEST_F(TextGolden, OneLineOfEachAlias) {
    for (int ppi : {96, 192}) {
        const int s = ppi / 96;
        dib = std::make_unique<TDIB>(330 * s, 16 * 22 * s, 32);
        Fill(0xFFFFFFFF);
        double y = 4.0 * s;
        for (int i = 0; i < TQuickFont::AliasCount(); ++i) {
            const std::string name = TQuickFont::Alias(i)->Name();
            auto f = Scaled(name.c_str(), ppi);
            std::u16string text = os::ToUtf16(name) + u"  Quick brown fox, jumpy 0123";
            if (name == "P_CVGlyphs" || name == "P_WebSymbols") text = u"abcdefghijklm";
            TDoubleRect r{4.0 * s, y, 326.0 * s, y + 22.0 * s};
            DrawText(*dib, *f, text, 256, 0xFF202020, TF_VCENTER, r);
            y += 22.0 * s;
        }
        EXPECT_EQ("", Check("text-aliases-" + std::to_string(ppi)));
    }
}

} // namespace
