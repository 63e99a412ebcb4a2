// One font object: a face at one size and one set of rendering parameters,
// with its glyph cache. Handed out by FontCache_AcquireFont and shared by
// every caller that asks for the same file and parameters (reference
// counted).
//
// What the parameters do (all visible in the drawn pixels):
// - Height: the em in pixels (FreeType character size at 72 dpi).
// - Aspect: horizontal stretch of the em (character width = Height x
//   Aspect), clamped to 0.05..20.
// - Weight: emboldening of the outline (FreeType outline emboldening);
//   1 widens every stroke by an eighth of the em, so 1/3 is FreeType's own
//   synthetic bold; negative values thin the strokes. Advances grow by the
//   horizontal part of a positive weight so letters keep their gaps.
// - WeightAspect: how the emboldening is shared between the axes. 0 is the
//   text default: full strength horizontally, half vertically (strokes
//   widen, the x-height barely grows). w > 0: horizontal 2w/(1+w) and
//   vertical 2/(1+w) of the strength, so 1 grows both equally (outlines).
// - Italic: slant through FreeType's transform; x' = x + 0.4 x Italic x y,
//   so 0.5 is a 11 degree oblique.
// - Sharpness: steepness s of the coverage curve c^s / (c^s + (1-c)^s): 1
//   keeps FreeType's coverage, 1.5 gives crisper edges, below 1 softer.
// - Filter (post-passes on the coverage): QFF_None raw coverage, Sharpness
//   ignored; QFF_Default the Sharpness curve; QFF_Sharper the curve 1.5 x
//   steeper; QFF_Smoother the curve, then a 3x3 binomial blur; QFF_Greyscale
//   the curve, then gamma 1.6 (lighter, thinner strokes); QFF_Blur a 5x5
//   blur of the whole text; QFF_LightShadow / QFF_StrongShadow a black
//   shadow one pixel right and down, blurred, at 35 % / 65 %, under the
//   text; QFF_Glow a blurred halo of the text colour at 50 % under the text;
//   QFF_OutGlow only the halo (grown by one pixel, blurred) with the glyph
//   shapes left clear.
// - Hinting (FreeType load modes): QFH_None unhinted outlines; QFH_Default
//   the face's own hinting; QFH_Light vertical-only hinting; QFH_Internal
//   FreeType's auto-hinter with whole-pixel advances and pen positions (the
//   crisp mode of glyph fonts); QFH_LCD light hinting with pen positions in
//   thirds of a pixel. The others place glyphs at quarter pixels.
// - Flags word: 0x20 snaps pen positions to whole pixels (glyph fonts);
//   0x100 also looks characters up in the face's symbol character map
//   (U+F000 + code) when the Unicode map lacks them.
// - XSpacing: pixels added after every character but the last of a line;
//   MaxXSpacing: the largest spacing applied (XSpacing is cut to it);
//   YSpacing: the line step as a multiple of the line height (0 or less: 1).
//
// Layout: lines split at LF (CR is ignored); each line is aligned on its
// own by the horizontal flags; the block of lines by the vertical flags.
// Baselines sit on whole pixels. Measuring writes back the layout box (left
// of the widest line to its right, top of the first line to the bottom of
// the last), or with both measuring bits the inked pixels' bounds.
//
// Threads: one font object is used by one thread at a time (the UI
// thread); acquisition and release are serialised inside.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "coverage.h"
#include "text/font_cache_abi.h"

namespace fontcache {

// A font file's bytes, shared by every font object that uses the file.
struct TFontFile {
    std::string Path;
    int Index = 0;
    std::vector<uint8_t> Bytes;
};

struct TGlyphImage {
    int Left = 0, Top = 0; // bitmap's top-left relative to the pen on the baseline
    TMask Mask;
    bool Rendered = false;
};

class TFont : public TFontObject {
public:
    struct TPlacement {
        const TGlyphImage* Image;
        int X, Y; // image's top-left in area pixels
    };

    // face is null for a font that failed to load: it draws nothing and
    // measures zero.
    TFont(std::string key, const TFontCacheParams& params, std::shared_ptr<TFontFile> file, FT_Face face);
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::string& Key() const { return key_; }
    std::atomic<int> RefCount{1};

    bool Valid() const { return face_ != nullptr; }
    int32_t TextOp(TTextRecord& record);
    int32_t GetMetrics(float* metrics) const;
    // Frees the glyph images (not the face); returns how many were freed.
    size_t DropGlyphs();
    size_t GlyphCount() const { return glyphs_.size(); }
    size_t GlyphBytes() const { return glyphBytes_; }

private:
    struct TLine {
        std::vector<uint32_t> Glyphs;
        std::vector<double> Pen; // pen x of each glyph from the line's start
        double Width = 0;
        // Glyph images looked up so far, phases_ per glyph (null: not yet);
        // valid while ImagesGeneration is the font's glyph generation.
        std::vector<const TGlyphImage*> Images;
        uint64_t ImagesGeneration = 0;
    };
    uint32_t GlyphIndex(char32_t c);
    double Advance(uint32_t glyph);
    const TGlyphImage* Glyph(uint32_t glyph, int phase);
    // Lays the text out into lines_, unless lines_ already holds this text
    // at this spacing (a label redrawn keeps its layout).
    void Layout(const char16_t* text, const TTextRecord& record);
    double LineX(const TLine& line, const TTextRecord& record) const;
    double BlockTop(size_t lines, const TTextRecord& record) const;
    void Draw(TTextRecord& record, std::vector<TLine>& lines);
    double LineStep(const TTextRecord& record) const;
    void Place(std::vector<TLine>& lines, const TTextRecord& record, std::vector<TPlacement>& placed);

    std::string key_;
    TFontCacheParams params_;
    std::shared_ptr<TFontFile> file_;
    FT_Face face_ = nullptr;
    int32_t loadFlags_ = 0;
    int phases_ = 4;
    bool wholeAdvances_ = false;
    FT_Matrix slant_{};
    FT_Pos boldX_ = 0, boldY_ = 0; // 26.6
    double advanceExtra_ = 0;
    int margin_ = 0; // pixels of room the baked filter needs
    bool smooth_ = false;
    uint8_t curve_[256];
    std::array<float, FM_COUNT> metrics_{};

    std::array<uint32_t, 256> latin_{}; // glyph index + 1 for U+0000..U+00FF, 0 unknown
    std::unordered_map<char32_t, uint32_t> otherChars_;
    std::unordered_map<uint32_t, double> advances_;
    std::unordered_map<uint64_t, TGlyphImage> glyphs_;
    size_t glyphBytes_ = 0;
    uint64_t glyphGeneration_ = 1; // bumped whenever glyph images are freed
    std::vector<TLine> lines_;     // the last layout, reused between calls
    std::u16string layoutText_;    // what lines_ holds, with its spacing
    double layoutSpacing_ = 0;
    bool layoutValid_ = false;
    std::vector<TPlacement> placed_;
};

// Parameters clamped to what the renderer accepts (NaN gives the default).
TFontCacheParams SanitizeParams(const TFontCacheParams& params);

// Drops one reference; the last frees the font (the cache's registry).
void ReleaseFont(TFont* font);

// Counters behind FontCache_GetStats.
extern std::atomic<uint64_t> GlyphHits, GlyphMisses;

} // namespace fontcache
