// Vector-math entries against the double-precision formula computed here:
// 32f results within one float rounding, 64f within a few ulps; the
// signal-domain warnings; error returns.
#include <functional>

#include "signal_lib.h"

using namespace velto::test;

namespace {

const TSignalTable& S = Sig();

template <class T> using Vm1 = IppStatus(VELTO_CALL*)(const T*, T*, Ipp32s);
template <class T> using Vm2 = IppStatus(VELTO_CALL*)(const T*, const T*, T*, Ipp32s);

// One float rounding of the exact result (plus the exact result's own
// double error), or both NaN, or both the same infinity.
template <class T> bool Close(double expect, T got) {
    if (std::isnan(expect)) return std::isnan(got);
    if (std::isinf(expect)) return double(got) == expect;
    const double eps = std::is_same_v<T, float> ? 6.0e-8 : 4.5e-16;
    return std::fabs(double(got) - expect) <= eps * std::fabs(expect) + 1e-300;
}

template <class T> void Check1(Vm1<T> f, const char* name, double lo, double hi, std::function<double(double)> ref) {
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f);
    auto d = RandomDoubles(257, lo, hi, 7);
    std::vector<T> src(d.begin(), d.end()), dst(src.size());
    ASSERT_EQ(ippStsNoErr, f(src.data(), dst.data(), Ipp32s(src.size())));
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_TRUE(Close(ref(double(src[i])), dst[i]))
            << src[i] << " -> " << dst[i] << " want " << ref(double(src[i]));
    T x = 1;
    EXPECT_EQ(ippStsNullPtrErr, f(nullptr, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, f(&x, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, f(&x, &x, 0));
}

template <class T>
void Check2(Vm2<T> f, const char* name, double lo, double hi, std::function<double(double, double)> ref) {
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f);
    auto a = RandomDoubles(131, lo, hi, 8), b = RandomDoubles(131, lo, hi, 9);
    std::vector<T> s1(a.begin(), a.end()), s2(b.begin(), b.end()), dst(a.size());
    ASSERT_EQ(ippStsNoErr, f(s1.data(), s2.data(), dst.data(), Ipp32s(a.size())));
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(Close(ref(double(s1[i]), double(s2[i])), dst[i])) << s1[i] << ", " << s2[i] << " -> " << dst[i];
    T x = 1;
    EXPECT_EQ(ippStsNullPtrErr, f(nullptr, &x, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, f(&x, nullptr, &x, 1));
    EXPECT_EQ(ippStsNullPtrErr, f(&x, &x, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, f(&x, &x, &x, -1));
}

double Log10(double x) { return std::log10(x); }
double Exp(double x) { return std::exp(x); }
double Expm1(double x) { return std::expm1(x); }
double Ln(double x) { return std::log(x); }
double Cos(double x) { return std::cos(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Cbrt(double x) { return std::cbrt(x); }
double Atan(double x) { return std::atan(x); }
double Tanh(double x) { return std::tanh(x); }
double Inv(double x) { return 1 / x; }
double Div(double a, double b) { return a / b; }
double Pow(double a, double b) { return std::pow(a, b); }
double Atan2(double a, double b) { return std::atan2(a, b); }

} // namespace

#define F32(F, lo, hi)                                                                                                 \
    Check1<Ipp32f>(S.ipps##F##_32f_A11, #F "_32f_A11", lo, hi, F);                                                     \
    Check1<Ipp32f>(S.ipps##F##_32f_A21, #F "_32f_A21", lo, hi, F);                                                     \
    Check1<Ipp32f>(S.ipps##F##_32f_A24, #F "_32f_A24", lo, hi, F);
#define F32_2(F, lo, hi)                                                                                               \
    Check2<Ipp32f>(S.ipps##F##_32f_A11, #F "_32f_A11", lo, hi, F);                                                     \
    Check2<Ipp32f>(S.ipps##F##_32f_A21, #F "_32f_A21", lo, hi, F);                                                     \
    Check2<Ipp32f>(S.ipps##F##_32f_A24, #F "_32f_A24", lo, hi, F);

TEST(SignalMath, SinglePrecisionFunctionsMeetTheStrictestAccuracyInEveryClass) {
    F32(Log10, 1e-3, 1e4)
    F32(Exp, -20, 20)
    F32(Expm1, -1, 1)
    F32(Ln, 1e-3, 1e4)
    F32(Cos, -10, 10)
    F32(Sin, -10, 10)
    F32(Sqrt, 0, 1e6)
    F32(Cbrt, -1e3, 1e3)
    F32(Atan, -50, 50)
    F32(Tanh, -5, 5)
    Check1<Ipp32f>(S.ippsInv_32f_A21, "Inv_32f_A21", 0.01, 100, Inv);
    Check1<Ipp32f>(S.ippsInv_32f_A24, "Inv_32f_A24", -100, -0.01, Inv);
    F32_2(Div, -100, 100)
    F32_2(Pow, 0.1, 4)
    F32_2(Atan2, -3, 3)
}

TEST(SignalMath, DoublePrecisionFunctionsMatchTheFormula) {
    Check1<Ipp64f>(S.ippsLog10_64f_A50, "Log10_64f_A50", 1e-3, 1e4, Log10);
    Check1<Ipp64f>(S.ippsLog10_64f_A53, "Log10_64f_A53", 1e-3, 1e4, Log10);
    Check1<Ipp64f>(S.ippsExp_64f_A50, "Exp_64f_A50", -30, 30, Exp);
    Check1<Ipp64f>(S.ippsExp_64f_A53, "Exp_64f_A53", -30, 30, Exp);
    Check1<Ipp64f>(S.ippsLn_64f_A50, "Ln_64f_A50", 1e-3, 1e4, Ln);
    Check1<Ipp64f>(S.ippsLn_64f_A53, "Ln_64f_A53", 1e-3, 1e4, Ln);
    Check1<Ipp64f>(S.ippsCos_64f_A26, "Cos_64f_A26", -3, 3, Cos);
    Check1<Ipp64f>(S.ippsCos_64f_A50, "Cos_64f_A50", -3, 3, Cos);
    Check1<Ipp64f>(S.ippsCos_64f_A53, "Cos_64f_A53", -3, 3, Cos);
    Check1<Ipp64f>(S.ippsSin_64f_A26, "Sin_64f_A26", -3, 3, Sin);
    Check1<Ipp64f>(S.ippsSin_64f_A50, "Sin_64f_A50", -3, 3, Sin);
    Check1<Ipp64f>(S.ippsSin_64f_A53, "Sin_64f_A53", -3, 3, Sin);
    Check1<Ipp64f>(S.ippsSqrt_64f_A50, "Sqrt_64f_A50", 0, 1e6, Sqrt);
    Check1<Ipp64f>(S.ippsSqrt_64f_A53, "Sqrt_64f_A53", 0, 1e6, Sqrt);
    Check1<Ipp64f>(S.ippsAtan_64f_A53, "Atan_64f_A53", -50, 50, Atan);
    Check2<Ipp64f>(S.ippsAtan2_64f_A53, "Atan2_64f_A53", -3, 3, Atan2);
    Check2<Ipp64f>(S.ippsDiv_64f_A53, "Div_64f_A53", -100, 100, Div);
}

TEST(SignalMath, PowxRaisesEveryElementToTheConstant) {
    const std::vector<float> s = {4, 9, 0.25f};
    std::vector<float> d(3);
    for (auto f : {S.ippsPowx_32f_A11, S.ippsPowx_32f_A21, S.ippsPowx_32f_A24}) {
        ASSERT_EQ(ippStsNoErr, f(s.data(), 1.5f, d.data(), 3));
        EXPECT_EQ((std::vector<float>{8, 27, 0.125f}), d);
        EXPECT_EQ(ippStsNullPtrErr, f(nullptr, 1, d.data(), 1));
        EXPECT_EQ(ippStsSizeErr, f(s.data(), 1, d.data(), 0));
    }
    const std::vector<double> s64 = {2, -3};
    std::vector<double> d64(2);
    ASSERT_EQ(ippStsNoErr, S.ippsPowx_64f_A53(s64.data(), 3.0, d64.data(), 2));
    EXPECT_EQ((std::vector<double>{8, -27}), d64);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsPowx_64f_A53(s64.data(), 3.0, nullptr, 2));
}

TEST(SignalMath, SinCosWritesBothResults) {
    const std::vector<float> s = {0, 1.5707964f, 3.1415927f, -0.5f};
    std::vector<float> sn(4), cs(4);
    for (auto f : {S.ippsSinCos_32f_A11, S.ippsSinCos_32f_A21, S.ippsSinCos_32f_A24}) {
        ASSERT_EQ(ippStsNoErr, f(s.data(), sn.data(), cs.data(), 4));
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Close(std::sin(double(s[size_t(i)])), sn[size_t(i)]));
            EXPECT_TRUE(Close(std::cos(double(s[size_t(i)])), cs[size_t(i)]));
        }
        EXPECT_EQ(ippStsNullPtrErr, f(s.data(), nullptr, cs.data(), 1));
        EXPECT_EQ(ippStsSizeErr, f(s.data(), sn.data(), cs.data(), 0));
    }
    const std::vector<double> s64 = {0.25, -2};
    std::vector<double> sn64(2), cs64(2);
    for (auto f : {S.ippsSinCos_64f_A26, S.ippsSinCos_64f_A50, S.ippsSinCos_64f_A53}) {
        ASSERT_EQ(ippStsNoErr, f(s64.data(), sn64.data(), cs64.data(), 2));
        EXPECT_TRUE(Close(std::sin(-2.0), sn64[1]));
        EXPECT_TRUE(Close(std::cos(0.25), cs64[0]));
        EXPECT_EQ(ippStsNullPtrErr, f(s64.data(), sn64.data(), nullptr, 1));
    }
}

TEST(SignalMath, SpecialValuesPassThrough) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> s = {std::numeric_limits<float>::quiet_NaN(), 200, -inf};
    std::vector<float> d(3);
    ASSERT_EQ(ippStsNoErr, S.ippsExp_32f_A11(s.data(), d.data(), 3));
    EXPECT_TRUE(std::isnan(d[0]));
    EXPECT_EQ(inf, d[1]);
    EXPECT_EQ(0, d[2]);
    const std::vector<float> n = {-4};
    ASSERT_EQ(ippStsNoErr, S.ippsSqrt_32f_A21(n.data(), d.data(), 1));
    EXPECT_TRUE(std::isnan(d[0]));
}

TEST(SignalMath, SignalDomainExpLnAndArctanWorkInPlaceAndWarnAboutLn) {
    std::vector<float> v = {0, 1, -1};
    ASSERT_EQ(ippStsNoErr, S.ippsExp_32f_I(v.data(), 3));
    EXPECT_EQ(1, v[0]);
    EXPECT_TRUE(Close(std::exp(1.0), v[1]));
    EXPECT_TRUE(Close(std::exp(-1.0), v[2]));
    ASSERT_EQ(ippStsNoErr, S.ippsLn_32f_I(v.data(), 3));
    EXPECT_EQ(0, v[0]);
    EXPECT_NEAR(1, v[1], 1e-7);
    EXPECT_NEAR(-1, v[2], 1e-7);
    std::vector<float> z = {1, 0};
    EXPECT_EQ(ippStsLnZeroArg, S.ippsLn_32f_I(z.data(), 2));
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), z[1]);
    std::vector<float> neg = {0, -1};
    EXPECT_EQ(ippStsLnNegArg, S.ippsLn_32f_I(neg.data(), 2));
    EXPECT_TRUE(std::isnan(neg[1]));
    const std::vector<double> d = {std::exp(2.0), 1e-3};
    std::vector<float> lf(2);
    ASSERT_EQ(ippStsNoErr, S.ippsLn_64f32f(d.data(), lf.data(), 2));
    EXPECT_TRUE(Close(2.0, lf[0]));
    EXPECT_TRUE(Close(std::log(1e-3), lf[1]));
    const std::vector<float> e = {0.5f, -3};
    std::vector<double> ed(2);
    ASSERT_EQ(ippStsNoErr, S.ippsExp_32f64f(e.data(), ed.data(), 2));
    EXPECT_DOUBLE_EQ(std::exp(0.5), ed[0]);
    EXPECT_DOUBLE_EQ(std::exp(-3.0), ed[1]);
    std::vector<float> a = {1, -1, 0};
    ASSERT_EQ(ippStsNoErr, S.ippsArctan_32f_I(a.data(), 3));
    EXPECT_TRUE(Close(std::atan(1.0), a[0]));
    EXPECT_TRUE(Close(-std::atan(1.0), a[1]));
    EXPECT_EQ(0, a[2]);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsExp_32f_I(nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsLn_32f_I(v.data(), 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsLn_64f32f(d.data(), nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsExp_32f64f(e.data(), ed.data(), 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsArctan_32f_I(a.data(), -1));
}

TEST(SignalMath, SingleSquareRootsAreCorrectlyRoundedOnEveryTail) {
    for (int len : TestLengths()) {
        auto src = RandomFloats(len, 0.f, 1e6f, unsigned(len) + 3);
        std::vector<float> d(static_cast<size_t>(len));
        for (auto f : {S.ippsSqrt_32f_A11, S.ippsSqrt_32f_A21, S.ippsSqrt_32f_A24}) {
            ASSERT_EQ(ippStsNoErr, f(src.data(), d.data(), len));
            for (int i = 0; i < len; ++i) ASSERT_EQ(float(std::sqrt(double(src[size_t(i)]))), d[size_t(i)]);
        }
    }
}
