// Blending a coverage mask into premultiplied pixels: the vector path and the
// plain path both equal source-over of the colour scaled by coverage and
// opacity, computed here pixel by pixel, and leave every pixel outside the
// mask and the clip alone. The suite runs twice, once with the plain path
// forced.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "coverage.h"

namespace {

using fontcache::TPixelTarget;

uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

uint32_t ExpectedPixel(uint32_t d, uint32_t color, uint32_t cov, int opacity) {
    if (cov == 0) return d;
    const uint32_t a = color >> 24;
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = std::min((color >> (8 * i)) & 0xFF, a);
    const uint32_t k = (cov * uint32_t(opacity) + 128) >> 8;
    const uint32_t sa = Div255(a * k);
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t s = Div255(c[i] * k);
        out |= (s + Div255(((d >> (8 * i)) & 0xFF) * (255 - sa))) << (8 * i);
    }
    return out;
}

struct TCase {
    int MaskW, MaskH, X, Y;
    int ClipL, ClipT, ClipR, ClipB;
    uint32_t Color;
    int Opacity;
};

// Surface 24 x 12; masks of every width across the 4-pixel groups, clipped on
// each side, colours opaque, translucent and malformed (channel above alpha),
// opacities below, at and above the opaque step.
const TCase kCases[] = {
    {1, 1, 3, 2, 0, 0, 24, 12, 0xFFFFFFFF, 256},   {2, 3, 0, 0, 0, 0, 24, 12, 0xFF336699, 256},
    {3, 2, 21, 10, 0, 0, 24, 12, 0x80402010, 256}, {4, 4, 5, 5, 0, 0, 24, 12, 0xFFFFFFFF, 128},
    {5, 3, -2, -1, 0, 0, 24, 12, 0xFF000000, 256}, {7, 5, 2, 1, 3, 2, 8, 5, 0x40FFFFFF, 256},
    {8, 2, 16, 3, 0, 0, 24, 12, 0xFF102030, 1},    {9, 6, 10, 4, 0, 0, 24, 12, 0xFFFFFFFF, 300},
    {13, 4, 20, 0, 0, 0, 24, 12, 0x00000000, 256}, {17, 7, 3, 3, 4, 0, 23, 12, 0xC0C0C0C0, 200},
    {23, 9, 0, 2, 0, 0, 24, 12, 0xFFFF8000, 256},  {6, 3, 30, 2, 0, 0, 24, 12, 0xFFFFFFFF, 256},
};

TEST(CoverageBlend, EveryMaskWidthAndClipMatchesSourceOverPixelByPixel) {
    constexpr int W = 24, H = 12;
    std::mt19937 rng(11);
    for (const TCase& c : kCases) {
        for (int trial = 0; trial < 8; ++trial) {
            std::vector<uint8_t> mask(size_t(c.MaskW) * size_t(c.MaskH));
            // Runs of zero and full coverage between partial ones, as glyphs have.
            for (auto& m : mask) {
                const uint32_t r = rng() % 4;
                m = uint8_t(r == 0 ? 0 : r == 1 ? 255 : rng() & 0xFF);
            }
            std::vector<uint32_t> pixels(W * H);
            for (auto& p : pixels) p = trial % 2 ? rng() : 0xFF000000u | (rng() & 0xFFFFFF);
            const std::vector<uint32_t> before = pixels;
            TPixelTarget t{reinterpret_cast<uint8_t*>(pixels.data()), W * 4, c.ClipL, c.ClipT, c.ClipR, c.ClipB};
            fontcache::BlendMask(t, mask.data(), c.MaskW, c.MaskW, c.MaskH, c.X, c.Y, c.Color, c.Opacity);
            const int opacity = std::min(c.Opacity, 256);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const bool inside = x >= c.X && x < c.X + c.MaskW && y >= c.Y && y < c.Y + c.MaskH &&
                                        x >= c.ClipL && x < c.ClipR && y >= c.ClipT && y < c.ClipB;
                    const uint32_t d = before[size_t(y) * W + x];
                    const uint32_t want =
                        inside ? ExpectedPixel(d, c.Color, mask[size_t(y - c.Y) * c.MaskW + (x - c.X)], opacity) : d;
                    ASSERT_EQ(pixels[size_t(y) * W + x], want)
                        << "mask " << c.MaskW << "x" << c.MaskH << " at " << x << "," << y << " trial " << trial;
                }
        }
    }
}

TEST(CoverageBlend, VectorAndPlainPathsGiveIdenticalPixelsForEveryCoverageAndColour) {
    // Every coverage value against random destinations and colours, through
    // both entry points, compared with each other.
    std::mt19937 rng(5);
    std::vector<uint8_t> mask(256);
    for (int i = 0; i < 256; ++i) mask[size_t(i)] = uint8_t(i);
    for (int trial = 0; trial < 64; ++trial) {
        std::vector<uint32_t> a(256), b;
        for (auto& p : a) p = rng();
        b = a;
        const uint32_t color = trial < 4 ? 0xFFFFFFFFu : rng();
        const int opacity = trial % 3 == 0 ? 256 : int(rng() % 257);
        TPixelTarget ta{reinterpret_cast<uint8_t*>(a.data()), 256 * 4, 0, 0, 256, 1};
        TPixelTarget tb{reinterpret_cast<uint8_t*>(b.data()), 256 * 4, 0, 0, 256, 1};
        fontcache::BlendMask(ta, mask.data(), 256, 256, 1, 0, 0, color, opacity);
        fontcache::BlendMaskPlain(tb, mask.data(), 256, 256, 1, 0, 0, color, opacity);
        ASSERT_EQ(a, b) << "colour " << std::hex << color << std::dec << " opacity " << opacity;
    }
}

} // namespace
