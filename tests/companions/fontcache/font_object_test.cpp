// Font objects of the companion: drawing, alignment, clipping, measuring,
// metrics and the visible effect of every rendering parameter.
#include <cmath>

#include "companions/fontcache/fontcache_fixture.h"

using namespace fctest;

namespace {

struct FontObject : ::testing::Test {
    Companion lib;
    Font Make(const TFontCacheParams& p, const char* file = kOpenSans) { return Font(lib.acquire(file, &p)); }
    void SetUp() override { ASSERT_NE(nullptr, lib.acquire); }
};

TEST_F(FontObject, DrawsOpaqueColourWithFullCoverageInsideGlyphsOnly) {
    Font f = Make(Params(40));
    ASSERT_TRUE(f.valid());
    Canvas c(60, 60);
    TTextRecord r = DrawRecord(c, u"H", 5, 5, 60, 60, 0, 0xFFFF0000);
    EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    EXPECT_TRUE(c.frameUntouched());
    EXPECT_TRUE(c.premultiplied());
    int full = 0;
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
            uint32_t p = c.at(x, y);
            if (p == 0xFFFF0000) ++full;
            // Red only: every inked pixel is a coverage of pure red.
            if (p) {
                EXPECT_EQ(p >> 24, (p >> 16) & 255) << x << "," << y;
                EXPECT_EQ(0u, p & 0xFFFF);
            }
        }
    // The two stems of a 40 px H are several pixels wide and ~28 tall.
    EXPECT_GT(full, 100);
    // The gap between the stems above the bar stays clear.
    Canvas::Ink k = c.ink();
    int midX = (k.l + k.r) / 2;
    EXPECT_EQ(0u, c.at(midX, k.t + 2));
}

TEST_F(FontObject, OpacityScalesCoverageAndZeroDrawsNothing) {
    Font f = Make(Params(30));
    Canvas full(50, 50), half(50, 50), none(50, 50);
    TTextRecord a = DrawRecord(full, u"M", 2, 2, 50, 50, 0, 0xFFFFFFFF, 256);
    TTextRecord b = DrawRecord(half, u"M", 2, 2, 50, 50, 0, 0xFFFFFFFF, 128);
    TTextRecord z = DrawRecord(none, u"M", 2, 2, 50, 50, 0, 0xFFFFFFFF, 0);
    f.f->Ops->TextOp(f.f, &a);
    f.f->Ops->TextOp(f.f, &b);
    f.f->Ops->TextOp(f.f, &z);
    EXPECT_FALSE(none.ink().any());
    long sa = full.ink().sum, sb = half.ink().sum;
    EXPECT_NEAR(double(sb) / double(sa), 0.5, 0.02);
    uint32_t maxHalf = 0;
    for (uint32_t p : half.mem)
        if (p != Canvas::kSentinel) maxHalf = std::max(maxHalf, p >> 24);
    EXPECT_NEAR(int(maxHalf), 128, 1);
}

TEST_F(FontObject, BlendsOverExistingPixelsPremultiplied) {
    Font f = Make(Params(30));
    Canvas c(50, 50, 0xFF0000FF);                                          // opaque blue background
    TTextRecord r = DrawRecord(c, u"O", 2, 2, 50, 50, 0, 0x80800000, 256); // half-transparent red
    f.f->Ops->TextOp(f.f, &r);
    EXPECT_TRUE(c.premultiplied());
    bool sawMix = false;
    for (int y = 0; y < c.H; ++y)
        for (int x = 0; x < c.W; ++x) {
            uint32_t p = c.at(x, y);
            EXPECT_EQ(0xFFu, p >> 24); // stays opaque
            if (((p >> 16) & 255) >= 0x7E && (p & 255) <= 0x81 && (p & 255) >= 0x7E) sawMix = true;
        }
    EXPECT_TRUE(sawMix); // full coverage: half red over blue
}

// Ink bounds for each alignment inside a 200 x 100 rectangle at (10, 10).
TEST_F(FontObject, AlignmentFlagsPlaceTextInTheRectangle) {
    Font f = Make(Params(20));
    float m[FM_COUNT];
    f.f->Ops->GetMetrics(f.f, m);
    double width = MeasureWidth(f.f, u"Hxg");
    struct Case {
        uint32_t flags;
        double expectLeft, expectTop; // of the layout box
    } cases[] = {
        {0, 10, 10},
        {TF_RIGHT, 210 - width, 10},
        {TF_HCENTER, 110 - width / 2, 10},
        {TF_BOTTOM, 10, 110 - m[FM_LINEHEIGHT]},
        {TF_VCENTER | TF_HCENTER, 110 - width / 2, 60 - m[FM_LINEHEIGHT] / 2},
        {8, 10, 10}, // 8 is top as well
    };
    for (const Case& k : cases) {
        TTextRecord r = MeasureRecord(u"Hxg");
        r.Left = 10, r.Top = 10, r.Right = 210, r.Bottom = 110;
        r.Flags |= k.flags;
        ASSERT_EQ(1, f.f->Ops->TextOp(f.f, &r));
        EXPECT_NEAR(r.Left, k.expectLeft, 1e-6) << k.flags;
        EXPECT_NEAR(r.Top, k.expectTop, 1e-6) << k.flags;
        EXPECT_NEAR(r.Right - r.Left, width, 1e-6);
        // Drawing with the same flags puts the ink inside that box.
        Canvas c(230, 130);
        TTextRecord d = DrawRecord(c, u"Hxg", 10, 10, 210, 110, k.flags);
        f.f->Ops->TextOp(f.f, &d);
        Canvas::Ink ink = c.ink();
        ASSERT_TRUE(ink.any());
        EXPECT_GE(ink.l, int(std::floor(k.expectLeft)) - 1) << k.flags;
        EXPECT_LE(ink.r, int(std::ceil(k.expectLeft + width)) + 2) << k.flags;
        EXPECT_GE(ink.t, int(std::floor(k.expectTop))) << k.flags;
        // The descender of g stays inside the line box (no clipped descender).
        EXPECT_LE(ink.b, int(std::ceil(k.expectTop + m[FM_LINEHEIGHT]))) << k.flags;
    }
}

TEST_F(FontObject, ClipFlagKeepsEveryPixelInsideTheTextRectangle) {
    Font f = Make(Params(30));
    Canvas c(100, 60);
    // Text much wider than the 30 x 20 clip rectangle.
    TTextRecord r = DrawRecord(c, u"WWWWWW", 20, 15, 50, 35, TF_CLIP);
    f.f->Ops->TextOp(f.f, &r);
    Canvas::Ink k = c.ink();
    ASSERT_TRUE(k.any());
    EXPECT_GE(k.l, 20);
    EXPECT_GE(k.t, 15);
    EXPECT_LE(k.r, 50);
    EXPECT_LE(k.b, 35);
    // Without the flag the same text spills over.
    Canvas d(100, 60);
    TTextRecord u = DrawRecord(d, u"WWWWWW", 20, 15, 50, 35, 0);
    f.f->Ops->TextOp(f.f, &u);
    EXPECT_GT(d.ink().r, 50);
    EXPECT_TRUE(c.frameUntouched() && d.frameUntouched());
}

TEST_F(FontObject, TextOutsideTheAreaNeverWritesOutsideIt) {
    Font f = Make(Params(24));
    const double offsets[][2] = {{-30, -30}, {-10, 5}, {25, 25}, {5, -12}, {-1e7, 3}, {3, 1e9}};
    for (auto& o : offsets) {
        Canvas c(30, 30);
        TTextRecord r = DrawRecord(c, u"Wjg|", o[0], o[1], o[0] + 100, o[1] + 100);
        EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
        EXPECT_TRUE(c.frameUntouched()) << o[0] << "," << o[1];
    }
}

TEST_F(FontObject, MeasuringReportsTheLayoutBoxAndSpacing) {
    Font f = Make(Params(20));
    float m[FM_COUNT];
    f.f->Ops->GetMetrics(f.f, m);
    double one = MeasureWidth(f.f, u"H"), two = MeasureWidth(f.f, u"HH");
    EXPECT_GT(one, 8);
    EXPECT_NEAR(two, 2 * one, 0.01);
    // XSpacing between characters, not after the last; cut to MaxXSpacing.
    EXPECT_NEAR(MeasureWidth(f.f, u"HHH", 2), MeasureWidth(f.f, u"HHH") + 4, 1e-6);
    EXPECT_NEAR(MeasureWidth(f.f, u"HHH", 20, 3), MeasureWidth(f.f, u"HHH") + 6, 1e-6);
    EXPECT_NEAR(MeasureWidth(f.f, u"HHH", -1), MeasureWidth(f.f, u"HHH") - 2, 1e-6);
    EXPECT_EQ(0, MeasureWidth(f.f, u""));
    // Lines: the widest one counts; YSpacing scales the line step.
    TTextRecord r = MeasureRecord(u"H\nHHH\r\nHH");
    r.YSpacing = 1.5;
    ASSERT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    EXPECT_NEAR(r.Right - r.Left, MeasureWidth(f.f, u"HHH"), 1e-6);
    EXPECT_NEAR(r.Bottom - r.Top, m[FM_LINEHEIGHT] * (1 + 2 * 1.5), 1e-4);
}

TEST_F(FontObject, InkMeasuringBoundsTheDrawnPixels) {
    Font f = Make(Params(20));
    TTextRecord r = MeasureRecord(u"Hg", TF_MEASURE_INK);
    r.Left = 3, r.Top = 4, r.Right = 300, r.Bottom = 300;
    ASSERT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    Canvas c(100, 60);
    TTextRecord d = DrawRecord(c, u"Hg", 3, 4, 300, 300);
    f.f->Ops->TextOp(f.f, &d);
    Canvas::Ink k = c.ink();
    // Ink measurement bounds the coverage images; drawn pixels lie inside.
    EXPECT_LE(r.Left, k.l);
    EXPECT_LE(r.Top, k.t);
    EXPECT_GE(r.Right, k.r);
    EXPECT_GE(r.Bottom, k.b);
    EXPECT_LE(k.l - r.Left, 1);
    EXPECT_LE(r.Bottom - k.b, 1);
}

TEST_F(FontObject, MetricsHaveTheLineHeightFourth) {
    for (float h : {9.f, 16.f, 100.f}) {
        Font f = Make(Params(h));
        float m[FM_COUNT] = {};
        ASSERT_EQ(1, f.f->Ops->GetMetrics(f.f, m));
        EXPECT_NEAR(m[FM_LINEHEIGHT], m[FM_ASCENT] + m[FM_DESCENT], 1e-4);
        EXPECT_GT(m[FM_LINEHEIGHT], h); // accents and descenders fit
        EXPECT_LT(m[FM_LINEHEIGHT], 1.6f * h);
        EXPECT_EQ(h, m[FM_EMHEIGHT]);
        EXPECT_GT(m[FM_CAPHEIGHT], 0.6f * h);
        EXPECT_LT(m[FM_CAPHEIGHT], 0.8f * h);
        EXPECT_GT(m[FM_AVERAGEWIDTH], 0.3f * h);
        EXPECT_GE(m[FM_LINEGAP], 0);
    }
}

TEST_F(FontObject, AspectStretchesHorizontallyOnly) {
    TFontCacheParams p = Params(20);
    Font plain = Make(p);
    p.Aspect = 2;
    Font wide = Make(p);
    EXPECT_NEAR(MeasureWidth(wide.f, u"Hamburg") / MeasureWidth(plain.f, u"Hamburg"), 2.0, 0.05);
    float a[FM_COUNT], b[FM_COUNT];
    plain.f->Ops->GetMetrics(plain.f, a);
    wide.f->Ops->GetMetrics(wide.f, b);
    EXPECT_EQ(a[FM_LINEHEIGHT], b[FM_LINEHEIGHT]);
}

long InkOf(Font& f, const char16_t* text, int w = 120, int h = 50, Canvas::Ink* out = nullptr) {
    Canvas c(w, h);
    TTextRecord r = DrawRecord(c, text, 10, 5, double(w), double(h));
    f.f->Ops->TextOp(f.f, &r);
    if (out) *out = c.ink();
    return c.ink().sum;
}

TEST_F(FontObject, WeightEmboldensAndNegativeLightens) {
    TFontCacheParams p = Params(24);
    Font regular = Make(p);
    p.Weight = 0.5f;
    Font bold = Make(p);
    p.Weight = -0.3f;
    Font light = Make(p);
    long r = InkOf(regular, u"Hello"), b = InkOf(bold, u"Hello"), l = InkOf(light, u"Hello");
    EXPECT_GT(b, r * 13 / 10);
    EXPECT_LT(l, r * 9 / 10);
    // A positive weight widens advances so letters keep their gaps.
    EXPECT_GT(MeasureWidth(bold.f, u"Hello"), MeasureWidth(regular.f, u"Hello"));
}

TEST_F(FontObject, WeightAspectSharesEmboldeningBetweenAxes) {
    TFontCacheParams p = Params(30);
    p.Weight = 0.6f;
    Font textBold = Make(p); // WeightAspect 0: mostly horizontal
    p.WeightAspect = 1;
    Font even = Make(p);
    Canvas::Ink a, b;
    InkOf(textBold, u"H", 80, 60, &a);
    InkOf(even, u"H", 80, 60, &b);
    EXPECT_GT(b.b - b.t, a.b - a.t); // even share grows the glyph's height more
}

TEST_F(FontObject, ItalicSlantsTheTopToTheRight) {
    TFontCacheParams p = Params(40);
    Font upright = Make(p);
    p.Italic = 0.5f;
    Font slanted = Make(p);
    // Leftmost ink of the top row and the bottom row of an "l".
    auto leftAt = [](Canvas& c, int y) {
        for (int x = 0; x < c.W; ++x)
            if (c.at(x, y) >> 24 > 128) return x;
        return -1;
    };
    Canvas a(80, 60), b(80, 60);
    TTextRecord ra = DrawRecord(a, u"l", 20, 2, 80, 60), rb = DrawRecord(b, u"l", 20, 2, 80, 60);
    upright.f->Ops->TextOp(upright.f, &ra);
    slanted.f->Ops->TextOp(slanted.f, &rb);
    Canvas::Ink ka = a.ink(), kb = b.ink();
    int sa = leftAt(a, ka.t + 2) - leftAt(a, ka.b - 2);
    int sb = leftAt(b, kb.t + 2) - leftAt(b, kb.b - 2);
    EXPECT_LE(std::abs(sa), 1);
    EXPECT_GT(sb, 4); // ~0.2 x 30 px of stem height
}

TEST_F(FontObject, SharpnessSteepensEdgeCoverage) {
    TFontCacheParams p = Params(13);
    p.Hinting = QFH_None;
    Font soft = Make(p);
    p.Sharpness = 3;
    Font sharp = Make(p);
    auto partial = [](Font& f) {
        Canvas c(120, 40);
        TTextRecord r = DrawRecord(c, u"Round", 3.3, 3, 120, 40);
        f.f->Ops->TextOp(f.f, &r);
        int n = 0;
        for (uint32_t px : c.mem)
            if (px != Canvas::kSentinel && (px >> 24) > 40 && (px >> 24) < 215) ++n;
        return n;
    };
    EXPECT_LT(partial(sharp), partial(soft) * 3 / 4);
}

// Every filter changes the picture, each in its own direction.
TEST_F(FontObject, FiltersArePostPassesWithVisibleEffect) {
    auto draw = [&](uint16_t filter, Canvas::Ink* ink, Canvas* keep = nullptr) {
        TFontCacheParams p = Params(24);
        p.Sharpness = 1.5f; // QFF_None ignores it, the others apply it
        p.Filter = filter;
        Font f = Make(p);
        Canvas c(90, 50);
        TTextRecord r = DrawRecord(c, u"Ho", 20, 10, 90, 50, 0, 0xFFFFFFFF);
        f.f->Ops->TextOp(f.f, &r);
        EXPECT_TRUE(c.premultiplied()) << filter;
        EXPECT_TRUE(c.frameUntouched()) << filter;
        *ink = c.ink();
        if (keep) *keep = c;
        return c.mem;
    };
    Canvas::Ink base, k;
    Canvas baseCanvas(1, 1);
    auto ref = draw(QFF_Default, &base, &baseCanvas);
    for (uint16_t filter = QFF_None; filter <= QFF_OutGlow; ++filter) {
        if (filter == QFF_Default) continue;
        auto pic = draw(filter, &k);
        EXPECT_NE(ref, pic) << "filter " << filter;
    }
    draw(QFF_Blur, &k);
    EXPECT_LT(k.l, base.l); // spreads
    draw(QFF_StrongShadow, &k);
    EXPECT_GT(k.r, base.r);
    EXPECT_GT(k.b, base.b);
    EXPECT_GT(k.sum, base.sum);
    Canvas glow(1, 1);
    draw(QFF_OutGlow, &k, &glow);
    // Out-glow leaves the inside of a fully covered stem clear.
    int clear = 0, covered = 0;
    for (int y = 0; y < baseCanvas.H; ++y)
        for (int x = 0; x < baseCanvas.W; ++x)
            if (baseCanvas.at(x, y) == 0xFFFFFFFF) {
                ++covered;
                if ((glow.at(x, y) >> 24) < 128) ++clear;
            }
    EXPECT_GT(covered, 20);
    EXPECT_GT(clear, covered / 2);
}

TEST_F(FontObject, HintingModesPlaceAndShapeGlyphsDifferently) {
    std::vector<std::vector<uint32_t>> pics;
    for (uint16_t h = QFH_None; h <= QFH_LCD; ++h) {
        TFontCacheParams p = Params(11);
        p.Hinting = h;
        Font f = Make(p);
        Canvas c(120, 30);
        TTextRecord r = DrawRecord(c, u"Hamburgefonts", 2.3, 2, 120, 30);
        f.f->Ops->TextOp(f.f, &r);
        pics.push_back(c.mem);
    }
    for (size_t i = 0; i < pics.size(); ++i)
        for (size_t j = i + 1; j < pics.size(); ++j) EXPECT_NE(pics[i], pics[j]) << i << " vs " << j;
    // The internal mode puts pens on whole pixels: widths are whole numbers.
    TFontCacheParams p = Params(11);
    p.Hinting = QFH_Internal;
    Font f = Make(p);
    double w = MeasureWidth(f.f, u"Hamburgefonts");
    EXPECT_EQ(w, std::round(w));
}

TEST_F(FontObject, SupplementaryAndBrokenUtf16NeverFault) {
    Font f = Make(Params(16));
    const char16_t bad1[] = {0xD800, 'A', 0};
    const char16_t bad2[] = {'A', 0xDC00, 0xDBFF, 0};
    const char16_t good[] = {0xD83D, 0xDE00, 'x', 0}; // emoji (no glyph: notdef box)
    for (const char16_t* t : {bad1, bad2, good}) {
        Canvas c(80, 30);
        TTextRecord r = DrawRecord(c, t, 1, 1, 80, 30);
        EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
        EXPECT_TRUE(c.frameUntouched());
        EXPECT_GT(MeasureWidth(f.f, t), 0);
    }
}

TEST_F(FontObject, BadRecordsAreRefusedWithoutDrawing) {
    Font f = Make(Params(16));
    Canvas c(40, 20);
    TTextRecord r = DrawRecord(c, u"Hi", 0, 0, 40, 20);
    r.Stride = 40; // narrower than a row
    EXPECT_EQ(0, f.f->Ops->TextOp(f.f, &r));
    r = DrawRecord(c, u"Hi", 0, 0, 40, 20);
    r.Pixels = nullptr;
    EXPECT_EQ(0, f.f->Ops->TextOp(f.f, &r));
    r = DrawRecord(c, u"Hi", NAN, 0, 40, 20);
    EXPECT_EQ(0, f.f->Ops->TextOp(f.f, &r));
    EXPECT_EQ(0, f.f->Ops->TextOp(f.f, nullptr));
    r = DrawRecord(c, nullptr, 0, 0, 40, 20); // no text: nothing to draw
    EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    EXPECT_FALSE(c.ink().any());
    EXPECT_TRUE(c.frameUntouched());
}

TEST_F(FontObject, SameFileAndParametersShareOneObjectAndBlockIsCopied) {
    TFontCacheParams p = Params(17);
    TFontObject* a = lib.acquire(kOpenSans, &p);
    p.Height = 40; // the cache copied the block: a keeps 17
    TFontObject* b = lib.acquire(kOpenSans, &p);
    p.Height = 17;
    TFontObject* c = lib.acquire(kOpenSans, &p);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, b);
    float m[FM_COUNT];
    a->Ops->GetMetrics(a, m);
    EXPECT_EQ(17, m[FM_EMHEIGHT]);
    TFontCacheStats s{};
    s.Size = sizeof s;
    ASSERT_EQ(1, lib.getStats(&s));
    EXPECT_GE(s.Fonts, 2u);
    EXPECT_GE(s.Files, 1u);
    for (TFontObject* o : {a, b, c}) o->Ops->Release(o);
}

TEST_F(FontObject, GlyphCacheHitsOnRepeatAndCleanUpFreesImages) {
    Font f = Make(Params(19.5f));
    Canvas c(200, 40);
    TTextRecord r = DrawRecord(c, u"cache me", 1, 1, 200, 40);
    f.f->Ops->TextOp(f.f, &r);
    TFontCacheStats s1{}, s2{};
    s1.Size = s2.Size = sizeof s1;
    lib.getStats(&s1);
    r = DrawRecord(c, u"cache me", 1, 1, 200, 40);
    f.f->Ops->TextOp(f.f, &r);
    lib.getStats(&s2);
    EXPECT_EQ(s1.GlyphMisses, s2.GlyphMisses);
    EXPECT_GE(s2.GlyphHits - s1.GlyphHits, 7u);
    EXPECT_GT(lib.cleanUp(), 0);
    TFontCacheStats s3{};
    s3.Size = sizeof s3;
    lib.getStats(&s3);
    EXPECT_EQ(0u, s3.Glyphs);
    TFontCacheStats small{};
    small.Size = 4;
    EXPECT_EQ(0, lib.getStats(&small));
    EXPECT_EQ(0, lib.getStats(nullptr));
}

// A font keeps the last layout and the glyph images it used; neither may
// outlive a change of the text (same buffer, same length), of the spacing,
// or a clean-up that freed the images.
TEST_F(FontObject, RedrawsFollowTextChangedInPlaceSpacingAndFreedGlyphs) {
    Font f = Make(Params(18));
    auto draw = [&](const char16_t* text, float spacing) {
        Canvas c(160, 30);
        TTextRecord r = DrawRecord(c, text, 2, 2, 160, 30);
        r.XSpacing = spacing, r.MaxXSpacing = 10;
        f.f->Ops->TextOp(f.f, &r);
        return c.mem;
    };
    char16_t text[] = u"Level";
    const auto first = draw(text, 0);
    text[0] = u'B', text[1] = u'e';
    const auto changed = draw(text, 0);
    EXPECT_NE(first, changed);
    text[0] = u'L', text[1] = u'e';
    EXPECT_EQ(first, draw(text, 0));
    text[0] = u'B';
    EXPECT_NE(changed, draw(text, 3));
    EXPECT_EQ(changed, draw(text, 0));
    EXPECT_GT(lib.cleanUp(), 0);
    EXPECT_EQ(changed, draw(text, 0));
}

TEST_F(FontObject, AbsurdParametersAreClampedNotFatal) {
    TFontCacheParams p = Params(NAN);
    p.Aspect = INFINITY;
    p.Weight = 1e30f;
    p.Filter = 999;
    p.Hinting = 77;
    p.Sharpness = -5;
    Font f = Make(p);
    ASSERT_TRUE(f.valid());
    Canvas c(60, 40);
    TTextRecord r = DrawRecord(c, u"ok", 0, 0, 60, 40);
    EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    EXPECT_TRUE(c.frameUntouched());
    Font dflt(lib.acquire(kOpenSans, nullptr)); // no block: defaults
    EXPECT_TRUE(dflt.valid());
}

} // namespace

namespace {

// Found by the fuzzer: absurd spacing and coordinates once overflowed
// integer pixel positions or built whole-text masks of gigapixels.
TEST_F(FontObject, ExtremeSpacingAndCoordinatesAreCutNotFatal) {
    TFontCacheParams p = Params(16);
    p.Filter = QFF_OutGlow; // the whole-text pass
    Font f = Make(p);
    Canvas c(64, 48);
    TTextRecord r = DrawRecord(c, u"spread wide apart", 2, 2, 60, 40);
    r.XSpacing = -1e61;
    EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    r = DrawRecord(c, u"spread wide apart", 2, 2, 60, 40);
    r.XSpacing = 1e6; // cut to MaxXSpacing 8
    r.MaxXSpacing = 1e9;
    EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    EXPECT_TRUE(c.frameUntouched());
    for (double huge : {1e300, -1e300, 1e13}) {
        r = DrawRecord(c, u"x", 0, 0, huge, huge);
        EXPECT_EQ(0, f.f->Ops->TextOp(f.f, &r)) << huge;
        TTextRecord m = MeasureRecord(u"x");
        m.Right = huge;
        EXPECT_EQ(0, f.f->Ops->TextOp(f.f, &m));
        EXPECT_EQ(0, m.Right);
    }
    r = DrawRecord(c, u"a\nb\nc", 0, 0, 60, 40, TF_VCENTER);
    r.YSpacing = 1e300;
    EXPECT_EQ(1, f.f->Ops->TextOp(f.f, &r));
    EXPECT_TRUE(c.frameUntouched());
}

} // namespace
