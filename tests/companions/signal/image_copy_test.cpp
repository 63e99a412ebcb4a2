// Copy, set, border copies and their channel variants.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image_fixture.h"

using image_test::Image;

namespace {

// Every copy variant: source/destination pixel sizes and where each
// destination byte comes from (-1: the destination keeps its byte).
struct CopyCase {
    const char* name;
    int srcN, dstN;
    std::function<IppStatus(const Ipp8u*, int, Ipp8u*, int, IppiSize)> call;
    int (*source)(int dstChannel); // source channel of a destination channel
};

const CopyCase kCopies[] = {
    {"C3R", 3, 3, ippiCopy_8u_C3R, [](int c) { return c; }},
    {"C4R", 4, 4, ippiCopy_8u_C4R, [](int c) { return c; }},
    {"Managed_C1R", 1, 1,
     [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) { return ippiCopyManaged_8u_C1R(s, ss, d, ds, r, 1); },
     [](int c) { return c; }},
    {"C3AC4R", 3, 4, ippiCopy_8u_C3AC4R, [](int c) { return c < 3 ? c : -1; }},
    {"AC4C3R", 4, 3, ippiCopy_8u_AC4C3R, [](int c) { return c; }},
    // The destination pointer addresses channel 2 of the first pixel.
    {"C1C4R", 1, 4,
     [](const Ipp8u* s, int ss, Ipp8u* d, int ds, IppiSize r) {
         return ippiCopy_8u_C1C4R(s, ss, d ? d + 2 : d, ds, r);
     },
     [](int c) { return c == 2 ? 0 : -1; }},
};

// Widths around the eight-pixel steps of the 24/32-bit conversions (their
// vector loads and stores reach past the pixels they use), with and without
// a gap between rows: right bytes, nothing written past a row.
TEST(ImageCopy, ChannelConversionsOfEveryWidthStopAtTheRowEnd) {
    for (const CopyCase& k : kCopies) {
        if (k.srcN + k.dstN != 7) continue; // C3AC4R and AC4C3R
        for (int w : {1, 2, 7, 8, 9, 10, 11, 16, 17, 18, 19, 25, 33, 170})
            for (int gap : {0, 1}) {
                SCOPED_TRACE(std::string(k.name) + " width " + std::to_string(w) + " gap " + std::to_string(gap));
                Image src(w, 3, k.srcN, gap), dst(w, 3, k.dstN, gap);
                src.fill(uint32_t(w));
                dst.fill(uint32_t(w + 50));
                Image before = dst, original = src;
                ASSERT_EQ(ippStsNoErr, k.call(src.data(), src.step, dst.data(), dst.step, dst.size()));
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < k.dstN; ++c) {
                            int sc = k.source(c);
                            ASSERT_EQ(sc < 0 ? before.at(x, y, c) : src.at(x, y, sc), dst.at(x, y, c))
                                << x << "," << y << " ch " << c;
                        }
                ASSERT_TRUE(dst.guardsIntact());
                ASSERT_TRUE(src.mem == original.mem);
            }
    }
}

TEST(ImageCopy, EveryVariantMovesTheRightChannelsAndNothingElse) {
    for (const CopyCase& k : kCopies) {
        for (IppiSize roi : {IppiSize{1, 1}, IppiSize{37, 5}, IppiSize{5, 3}}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(roi.width) + "x" + std::to_string(roi.height));
            Image src(roi.width, roi.height, k.srcN, 3), dst(roi.width, roi.height, k.dstN, 7);
            src.fill(11);
            dst.fill(99);
            Image before = dst;
            ASSERT_EQ(ippStsNoErr, k.call(src.data(), src.step, dst.data(), dst.step, roi));
            for (int y = 0; y < roi.height; ++y)
                for (int x = 0; x < roi.width; ++x)
                    for (int c = 0; c < k.dstN; ++c) {
                        int sc = k.source(c);
                        ASSERT_EQ(sc < 0 ? before.at(x, y, c) : src.at(x, y, sc), dst.at(x, y, c))
                            << x << "," << y << " ch " << c;
                    }
            EXPECT_TRUE(dst.guardsIntact());
        }
    }
}

TEST(ImageCopy, PlanesInterleaveInOrder) {
    Image p0(6, 2, 1), p1(6, 2, 1), p2(6, 2, 1), dst(6, 2, 3);
    p0.fill(1), p1.fill(2), p2.fill(3);
    ASSERT_EQ(p0.step, p1.step);
    const Ipp8u* planes[3] = {p0.data(), p1.data(), p2.data()};
    ASSERT_EQ(ippStsNoErr, ippiCopy_8u_P3C3R(planes, p0.step, dst.data(), dst.step, dst.size()));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(p0.at(x, y, 0), dst.at(x, y, 0));
            EXPECT_EQ(p1.at(x, y, 0), dst.at(x, y, 1));
            EXPECT_EQ(p2.at(x, y, 0), dst.at(x, y, 2));
        }
    EXPECT_TRUE(dst.guardsIntact());
    const Ipp8u* withNull[3] = {p0.data(), nullptr, p2.data()};
    EXPECT_EQ(ippStsNullPtrErr, ippiCopy_8u_P3C3R(withNull, p0.step, dst.data(), dst.step, dst.size()));
}

TEST(ImageCopy, BadArgumentsReturnThePublishedStatusAndWriteNothing) {
    for (const CopyCase& k : kCopies) {
        SCOPED_TRACE(k.name);
        Image src(4, 2, k.srcN), dst(4, 2, k.dstN);
        Image before = dst;
        EXPECT_EQ(ippStsNullPtrErr, k.call(nullptr, src.step, dst.data(), dst.step, {4, 2}));
        EXPECT_EQ(ippStsNullPtrErr, k.call(src.data(), src.step, nullptr, dst.step, {4, 2}));
        EXPECT_EQ(ippStsSizeErr, k.call(src.data(), src.step, dst.data(), dst.step, {0, 2}));
        EXPECT_EQ(ippStsSizeErr, k.call(src.data(), src.step, dst.data(), dst.step, {4, -1}));
        EXPECT_EQ(ippStsStepErr, k.call(src.data(), 0, dst.data(), dst.step, {4, 2}));
        EXPECT_EQ(ippStsStepErr, k.call(src.data(), src.step, dst.data(), 4 * k.dstN - 4, {4, 2}));
        // A width whose row size overflows int is a step error, not a wrap.
        EXPECT_EQ(ippStsStepErr, k.call(src.data(), src.step, dst.data(), dst.step, {0x7FFFFFF0, 1}));
        EXPECT_EQ(before.mem, dst.mem);
    }
}

TEST(ImageCopy, BottomUpStepsCopyRowsInTheirOrder) {
    Image src(3, 4, 4), dst(3, 4, 4);
    src.fill(5);
    // Negative steps walk from the last row up, as bottom-up bitmaps do.
    ASSERT_EQ(ippStsNoErr, ippiCopy_8u_C4R(src.row(3), -src.step, dst.row(3), -dst.step, src.size()));
    EXPECT_EQ(0, memcmp(src.row(0), dst.row(0), 12));
    EXPECT_EQ(0, memcmp(src.row(3), dst.row(3), 12));
    EXPECT_TRUE(dst.guardsIntact());
}

// Widths around the 32-byte stores and their 96-byte blocks, rows with and
// without a gap between them.
TEST(ImageSet, FillsEveryPixelWithTheValue) {
    std::vector<IppiSize> sizes = {{1, 1}, {170, 3}, {7, 2}};
    for (int w : {2, 5, 8, 10, 11, 12, 21, 22, 24, 31, 32, 33, 43, 65}) sizes.push_back({w, 3});
    for (int n : {3, 4})
        for (int gap : {0, 5})
            for (IppiSize roi : sizes) {
                SCOPED_TRACE(std::to_string(n) + " channels, width " + std::to_string(roi.width) + " gap " +
                             std::to_string(gap));
                Image dst(roi.width, roi.height, n, gap);
                const Ipp8u v[4] = {10, 200, 33, 77};
                ASSERT_EQ(ippStsNoErr, n == 3 ? ippiSet_8u_C3R(v, dst.data(), dst.step, roi)
                                              : ippiSet_8u_C4R(v, dst.data(), dst.step, roi));
                for (int y = 0; y < roi.height; ++y)
                    for (int x = 0; x < roi.width; ++x)
                        for (int c = 0; c < n; ++c) ASSERT_EQ(v[c], dst.at(x, y, c));
                EXPECT_TRUE(dst.guardsIntact());
            }
    Image dst(2, 2, 3);
    const Ipp8u v[3] = {1, 2, 3};
    EXPECT_EQ(ippStsNullPtrErr, ippiSet_8u_C3R(nullptr, dst.data(), dst.step, dst.size()));
    EXPECT_EQ(ippStsNullPtrErr, ippiSet_8u_C4R(v, nullptr, dst.step, dst.size()));
    EXPECT_EQ(ippStsSizeErr, ippiSet_8u_C3R(v, dst.data(), dst.step, {2, 0}));
    EXPECT_EQ(ippStsStepErr, ippiSet_8u_C3R(v, dst.data(), 5, {2, 2}));
}

// A 2x2 source at (left 2, top 1) of a 5x4 destination, one channel of
// each pixel shown; '.' is the constant, letters the source pixels.
TEST(ImageBorder, ConstantAndReplicatedFramesMatchTheDrawing) {
    const char* constant[4] = {".....", "..ab.", "..cd.", "....."};
    const char* replicated[4] = {"aaabb", "aaabb", "cccdd", "cccdd"};
    for (int n : {3, 4}) {
        Image src(2, 2, n), dst(5, 4, n);
        for (int c = 0; c < n; ++c) {
            src.at(0, 0, c) = Ipp8u('a' + 10 * c), src.at(1, 0, c) = Ipp8u('b' + 10 * c);
            src.at(0, 1, c) = Ipp8u('c' + 10 * c), src.at(1, 1, c) = Ipp8u('d' + 10 * c);
        }
        const Ipp8u value[4] = {'.', '.' + 10, '.' + 20, '.' + 30};
        ASSERT_EQ(ippStsNoErr, n == 3 ? ippiCopyConstBorder_8u_C3R(src.data(), src.step, {2, 2}, dst.data(), dst.step,
                                                                   {5, 4}, 1, 2, value)
                                      : ippiCopyConstBorder_8u_C4R(src.data(), src.step, {2, 2}, dst.data(), dst.step,
                                                                   {5, 4}, 1, 2, value));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < n; ++c) ASSERT_EQ(constant[y][x] + 10 * c, dst.at(x, y, c)) << x << "," << y;
        EXPECT_TRUE(dst.guardsIntact());
        ASSERT_EQ(
            ippStsNoErr,
            n == 3 ? ippiCopyReplicateBorder_8u_C3R(src.data(), src.step, {2, 2}, dst.data(), dst.step, {5, 4}, 1, 2)
                   : ippiCopyReplicateBorder_8u_C4R(src.data(), src.step, {2, 2}, dst.data(), dst.step, {5, 4}, 1, 2));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < n; ++c) ASSERT_EQ(replicated[y][x] + 10 * c, dst.at(x, y, c)) << x << "," << y;
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST(ImageBorder, SourceNotFittingTheDestinationIsASizeError) {
    Image src(2, 2, 4), dst(5, 4, 4);
    const Ipp8u v[4] = {};
    struct Bad {
        IppiSize s, d;
        int top, left;
    } cases[] = {{{2, 2}, {5, 4}, 3, 0},  {{2, 2}, {5, 4}, 0, 4}, {{2, 2}, {5, 4}, -1, 0},
                 {{2, 2}, {5, 4}, 0, -1}, {{0, 2}, {5, 4}, 0, 0}, {{2, 2}, {5, 0}, 0, 0}};
    for (const Bad& b : cases) {
        EXPECT_EQ(ippStsSizeErr,
                  ippiCopyConstBorder_8u_C4R(src.data(), src.step, b.s, dst.data(), dst.step, b.d, b.top, b.left, v));
        EXPECT_EQ(ippStsSizeErr,
                  ippiCopyReplicateBorder_8u_C4R(src.data(), src.step, b.s, dst.data(), dst.step, b.d, b.top, b.left));
    }
    EXPECT_EQ(ippStsNullPtrErr,
              ippiCopyConstBorder_8u_C3R(src.data(), src.step, {2, 2}, dst.data(), dst.step, {5, 4}, 0, 0, nullptr));
    EXPECT_EQ(ippStsNullPtrErr,
              ippiCopyReplicateBorder_8u_C3R(nullptr, src.step, {2, 2}, dst.data(), dst.step, {5, 4}, 0, 0));
}

} // namespace
