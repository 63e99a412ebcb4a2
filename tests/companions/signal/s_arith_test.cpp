// Element-wise arithmetic, logic, thresholds and slopes: every length's
// tail against the same IEEE operation done here, in place and out of place,
// and the error returns.
#include <functional>

#include "signal_lib.h"

using namespace velto::test;

namespace {

using Unary32f = std::function<IppStatus(const float*, float*, int)>;
using Binary32f = std::function<IppStatus(const float*, const float*, float*, int)>;

struct UnaryCase {
    const char* name;
    Unary32f call;
    std::function<float(float)> expect;
};
struct BinaryCase {
    const char* name;
    Binary32f call;
    std::function<float(float, float)> expect;
};

void RunUnary(const UnaryCase& c) {
    SCOPED_TRACE(c.name);
    for (int len : TestLengths()) {
        auto src = RandomFloats(len, -8.f, 8.f, unsigned(len));
        if (len > 3) src[1] = std::numeric_limits<float>::quiet_NaN();
        if (len > 4) src[2] = -0.0f;
        std::vector<float> dst(static_cast<size_t>(len) + 3, 1234.f);
        ASSERT_EQ(ippStsNoErr, c.call(src.data(), dst.data(), len));
        for (int i = 0; i < len; ++i)
            ASSERT_TRUE(SameBits(c.expect(src[size_t(i)]), dst[size_t(i)]))
                << "len " << len << " at " << i << ": " << src[size_t(i)] << " -> " << dst[size_t(i)];
        for (int i = len; i < len + 3; ++i) ASSERT_EQ(1234.f, dst[size_t(i)]) << "wrote past the end";
        // In place gives the same.
        std::vector<float> inplace = src;
        ASSERT_EQ(ippStsNoErr, c.call(inplace.data(), inplace.data(), len));
        for (int i = 0; i < len; ++i) ASSERT_TRUE(SameBits(dst[size_t(i)], inplace[size_t(i)]));
    }
    float x = 1;
    EXPECT_EQ(ippStsNullPtrErr, c.call(nullptr, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, c.call(&x, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, c.call(&x, &x, 0));
    EXPECT_EQ(ippStsSizeErr, c.call(&x, &x, -1));
}

void RunBinary(const BinaryCase& c) {
    SCOPED_TRACE(c.name);
    for (int len : TestLengths()) {
        auto a = RandomFloats(len, -8.f, 8.f, unsigned(len));
        auto b = RandomFloats(len, -8.f, 8.f, unsigned(len) + 99);
        std::vector<float> dst(static_cast<size_t>(len) + 3, 1234.f);
        ASSERT_EQ(ippStsNoErr, c.call(a.data(), b.data(), dst.data(), len));
        for (int i = 0; i < len; ++i)
            ASSERT_TRUE(SameBits(c.expect(a[size_t(i)], b[size_t(i)]), dst[size_t(i)])) << "len " << len << " at " << i;
        for (int i = len; i < len + 3; ++i) ASSERT_EQ(1234.f, dst[size_t(i)]);
    }
    float x = 1;
    EXPECT_EQ(ippStsNullPtrErr, c.call(nullptr, &x, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, c.call(&x, nullptr, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, c.call(&x, &x, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, c.call(&x, &x, &x, 0));
}

const TSignalTable& S = Sig();

// An in-place entry seen as an out-of-place one: the source is copied into
// the destination first; a null pointer reaches the entry as null.
Unary32f InPlace(std::function<IppStatus(float*, int)> f) {
    return [f](const float* s, float* d, int n) {
        if (!s || !d) return f(nullptr, n);
        if (s != d && n > 0) std::memcpy(d, s, sizeof(float) * static_cast<size_t>(n));
        return f(d, n);
    };
}
Binary32f InPlace2(std::function<IppStatus(const float*, float*, int)> f) {
    return [f](const float* a, const float* b, float* d, int n) {
        if (!b || !d) return f(a, nullptr, n);
        if (n > 0) std::memcpy(d, b, sizeof(float) * static_cast<size_t>(n));
        return f(a, d, n);
    };
}

} // namespace

TEST(SignalArith, FloatUnaryEntriesMatchTheScalarOperationOnEveryTail) {
    const float v = 2.75f;
    const UnaryCase cases[] = {
        {"AddC", [&](const float* s, float* d, int n) { return S.ippsAddC_32f(s, v, d, n); },
         [&](float a) { return a + v; }},
        {"AddC_I", InPlace([&](float* d, int n) { return S.ippsAddC_32f_I(v, d, n); }), [&](float a) { return a + v; }},
        {"MulC", [&](const float* s, float* d, int n) { return S.ippsMulC_32f(s, v, d, n); },
         [&](float a) { return a * v; }},
        {"MulC_I", InPlace([&](float* d, int n) { return S.ippsMulC_32f_I(v, d, n); }), [&](float a) { return a * v; }},
        {"SubCRev", [&](const float* s, float* d, int n) { return S.ippsSubCRev_32f(s, v, d, n); },
         [&](float a) { return v - a; }},
        {"SubCRev_I", InPlace([&](float* d, int n) { return S.ippsSubCRev_32f_I(v, d, n); }),
         [&](float a) { return v - a; }},
        {"Sqr", [&](const float* s, float* d, int n) { return S.ippsSqr_32f(s, d, n); }, [](float a) { return a * a; }},
        {"Sqr_I", InPlace([&](float* d, int n) { return S.ippsSqr_32f_I(d, n); }), [](float a) { return a * a; }},
        {"Abs", [&](const float* s, float* d, int n) { return S.ippsAbs_32f(s, d, n); },
         [](float a) { return std::fabs(a); }},
        {"Abs_I", InPlace([&](float* d, int n) { return S.ippsAbs_32f_I(d, n); }),
         [](float a) { return std::fabs(a); }},
        {"Threshold_LT", [&](const float* s, float* d, int n) { return S.ippsThreshold_LT_32f(s, d, n, 1.5f); },
         [](float a) { return a < 1.5f ? 1.5f : a; }},
        {"Threshold_LT_I", InPlace([&](float* d, int n) { return S.ippsThreshold_LT_32f_I(d, n, 1.5f); }),
         [](float a) { return a < 1.5f ? 1.5f : a; }},
        {"Threshold_GT", [&](const float* s, float* d, int n) { return S.ippsThreshold_GT_32f(s, d, n, -0.5f); },
         [](float a) { return a > -0.5f ? -0.5f : a; }},
        {"Threshold_GT_I", InPlace([&](float* d, int n) { return S.ippsThreshold_GT_32f_I(d, n, -0.5f); }),
         [](float a) { return a > -0.5f ? -0.5f : a; }},
        {"Trunc", [&](const float* s, float* d, int n) { return S.ippsTrunc_32f(s, d, n); },
         [](float a) { return std::trunc(a); }},
        {"Round", [&](const float* s, float* d, int n) { return S.ippsRound_32f(s, d, n); },
         [](float a) { return std::round(a); }},
    };
    for (const auto& c : cases) RunUnary(c);
}

TEST(SignalArith, FloatBinaryEntriesMatchTheScalarOperationOnEveryTail) {
    const BinaryCase cases[] = {
        {"Add", [&](const float* a, const float* b, float* d, int n) { return S.ippsAdd_32f(a, b, d, n); },
         [](float a, float b) { return a + b; }},
        // Sub subtracts the first operand from the second.
        {"Sub", [&](const float* a, const float* b, float* d, int n) { return S.ippsSub_32f(a, b, d, n); },
         [](float a, float b) { return b - a; }},
        {"Mul", [&](const float* a, const float* b, float* d, int n) { return S.ippsMul_32f(a, b, d, n); },
         [](float a, float b) { return a * b; }},
        {"Add_I", InPlace2([&](const float* a, float* d, int n) { return S.ippsAdd_32f_I(a, d, n); }),
         [](float a, float b) { return b + a; }},
        {"Sub_I", InPlace2([&](const float* a, float* d, int n) { return S.ippsSub_32f_I(a, d, n); }),
         [](float a, float b) { return b - a; }},
        {"Mul_I", InPlace2([&](const float* a, float* d, int n) { return S.ippsMul_32f_I(a, d, n); }),
         [](float a, float b) { return b * a; }},
    };
    for (const auto& c : cases) RunBinary(c);
}

TEST(SignalArith, AddProductAccumulatesIntoTheDestination) {
    for (int len : TestLengths()) {
        auto a = RandomFloats(len, -4, 4, 1), b = RandomFloats(len, -4, 4, 2), acc = RandomFloats(len, -4, 4, 3);
        auto d = acc, e = acc;
        ASSERT_EQ(ippStsNoErr, S.ippsAddProduct_32f(a.data(), b.data(), d.data(), len));
        ASSERT_EQ(ippStsNoErr, S.ippsAddProductC_32f(a.data(), 1.5f, e.data(), len));
        for (int i = 0; i < len; ++i) {
            size_t k = static_cast<size_t>(i);
            ASSERT_EQ(acc[k] + a[k] * b[k], d[k]);
            ASSERT_EQ(acc[k] + a[k] * 1.5f, e[k]);
        }
        auto a64 = RandomDoubles(len, -4, 4, 4), b64 = RandomDoubles(len, -4, 4, 5);
        std::vector<double> d64(static_cast<size_t>(len), 1.0);
        ASSERT_EQ(ippStsNoErr, S.ippsAddProduct_64f(a64.data(), b64.data(), d64.data(), len));
        for (int i = 0; i < len; ++i) ASSERT_EQ(1.0 + a64[size_t(i)] * b64[size_t(i)], d64[size_t(i)]);
    }
    float x = 0;
    EXPECT_EQ(ippStsNullPtrErr, S.ippsAddProduct_32f(&x, nullptr, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsAddProductC_32f(&x, 1, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsAddProductC_32f(&x, 1, &x, 0));
}

namespace {
template <class T> struct Complex {
    static T Make(double re, double im) { return T{decltype(T::re)(re), decltype(T::im)(im)}; }
};
} // namespace

TEST(SignalArith, DoubleAndComplexEntriesFollowTheirFormulas) {
    // a = (1, 2), b = (3, -1): a + b = (4, 1), b - a = (2, -3), a * b = (5, 5).
    Ipp64fc a{1, 2}, b{3, -1}, d{};
    ASSERT_EQ(ippStsNoErr, S.ippsAdd_64fc(&a, &b, &d, 1));
    EXPECT_EQ(4, d.re);
    EXPECT_EQ(1, d.im);
    ASSERT_EQ(ippStsNoErr, S.ippsMul_64fc(&a, &b, &d, 1));
    EXPECT_EQ(5, d.re);
    EXPECT_EQ(5, d.im);
    d = b;
    ASSERT_EQ(ippStsNoErr, S.ippsMul_64fc_I(&a, &d, 1));
    EXPECT_EQ(5, d.re);
    EXPECT_EQ(5, d.im);
    d = b;
    ASSERT_EQ(ippStsNoErr, S.ippsAdd_64fc_I(&a, &d, 1));
    EXPECT_EQ(4, d.re);
    EXPECT_EQ(1, d.im);
    ASSERT_EQ(ippStsNoErr, S.ippsMulC_64fc(&a, b, &d, 1));
    EXPECT_EQ(5, d.re);
    EXPECT_EQ(5, d.im);
    d = a;
    ASSERT_EQ(ippStsNoErr, S.ippsMulC_64fc_I(b, &d, 1));
    EXPECT_EQ(5, d.re);
    EXPECT_EQ(5, d.im);

    Ipp32fc fa{1, 2}, fb{3, -1}, fd{};
    ASSERT_EQ(ippStsNoErr, S.ippsMul_32fc(&fa, &fb, &fd, 1));
    EXPECT_EQ(5, fd.re);
    EXPECT_EQ(5, fd.im);
    fd = fb;
    ASSERT_EQ(ippStsNoErr, S.ippsMul_32fc_I(&fa, &fd, 1));
    EXPECT_EQ(5, fd.re);
    EXPECT_EQ(5, fd.im);
    ASSERT_EQ(ippStsNoErr, S.ippsAddC_32fc(&fa, fb, &fd, 1));
    EXPECT_EQ(4, fd.re);
    EXPECT_EQ(1, fd.im);
    Ipp32f r = 2;
    ASSERT_EQ(ippStsNoErr, S.ippsMul_32f32fc(&r, &fa, &fd, 1));
    EXPECT_EQ(2, fd.re);
    EXPECT_EQ(4, fd.im);
    ASSERT_EQ(ippStsNoErr, S.ippsMul_32f32fc_I(&r, &fd, 1));
    EXPECT_EQ(4, fd.re);
    EXPECT_EQ(8, fd.im);

    std::vector<double> x = {1, -2, 3.5}, y = {0.5, 4, -1}, z(3);
    ASSERT_EQ(ippStsNoErr, S.ippsAdd_64f(x.data(), y.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{1.5, 2, 2.5}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsSub_64f(x.data(), y.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{-0.5, 6, -4.5}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsMul_64f(x.data(), y.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{0.5, -8, -3.5}), z);
    z = y;
    ASSERT_EQ(ippStsNoErr, S.ippsAdd_64f_I(x.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{1.5, 2, 2.5}), z);
    z = y;
    ASSERT_EQ(ippStsNoErr, S.ippsSub_64f_I(x.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{-0.5, 6, -4.5}), z);
    z = y;
    ASSERT_EQ(ippStsNoErr, S.ippsMul_64f_I(x.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{0.5, -8, -3.5}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsAddC_64f(x.data(), 1, z.data(), 3));
    EXPECT_EQ((std::vector<double>{2, -1, 4.5}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsAddC_64f_I(-1, z.data(), 3));
    EXPECT_EQ(x, z);
    ASSERT_EQ(ippStsNoErr, S.ippsMulC_64f(x.data(), 2, z.data(), 3));
    EXPECT_EQ((std::vector<double>{2, -4, 7}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsMulC_64f_I(0.5, z.data(), 3));
    EXPECT_EQ(x, z);
    z = x;
    ASSERT_EQ(ippStsNoErr, S.ippsSubCRev_64f_I(10, z.data(), 3));
    EXPECT_EQ((std::vector<double>{9, 12, 6.5}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsSqr_64f(x.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{1, 4, 12.25}), z);
    z = x;
    ASSERT_EQ(ippStsNoErr, S.ippsSqr_64f_I(z.data(), 3));
    EXPECT_EQ((std::vector<double>{1, 4, 12.25}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsAbs_64f(x.data(), z.data(), 3));
    EXPECT_EQ((std::vector<double>{1, 2, 3.5}), z);
    z = x;
    ASSERT_EQ(ippStsNoErr, S.ippsAbs_64f_I(z.data(), 3));
    EXPECT_EQ((std::vector<double>{1, 2, 3.5}), z);

    EXPECT_EQ(ippStsNullPtrErr, S.ippsAdd_64fc(&a, nullptr, &d, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsMul_32fc(&fa, &fb, &fd, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMulC_64f_I(1, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsSqr_64f_I(z.data(), -1));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMul_32f32fc(nullptr, &fa, &fd, 1));
}

TEST(SignalArith, SqrtWarnsOnNegativeArgumentsAndGivesNaN) {
    std::vector<float> s = {4, 2.25f, -1, 0}, d(4);
    EXPECT_EQ(ippStsSqrtNegArg, S.ippsSqrt_32f(s.data(), d.data(), 4));
    EXPECT_EQ(2, d[0]);
    EXPECT_EQ(1.5f, d[1]);
    EXPECT_TRUE(std::isnan(d[2]));
    EXPECT_EQ(0, d[3]);
    std::vector<float> ok = {9, 16};
    EXPECT_EQ(ippStsNoErr, S.ippsSqrt_32f_I(ok.data(), 2));
    EXPECT_EQ((std::vector<float>{3, 4}), ok);
    std::vector<double> s64 = {6.25, -4}, d64(2);
    EXPECT_EQ(ippStsSqrtNegArg, S.ippsSqrt_64f(s64.data(), d64.data(), 2));
    EXPECT_EQ(2.5, d64[0]);
    EXPECT_TRUE(std::isnan(d64[1]));
    EXPECT_EQ(ippStsSqrtNegArg, S.ippsSqrt_64f_I(s64.data(), 2));
    EXPECT_EQ(2.5, s64[0]);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsSqrt_32f(nullptr, d.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsSqrt_64f_I(s64.data(), 0));
}

TEST(SignalArith, DivCRevWarnsOnDivisionByZero) {
    std::vector<float> v = {2, 0.5f, -4};
    EXPECT_EQ(ippStsNoErr, S.ippsDivCRev_32f_I(1, v.data(), 3));
    EXPECT_EQ((std::vector<float>{0.5f, 2, -0.25f}), v);
    std::vector<float> z = {0, 1};
    EXPECT_EQ(ippStsDivByZero, S.ippsDivCRev_32f_I(3, z.data(), 2));
    EXPECT_TRUE(std::isinf(z[0]));
    EXPECT_EQ(3, z[1]);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsDivCRev_32f_I(1, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsDivCRev_32f_I(1, v.data(), 0));
}

TEST(SignalArith, MulPackMultipliesPackedSpectraAsComplexPairs) {
    // Even length 6: R0 | (R1,I1) | (R2,I2) | R3.
    std::vector<float> a = {2, 1, 2, 3, -1, 5}, b = {3, 4, 1, 2, 2, -1}, d(6);
    ASSERT_EQ(ippStsNoErr, S.ippsMulPack_32f(a.data(), b.data(), d.data(), 6));
    // (1+2i)(4+i) = 2+9i; (3-i)(2+2i) = 8+4i.
    EXPECT_EQ((std::vector<float>{6, 2, 9, 8, 4, -5}), d);
    // Odd length 5: no lone last element.
    std::vector<double> a5 = {2, 1, 2, 3, -1}, b5 = {3, 4, 1, 2, 2}, d5 = b5;
    ASSERT_EQ(ippStsNoErr, S.ippsMulPack_64f_I(a5.data(), d5.data(), 5));
    EXPECT_EQ((std::vector<double>{6, 2, 9, 8, 4}), d5);
    std::vector<double> e5(5);
    ASSERT_EQ(ippStsNoErr, S.ippsMulPack_64f(a5.data(), b5.data(), e5.data(), 5));
    EXPECT_EQ(d5, e5);
    std::vector<float> f = b;
    ASSERT_EQ(ippStsNoErr, S.ippsMulPack_32f_I(a.data(), f.data(), 6));
    EXPECT_EQ(d, f);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMulPack_32f(a.data(), nullptr, d.data(), 6));
    EXPECT_EQ(ippStsSizeErr, S.ippsMulPack_64f_I(a5.data(), d5.data(), 0));
}

TEST(SignalArith, LogicEntriesApplyTheConstantToEveryWord) {
    std::vector<Ipp32u> v = {0x0F0F0F0Fu, 0xFFFF0000u, 0};
    auto w = v;
    ASSERT_EQ(ippStsNoErr, S.ippsOrC_32u_I(0x000000F0u, w.data(), 3));
    EXPECT_EQ((std::vector<Ipp32u>{0x0F0F0FFFu, 0xFFFF00F0u, 0xF0u}), w);
    w = v;
    ASSERT_EQ(ippStsNoErr, S.ippsAndC_32u_I(0x00FF00FFu, w.data(), 3));
    EXPECT_EQ((std::vector<Ipp32u>{0x000F000Fu, 0x00FF0000u, 0}), w);
    w = v;
    ASSERT_EQ(ippStsNoErr, S.ippsXorC_32u_I(0xFFFFFFFFu, w.data(), 3));
    EXPECT_EQ((std::vector<Ipp32u>{0xF0F0F0F0u, 0x0000FFFFu, 0xFFFFFFFFu}), w);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsOrC_32u_I(1, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsXorC_32u_I(1, w.data(), 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsAndC_32u_I(1, w.data(), -2));
}

TEST(SignalArith, ThresholdVariantsReplaceOnlyTheValuesPastTheLevel) {
    const std::vector<float> s = {-3, -1, 0, 0.5f, 2, 5};
    std::vector<float> d(6);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTAbs_32f(s.data(), d.data(), 6, 1.5f));
    EXPECT_EQ((std::vector<float>{-3, -1.5f, 1.5f, 1.5f, 2, 5}), d);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GTAbs_32f(s.data(), d.data(), 6, 1.5f));
    EXPECT_EQ((std::vector<float>{-1.5f, -1, 0, 0.5f, 1.5f, 1.5f}), d);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTVal_32f(s.data(), d.data(), 6, 0, 9));
    EXPECT_EQ((std::vector<float>{9, 9, 0, 0.5f, 2, 5}), d);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GTVal_32f(s.data(), d.data(), 6, 1, -9));
    EXPECT_EQ((std::vector<float>{-3, -1, 0, 0.5f, -9, -9}), d);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTValGTVal_32f(s.data(), d.data(), 6, -1, -7, 2, 7));
    EXPECT_EQ((std::vector<float>{-7, -1, 0, 0.5f, 2, 7}), d);
    d = s;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTAbs_32f_I(d.data(), 6, 1.5f));
    EXPECT_EQ((std::vector<float>{-3, -1.5f, 1.5f, 1.5f, 2, 5}), d);
    d = s;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GTAbs_32f_I(d.data(), 6, 1.5f));
    EXPECT_EQ((std::vector<float>{-1.5f, -1, 0, 0.5f, 1.5f, 1.5f}), d);
    d = s;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTVal_32f_I(d.data(), 6, 0, 9));
    EXPECT_EQ((std::vector<float>{9, 9, 0, 0.5f, 2, 5}), d);
    d = s;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GTVal_32f_I(d.data(), 6, 1, -9));
    EXPECT_EQ((std::vector<float>{-3, -1, 0, 0.5f, -9, -9}), d);
    d = s;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTValGTVal_32f_I(d.data(), 6, -1, -7, 2, 7));
    EXPECT_EQ((std::vector<float>{-7, -1, 0, 0.5f, 2, 7}), d);

    const std::vector<double> s64 = {-3, 0.5, 4};
    std::vector<double> d64 = s64;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LT_64f_I(d64.data(), 3, 0));
    EXPECT_EQ((std::vector<double>{0, 0.5, 4}), d64);
    d64 = s64;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GT_64f_I(d64.data(), 3, 1));
    EXPECT_EQ((std::vector<double>{-3, 0.5, 1}), d64);
    d64 = s64;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTVal_64f_I(d64.data(), 3, 0, 8));
    EXPECT_EQ((std::vector<double>{8, 0.5, 4}), d64);
    std::vector<double> e64(3);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTVal_64f(s64.data(), e64.data(), 3, 0, 8));
    EXPECT_EQ(d64, e64);

    const std::vector<Ipp32s> si = {-5, 0, 5, 10};
    std::vector<Ipp32s> di(4);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LT_32s(si.data(), di.data(), 4, 1));
    EXPECT_EQ((std::vector<Ipp32s>{1, 1, 5, 10}), di);
    di = si;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LT_32s_I(di.data(), 4, 1));
    EXPECT_EQ((std::vector<Ipp32s>{1, 1, 5, 10}), di);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GT_32s(si.data(), di.data(), 4, 6));
    EXPECT_EQ((std::vector<Ipp32s>{-5, 0, 5, 6}), di);
    di = si;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_GT_32s_I(di.data(), 4, 6));
    EXPECT_EQ((std::vector<Ipp32s>{-5, 0, 5, 6}), di);
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTValGTVal_32s(si.data(), di.data(), 4, 0, -1, 5, 99));
    EXPECT_EQ((std::vector<Ipp32s>{-1, 0, 5, 99}), di);
    di = si;
    ASSERT_EQ(ippStsNoErr, S.ippsThreshold_LTValGTVal_32s_I(di.data(), 4, 0, -1, 5, 99));
    EXPECT_EQ((std::vector<Ipp32s>{-1, 0, 5, 99}), di);

    EXPECT_EQ(ippStsBadArgErr, S.ippsThreshold_LTAbs_32f(s.data(), d.data(), 6, -1));
    EXPECT_EQ(ippStsBadArgErr, S.ippsThreshold_GTAbs_32f_I(d.data(), 6, -1));
    EXPECT_EQ(ippStsBadArgErr, S.ippsThreshold_LTValGTVal_32f(s.data(), d.data(), 6, 3, 0, 2, 0));
    EXPECT_EQ(ippStsBadArgErr, S.ippsThreshold_LTValGTVal_32s_I(di.data(), 4, 3, 0, 2, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsThreshold_LTVal_32f(nullptr, d.data(), 6, 0, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsThreshold_GTVal_32f_I(d.data(), 0, 0, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsThreshold_LT_32s_I(di.data(), 0, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsThreshold_GT_64f_I(nullptr, 1, 0));
}

// Bytes a stdcall caller pushes for these parameters (each rounded up to a
// 4-byte slot, as on the 32-bit target).
template <typename... A> constexpr size_t StdcallBytes(IppStatus(VELTO_CALL*)(A...)) {
    return (size_t(0) + ... + ((sizeof(A) + 3) / 4 * 4));
}
// A caller built against the published list pushes 16 bytes for the 32f
// slope (two 32-bit values after the pointer and length), 24 for the others.
static_assert(StdcallBytes(decltype(TSignalTable::ippsVectorSlope_32f){}) == (sizeof(void*) + 3) / 4 * 4 + 12);
static_assert(StdcallBytes(decltype(TSignalTable::ippsVectorSlope_64f){}) == (sizeof(void*) + 3) / 4 * 4 + 20);

TEST(SignalArith, VectorSlopeWritesOffsetPlusSlopeTimesIndex) {
    std::vector<float> f(5);
    ASSERT_EQ(ippStsNoErr, S.ippsVectorSlope_32f(f.data(), 5, 1.0f, 0.5f));
    EXPECT_EQ((std::vector<float>{1, 1.5f, 2, 2.5f, 3}), f);
    // A long ramp is offset + slope * index each time, not a running sum.
    std::vector<float> ramp(1 << 20);
    ASSERT_EQ(ippStsNoErr, S.ippsVectorSlope_32f(ramp.data(), int(ramp.size()), 0.1f, 0.1f));
    EXPECT_EQ(ramp.back(), float(double(0.1f) + double(0.1f) * double(ramp.size() - 1)));
    std::vector<double> d(3);
    ASSERT_EQ(ippStsNoErr, S.ippsVectorSlope_64f(d.data(), 3, -1.0, 0.25));
    EXPECT_EQ((std::vector<double>{-1, -0.75, -0.5}), d);
    // 0.5, 1.5, 2.5, 3.5 round half to even; huge values saturate.
    std::vector<Ipp32s> i(4);
    ASSERT_EQ(ippStsNoErr, S.ippsVectorSlope_32s(i.data(), 4, 0.5, 1.0));
    EXPECT_EQ((std::vector<Ipp32s>{0, 2, 2, 4}), i);
    ASSERT_EQ(ippStsNoErr, S.ippsVectorSlope_32s(i.data(), 2, 3e9, -7e9));
    EXPECT_EQ((std::vector<Ipp32s>{INT32_MAX, INT32_MIN, 2, 4}), i);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsVectorSlope_32f(nullptr, 1, 0.0f, 0.0f));
    EXPECT_EQ(ippStsSizeErr, S.ippsVectorSlope_32s(i.data(), 0, 0, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsVectorSlope_64f(d.data(), -1, 0, 0));
}

TEST(SignalArith, ComplexAddProductAndDoubleRoundingEntries) {
    Ipp32fc a{1, 2}, b{3, -1}, acc{10, 20};
    ASSERT_EQ(ippStsNoErr, S.ippsAddProduct_32fc(&a, &b, &acc, 1));
    EXPECT_EQ(15, acc.re);
    EXPECT_EQ(25, acc.im);
    Ipp64fc c{0, 1}, d{0, 1}, acc2{1, 1};
    ASSERT_EQ(ippStsNoErr, S.ippsAddProduct_64fc(&c, &d, &acc2, 1)); // i * i = -1
    EXPECT_EQ(0, acc2.re);
    EXPECT_EQ(1, acc2.im);
    const std::vector<double> s = {2.5, -2.5, 1.49, -0.7};
    std::vector<double> r(4);
    ASSERT_EQ(ippStsNoErr, S.ippsRound_64f(s.data(), r.data(), 4));
    EXPECT_EQ((std::vector<double>{3, -3, 1, -1}), r);
    ASSERT_EQ(ippStsNoErr, S.ippsTrunc_64f(s.data(), r.data(), 4));
    EXPECT_EQ((std::vector<double>{2, -2, 1, -0.0}), r);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsAddProduct_32fc(&a, &b, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsAddProduct_64fc(&c, &d, &acc2, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsRound_64f(nullptr, r.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsTrunc_64f(s.data(), r.data(), 0));
}
