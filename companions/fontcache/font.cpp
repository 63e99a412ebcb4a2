#include "font.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fontcache {

std::atomic<uint64_t> GlyphHits{0}, GlyphMisses{0};

namespace {

constexpr size_t kGlyphBudget = 8u << 20; // bytes of glyph images per font
constexpr size_t kMaxTextChars = 1u << 20;

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

TFontCacheParams SanitizeParams(const TFontCacheParams& p) {
    TFontCacheParams s = p;
    s.Height = std::clamp(std::fabs(Finite(p.Height, 16.f)), 1.f, 1000.f);
    s.Aspect = std::clamp(std::fabs(Finite(p.Aspect, 1.f)), 0.05f, 20.f);
    s.Weight = std::clamp(Finite(p.Weight, 0.f), -4.f, 4.f);
    s.WeightAspect = std::clamp(Finite(p.WeightAspect, 0.f), 0.f, 100.f);
    s.Italic = std::clamp(Finite(p.Italic, 0.f), -2.f, 2.f);
    float sharp = Finite(p.Sharpness, 1.f);
    s.Sharpness = sharp <= 0 ? 1.f : std::clamp(sharp, 0.1f, 10.f);
    if (s.Filter > QFF_OutGlow) s.Filter = QFF_Default;
    if (s.Hinting > QFH_LCD) s.Hinting = QFH_Default;
    return s;
}

namespace {

double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

bool UsesMaskPass(uint16_t filter) { return filter >= QFF_Blur; }

} // namespace

TFont::TFont(std::string key, const TFontCacheParams& params, std::shared_ptr<TFontFile> file, FT_Face face)
    : key_(std::move(key)), params_(SanitizeParams(params)), file_(std::move(file)), face_(face) {
    static const TFontObjectOps kOps = {
        [](TFontObject* self) VELTO_CALL { ReleaseFont(static_cast<TFont*>(self)); },
        [](TFontObject* self) VELTO_CALL { static_cast<TFont*>(self)->RefCount.fetch_add(1); },
        [](TFontObject* self) VELTO_CALL -> int32_t { return static_cast<TFont*>(self)->Valid() ? 1 : 0; },
        [](TFontObject* self, TTextRecord* record) VELTO_CALL -> int32_t {
            if (!record) return 0;
            try {
                return static_cast<TFont*>(self)->TextOp(*record);
            } catch (...) { return 0; }
        },
        [](TFontObject* self, float* metrics)
            VELTO_CALL -> int32_t { return metrics ? static_cast<TFont*>(self)->GetMetrics(metrics) : 0; },
    };
    Ops = &kOps;

    // Hinting mode -> FreeType load flags and pen placement.
    switch (params_.Hinting) {
    case QFH_None: loadFlags_ = FT_LOAD_NO_HINTING; break;
    case QFH_Light: loadFlags_ = FT_LOAD_TARGET_LIGHT; break;
    case QFH_Internal:
        loadFlags_ = FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_NORMAL;
        phases_ = 1;
        wholeAdvances_ = true;
        break;
    case QFH_LCD:
        loadFlags_ = FT_LOAD_TARGET_LIGHT;
        phases_ = 3;
        break;
    default: loadFlags_ = FT_LOAD_TARGET_NORMAL; break;
    }
    loadFlags_ |= FT_LOAD_NO_BITMAP;
    if (params_.Flags & 0x20) phases_ = 1;

    slant_ = {0x10000, FT_Fixed(std::lround(0.4 * params_.Italic * 65536.0)), 0, 0x10000};

    double strength = params_.Weight * params_.Height / 8.0; // pixels
    double w = params_.WeightAspect;
    double sx = w <= 0 ? strength : strength * 2 * w / (1 + w);
    double sy = w <= 0 ? strength * 0.5 : strength * 2 / (1 + w);
    boldX_ = FT_Pos(std::lround(sx * 64));
    boldY_ = FT_Pos(std::lround(sy * 64));
    advanceExtra_ = sx > 0 ? sx : 0;
    if (wholeAdvances_) advanceExtra_ = std::round(advanceExtra_);

    double steep = params_.Sharpness, gamma = 1.0;
    switch (params_.Filter) {
    case QFF_None: steep = 1.0; break;
    case QFF_Sharper: steep *= 1.5; break;
    case QFF_Greyscale: gamma = 1.6; break;
    case QFF_Smoother:
        smooth_ = true;
        margin_ = 1;
        break;
    default: break;
    }
    BuildTransferCurve(curve_, steep, gamma);

    if (!face_) return;
    // Metrics from the face's tables, in pixels of this size.
    double em = face_->units_per_EM ? face_->units_per_EM : 2048;
    double scale = params_.Height / em;
    double asc = face_->ascender, desc = -double(face_->descender);
    double gap = std::max(0.0, double(face_->height) - asc - desc);
    double cap = 0.7 * em, avg = 0.5 * em;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        // The Windows metrics bound every glyph of the face, so no accent or
        // descender is cut by a line box built from them.
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        }
        if (os2->version >= 2 && os2->sCapHeight > 0) cap = os2->sCapHeight;
        if (os2->xAvgCharWidth > 0) avg = os2->xAvgCharWidth;
    }
    if (asc + desc <= 0) {
        asc = 0.8 * em;
        desc = 0.2 * em;
    }
    metrics_[FM_ASCENT] = float(asc * scale);
    metrics_[FM_DESCENT] = float(desc * scale);
    metrics_[FM_LINEGAP] = float(gap * scale);
    metrics_[FM_LINEHEIGHT] = float((asc + desc) * scale);
    metrics_[FM_EMHEIGHT] = params_.Height;
    metrics_[FM_CAPHEIGHT] = float(cap * scale);
    metrics_[FM_AVERAGEWIDTH] = float(avg * scale * params_.Aspect);
}

TFont::~TFont() {
    if (face_) FT_Done_Face(face_);
}

int32_t TFont::GetMetrics(float* metrics) const {
    std::copy(metrics_.begin(), metrics_.end(), metrics);
    return Valid() ? 1 : 0;
}

size_t TFont::DropGlyphs() {
    size_t n = glyphs_.size();
    glyphs_.clear();
    glyphBytes_ = 0;
    ++glyphGeneration_;
    return n;
}

uint32_t TFont::GlyphIndex(char32_t c) {
    if (c < 256 && latin_[c]) return latin_[c] - 1;
    if (c >= 256)
        if (auto it = otherChars_.find(c); it != otherChars_.end()) return it->second;
    uint32_t g = FT_Get_Char_Index(face_, c);
    if (!g && (params_.Flags & 0x100) && c < 0x100) {
        // Symbol faces map their characters at U+F000 + code.
        for (int i = 0; i < face_->num_charmaps && !g; ++i) {
            FT_CharMap cm = face_->charmaps[i];
            if (cm->encoding != FT_ENCODING_MS_SYMBOL) continue;
            FT_CharMap old = face_->charmap;
            FT_Set_Charmap(face_, cm);
            g = FT_Get_Char_Index(face_, 0xF000 + c);
            if (!g) g = FT_Get_Char_Index(face_, c);
            FT_Set_Charmap(face_, old);
        }
    }
    if (c < 256)
        latin_[c] = g + 1;
    else
        otherChars_[c] = g;
    return g;
}

double TFont::Advance(uint32_t glyph) {
    if (auto it = advances_.find(glyph); it != advances_.end()) return it->second;
    double adv = 0;
    FT_Set_Transform(face_, &slant_, nullptr);
    if (FT_Load_Glyph(face_, glyph, loadFlags_) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        adv = wholeAdvances_ ? double((slot->advance.x + 32) >> 6) : slot->linearHoriAdvance / 65536.0;
        adv += advanceExtra_;
    }
    advances_[glyph] = adv;
    return adv;
}

const TGlyphImage* TFont::Glyph(uint32_t glyph, int phase) {
    uint64_t key = (uint64_t(glyph) << 8) | uint64_t(phase);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) {
        GlyphHits.fetch_add(1, std::memory_order_relaxed);
        return &it->second;
    }
    GlyphMisses.fetch_add(1, std::memory_order_relaxed);
    TGlyphImage& image = glyphs_[key];
    image.Rendered = true;
    FT_Set_Transform(face_, &slant_, nullptr);
    if (FT_Load_Glyph(face_, glyph, loadFlags_) != 0) return &image;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return &image;
    if (boldX_ || boldY_) {
        FT_Outline_EmboldenXY(&slot->outline, boldX_, boldY_);
        // FreeType grows the outline to the right and up. Glyph fonts grow
        // around their design instead, so a heavier pass outlines a lighter
        // one drawn at the same point (the cursors' outline and face).
        if (params_.Flags & 0x20) FT_Outline_Translate(&slot->outline, -boldX_ / 2, -boldY_ / 2);
    }
    if (phase) FT_Outline_Translate(&slot->outline, phase * 64 / phases_, 0);
    // A damaged face can describe glyphs far larger than its em; rendering
    // those would take seconds and megabytes for nothing anyone can read.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const double limit = 8.0 * (params_.Height * std::max(1.f, params_.Aspect)) + 64;
    if ((box.xMax - box.xMin) / 64.0 > limit || (box.yMax - box.yMin) / 64.0 > limit) return &image;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return &image;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return &image;
    int m = margin_;
    image.Left = slot->bitmap_left - m;
    image.Top = slot->bitmap_top + m;
    image.Mask.Resize(int(bm.width) + 2 * m, int(bm.rows) + 2 * m);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
        uint8_t* dst = image.Mask.Row(int(y) + m) + m;
        for (unsigned x = 0; x < bm.width; ++x) dst[x] = curve_[src[x]];
    }
    if (smooth_) BinomialBlur(image.Mask, 1);
    glyphBytes_ += image.Mask.Data.size() + sizeof(TGlyphImage);
    return &image;
}

void TFont::Layout(const char16_t* text, const TTextRecord& record) {
    double spacing = FiniteOr(record.XSpacing, 0);
    double maxSpacing = FiniteOr(record.MaxXSpacing, spacing);
    // Beyond a thousand pixels per character nothing is left to see.
    spacing = std::clamp(std::min(spacing, maxSpacing), -1000.0, 1000.0);
    size_t length = 0;
    while (text && text[length] && length < kMaxTextChars) ++length;
    if (layoutValid_ && spacing == layoutSpacing_ && layoutText_.size() == length &&
        (length == 0 || std::equal(layoutText_.begin(), layoutText_.end(), text)))
        return;
    layoutValid_ = false;
    layoutText_.assign(text ? text : u"", length);
    layoutSpacing_ = spacing;
    // The lines' vectors keep their storage for the next text.
    std::vector<TLine>& lines = lines_;
    size_t count = 1;
    auto reset = [](TLine& line) {
        line.Glyphs.clear();
        line.Pen.clear();
        line.Width = 0;
        line.ImagesGeneration = 0;
    };
    if (lines.empty()) lines.emplace_back();
    reset(lines[0]);
    bool kern = FT_HAS_KERNING(face_);
    uint32_t prev = 0;
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c == u'\r') continue;
        if (c == u'\n') {
            if (count == lines.size()) lines.emplace_back();
            reset(lines[count++]);
            prev = 0;
            continue;
        }
        if (c == u'\t') c = u' ';
        TLine& line = lines[count - 1];
        uint32_t g = GlyphIndex(c);
        double pen = 0;
        if (!line.Glyphs.empty()) {
            pen = line.Width + spacing;
            if (kern && prev && g) {
                FT_Vector k{};
                if (FT_Get_Kerning(face_, prev, g, wholeAdvances_ ? FT_KERNING_DEFAULT : FT_KERNING_UNFITTED, &k) == 0)
                    pen += k.x / 64.0;
            }
        }
        if (phases_ == 1) pen = std::round(pen);
        line.Glyphs.push_back(g);
        line.Pen.push_back(pen);
        line.Width = pen + Advance(g);
        prev = g;
    }
    lines.resize(count);
    layoutValid_ = true;
}

double TFont::LineX(const TLine& line, const TTextRecord& r) const {
    switch (r.Flags & TF_HALIGN_MASK) {
    case TF_RIGHT: return r.Right - line.Width;
    case TF_HCENTER: return (r.Left + r.Right) / 2 - line.Width / 2;
    default: return r.Left;
    }
}

double TFont::BlockTop(size_t lines, const TTextRecord& r) const {
    double block = metrics_[FM_LINEHEIGHT] + double(lines - 1) * LineStep(r);
    switch (r.Flags & TF_VALIGN_MASK) {
    case TF_BOTTOM: return r.Bottom - block;
    case TF_VCENTER: return (r.Top + r.Bottom) / 2 - block / 2;
    default: return r.Top;
    }
}

double TFont::LineStep(const TTextRecord& r) const {
    double factor = FiniteOr(r.YSpacing, 1);
    return metrics_[FM_LINEHEIGHT] * (factor > 0 ? std::min(factor, 1000.0) : 1);
}

void TFont::Place(std::vector<TLine>& lines, const TTextRecord& r, std::vector<TPlacement>& placed) {
    placed.clear();
    uint64_t hits = 0;
    double step = LineStep(r), top = BlockTop(lines.size(), r);
    for (size_t i = 0; i < lines.size(); ++i) {
        double x0 = LineX(lines[i], r);
        double base = top + metrics_[FM_ASCENT] + double(i) * step;
        if (!(std::fabs(base) <= 1e8) || !(std::fabs(x0) <= 1e8)) continue; // also NaN
        int baseline = int(std::floor(base + 0.5));
        TLine& line = lines[i];
        if (line.ImagesGeneration != glyphGeneration_) {
            line.Images.assign(line.Glyphs.size() * size_t(phases_), nullptr);
            line.ImagesGeneration = glyphGeneration_;
        }
        for (size_t k = 0; k < line.Glyphs.size(); ++k) {
            double x = x0 + line.Pen[k];
            if (!(std::fabs(x) <= 1e8)) continue; // far outside any surface
            double ix = std::floor(x);
            int phase = int((x - ix) * phases_ + 0.5); // nearest phase, x - ix in [0, 1)
            if (phase >= phases_) {
                ix += 1;
                phase = 0;
            }
            const TGlyphImage*& g = line.Images[k * size_t(phases_) + size_t(phase)];
            if (g)
                ++hits;
            else
                g = Glyph(line.Glyphs[k], phase);
            if (g->Mask.Width == 0) continue;
            placed.push_back({g, int(ix) + g->Left, baseline - g->Top});
        }
    }
    if (hits) GlyphHits.fetch_add(hits, std::memory_order_relaxed);
}

// Bounds of the placed glyph images; false when nothing is inked.
static bool Bounds(const std::vector<TFont::TPlacement>& placed, int& l, int& t, int& r, int& b) {
    if (placed.empty()) return false;
    l = placed[0].X, t = placed[0].Y, r = l, b = t;
    for (const auto& p : placed) {
        l = std::min(l, p.X), t = std::min(t, p.Y);
        r = std::max(r, p.X + p.Image->Mask.Width), b = std::max(b, p.Y + p.Image->Mask.Height);
    }
    return true;
}

void TFont::Draw(TTextRecord& r, std::vector<TLine>& lines) {
    TPixelTarget target{static_cast<uint8_t*>(r.Pixels), r.Stride, 0, 0, r.Width, r.Height};
    if (r.Flags & TF_CLIP) {
        auto clampPx = [](double v) { return int(std::clamp(std::round(v), -1e9, 1e9)); };
        target.ClipLeft = std::max(0, clampPx(r.Left));
        target.ClipTop = std::max(0, clampPx(r.Top));
        target.ClipRight = std::min(r.Width, clampPx(r.Right));
        target.ClipBottom = std::min(r.Height, clampPx(r.Bottom));
        if (target.ClipLeft >= target.ClipRight || target.ClipTop >= target.ClipBottom) return;
    }
    const uint32_t color = r.Color;
    const int opacity = std::min(r.Opacity, 256);
    std::vector<TPlacement>& placed = placed_;
    Place(lines, r, placed);
    if (placed.empty()) return;
    if (!UsesMaskPass(params_.Filter)) {
        for (const auto& p : placed)
            BlendMask(target, p.Image->Mask.Data.data(), p.Image->Mask.Width, p.Image->Mask.Width, p.Image->Mask.Height,
                      p.X, p.Y, color, opacity);
        return;
    }
    // Whole-text passes: gather the glyphs into one mask with room around,
    // only over the part that can reach the clip area (the passes spread
    // coverage by at most kRoom pixels).
    constexpr int kRoom = 4;
    int l = 0, t = 0, rr = 0, b = 0;
    Bounds(placed, l, t, rr, b);
    l = std::max(l - kRoom, target.ClipLeft - 2 * kRoom);
    t = std::max(t - kRoom, target.ClipTop - 2 * kRoom);
    rr = std::min(rr + kRoom, target.ClipRight + 2 * kRoom);
    b = std::min(b + kRoom, target.ClipBottom + 2 * kRoom);
    if (l >= rr || t >= b) return; // nothing of the text reaches the clip area
    TMask mask;
    mask.Resize(rr - l, b - t);
    for (const auto& p : placed) {
        const int x0 = std::max(p.X, l), x1 = std::min(p.X + p.Image->Mask.Width, rr);
        const int y0 = std::max(p.Y, t), y1 = std::min(p.Y + p.Image->Mask.Height, b);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* src = p.Image->Mask.Row(y - p.Y) + (x0 - p.X);
            uint8_t* dst = mask.Row(y - t) + (x0 - l);
            for (int x = 0; x < x1 - x0; ++x) dst[x] = uint8_t(std::min(255, dst[x] + src[x]));
        }
    }
    int mx = l, my = t;
    auto blend = [&](const TMask& m, int dx, int dy, uint32_t c, int op) {
        BlendMask(target, m.Data.data(), m.Width, m.Width, m.Height, mx + dx, my + dy, c, op);
    };
    switch (params_.Filter) {
    case QFF_Blur:
        BinomialBlur(mask, 2);
        blend(mask, 0, 0, color, opacity);
        break;
    case QFF_LightShadow:
    case QFF_StrongShadow: {
        bool strong = params_.Filter == QFF_StrongShadow;
        TMask shadow = mask;
        BinomialBlur(shadow, strong ? 2 : 1);
        blend(shadow, 1, 1, 0xFF000000u, opacity * (strong ? 166 : 90) / 256);
        blend(mask, 0, 0, color, opacity);
        break;
    }
    case QFF_Glow:
    case QFF_OutGlow: {
        TMask halo = mask;
        Dilate(halo);
        BinomialBlur(halo, 2);
        if (params_.Filter == QFF_Glow) {
            blend(halo, 0, 0, color, opacity / 2);
            blend(mask, 0, 0, color, opacity);
        } else {
            for (size_t i = 0; i < halo.Data.size(); ++i)
                halo.Data[i] = uint8_t(std::max(0, int(halo.Data[i]) - int(mask.Data[i])));
            blend(halo, 0, 0, color, opacity);
        }
        break;
    }
    default: break;
    }
}

int32_t TFont::TextOp(TTextRecord& r) {
    const bool measuring = (r.Flags & TF_MEASURE_MASK) != 0;
    if (!face_) {
        if (measuring) r.Left = r.Top = r.Right = r.Bottom = 0;
        return 0;
    }
    // Coordinates beyond 10^12 pixels (or not numbers) describe no surface.
    auto sane = [](double v) { return std::fabs(v) <= 1e12; };
    if (!sane(r.Left) || !sane(r.Top) || !sane(r.Right) || !sane(r.Bottom)) {
        if (measuring) r.Left = r.Top = r.Right = r.Bottom = 0;
        return 0;
    }
    if (!measuring) {
        if (r.Opacity < 1) return 1;
        if (!r.Pixels || r.Width <= 0 || r.Height <= 0 ||
            int64_t(r.Stride < 0 ? -int64_t(r.Stride) : r.Stride) < int64_t(r.Width) * 4)
            return 0;
    }
    // Images are dropped only between calls: placements point into the cache.
    if (glyphBytes_ > kGlyphBudget) DropGlyphs();
    Layout(r.Text, r);
    if (!measuring) {
        Draw(r, lines_);
        return 1;
    }
    if ((r.Flags & TF_MEASURE_MASK) == TF_MEASURE_INK) {
        int l = 0, t = 0, rr = 0, b = 0;
        double left = LineX(lines_[0], r), top = BlockTop(lines_.size(), r);
        Place(lines_, r, placed_);
        if (Bounds(placed_, l, t, rr, b)) {
            r.Left = l, r.Top = t, r.Right = rr, r.Bottom = b;
        } else {
            r.Left = r.Right = left;
            r.Top = r.Bottom = top;
        }
        return 1;
    }
    double left = 0, right = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        double x = LineX(lines_[i], r);
        if (i == 0 || x < left) left = x;
        if (i == 0 || x + lines_[i].Width > right) right = x + lines_[i].Width;
    }
    double top = BlockTop(lines_.size(), r);
    r.Left = left;
    r.Right = right;
    r.Top = top;
    r.Bottom = top + metrics_[FM_LINEHEIGHT] + double(lines_.size() - 1) * LineStep(r);
    return 1;
}

} // namespace fontcache
