// Alpha premultiplication and composition, and the constant arithmetic
// entries, against independent double-precision formulas and hand tables.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>

#include "image_fixture.h"

using image_test::Image;

namespace {

TEST(ImageAlphaPremul, EveryColourAndAlphaRoundsToNearest) {
    // 256 x 256 pixels: colour x, alpha y, so every pair is covered.
    Image src(256, 256, 4, 0, 16), dst(256, 256, 4);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            src.at(c, a, 0) = Ipp8u(c), src.at(c, a, 1) = Ipp8u(255 - c), src.at(c, a, 2) = Ipp8u(c ^ 0x55);
            src.at(c, a, 3) = Ipp8u(a);
        }
    Image inPlace = src;
    ASSERT_EQ(ippStsNoErr, ippiAlphaPremul_8u_AC4R(src.data(), src.step, dst.data(), dst.step, src.size()));
    ASSERT_EQ(ippStsNoErr, ippiAlphaPremul_8u_AC4IR(inPlace.data(), inPlace.step, inPlace.size()));
    for (int a = 0; a < 256; ++a)
        for (int x = 0; x < 256; ++x) {
            for (int c = 0; c < 3; ++c) {
                long want = std::lround(src.at(x, a, c) * a / 255.0);
                ASSERT_EQ(want, dst.at(x, a, c)) << "colour " << int(src.at(x, a, c)) << " alpha " << a;
                ASSERT_EQ(want, inPlace.at(x, a, c));
            }
            ASSERT_EQ(a, dst.at(x, a, 3));
            ASSERT_EQ(a, inPlace.at(x, a, 3));
        }
    EXPECT_TRUE(dst.guardsIntact());
    EXPECT_TRUE(inPlace.guardsIntact());
}

TEST(ImageAlphaPremul, NullPointerSizeAndStepFaultsReportTheirStatus) {
    Image img(3, 2, 4);
    EXPECT_EQ(ippStsNullPtrErr, ippiAlphaPremul_8u_AC4IR(nullptr, img.step, img.size()));
    EXPECT_EQ(ippStsSizeErr, ippiAlphaPremul_8u_AC4IR(img.data(), img.step, {0, 1}));
    EXPECT_EQ(ippStsStepErr, ippiAlphaPremul_8u_AC4IR(img.data(), 11, img.size()));
    EXPECT_EQ(ippStsNullPtrErr, ippiAlphaPremul_8u_AC4R(img.data(), img.step, nullptr, img.step, img.size()));
    EXPECT_EQ(ippStsSizeErr, ippiAlphaPremul_8u_AC4R(img.data(), img.step, img.data(), img.step, {3, 0}));
}

// The published table in normalised alphas: colour of A (fg) and B (bg) with
// alphas aA, aB; premultiplied forms take premultiplied colours.
double Exact(int type, double A, double B, double aA, double aB) {
    switch (type) {
    case ippAlphaOver: return aA * A + (1 - aA) * aB * B;
    case ippAlphaIn: return aA * A * aB;
    case ippAlphaOut: return aA * A * (1 - aB);
    case ippAlphaATop: return aA * A * aB + (1 - aA) * aB * B;
    case ippAlphaXor: return aA * A * (1 - aB) + (1 - aA) * aB * B;
    case ippAlphaPlus: return aA * A + aB * B;
    case ippAlphaOverPremul: return A + (1 - aA) * B;
    case ippAlphaInPremul: return A * aB;
    case ippAlphaOutPremul: return A * (1 - aB);
    case ippAlphaATopPremul: return A * aB + (1 - aA) * B;
    case ippAlphaXorPremul: return A * (1 - aB) + (1 - aA) * B;
    default: return A + B;
    }
}

double ExactAlpha(int type, double aA, double aB) { return Exact(type % 6, 1.0, 1.0, aA, aB); }

// Each weight is within 1/2 of its exact value out of 255 and the result is
// rounded once, so one weight gives at most 1 off the exact value; XOR's two
// independently rounded weights give at most 1.5.
double Tolerance(int type) { return type % 6 == ippAlphaXor ? 1.5 : 1.0; }

using CompC = IppStatus(VELTO_CALL*)(const Ipp8u*, int, Ipp8u, const Ipp8u*, int, Ipp8u, Ipp8u*, int, IppiSize,
                                     IppiAlphaType);

TEST(ImageAlphaCompC, EveryTypeIsWithinOneOfTheExactTableValue) {
    struct Form {
        const char* name;
        CompC call;
        int n;
        bool keepsAlpha;
    } forms[] = {{"C3R", ippiAlphaCompC_8u_C3R, 3, false},
                 {"C4R", ippiAlphaCompC_8u_C4R, 4, false},
                 {"AC4R", ippiAlphaCompC_8u_AC4R, 4, true}};
    const int alphas[][2] = {{0, 0}, {255, 255}, {128, 255}, {255, 0}, {37, 201}, {1, 254}};
    for (const Form& f : forms)
        for (int type = 0; type < 12; ++type)
            for (auto& al : alphas) {
                SCOPED_TRACE(std::string(f.name) + " type " + std::to_string(type) + " alphas " +
                             std::to_string(al[0]) + "," + std::to_string(al[1]));
                Image a(41, 3, f.n), b(41, 3, f.n), d(41, 3, f.n);
                a.fill(3), b.fill(4), d.fill(5);
                Image before = d;
                ASSERT_EQ(ippStsNoErr, f.call(a.data(), a.step, Ipp8u(al[0]), b.data(), b.step, Ipp8u(al[1]), d.data(),
                                              d.step, a.size(), IppiAlphaType(type)));
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 41; ++x)
                        for (int c = 0; c < f.n; ++c) {
                            if (f.keepsAlpha && c == 3) {
                                ASSERT_EQ(before.at(x, y, 3), d.at(x, y, 3));
                                continue;
                            }
                            double want = std::min(
                                255.0, Exact(type, a.at(x, y, c), b.at(x, y, c), al[0] / 255.0, al[1] / 255.0));
                            ASSERT_NEAR(want, d.at(x, y, c), Tolerance(type)) << x << "," << y << " ch " << c;
                        }
                EXPECT_TRUE(d.guardsIntact());
            }
}

// Cases worked by hand from the weights (wA, wB out of 255).
TEST(ImageAlphaCompC, HandWorkedValues) {
    struct Case {
        int type, a1, a2, A, B, want;
    } cases[] = {
        {ippAlphaOver, 128, 255, 200, 100, 150},     // (128*200 + 127*100) / 255 = 150.2
        {ippAlphaOver, 255, 77, 9, 250, 9},          // opaque A hides B
        {ippAlphaOver, 0, 255, 9, 250, 250},         // transparent A shows B
        {ippAlphaIn, 255, 128, 200, 0, 100},         // 200 * 128 / 255 = 100.4
        {ippAlphaOut, 255, 128, 200, 0, 100},        // 200 * 127 / 255 = 99.6
        {ippAlphaPlus, 255, 255, 200, 100, 255},     // saturates
        {ippAlphaOverPremul, 128, 0, 100, 200, 200}, // 100 + 127 * 200 / 255 = 199.6
        {ippAlphaPlusPremul, 0, 0, 100, 100, 200},   // plain sum
        {ippAlphaXorPremul, 255, 255, 100, 100, 0},  // both opaque: nothing left
    };
    for (const Case& k : cases) {
        Ipp8u a[4] = {Ipp8u(k.A), Ipp8u(k.A), Ipp8u(k.A), Ipp8u(k.A)}, b[4], d[4] = {};
        for (Ipp8u& v : b) v = Ipp8u(k.B);
        ASSERT_EQ(ippStsNoErr,
                  ippiAlphaCompC_8u_C4R(a, 4, Ipp8u(k.a1), b, 4, Ipp8u(k.a2), d, 4, {1, 1}, IppiAlphaType(k.type)));
        for (Ipp8u v : d) EXPECT_EQ(k.want, v) << "type " << k.type;
    }
}

TEST(ImageAlphaComp, PixelAlphasGiveTheTableColourAndAlpha) {
    for (int type = 0; type < 12; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        Image a(19, 4, 4), b(19, 4, 4), d(19, 4, 4);
        a.fill(7), b.fill(8);
        ASSERT_EQ(ippStsNoErr, ippiAlphaComp_8u_AC4R(a.data(), a.step, b.data(), b.step, d.data(), d.step, a.size(),
                                                     IppiAlphaType(type)));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 19; ++x) {
                double aA = a.at(x, y, 3) / 255.0, aB = b.at(x, y, 3) / 255.0;
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(std::min(255.0, Exact(type, a.at(x, y, c), b.at(x, y, c), aA, aB)), d.at(x, y, c),
                                Tolerance(type));
                ASSERT_NEAR(std::min(255.0, 255 * ExactAlpha(type, aA, aB)), d.at(x, y, 3), Tolerance(type));
            }
        EXPECT_TRUE(d.guardsIntact());
    }
}

TEST(ImageAlphaComp, BadArgumentsAndUnknownType) {
    Image a(2, 2, 4), b(2, 2, 4), d(2, 2, 4);
    EXPECT_EQ(ippStsAlphaTypeErr,
              ippiAlphaComp_8u_AC4R(a.data(), a.step, b.data(), b.step, d.data(), d.step, a.size(), IppiAlphaType(12)));
    EXPECT_EQ(ippStsNullPtrErr,
              ippiAlphaComp_8u_AC4R(a.data(), a.step, nullptr, b.step, d.data(), d.step, a.size(), ippAlphaOver));
    for (CompC f : {CompC(ippiAlphaCompC_8u_C3R), CompC(ippiAlphaCompC_8u_C4R), CompC(ippiAlphaCompC_8u_AC4R)}) {
        EXPECT_EQ(ippStsAlphaTypeErr,
                  f(a.data(), a.step, 1, b.data(), b.step, 2, d.data(), d.step, a.size(), IppiAlphaType(-1)));
        EXPECT_EQ(ippStsNullPtrErr,
                  f(nullptr, a.step, 1, b.data(), b.step, 2, d.data(), d.step, a.size(), ippAlphaOver));
        EXPECT_EQ(ippStsNullPtrErr,
                  f(a.data(), a.step, 1, b.data(), b.step, 2, nullptr, d.step, a.size(), ippAlphaOver));
        EXPECT_EQ(ippStsSizeErr, f(a.data(), a.step, 1, b.data(), b.step, 2, d.data(), d.step, {0, 2}, ippAlphaOver));
        EXPECT_EQ(ippStsStepErr, f(a.data(), 0, 1, b.data(), b.step, 2, d.data(), d.step, a.size(), ippAlphaOver));
    }
}

// ---- Add, subtract, multiply by a constant --------------------------------

// The published scaling in doubles: x 2^-sf, nearest even, saturated.
int Scaled(double v, int sf) {
    double r = std::nearbyint(std::ldexp(v, -sf)); // default mode: nearest even
    return int(std::clamp(r, 0.0, 255.0));
}

struct ArithCase {
    const char* name;
    int n, channels; // pixel bytes, processed channels
    char op;         // '+', '-', '*'
    bool inPlace;
    std::function<IppStatus(const Ipp8u* src, int srcStep, const Ipp8u* v, Ipp8u* dst, int dstStep, IppiSize, int)>
        call;
};

const ArithCase kArith[] = {
    {"AddC_C3RSfs", 3, 3, '+', false, ippiAddC_8u_C3RSfs},
    {"AddC_AC4RSfs", 4, 3, '+', false, ippiAddC_8u_AC4RSfs},
    {"AddC_C3IRSfs", 3, 3, '+', true,
     [](const Ipp8u*, int, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiAddC_8u_C3IRSfs(v, d, ds, r, sf);
     }},
    {"AddC_C4IRSfs", 4, 4, '+', true,
     [](const Ipp8u*, int, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiAddC_8u_C4IRSfs(v, d, ds, r, sf);
     }},
    {"SubC_C3IRSfs", 3, 3, '-', true,
     [](const Ipp8u*, int, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiSubC_8u_C3IRSfs(v, d, ds, r, sf);
     }},
    {"SubC_C4IRSfs", 4, 4, '-', true,
     [](const Ipp8u*, int, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiSubC_8u_C4IRSfs(v, d, ds, r, sf);
     }},
    {"MulC_C1RSfs", 1, 1, '*', false,
     [](const Ipp8u* s, int ss, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiMulC_8u_C1RSfs(s, ss, *v, d, ds, r, sf);
     }},
    {"MulC_C3RSfs", 3, 3, '*', false, ippiMulC_8u_C3RSfs},
    {"MulC_C4RSfs", 4, 4, '*', false, ippiMulC_8u_C4RSfs},
    {"MulC_AC4RSfs", 4, 3, '*', false, ippiMulC_8u_AC4RSfs},
    {"MulC_C3IRSfs", 3, 3, '*', true,
     [](const Ipp8u*, int, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiMulC_8u_C3IRSfs(v, d, ds, r, sf);
     }},
    {"MulC_C4IRSfs", 4, 4, '*', true,
     [](const Ipp8u*, int, const Ipp8u* v, Ipp8u* d, int ds, IppiSize r, int sf) {
         return ippiMulC_8u_C4IRSfs(v, d, ds, r, sf);
     }},
};

TEST(ImageArith, EveryByteAndScaleFactorMatchesTheScaledExactResult) {
    ASSERT_EQ(FE_TONEAREST, std::fegetround());
    const Ipp8u values[][4] = {{0, 1, 255, 128}, {3, 200, 77, 15}};
    for (const ArithCase& k : kArith)
        for (auto& v : values)
            for (int sf : {-9, -2, -1, 0, 1, 2, 5, 8, 9, 17}) {
                SCOPED_TRACE(std::string(k.name) + " sf " + std::to_string(sf));
                // 256 pixels per row cover every byte in every channel.
                Image src(256, 2, k.n), dst(256, 2, k.n);
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 256; ++x)
                        for (int c = 0; c < k.n; ++c) src.at(x, y, c) = Ipp8u(x + 97 * c + 13 * y);
                dst.fill(9);
                Image before = k.inPlace ? src : dst;
                Image& out = k.inPlace ? src : dst;
                Image original = src;
                ASSERT_EQ(ippStsNoErr, k.call(src.data(), src.step, v, out.data(), out.step, src.size(), sf));
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 256; ++x)
                        for (int c = 0; c < k.n; ++c) {
                            if (c >= k.channels) {
                                ASSERT_EQ(before.at(x, y, c), out.at(x, y, c));
                                continue;
                            }
                            double a = original.at(x, y, c), b = v[c];
                            double exact = k.op == '+' ? a + b : (k.op == '-' ? a - b : a * b);
                            ASSERT_EQ(Scaled(exact, sf), out.at(x, y, c)) << x << " ch " << c;
                        }
                EXPECT_TRUE(out.guardsIntact());
            }
}

// Rows of every length around the vector sizes (the 24-bit rows of 170
// pixels are 510 bytes), with and without a gap between rows, end where
// they should: every byte equals the formula, nothing around is written.
TEST(ImageArith, OddWidthsAndRowTailsMatchTheFormulaAndStayInside) {
    const Ipp8u values[][4] = {{255, 200, 129, 181}, {7, 0, 93, 250}};
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 11, 15, 16, 17, 21, 31, 32, 33, 47, 48, 49, 65, 97, 170};
    for (const ArithCase& k : kArith)
        for (int w : widths)
            for (int gap : {0, 3})
                for (int sf : {0, 1, -1, 3, 15, 16})
                    for (auto& v : values) {
                        SCOPED_TRACE(std::string(k.name) + " width " + std::to_string(w) + " gap " +
                                     std::to_string(gap) + " sf " + std::to_string(sf));
                        Image src(w, 3, k.n, gap), dst(w, 3, k.n, gap);
                        src.fill(uint32_t(w * 31 + sf));
                        dst.fill(uint32_t(w * 7 + 1));
                        Image original = src, before = k.inPlace ? src : dst;
                        Image& out = k.inPlace ? src : dst;
                        ASSERT_EQ(ippStsNoErr, k.call(src.data(), src.step, v, out.data(), out.step, src.size(), sf));
                        for (int y = 0; y < 3; ++y)
                            for (int x = 0; x < w; ++x)
                                for (int c = 0; c < k.n; ++c) {
                                    if (c >= k.channels) {
                                        ASSERT_EQ(before.at(x, y, c), out.at(x, y, c)) << x << "," << y;
                                        continue;
                                    }
                                    double a = original.at(x, y, c), b = v[c];
                                    double exact = k.op == '+' ? a + b : (k.op == '-' ? a - b : a * b);
                                    ASSERT_EQ(Scaled(exact, sf), out.at(x, y, c)) << x << "," << y << " ch " << c;
                                }
                        ASSERT_TRUE(out.guardsIntact());
                        if (!k.inPlace) { ASSERT_TRUE(src.mem == original.mem) << "source written"; }
                    }
}

TEST(ImageArith, NullPointerSizeAndStepFaultsReportTheirStatus) {
    for (const ArithCase& k : kArith) {
        SCOPED_TRACE(k.name);
        Image s(3, 2, k.n), d(3, 2, k.n);
        const Ipp8u v[4] = {1, 2, 3, 4};
        Ipp8u* dst = k.inPlace ? s.data() : d.data();
        int dstStep = k.inPlace ? s.step : d.step;
        if (!k.inPlace) EXPECT_EQ(ippStsNullPtrErr, k.call(nullptr, s.step, v, dst, dstStep, s.size(), 0));
        EXPECT_EQ(ippStsNullPtrErr, k.call(s.data(), s.step, v, nullptr, dstStep, s.size(), 0));
        if (k.n > 1) EXPECT_EQ(ippStsNullPtrErr, k.call(s.data(), s.step, nullptr, dst, dstStep, s.size(), 0));
        EXPECT_EQ(ippStsSizeErr, k.call(s.data(), s.step, v, dst, dstStep, {3, 0}, 0));
        EXPECT_EQ(ippStsSizeErr, k.call(s.data(), s.step, v, dst, dstStep, {-3, 2}, 0));
        EXPECT_EQ(ippStsStepErr, k.call(s.data(), s.step, v, dst, 3 * k.n - 1, s.size(), 0));
    }
}

} // namespace
