// Statistics and complex-vector entries: hand-computed cases, the packed
// spectrum expansions against their definitions, error returns.
#include "signal_lib.h"

using namespace velto::test;

namespace {
const TSignalTable& S = Sig();
}

TEST(SignalStats, ExtremesOfEveryTypeFindTheFirstAndLastPositions) {
    const std::vector<float> f = {3, -7.5f, 9, 0};
    float a, b;
    ASSERT_EQ(ippStsNoErr, S.ippsMax_32f(f.data(), 4, &a));
    EXPECT_EQ(9, a);
    ASSERT_EQ(ippStsNoErr, S.ippsMin_32f(f.data(), 4, &a));
    EXPECT_EQ(-7.5f, a);
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_32f(f.data(), 4, &a, &b));
    EXPECT_EQ(-7.5f, a);
    EXPECT_EQ(9, b);
    const std::vector<double> d = {-1e300, 2, 1e300};
    double c, e;
    ASSERT_EQ(ippStsNoErr, S.ippsMax_64f(d.data(), 3, &c));
    EXPECT_EQ(1e300, c);
    ASSERT_EQ(ippStsNoErr, S.ippsMin_64f(d.data(), 3, &c));
    EXPECT_EQ(-1e300, c);
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_64f(d.data(), 3, &c, &e));
    EXPECT_EQ(-1e300, c);
    EXPECT_EQ(1e300, e);
    const std::vector<Ipp16s> s = {5, -32768, 32767, 0};
    Ipp16s g, h;
    ASSERT_EQ(ippStsNoErr, S.ippsMax_16s(s.data(), 4, &g));
    EXPECT_EQ(32767, g);
    ASSERT_EQ(ippStsNoErr, S.ippsMin_16s(s.data(), 4, &g));
    EXPECT_EQ(-32768, g);
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_16s(s.data(), 4, &g, &h));
    EXPECT_EQ(-32768, g);
    EXPECT_EQ(32767, h);
    // |-32768| saturates to 32767.
    ASSERT_EQ(ippStsNoErr, S.ippsMaxAbs_16s(s.data(), 4, &g));
    EXPECT_EQ(32767, g);
    ASSERT_EQ(ippStsNoErr, S.ippsMinAbs_16s(s.data(), 4, &g));
    EXPECT_EQ(0, g);
    const std::vector<Ipp32s> i = {INT32_MIN, -4, 7};
    Ipp32s j, k;
    ASSERT_EQ(ippStsNoErr, S.ippsMax_32s(i.data(), 3, &j));
    EXPECT_EQ(7, j);
    ASSERT_EQ(ippStsNoErr, S.ippsMin_32s(i.data(), 3, &j));
    EXPECT_EQ(INT32_MIN, j);
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_32s(i.data(), 3, &j, &k));
    EXPECT_EQ(INT32_MIN, j);
    EXPECT_EQ(7, k);
    ASSERT_EQ(ippStsNoErr, S.ippsMaxAbs_32s(i.data(), 3, &j));
    EXPECT_EQ(INT32_MAX, j);
    ASSERT_EQ(ippStsNoErr, S.ippsMinAbs_32s(i.data(), 3, &j));
    EXPECT_EQ(4, j);
    const std::vector<Ipp32u> u = {7, 0xFFFFFFFFu, 3};
    Ipp32u l, m;
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_32u(u.data(), 3, &l, &m));
    EXPECT_EQ(3u, l);
    EXPECT_EQ(0xFFFFFFFFu, m);
    const std::vector<Ipp16u> w = {700, 65535, 1};
    Ipp16u n, o;
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_16u(w.data(), 3, &n, &o));
    EXPECT_EQ(1, n);
    EXPECT_EQ(65535, o);
    const std::vector<Ipp8u> by = {9, 200, 4};
    Ipp8u p, q;
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_8u(by.data(), 3, &p, &q));
    EXPECT_EQ(4, p);
    EXPECT_EQ(200, q);
    ASSERT_EQ(ippStsNoErr, S.ippsMinMax_8u(by.data(), 1, &p, &q));
    EXPECT_EQ(9, p);
    EXPECT_EQ(9, q);

    EXPECT_EQ(ippStsNullPtrErr, S.ippsMax_32f(nullptr, 1, &a));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMin_64f(d.data(), 1, nullptr));
    EXPECT_EQ(ippStsSizeErr, S.ippsMax_16s(s.data(), 0, &g));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMinMax_8u(by.data(), 3, nullptr, &q));
    EXPECT_EQ(ippStsSizeErr, S.ippsMinMax_32u(u.data(), -1, &l, &m));
    EXPECT_EQ(ippStsSizeErr, S.ippsMaxAbs_32s(i.data(), 0, &j));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMinAbs_16s(nullptr, 1, &g));
}

TEST(SignalStats, SumsKeepSmallTermsAFloatAccumulatorWouldLose) {
    // 1 + 1e8 small values: a float accumulator would lose them all.
    std::vector<float> f(1001, 1e-4f);
    f[0] = 1e4f;
    float s;
    ASSERT_EQ(ippStsNoErr, S.ippsSum_32f(f.data(), 1001, &s, ippAlgHintAccurate));
    EXPECT_NEAR(1e4 + 0.1, s, 1e-3);
    std::vector<double> d = {1e16, 1, -1e16, 1};
    double t;
    ASSERT_EQ(ippStsNoErr, S.ippsSum_64f(d.data(), 4, &t));
    EXPECT_EQ(2, t);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsSum_32f(nullptr, 1, &s, ippAlgHintNone));
    EXPECT_EQ(ippStsSizeErr, S.ippsSum_64f(d.data(), 0, &t));
}

TEST(SignalComplex, PartsMagnitudePhaseAndPowerFollowTheirFormulas) {
    const std::vector<Ipp32fc> c = {{3, 4}, {-1, 0}, {0, -2}};
    std::vector<float> r(3), i(3);
    ASSERT_EQ(ippStsNoErr, S.ippsMagnitude_32fc(c.data(), r.data(), 3));
    EXPECT_EQ((std::vector<float>{5, 1, 2}), r);
    ASSERT_EQ(ippStsNoErr, S.ippsPowerSpectr_32fc(c.data(), r.data(), 3));
    EXPECT_EQ((std::vector<float>{25, 1, 4}), r);
    ASSERT_EQ(ippStsNoErr, S.ippsPhase_32fc(c.data(), r.data(), 3));
    EXPECT_FLOAT_EQ(std::atan2(4.f, 3.f), r[0]);
    EXPECT_FLOAT_EQ(float(M_PI), r[1]);
    EXPECT_FLOAT_EQ(float(-M_PI / 2), r[2]);
    ASSERT_EQ(ippStsNoErr, S.ippsReal_32fc(c.data(), r.data(), 3));
    EXPECT_EQ((std::vector<float>{3, -1, 0}), r);
    ASSERT_EQ(ippStsNoErr, S.ippsImag_32fc(c.data(), r.data(), 3));
    EXPECT_EQ((std::vector<float>{4, 0, -2}), r);
    ASSERT_EQ(ippStsNoErr, S.ippsCplxToReal_32fc(c.data(), r.data(), i.data(), 3));
    EXPECT_EQ((std::vector<float>{3, -1, 0}), r);
    EXPECT_EQ((std::vector<float>{4, 0, -2}), i);
    std::vector<Ipp32fc> back(3);
    ASSERT_EQ(ippStsNoErr, S.ippsRealToCplx_32f(r.data(), i.data(), back.data(), 3));
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(back[size_t(k)].re == c[size_t(k)].re && back[size_t(k)].im == c[size_t(k)].im);
    // A missing part reads as zero.
    ASSERT_EQ(ippStsNoErr, S.ippsRealToCplx_32f(nullptr, i.data(), back.data(), 3));
    EXPECT_EQ(0, back[0].re);
    EXPECT_EQ(4, back[0].im);

    const std::vector<Ipp64fc> z = {{6, 8}, {0, 1}};
    std::vector<double> dr(2), di(2);
    ASSERT_EQ(ippStsNoErr, S.ippsMagnitude_64fc(z.data(), dr.data(), 2));
    EXPECT_EQ((std::vector<double>{10, 1}), dr);
    ASSERT_EQ(ippStsNoErr, S.ippsPowerSpectr_64fc(z.data(), dr.data(), 2));
    EXPECT_EQ((std::vector<double>{100, 1}), dr);
    ASSERT_EQ(ippStsNoErr, S.ippsPhase_64fc(z.data(), dr.data(), 2));
    EXPECT_DOUBLE_EQ(std::atan2(8.0, 6.0), dr[0]);
    EXPECT_DOUBLE_EQ(M_PI / 2, dr[1]);
    ASSERT_EQ(ippStsNoErr, S.ippsReal_64fc(z.data(), dr.data(), 2));
    EXPECT_EQ((std::vector<double>{6, 0}), dr);
    ASSERT_EQ(ippStsNoErr, S.ippsImag_64fc(z.data(), di.data(), 2));
    EXPECT_EQ((std::vector<double>{8, 1}), di);
    ASSERT_EQ(ippStsNoErr, S.ippsCplxToReal_64fc(z.data(), dr.data(), di.data(), 2));
    std::vector<Ipp64fc> zb(2);
    ASSERT_EQ(ippStsNoErr, S.ippsRealToCplx_64f(dr.data(), nullptr, zb.data(), 2));
    EXPECT_EQ(6, zb[0].re);
    EXPECT_EQ(0, zb[0].im);

    const std::vector<Ipp16sc> s = {{-5, 7}, {32767, -32768}};
    std::vector<Ipp16s> sr(2), si(2);
    ASSERT_EQ(ippStsNoErr, S.ippsCplxToReal_16sc(s.data(), sr.data(), si.data(), 2));
    EXPECT_EQ((std::vector<Ipp16s>{-5, 32767}), sr);
    EXPECT_EQ((std::vector<Ipp16s>{7, -32768}), si);
    std::vector<Ipp16sc> sb(2);
    ASSERT_EQ(ippStsNoErr, S.ippsRealToCplx_16s(sr.data(), si.data(), sb.data(), 2));
    EXPECT_EQ(-5, sb[0].re);
    EXPECT_EQ(-32768, sb[1].im);

    EXPECT_EQ(ippStsNullPtrErr, S.ippsRealToCplx_32f(nullptr, nullptr, back.data(), 3));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsRealToCplx_16s(sr.data(), si.data(), nullptr, 2));
    EXPECT_EQ(ippStsSizeErr, S.ippsRealToCplx_64f(dr.data(), di.data(), zb.data(), 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsMagnitude_32fc(nullptr, r.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsPhase_64fc(z.data(), dr.data(), 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsCplxToReal_16sc(s.data(), nullptr, si.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsPowerSpectr_64fc(z.data(), dr.data(), -1));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsReal_32fc(c.data(), nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsImag_64fc(z.data(), di.data(), 0));
}

TEST(SignalComplex, ConjugatesAndConjFlip) {
    std::vector<Ipp32fc> c = {{1, 2}, {3, -4}, {5, 6}}, d(3);
    ASSERT_EQ(ippStsNoErr, S.ippsConj_32fc(c.data(), d.data(), 3));
    EXPECT_EQ(-2, d[0].im);
    EXPECT_EQ(4, d[1].im);
    EXPECT_EQ(5, d[2].re);
    ASSERT_EQ(ippStsNoErr, S.ippsConj_32fc_I(d.data(), 3));
    EXPECT_EQ(2, d[0].im);
    ASSERT_EQ(ippStsNoErr, S.ippsConjFlip_32fc(c.data(), d.data(), 3));
    EXPECT_EQ(5, d[0].re);
    EXPECT_EQ(-6, d[0].im);
    EXPECT_EQ(4, d[1].im);
    EXPECT_EQ(1, d[2].re);
    EXPECT_EQ(-2, d[2].im);
    std::vector<Ipp64fc> z = {{1, 2}, {3, -4}}, y(2);
    ASSERT_EQ(ippStsNoErr, S.ippsConj_64fc(z.data(), y.data(), 2));
    EXPECT_EQ(-2, y[0].im);
    ASSERT_EQ(ippStsNoErr, S.ippsConj_64fc_I(y.data(), 2));
    EXPECT_EQ(2, y[0].im);
    ASSERT_EQ(ippStsNoErr, S.ippsConjFlip_64fc(z.data(), y.data(), 2));
    EXPECT_EQ(3, y[0].re);
    EXPECT_EQ(4, y[0].im);
    EXPECT_EQ(1, y[1].re);
    EXPECT_EQ(-2, y[1].im);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConj_32fc(nullptr, d.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsConj_64fc_I(y.data(), 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConjFlip_32fc(c.data(), nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsConjFlip_64fc(z.data(), y.data(), 0));
}

namespace {
// The full conjugate-symmetric spectrum of half spectrum h (k = 0..n/2).
std::vector<std::pair<double, double>> Full(const std::vector<std::pair<double, double>>& h, int n) {
    std::vector<std::pair<double, double>> f(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        if (k <= n / 2)
            f[size_t(k)] = h[size_t(k)];
        else
            f[size_t(k)] = {h[size_t(n - k)].first, -h[size_t(n - k)].second};
    }
    return f;
}
} // namespace

TEST(SignalComplex, PackedSpectraExpandToTheFullConjugateSymmetricOneInAndOutOfPlace) {
    for (int n : {1, 2, 5, 6, 8}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<double, double>> h;
        for (int k = 0; k <= n / 2; ++k) {
            bool real = k == 0 || (n % 2 == 0 && k == n / 2);
            h.push_back({10.0 + k, real ? 0.0 : -1.0 - k});
        }
        auto want = Full(h, n);
        // The three layouts written from their definitions.
        std::vector<double> ccs, pack, perm;
        for (auto& v : h) {
            ccs.push_back(v.first);
            ccs.push_back(v.second);
        }
        pack.push_back(h[0].first);
        perm.push_back(h[0].first);
        if (n % 2 == 0 && n > 1) perm.push_back(h[size_t(n / 2)].first);
        for (int k = 1; k < (n + 1) / 2; ++k) {
            pack.push_back(h[size_t(k)].first);
            pack.push_back(h[size_t(k)].second);
            perm.push_back(h[size_t(k)].first);
            perm.push_back(h[size_t(k)].second);
        }
        if (n % 2 == 0 && n > 1) pack.push_back(h[size_t(n / 2)].first);

        using F64 = IppStatus(VELTO_CALL*)(const Ipp64f*, Ipp64fc*, int);
        using F64I = IppStatus(VELTO_CALL*)(Ipp64fc*, int);
        using F32 = IppStatus(VELTO_CALL*)(const Ipp32f*, Ipp32fc*, int);
        using F32I = IppStatus(VELTO_CALL*)(Ipp32fc*, int);
        struct Case {
            const char* name;
            const std::vector<double>* packed;
            F64 f64;
            F64I f64i;
            F32 f32;
            F32I f32i;
        };
        const Case cases[] = {
            {"Ccs", &ccs, S.ippsConjCcs_64fc, S.ippsConjCcs_64fc_I, S.ippsConjCcs_32fc, S.ippsConjCcs_32fc_I},
            {"Pack", &pack, S.ippsConjPack_64fc, S.ippsConjPack_64fc_I, S.ippsConjPack_32fc, S.ippsConjPack_32fc_I},
            {"Perm", &perm, S.ippsConjPerm_64fc, S.ippsConjPerm_64fc_I, S.ippsConjPerm_32fc, S.ippsConjPerm_32fc_I},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<Ipp64fc> out(static_cast<size_t>(n));
            ASSERT_EQ(ippStsNoErr, c.f64(c.packed->data(), out.data(), n));
            std::vector<Ipp64fc> io(size_t(n) + 1);
            std::memcpy(io.data(), c.packed->data(), c.packed->size() * sizeof(double));
            ASSERT_EQ(ippStsNoErr, c.f64i(io.data(), n));
            std::vector<float> pf(c.packed->begin(), c.packed->end());
            std::vector<Ipp32fc> out32(static_cast<size_t>(n)), io32(size_t(n) + 1);
            ASSERT_EQ(ippStsNoErr, c.f32(pf.data(), out32.data(), n));
            std::memcpy(io32.data(), pf.data(), pf.size() * sizeof(float));
            ASSERT_EQ(ippStsNoErr, c.f32i(io32.data(), n));
            for (int k = 0; k < n; ++k) {
                size_t i = size_t(k);
                EXPECT_EQ(want[i].first, out[i].re) << k;
                EXPECT_EQ(want[i].second, out[i].im) << k;
                EXPECT_EQ(want[i].first, io[i].re) << k;
                EXPECT_EQ(want[i].second, io[i].im) << k;
                EXPECT_EQ(float(want[i].first), out32[i].re) << k;
                EXPECT_EQ(float(want[i].second), out32[i].im) << k;
                EXPECT_EQ(float(want[i].first), io32[i].re) << k;
                EXPECT_EQ(float(want[i].second), io32[i].im) << k;
            }
            EXPECT_EQ(ippStsNullPtrErr, c.f64(nullptr, out.data(), n));
            EXPECT_EQ(ippStsSizeErr, c.f32i(io32.data(), 0));
            EXPECT_EQ(ippStsNullPtrErr, c.f32(pf.data(), nullptr, n));
            EXPECT_EQ(ippStsSizeErr, c.f64i(io.data(), -1));
        }
    }
}
