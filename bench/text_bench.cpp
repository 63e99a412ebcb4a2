// Drawing a 10-character label 1000 times into a 32-bit surface: the font
// cache companion (glyph cache) against FreeType bitmaps rendered once per
// character and quarter-pixel phase and kept in a plain map, blended by a
// plain loop (what an application caching its own glyphs would do). The
// uncached pair documents what the cache buys; the cold pair is the first
// draw of a freshly acquired font (a window's first paint).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <vector>

#include "platform/library.h"
#include "support/built_companion.h"
#include "text/font_cache_abi.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
const char16_t kLabel[] = u"Status: On";
constexpr int W = 170, H = 55, kDraws = 1000;
constexpr float kHeight = 11;

void Blend(uint32_t* pixels, int stride, const FT_Bitmap& bm, int x0, int y0, uint32_t color) {
    for (int y = 0; y < int(bm.rows); ++y) {
        int py = y0 + y;
        if (py < 0 || py >= H) continue;
        const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
        uint32_t* row = pixels + ptrdiff_t(py) * (stride / 4);
        for (int x = 0; x < int(bm.width); ++x) {
            int px = x0 + x;
            uint32_t a = src[x];
            if (px < 0 || px >= W || !a) continue;
            uint32_t inv = 255 - a, d = row[px];
            uint32_t rb = ((d & 0xFF00FF) * inv + (color & 0xFF00FF) * a + 0x800080) >> 8 & 0xFF00FF;
            uint32_t ag = ((d >> 8 & 0xFF00FF) * inv + (color >> 8 & 0xFF00FF) * a + 0x800080) & 0xFF00FF00;
            row[px] = rb | ag;
        }
    }
}

void LabelOurs(benchmark::State& state) {
    OsModule m = OsLoadLibrary(velto::test::kBuiltFontCache);
    auto acquire = m ? reinterpret_cast<TFontCacheAcquireFont>(OsGetProcAddress(m, "FontCache_AcquireFont")) : nullptr;
    if (!acquire) {
        state.SkipWithError("companion not found");
        return;
    }
    TFontCacheParams p{};
    p.Height = kHeight, p.Aspect = 1, p.Sharpness = 1, p.Filter = QFF_Default, p.Hinting = QFH_Default;
    TFontObject* f = acquire(kFont, &p);
    std::vector<uint32_t> pixels(W * H, 0xFF000000);
    TTextRecord r{};
    r.Pixels = pixels.data(), r.Stride = W * 4, r.Width = W, r.Height = H;
    r.Text = kLabel, r.Color = 0xFFFFFFFF, r.Opacity = 256, r.YSpacing = 1, r.MaxXSpacing = 8;
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            r.Left = 5 + (i & 7) * 0.25, r.Top = 20, r.Right = W, r.Bottom = H;
            f->Ops->TextOp(f, &r);
        }
    benchmark::DoNotOptimize(pixels.data());
    state.SetItemsProcessed(state.iterations() * kDraws);
    f->Ops->Release(f);
    OsFreeLibrary(m);
}

void LabelPeer(benchmark::State& state) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, kFont, 0, &face)) {
        state.SkipWithError("font not found");
        return;
    }
    FT_Set_Char_Size(face, 0, FT_F26Dot6(kHeight * 64), 72, 72);
    std::vector<uint32_t> pixels(W * H, 0xFF000000);
    int baseline = 20 + int(face->size->metrics.ascender >> 6);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            FT_Pos pen = FT_Pos((5 + (i & 7) * 0.25) * 64);
            for (const char16_t* c = kLabel; *c; ++c) {
                if (FT_Load_Char(face, *c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
                FT_GlyphSlot g = face->glyph;
                Blend(pixels.data(), W * 4, g->bitmap, int(pen >> 6) + g->bitmap_left, baseline - g->bitmap_top,
                      0xFFFFFFFF);
                pen += g->advance.x;
            }
        }
    benchmark::DoNotOptimize(pixels.data());
    state.SetItemsProcessed(state.iterations() * kDraws);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// One rendered glyph of the cached peer.
struct TCachedGlyph {
    int Left = 0, Top = 0, Advance = 0; // advance in 26.6
    FT_Bitmap Bitmap{};
    std::vector<uint8_t> Pixels;
};

void LabelCachedPeer(benchmark::State& state) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    if (FT_New_Face(lib, kFont, 0, &face)) {
        state.SkipWithError("font not found");
        return;
    }
    FT_Set_Char_Size(face, 0, FT_F26Dot6(kHeight * 64), 72, 72);
    std::vector<uint32_t> pixels(W * H, 0xFF000000);
    int baseline = 20 + int(face->size->metrics.ascender >> 6);
    // Keyed by character and quarter-pixel phase, like the companion's cache.
    std::map<std::pair<char16_t, int>, TCachedGlyph> cache;
    auto glyph = [&](char16_t c, int phase) -> const TCachedGlyph& {
        auto it = cache.find({c, phase});
        if (it != cache.end()) return it->second;
        TCachedGlyph& g = cache[{c, phase}];
        FT_Vector shift{phase * 16, 0};
        FT_Set_Transform(face, nullptr, &shift);
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot s = face->glyph;
            g.Left = s->bitmap_left, g.Top = s->bitmap_top, g.Advance = int(s->advance.x);
            g.Bitmap = s->bitmap;
            g.Pixels.resize(size_t(s->bitmap.rows) * size_t(std::abs(s->bitmap.pitch)));
            if (!g.Pixels.empty()) std::memcpy(g.Pixels.data(), s->bitmap.buffer, g.Pixels.size());
            g.Bitmap.buffer = g.Pixels.data();
        }
        return g;
    };
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            FT_Pos pen = FT_Pos((5 + (i & 7) * 0.25) * 64);
            for (const char16_t* c = kLabel; *c; ++c) {
                const TCachedGlyph& g = glyph(*c, int(pen & 63) / 16);
                Blend(pixels.data(), W * 4, g.Bitmap, int(pen >> 6) + g.Left, baseline - g.Top, 0xFFFFFFFF);
                pen += g.Advance;
            }
        }
    benchmark::DoNotOptimize(pixels.data());
    state.SetItemsProcessed(state.iterations() * kDraws);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// The first draw of a label with a font acquired just before: loading the
// face, laying out and rasterising every glyph once.
void ColdOurs(benchmark::State& state) {
    OsModule m = OsLoadLibrary(velto::test::kBuiltFontCache);
    auto acquire = m ? reinterpret_cast<TFontCacheAcquireFont>(OsGetProcAddress(m, "FontCache_AcquireFont")) : nullptr;
    if (!acquire) {
        state.SkipWithError("companion not found");
        return;
    }
    std::vector<uint32_t> pixels(W * H, 0xFF000000);
    float height = kHeight;
    for (auto _ : state) {
        // A new size each time, so the companion's font registry cannot
        // hand back a warm font.
        height = height >= 40 ? kHeight : height + 0.125f;
        TFontCacheParams p{};
        p.Height = height, p.Aspect = 1, p.Sharpness = 1, p.Filter = QFF_Default, p.Hinting = QFH_Default;
        TFontObject* f = acquire(kFont, &p);
        TTextRecord r{};
        r.Pixels = pixels.data(), r.Stride = W * 4, r.Width = W, r.Height = H;
        r.Text = kLabel, r.Color = 0xFFFFFFFF, r.Opacity = 256, r.YSpacing = 1, r.MaxXSpacing = 8;
        r.Left = 5, r.Top = 20, r.Right = W, r.Bottom = H;
        f->Ops->TextOp(f, &r);
        f->Ops->Release(f);
    }
    benchmark::DoNotOptimize(pixels.data());
    OsFreeLibrary(m);
}

void ColdPeer(benchmark::State& state) {
    FT_Library lib;
    FT_Init_FreeType(&lib);
    std::vector<uint32_t> pixels(W * H, 0xFF000000);
    float height = kHeight;
    for (auto _ : state) {
        height = height >= 40 ? kHeight : height + 0.125f;
        FT_Face face;
        if (FT_New_Face(lib, kFont, 0, &face)) {
            state.SkipWithError("font not found");
            break;
        }
        FT_Set_Char_Size(face, 0, FT_F26Dot6(height * 64), 72, 72);
        int baseline = 20 + int(face->size->metrics.ascender >> 6);
        FT_Pos pen = 5 * 64;
        for (const char16_t* c = kLabel; *c; ++c) {
            if (FT_Load_Char(face, *c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) continue;
            FT_GlyphSlot g = face->glyph;
            Blend(pixels.data(), W * 4, g->bitmap, int(pen >> 6) + g->bitmap_left, baseline - g->bitmap_top,
                  0xFFFFFFFF);
            pen += g->advance.x;
        }
        FT_Done_Face(face);
    }
    benchmark::DoNotOptimize(pixels.data());
    FT_Done_FreeType(lib);
}

} // namespace

// Pairs registered ours, peer, peer, ours so neither side always runs on the
// other's warm caches.
BENCHMARK(LabelOurs)->Name("text-label-1000x-vs-freetype-cached/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LabelCachedPeer)->Name("text-label-1000x-vs-freetype-cached/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdPeer)->Name("text-label-cold-first-draw/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(ColdOurs)->Name("text-label-cold-first-draw/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LabelOurs)->Name("text-label-1000x-vs-freetype-uncached/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LabelPeer)->Name("text-label-1000x-vs-freetype-uncached/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
