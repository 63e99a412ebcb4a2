// Resize entries on tiny images where the interpolation defines every value.
#include <gtest/gtest.h>

#include <vector>

#include "image_fixture.h"

using image_test::Image;
using image_test::kGuard;

namespace {

using SqrFn = IppStatus(VELTO_CALL*)(const Ipp8u*, IppiSize, int, IppiRect, Ipp8u*, int, IppiRect, double, double,
                                     double, double, int, Ipp8u*);

SqrFn SqrFor(int n) {
    return n == 1 ? ippiResizeSqrPixel_8u_C1R : (n == 3 ? ippiResizeSqrPixel_8u_C3R : ippiResizeSqrPixel_8u_C4R);
}

// Runs a square-pixel resize of the whole of `src` into the whole of `dst`.
IppStatus Sqr(Image& src, Image& dst, double xf, double yf, double xs, double ys, int interpolation,
              IppiRect dstRoi = {0, 0, 0, 0}, IppiRect srcRoi = {0, 0, 0, 0}) {
    if (dstRoi.width == 0) dstRoi = {0, 0, dst.w, dst.h};
    if (srcRoi.width == 0) srcRoi = {0, 0, src.w, src.h};
    int size = 0;
    EXPECT_EQ(ippStsNoErr, ippiResizeSqrPixelGetBufSize({dst.w, dst.h}, src.n, interpolation, &size));
    std::vector<Ipp8u> buffer(static_cast<size_t>(size));
    return SqrFor(src.n)(src.data(), {src.w, src.h}, src.step, srcRoi, dst.data(), dst.step, dstRoi, xf, yf, xs, ys,
                         interpolation, buffer.data());
}

TEST(ImageResizeSqrPixel, NearestDoublesEveryPixel) {
    for (int n : {1, 3, 4}) {
        Image src(3, 2, n), dst(6, 4, n);
        src.fill(3);
        ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 2, 2, 0, 0, IPPI_INTER_NN));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < n; ++c) ASSERT_EQ(src.at(x / 2, y / 2, c), dst.at(x, y, c)) << x << "," << y;
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST(ImageResizeSqrPixel, LinearDoublingOfTwoPixels) {
    // Centres of the doubled row fall at -0.25, 0.25, 0.75, 1.25 of the source.
    for (int n : {1, 3, 4}) {
        Image src(2, 1, n), dst(4, 2, n);
        for (int c = 0; c < n; ++c) src.at(0, 0, c) = Ipp8u(c), src.at(1, 0, c) = Ipp8u(100 + c);
        ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 2, 2, 0, 0, IPPI_INTER_LINEAR));
        const int want[4] = {0, 25, 75, 100};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < n; ++c) ASSERT_EQ(want[x] + c, dst.at(x, y, c)) << x << "," << y;
    }
}

// Linear halving samples between two columns and two rows: each pixel is
// the four samples' sum over 4, ties to even. Widths of every remainder of
// the vector groups, a source region inside a larger image, and a shifted
// halving (which must not take the halving shortcut) against the general
// formula.
TEST(ImageResizeSqrPixel, LinearHalvingIsTheRoundedMeanOfEachTwoByTwoBlock) {
    for (int n : {1, 3, 4})
        for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 13, 17}) {
            Image src(2 * w + 3, 6 + 1, n), dst(w, 3, n);
            src.fill(uint32_t(w * 7 + n));
            // A tie of each parity: blocks summing to 2 and to 6.
            src.at(0, 0, 0) = 1, src.at(1, 0, 0) = 0, src.at(0, 1, 0) = 0, src.at(1, 1, 0) = 1;
            src.at(0, 2, 0) = 1, src.at(1, 2, 0) = 2, src.at(0, 3, 0) = 2, src.at(1, 3, 0) = 1;
            // The region leaves columns and a row of the image outside.
            ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 0.5, 0.5, 0, 0, IPPI_INTER_LINEAR, {0, 0, 0, 0}, {0, 0, 2 * w, 6}));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < n; ++c) {
                        const int sx = 2 * x, sy = 2 * y;
                        const int sum = src.at(sx, sy, c) + src.at(sx + 1, sy, c) + src.at(sx, sy + 1, c) +
                                        src.at(sx + 1, sy + 1, c);
                        const int q = sum / 4, r = sum % 4;
                        const int want = r > 2 || (r == 2 && (q & 1)) ? q + 1 : q;
                        ASSERT_EQ(want, dst.at(x, y, c)) << n << " channels, width " << w << " at " << x << "," << y;
                    }
            EXPECT_TRUE(dst.guardsIntact());
        }
    // Shifted by a quarter pixel: weights 3/8 and 5/8 horizontally.
    Image src(8, 2, 4), dst(4, 1, 4);
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 4; ++c) src.at(x, 0, c) = src.at(x, 1, c) = Ipp8u(x * 16);
    ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 0.5, 0.5, 0.125, 0, IPPI_INTER_LINEAR));
    // x = 1 samples at (1.5 - 0.125) / 0.5 - 0.5 = 2.25: 16 x 2.25 = 36.
    EXPECT_EQ(36, dst.at(1, 0, 0));
}

TEST(ImageResizeSqrPixel, SuperSamplingHalvesByAveragingBlocks) {
    Image src(4, 2, 1), dst(2, 1, 1);
    const Ipp8u v[2][4] = {{10, 20, 0, 255}, {30, 40, 1, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.at(x, y, 0) = v[y][x];
    ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 0.5, 0.5, 0, 0, IPPI_INTER_SUPER));
    EXPECT_EQ(25, dst.at(0, 0, 0));  // (10 + 20 + 30 + 40) / 4
    EXPECT_EQ(128, dst.at(1, 0, 0)); // 511 / 4 = 127.75
    Image big(4, 4, 1);
    EXPECT_EQ(ippStsResizeFactorErr, Sqr(src, big, 1, 2, 0, 0, IPPI_INTER_SUPER));
}

TEST(ImageResizeSqrPixel, IdentityKeepsPixelsForInterpolatingKernels) {
    for (int kind : {int(IPPI_INTER_NN), int(IPPI_INTER_LINEAR), int(IPPI_INTER_CUBIC),
                     int(IPPI_INTER_CUBIC2P_CATMULLROM), int(IPPI_INTER_LANCZOS), int(IPPI_INTER_SUPER)}) {
        Image src(7, 5, 4), dst(7, 5, 4);
        src.fill(8);
        ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 1, 1, 0, 0, kind));
        for (int y = 0; y < 5; ++y) ASSERT_EQ(0, memcmp(src.row(y), dst.row(y), 28)) << "kind " << kind << " row " << y;
    }
    // The B-spline smooths, but keeps a constant image constant.
    Image flat(6, 4, 3), out(9, 6, 3);
    for (int y = 0; y < 4; ++y) memset(flat.row(y), 77, 18);
    ASSERT_EQ(ippStsNoErr, Sqr(flat, out, 1.5, 1.5, 0, 0, IPPI_INTER_CUBIC2P_BSPLINE));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 27; ++x) ASSERT_EQ(77, out.row(y)[x]);
}

TEST(ImageResizeSqrPixel, ShiftAndRegionsLimitWhatIsWritten) {
    Image src(4, 1, 1), dst(4, 1, 1);
    for (int x = 0; x < 4; ++x) src.at(x, 0, 0) = Ipp8u(10 * (x + 1));
    for (int x = 0; x < 4; ++x) dst.at(x, 0, 0) = kGuard;
    // Shifted one pixel right: pixel 0 has no source and stays as it was.
    ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 1, 1, 1, 0, IPPI_INTER_NN));
    EXPECT_EQ(kGuard, dst.at(0, 0, 0));
    EXPECT_EQ(10, dst.at(1, 0, 0));
    EXPECT_EQ(30, dst.at(3, 0, 0));
    // Destination region: only pixels 1..2.
    for (int x = 0; x < 4; ++x) dst.at(x, 0, 0) = kGuard;
    ASSERT_EQ(ippStsNoErr, Sqr(src, dst, 1, 1, 0, 0, IPPI_INTER_NN, {1, 0, 2, 1}));
    EXPECT_EQ(kGuard, dst.at(0, 0, 0));
    EXPECT_EQ(20, dst.at(1, 0, 0));
    EXPECT_EQ(30, dst.at(2, 0, 0));
    EXPECT_EQ(kGuard, dst.at(3, 0, 0));
    // Source region: pixel 2 alone, doubled; its taps repeat it.
    Image wide(2, 1, 1);
    ASSERT_EQ(ippStsNoErr, Sqr(src, wide, 2, 1, -4, 0, IPPI_INTER_LINEAR, {0, 0, 2, 1}, {2, 0, 1, 1}));
    EXPECT_EQ(30, wide.at(0, 0, 0));
    EXPECT_EQ(30, wide.at(1, 0, 0));
}

TEST(ImageResizeSqrPixel, BadArgumentsAndQueries) {
    Image src(4, 4, 4), dst(4, 4, 4);
    int size = 0;
    ASSERT_EQ(ippStsNoErr, ippiResizeSqrPixelGetBufSize({4, 4}, 4, IPPI_INTER_LINEAR, &size));
    int legacy = 0;
    ASSERT_EQ(ippStsNoErr, ippiResizeGetBufSize({0, 0, 4, 4}, {0, 0, 4, 4}, 4, IPPI_INTER_LINEAR, &legacy));
    EXPECT_GE(legacy, size);
    std::vector<Ipp8u> buf(static_cast<size_t>(size));
    auto f = ippiResizeSqrPixel_8u_C4R;
    const IppiRect r{0, 0, 4, 4};
    const IppiSize s{4, 4};
    EXPECT_EQ(ippStsNullPtrErr, f(nullptr, s, src.step, r, dst.data(), dst.step, r, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsNullPtrErr, f(src.data(), s, src.step, r, nullptr, dst.step, r, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsNullPtrErr, f(src.data(), s, src.step, r, dst.data(), dst.step, r, 1, 1, 0, 0, 1, nullptr));
    EXPECT_EQ(ippStsSizeErr, f(src.data(), {0, 4}, src.step, r, dst.data(), dst.step, r, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsSizeErr,
              f(src.data(), s, src.step, {0, 0, 0, 4}, dst.data(), dst.step, r, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsSizeErr,
              f(src.data(), s, src.step, r, dst.data(), dst.step, {0, 0, 4, -1}, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsStepErr, f(src.data(), s, 15, r, dst.data(), dst.step, r, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsResizeFactorErr, f(src.data(), s, src.step, r, dst.data(), dst.step, r, 0, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsResizeFactorErr,
              f(src.data(), s, src.step, r, dst.data(), dst.step, r, 1, -2, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsInterpolationErr,
              f(src.data(), s, src.step, r, dst.data(), dst.step, r, 1, 1, 0, 0, 3, buf.data()));
    EXPECT_EQ(ippStsWrongIntersectROI,
              f(src.data(), s, src.step, {5, 0, 2, 2}, dst.data(), dst.step, r, 1, 1, 0, 0, 1, buf.data()));
    EXPECT_EQ(ippStsNullPtrErr, ippiResizeSqrPixelGetBufSize({4, 4}, 4, IPPI_INTER_LINEAR, nullptr));
    EXPECT_EQ(ippStsSizeErr, ippiResizeSqrPixelGetBufSize({0, 4}, 4, IPPI_INTER_LINEAR, &size));
    EXPECT_EQ(ippStsNumChannelsErr, ippiResizeSqrPixelGetBufSize({4, 4}, 2, IPPI_INTER_LINEAR, &size));
    EXPECT_EQ(ippStsInterpolationErr, ippiResizeSqrPixelGetBufSize({4, 4}, 4, 3, &size));
    EXPECT_EQ(ippStsNullPtrErr, ippiResizeGetBufSize(r, r, 4, IPPI_INTER_LINEAR, nullptr));
    EXPECT_EQ(ippStsSizeErr, ippiResizeGetBufSize(r, {0, 0, 0, 1}, 4, IPPI_INTER_LINEAR, &size));
    EXPECT_EQ(ippStsNumChannelsErr, ippiResizeGetBufSize(r, r, 5, IPPI_INTER_LINEAR, &size));
}

TEST(ImageResize, PointPixelDoublingOfSevenGivesThirteen) {
    for (int n : {3, 4}) {
        Image src(7, 1, n), dst(14, 1, n);
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < n; ++c) src.at(x, 0, c) = Ipp8u(20 * x + c);
        for (int x = 0; x < 14 * n; ++x) dst.row(0)[x] = kGuard;
        auto f = n == 3 ? ippiResize_8u_C3R : ippiResize_8u_C4R;
        ASSERT_EQ(ippStsNoErr, f(src.data(), {7, 1}, src.step, {0, 0, 7, 1}, dst.data(), dst.step, {14, 1}, 2, 1,
                                 IPPI_INTER_LINEAR));
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < n; ++c) ASSERT_EQ(10 * x + c, dst.at(x, 0, c)) << x; // samples at x / 2
        for (int c = 0; c < n; ++c) EXPECT_EQ(kGuard, dst.at(13, 0, c));
        EXPECT_EQ(ippStsResizeFactorErr, f(src.data(), {7, 1}, src.step, {0, 0, 7, 1}, dst.data(), dst.step, {14, 1}, 0,
                                           1, IPPI_INTER_LINEAR));
        EXPECT_EQ(ippStsNullPtrErr,
                  f(src.data(), {7, 1}, src.step, {0, 0, 7, 1}, nullptr, dst.step, {14, 1}, 2, 1, IPPI_INTER_LINEAR));
    }
}

TEST(ImageResizeCenter, TheCentreStaysInPlace) {
    for (int n : {3, 4}) {
        Image src(3, 1, n), dst(5, 1, n);
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < n; ++c) src.at(x, 0, c) = Ipp8u(40 * x + c);
        for (int x = 0; x < 5 * n; ++x) dst.row(0)[x] = kGuard;
        auto f = n == 3 ? ippiResizeCenter_8u_C3R : ippiResizeCenter_8u_C4R;
        // x samples at (x - 1) / 2 + 1: 0.5, 1, 1.5, 2, then 2.5 is outside.
        ASSERT_EQ(ippStsNoErr, f(src.data(), {3, 1}, src.step, {0, 0, 3, 1}, dst.data(), dst.step, {5, 1}, 2, 1, 1, 0,
                                 IPPI_INTER_LINEAR));
        const int want[4] = {20, 40, 60, 80};
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < n; ++c) ASSERT_EQ(want[x] + c, dst.at(x, 0, c)) << x;
        for (int c = 0; c < n; ++c) EXPECT_EQ(kGuard, dst.at(4, 0, c));
        EXPECT_EQ(ippStsInterpolationErr,
                  f(src.data(), {3, 1}, src.step, {0, 0, 3, 1}, dst.data(), dst.step, {5, 1}, 2, 1, 1, 0, 0));
    }
}

} // namespace
