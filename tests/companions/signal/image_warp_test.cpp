// Warps, remap and rotation on tiny images where the mapping defines every
// value.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "image_fixture.h"

using image_test::Image;
using image_test::kGuard;

namespace {

// A source whose pixel (x, y) holds 10 x + y + 40 c (unique per pixel and channel).
Image Numbered(int w, int h, int n) {
    Image img(w, h, n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) img.at(x, y, c) = Ipp8u(10 * x + y + 40 * c);
    return img;
}

Image Blank(int w, int h, int n) {
    Image img(w, h, n);
    for (int y = 0; y < h; ++y) memset(img.row(y), kGuard, size_t(w) * n);
    return img;
}

// Checks every destination pixel against want(x, y) giving the source pixel
// (or {-1, -1}: left alone).
void ExpectPixels(Image& src, Image& dst, const std::function<std::pair<int, int>(int, int)>& want) {
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) {
            auto [sx, sy] = want(x, y);
            for (int c = 0; c < dst.n; ++c)
                ASSERT_EQ(sx < 0 ? kGuard : src.at(sx, sy, c), dst.at(x, y, c)) << x << "," << y << " ch " << c;
        }
    EXPECT_TRUE(dst.guardsIntact());
}

using AffineFn = IppStatus(VELTO_CALL*)(const Ipp8u*, IppiSize, int, IppiRect, Ipp8u*, int, IppiRect,
                                        const double[2][3], int);

TEST(ImageWarpAffine, TranslationAndScaling) {
    for (int n : {3, 4}) {
        AffineFn f = n == 3 ? ippiWarpAffine_8u_C3R : ippiWarpAffine_8u_C4R;
        Image src = Numbered(4, 3, n);
        {
            Image dst = Blank(4, 3, n);
            const double shift[2][3] = {{1, 0, 1}, {0, 1, 0}}; // one pixel right
            ASSERT_EQ(ippStsNoErr,
                      f(src.data(), {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step, {0, 0, 4, 3}, shift, 1));
            ExpectPixels(src, dst, [](int x, int y) { return x == 0 ? std::pair{-1, -1} : std::pair{x - 1, y}; });
        }
        {
            Image dst = Blank(7, 3, n);
            const double twice[2][3] = {{2, 0, 0}, {0, 1, 0}}; // x samples at x / 2
            ASSERT_EQ(ippStsNoErr,
                      f(src.data(), {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step, {0, 0, 7, 3}, twice, 2));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                    for (int c = 0; c < n; ++c) ASSERT_EQ(5 * x + y + 40 * c, dst.at(x, y, c)) << x;
        }
        Image dst = Blank(4, 3, n);
        const double singular[2][3] = {{1, 2, 0}, {2, 4, 0}};
        EXPECT_EQ(ippStsCoeffErr,
                  f(src.data(), {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step, {0, 0, 4, 3}, singular, 1));
        const double id[2][3] = {{1, 0, 0}, {0, 1, 0}};
        EXPECT_EQ(ippStsInterpolationErr, f(src.data(), {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step,
                                            {0, 0, 4, 3}, id, IPPI_INTER_SUPER));
        EXPECT_EQ(ippStsNullPtrErr,
                  f(src.data(), {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step, {0, 0, 4, 3}, nullptr, 1));
        EXPECT_EQ(ippStsNullPtrErr,
                  f(nullptr, {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step, {0, 0, 4, 3}, id, 1));
        EXPECT_EQ(ippStsSizeErr,
                  f(src.data(), {4, 3}, src.step, {0, 0, 4, 3}, dst.data(), dst.step, {0, 0, 0, 3}, id, 1));
        EXPECT_EQ(ippStsWrongIntersectROI,
                  f(src.data(), {4, 3}, src.step, {9, 9, 4, 3}, dst.data(), dst.step, {0, 0, 4, 3}, id, 1));
    }
}

using QuadFn = IppStatus(VELTO_CALL*)(const Ipp8u*, IppiSize, int, IppiRect, const double[4][2], Ipp8u*, int, IppiRect,
                                      const double[4][2], int);

struct QuadForm {
    const char* name;
    QuadFn c3, c4;
};
const QuadForm kQuads[] = {{"affine", ippiWarpAffineQuad_8u_C3R, ippiWarpAffineQuad_8u_C4R},
                           {"perspective", ippiWarpPerspectiveQuad_8u_C3R, ippiWarpPerspectiveQuad_8u_C4R},
                           {"bilinear", ippiWarpBilinearQuad_8u_C3R, ippiWarpBilinearQuad_8u_C4R}};

TEST(ImageWarpQuad, TranslatedSquareMovesThePixelsInsideOnly) {
    for (const QuadForm& q : kQuads)
        for (int n : {3, 4}) {
            SCOPED_TRACE(std::string(q.name) + " n " + std::to_string(n));
            Image src = Numbered(5, 5, n), dst = Blank(6, 6, n);
            const double sq[4][2] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
            const double dq[4][2] = {{2, 0}, {4, 0}, {4, 2}, {2, 2}}; // one right, one up
            ASSERT_EQ(ippStsNoErr, (n == 3 ? q.c3 : q.c4)(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, sq, dst.data(),
                                                          dst.step, {0, 0, 6, 6}, dq, IPPI_INTER_NN));
            ExpectPixels(src, dst, [](int x, int y) {
                return x >= 2 && x <= 4 && y <= 2 ? std::pair{x - 1, y + 1} : std::pair{-1, -1};
            });
        }
}

TEST(ImageWarpQuad, VerticesMapOntoVertices) {
    // A square onto a trapezoid: each destination vertex takes its source vertex.
    const double sq[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const double dq[4][2] = {{0, 0}, {4, 1}, {4, 3}, {0, 4}};
    for (int f = 1; f < 3; ++f) { // perspective and bilinear
        SCOPED_TRACE(kQuads[f].name);
        Image src = Numbered(5, 5, 4), dst = Blank(5, 5, 4);
        ASSERT_EQ(ippStsNoErr, kQuads[f].c4(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, sq, dst.data(), dst.step,
                                            {0, 0, 5, 5}, dq, IPPI_INTER_NN));
        const int pairs[4][4] = {{0, 0, 0, 0}, {4, 1, 4, 0}, {4, 3, 4, 4}, {0, 4, 0, 4}};
        for (auto& p : pairs)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(src.at(p[2], p[3], c), dst.at(p[0], p[1], c)) << p[0] << "," << p[1];
        EXPECT_EQ(kGuard, dst.at(4, 0, 0)); // outside the trapezoid
        EXPECT_EQ(kGuard, dst.at(4, 4, 0));
        EXPECT_TRUE(dst.guardsIntact());
    }
    // Bilinear: the middle of the right edge (4, 2) comes from (4, 2).
    Image src = Numbered(5, 5, 4), dst = Blank(5, 5, 4);
    ASSERT_EQ(ippStsNoErr, ippiWarpBilinearQuad_8u_C4R(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, sq, dst.data(),
                                                       dst.step, {0, 0, 5, 5}, dq, IPPI_INTER_NN));
    EXPECT_EQ(src.at(4, 2, 0), dst.at(4, 2, 0));
}

TEST(ImageWarpQuad, InconsistentFourthVertexAndBadQuads) {
    Image src = Numbered(5, 5, 4), dst = Blank(6, 6, 4);
    const double sq[4][2] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const double dq[4][2] = {{2, 0}, {4, 0}, {4, 2}, {0, 5}}; // the fourth is not where the map puts it
    EXPECT_EQ(ippStsAffineQuadChanged, ippiWarpAffineQuad_8u_C4R(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, sq,
                                                                 dst.data(), dst.step, {0, 0, 6, 6}, dq, 1));
    EXPECT_EQ(src.at(1, 1, 0), dst.at(2, 0, 0));
    EXPECT_EQ(src.at(1, 3, 0), dst.at(2, 2, 0)); // the computed fourth vertex
    const double flat[4][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    for (const QuadForm& q : kQuads) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(ippStsQuadErr,
                  q.c4(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, flat, dst.data(), dst.step, {0, 0, 6, 6}, sq, 1));
        EXPECT_EQ(ippStsNullPtrErr,
                  q.c3(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, nullptr, dst.data(), dst.step, {0, 0, 6, 6}, sq, 1));
        EXPECT_EQ(ippStsInterpolationErr,
                  q.c4(src.data(), {5, 5}, src.step, {0, 0, 5, 5}, sq, dst.data(), dst.step, {0, 0, 6, 6}, sq, 3));
    }
}

TEST(ImageRemap, MapsChooseTheSourcePoints) {
    for (int n : {3, 4}) {
        auto f = n == 3 ? ippiRemap_8u_C3R : ippiRemap_8u_C4R;
        Image src = Numbered(4, 4, n), dst = Blank(4, 4, n);
        // Transpose, except (3, 0), which points outside, and (0, 3), between two pixels.
        std::vector<Ipp32f> xm(16), ym(16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) xm[size_t(y * 4 + x)] = Ipp32f(y), ym[size_t(y * 4 + x)] = Ipp32f(x);
        xm[3] = 7;
        xm[12] = 2.5f;
        ASSERT_EQ(ippStsNoErr, f(src.data(), {4, 4}, src.step, {0, 0, 4, 4}, xm.data(), 16, ym.data(), 16, dst.data(),
                                 dst.step, {4, 4}, IPPI_INTER_LINEAR));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < n; ++c) {
                    int want = x == 3 && y == 0 ? kGuard : (x == 0 && y == 3 ? 25 + 40 * c : 10 * y + x + 40 * c);
                    ASSERT_EQ(want, dst.at(x, y, c)) << x << "," << y;
                }
        EXPECT_EQ(ippStsNullPtrErr, f(src.data(), {4, 4}, src.step, {0, 0, 4, 4}, nullptr, 16, ym.data(), 16,
                                      dst.data(), dst.step, {4, 4}, 1));
        EXPECT_EQ(ippStsStepErr, f(src.data(), {4, 4}, src.step, {0, 0, 4, 4}, xm.data(), 8, ym.data(), 16, dst.data(),
                                   dst.step, {4, 4}, 1));
        EXPECT_EQ(ippStsSizeErr, f(src.data(), {4, 4}, src.step, {0, 0, 4, 4}, xm.data(), 16, ym.data(), 16, dst.data(),
                                   dst.step, {0, 4}, 1));
    }
}

TEST(ImageRotateCenter, QuarterAndHalfTurnsAboutTheMiddle) {
    Image src = Numbered(3, 3, 4);
    struct Turn {
        double angle;
        std::function<std::pair<int, int>(int, int)> from;
    } turns[] = {
        {0,
         [](int x, int y) {
             return std::pair{x, y};
         }},
        {90,
         [](int x, int y) {
             return std::pair{2 - y, x};
         }}, // counter-clockwise on screen
        {-90,
         [](int x, int y) {
             return std::pair{y, 2 - x};
         }},
        {180,
         [](int x, int y) {
             return std::pair{2 - x, 2 - y};
         }},
        {450,
         [](int x, int y) {
             return std::pair{2 - y, x};
         }},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.angle);
        Image dst = Blank(3, 3, 4);
        ASSERT_EQ(ippStsNoErr, ippiRotateCenter_8u_C4R(src.data(), {3, 3}, src.step, {0, 0, 3, 3}, dst.data(), dst.step,
                                                       {0, 0, 3, 3}, t.angle, 1, 1, IPPI_INTER_NN));
        ExpectPixels(src, dst, t.from);
    }
    Image dst = Blank(3, 3, 4);
    // 45 degrees: the corners come from outside the source and stay.
    ASSERT_EQ(ippStsNoErr, ippiRotateCenter_8u_C4R(src.data(), {3, 3}, src.step, {0, 0, 3, 3}, dst.data(), dst.step,
                                                   {0, 0, 3, 3}, 45, 1, 1, IPPI_INTER_LINEAR));
    EXPECT_EQ(kGuard, dst.at(0, 0, 0));
    EXPECT_EQ(src.at(1, 1, 0), dst.at(1, 1, 0));
    EXPECT_EQ(ippStsNullPtrErr, ippiRotateCenter_8u_C4R(nullptr, {3, 3}, src.step, {0, 0, 3, 3}, dst.data(), dst.step,
                                                        {0, 0, 3, 3}, 45, 1, 1, 1));
    EXPECT_EQ(ippStsInterpolationErr, ippiRotateCenter_8u_C4R(src.data(), {3, 3}, src.step, {0, 0, 3, 3}, dst.data(),
                                                              dst.step, {0, 0, 3, 3}, 45, 1, 1, 0));
}

} // namespace
