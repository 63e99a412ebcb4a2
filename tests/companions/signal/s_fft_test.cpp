// Real FFTs against a plain DFT computed here in double precision: every
// order up to 10, all three layouts, in and out of place, every scaling
// flag; round trips; a known spectrum; error returns.
#include <complex>

#include "signal_lib.h"

using namespace velto::test;

namespace {

const TSignalTable& S = Sig();
enum class Layout { Ccs, Pack, Perm };

std::vector<std::complex<double>> Dft(const std::vector<double>& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> X(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> s = 0;
        for (size_t t = 0; t < n; ++t) s += x[t] * std::polar(1.0, -2 * M_PI * double(k * t % n) / double(n));
        X[k] = s;
    }
    return X;
}

// The packed form of a half spectrum, written from the layout's definition.
std::vector<double> Packed(const std::vector<std::complex<double>>& X, int n, Layout f) {
    std::vector<double> p;
    const int m = n / 2;
    if (f == Layout::Ccs) {
        for (int k = 0; k <= m; ++k) {
            p.push_back(X[size_t(k)].real());
            p.push_back(X[size_t(k)].imag());
        }
        return p;
    }
    p.push_back(X[0].real());
    if (f == Layout::Perm && n > 1) p.push_back(X[size_t(m)].real());
    for (int k = 1; k < (n + 1) / 2; ++k) {
        p.push_back(X[size_t(k)].real());
        p.push_back(X[size_t(k)].imag());
    }
    if (f == Layout::Pack && n > 1) p.push_back(X[size_t(m)].real());
    return p;
}

template <class T> struct Api;
template <> struct Api<Ipp32f> {
    using Plan = IppsFFTSpec_R_32f;
    static auto GetSize() { return S.ippsFFTGetSize_R_32f; }
    static auto Init() { return S.ippsFFTInit_R_32f; }
    static auto Fwd(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTFwd_RToCCS_32f
               : f == Layout::Pack ? S.ippsFFTFwd_RToPack_32f
                                   : S.ippsFFTFwd_RToPerm_32f;
    }
    static auto FwdI(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTFwd_RToCCS_32f_I
               : f == Layout::Pack ? S.ippsFFTFwd_RToPack_32f_I
                                   : S.ippsFFTFwd_RToPerm_32f_I;
    }
    static auto Inv(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTInv_CCSToR_32f
               : f == Layout::Pack ? S.ippsFFTInv_PackToR_32f
                                   : S.ippsFFTInv_PermToR_32f;
    }
    static auto InvI(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTInv_CCSToR_32f_I
               : f == Layout::Pack ? S.ippsFFTInv_PackToR_32f_I
                                   : S.ippsFFTInv_PermToR_32f_I;
    }
    static constexpr double kTol = 2e-6;
};
template <> struct Api<Ipp64f> {
    using Plan = IppsFFTSpec_R_64f;
    static auto GetSize() { return S.ippsFFTGetSize_R_64f; }
    static auto Init() { return S.ippsFFTInit_R_64f; }
    static auto Fwd(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTFwd_RToCCS_64f
               : f == Layout::Pack ? S.ippsFFTFwd_RToPack_64f
                                   : S.ippsFFTFwd_RToPerm_64f;
    }
    static auto FwdI(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTFwd_RToCCS_64f_I
               : f == Layout::Pack ? S.ippsFFTFwd_RToPack_64f_I
                                   : S.ippsFFTFwd_RToPerm_64f_I;
    }
    static auto Inv(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTInv_CCSToR_64f
               : f == Layout::Pack ? S.ippsFFTInv_PackToR_64f
                                   : S.ippsFFTInv_PermToR_64f;
    }
    static auto InvI(Layout f) {
        return f == Layout::Ccs    ? S.ippsFFTInv_CCSToR_64f_I
               : f == Layout::Pack ? S.ippsFFTInv_PackToR_64f_I
                                   : S.ippsFFTInv_PermToR_64f_I;
    }
    static constexpr double kTol = 1e-12;
};

template <class T> struct Plan {
    std::vector<Ipp8u> plan, work;
    typename Api<T>::Plan* p = nullptr;
    Plan(int order, int flag) {
        int planSize = -1, initSize = -1, bufSize = -1;
        EXPECT_EQ(ippStsNoErr, Api<T>::GetSize()(order, flag, ippAlgHintNone, &planSize, &initSize, &bufSize));
        plan.resize(size_t(planSize));
        work.resize(size_t(bufSize));
        std::vector<Ipp8u> init(size_t(initSize) + 1);
        EXPECT_EQ(ippStsNoErr, Api<T>::Init()(&p, order, flag, ippAlgHintNone, plan.data(), init.data()));
    }
};

double Scale(int flag, int n, bool forward) {
    if (flag == IPP_FFT_DIV_BY_SQRTN) return 1 / std::sqrt(double(n));
    if (flag == (forward ? IPP_FFT_DIV_FWD_BY_N : IPP_FFT_DIV_INV_BY_N)) return 1.0 / n;
    return 1;
}

template <class T> void CheckAgainstDft() {
    for (int order = 0; order <= 10; ++order) {
        const int n = 1 << order;
        auto xd = RandomDoubles(n, -1, 1, unsigned(order) + 5);
        std::vector<T> x(xd.begin(), xd.end());
        std::vector<double> exact(x.begin(), x.end());
        auto X = Dft(exact);
        for (int flag : {IPP_FFT_NODIV_BY_ANY, IPP_FFT_DIV_FWD_BY_N, IPP_FFT_DIV_INV_BY_N, IPP_FFT_DIV_BY_SQRTN}) {
            Plan<T> plan(order, flag);
            ASSERT_NE(nullptr, plan.p);
            const double fs = Scale(flag, n, true), is = Scale(flag, n, false);
            for (Layout f : {Layout::Ccs, Layout::Pack, Layout::Perm}) {
                SCOPED_TRACE(testing::Message() << "order " << order << " flag " << flag << " layout " << int(f));
                auto want = Packed(X, n, f);
                const size_t size = want.size();
                std::vector<T> out(size + 2, T(77));
                ASSERT_EQ(ippStsNoErr, Api<T>::Fwd(f)(x.data(), out.data(), plan.p, plan.work.data()));
                const double tol = Api<T>::kTol * std::sqrt(double(n)) * (order + 1) * fs;
                for (size_t i = 0; i < size; ++i) ASSERT_NEAR(want[i] * fs, double(out[i]), tol) << "at " << i;
                EXPECT_EQ(T(77), out[size]) << "wrote past the layout";
                // In place, with no work buffer (the call allocates its own).
                std::vector<T> inplace(size);
                std::copy(x.begin(), x.end(), inplace.begin());
                ASSERT_EQ(ippStsNoErr, Api<T>::FwdI(f)(inplace.data(), plan.p, nullptr));
                for (size_t i = 0; i < size; ++i) ASSERT_NEAR(double(out[i]), double(inplace[i]), tol);
                // Back: x * n * fs * is.
                std::vector<T> back(size_t(n) + 1, T(55));
                ASSERT_EQ(ippStsNoErr, Api<T>::Inv(f)(out.data(), back.data(), plan.p, plan.work.data()));
                const double rs = n * fs * is;
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(exact[size_t(i)] * rs, double(back[size_t(i)]), tol * 4 * rs / fs + 1e-30);
                EXPECT_EQ(T(55), back[size_t(n)]);
                ASSERT_EQ(ippStsNoErr, Api<T>::InvI(f)(inplace.data(), plan.p, plan.work.data()));
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR(double(back[size_t(i)]), double(inplace[size_t(i)]), tol * 4 * rs / fs + 1e-30);
            }
        }
    }
}

} // namespace

TEST(SignalFft, SinglePrecisionMatchesThePlainDftInEveryLayoutAndFlag) { CheckAgainstDft<Ipp32f>(); }
TEST(SignalFft, DoublePrecisionMatchesThePlainDftInEveryLayoutAndFlag) { CheckAgainstDft<Ipp64f>(); }

TEST(SignalFft, CosineAtBinThreeHasItsWholeEnergyThere) {
    const int order = 4, n = 16;
    Plan<Ipp32f> plan(order, IPP_FFT_NODIV_BY_ANY);
    std::vector<float> x(n), ccs(n + 2);
    for (int i = 0; i < n; ++i) x[size_t(i)] = float(std::cos(2 * M_PI * 3 * i / n));
    ASSERT_EQ(ippStsNoErr, S.ippsFFTFwd_RToCCS_32f(x.data(), ccs.data(), plan.p, plan.work.data()));
    for (int k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(k == 3 ? n / 2.0 : 0.0, ccs[size_t(2 * k)], 1e-5) << k;
        EXPECT_NEAR(0.0, ccs[size_t(2 * k + 1)], 1e-5) << k;
    }
    // A unit impulse has a flat spectrum; a constant has only DC.
    std::vector<double> imp(8, 0.0), perm(8);
    imp[0] = 1;
    Plan<Ipp64f> p8(3, IPP_FFT_NODIV_BY_ANY);
    ASSERT_EQ(ippStsNoErr, S.ippsFFTFwd_RToPerm_64f(imp.data(), perm.data(), p8.p, p8.work.data()));
    EXPECT_EQ((std::vector<double>{1, 1, 1, 0, 1, 0, 1, 0}), perm);
    std::vector<double> dc(8, 2.0), pack(8);
    ASSERT_EQ(ippStsNoErr, S.ippsFFTFwd_RToPack_64f(dc.data(), pack.data(), p8.p, p8.work.data()));
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(i == 0 ? 16.0 : 0.0, pack[i], 1e-12);
}

TEST(SignalFft, BadOrdersFlagsPointersAndSpecsAreRejected) {
    int a, b, c;
    EXPECT_EQ(ippStsFftOrderErr, S.ippsFFTGetSize_R_32f(-1, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &a, &b, &c));
    EXPECT_EQ(ippStsFftOrderErr, S.ippsFFTGetSize_R_64f(40, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &a, &b, &c));
    EXPECT_EQ(ippStsFftFlagErr, S.ippsFFTGetSize_R_32f(3, 3, ippAlgHintNone, &a, &b, &c));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFFTGetSize_R_32f(3, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, nullptr, &b, &c));
    std::vector<Ipp8u> mem(4096);
    IppsFFTSpec_R_32f* plan = nullptr;
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFFTInit_R_32f(&plan, 3, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, nullptr, nullptr));
    EXPECT_EQ(ippStsNullPtrErr,
              S.ippsFFTInit_R_32f(nullptr, 3, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, mem.data(), nullptr));
    EXPECT_EQ(ippStsFftOrderErr,
              S.ippsFFTInit_R_32f(&plan, 28, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, mem.data(), nullptr));
    EXPECT_EQ(ippStsFftFlagErr, S.ippsFFTInit_R_64f(reinterpret_cast<IppsFFTSpec_R_64f**>(&plan), 3, 0, ippAlgHintNone,
                                                    mem.data(), nullptr));
    std::vector<float> x(8), y(10);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFFTFwd_RToCCS_32f(x.data(), y.data(), nullptr, nullptr));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFFTInv_PackToR_32f_I(nullptr, plan, nullptr));
    // A 64f plan handed to a 32f transform.
    Plan<Ipp64f> p64(3, IPP_FFT_NODIV_BY_ANY);
    EXPECT_EQ(ippStsContextMatchErr,
              S.ippsFFTFwd_RToPerm_32f(x.data(), y.data(), reinterpret_cast<const IppsFFTSpec_R_32f*>(p64.p), nullptr));
    // Zeroed memory is no plan.
    std::vector<Ipp8u> zeros(4096, 0);
    EXPECT_EQ(ippStsContextMatchErr,
              S.ippsFFTInv_CCSToR_64f(reinterpret_cast<const double*>(y.data()), reinterpret_cast<double*>(x.data()),
                                      reinterpret_cast<const IppsFFTSpec_R_64f*>(zeros.data() + 64), nullptr));
}
