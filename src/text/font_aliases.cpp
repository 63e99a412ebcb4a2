#include "text/font_aliases.h"

#include <memory>
#include <string>

#include "platform/debug.h"
#include "text/font_cache.h"
#include "text/font_files.h"
#include "text/installed_fonts.h"
#include "text/quick_font.h"

namespace {

bool g_created = false;

// Spacing values are stored from single-precision values, as the weights.
double Px(float v) { return double(v); }

struct TAliasMaker {
    bool S = false, L = false;

    // A new alias from the defaults, with its file resolved.
    std::unique_ptr<TQuickFont> Fresh(const char* name, float height, const std::u16string& file) {
        auto f = std::make_unique<TQuickFont>();
        f->SetHeight(height);
        f->StoreFontFileName(ResolveFontFile(file));
        f->StoreName(name);
        return f;
    }
    // A copy of an earlier alias under a new name; its file stays.
    std::unique_ptr<TQuickFont> From(const char* base, const char* name, float height) {
        auto f = std::make_unique<TQuickFont>();
        f->SetName(base);
        f->StoreName(name);
        f->SetHeight(height);
        return f;
    }
    static void Add(std::unique_ptr<TQuickFont> f) { TQuickFont::RegisterAsAlias(std::move(f)); }

    void Make() {
        const std::u16string ui = S ? u"segoeui" : u"OpenSans-Regular";
        auto f = Fresh("P_SmallBold", 9, ui);
        f->SetWeight(0.65f);
        f->XSpacing = Px(0.65f);
        Add(std::move(f));

        f = Fresh("P_Small", 9, ui);
        f->SetWeight(0.1f);
        f->XSpacing = S ? Px(0.1f) : Px(0.3f);
        Add(std::move(f));

        f = Fresh("P_Tiny", 7, S ? u"segoeui" : u"tahoma");
        f->SetSharpness(1.5f);
        f->SetAspect(0.8f);
        f->SetWeight(S ? 1.0f : 0.7f);
        f->XSpacing = S ? Px(2.0f) : Px(1.7f);
        Add(std::move(f));

        f = From("P_Tiny", "P_Tiny2", 7);
        f->SetAspect(0.9f);
        Add(std::move(f));

        f = Fresh("P_Normal", 11, ui);
        if (!S) {
            f->SetWeight(-0.075f);
            f->SetAspect(0.96f);
        }
        Add(std::move(f));

        f = From("P_Normal", "P_NormalLight", 11);
        if (L) {
            f->StoreFontFileName(ResolveFontFile(u"segoeuisl"));
        } else {
            f->SetWeight(-0.2f);
            f->XSpacing = Px(-0.2f);
        }
        Add(std::move(f));

        f = Fresh("P_NormalBold", 11, ui);
        f->SetWeight(0.5f);
        f->XSpacing = Px(0.5f);
        if (!S) f->SetAspect(0.96f);
        Add(std::move(f));

        Add(From("P_Normal", "P_Large", 13));
        Add(From("P_NormalBold", "P_LargeBold", 13));

        f = Fresh("P_TitleBar", 11, ui);
        f->SetWeight(0.5f);
        f->XSpacing = Px(0.5f);
        if (!S) f->SetAspect(0.96f);
        Add(std::move(f));

        Add(From("P_TitleBar", "P_LargeTitleBar", 13));

        f = Fresh("P_DigitWheel", 18, u"OpenSans-CondLight");
        f->SetWeight(0.2f);
        f->XSpacing = Px(0.2f);
        Add(std::move(f));

        Add(Fresh("P_Monospaced", 11, S ? u"consola" : u"lucon"));

        f = Fresh("P_CVGlyphs", 16, u"CVGlyphsEx.cvfont");
        f->SetGlyphFlags(f->GlyphFlags() | 0x20);
        f->SetFilter(QFF_Sharper);
        f->SetHinting(QFH_Internal);
        Add(std::move(f));

        f = Fresh("P_WebSymbols", 16, u"WebSymbols-Regular.otf");
        f->SetGlyphFlags(f->GlyphFlags() | 0x120);
        f->SetFilter(QFF_Sharper);
        f->SetHinting(QFH_Internal);
        Add(std::move(f));
    }
};

} // namespace

bool FontAliasesCreated() { return g_created; }

void CreateFontAliases() {
    if (g_created) return;
    g_created = true;
    BindFontCache();
    SetupFontFolders(FontCacheFolder());
    TAliasMaker maker;
    const std::u16string& system = FontFolders().front();
    maker.S = FontFileExists(system + u"segoeui.ttf");
    maker.L = FontFileExists(system + u"segoeuisl.ttf");
    maker.Make();
}

void TextStartup() {
    ScanInstalledFontsOnFirstUse();
    CreateFontAliases();
}

void TextShutdown() {
    TQuickFont::FreeAliases();
    if (LiveFontHandles() > 0)
        OsOutputDebugString(u"DeridEzovUruza stays loaded: font descriptors still hold font objects");
    else
        UnbindFontCache();
    g_created = false;
    ClearFontFolders();
    ClearInstalledFonts();
}
