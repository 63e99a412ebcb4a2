// Conversions: rounding modes, scale factors, saturation, 24-bit packing,
// error returns.
#include "signal_lib.h"

using namespace velto::test;

namespace {
const TSignalTable& S = Sig();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(SignalConvert, FloatToIntRoundsByModeScalesAndSaturates) {
    struct Case {
        float x;
        IppRoundMode mode;
        int sf;
        Ipp32s expect;
    };
    const Case cases[] = {
        {2.5f, ippRndNear, 0, 2},          {3.5f, ippRndNear, 0, 4},
        {-2.5f, ippRndNear, 0, -2},        {2.5f, ippRndFinancial, 0, 3},
        {-2.5f, ippRndFinancial, 0, -3},   {2.4f, ippRndFinancial, 0, 2},
        {2.7f, ippRndZero, 0, 2},          {-2.7f, ippRndZero, 0, -2},
        {10.f, ippRndNear, 2, 2},          {14.f, ippRndNear, 2, 4},
        {1.f, ippRndNear, -3, 8},          {3e9f, ippRndNear, 0, INT32_MAX},
        {-3e9f, ippRndNear, 0, INT32_MIN}, {kNaN, ippRndNear, 0, 0},
        {1.f, ippRndNear, -31, INT32_MAX}, {0.75f, ippRndNear, -31, 1610612736},
    };
    for (const auto& c : cases) {
        Ipp32s d = 12345;
        ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f32s_Sfs(&c.x, &d, 1, c.mode, c.sf));
        EXPECT_EQ(c.expect, d) << c.x << " mode " << c.mode << " sf " << c.sf;
        Ipp64f x64 = c.x;
        ASSERT_EQ(ippStsNoErr, S.ippsConvert_64f32s_Sfs(&x64, &d, 1, c.mode, c.sf));
        EXPECT_EQ(c.expect, d) << "64f " << c.x;
    }
    const std::vector<float> src = {-1.5f, 0.5f, 1.5f, 254.5f, 300, -40000, 40000};
    std::vector<Ipp8u> u8(7);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f8u_Sfs(src.data(), u8.data(), 7, ippRndNear, 0));
    EXPECT_EQ((std::vector<Ipp8u>{0, 0, 2, 254, 255, 0, 255}), u8);
    std::vector<Ipp16s> s16(7);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f16s_Sfs(src.data(), s16.data(), 7, ippRndFinancial, 0));
    EXPECT_EQ((std::vector<Ipp16s>{-2, 1, 2, 255, 300, -32768, 32767}), s16);

    float x = 1;
    Ipp32s d = 0;
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConvert_32f32s_Sfs(nullptr, &d, 1, ippRndNear, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConvert_32f8u_Sfs(&x, nullptr, 1, ippRndNear, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsConvert_32f32s_Sfs(&x, &d, 0, ippRndNear, 0));
    EXPECT_EQ(ippStsRoundModeNotSupportedErr, S.ippsConvert_32f32s_Sfs(&x, &d, 1, IppRoundMode(7), 0));
}

TEST(SignalConvert, IntegerScaleFactorsRoundHalfToEvenAndSaturate) {
    // 6/4 = 1.5 -> 2, 10/4 = 2.5 -> 2, -6/4 -> -2, -10/4 -> -2, 14/4 = 3.5 -> 4.
    const std::vector<Ipp32s> src = {6, 10, -6, -10, 14, 1 << 30, -(1 << 30)};
    std::vector<Ipp16s> d(7);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s16s_Sfs(src.data(), d.data(), 7, 2));
    EXPECT_EQ((std::vector<Ipp16s>{2, 2, -2, -2, 4, 32767, -32768}), d);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s16s_Sfs(src.data(), d.data(), 5, -1));
    EXPECT_EQ((std::vector<Ipp16s>{12, 20, -12, -20, 28, 32767, -32768}), d);

    std::vector<float> f(3);
    const std::vector<Ipp16s> s16 = {-32768, 16384, 3};
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_16s32f_Sfs(s16.data(), f.data(), 3, 15));
    EXPECT_EQ((std::vector<float>{-1.f, 0.5f, 3.f / 32768}), f);
    std::vector<double> g(3);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_16s64f_Sfs(s16.data(), g.data(), 3, -1));
    EXPECT_EQ((std::vector<double>{-65536, 32768, 6}), g);
    const std::vector<Ipp32s> s32 = {1 << 30, -8, 5};
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s32f_Sfs(s32.data(), f.data(), 3, 30));
    EXPECT_EQ((std::vector<float>{1.f, -8.f / (1 << 30), 5.f / (1 << 30)}), f);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s64f_Sfs(s32.data(), g.data(), 3, 2));
    EXPECT_EQ((std::vector<double>{double(1 << 28), -2, 1.25}), g);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConvert_32s16s_Sfs(nullptr, d.data(), 1, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsConvert_16s32f_Sfs(s16.data(), f.data(), 0, 0));
}

TEST(SignalConvert, PlainConversionsKeepValuesExactlyWhereTheTypesAllow) {
    const std::vector<Ipp16s> s16 = {-32768, 0, 32767};
    std::vector<float> f(3);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_16s32f(s16.data(), f.data(), 3));
    EXPECT_EQ((std::vector<float>{-32768, 0, 32767}), f);
    std::vector<Ipp32s> i32(3);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_16s32s(s16.data(), i32.data(), 3));
    EXPECT_EQ((std::vector<Ipp32s>{-32768, 0, 32767}), i32);
    const std::vector<Ipp32s> s32 = {INT32_MIN, 16777217, 7};
    std::vector<double> g(3);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s64f(s32.data(), g.data(), 3));
    EXPECT_EQ((std::vector<double>{double(INT32_MIN), 16777217.0, 7}), g);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s32f(s32.data(), f.data(), 3));
    EXPECT_EQ((std::vector<float>{float(INT32_MIN), 16777216.f, 7}), f);
    const std::vector<float> fs = {0.1f, -2.5f};
    std::vector<double> gd(2);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f64f(fs.data(), gd.data(), 2));
    EXPECT_EQ(double(0.1f), gd[0]);
    std::vector<float> back(2);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_64f32f(gd.data(), back.data(), 2));
    EXPECT_EQ(fs, back);
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConvert_64f32f(nullptr, back.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsConvert_32s64f(s32.data(), g.data(), -1));
    EXPECT_EQ(ippStsSizeErr, S.ippsConvert_16s32s(s16.data(), i32.data(), 0));
}

TEST(SignalConvert, TwentyFourBitSamplesAreSignedLittleEndianTriples) {
    const std::vector<Ipp8u> packed = {0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    std::vector<Ipp32s> i(4);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_24s32s(packed.data(), i.data(), 4));
    EXPECT_EQ((std::vector<Ipp32s>{0x030201, -1, -(1 << 23), (1 << 23) - 1}), i);
    std::vector<float> f(4);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_24s32f(packed.data(), f.data(), 4));
    EXPECT_EQ((std::vector<float>{float(0x030201), -1, -8388608.f, 8388607.f}), f);

    std::vector<Ipp8u> out(12);
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s24s_Sfs(i.data(), out.data(), 4, 0));
    EXPECT_EQ(packed, out);
    // Saturation and a scale factor: 2^24 -> max, 6 >> 2 = 1.5 -> 2.
    const std::vector<Ipp32s> big = {1 << 24, -(1 << 25), 6};
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s24s_Sfs(big.data(), out.data(), 2, 0));
    EXPECT_EQ((std::vector<Ipp8u>{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}),
              std::vector<Ipp8u>(out.begin(), out.begin() + 6));
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32s24s_Sfs(big.data() + 2, out.data(), 1, 2));
    EXPECT_EQ(2, out[0]);
    const std::vector<float> fl = {2.5f, -1e9f, 3.5f};
    ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f24s_Sfs(fl.data(), out.data(), 3, 0));
    EXPECT_EQ((std::vector<Ipp8u>{2, 0, 0, 0x00, 0x00, 0x80, 4, 0, 0}),
              std::vector<Ipp8u>(out.begin(), out.begin() + 9));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConvert_24s32s(nullptr, i.data(), 1));
    EXPECT_EQ(ippStsSizeErr, S.ippsConvert_32f24s_Sfs(fl.data(), out.data(), 0, 0));
    EXPECT_EQ(ippStsNullPtrErr, S.ippsConvert_32s24s_Sfs(i.data(), nullptr, 1, 0));
    EXPECT_EQ(ippStsSizeErr, S.ippsConvert_24s32f(packed.data(), f.data(), 0));
}

TEST(SignalConvert, WholeVectorsConvertExactlyAsSingleElementsDo) {
    // Long vectors take the four-lane path; single elements the scalar one.
    auto src = RandomFloats(203, -3e9f, 3e9f, 17);
    auto small = RandomFloats(203, -40.f, 40.f, 18);
    src.insert(src.end(), small.begin(), small.end());
    for (float special : {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 2.5f,
                          -2.5f, 3.5f, 0.5f, -0.5f, 2147483520.f, -2147483648.f, 1e-40f, -0.f})
        src.push_back(special);
    const int n = int(src.size());
    for (IppRoundMode mode : {ippRndNear, ippRndZero, ippRndFinancial}) {
        for (int sf : {-3, 0, 1, 5, -130, 140}) {
            std::vector<Ipp32s> whole(static_cast<size_t>(n));
            ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f32s_Sfs(src.data(), whole.data(), n, mode, sf));
            for (int i = 0; i < n; ++i) {
                Ipp32s one = 0;
                ASSERT_EQ(ippStsNoErr, S.ippsConvert_32f32s_Sfs(&src[size_t(i)], &one, 1, mode, sf));
                ASSERT_EQ(one, whole[size_t(i)]) << src[size_t(i)] << " mode " << mode << " sf " << sf;
            }
        }
    }
}
