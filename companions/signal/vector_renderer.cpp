// The vector renderer behind "AggCreateInstance": anti-aliased paths drawn
// with AGG's scanline rasteriser straight into 32-bit premultiplied BGRA
// memory.
//
// Meanings this renderer gives the slots the caller leaves open:
// - Draw mode 5 fills with the even-odd rule (a frame with its inner
//   rectangle as a hole); 0 fills non-zero, 1 strokes.
// - Render state (46): 0 draws every fill at once; 1 collects the following
//   fills into one coverage pass; 2 renders what was collected, in the fill
//   colour of the last collected fill, so that touching parts of one glyph
//   (an arrow) show no seams.
// - Slot 123 is a radial gradient: centre, radius, table, kind (0 radial,
//   1 focal with the focus at `focus` x radius right of the centre), spread
//   (0 pad, 1 reflect, 2 repeat).
// - Slot 127, the resolution factor, multiplies stroke widths (hairlines
//   stay visible at high pixel densities); coordinates are device pixels and
//   are not scaled.
// - Slot 129 sets a dash pattern (dash length, gap) for later strokes;
//   (0, 0) or any non-positive value is a solid line.
// Coordinates that are not finite are ignored; finite ones are clamped to
// +-4194304 so the rasteriser's fixed-point cells and curve subdivision stay
// bounded. Colours whose channels exceed their alpha are clamped, so the
// output is always valid premultiplied data.
//
// Threads: one renderer per surface, on the user-interface thread.
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "gfx/vector_slots.h"
#include "ipp_export.h"
#include "span_blend.h"

namespace {

using PixFmt = agg::pixfmt_bgra32_pre;
using RendererBase = agg::renderer_base<PixFmt>;
using Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
using Curve = agg::conv_curve<agg::path_storage>;

constexpr double kMaxCoordinate = 4194304.0;

agg::rgba8 PremultipliedColor(uint32_t pixel) {
    unsigned a = pixel >> 24;
    unsigned r = std::min<unsigned>((pixel >> 16) & 0xFF, a);
    unsigned g = std::min<unsigned>((pixel >> 8) & 0xFF, a);
    unsigned b = std::min<unsigned>(pixel & 0xFF, a);
    return agg::rgba8(r, g, b, a);
}

// A 256-entry table of (blue, green, red, alpha) in 1/128 colour steps.
struct TableColors {
    const int16_t (*entries)[4];
    static unsigned Byte(int v) { return unsigned(std::clamp((v + 64) >> 7, 0, 255)); }
    unsigned size() const { return kGradientTableEntries; }
    agg::rgba8 operator[](unsigned i) const {
        const int16_t* e = entries[std::min(i, 255u)];
        unsigned a = Byte(e[3]);
        return agg::rgba8(std::min(Byte(e[2]), a), std::min(Byte(e[1]), a), std::min(Byte(e[0]), a), a);
    }
};

enum class Paint { Solid, Linear, Radial };

// Renders packed scanlines of one premultiplied colour: runs of equal
// coverage (the inside of a shape) go through the vectorised run blender.
// The rasteriser's clip box keeps every span inside the attached rows.
class SolidSpans {
public:
    SolidSpans(agg::rendering_buffer& rows, agg::rgba8 c)
        : rows_(rows), color_((uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b) {}
    void prepare() {}
    template <typename Scanline> void render(const Scanline& sl) {
        auto* row = reinterpret_cast<uint32_t*>(rows_.row_ptr(sl.y()));
        unsigned n = sl.num_spans();
        for (auto span = sl.begin(); n; --n, ++span) {
            if (span->len < 0)
                velto::signal::BlendSolidRun(row + span->x, -span->len, color_, *span->covers);
            else
                velto::signal::BlendSolidCovers(row + span->x, span->len, color_, span->covers);
        }
    }

private:
    agg::rendering_buffer& rows_;
    uint32_t color_;
};

class VectorRenderer : public TVectorRenderer {
public:
    VectorRenderer();

    void Attach(void* pixels, int32_t width, int32_t height, int32_t stride) {
        attached_ = false;
        if (!pixels || width <= 0 || height <= 0 || std::abs(int64_t(stride)) < int64_t(width) * 4) return;
        auto* bytes = static_cast<agg::int8u*>(pixels);
        // Row 0 is at `pixels`; AGG wants the lowest address for a negative stride.
        if (stride < 0) bytes += int64_t(height - 1) * stride;
        rbuf_.attach(bytes, unsigned(width), unsigned(height), stride);
        width_ = width;
        height_ = height;
        attached_ = true;
        ApplyClip();
    }

    void SetClip(int32_t l, int32_t t, int32_t r, int32_t b) {
        clip_[0] = l, clip_[1] = t, clip_[2] = r, clip_[3] = b;
        hasClip_ = true;
        ApplyClip();
    }

    void ResetTransform() { mtx_.reset(); }
    void Translate(double dx, double dy) {
        if (std::isfinite(dx) && std::isfinite(dy)) mtx_ *= agg::trans_affine_translation(Clamp(dx), Clamp(dy));
    }

    void BeginPath() { path_.remove_all(); }
    void MoveTo(double x, double y) {
        if (Finite({x, y})) path_.move_to(Clamp(x), Clamp(y));
    }
    void LineTo(double x, double y) {
        if (!Finite({x, y})) return;
        if (path_.total_vertices() == 0)
            path_.move_to(Clamp(x), Clamp(y));
        else
            path_.line_to(Clamp(x), Clamp(y));
    }
    void QuadTo(double cx, double cy, double x, double y) {
        if (!Finite({cx, cy, x, y})) return;
        if (path_.total_vertices() == 0) path_.move_to(Clamp(cx), Clamp(cy));
        path_.curve3(Clamp(cx), Clamp(cy), Clamp(x), Clamp(y));
    }
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        if (!Finite({c1x, c1y, c2x, c2y, x, y})) return;
        if (path_.total_vertices() == 0) path_.move_to(Clamp(c1x), Clamp(c1y));
        path_.curve4(Clamp(c1x), Clamp(c1y), Clamp(c2x), Clamp(c2y), Clamp(x), Clamp(y));
    }
    void ClosePath() {
        if (path_.total_vertices() > 0) path_.close_polygon();
    }

    int32_t Draw(int32_t mode) {
        if (!attached_ || clipEmpty_ || path_.total_vertices() == 0) return 0;
        if (mode == VD_Stroke) {
            ras_.reset();
            ras_.filling_rule(agg::fill_non_zero);
            AddStroke(ras_);
            Render(ras_, line_, Paint::Solid);
            return 1;
        }
        if (mode != VD_Fill && mode != VD_FillEvenOdd) return 0;
        if (state_ == 1) {
            // Collected fills share one coverage pass, rendered by state 2.
            collectedRule_ = mode == VD_FillEvenOdd ? agg::fill_even_odd : agg::fill_non_zero;
            collected_.filling_rule(collectedRule_);
            AddFill(collected_);
            collectedColor_ = fill_;
            collectedPaint_ = paint_;
            hasCollected_ = true;
            return 1;
        }
        ras_.reset();
        ras_.filling_rule(mode == VD_FillEvenOdd ? agg::fill_even_odd : agg::fill_non_zero);
        AddFill(ras_);
        Render(ras_, fill_, paint_);
        return 1;
    }

    void SetState(int32_t state) {
        if (state == 1) {
            collected_.reset();
            hasCollected_ = false;
            state_ = 1;
        } else {
            if (state == 2 && state_ == 1 && hasCollected_ && attached_ && !clipEmpty_)
                Render(collected_, collectedColor_, collectedPaint_);
            collected_.reset();
            hasCollected_ = false;
            state_ = 0;
        }
    }

    int16_t* Table(int32_t index) {
        if (index < 0 || index >= kGradientTableCount) return nullptr;
        return &tables_[index][0][0];
    }

    void Linear(double x1, double y1, double x2, double y2, int32_t table) {
        if (!Finite({x1, y1, x2, y2}) || table < 0 || table >= kGradientTableCount) return;
        double dx = x2 - x1, dy = y2 - y1;
        gradientLength_ = std::sqrt(dx * dx + dy * dy);
        gradientMatrix_ = agg::trans_affine_rotation(std::atan2(dy, dx));
        gradientMatrix_ *= agg::trans_affine_translation(x1, y1);
        gradientTable_ = table;
        spread_ = VG_Pad;
        paint_ = Paint::Linear;
    }

    void Radial(double cx, double cy, double r, int32_t table, int32_t kind, double focus, int32_t spread) {
        if (!Finite({cx, cy, r, focus}) || r <= 0 || table < 0 || table >= kGradientTableCount) return;
        gradientLength_ = r;
        gradientMatrix_ = agg::trans_affine_translation(cx, cy);
        gradientTable_ = table;
        focal_ = kind == VG_Focal ? std::clamp(focus, -0.99, 0.99) * r : 0.0;
        spread_ = spread;
        paint_ = Paint::Radial;
    }

    int32_t HitTest(double x, double y, int32_t rule) {
        if (!Finite({x, y}) || path_.total_vertices() == 0) return 0;
        Rasterizer hit;
        hit.filling_rule(rule == VD_FillEvenOdd ? agg::fill_even_odd : agg::fill_non_zero);
        // The point is in the same (translated) space as the path.
        double tx = x, ty = y;
        mtx_.transform(&tx, &ty);
        int ix = int(std::floor(Clamp(tx)));
        int iy = int(std::floor(Clamp(ty)));
        hit.clip_box(ix - 1, iy - 1, ix + 2, iy + 2);
        AddFill(hit);
        return hit.hit_test(ix, iy) ? 1 : 0;
    }

    agg::rgba8 fill_{0, 0, 0, 255};
    agg::rgba8 line_{0, 0, 0, 255};
    double lineWidth_ = 1.0;
    double resolution_ = 1.0;
    double dash_ = 0.0, gap_ = 0.0;
    Paint paint_ = Paint::Solid;

private:
    static bool Finite(std::initializer_list<double> values) {
        for (double v : values)
            if (!std::isfinite(v)) return false;
        return true;
    }
    static double Clamp(double v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

    void ApplyClip() {
        if (!attached_) return;
        int l = 0, t = 0, r = width_, b = height_;
        if (hasClip_) {
            l = std::max(l, clip_[0]);
            t = std::max(t, clip_[1]);
            r = std::min(r, clip_[2]);
            b = std::min(b, clip_[3]);
        }
        clipEmpty_ = r <= l || b <= t;
        if (clipEmpty_) return;
        pixf_.attach(rbuf_);
        base_.attach(pixf_);
        base_.clip_box(l, t, r - 1, b - 1);
        ras_.clip_box(l, t, r, b);
        collected_.clip_box(l, t, r, b);
    }

    template <typename Ras> void AddFill(Ras& ras) {
        Curve curve(path_);
        agg::conv_transform<Curve> transformed(curve, mtx_);
        ras.add_path(transformed);
    }

    template <typename Ras> void AddStroke(Ras& ras) {
        Curve curve(path_);
        double width = std::max(0.0, lineWidth_ * resolution_);
        if (dash_ > 0 && gap_ > 0) {
            agg::conv_dash<Curve> dashed(curve);
            dashed.add_dash(dash_, gap_);
            agg::conv_stroke<agg::conv_dash<Curve>> stroke(dashed);
            stroke.width(width);
            agg::conv_transform<agg::conv_stroke<agg::conv_dash<Curve>>> transformed(stroke, mtx_);
            ras.add_path(transformed);
        } else {
            agg::conv_stroke<Curve> stroke(curve);
            stroke.width(width);
            agg::conv_transform<agg::conv_stroke<Curve>> transformed(stroke, mtx_);
            ras.add_path(transformed);
        }
    }

    // AGG's gradient spans work in int with 4 + 8 bits of sub-pixel: an origin
    // or a length beyond about 2^19 pixels overflows them. A UI surface is far
    // smaller, so the gradient's origin on the surface and its length are held
    // to 2^17 pixels (a pad gradient looks the same; only far-away repeats
    // shift their phase).
    static constexpr double kMaxGradientExtent = 131072.0;
    static double GradientLength(double length) { return std::clamp(length, 1.0, kMaxGradientExtent); }

    // AlongX: the gradient's value is its own x coordinate (linear paints).
    template <typename Gradient> void RenderGradient(Rasterizer& ras, Gradient& function, bool alongX) {
        agg::trans_affine inverse = gradientMatrix_;
        inverse *= mtx_;
        inverse.tx = std::clamp(inverse.tx, -kMaxGradientExtent, kMaxGradientExtent);
        inverse.ty = std::clamp(inverse.ty, -kMaxGradientExtent, kMaxGradientExtent);
        inverse.invert();
        agg::span_interpolator_linear<> interpolator(inverse);
        TableColors colors{tables_[gradientTable_]};
        agg::span_gradient<agg::rgba8, agg::span_interpolator_linear<>, Gradient, TableColors> span(
            interpolator, function, colors, 0, GradientLength(gradientLength_));
        agg::span_allocator<agg::rgba8> allocator;
        if (!alongX || velto::signal::ReferencePathForced()) {
            agg::render_scanlines_aa(ras, sl_, base_, allocator, span);
            return;
        }
        // A span whose gradient coordinate is the same at both ends (a
        // vertical gradient: every span) has one colour throughout; it is
        // blended as solid runs with the same per-pixel arithmetic as the
        // generic path. The spans are the generic path's own (unpacked), so
        // the other spans are generated exactly as there.
        if (!ras.rewind_scanlines()) return;
        sl_.reset(ras.min_x(), ras.max_x());
        span.prepare();
        constexpr double kSub = agg::span_interpolator_linear<>::subpixel_scale;
        while (ras.sweep_scanline(sl_)) {
            const int y = sl_.y();
            if (y < base_.ymin() || y > base_.ymax()) continue;
            auto* row = reinterpret_cast<uint32_t*>(rbuf_.row_ptr(y));
            unsigned n = sl_.num_spans();
            for (auto it = sl_.begin(); n; --n, ++it) {
                const int len = it->len;
                double x1 = it->x + 0.5, y1 = y + 0.5, x2 = it->x + 0.5 + len, y2 = y + 0.5;
                inverse.transform(&x1, &y1);
                inverse.transform(&x2, &y2);
                if (agg::iround(x1 * kSub) != agg::iround(x2 * kSub)) {
                    agg::rgba8* spanColors = allocator.allocate(unsigned(len));
                    span.generate(spanColors, it->x, y, unsigned(len));
                    base_.blend_color_hspan(it->x, y, unsigned(len), spanColors, it->covers, *it->covers);
                    continue;
                }
                agg::rgba8 c;
                span.generate(&c, it->x, y, 1);
                const uint32_t pixel = uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
                // Clipped to the renderer's box as the generic blend clips.
                int x = it->x, count = len;
                const agg::int8u* covers = it->covers;
                if (x < base_.xmin()) {
                    const int cut = base_.xmin() - x;
                    count -= cut, covers += cut, x = base_.xmin();
                }
                if (x + count - 1 > base_.xmax()) count = base_.xmax() - x + 1;
                // Fully covered stretches as runs, the rest per coverage.
                for (int i = 0; i < count;) {
                    int j = i;
                    if (covers[i] == 255) {
                        while (j < count && covers[j] == 255) ++j;
                        velto::signal::BlendSolidRun(row + x + i, j - i, pixel, 255);
                    } else {
                        while (j < count && covers[j] != 255) ++j;
                        velto::signal::BlendSolidCovers(row + x + i, j - i, pixel, covers + i);
                    }
                    i = j;
                }
            }
        }
    }

    template <typename Gradient> void RenderSpread(Rasterizer& ras, Gradient& g, bool alongX) {
        if (spread_ == VG_Reflect) {
            agg::gradient_reflect_adaptor<Gradient> a(g);
            RenderGradient(ras, a, alongX);
        } else if (spread_ == VG_Repeat) {
            agg::gradient_repeat_adaptor<Gradient> a(g);
            RenderGradient(ras, a, alongX);
        } else {
            RenderGradient(ras, g, alongX);
        }
    }

    void Render(Rasterizer& ras, const agg::rgba8& color, Paint paint) {
        if (paint == Paint::Linear) {
            agg::gradient_x g;
            RenderSpread(ras, g, true);
        } else if (paint == Paint::Radial && focal_ != 0.0) {
            const double r = GradientLength(gradientLength_);
            agg::gradient_radial_focus g(r, focal_ * (r / gradientLength_), 0.0);
            RenderSpread(ras, g, false);
        } else if (paint == Paint::Radial) {
            // The double form: the int one squares coordinates in int and
            // overflows a few thousand pixels from the centre.
            agg::gradient_radial_d g;
            RenderSpread(ras, g, false);
        } else {
            SolidSpans spans(rbuf_, color);
            agg::render_scanlines(ras, packed_, spans);
        }
    }

    agg::rendering_buffer rbuf_;
    PixFmt pixf_{rbuf_};
    RendererBase base_{pixf_};
    Rasterizer ras_;
    Rasterizer collected_;
    agg::scanline_u8 sl_;
    agg::scanline_p8 packed_;
    agg::path_storage path_;
    agg::trans_affine mtx_;
    bool attached_ = false;
    int width_ = 0, height_ = 0;
    int clip_[4] = {0, 0, 0, 0};
    bool hasClip_ = false;
    bool clipEmpty_ = false;
    int state_ = 0;
    bool hasCollected_ = false;
    agg::filling_rule_e collectedRule_ = agg::fill_non_zero;
    agg::rgba8 collectedColor_;
    Paint collectedPaint_ = Paint::Solid;
    agg::trans_affine gradientMatrix_;
    double gradientLength_ = 1.0;
    double focal_ = 0.0;
    int32_t gradientTable_ = 0;
    int32_t spread_ = VG_Pad;
    int16_t tables_[kGradientTableCount][kGradientTableEntries][4] = {};
};

VectorRenderer* Self(TVectorRenderer* r) { return static_cast<VectorRenderer*>(r); }

// Every guard below protects the host from a caller's null object.
#define VR_SELF(r)                                                                                                     \
    if (!r) return 0;                                                                                                  \
    VectorRenderer* self = Self(r)

intptr_t VELTO_CALL Nothing(TVectorRenderer*) { return 0; }
intptr_t VELTO_CALL Release(TVectorRenderer* r) {
    delete Self(r);
    return 0;
}
intptr_t VELTO_CALL Attach(TVectorRenderer* r, void* p, int32_t w, int32_t h, int32_t s) {
    VR_SELF(r);
    self->Attach(p, w, h, s);
    return 0;
}
intptr_t VELTO_CALL SetFill(TVectorRenderer* r, uint32_t c) {
    VR_SELF(r);
    self->fill_ = PremultipliedColor(c);
    self->paint_ = Paint::Solid;
    return 0;
}
intptr_t VELTO_CALL SetLine(TVectorRenderer* r, uint32_t c) {
    VR_SELF(r);
    self->line_ = PremultipliedColor(c);
    return 0;
}
intptr_t VELTO_CALL SetLineWidth(TVectorRenderer* r, double w) {
    VR_SELF(r);
    if (std::isfinite(w) && w >= 0) self->lineWidth_ = std::min(w, 65536.0);
    return 0;
}
intptr_t VELTO_CALL SetState(TVectorRenderer* r, int32_t s) {
    VR_SELF(r);
    self->SetState(s);
    return 0;
}
intptr_t VELTO_CALL ResetTransform(TVectorRenderer* r) {
    VR_SELF(r);
    self->ResetTransform();
    return 0;
}
intptr_t VELTO_CALL Translate(TVectorRenderer* r, double dx, double dy) {
    VR_SELF(r);
    self->Translate(dx, dy);
    return 0;
}
intptr_t VELTO_CALL BeginPath(TVectorRenderer* r) {
    VR_SELF(r);
    self->BeginPath();
    return 0;
}
intptr_t VELTO_CALL MoveTo(TVectorRenderer* r, double x, double y) {
    VR_SELF(r);
    self->MoveTo(x, y);
    return 0;
}
intptr_t VELTO_CALL LineTo(TVectorRenderer* r, double x, double y) {
    VR_SELF(r);
    self->LineTo(x, y);
    return 0;
}
intptr_t VELTO_CALL QuadTo(TVectorRenderer* r, double cx, double cy, double x, double y) {
    VR_SELF(r);
    self->QuadTo(cx, cy, x, y);
    return 0;
}
intptr_t VELTO_CALL CubicTo(TVectorRenderer* r, double a, double b, double c, double d, double x, double y) {
    VR_SELF(r);
    self->CubicTo(a, b, c, d, x, y);
    return 0;
}
intptr_t VELTO_CALL ClosePath(TVectorRenderer* r) {
    VR_SELF(r);
    self->ClosePath();
    return 0;
}
intptr_t VELTO_CALL Draw(TVectorRenderer* r, int32_t mode) {
    VR_SELF(r);
    return self->Draw(mode);
}
intptr_t VELTO_CALL GradientTable(TVectorRenderer* r, int32_t index) {
    VR_SELF(r);
    return reinterpret_cast<intptr_t>(self->Table(index));
}
intptr_t VELTO_CALL LinearGradient(TVectorRenderer* r, double x1, double y1, double x2, double y2, int32_t t) {
    VR_SELF(r);
    self->Linear(x1, y1, x2, y2, t);
    return 0;
}
intptr_t VELTO_CALL RadialGradient(TVectorRenderer* r, double cx, double cy, double radius, int32_t t, int32_t kind,
                                   double focus, int32_t spread) {
    VR_SELF(r);
    self->Radial(cx, cy, radius, t, kind, focus, spread);
    return 0;
}
intptr_t VELTO_CALL ClipBox(TVectorRenderer* r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    VR_SELF(r);
    self->SetClip(l, t, rt, b);
    return 0;
}
intptr_t VELTO_CALL HitTest(TVectorRenderer* r, double x, double y, int32_t rule) {
    VR_SELF(r);
    return self->HitTest(x, y, rule);
}
intptr_t VELTO_CALL SetResolution(TVectorRenderer* r, double f) {
    VR_SELF(r);
    if (std::isfinite(f) && f > 0 && f <= 16) self->resolution_ = f;
    return 0;
}
intptr_t VELTO_CALL SetDash(TVectorRenderer* r, double dash, double gap) {
    VR_SELF(r);
    bool ok = std::isfinite(dash) && std::isfinite(gap) && dash > 0 && gap > 0;
    self->dash_ = ok ? std::max(dash, 0.25) : 0.0;
    self->gap_ = ok ? std::max(gap, 0.25) : 0.0;
    return 0;
}

struct SlotTable {
    TVectorSlot slots[kVectorSlotCount];
    SlotTable() {
        for (auto& s : slots) s = reinterpret_cast<TVectorSlot>(&Nothing);
        Put(VS_Release, &Release);
        Put(VS_Attach, &Attach);
        Put(VS_SetFillColor, &SetFill);
        Put(VS_SetLineColor, &SetLine);
        Put(VS_SetLineWidth, &SetLineWidth);
        Put(VS_SetRenderState, &SetState);
        Put(VS_ResetTransform, &ResetTransform);
        Put(VS_Translate, &Translate);
        Put(VS_BeginPath, &BeginPath);
        Put(VS_MoveTo, &MoveTo);
        Put(VS_LineTo, &LineTo);
        Put(VS_QuadTo, &QuadTo);
        Put(VS_CubicTo, &CubicTo);
        Put(VS_ClosePath, &ClosePath);
        Put(VS_Draw, &Draw);
        Put(VS_GradientTable, &GradientTable);
        Put(VS_LinearGradient, &LinearGradient);
        Put(VS_RadialGradient, &RadialGradient);
        Put(VS_ClipBox, &ClipBox);
        Put(VS_HitTest, &HitTest);
        Put(VS_SetResolution, &SetResolution);
        Put(VS_SetDash, &SetDash);
    }
    template <typename F> void Put(int slot, F f) { slots[slot] = reinterpret_cast<TVectorSlot>(f); }
};

const TVectorSlot* Slots() {
    static const SlotTable table;
    return table.slots;
}

VectorRenderer::VectorRenderer() { Slots = ::Slots(); }

} // namespace

// The factory; a failed allocation gives null, never an exception.
IPP_EXPORT TVectorRenderer* VELTO_CALL AggCreateInstance() {
    try {
        return new VectorRenderer();
    } catch (...) { return nullptr; }
}
