// Box, bordered box, general-kernel and Gaussian filters against direct
// sums computed here in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image_fixture.h"

using image_test::Image;

namespace {

// A region of w x h pixels with `b` real pixels of border around it.
struct Bordered {
    Image img;
    int b;
    Bordered(int w, int h, int n, int border, uint32_t seed) : img(w + 2 * border, h + 2 * border, n), b(border) {
        img.fill(seed);
    }
    Ipp8u* roi() { return &img.at(b, b, 0); }
    int px(int x, int y, int c) { return img.at(x + b, y + b, c); } // region coordinates
};

int NearestEven(double v) { return int(std::nearbyint(v)); }

TEST(ImageFilterBox, WindowMeanAroundTheAnchorInAndOutOfPlace) {
    struct Mask {
        IppiSize size;
        IppiPoint anchor;
    } masks[] = {{{3, 3}, {1, 1}}, {{2, 3}, {0, 2}}, {{5, 1}, {4, 0}}, {{1, 1}, {0, 0}}, {{4, 4}, {1, 2}}};
    for (int n : {1, 3, 4})
        for (const Mask& m : masks)
            for (bool inPlace : {true, false}) {
                if (n == 1 && !inPlace) continue; // no out-of-place one-channel form
                SCOPED_TRACE("n " + std::to_string(n) + " mask " + std::to_string(m.size.width) + "x" +
                             std::to_string(m.size.height) + (inPlace ? " in place" : ""));
                const int w = 9, h = 6;
                Bordered src(w, h, n, 4, 17);
                Bordered orig = src;
                Image dst(w, h, n);
                IppStatus st;
                if (inPlace) {
                    auto f = n == 1 ? ippiFilterBox_8u_C1IR : (n == 3 ? ippiFilterBox_8u_C3IR : ippiFilterBox_8u_C4IR);
                    st = f(src.roi(), src.img.step, {w, h}, m.size, m.anchor);
                } else {
                    auto f = n == 3 ? ippiFilterBox_8u_C3R : ippiFilterBox_8u_C4R;
                    st = f(src.roi(), src.img.step, dst.data(), dst.step, {w, h}, m.size, m.anchor);
                }
                ASSERT_EQ(ippStsNoErr, st);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < n; ++c) {
                            double sum = 0;
                            for (int j = 0; j < m.size.height; ++j)
                                for (int i = 0; i < m.size.width; ++i)
                                    sum += orig.px(x - m.anchor.x + i, y - m.anchor.y + j, c);
                            int want = NearestEven(sum / (m.size.width * m.size.height));
                            int got = inPlace ? src.px(x, y, c) : dst.at(x, y, c);
                            ASSERT_EQ(want, got) << x << "," << y << " ch " << c;
                        }
                if (inPlace) { // the border around the region is left alone
                    for (int y = -4; y < h + 4; ++y)
                        for (int x = -4; x < w + 4; ++x) {
                            if (x >= 0 && y >= 0 && x < w && y < h) continue;
                            for (int c = 0; c < n; ++c) ASSERT_EQ(orig.px(x, y, c), src.px(x, y, c));
                        }
                } else {
                    EXPECT_TRUE(dst.guardsIntact());
                }
            }
}

TEST(ImageFilterBox, BadMaskAnchorAndArguments) {
    Bordered src(4, 4, 3, 2, 1);
    auto f = ippiFilterBox_8u_C3IR;
    EXPECT_EQ(ippStsMaskSizeErr, f(src.roi(), src.img.step, {4, 4}, {0, 3}, {0, 0}));
    EXPECT_EQ(ippStsAnchorErr, f(src.roi(), src.img.step, {4, 4}, {3, 3}, {3, 0}));
    EXPECT_EQ(ippStsAnchorErr, f(src.roi(), src.img.step, {4, 4}, {3, 3}, {0, -1}));
    EXPECT_EQ(ippStsNullPtrErr, f(nullptr, src.img.step, {4, 4}, {3, 3}, {1, 1}));
    EXPECT_EQ(ippStsSizeErr, f(src.roi(), src.img.step, {0, 4}, {3, 3}, {1, 1}));
    EXPECT_EQ(ippStsStepErr, f(src.roi(), 11, {4, 4}, {3, 3}, {1, 1}));
    Image dst(4, 4, 4);
    EXPECT_EQ(ippStsNullPtrErr,
              ippiFilterBox_8u_C4R(src.roi(), src.img.step, nullptr, dst.step, {4, 4}, {3, 3}, {1, 1}));
}

// Independent border rules, written from their definitions.
int Mapped(int v, int size, IppiBorderType kind) {
    while (v < 0 || v >= size) {
        switch (kind) {
        case ippBorderRepl: v = v < 0 ? 0 : size - 1; break;
        case ippBorderWrap: v = v < 0 ? v + size : v - size; break;
        case ippBorderMirror: v = v < 0 ? -v : 2 * (size - 1) - v; break;
        case ippBorderMirrorR: v = v < 0 ? -v - 1 : 2 * size - 1 - v; break;
        default: return -1;
        }
    }
    return v;
}

TEST(ImageFilterBoxBorder, EveryBorderKindAveragesTheRightPixels) {
    const IppiBorderType kinds[] = {ippBorderRepl, ippBorderWrap, ippBorderMirror, ippBorderMirrorR, ippBorderConst};
    for (int n : {1, 3, 4})
        for (IppiBorderType kind : kinds)
            for (IppiSize mask : {IppiSize{3, 3}, IppiSize{5, 3}, IppiSize{4, 2}}) {
                SCOPED_TRACE("n " + std::to_string(n) + " kind " + std::to_string(kind) + " mask " +
                             std::to_string(mask.width) + "x" + std::to_string(mask.height));
                const int w = 7, h = 5;
                Image src(w, h, n), dst(w, h, n);
                src.fill(23);
                int size = 0;
                ASSERT_EQ(ippStsNoErr, ippiFilterBoxBorderGetBufferSize({w, h}, mask, ipp8u, n, &size));
                std::vector<Ipp8u> buffer(static_cast<size_t>(size));
                const Ipp8u value[4] = {9, 99, 199, 250};
                auto f = n == 1 ? ippiFilterBoxBorder_8u_C1R
                                : (n == 3 ? ippiFilterBoxBorder_8u_C3R : ippiFilterBoxBorder_8u_C4R);
                ASSERT_EQ(ippStsNoErr,
                          f(src.data(), src.step, dst.data(), dst.step, {w, h}, mask, kind, value, buffer.data()));
                const int ax = (mask.width - 1) / 2, ay = (mask.height - 1) / 2;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < n; ++c) {
                            double sum = 0;
                            for (int j = 0; j < mask.height; ++j)
                                for (int i = 0; i < mask.width; ++i) {
                                    int sx = Mapped(x - ax + i, w, kind), sy = Mapped(y - ay + j, h, kind);
                                    sum += sx < 0 || sy < 0 ? value[c] : src.at(sx, sy, c);
                                }
                            ASSERT_EQ(NearestEven(sum / (mask.width * mask.height)), dst.at(x, y, c))
                                << x << "," << y << " ch " << c;
                        }
                EXPECT_TRUE(dst.guardsIntact());
            }
}

TEST(ImageFilterBoxBorder, InMemorySidesReadThePixelsThere) {
    // Left and top from memory, right and bottom replicated.
    Bordered src(6, 4, 1, 2, 31);
    Image dst(6, 4, 1);
    int size = 0;
    ASSERT_EQ(ippStsNoErr, ippiFilterBoxBorderGetBufferSize({6, 4}, {3, 3}, ipp8u, 1, &size));
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    auto border = IppiBorderType(ippBorderRepl | ippBorderInMemLeft | ippBorderInMemTop);
    ASSERT_EQ(ippStsNoErr, ippiFilterBoxBorder_8u_C1R(src.roi(), src.img.step, dst.data(), dst.step, {6, 4}, {3, 3},
                                                      border, nullptr, buffer.data()));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            double sum = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) sum += src.px(std::min(x + i, 5), std::min(y + j, 3), 0);
            ASSERT_EQ(NearestEven(sum / 9), dst.at(x, y, 0)) << x << "," << y;
        }
}

TEST(ImageFilterBoxBorder, InPlaceGivesTheSameResultAsOutOfPlace) {
    for (int n : {1, 4}) {
        Image src(9, 7, n), dst(9, 7, n);
        src.fill(71);
        Image inPlace = src;
        int size = 0;
        ASSERT_EQ(ippStsNoErr, ippiFilterBoxBorderGetBufferSize({9, 7}, {5, 3}, ipp8u, n, &size));
        std::vector<Ipp8u> buffer(static_cast<size_t>(size));
        auto f = n == 1 ? ippiFilterBoxBorder_8u_C1R : ippiFilterBoxBorder_8u_C4R;
        ASSERT_EQ(ippStsNoErr,
                  f(src.data(), src.step, dst.data(), dst.step, {9, 7}, {5, 3}, ippBorderRepl, nullptr, buffer.data()));
        ASSERT_EQ(ippStsNoErr, f(inPlace.data(), inPlace.step, inPlace.data(), inPlace.step, {9, 7}, {5, 3},
                                 ippBorderRepl, nullptr, buffer.data()));
        for (int y = 0; y < 7; ++y) EXPECT_EQ(0, memcmp(dst.row(y), inPlace.row(y), size_t(9 * n))) << "row " << y;
    }
}

TEST(ImageFilterBoxBorder, QueriesAndBadArguments) {
    int size = 0;
    EXPECT_EQ(ippStsNullPtrErr, ippiFilterBoxBorderGetBufferSize({4, 4}, {3, 3}, ipp8u, 1, nullptr));
    EXPECT_EQ(ippStsSizeErr, ippiFilterBoxBorderGetBufferSize({0, 4}, {3, 3}, ipp8u, 1, &size));
    EXPECT_EQ(ippStsMaskSizeErr, ippiFilterBoxBorderGetBufferSize({4, 4}, {3, 0}, ipp8u, 1, &size));
    EXPECT_EQ(ippStsDataTypeErr, ippiFilterBoxBorderGetBufferSize({4, 4}, {3, 3}, ipp32f, 1, &size));
    EXPECT_EQ(ippStsNumChannelsErr, ippiFilterBoxBorderGetBufferSize({4, 4}, {3, 3}, ipp8u, 2, &size));
    ASSERT_EQ(ippStsNoErr, ippiFilterBoxBorderGetBufferSize({4, 4}, {3, 3}, ipp8u, 4, &size));
    EXPECT_GT(size, 0);
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    Image src(4, 4, 4), dst(4, 4, 4);
    const Ipp8u v[4] = {};
    auto f = ippiFilterBoxBorder_8u_C4R;
    EXPECT_EQ(ippStsNullPtrErr,
              f(src.data(), src.step, dst.data(), dst.step, {4, 4}, {3, 3}, ippBorderRepl, v, nullptr));
    EXPECT_EQ(ippStsNullPtrErr,
              f(src.data(), src.step, dst.data(), dst.step, {4, 4}, {3, 3}, ippBorderConst, nullptr, buffer.data()));
    EXPECT_EQ(ippStsBorderErr,
              f(src.data(), src.step, dst.data(), dst.step, {4, 4}, {3, 3}, IppiBorderType(9), v, buffer.data()));
    EXPECT_EQ(ippStsMaskSizeErr,
              f(src.data(), src.step, dst.data(), dst.step, {4, 4}, {0, 3}, ippBorderRepl, v, buffer.data()));
    EXPECT_EQ(ippStsSizeErr,
              f(src.data(), src.step, dst.data(), dst.step, {4, -4}, {3, 3}, ippBorderRepl, v, buffer.data()));
}

// dst(x, y) = sum K[j][i] src(x + ax - i, y + ay - j), rounded, saturated.
double Convolve(Bordered& s, const std::vector<double>& k, IppiSize ks, IppiPoint a, int x, int y, int c) {
    double sum = 0;
    for (int j = 0; j < ks.height; ++j)
        for (int i = 0; i < ks.width; ++i) sum += k[size_t(j * ks.width + i)] * s.px(x + a.x - i, y + a.y - j, c);
    return sum;
}

TEST(ImageFilterKernel, IntegerKernelIsAConvolutionWithTheAnchorFromTheLowerRight) {
    // Hand case: kernel [1 2] with anchor (1, 0): dst(x) = 1 src(x + 1) + 2 src(x).
    Bordered s(3, 1, 4, 1, 0);
    const int row[5] = {0, 10, 20, 40, 80}; // x = -1 .. 3
    for (int x = -1; x <= 3; ++x)
        for (int c = 0; c < 4; ++c) s.img.at(x + 1, 1, c) = Ipp8u(row[x + 1] + c);
    Image d(3, 1, 4);
    const Ipp32s k[2] = {1, 2};
    ASSERT_EQ(ippStsNoErr, ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {3, 1}, k, {2, 1}, {1, 0}, 1));
    EXPECT_EQ(2 * 10 + 20, d.at(0, 0, 0));
    EXPECT_EQ(2 * 20 + 40, d.at(1, 0, 0));
    EXPECT_EQ(2 * 40 + 80, d.at(2, 0, 0));
    EXPECT_EQ(2 * 41 + 81, d.at(2, 0, 1));
}

TEST(ImageFilterKernel, AsymmetricKernelsDivisorsAndSaturation) {
    struct Case {
        std::vector<Ipp32s> k;
        IppiSize ks;
        IppiPoint anchor;
        int divisor;
    } cases[] = {{{1, 2, 3, 4, 5, 6}, {3, 2}, {1, 1}, 21},
                 {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, {3, 3}, {1, 1}, 1}, // negative sums clamp to 0
                 {{1, 1, 1, 1}, {2, 2}, {0, 0}, 4},
                 {{3, -1}, {1, 2}, {0, 1}, -2}}; // negative divisor
    for (const Case& k : cases) {
        Bordered s(8, 5, 4, 3, 77);
        Image d(8, 5, 4);
        ASSERT_EQ(ippStsNoErr, ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {8, 5}, k.k.data(), k.ks,
                                                 k.anchor, k.divisor));
        std::vector<double> kd(k.k.begin(), k.k.end());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 4; ++c) {
                    double v = std::nearbyint(Convolve(s, kd, k.ks, k.anchor, x, y, c) / k.divisor);
                    ASSERT_EQ(int(std::clamp(v, 0.0, 255.0)), d.at(x, y, c)) << x << "," << y;
                }
        EXPECT_TRUE(d.guardsIntact());
    }
    Bordered s(2, 2, 4, 1, 1);
    Image d(2, 2, 4);
    const Ipp32s k[4] = {1, 1, 1, 1};
    EXPECT_EQ(ippStsDivisorErr, ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {2, 2}, k, {2, 2}, {0, 0}, 0));
    EXPECT_EQ(ippStsNullPtrErr,
              ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {2, 2}, nullptr, {2, 2}, {0, 0}, 1));
    EXPECT_EQ(ippStsAnchorErr, ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {2, 2}, k, {2, 2}, {2, 0}, 1));
    EXPECT_EQ(ippStsSizeErr, ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {2, 2}, k, {0, 2}, {0, 0}, 1));
    EXPECT_EQ(ippStsSizeErr, ippiFilter_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {2, 0}, k, {2, 2}, {0, 0}, 1));
}

TEST(ImageFilterKernel, DestinationOverTheSourceGivesTheSameResult) {
    Bordered s(8, 5, 4, 2, 19), t = s;
    Image d(8, 5, 4);
    ASSERT_EQ(ippStsNoErr, ippiFilterGauss_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {8, 5}, ippMskSize5x5));
    ASSERT_EQ(ippStsNoErr, ippiFilterGauss_8u_C4R(t.roi(), t.img.step, t.roi(), t.img.step, {8, 5}, ippMskSize5x5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(d.at(x, y, c), t.px(x, y, c)) << x << "," << y;
    Bordered g(6, 3, 1, 1, 23), h = g;
    Image e(6, 3, 1);
    const Ipp32f k[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    int size = 0;
    ASSERT_EQ(ippStsNoErr, ippiFilterRoundGetBufSize32f_8u_C1R({2, 2}, 6, &size));
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    ASSERT_EQ(ippStsNoErr, ippiFilter_Round32f_8u_C1R(g.roi(), g.img.step, e.data(), e.step, {6, 3}, k, {2, 2}, {1, 1},
                                                      ippRndNear, buffer.data()));
    ASSERT_EQ(ippStsNoErr, ippiFilter_Round32f_8u_C1R(h.roi(), h.img.step, h.roi(), h.img.step, {6, 3}, k, {2, 2},
                                                      {1, 1}, ippRndNear, buffer.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(e.at(x, y, 0), h.px(x, y, 0)) << x << "," << y;
}

TEST(ImageFilterGauss, PublishedMasksThreeAndFive) {
    const std::vector<double> g3 = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    const std::vector<double> g5 = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                                    52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};
    for (IppiMaskSize m : {ippMskSize3x3, ippMskSize5x5}) {
        const bool five = m == ippMskSize5x5;
        Bordered s(10, 6, 4, 2, 5);
        Image d(10, 6, 4);
        ASSERT_EQ(ippStsNoErr, ippiFilterGauss_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {10, 6}, m));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x)
                for (int c = 0; c < 4; ++c) {
                    double sum = five ? Convolve(s, g5, {5, 5}, {2, 2}, x, y, c) / 571
                                      : Convolve(s, g3, {3, 3}, {1, 1}, x, y, c) / 16;
                    ASSERT_EQ(NearestEven(sum), d.at(x, y, c));
                }
        EXPECT_TRUE(d.guardsIntact());
    }
    Bordered s(2, 2, 4, 1, 1);
    Image d(2, 2, 4);
    EXPECT_EQ(ippStsMaskSizeErr, ippiFilterGauss_8u_C4R(s.roi(), s.img.step, d.data(), d.step, {2, 2}, ippMskSize3x1));
    EXPECT_EQ(ippStsNullPtrErr, ippiFilterGauss_8u_C4R(nullptr, s.img.step, d.data(), d.step, {2, 2}, ippMskSize3x3));
}

TEST(ImageFilterRound, RoundingModesOnExactHalves) {
    // [0.5 0.5] with anchor (1, 0): dst(x) = (src(x) + src(x + 1)) / 2.
    Bordered s(3, 1, 1, 1, 0);
    const Ipp8u row[5] = {0, 1, 2, 3, 3}; // x = -1 .. 3: halves 1.5, 2.5, 3
    for (int x = 0; x < 5; ++x) s.img.at(x, 1, 0) = row[x];
    const Ipp32f k[2] = {0.5f, 0.5f};
    int size = 0;
    ASSERT_EQ(ippStsNoErr, ippiFilterRoundGetBufSize32f_8u_C1R({2, 1}, 3, &size));
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    struct Mode {
        IppRoundMode mode;
        int want[3];
    } modes[] = {{ippRndZero, {1, 2, 3}}, {ippRndNear, {2, 2, 3}}, {ippRndFinancial, {2, 3, 3}}};
    for (const Mode& m : modes) {
        Image d(3, 1, 1);
        ASSERT_EQ(ippStsNoErr, ippiFilter_Round32f_8u_C1R(s.roi(), s.img.step, d.data(), d.step, {3, 1}, k, {2, 1},
                                                          {1, 0}, m.mode, buffer.data()));
        for (int x = 0; x < 3; ++x) EXPECT_EQ(m.want[x], d.at(x, 0, 0)) << "mode " << m.mode << " x " << x;
    }
    Image d(3, 1, 1);
    EXPECT_EQ(ippStsNullPtrErr, ippiFilter_Round32f_8u_C1R(s.roi(), s.img.step, d.data(), d.step, {3, 1}, k, {2, 1},
                                                           {1, 0}, ippRndNear, nullptr));
    EXPECT_EQ(ippStsAnchorErr, ippiFilter_Round32f_8u_C1R(s.roi(), s.img.step, d.data(), d.step, {3, 1}, k, {2, 1},
                                                          {0, 1}, ippRndNear, buffer.data()));
    EXPECT_EQ(ippStsNullPtrErr, ippiFilterRoundGetBufSize32f_8u_C1R({2, 1}, 3, nullptr));
    EXPECT_EQ(ippStsSizeErr, ippiFilterRoundGetBufSize32f_8u_C1R({0, 1}, 3, &size));
    EXPECT_EQ(ippStsSizeErr, ippiFilterRoundGetBufSize32f_8u_C1R({2, 1}, 0, &size));
}

} // namespace
