// The font descriptor: defaults, setters, names, platform fonts, aliases,
// measuring; the binding of the font cache and its absence.
#include <cmath>

#include "text/text_fixture.h"

using namespace texttest;

namespace {

struct QuickFontTest : TextUnit {};

TEST_F(QuickFontTest, NewDescriptorHasTheDefaultsAndIsDirty) {
    AddFontFolder(Dir());
    TQuickFont f;
    EXPECT_EQ("arial", f.Name());
    EXPECT_EQ(Dir() + u"arial.ttf", f.FontFileName());
    EXPECT_FLOAT_EQ(16, f.Height());
    EXPECT_FLOAT_EQ(12, f.Size());
    EXPECT_EQ(1, f.Aspect());
    EXPECT_EQ(0, f.Weight());
    EXPECT_EQ(0, f.WeightAspect());
    EXPECT_EQ(0, f.Italic());
    EXPECT_EQ(1, f.Sharpness());
    EXPECT_EQ(QFF_Default, f.Filter());
    EXPECT_EQ(QFH_Default, f.Hinting());
    EXPECT_EQ(0, f.XSpacing);
    EXPECT_EQ(1, f.YSpacing);
    EXPECT_EQ(8, f.MaxXSpacing);
    EXPECT_EQ(0, f.YOffset);
    EXPECT_EQ(-1, f.Color());
    EXPECT_TRUE(f.Dirty());
    EXPECT_EQ(0u, f.CacheParams().Reserved);
    EXPECT_EQ("", TQuickFont::CreateUnnamed()->Name());
}

TEST_F(QuickFontTest, HeightAndSizeClampAndConvert) {
    TQuickFont f;
    struct Case {
        bool size;
        float value, height;
    } cases[] = {
        {true, 9, 12}, {false, -20, 20}, {false, 5000, 1000}, {false, 0.2f, 1}, {true, -3, 4}, {true, 0, 1},
    };
    for (const Case& k : cases) {
        if (k.size)
            f.SetSize(k.value);
        else
            f.SetHeight(k.value);
        EXPECT_FLOAT_EQ(k.height, f.Height()) << k.value;
    }
    f.SetHeight(15);
    EXPECT_FLOAT_EQ(11.25f, f.Size());
    f.SetWeightAspect(-2);
    EXPECT_EQ(0, f.WeightAspect());
}

TEST_F(QuickFontTest, SettersNotifyOnlyOnChangeAndColourKeepsTheHandle) {
    TQuickFont f;
    int changes = 0;
    f.OnChange = [&](TQuickFont* s) {
        EXPECT_EQ(&f, s);
        ++changes;
    };
    f.SetHeight(16); // current value
    f.SetAspect(1);
    f.SetFilter(QFF_Default);
    EXPECT_EQ(0, changes);
    f.Handle(); // no cache bound: clean, no handle
    EXPECT_FALSE(f.Dirty());
    f.SetColor(0x123456);
    EXPECT_EQ(1, changes);
    EXPECT_FALSE(f.Dirty());
    f.SetColor(0x123456);
    EXPECT_EQ(1, changes);
    f.SetItalic(0.5f);
    EXPECT_EQ(2, changes);
    EXPECT_TRUE(f.Dirty());
    f.XSpacing = 3; // plain field
    EXPECT_EQ(2, changes);
}

TEST_F(QuickFontTest, SetNameUsesInstalledFacesThenFileResolution) {
    AddFontFolder(Dir());
    AddInstalled(u"Verdana (TrueType)", u"verdana.ttf");
    AddInstalled(u"Verdana Bold (TrueType)", u"verdanab.ttf");
    ScanInstalledFonts();
    PutFile(os::ToUtf8(Dir() + u"verdana.ttf"));
    TQuickFont f;
    int changes = 0;
    f.OnChange = [&](TQuickFont*) { ++changes; };
    f.SetName("Verdana");
    EXPECT_EQ("Verdana", f.Name());
    EXPECT_EQ(Dir() + u"verdana.ttf", f.FontFileName());
    EXPECT_EQ(1, changes);
    f.SetName("Verdana"); // same file: no change
    EXPECT_EQ(1, changes);
    f.SetName("Unknown Face");
    EXPECT_EQ(Dir() + u"Unknown Face.ttf", f.FontFileName());
}

// Naming a face reads no font list: the first use of the file does, so a
// face installed in between is found, and the handle follows the new file.
TEST_F(QuickFontTest, SetNameLooksTheFaceUpOnFirstUseNotAtOnce) {
    AddFontFolder(Dir());
    ScanInstalledFontsOnFirstUse();
    TQuickFont f;
    int changes = 0;
    f.OnChange = [&](TQuickFont*) { ++changes; };
    f.SetName("Verdana");
    EXPECT_EQ(1, changes);
    AddInstalled(u"Verdana (TrueType)", u"verdana.ttf");
    EXPECT_TRUE(f.Dirty());
    EXPECT_EQ(Dir() + u"verdana.ttf", f.FontFileName());
    f.Handle(); // no cache bound: clean
    EXPECT_FALSE(f.Dirty());
    // A copy made before the look-up looks up the same name.
    TQuickFont g, h;
    g.SetName("Tahoma");
    h.Assign(g);
    AddInstalled(u"Tahoma (TrueType)", u"tahoma.ttf");
    ScanInstalledFontsOnFirstUse();
    EXPECT_EQ(Dir() + u"tahoma.ttf", h.FontFileName());
    EXPECT_EQ("Tahoma", h.Name());
}

TEST_F(QuickFontTest, AliasNamesCopyCaseInsensitively) {
    AddFontFolder(Dir());
    auto a = std::make_unique<TQuickFont>();
    a->StoreName("P_Normal");
    a->SetHeight(11);
    a->SetWeight(-0.075f);
    a->XSpacing = 0.25;
    a->StoreFontFileName(u"/x/OpenSans-Regular.ttf");
    TQuickFont::RegisterAsAlias(std::move(a));
    TQuickFont f;
    f.SetColor(77);
    f.SetName("p_normal");
    EXPECT_EQ("P_Normal", f.Name());
    EXPECT_FLOAT_EQ(11, f.Height());
    EXPECT_FLOAT_EQ(-0.075f, f.Weight());
    EXPECT_EQ(0.25, f.XSpacing);
    EXPECT_EQ(u"/x/OpenSans-Regular.ttf", f.FontFileName());
    EXPECT_EQ(77, f.Color()); // CopySettings leaves colour
    EXPECT_FALSE(f.StoresHeight());
    f.SetName("arial");
    EXPECT_TRUE(f.StoresHeight());
    TQuickFont g;
    g.Assign(*TQuickFont::Alias(TQuickFont::FindAlias("P_NORMAL")));
    EXPECT_EQ(-1, g.Color());
    EXPECT_EQ(-1, TQuickFont::FindAlias("P_Nothing"));
}

TEST_F(QuickFontTest, RegisteringTheHeldAliasAgainKeepsIt) {
    auto a = std::make_unique<TQuickFont>();
    a->StoreName("P_Test");
    TQuickFont* held = TQuickFont::RegisterAsAlias(std::move(a));
    // The same object again (as a second owner would hand it in).
    EXPECT_EQ(held, TQuickFont::RegisterAsAlias(std::unique_ptr<TQuickFont>(held)));
    EXPECT_EQ(1, TQuickFont::AliasCount());
    EXPECT_EQ("P_Test", TQuickFont::Alias(0)->Name()); // still alive (ASan would see a use after free)
    auto b = std::make_unique<TQuickFont>();
    b->StoreName("p_test");
    b->SetHeight(30);
    TQuickFont::RegisterAsAlias(std::move(b)); // replaces and frees the old one
    EXPECT_EQ(1, TQuickFont::AliasCount());
    EXPECT_FLOAT_EQ(30, TQuickFont::Alias(0)->Height());
}

TEST_F(QuickFontTest, PlatformFontsMapOntoAliases) {
    StartWithCompanion();
    struct Case {
        TPlatformFontInfo font;
        std::string name;
        float height;
    } cases[] = {
        {{"Tahoma", 7, 9, true, false, 0x0000FF}, "P_SmallBold", 9},
        {{"Tahoma", 7, -10, false, false, 0}, "P_Small", 9},
        {{"Tahoma", 8, 12, false, false, 0}, "P_Normal", 11},
        {{"Arial", 8, 11, true, false, 0}, "P_NormalBold", 11},
        {{"MS Sans Serif", 8, 13, false, false, 0}, "P_Normal", 11},
        {{"Segoe UI", 9, 12, false, true, 0}, "segoeui", 13},
        {{"Verdana", 8, 10, false, false, 0}, "Verdana", 9},
        {{"Verdana", 14, 19, false, false, 0}, "Verdana", 19},
    };
    for (const Case& k : cases) {
        TQuickFont f;
        f.AssignPlatformFont(k.font);
        EXPECT_EQ(k.name, f.Name()) << k.font.Name << " " << k.font.Height;
        EXPECT_FLOAT_EQ(k.height, f.Height()) << k.font.Name << " " << k.font.Height;
        EXPECT_EQ(k.font.Color, f.Color());
    }
    TQuickFont plain;
    plain.AssignPlatformFont({"Verdana", 8, 19, false, true, 0});
    EXPECT_FLOAT_EQ(0.96f, plain.Aspect());
    EXPECT_FLOAT_EQ(0.5f, plain.Italic());
    TQuickFont bold;
    bold.AssignPlatformFont({"Verdana", 8, 19, true, false, 0});
    EXPECT_FLOAT_EQ(0.33333334f, bold.Weight());
    EXPECT_EQ(1, bold.Aspect());

    // Sync: unnamed adopts the font; named only takes a missing colour.
    auto u = TQuickFont::CreateUnnamed();
    TPlatformFontInfo tahoma{"Tahoma", 7, 9, true, false, 0x00FF00};
    u->SyncFromPlatformFont(nullptr);
    EXPECT_EQ("", u->Name());
    u->SyncFromPlatformFont(&tahoma);
    EXPECT_EQ("P_SmallBold", u->Name());
    TQuickFont named;
    named.SyncFromPlatformFont(&tahoma);
    EXPECT_EQ("arial", named.Name());
    EXPECT_EQ(0x00FF00, named.Color());
    named.SetColor(5);
    named.SyncFromPlatformFont(&tahoma);
    EXPECT_EQ(5, named.Color());
}

TEST_F(QuickFontTest, AliasTableHasEveryAliasInOrder) {
    StartWithCompanion();
    const char* order[] = {"P_SmallBold",     "P_Small",      "P_Tiny",       "P_Tiny2",     "P_Normal",
                           "P_NormalLight",   "P_NormalBold", "P_Large",      "P_LargeBold", "P_TitleBar",
                           "P_LargeTitleBar", "P_DigitWheel", "P_Monospaced", "P_CVGlyphs",  "P_WebSymbols"};
    ASSERT_EQ(int(std::size(order)), TQuickFont::AliasCount());
    for (int i = 0; i < TQuickFont::AliasCount(); ++i) EXPECT_EQ(order[i], TQuickFont::Alias(i)->Name());
    auto A = [](const char* n) { return TQuickFont::Alias(TQuickFont::FindAlias(n)); };
    // No Segoe UI in the (temporary) system folder: the other column.
    const std::u16string art = kBin + u"Artwork/Fonts/";
    EXPECT_NE(std::u16string::npos, A("P_SmallBold")->FontFileName().find(u"OpenSans-Regular.ttf"));
    EXPECT_FLOAT_EQ(0.65f, A("P_SmallBold")->Weight());
    EXPECT_EQ(double(0.65f), A("P_SmallBold")->XSpacing); // the float widened
    EXPECT_EQ(double(0.3f), A("P_Small")->XSpacing);
    EXPECT_NE(std::u16string::npos, A("P_Tiny")->FontFileName().find(u"tahoma.ttf"));
    EXPECT_FLOAT_EQ(0.7f, A("P_Tiny")->Weight());
    EXPECT_FLOAT_EQ(1.5f, A("P_Tiny")->Sharpness());
    EXPECT_FLOAT_EQ(0.9f, A("P_Tiny2")->Aspect());
    EXPECT_EQ(A("P_Tiny")->FontFileName(), A("P_Tiny2")->FontFileName());
    EXPECT_EQ(double(1.7f), A("P_Tiny2")->XSpacing);
    EXPECT_FLOAT_EQ(-0.075f, A("P_Normal")->Weight());
    EXPECT_FLOAT_EQ(0.96f, A("P_Normal")->Aspect());
    EXPECT_FLOAT_EQ(-0.2f, A("P_NormalLight")->Weight());
    EXPECT_EQ(double(-0.2f), A("P_NormalLight")->XSpacing);
    EXPECT_FLOAT_EQ(13, A("P_Large")->Height());
    EXPECT_FLOAT_EQ(-0.075f, A("P_Large")->Weight());
    EXPECT_FLOAT_EQ(0.5f, A("P_LargeBold")->Weight());
    EXPECT_FLOAT_EQ(13, A("P_LargeTitleBar")->Height());
    EXPECT_FLOAT_EQ(18, A("P_DigitWheel")->Height());
    EXPECT_NE(std::u16string::npos, A("P_DigitWheel")->FontFileName().find(u"OpenSans-CondLight.ttf"));
    EXPECT_NE(std::u16string::npos, A("P_Monospaced")->FontFileName().find(u"lucon.ttf"));
    EXPECT_EQ(art + u"CVGlyphsEx.cvfont", A("P_CVGlyphs")->FontFileName());
    EXPECT_EQ(0x20u, A("P_CVGlyphs")->GlyphFlags());
    EXPECT_EQ(QFF_Sharper, A("P_CVGlyphs")->Filter());
    EXPECT_EQ(QFH_Internal, A("P_CVGlyphs")->Hinting());
    EXPECT_EQ(0x120u, A("P_WebSymbols")->GlyphFlags());
    EXPECT_FLOAT_EQ(16, A("P_WebSymbols")->Height());
    // Derived aliases keep their base's file although their own name is
    // not a file.
    EXPECT_EQ(A("P_Normal")->FontFileName(), A("P_Large")->FontFileName());
    CreateFontAliases(); // once
    EXPECT_EQ(int(std::size(order)), TQuickFont::AliasCount());
}

TEST_F(QuickFontTest, MeasuresThroughTheCompanion) {
    StartWithCompanion();
    ASSERT_NE(nullptr, FontCache().AcquireFont);
    TQuickFont f;
    f.SetName("P_Normal");
    double w = 0, h = 0;
    f.TextExtent(u"Measure", 0, w, h);
    EXPECT_GT(w, 30);
    EXPECT_LT(w, 60);
    EXPECT_FLOAT_EQ(float(h), f.LineHeight());
    int32_t iw = 0, ih = 0;
    f.TextExtentInt(u"Measure", 0, iw, ih);
    EXPECT_EQ(int32_t(std::ceil(w)), iw);
    EXPECT_EQ(int32_t(std::nearbyint(h)), ih);
    // Alignment bits are cleared: a centred request measures the same.
    double wc = 0, hc = 0;
    f.TextExtent(u"Measure", TF_HCENTER | TF_VCENTER, wc, hc);
    EXPECT_EQ(w, wc);
    // XSpacing reaches the cache: 6 gaps.
    f.XSpacing = 1;
    f.TextExtent(u"Measure", 0, wc, hc);
    EXPECT_NEAR(w + 6, wc, 1e-9);
    float m = f.LineHeight();
    for (double factor : {0.4, 0.5, 1.0}) {
        int a = int(std::nearbyint(m)), b = int(std::nearbyint(m * 2.5 * factor));
        EXPECT_EQ(a + ((b - a) | 1), f.LineStep(factor));
        EXPECT_EQ(1, (f.LineStep(factor) - a) & 1); // a plus an odd number
    }
    // A changed height re-acquires: the next measurement grows.
    f.SetHeight(22);
    f.XSpacing = 0;
    f.TextExtent(u"Measure", 0, wc, hc);
    EXPECT_GT(wc, w * 1.5);
}

TEST_F(QuickFontTest, MissingFontCacheShowsOneBoxAndFontsMeasureZero) {
    MessageBoxes boxes;
    BindFontCache(u"NoSuchFontCache"); // as if DeridEzovUruza were missing
    TextStartup();
    CreateFontAliases();
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(u"DeridEzovUruza DLL not found!", boxes.texts[0]);
    EXPECT_EQ(u"Failed to load DeridEzovUruza", boxes.captions[0]);
    EXPECT_EQ(nullptr, FontCache().AcquireFont);
    EXPECT_EQ(15, TQuickFont::AliasCount()); // start-up goes on
    TQuickFont f;
    f.SetName("P_Normal");
    EXPECT_EQ(nullptr, f.Handle());
    double w = 5, h = 5;
    f.TextExtent(u"nothing", 0, w, h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    int32_t iw = 5, ih = 5;
    f.TextExtentInt(u"nothing", 0, iw, ih);
    EXPECT_EQ(0, iw);
    EXPECT_EQ(0, ih);
    EXPECT_EQ(0, f.LineHeight());
}

TEST_F(QuickFontTest, FailedMeasurementIsEmptyNotTheStartRectangle) {
    StartWithCompanion();
    TQuickFont f;
    f.StoreFontFileName(Dir() + u"NotAFont.cvfont"); // missing glyph font: inert object
    PutFile(os::ToUtf8(Dir() + u"NotAFont.cvfont"), "garbage");
    double w = 1, h = 1;
    f.TextExtent(u"abc", 0, w, h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
}

TEST_F(QuickFontTest, ShutdownFreesAliasesBeforeUnbinding) {
    StartWithCompanion();
    TQuickFont::Alias(0)->Handle();
    EXPECT_GE(LiveFontHandles(), 1);
    TextShutdown();
    EXPECT_EQ(0, LiveFontHandles());
    EXPECT_EQ(nullptr, FontCache().Library);
    EXPECT_EQ(0, TQuickFont::AliasCount());
}

} // namespace

namespace {

TEST_F(QuickFontTest, AssignThroughThePersistentBase) {
    TQuickFont a, b;
    a.SetHeight(33);
    a.SetColor(0x102030);
    const TPersistent* source = &a;
    b.Assign(source);
    EXPECT_FLOAT_EQ(33, b.Height());
    EXPECT_EQ(0x102030, b.Color());
    TPersistent other;
    EXPECT_ANY_THROW(b.Assign(&other)); // neither side knows the other
}

} // namespace
