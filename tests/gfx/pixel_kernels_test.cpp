// Row kernels against independent per-channel arithmetic, for both the
// reference and the fast implementation, over widths that leave every tail
// length and rows with padding between them.
#include "gfx/pixel_kernels.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace gfx {
// Test names and messages show the kernel set by name, not by address.
void PrintTo(const PixelKernels* k, std::ostream* os) { *os << k->Name; }
} // namespace gfx

namespace {

using gfx::BytePattern;
using gfx::PixelKernels;

// A block of rows with padding after each, filled with random bytes.
struct Block {
    int Width, Rows, Bpp;
    ptrdiff_t Stride;
    std::vector<uint8_t> Bytes;
    Block(int w, int rows, int bpp, uint32_t seed) : Width(w), Rows(rows), Bpp(bpp) {
        Stride = w * bpp + 12;
        Bytes.resize(size_t(Stride * rows));
        std::mt19937 rng(seed);
        for (auto& b : Bytes) b = uint8_t(rng());
    }
    uint8_t* Data() { return Bytes.data(); }
    uint8_t& At(int x, int y, int c) { return Bytes[size_t(y * Stride + x * Bpp + c)]; }
    int RowBytes() const { return Width * Bpp; }
};

// Random premultiplied pixels, with runs of opaque and of zero pixels so the
// fast path's shortcuts are taken as well as its general case.
void MakePremultiplied(Block& b, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < b.Rows; ++y)
        for (int x = 0; x < b.Width; ++x) {
            int kind = (x / 8 + y) % 4;
            int a = kind == 0 ? 255 : kind == 1 ? 0 : int(rng() % 256);
            b.At(x, y, 3) = uint8_t(a);
            for (int c = 0; c < 3; ++c) b.At(x, y, c) = uint8_t(a ? rng() % (a + 1) : 0);
        }
}

class KernelTest : public ::testing::TestWithParam<const PixelKernels*> {
protected:
    const PixelKernels& K() { return *GetParam(); }
};

const int kWidths[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 33, 47, 64, 97};

// Applies a byte kernel over a block and checks every byte against `expect`
// (old byte, pattern byte, weight) and the padding against the old bytes.
template <class Run, class Expect> void CheckBytes(int bpp, const BytePattern& p, Run run, Expect expect) {
    for (int w : kWidths) {
        Block b(w, 3, bpp, 1234u + w);
        Block before = b;
        run(b);
        for (int y = 0; y < b.Rows; ++y)
            for (int i = 0; i < int(b.Stride); ++i) {
                uint8_t old = before.Bytes[size_t(y * b.Stride + i)];
                uint8_t got = b.Bytes[size_t(y * b.Stride + i)];
                if (i >= b.RowBytes()) {
                    ASSERT_EQ(got, old) << "padding changed, width " << w;
                    continue;
                }
                int k = i % gfx::kPatternBytes;
                ASSERT_EQ(int(got), expect(old, p.Value[k], p.Weight[k]))
                    << "width " << w << " row " << y << " byte " << i;
            }
    }
}

// A pattern of varied bytes and weights, of the given period.
BytePattern VariedPattern(int period, uint32_t seed) {
    BytePattern p;
    std::mt19937 rng(seed);
    for (int i = 0; i < period; ++i) {
        p.Value[i] = uint8_t(rng());
        p.Weight[i] = uint16_t(rng() % 257);
    }
    p.Weight[0] = 256;
    p.Weight[1] = 0;
    for (int i = period; i < gfx::kPatternBytes; ++i) {
        p.Value[i] = p.Value[i % period];
        p.Weight[i] = p.Weight[i % period];
    }
    p.Period = period;
    p.UniformPixelBytes = 0;
    return p;
}

TEST_P(KernelTest, ByteKernelsFollowTheirRulesAtEveryTailLength) {
    std::vector<std::pair<int, BytePattern>> patterns;
    patterns.push_back({4, VariedPattern(16, 93)});
    patterns.push_back({3, VariedPattern(48, 125)});
    for (int weight : {77, 256}) {
        BytePattern u;
        gfx::MakePixelPattern(u, 0x80C01040u, 4, weight);
        patterns.push_back({4, u});
        gfx::MakePixelPattern(u, 0x00C01040u, 3, weight);
        patterns.push_back({3, u});
    }
    for (auto& entry : patterns) {
        const int bpp = entry.first;
        const BytePattern& p = entry.second;
        CheckBytes(
            bpp, p, [&](Block& b) { K().SetBytes(b.Data(), b.Stride, b.RowBytes(), b.Rows, p); },
            [](int, int v, int) { return v; });
        CheckBytes(
            bpp, p, [&](Block& b) { K().LerpBytes(b.Data(), b.Stride, b.RowBytes(), b.Rows, p); },
            [](int d, int v, int w) { return (v * w + d * (256 - w)) / 256; });
        CheckBytes(
            bpp, p, [&](Block& b) { K().AddBytes(b.Data(), b.Stride, b.RowBytes(), b.Rows, p); },
            [](int d, int v, int) { return d + v > 255 ? 255 : d + v; });
        CheckBytes(
            bpp, p, [&](Block& b) { K().SubBytes(b.Data(), b.Stride, b.RowBytes(), b.Rows, p); },
            [](int d, int v, int) { return d - v < 0 ? 0 : d - v; });
        for (int keep : {0, 1, 128, 255, 256})
            CheckBytes(
                bpp, p, [&](Block& b) { K().ScaleAddBytes(b.Data(), b.Stride, b.RowBytes(), b.Rows, keep, p); },
                [keep](int d, int v, int) {
                    int r = d * keep / 256 + v;
                    return r > 255 ? 255 : r;
                });
    }
}

TEST_P(KernelTest, ScaleBytesSaturatesForLargeFactors) {
    BytePattern unused = VariedPattern(16, 1);
    for (int k : {0, 1, 100, 256, 257, 300, 65280, 65281, 1 << 20, 2147483647})
        CheckBytes(
            4, unused, [&](Block& b) { K().ScaleBytes(b.Data(), b.Stride, b.RowBytes(), b.Rows, k); },
            [k](int d, int, int) {
                double r = std::floor(double(d) * k / 256.0);
                return r > 255 ? 255 : int(r);
            });
}

// Expected over: per channel, alpha included, in 64-bit integers.
int Over(int s, int sa, int d) {
    int r = s + (d + 1) * (255 - sa) / 256;
    return r > 255 ? 255 : r;
}

template <class Run, class Expect> void CheckBlend(Run run, Expect expect) {
    for (int w : kWidths) {
        Block src(w, 3, 4, 10u + w), dst(w, 3, 4, 20u + w);
        MakePremultiplied(src, 30u + w);
        MakePremultiplied(dst, 40u + w);
        Block before = dst;
        run(dst, src);
        for (int y = 0; y < dst.Rows; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(int(dst.At(x, y, c)), expect(src.At(x, y, c), src.At(x, y, 3), before.At(x, y, c)))
                        << "width " << w << " x " << x << " y " << y << " channel " << c;
    }
}

TEST_P(KernelTest, OverAtFullOpacity) {
    CheckBlend([&](Block& d, Block& s) { K().Over32(d.Data(), d.Stride, s.Data(), s.Stride, d.Width, d.Rows); }, Over);
}

TEST_P(KernelTest, OverWithOpacityScalesSourceAndItsAlphaFirst) {
    for (int a : {1, 100, 128, 255})
        CheckBlend(
            [&](Block& d, Block& s) { K().OverOpacity32(d.Data(), d.Stride, s.Data(), s.Stride, d.Width, d.Rows, a); },
            [a](int s, int sa, int d) { return Over(s * a / 256, sa * a / 256, d); });
}

TEST_P(KernelTest, CrossFadeFloorsTowardsMinusInfinityAndClamps) {
    for (int w : {1, 77, 128, 255, 256, 300, 1000})
        CheckBlend(
            [&](Block& d, Block& s) { K().CrossFade32(d.Data(), d.Stride, s.Data(), s.Stride, d.Width, d.Rows, w); },
            [w](int s, int, int d) {
                int r = d + int(std::floor((s - d) * double(w) / 256.0));
                return r < 0 ? 0 : r > 255 ? 255 : r;
            });
}

TEST_P(KernelTest, OverOfOpaqueSourceReplacesAndOfZeroSourceKeepsDestination) {
    Block d(256, 1, 4, 5), s(256, 1, 4, 6);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 4; ++c) {
            d.At(x, 0, c) = uint8_t(x);
            s.At(x, 0, c) = 0;
        }
    K().Over32(d.Data(), d.Stride, s.Data(), s.Stride, 256, 1);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(d.At(x, 0, 1), x);
    for (int x = 0; x < 256; ++x) s.At(x, 0, 3) = 255, s.At(x, 0, 0) = uint8_t(255 - x);
    K().Over32(d.Data(), d.Stride, s.Data(), s.Stride, 256, 1);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(d.At(x, 0, 0), 255 - x);
}

// Every (channel, alpha) pair, laid out as pixels of one row.
Block AllPairs() {
    Block b(256 * 256, 1, 4, 1);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            int x = a * 256 + c;
            b.At(x, 0, 0) = uint8_t(c);
            b.At(x, 0, 1) = uint8_t(255 - c);
            b.At(x, 0, 2) = uint8_t(c / 2);
            b.At(x, 0, 3) = uint8_t(a);
        }
    return b;
}

TEST_P(KernelTest, PremultiplyRoundsToNearestForEveryPair) {
    Block b = AllPairs(), before = b;
    K().Premultiply32(b.Data(), b.Stride, b.Width, 1);
    for (int x = 0; x < b.Width; ++x) {
        int a = before.At(x, 0, 3);
        ASSERT_EQ(b.At(x, 0, 3), a);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(int(b.At(x, 0, c)), int(std::lround(before.At(x, 0, c) * a / 255.0)))
                << "channel value " << int(before.At(x, 0, c)) << " alpha " << a;
    }
}

TEST_P(KernelTest, UnpremultiplyDividesAlphaOneTo254AndLeavesTheRest) {
    Block b = AllPairs(), before = b;
    K().Unpremultiply32(b.Data(), b.Stride, b.Width, 1);
    for (int x = 0; x < b.Width; ++x) {
        int a = before.At(x, 0, 3);
        for (int c = 0; c < 4; ++c) {
            int old = before.At(x, 0, c);
            int want = (c == 3 || a == 0 || a == 255) ? old : std::min(255, old * 255 / a);
            ASSERT_EQ(int(b.At(x, 0, c)), want) << "value " << old << " alpha " << a;
        }
    }
}

TEST_P(KernelTest, UnpremultiplyOfHalfAlphaGreys) {
    uint32_t px[2] = {0x80404040u, 0x80FFFFFFu};
    K().Unpremultiply32(reinterpret_cast<uint8_t*>(px), 8, 2, 1);
    EXPECT_EQ(px[0], 0x807F7F7Fu);
    EXPECT_EQ(px[1], 0x80FFFFFFu);
}

TEST_P(KernelTest, LerpOfOpaqueRedAtHalfOverZero) {
    uint32_t px[5] = {};
    BytePattern p;
    gfx::MakePixelPattern(p, 0xFF0000FFu, 4, 128);
    K().LerpBytes(reinterpret_cast<uint8_t*>(px), 20, 20, 1, p);
    for (uint32_t v : px) EXPECT_EQ(v, 0x7F00007Fu);
}

// Round(x / 255) and round half to even of x / 2^s, straight from their definitions.
int Round255(int x) { return int(std::lround(x / 255.0)); }
int HalfEven(int x, int s) { return int(std::nearbyint(std::ldexp(double(x), -s))); }

TEST_P(KernelTest, MixBytesRoundsToNearestAndSaturatesAtEveryTailLength) {
    const int weights[][2] = {{0, 0}, {255, 0}, {200, 22}, {255, 255}, {1, 254}, {128, 127}};
    for (auto [wA, wB] : weights)
        for (int w : kWidths) {
            Block a(w, 3, 4, 7u + w), b(w, 3, 4, 99u + w), d(w, 3, 4, 5u);
            const Block before = d;
            K().MixBytes(d.Data(), d.Stride, a.Data(), a.Stride, b.Data(), b.Stride, d.RowBytes(), 3, wA, wB);
            for (int y = 0; y < 3; ++y)
                for (int i = 0; i < int(d.Stride); ++i) {
                    const size_t at = size_t(y * d.Stride + i);
                    const int want = i < d.RowBytes() ? std::min(255, Round255(a.Bytes[at] * wA + b.Bytes[at] * wB))
                                                      : before.Bytes[at];
                    ASSERT_EQ(int(d.Bytes[at]), want) << "weights " << wA << "/" << wB << " width " << w;
                }
        }
}

TEST_P(KernelTest, MixBytesInPlaceOverItsSecondSource) {
    Block a(33, 2, 4, 1), b(33, 2, 4, 2);
    const Block before = b;
    K().MixBytes(b.Data(), b.Stride, a.Data(), a.Stride, b.Data(), b.Stride, b.RowBytes(), 2, 64, 191);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < b.RowBytes(); ++i) {
            const size_t at = size_t(y * b.Stride + i);
            ASSERT_EQ(int(b.Bytes[at]), Round255(a.Bytes[at] * 64 + before.Bytes[at] * 191));
        }
}

TEST_P(KernelTest, MulShiftBytesRoundsHalfToEvenForEveryByteFactorAndShift) {
    std::vector<uint8_t> all(256 + 13), row(all.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i);
    for (int shift = 0; shift <= 8; ++shift)
        for (int k = 0; k < 256; ++k) {
            row = all;
            K().MulShiftBytes(row.data(), 0, int(row.size()), 1, k, shift);
            for (size_t i = 0; i < row.size(); ++i)
                ASSERT_EQ(int(row[i]), std::min(255, HalfEven(all[i] * k, shift)))
                    << "byte " << int(all[i]) << " k " << k << " shift " << shift;
        }
}

TEST_P(KernelTest, SlideColumnsAddsAndSubtractsEveryByte) {
    for (int n : {1, 15, 16, 17, 64, 99}) {
        Block b(n, 1, 1, 3u + n);
        std::vector<uint32_t> col(size_t(n) + 1, 1000);
        K().SlideColumns(col.data(), b.Data(), n, true);
        for (int i = 0; i < n; ++i) ASSERT_EQ(col[size_t(i)], 1000u + b.At(i, 0, 0));
        K().SlideColumns(col.data(), b.Data(), n, false);
        K().SlideColumns(col.data(), b.Data(), n, false);
        for (int i = 0; i < n; ++i) ASSERT_EQ(col[size_t(i)], 1000u - b.At(i, 0, 0));
        EXPECT_EQ(col[size_t(n)], 1000u) << "slack entry written";
    }
}

TEST_P(KernelTest, BoxRowIsTheWindowMeanRoundedHalfToEven) {
    std::mt19937 rng(77);
    for (int nch : {3, 4})
        for (int maskW : {1, 2, 3, 8})
            for (uint32_t rows : {1u, 2u, 5u})
                for (int outW : {1, 2, 7, 40}) {
                    const uint32_t count = uint32_t(maskW) * rows;
                    std::vector<uint32_t> col(size_t(outW + maskW - 1) * nch + 1);
                    // Even counts give exact ties in about 1 window of count.
                    for (auto& c : col) c = rng() % (255 * rows + 1);
                    std::vector<uint8_t> d(size_t(outW) * nch + 8, 0xEE);
                    K().BoxRow(d.data(), nch, col.data(), outW, nch, maskW, count);
                    for (int x = 0; x < outW; ++x)
                        for (int c = 0; c < nch; ++c) {
                            uint64_t sum = 0;
                            for (int i = 0; i < maskW; ++i) sum += col[size_t((x + i) * nch + c)];
                            const int want = std::min(255, int(std::nearbyint(double(sum) / count)));
                            ASSERT_EQ(int(d[size_t(x * nch + c)]), want)
                                << "nch " << nch << " mask " << maskW << "x" << rows << " x " << x;
                        }
                    ASSERT_EQ(d[size_t(outW) * nch], 0xEE) << "wrote past the row";
                }
}

TEST_P(KernelTest, FadeOverScalesSourceAndItsAlphaByTheConstantAlpha) {
    for (int a : {0, 1, 100, 128, 254, 255})
        for (int w : kWidths) {
            Block s(w, 2, 4, 11u + w), d(w, 2, 4, 12u + w);
            MakePremultiplied(s, 13u + w);
            const Block before = d;
            K().FadeOver32(d.Data(), d.Stride, s.Data(), s.Stride, w, 2, a);
            for (int y = 0; y < 2; ++y)
                for (int i = 0; i < int(d.Stride); ++i) {
                    const size_t at = size_t(y * d.Stride + i);
                    int want = before.Bytes[at];
                    if (i < d.RowBytes()) {
                        const int keep = 255 - Round255(s.At(i / 4, y, 3) * a);
                        want = std::min(255, Round255(s.Bytes[at] * a) + Round255(before.Bytes[at] * keep));
                    }
                    ASSERT_EQ(int(d.Bytes[at]), want) << "alpha " << a << " width " << w << " byte " << i;
                }
        }
}

// Rows without padding between them are joined into one long row by the
// vector kernels; the bytes must be those of the reference row by row.
TEST_P(KernelTest, RowsWithoutPaddingGiveTheReferenceBytes) {
    const PixelKernels& ref = gfx::ReferenceKernels();
    for (int w : {1, 3, 5, 17, 40}) {
        const int rows = 7, n = w * 4;
        std::vector<uint8_t> a(size_t(n) * rows), b(a.size()), d(a.size());
        std::mt19937 rng(500u + w);
        for (auto* v : {&a, &b, &d})
            for (auto& x : *v) x = uint8_t(rng());
        auto e = d;
        K().MixBytes(d.data(), n, a.data(), n, b.data(), n, n, rows, 90, 140);
        ref.MixBytes(e.data(), n, a.data(), n, b.data(), n, n, rows, 90, 140);
        ASSERT_EQ(d, e) << "mix, width " << w;
        K().MulShiftBytes(d.data(), n, n, rows, 201, 7);
        ref.MulShiftBytes(e.data(), n, n, rows, 201, 7);
        ASSERT_EQ(d, e) << "multiply, width " << w;
        K().FadeOver32(d.data(), n, a.data(), n, w, rows, 77);
        ref.FadeOver32(e.data(), n, a.data(), n, w, rows, 77);
        ASSERT_EQ(d, e) << "fade, width " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KernelTest,
                         ::testing::Values(&gfx::ReferenceKernels(), &gfx::Sse2Kernels(), &gfx::FastKernels()),
                         [](const auto& info) {
                             return std::string(info.param->Name) + "_" + std::to_string(info.index);
                         });

TEST(Div255Round, ExactOverEveryProductOfTwoChannels) {
    for (uint32_t x = 0; x <= 255 * 255; ++x) ASSERT_EQ(Div255Round(x), uint32_t(std::lround(x / 255.0))) << x;
}

TEST(Kernels, PatternsRepeatWholePixels) {
    BytePattern p;
    gfx::MakePixelPattern(p, 0x00332211u, 3, 256);
    for (int i = 0; i < gfx::kPatternBytes; i += 3) {
        EXPECT_EQ(p.Value[i], 0x11);
        EXPECT_EQ(p.Value[i + 2], 0x33);
    }
    gfx::MakeChannelPattern(p, 0xAABBCCDDu, 4, 2, 200);
    for (int i = 0; i < gfx::kPatternBytes; ++i) EXPECT_EQ(p.Weight[i], i % 4 == 2 ? 200 : 0);
}

} // namespace

namespace {

// The operations must run the reference exactly when VELTO_REFERENCE=1, and
// the fastest set the processor has otherwise (this file runs both ways).
TEST(Kernels, EnvironmentChoosesTheReferenceOrTheFastestSet) {
    const char* v = std::getenv("VELTO_REFERENCE");
    const bool forced = v && std::string(v) == "1";
    EXPECT_EQ(&gfx::Kernels(), forced ? &gfx::ReferenceKernels() : &gfx::FastKernels());
}

} // namespace
