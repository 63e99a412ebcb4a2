// Gradient tables checked entry by entry against the algorithm computed
// independently here in double precision. Where the exact value lies within
// a hair of a rounding tie the float path may round either way; those
// entries (rare) only need to agree within one unit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/gradient_table.h"

namespace {

using Table = std::array<TGradientEntry, 256>;

double ShapeOf(double u, int i, int n, double step, int flags, double s) {
    if (s == 0) return u;
    if (flags & 2) {
        const double d = std::exp(4 * s * step);
        return (1 - std::pow(d, i)) / (1 - std::pow(d, n - 1));
    }
    if (s > 0) return u + (u * u * u - u) * s;
    const double v = 1 - u;
    return 1 - (v + (v * v * v - v) * -s);
}

// Exact (unrounded) entry values of a ramp of n entries.
std::vector<std::array<double, 4>> Ramp(int n, bool full, const int from[4], const int to[4], int flags, double s) {
    std::vector<std::array<double, 4>> out(n);
    const double step = full ? 1.0 / 255 : (n > 1 ? 1.0 / (n - 1) : 0);
    for (int i = 0; i < n; ++i) {
        double t = n > 1 ? ShapeOf(i * step, i, n, step, flags, s) : 0;
        if (flags & 1) t = std::pow(t * (2 - t), 2);
        for (int c = 0; c < 4; ++c) out[i][c] = from[c] * 128.0 + t * (to[c] - from[c]) * 128.0;
    }
    return out;
}

void Split(uint32_t p, int out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = (p >> (8 * c)) & 0xFF;
}

void ExpectEntries(const TGradientEntry* got, const std::vector<std::array<double, 4>>& want, int offset,
                   const char* what) {
    for (size_t i = 0; i < want.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const double exact = want[i][c];
            const double clamped = std::fmin(32767.0, std::fmax(-32768.0, std::nearbyint(exact)));
            const double frac = std::fabs(exact - std::floor(exact) - 0.5);
            const double slack = frac < 1e-3 ? 1.0 : 0.0;
            ASSERT_NEAR(got[offset + i][c], clamped, slack)
                << what << " entry " << offset + i << " channel " << c << " exact " << exact;
        }
}

struct RampCase {
    const char* name;
    uint32_t from, to;
    int flags;
    float shape;
};

TEST(GradientTable, FullTableFollowsShapeFlagsAndEaseEntryByEntry) {
    const RampCase cases[] = {
        {"linear", 0x00000000u, 0xFFFFFFFFu, 0, 0.0f},
        {"linear colour", 0x80102030u, 0xFF7F6050u, 0, 0.0f},
        {"positive shape", 0x00000000u, 0xFFC08040u, 0, 0.75f},
        {"negative shape", 0xFF000000u, 0x00FFFFFFu, 0, -0.5f},
        {"exponential", 0x00000000u, 0xFFFFFFFFu, 2, 1.5f},
        {"exponential negative", 0x10203040u, 0xF0E0D0C0u, 2, -2.0f},
        {"eased", 0x00000000u, 0xFFFFFFFFu, 1, 0.0f},
        {"eased exponential", 0x00000000u, 0xFFFFFFFFu, 3, 0.8f},
        {"from above to", 0xFFFFFFFFu, 0x00000000u, 0, 0.3f},
    };
    for (const auto& c : cases) {
        Table t{};
        BuildGradient(t.data(), c.from, c.to, c.flags, c.shape);
        int f[4], to[4];
        Split(c.from, f);
        Split(c.to, to);
        ExpectEntries(t.data(), Ramp(256, true, f, to, c.flags, c.shape), 0, c.name);
        if (!(c.flags & 1)) { // the ramp reaches both ends exactly
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_EQ(t[0][ch], f[ch] * 128) << c.name;
                EXPECT_EQ(t[255][ch], to[ch] * 128) << c.name;
            }
        }
    }
}

TEST(GradientTable, ExponentialLastEntryIsExactlyTheEndColour) {
    for (float s : {0.01f, 0.5f, 3.0f, -0.7f, -4.0f}) {
        Table t{};
        BuildGradient(t.data(), 0x00000000u, 0xFFFFFFFFu, 2, s);
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(t[255][ch], 255 * 128) << s;
    }
}

TEST(GradientTable, TwoPartSplitsAtTheMiddleColour) {
    const uint32_t from = 0xFF000000u, middle = 0xFF808080u, to = 0xFFFFFFFFu;
    for (int split : {128, 64, 200, 2}) {
        Table t{};
        BuildGradient2(t.data(), from, middle, to, split, 0, 0.5f, -0.25f);
        int f[4], m[4], e[4];
        Split(from, f);
        Split(middle, m);
        Split(to, e);
        ExpectEntries(t.data(), Ramp(split, false, f, m, 0, 0.5), 0, "first part");
        ExpectEntries(t.data(), Ramp(256 - split, false, m, e, 0, -0.25), split, "second part");
        EXPECT_EQ(t[split - 1][0], 0x80 * 128); // first part ends on Middle
        EXPECT_EQ(t[split][0], 0x80 * 128);     // second part starts there
    }
}

TEST(GradientTable, OneEntryPartIsConstantNotADivisionByZero) {
    Table t{};
    BuildGradient2(t.data(), 0xFF102030u, 0xFF405060u, 0xFF708090u, 1, 2, 1.0f, 1.0f);
    EXPECT_EQ(t[0][0], 0x30 * 128);
    EXPECT_EQ(t[0][2], 0x10 * 128);
    EXPECT_EQ(t[1][0], 0x60 * 128);
    EXPECT_EQ(t[255][0], 0x90 * 128);
}

TEST(GradientTable, SplitOutsideTheTableIsClampedAndWritesNothingPast) {
    // A guard entry after the table catches any write past its end.
    std::array<TGradientEntry, 257> t{};
    for (int c = 0; c < 4; ++c) t[256][c] = 0x1234;
    BuildGradient2(t.data(), 0, 0xFFFFFFFFu, 0, 1000, 0, 0.0f, 0.0f);
    EXPECT_EQ(t[256][0], 0x1234);
    EXPECT_EQ(t[255][3], 255 * 128); // the whole table is the first part
    BuildGradient2(t.data(), 0, 0xFFFFFFFFu, 0xFF000000u, -5, 0, 0.0f, 0.0f);
    EXPECT_EQ(t[256][0], 0x1234);
    EXPECT_EQ(t[0][3], 255 * 128); // the whole table is the second part
    EXPECT_EQ(t[255][0], 0);
}

TEST(GradientTable, BrightnessRampMovesColourNotAlphaAndSaturates) {
    const uint32_t colour = 0x80F01008u; // a 0x80, r 0xF0, g 0x10, b 0x08
    Table t{};
    BuildBrightnessGradient(t.data(), colour, 0, 0.0f, 300, -100);
    int f[4], to[4];
    Split(colour, f);
    Split(colour, to);
    for (int c = 0; c < 3; ++c) {
        to[c] = f[c] + 300;
        f[c] -= 100;
    }
    ExpectEntries(t.data(), Ramp(256, true, f, to, 0, 0), 0, "brightness");
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i][3], 0x80 * 128);
    EXPECT_EQ(t[255][2], 32767); // (0xF0 + 300) * 128 saturates
    EXPECT_EQ(t[0][0], (8 - 100) * 128);
}

TEST(GradientTable, BrightnessFromFillsEntriesBeforeStartWithTheStartEntry) {
    const uint32_t colour = 0xFF404040u;
    for (int start : {0, 1, 100, 254, 255}) {
        Table t{};
        BuildBrightnessGradientFrom(t.data(), colour, start, 1.25f, 60, -20);
        int f[4], to[4];
        Split(colour, f);
        Split(colour, to);
        for (int c = 0; c < 3; ++c) {
            to[c] = f[c] + 60;
            f[c] -= 20;
        }
        ExpectEntries(t.data(), Ramp(256 - start, false, f, to, 2, 1.25), start, "from start");
        for (int i = 0; i < start; ++i) EXPECT_EQ(std::memcmp(t[i], t[start], sizeof t[i]), 0) << i;
    }
}

TEST(GradientTable, StartBeyondTheTableIsClamped) {
    std::array<TGradientEntry, 257> t{};
    for (int c = 0; c < 4; ++c) t[256][c] = 0x4321;
    BuildBrightnessGradientFrom(t.data(), 0xFF808080u, 400, 0.0f, 10, -10);
    EXPECT_EQ(t[256][0], 0x4321);
    EXPECT_EQ(t[0][0], (0x80 - 10) * 128); // a single entry: the low end everywhere
    EXPECT_EQ(t[255][0], (0x80 - 10) * 128);
}

} // namespace
