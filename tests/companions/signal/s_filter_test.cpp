// Filters and generators against direct formulas computed here: FIR single
// and multi-rate across calls and delay lines, generated taps' responses,
// IIR biquads against the difference equation, convolution, correlation,
// median, Kaiser window, random streams and tones; error returns.
#include <algorithm>
#include <numeric>

#include "signal_lib.h"

using namespace velto::test;

namespace {

const TSignalTable& S = Sig();
constexpr double kPi = 3.14159265358979323846;

// y[n] = sum_k h[k] x[n - k], with x[-1 - i] = history[i].
std::vector<double> DirectFir(const std::vector<double>& h, const std::vector<double>& x,
                              const std::vector<double>& history) {
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double acc = 0;
        for (size_t k = 0; k < h.size(); ++k) {
            long long j = (long long)n - (long long)k;
            double v = j >= 0 ? x[size_t(j)] : (size_t(-j - 1) < history.size() ? history[size_t(-j - 1)] : 0.0);
            acc += h[k] * v;
        }
        y[n] = acc;
    }
    return y;
}

double Response(const std::vector<double>& h, double f) {
    double re = 0, im = 0;
    for (size_t n = 0; n < h.size(); ++n) {
        re += h[n] * std::cos(2 * kPi * f * double(n));
        im -= h[n] * std::sin(2 * kPi * f * double(n));
    }
    return std::hypot(re, im);
}

} // namespace

TEST(SignalFir, SingleRateMatchesTheDirectSumAcrossCallsAndDelayLines) {
    const std::vector<float> taps = {0.5f, -0.25f, 0.125f, 1.0f, -2.0f};
    const std::vector<double> h(taps.begin(), taps.end());
    const std::vector<float> dly = {1, 2, 3, 4, 5};
    auto xf = RandomFloats(40, -1, 1, 3);
    std::vector<double> x(xf.begin(), xf.end());
    auto want = DirectFir(h, x, std::vector<double>(dly.begin(), dly.end()));

    IppsFIRState_32f* st = nullptr;
    ASSERT_EQ(ippStsNoErr, S.ippsFIRInitAlloc_32f(&st, taps.data(), 5, dly.data()));
    std::vector<float> y(40);
    // Three calls of uneven sizes continue one stream.
    ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f(xf.data(), y.data(), 7, st));
    ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f(xf.data() + 7, y.data() + 7, 1, st));
    std::vector<float> rest(xf.begin() + 8, xf.end());
    ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f_I(rest.data(), 32, st));
    std::copy(rest.begin(), rest.end(), y.begin() + 8);
    for (size_t i = 0; i < 40; ++i) EXPECT_NEAR(want[i], y[i], 1e-6) << i;

    // A cleared delay line and new taps start a new stream.
    const std::vector<float> taps2 = {1, 1, 1, 1, 1};
    ASSERT_EQ(ippStsNoErr, S.ippsFIRSetTaps_32f(taps2.data(), st));
    ASSERT_EQ(ippStsNoErr, S.ippsFIRSetDlyLine_32f(st, nullptr));
    const std::vector<float> ones(6, 1.f);
    std::vector<float> out(6);
    ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f(ones.data(), out.data(), 6, st));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 5}), out);
    ASSERT_EQ(ippStsNoErr, S.ippsFIRFree_32f(st));

    // Double taps.
    IppsFIRState64f_32f* sd = nullptr;
    const std::vector<double> hd = {0.1, 0.2, 0.3};
    ASSERT_EQ(ippStsNoErr, S.ippsFIRInitAlloc64f_32f(&sd, hd.data(), 3, nullptr));
    auto want2 = DirectFir(hd, x, {});
    std::vector<float> y2(40);
    ASSERT_EQ(ippStsNoErr, S.ippsFIR64f_32f(xf.data(), y2.data(), 40, sd));
    for (size_t i = 0; i < 40; ++i) EXPECT_NEAR(want2[i], y2[i], 1e-6);
    const std::vector<double> hd2 = {0, 0, 2};
    ASSERT_EQ(ippStsNoErr, S.ippsFIRSetTaps64f_32f(hd2.data(), sd));
    const std::vector<float> d2 = {7, 8, 9};
    ASSERT_EQ(ippStsNoErr, S.ippsFIRSetDlyLine64f_32f(sd, d2.data()));
    std::vector<float> z = {0, 0, 0};
    ASSERT_EQ(ippStsNoErr, S.ippsFIR64f_32f_I(z.data(), 3, sd));
    // x[-2] = 8 then x[-1] = 7 leave through the third tap.
    EXPECT_EQ((std::vector<float>{16, 14, 0}), z);
    ASSERT_EQ(ippStsNoErr, S.ippsFIRFree64f_32f(sd));
}

TEST(SignalFir, MultiRateUpsamplesFiltersAndDownsamplesWithPhases) {
    const std::vector<float> taps = {1, 0.5f, 0.25f, 0.125f, -1, 2, 3};
    const std::vector<double> h(taps.begin(), taps.end());
    auto xf = RandomFloats(24, -1, 1, 11);
    for (int up : {1, 2, 3}) {
        for (int down : {1, 2, 3}) {
            for (int upPhase = 0; upPhase < up; ++upPhase) {
                for (int downPhase = 0; downPhase < down; ++downPhase) {
                    SCOPED_TRACE(testing::Message() << up << "/" << upPhase << " " << down << "/" << downPhase);
                    const int iters = 24 / down;
                    // Reference: explicit up-sampling, filtering, down-sampling.
                    std::vector<double> u(size_t(iters * down * up + up), 0.0);
                    for (int j = 0; j < iters * down; ++j) u[size_t(j * up + upPhase)] = xf[size_t(j)];
                    auto v = DirectFir(h, u, {});
                    IppsFIRState_32f* st = nullptr;
                    ASSERT_EQ(ippStsNoErr,
                              S.ippsFIRMRInitAlloc_32f(&st, taps.data(), 7, up, upPhase, down, downPhase, nullptr));
                    std::vector<float> y(size_t(iters * up));
                    const int first = iters / 2;
                    ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f(xf.data(), y.data(), first, st));
                    ASSERT_EQ(ippStsNoErr,
                              S.ippsFIR_32f(xf.data() + first * down, y.data() + first * up, iters - first, st));
                    for (int i = 0; i < iters * up; ++i)
                        ASSERT_NEAR(v[size_t(i * down + downPhase)], y[size_t(i)], 1e-6) << i;
                    ASSERT_EQ(ippStsNoErr, S.ippsFIRFree_32f(st));
                }
            }
        }
    }
    IppsFIRState64f_32f* sd = nullptr;
    const std::vector<double> hd = {1, 1};
    ASSERT_EQ(ippStsNoErr, S.ippsFIRMRInitAlloc64f_32f(&sd, hd.data(), 2, 2, 0, 1, 0, nullptr));
    const std::vector<float> x = {1, 2, 3};
    std::vector<float> y(6);
    ASSERT_EQ(ippStsNoErr, S.ippsFIR64f_32f(x.data(), y.data(), 3, sd));
    // Up by two with zeros, then a two-tap sum: each sample twice.
    EXPECT_EQ((std::vector<float>{1, 1, 2, 2, 3, 3}), y);
    // In place, the outputs outgrow the inputs they would overwrite.
    ASSERT_EQ(ippStsNoErr, S.ippsFIRSetDlyLine64f_32f(sd, nullptr));
    std::vector<float> io = {1, 2, 3, 0, 0, 0};
    ASSERT_EQ(ippStsNoErr, S.ippsFIR64f_32f_I(io.data(), 3, sd));
    EXPECT_EQ((std::vector<float>{1, 1, 2, 2, 3, 3}), io);
    ASSERT_EQ(ippStsNoErr, S.ippsFIRFree64f_32f(sd));
}

TEST(SignalFir, BadArgumentsAreRejected) {
    const float t[3] = {1, 2, 3};
    IppsFIRState_32f* st = nullptr;
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIRInitAlloc_32f(nullptr, t, 3, nullptr));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIRInitAlloc_32f(&st, nullptr, 3, nullptr));
    EXPECT_EQ(ippStsFIRLenErr, S.ippsFIRInitAlloc_32f(&st, t, 0, nullptr));
    EXPECT_EQ(ippStsFIRMRFactorErr, S.ippsFIRMRInitAlloc_32f(&st, t, 3, 0, 0, 1, 0, nullptr));
    EXPECT_EQ(ippStsFIRMRPhaseErr, S.ippsFIRMRInitAlloc_32f(&st, t, 3, 2, 2, 1, 0, nullptr));
    EXPECT_EQ(ippStsFIRMRPhaseErr, S.ippsFIRMRInitAlloc_32f(&st, t, 3, 1, 0, 2, -1, nullptr));
    const double td[2] = {1, 2};
    IppsFIRState64f_32f* sd = nullptr;
    EXPECT_EQ(ippStsFIRLenErr, S.ippsFIRInitAlloc64f_32f(&sd, td, -1, nullptr));
    EXPECT_EQ(ippStsFIRMRFactorErr, S.ippsFIRMRInitAlloc64f_32f(&sd, td, 2, 1, 0, 0, 0, nullptr));
    ASSERT_EQ(ippStsNoErr, S.ippsFIRInitAlloc_32f(&st, t, 3, nullptr));
    ASSERT_EQ(ippStsNoErr, S.ippsFIRInitAlloc64f_32f(&sd, td, 2, nullptr));
    float x[4] = {}, y[4];
    EXPECT_EQ(ippStsSizeErr, S.ippsFIR_32f(x, y, 0, st));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIR_32f(nullptr, y, 1, st));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIR_32f_I(x, 1, nullptr));
    // A state of the other kind is refused.
    EXPECT_EQ(ippStsContextMatchErr, S.ippsFIR64f_32f(x, y, 1, reinterpret_cast<IppsFIRState64f_32f*>(st)));
    EXPECT_EQ(ippStsContextMatchErr, S.ippsFIR_32f(x, y, 1, reinterpret_cast<IppsFIRState_32f*>(sd)));
    EXPECT_EQ(ippStsContextMatchErr, S.ippsFIRSetTaps_32f(t, reinterpret_cast<IppsFIRState_32f*>(sd)));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIRSetTaps64f_32f(nullptr, sd));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIRSetDlyLine_32f(nullptr, x));
    EXPECT_EQ(ippStsContextMatchErr, S.ippsFIRSetDlyLine64f_32f(reinterpret_cast<IppsFIRState64f_32f*>(st), x));
    EXPECT_EQ(ippStsSizeErr, S.ippsFIR64f_32f_I(x, -2, sd));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIRFree_32f(nullptr));
    EXPECT_EQ(ippStsContextMatchErr, S.ippsFIRFree64f_32f(reinterpret_cast<IppsFIRState64f_32f*>(st)));
    EXPECT_EQ(ippStsNoErr, S.ippsFIRFree_32f(st));
    EXPECT_EQ(ippStsNoErr, S.ippsFIRFree64f_32f(sd));
}

TEST(SignalFir, GeneratedTapsPassAndStopTheirBands) {
    const int len = 63;
    std::vector<double> h(len);
    for (IppWinType w : {ippWinBartlett, ippWinBlackman, ippWinHamming, ippWinHann, ippWinRect}) {
        SCOPED_TRACE(int(w));
        const double stop = w == ippWinRect ? 0.15 : w == ippWinBartlett ? 0.08 : 0.02;
        ASSERT_EQ(ippStsNoErr, S.ippsFIRGenLowpass_64f(0.1, h.data(), len, w, ippTrue));
        EXPECT_NEAR(1.0, Response(h, 0.0), 1e-12);
        EXPECT_LT(Response(h, 0.3), stop);
        // Linear phase: symmetric taps.
        for (int n = 0; n < len; ++n) EXPECT_NEAR(h[size_t(n)], h[size_t(len - 1 - n)], 1e-15);
        ASSERT_EQ(ippStsNoErr, S.ippsFIRGenHighpass_64f(0.3, h.data(), len, w, ippTrue));
        EXPECT_NEAR(1.0, Response(h, 0.5), 1e-12);
        EXPECT_LT(Response(h, 0.1), stop);
        ASSERT_EQ(ippStsNoErr, S.ippsFIRGenBandpass_64f(0.15, 0.3, h.data(), len, w, ippTrue));
        EXPECT_NEAR(1.0, Response(h, 0.225), 1e-12);
        EXPECT_LT(Response(h, 0.02), stop);
        EXPECT_LT(Response(h, 0.45), stop);
        ASSERT_EQ(ippStsNoErr, S.ippsFIRGenBandstop_64f(0.15, 0.3, h.data(), len, w, ippTrue));
        EXPECT_NEAR(1.0, Response(h, 0.0), 1e-12);
        EXPECT_LT(Response(h, 0.225), stop * 1.5);
    }
    // Without normalisation the rectangular lowpass is the plain sinc.
    ASSERT_EQ(ippStsNoErr, S.ippsFIRGenLowpass_64f(0.25, h.data(), 5, ippWinRect, ippFalse));
    EXPECT_NEAR(0.5, h[2], 1e-15);
    EXPECT_NEAR(1 / kPi, h[1], 1e-15);
    EXPECT_NEAR(0.0, h[0], 1e-15);
    EXPECT_EQ(ippStsSizeErr, S.ippsFIRGenLowpass_64f(0.25, h.data(), 4, ippWinRect, ippTrue));
    EXPECT_EQ(ippStsSizeErr, S.ippsFIRGenHighpass_64f(0.5, h.data(), 9, ippWinRect, ippTrue));
    EXPECT_EQ(ippStsSizeErr, S.ippsFIRGenBandpass_64f(0.3, 0.2, h.data(), 9, ippWinRect, ippTrue));
    EXPECT_EQ(ippStsSizeErr, S.ippsFIRGenBandstop_64f(0.0, 0.2, h.data(), 9, ippWinRect, ippTrue));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFIRGenLowpass_64f(0.2, nullptr, 9, ippWinRect, ippTrue));
}

TEST(SignalIir, BiquadCascadeMatchesTheDifferenceEquationAndKeepsState) {
    // Two sections: a lowpass-ish and a resonator, a0 not one.
    const std::vector<double> taps = {0.2, 0.4, 0.2,  1.0, -0.5, 0.25, //
                                      2.0, 0.0, -2.0, 2.0, -1.2, 0.72};
    int size = 0;
    ASSERT_EQ(ippStsNoErr, S.ippsIIRGetStateSize64f_BiQuad_32f(2, &size));
    std::vector<Ipp8u> buf(static_cast<size_t>(size));
    IppsIIRState64f_32f* st = nullptr;
    const std::vector<double> dly = {0.1, -0.2, 0.3, 0.05};
    ASSERT_EQ(ippStsNoErr, S.ippsIIRInit64f_BiQuad_32f(&st, taps.data(), 2, dly.data(), buf.data()));
    auto xf = RandomFloats(50, -1, 1, 21);
    // Reference: direct form I per section from the same initial delay
    // values, written as the transposed form's recurrences in the test.
    std::vector<double> want(xf.begin(), xf.end());
    for (int k = 0; k < 2; ++k) {
        const double* t = taps.data() + 6 * k;
        double b0 = t[0] / t[3], b1 = t[1] / t[3], b2 = t[2] / t[3], a1 = t[4] / t[3], a2 = t[5] / t[3];
        double z1 = dly[size_t(2 * k)], z2 = dly[size_t(2 * k + 1)];
        for (auto& v : want) {
            double y = b0 * v + z1;
            z1 = b1 * v - a1 * y + z2;
            z2 = b2 * v - a2 * y;
            v = y;
        }
    }
    std::vector<float> y = xf;
    ASSERT_EQ(ippStsNoErr, S.ippsIIR64f_32f_I(y.data(), 20, st));
    ASSERT_EQ(ippStsNoErr, S.ippsIIR64f_32f_I(y.data() + 20, 30, st));
    for (size_t i = 0; i < 50; ++i) EXPECT_NEAR(want[i], y[i], 1e-6) << i;

    // Impulse response of one section y = x + 0.5 y[-1]: 1, 0.5, 0.25, ...
    const std::vector<double> one = {1, 0, 0, 1, -0.5, 0};
    ASSERT_EQ(ippStsNoErr, S.ippsIIRInit64f_BiQuad_32f(&st, one.data(), 1, nullptr, buf.data()));
    std::vector<float> imp = {1, 0, 0, 0};
    ASSERT_EQ(ippStsNoErr, S.ippsIIR64f_32f_I(imp.data(), 4, st));
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.25f, 0.125f}), imp);

    EXPECT_EQ(ippStsIIROrderErr, S.ippsIIRGetStateSize64f_BiQuad_32f(0, &size));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsIIRGetStateSize64f_BiQuad_32f(1, nullptr));
    EXPECT_EQ(ippStsIIROrderErr, S.ippsIIRInit64f_BiQuad_32f(&st, taps.data(), 0, nullptr, buf.data()));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsIIRInit64f_BiQuad_32f(&st, taps.data(), 1, nullptr, nullptr));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsIIRInit64f_BiQuad_32f(nullptr, taps.data(), 1, nullptr, buf.data()));
    const std::vector<double> bad = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(ippStsDivByZeroErr, S.ippsIIRInit64f_BiQuad_32f(&st, bad.data(), 1, nullptr, buf.data()));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsIIR64f_32f_I(nullptr, 1, st));
    EXPECT_EQ(ippStsSizeErr, S.ippsIIR64f_32f_I(y.data(), 0, st));
    std::vector<Ipp8u> zeros(256, 0);
    EXPECT_EQ(ippStsContextMatchErr,
              S.ippsIIR64f_32f_I(y.data(), 1, reinterpret_cast<IppsIIRState64f_32f*>(zeros.data())));
}

TEST(SignalCorrelation, ConvolutionAndCorrelationsFollowTheirSums) {
    const std::vector<float> a = {1, 2, 3}, b = {0, 1, 0.5f, -1};
    std::vector<float> c(6);
    ASSERT_EQ(ippStsNoErr, S.ippsConv_32f(a.data(), 3, b.data(), 4, c.data()));
    EXPECT_EQ((std::vector<float>{0, 1, 2.5f, 3, -0.5f, -3}), c);
    const std::vector<double> ad = {1, -1}, bd = {2, 3, 4};
    std::vector<double> cd(4);
    ASSERT_EQ(ippStsNoErr, S.ippsConv_64f(ad.data(), 2, bd.data(), 3, cd.data()));
    EXPECT_EQ((std::vector<double>{2, 1, 1, -4}), cd);

    // R(lag) = sum_i a[i] b[i + lag]; lags -3 .. 4.
    std::vector<float> r(8);
    ASSERT_EQ(ippStsNoErr, S.ippsCrossCorr_32f(a.data(), 3, b.data(), 4, r.data(), 8, -3));
    for (int n = 0; n < 8; ++n) {
        double want = 0;
        for (int i = 0; i < 3; ++i) {
            int j = i + n - 3;
            if (j >= 0 && j < 4) want += a[size_t(i)] * b[size_t(j)];
        }
        EXPECT_FLOAT_EQ(float(want), r[size_t(n)]) << n;
    }
    std::vector<float> ac(5);
    ASSERT_EQ(ippStsNoErr, S.ippsAutoCorr_NormA_32f(a.data(), 3, ac.data(), 5));
    EXPECT_FLOAT_EQ(14.f / 3, ac[0]);
    EXPECT_FLOAT_EQ(8.f / 3, ac[1]);
    EXPECT_FLOAT_EQ(1.f, ac[2]);
    EXPECT_EQ(0, ac[3]);
    EXPECT_EQ(0, ac[4]);

    EXPECT_EQ(ippStsNullPtrErr, S.ippsConv_32f(nullptr, 3, b.data(), 4, c.data()));
    EXPECT_EQ(ippStsSizeErr, S.ippsConv_64f(ad.data(), 0, bd.data(), 3, cd.data()));
    EXPECT_EQ(ippStsSizeErr, S.ippsCrossCorr_32f(a.data(), 3, b.data(), 4, r.data(), 0, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsCrossCorr_32f(a.data(), 3, b.data(), 4, nullptr, 1, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsAutoCorr_NormA_32f(a.data(), -1, ac.data(), 5));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsAutoCorr_NormA_32f(a.data(), 3, nullptr, 5));
}

TEST(SignalMedian, CentredMedianRepeatsTheEndsAndWarnsOnEvenMasks) {
    std::vector<float> v = {5, 1, 9, 2, 8, 3};
    ASSERT_EQ(ippStsNoErr, S.ippsFilterMedian_32f_I(v.data(), 6, 3));
    // Windows: {5,5,1} {5,1,9} {1,9,2} {9,2,8} {2,8,3} {8,3,3}.
    EXPECT_EQ((std::vector<float>{5, 5, 2, 8, 3, 3}), v);
    std::vector<float> w = {5, 1, 9, 2, 8, 3};
    EXPECT_EQ(ippStsEvenMedianMaskSize, S.ippsFilterMedian_32f_I(w.data(), 6, 4));
    EXPECT_EQ((std::vector<float>{5, 5, 2, 8, 3, 3}), w);
    std::vector<float> u = {4, -1, 7};
    ASSERT_EQ(ippStsNoErr, S.ippsFilterMedian_32f_I(u.data(), 3, 1));
    EXPECT_EQ((std::vector<float>{4, -1, 7}), u);
    ASSERT_EQ(ippStsNoErr, S.ippsFilterMedian_32f_I(u.data(), 3, 5));
    EXPECT_EQ((std::vector<float>{4, 4, 7}), u);
    EXPECT_EQ(ippStsMaskSizeErr, S.ippsFilterMedian_32f_I(u.data(), 3, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsFilterMedian_32f_I(nullptr, 3, 3));
    EXPECT_EQ(ippStsSizeErr, S.ippsFilterMedian_32f_I(u.data(), 0, 3));
}

TEST(SignalWindow, KaiserWindowMultipliesByTheBesselProfile) {
    auto i0 = [](double x) {
        double s = 0, t = 1;
        for (int k = 0; k < 60; ++k) {
            s += t;
            t *= (x / 2) * (x / 2) / double((k + 1) * (k + 1));
        }
        return s;
    };
    const int len = 9;
    const float alpha = 1.5f;
    std::vector<float> f(len, 2.f);
    std::vector<double> d(len, 1.0);
    ASSERT_EQ(ippStsNoErr, S.ippsWinKaiser_32f_I(f.data(), len, alpha));
    ASSERT_EQ(ippStsNoErr, S.ippsWinKaiser_64f_I(d.data(), len, alpha));
    const double c = (len - 1) / 2.0;
    for (int n = 0; n < len; ++n) {
        double want = i0(alpha * std::sqrt(c * c - (n - c) * (n - c))) / i0(alpha * c);
        EXPECT_NEAR(2 * want, f[size_t(n)], 1e-6) << n;
        EXPECT_NEAR(want, d[size_t(n)], 1e-13) << n;
    }
    EXPECT_EQ(1.0, d[4]);
    std::vector<float> one = {3};
    ASSERT_EQ(ippStsNoErr, S.ippsWinKaiser_32f_I(one.data(), 1, 2.f));
    EXPECT_EQ(3, one[0]);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsWinKaiser_32f_I(nullptr, 3, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsWinKaiser_64f_I(d.data(), 0, 1));
    EXPECT_EQ(ippStsBadArgErr, S.ippsWinKaiser_32f_I(f.data(), len, -1));
    EXPECT_EQ(ippStsHugeWinErr, S.ippsWinKaiser_64f_I(d.data(), len, 1000));
}

TEST(SignalRandom, UniformAndGaussianStreamsHaveTheirMomentsAndContinue) {
    const int n = 20000;
    std::vector<float> u(n);
    unsigned seed = 12345;
    ASSERT_EQ(ippStsNoErr, S.ippsRandUniform_Direct_32f(u.data(), n, -2.f, 6.f, &seed));
    EXPECT_NE(12345u, seed);
    double mean = std::accumulate(u.begin(), u.end(), 0.0) / n;
    EXPECT_NEAR(2.0, mean, 0.1);
    EXPECT_GE(*std::min_element(u.begin(), u.end()), -2.f);
    EXPECT_LT(*std::max_element(u.begin(), u.end()), 6.f);
    // Continuing from the returned seed equals one longer call.
    unsigned s1 = 7, s2 = 7;
    std::vector<double> a(10), b(5), c(5);
    ASSERT_EQ(ippStsNoErr, S.ippsRandUniform_Direct_64f(a.data(), 10, 0, 1, &s1));
    ASSERT_EQ(ippStsNoErr, S.ippsRandUniform_Direct_64f(b.data(), 5, 0, 1, &s2));
    ASSERT_EQ(ippStsNoErr, S.ippsRandUniform_Direct_64f(c.data(), 5, 0, 1, &s2));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a[size_t(i)], b[size_t(i)]);
        EXPECT_EQ(a[size_t(i + 5)], c[size_t(i)]);
    }
    std::vector<float> g(n);
    seed = 0;
    ASSERT_EQ(ippStsNoErr, S.ippsRandGauss_Direct_32f(g.data(), n, 1.f, 3.f, &seed));
    double gm = std::accumulate(g.begin(), g.end(), 0.0) / n, var = 0;
    for (float v : g) var += (v - gm) * (v - gm);
    EXPECT_NEAR(1.0, gm, 0.1);
    EXPECT_NEAR(3.0, std::sqrt(var / n), 0.1);
    std::vector<double> gd(n);
    seed = 99;
    ASSERT_EQ(ippStsNoErr, S.ippsRandGauss_Direct_64f(gd.data(), n, -5, 0.5, &seed));
    double dm = std::accumulate(gd.begin(), gd.end(), 0.0) / n;
    EXPECT_NEAR(-5.0, dm, 0.02);

    EXPECT_EQ(ippStsNullPtrErr, S.ippsRandUniform_Direct_32f(u.data(), 1, 0, 1, nullptr));
    EXPECT_EQ(ippStsSizeErr, S.ippsRandUniform_Direct_64f(a.data(), 0, 0, 1, &seed));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsRandGauss_Direct_32f(nullptr, 1, 0, 1, &seed));
    EXPECT_EQ(ippStsSizeErr, S.ippsRandGauss_Direct_64f(gd.data(), -1, 0, 1, &seed));
}

TEST(SignalTone, TonesFollowTheCosineAndContinueTheirPhase) {
    float phase = 0.5f;
    std::vector<float> t(16);
    ASSERT_EQ(ippStsNoErr, S.ippsTone_Direct_32f(t.data(), 16, 2.f, 0.1f, &phase, ippAlgHintNone));
    for (int n = 0; n < 16; ++n) EXPECT_NEAR(2 * std::cos(2 * kPi * 0.1f * n + 0.5), t[size_t(n)], 1e-5);
    EXPECT_NEAR(std::fmod(0.5 + 2 * kPi * 0.1f * 16, 2 * kPi), phase, 1e-5);
    // The next call continues the same tone.
    std::vector<float> t2(4);
    ASSERT_EQ(ippStsNoErr, S.ippsTone_Direct_32f(t2.data(), 4, 2.f, 0.1f, &phase, ippAlgHintNone));
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(2 * std::cos(2 * kPi * 0.1f * (n + 16) + 0.5), t2[size_t(n)], 1e-4);

    float cp = 0;
    std::vector<Ipp32fc> tc(8);
    ASSERT_EQ(ippStsNoErr, S.ippsTone_Direct_32fc(tc.data(), 8, 1.f, 0.25f, &cp, ippAlgHintAccurate));
    EXPECT_NEAR(1, tc[0].re, 1e-6);
    EXPECT_NEAR(0, tc[0].im, 1e-6);
    EXPECT_NEAR(0, tc[1].re, 1e-6);
    EXPECT_NEAR(1, tc[1].im, 1e-6);
    EXPECT_NEAR(-1, tc[2].re, 1e-6);
    double dp = 1.0;
    std::vector<double> td(5);
    ASSERT_EQ(ippStsNoErr, S.ippsTone_Direct_64f(td.data(), 5, 0.5, 0.2, &dp, ippAlgHintNone));
    for (int n = 0; n < 5; ++n) EXPECT_NEAR(0.5 * std::cos(2 * kPi * 0.2 * n + 1.0), td[size_t(n)], 1e-14);
    EXPECT_NEAR(std::fmod(1.0 + 2 * kPi, 2 * kPi), dp, 1e-12);

    float p = 0;
    EXPECT_EQ(ippStsToneMagnErr, S.ippsTone_Direct_32f(t.data(), 4, 0.f, 0.1f, &p, ippAlgHintNone));
    EXPECT_EQ(ippStsToneFreqErr, S.ippsTone_Direct_32f(t.data(), 4, 1.f, 0.5f, &p, ippAlgHintNone));
    EXPECT_EQ(ippStsToneFreqErr, S.ippsTone_Direct_32fc(tc.data(), 4, 1.f, -0.1f, &p, ippAlgHintNone));
    // A complex tone may go up to (not including) the sampling rate.
    EXPECT_EQ(ippStsNoErr, S.ippsTone_Direct_32fc(tc.data(), 4, 1.f, 0.75f, &p, ippAlgHintNone));
    EXPECT_NEAR(0, tc[1].re, 1e-6);
    EXPECT_NEAR(-1, tc[1].im, 1e-6);
    EXPECT_EQ(ippStsToneFreqErr, S.ippsTone_Direct_32fc(tc.data(), 4, 1.f, 1.0f, &p, ippAlgHintNone));
    p = 7;
    EXPECT_EQ(ippStsTonePhaseErr, S.ippsTone_Direct_32f(t.data(), 4, 1.f, 0.1f, &p, ippAlgHintNone));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsTone_Direct_64f(td.data(), 4, 1, 0.1, nullptr, ippAlgHintNone));
    EXPECT_EQ(ippStsSizeErr, S.ippsTone_Direct_64f(td.data(), 0, 1, 0.1, &dp, ippAlgHintNone));
}

TEST(SignalFir, MultiRateDelayLineHoldsThePastInputsMostRecentFirst) {
    const std::vector<float> taps = {0.5f, 1, -1, 2, 0.25f};
    const std::vector<double> h(taps.begin(), taps.end());
    auto xf = RandomFloats(12, -1, 1, 5);
    for (int up : {2, 3}) {
        for (int down : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "up " << up << " down " << down);
            const int dlyLen = (5 + up - 1) / up;
            std::vector<float> dly(static_cast<size_t>(dlyLen));
            for (int i = 0; i < dlyLen; ++i) dly[size_t(i)] = float(i + 1) * 0.5f;
            // Reference: the past inputs, oldest first, ahead of the stream.
            std::vector<double> ext;
            for (int i = dlyLen - 1; i >= 0; --i) ext.push_back(dly[size_t(i)]);
            ext.insert(ext.end(), xf.begin(), xf.end());
            std::vector<double> u(ext.size() * size_t(up), 0.0);
            for (size_t j = 0; j < ext.size(); ++j) u[j * size_t(up) + 1] = ext[j];
            auto v = DirectFir(h, u, {});
            IppsFIRState_32f* st = nullptr;
            ASSERT_EQ(ippStsNoErr, S.ippsFIRMRInitAlloc_32f(&st, taps.data(), 5, up, 1, down, 0, dly.data()));
            const int iters = 12 / down;
            std::vector<float> y(size_t(iters * up));
            ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f(xf.data(), y.data(), iters, st));
            for (int i = 0; i < iters * up; ++i)
                ASSERT_NEAR(v[size_t(i * down + dlyLen * up)], y[size_t(i)], 1e-6) << i;
            // Setting the same delay line again restarts the same stream.
            ASSERT_EQ(ippStsNoErr, S.ippsFIRSetDlyLine_32f(st, dly.data()));
            std::vector<float> again(y.size());
            ASSERT_EQ(ippStsNoErr, S.ippsFIR_32f(xf.data(), again.data(), iters, st));
            EXPECT_EQ(y, again);
            ASSERT_EQ(ippStsNoErr, S.ippsFIRFree_32f(st));
        }
    }
}
