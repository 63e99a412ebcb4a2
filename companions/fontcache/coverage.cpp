#include "coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fontcache {

void BuildTransferCurve(uint8_t curve[256], double steepness, double gamma) {
    for (int i = 0; i < 256; ++i) {
        double c = i / 255.0;
        double a = std::pow(c, steepness), b = std::pow(1.0 - c, steepness);
        double v = a + b > 0 ? a / (a + b) : c;
        if (gamma != 1.0) v = std::pow(v, gamma);
        curve[i] = uint8_t(std::clamp(int(std::lround(v * 255.0)), 0, 255));
    }
    curve[0] = 0;
}

void BinomialBlur(TMask& mask, int radius) {
    if (mask.Width <= 0 || mask.Height <= 0) return;
    std::vector<uint16_t> line(size_t(std::max(mask.Width, mask.Height)));
    for (int pass = 0; pass < radius; ++pass) {
        for (int y = 0; y < mask.Height; ++y) {
            uint8_t* row = mask.Row(y);
            for (int x = 0; x < mask.Width; ++x) {
                int l = x > 0 ? row[x - 1] : 0, r = x + 1 < mask.Width ? row[x + 1] : 0;
                line[size_t(x)] = uint16_t(l + 2 * row[x] + r);
            }
            for (int x = 0; x < mask.Width; ++x) row[x] = uint8_t((line[size_t(x)] + 2) >> 2);
        }
        for (int x = 0; x < mask.Width; ++x) {
            for (int y = 0; y < mask.Height; ++y) {
                int u = y > 0 ? mask.Row(y - 1)[x] : 0, d = y + 1 < mask.Height ? mask.Row(y + 1)[x] : 0;
                line[size_t(y)] = uint16_t(u + 2 * mask.Row(y)[x] + d);
            }
            for (int y = 0; y < mask.Height; ++y) mask.Row(y)[x] = uint8_t((line[size_t(y)] + 2) >> 2);
        }
    }
}

void Dilate(TMask& mask) {
    TMask out = mask;
    for (int y = 0; y < mask.Height; ++y)
        for (int x = 0; x < mask.Width; ++x) {
            uint8_t m = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < mask.Width && yy < mask.Height) m = std::max(m, mask.Row(yy)[xx]);
                }
            out.Row(y)[x] = m;
        }
    mask = std::move(out);
}

namespace {
inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }
} // namespace

void BlendMask(const TPixelTarget& t, const uint8_t* mask, int maskStride, int maskWidth, int maskHeight, int x, int y,
               uint32_t color, int opacity) {
    if (opacity <= 0) return;
    if (opacity > 256) opacity = 256;
    int x0 = std::max(x, t.ClipLeft), y0 = std::max(y, t.ClipTop);
    int x1 = std::min(x + maskWidth, t.ClipRight), y1 = std::min(y + maskHeight, t.ClipBottom);
    if (x0 >= x1 || y0 >= y1) return;
    // A premultiplied channel never exceeds alpha; clamping keeps bad colours
    // from overflowing into the neighbouring channel.
    const uint32_t ca = color >> 24;
    const uint32_t cr = std::min((color >> 16) & 0xFF, ca), cg = std::min((color >> 8) & 0xFF, ca),
                   cb = std::min(color & 0xFF, ca);
    const bool opaque = ca == 255 && opacity == 256;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* m = mask + size_t(yy - y) * size_t(maskStride) + (x0 - x);
        auto* d = reinterpret_cast<uint32_t*>(t.Pixels + ptrdiff_t(yy) * t.Stride) + x0;
        for (int xx = x0; xx < x1; ++xx, ++m, ++d) {
            uint32_t cov = *m;
            if (!cov) continue;
            if (opaque && cov == 255) {
                *d = color;
                continue;
            }
            uint32_t k = (cov * uint32_t(opacity) + 128) >> 8; // 0..255
            uint32_t sa = Div255(ca * k), sr = Div255(cr * k), sg = Div255(cg * k), sb = Div255(cb * k);
            uint32_t inv = 255 - sa, p = *d;
            uint32_t da = p >> 24, dr = (p >> 16) & 0xFF, dg = (p >> 8) & 0xFF, db = p & 0xFF;
            *d = ((sa + Div255(da * inv)) << 24) | ((sr + Div255(dr * inv)) << 16) | ((sg + Div255(dg * inv)) << 8) |
                 (sb + Div255(db * inv));
        }
    }
}

} // namespace fontcache
