#include "coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/div255.h"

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

// The vector path below computes Div255Round in 16-bit lanes, so both paths
// give identical pixels.
constexpr uint32_t Div255(uint32_t v) { return Div255Round(v); }

struct TBlendColor {
    uint32_t Packed; // the colour with its channels clamped to alpha
    uint32_t A, R, G, B;
    int Opacity; // 1..256
};

// Returns false when nothing is left to draw (clip, opacity).
bool Prepare(const TPixelTarget& t, int maskWidth, int maskHeight, int x, int y, uint32_t color, int opacity, int& x0,
             int& y0, int& x1, int& y1, TBlendColor& c) {
    if (opacity <= 0) return false;
    if (opacity > 256) opacity = 256;
    x0 = std::max(x, t.ClipLeft), y0 = std::max(y, t.ClipTop);
    x1 = std::min(x + maskWidth, t.ClipRight), y1 = std::min(y + maskHeight, t.ClipBottom);
    if (x0 >= x1 || y0 >= y1) return false;
    // A premultiplied channel never exceeds alpha; clamping keeps bad colours
    // from overflowing into the neighbouring channel.
    c.A = color >> 24;
    c.R = std::min((color >> 16) & 0xFF, c.A), c.G = std::min((color >> 8) & 0xFF, c.A),
    c.B = std::min(color & 0xFF, c.A);
    c.Packed = (c.A << 24) | (c.R << 16) | (c.G << 8) | c.B;
    c.Opacity = opacity;
    return true;
}

inline uint32_t BlendPixel(uint32_t p, uint32_t cov, const TBlendColor& c) {
    uint32_t k = (cov * uint32_t(c.Opacity) + 128) >> 8; // 0..255
    uint32_t sa = Div255(c.A * k), sr = Div255(c.R * k), sg = Div255(c.G * k), sb = Div255(c.B * k);
    uint32_t inv = 255 - sa;
    uint32_t da = p >> 24, dr = (p >> 16) & 0xFF, dg = (p >> 8) & 0xFF, db = p & 0xFF;
    return ((sa + Div255(da * inv)) << 24) | ((sr + Div255(dr * inv)) << 16) | ((sg + Div255(dg * inv)) << 8) |
           (sb + Div255(db * inv));
}

bool ReferenceForced() {
    static const bool forced = [] {
        const char* v = std::getenv("VELTO_REFERENCE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return forced;
}

#if defined(__SSE2__)
// Div255 in 16-bit lanes: with t = v + 128, (t + (t >> 8)) >> 8 equals
// (t * 257) >> 16 for every t below 65536.
inline __m128i Div255x8(__m128i v) {
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels in 16-bit lanes: d' = s + d * (255 - sa) / 255 with s the colour
// scaled by the coverage k (each pixel's k in its four lanes).
inline __m128i BlendTwo(__m128i d, __m128i k, __m128i color) {
    const __m128i s = Div255x8(_mm_mullo_epi16(color, k));
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), sa);
    return _mm_add_epi16(s, Div255x8(_mm_mullo_epi16(d, inv)));
}

// Four pixels; cov holds their four coverage bytes in its low 32 bits.
inline __m128i BlendFour(__m128i d, __m128i cov, __m128i color, __m128i opacity, bool scale) {
    const __m128i zero = _mm_setzero_si128();
    // Each coverage byte repeated for the four channels of its pixel.
    __m128i m = _mm_unpacklo_epi8(cov, cov);
    m = _mm_unpacklo_epi16(m, m);
    __m128i klo = _mm_unpacklo_epi8(m, zero), khi = _mm_unpackhi_epi8(m, zero);
    if (scale) {
        const __m128i half = _mm_set1_epi16(128);
        klo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(klo, opacity), half), 8);
        khi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(khi, opacity), half), 8);
    }
    const __m128i lo = BlendTwo(_mm_unpacklo_epi8(d, zero), klo, color);
    const __m128i hi = BlendTwo(_mm_unpackhi_epi8(d, zero), khi, color);
    return _mm_packus_epi16(lo, hi);
}

void BlendRowsSse2(const TPixelTarget& t, const uint8_t* mask, int maskStride, int x, int y, int x0, int y0, int x1,
                   int y1, const TBlendColor& c) {
    const __m128i color = _mm_unpacklo_epi8(_mm_set1_epi32(int(c.Packed)), _mm_setzero_si128());
    const __m128i opacity = _mm_set1_epi16(int16_t(c.Opacity));
    const bool scale = c.Opacity != 256;
    const bool opaque = c.A == 255 && !scale;
    const __m128i solid = _mm_set1_epi32(int(c.Packed));
    const int n = x1 - x0;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* m = mask + size_t(yy - y) * size_t(maskStride) + (x0 - x);
        auto* d = reinterpret_cast<uint32_t*>(t.Pixels + ptrdiff_t(yy) * t.Stride) + x0;
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            uint32_t cov4;
            std::memcpy(&cov4, m + i, 4);
            if (cov4 == 0) continue;
            if (opaque && cov4 == 0xFFFFFFFFu) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), solid);
                continue;
            }
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                             BlendFour(dst, _mm_cvtsi32_si128(int(cov4)), color, opacity, scale));
        }
        if (i == n) continue;
        // The last one to three pixels, gathered into the low lanes (zero
        // coverage in the others); loaded and stored lane by lane so no
        // wide load waits on narrow stores.
        const int left = n - i;
        uint32_t cov4 = m[i];
        if (left > 1) cov4 |= uint32_t(m[i + 1]) << 8;
        if (left > 2) cov4 |= uint32_t(m[i + 2]) << 16;
        if (cov4 == 0) continue;
        __m128i dst =
            left == 1 ? _mm_cvtsi32_si128(int(d[i])) : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + i));
        if (left == 3) dst = _mm_unpacklo_epi64(dst, _mm_cvtsi32_si128(int(d[i + 2])));
        const __m128i out = BlendFour(dst, _mm_cvtsi32_si128(int(cov4)), color, opacity, scale);
        if (left == 1) {
            d[i] = uint32_t(_mm_cvtsi128_si32(out));
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), out);
            if (left == 3) d[i + 2] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(out, 8)));
        }
    }
}
#endif

void BlendRowsPlain(const TPixelTarget& t, const uint8_t* mask, int maskStride, int x, int y, int x0, int y0, int x1,
                    int y1, const TBlendColor& c) {
    const bool opaque = c.A == 255 && c.Opacity == 256;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* m = mask + size_t(yy - y) * size_t(maskStride) + (x0 - x);
        auto* d = reinterpret_cast<uint32_t*>(t.Pixels + ptrdiff_t(yy) * t.Stride) + x0;
        for (int xx = x0; xx < x1; ++xx, ++m, ++d) {
            uint32_t cov = *m;
            if (!cov) continue;
            if (opaque && cov == 255) {
                *d = c.Packed;
                continue;
            }
            *d = BlendPixel(*d, cov, c);
        }
    }
}

} // namespace

void BlendMaskPlain(const TPixelTarget& t, const uint8_t* mask, int maskStride, int maskWidth, int maskHeight, int x,
                    int y, uint32_t color, int opacity) {
    int x0, y0, x1, y1;
    TBlendColor c;
    if (!Prepare(t, maskWidth, maskHeight, x, y, color, opacity, x0, y0, x1, y1, c)) return;
    BlendRowsPlain(t, mask, maskStride, x, y, x0, y0, x1, y1, c);
}

void BlendMask(const TPixelTarget& t, const uint8_t* mask, int maskStride, int maskWidth, int maskHeight, int x, int y,
               uint32_t color, int opacity) {
    int x0, y0, x1, y1;
    TBlendColor c;
    if (!Prepare(t, maskWidth, maskHeight, x, y, color, opacity, x0, y0, x1, y1, c)) return;
#if defined(__SSE2__)
    if (!ReferenceForced()) return BlendRowsSse2(t, mask, maskStride, x, y, x0, y0, x1, y1, c);
#endif
    BlendRowsPlain(t, mask, maskStride, x, y, x0, y0, x1, y1, c);
}

} // namespace fontcache
