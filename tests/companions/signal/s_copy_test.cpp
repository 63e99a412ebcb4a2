// Copy, move, zero, set, interleave, flip and byte-swap entries: results,
// guard elements past the end left alone, and the error returns.
#include "signal_lib.h"

using namespace velto::test;

namespace {

constexpr int kGuard = 5;

template <class T> T Value(int i) {
    if constexpr (std::is_arithmetic_v<T>) {
        return T(i * 7 + 3);
    } else {
        T v;
        v.re = decltype(v.re)(i * 5 + 1);
        v.im = decltype(v.im)(-(i * 3) - 2);
        return v;
    }
}
template <class T> bool Equal(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

template <class T> using CopyFn = IppStatus(VELTO_CALL*)(const T*, T*, int);
template <class T> using ZeroFn = IppStatus(VELTO_CALL*)(T*, int);
template <class T> using SetFn = IppStatus(VELTO_CALL*)(T, T*, int);

template <class T> void CheckCopy(CopyFn<T> f, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f);
    for (int len : TestLengths()) {
        std::vector<T> src(static_cast<size_t>(len)), dst(size_t(len + kGuard), Value<T>(-1));
        for (int i = 0; i < len; ++i) src[size_t(i)] = Value<T>(i);
        ASSERT_EQ(ippStsNoErr, f(src.data(), dst.data(), len));
        for (int i = 0; i < len; ++i)
            ASSERT_TRUE(Equal(src[size_t(i)], dst[size_t(i)])) << "len " << len << " at " << i;
        for (int i = len; i < len + kGuard; ++i)
            ASSERT_TRUE(Equal(Value<T>(-1), dst[size_t(i)])) << "wrote past the end";
    }
    T one = Value<T>(0);
    EXPECT_EQ(ippStsNullPtrErr, f(nullptr, &one, 1));
    EXPECT_EQ(ippStsNullPtrErr, f(&one, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, f(&one, &one, 0));
    EXPECT_EQ(ippStsSizeErr, f(&one, &one, -4));
}

template <class T> void CheckMoveOverlap(CopyFn<T> f, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f);
    for (int shift : {1, 3, 17}) {
        for (int dir : {+1, -1}) {
            const int len = 100;
            std::vector<T> buf(size_t(len + shift));
            for (int i = 0; i < len + shift; ++i) buf[size_t(i)] = Value<T>(i);
            std::vector<T> expect = buf;
            T* s = dir > 0 ? buf.data() : buf.data() + shift;
            T* d = dir > 0 ? buf.data() + shift : buf.data();
            const T* es = dir > 0 ? expect.data() : expect.data() + shift;
            std::vector<T> moved(es, es + len);
            ASSERT_EQ(ippStsNoErr, f(s, d, len));
            for (int i = 0; i < len; ++i)
                ASSERT_TRUE(Equal(moved[size_t(i)], d[i])) << "shift " << shift << " dir " << dir;
        }
    }
}

template <class T> void CheckZero(ZeroFn<T> f, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f);
    for (int len : TestLengths()) {
        std::vector<T> dst(size_t(len + kGuard), Value<T>(9));
        ASSERT_EQ(ippStsNoErr, f(dst.data(), len));
        for (int i = 0; i < len; ++i) ASSERT_TRUE(Equal(T{}, dst[size_t(i)]));
        for (int i = len; i < len + kGuard; ++i) ASSERT_TRUE(Equal(Value<T>(9), dst[size_t(i)]));
    }
    T one{};
    EXPECT_EQ(ippStsNullPtrErr, f(nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, f(&one, 0));
}

template <class T> void CheckSet(SetFn<T> f, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_NE(nullptr, f);
    const T v = Value<T>(11);
    for (int len : TestLengths()) {
        // Odd offsets: the fill must not assume aligned destinations.
        for (int offset : {0, 1}) {
            std::vector<T> dst(size_t(len + kGuard + offset), Value<T>(-2));
            ASSERT_EQ(ippStsNoErr, f(v, dst.data() + offset, len));
            for (int i = 0; i < offset; ++i) ASSERT_TRUE(Equal(Value<T>(-2), dst[size_t(i)]));
            for (int i = 0; i < len; ++i)
                ASSERT_TRUE(Equal(v, dst[size_t(i + offset)])) << "len " << len << " at " << i;
            for (int i = len; i < len + kGuard; ++i) ASSERT_TRUE(Equal(Value<T>(-2), dst[size_t(i + offset)]));
        }
    }
    T one{};
    EXPECT_EQ(ippStsNullPtrErr, f(v, nullptr, 1));
    EXPECT_EQ(ippStsSizeErr, f(v, &one, 0));
}

} // namespace

#define COPY_ALL(S)                                                                                                    \
    CheckCopy(Sig().ippsCopy_##S, "ippsCopy_" #S);                                                                     \
    CheckCopy(Sig().ippsMove_##S, "ippsMove_" #S);                                                                     \
    CheckMoveOverlap(Sig().ippsMove_##S, "ippsMove_" #S);                                                              \
    CheckZero(Sig().ippsZero_##S, "ippsZero_" #S);

TEST(SignalCopy, CopyMoveZeroWriteExactlyLenElementsOfEveryType){COPY_ALL(8u) COPY_ALL(16s) COPY_ALL(32f) COPY_ALL(64f)
                                                                     COPY_ALL(32s) COPY_ALL(64s)}

TEST(SignalCopy, SetFillsEveryTailAndOffsetOfEveryType) {
    CheckSet(Sig().ippsSet_8u, "8u");
    CheckSet(Sig().ippsSet_16s, "16s");
    CheckSet(Sig().ippsSet_16sc, "16sc");
    CheckSet(Sig().ippsSet_32s, "32s");
    CheckSet(Sig().ippsSet_32sc, "32sc");
    CheckSet(Sig().ippsSet_32f, "32f");
    CheckSet(Sig().ippsSet_32fc, "32fc");
    CheckSet(Sig().ippsSet_64s, "64s");
    CheckSet(Sig().ippsSet_64sc, "64sc");
    CheckSet(Sig().ippsSet_64f, "64f");
    CheckSet(Sig().ippsSet_64fc, "64fc");
}

TEST(SignalCopy, InterleaveAndDeinterleaveAreInverse) {
    const int ch = 3, len = 5;
    std::vector<Ipp16s> a = {1, 2, 3, 4, 5}, b = {10, 20, 30, 40, 50}, c = {-1, -2, -3, -4, -5};
    const Ipp16s* srcs[] = {a.data(), b.data(), c.data()};
    std::vector<Ipp16s> mixed(ch * len);
    ASSERT_EQ(ippStsNoErr, Sig().ippsInterleave_16s(srcs, ch, len, mixed.data()));
    EXPECT_EQ((std::vector<Ipp16s>{1, 10, -1, 2, 20, -2, 3, 30, -3, 4, 40, -4, 5, 50, -5}), mixed);
    std::vector<Ipp16s> x(len), y(len), z(len);
    Ipp16s* dsts[] = {x.data(), y.data(), z.data()};
    ASSERT_EQ(ippStsNoErr, Sig().ippsDeinterleave_16s(mixed.data(), ch, len, dsts));
    EXPECT_EQ(a, x);
    EXPECT_EQ(b, y);
    EXPECT_EQ(c, z);

    std::vector<Ipp32f> fa = {0.5f, 1.5f}, fb = {-2.f, 4.f};
    const Ipp32f* fs[] = {fa.data(), fb.data()};
    std::vector<Ipp32f> fm(4);
    ASSERT_EQ(ippStsNoErr, Sig().ippsInterleave_32f(fs, 2, 2, fm.data()));
    EXPECT_EQ((std::vector<Ipp32f>{0.5f, -2.f, 1.5f, 4.f}), fm);
    std::vector<Ipp32f> fx(2), fy(2);
    Ipp32f* fd[] = {fx.data(), fy.data()};
    ASSERT_EQ(ippStsNoErr, Sig().ippsDeinterleave_32f(fm.data(), 2, 2, fd));
    EXPECT_EQ(fa, fx);
    EXPECT_EQ(fb, fy);

    const Ipp16s* withNull[] = {a.data(), nullptr, c.data()};
    EXPECT_EQ(ippStsNullPtrErr, Sig().ippsInterleave_16s(withNull, 3, len, mixed.data()));
    EXPECT_EQ(ippStsNullPtrErr, Sig().ippsInterleave_16s(nullptr, 3, len, mixed.data()));
    EXPECT_EQ(ippStsSizeErr, Sig().ippsInterleave_16s(srcs, 0, len, mixed.data()));
    EXPECT_EQ(ippStsSizeErr, Sig().ippsDeinterleave_32f(fm.data(), 2, 0, fd));
    Ipp32f* fdNull[] = {fx.data(), nullptr};
    EXPECT_EQ(ippStsNullPtrErr, Sig().ippsDeinterleave_32f(fm.data(), 2, 2, fdNull));
}

TEST(SignalCopy, FlipReversesOddAndEvenLengthsInAndOutOfPlace) {
    for (int len : {1, 2, 5, 6}) {
        std::vector<Ipp32f> s(static_cast<size_t>(len)), d(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) s[size_t(i)] = float(i);
        ASSERT_EQ(ippStsNoErr, Sig().ippsFlip_32f(s.data(), d.data(), len));
        for (int i = 0; i < len; ++i) EXPECT_EQ(float(len - 1 - i), d[size_t(i)]);
        ASSERT_EQ(ippStsNoErr, Sig().ippsFlip_32f_I(d.data(), len));
        EXPECT_EQ(s, d);

        std::vector<Ipp64f> e(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) e[size_t(i)] = i * 0.5;
        ASSERT_EQ(ippStsNoErr, Sig().ippsFlip_64f_I(e.data(), len));
        for (int i = 0; i < len; ++i) EXPECT_EQ((len - 1 - i) * 0.5, e[size_t(i)]);

        std::vector<Ipp16u> u(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) u[size_t(i)] = Ipp16u(100 + i);
        ASSERT_EQ(ippStsNoErr, Sig().ippsFlip_16u_I(u.data(), len));
        for (int i = 0; i < len; ++i) EXPECT_EQ(Ipp16u(100 + len - 1 - i), u[size_t(i)]);

        std::vector<Ipp32fc> c(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) c[size_t(i)] = {float(i), float(-i)};
        ASSERT_EQ(ippStsNoErr, Sig().ippsFlip_32fc_I(c.data(), len));
        for (int i = 0; i < len; ++i) {
            EXPECT_EQ(float(len - 1 - i), c[size_t(i)].re);
            EXPECT_EQ(float(-(len - 1 - i)), c[size_t(i)].im);
        }
    }
    float f = 0;
    EXPECT_EQ(ippStsNullPtrErr, Sig().ippsFlip_32f(nullptr, &f, 1));
    EXPECT_EQ(ippStsSizeErr, Sig().ippsFlip_32f_I(&f, 0));
    EXPECT_EQ(ippStsNullPtrErr, Sig().ippsFlip_16u_I(nullptr, 1));
    Ipp32fc cf{};
    EXPECT_EQ(ippStsSizeErr, Sig().ippsFlip_32fc_I(&cf, -1));
}

TEST(SignalCopy, SwapBytesReversesEachElement) {
    std::vector<Ipp16u> h = {0x1234, 0xABCD}, h2(2);
    ASSERT_EQ(ippStsNoErr, Sig().ippsSwapBytes_16u(h.data(), h2.data(), 2));
    EXPECT_EQ((std::vector<Ipp16u>{0x3412, 0xCDAB}), h2);
    ASSERT_EQ(ippStsNoErr, Sig().ippsSwapBytes_16u_I(h2.data(), 2));
    EXPECT_EQ(h, h2);

    std::vector<Ipp32u> w = {0x11223344u, 0xA0B0C0D0u}, w2(2);
    ASSERT_EQ(ippStsNoErr, Sig().ippsSwapBytes_32u(w.data(), w2.data(), 2));
    EXPECT_EQ((std::vector<Ipp32u>{0x44332211u, 0xD0C0B0A0u}), w2);
    ASSERT_EQ(ippStsNoErr, Sig().ippsSwapBytes_32u_I(w2.data(), 2));
    EXPECT_EQ(w, w2);

    std::vector<Ipp8u> t = {1, 2, 3, 4, 5, 6}, t2(6);
    ASSERT_EQ(ippStsNoErr, Sig().ippsSwapBytes_24u(t.data(), t2.data(), 2));
    EXPECT_EQ((std::vector<Ipp8u>{3, 2, 1, 6, 5, 4}), t2);
    ASSERT_EQ(ippStsNoErr, Sig().ippsSwapBytes_24u_I(t2.data(), 2));
    EXPECT_EQ(t, t2);

    EXPECT_EQ(ippStsNullPtrErr, Sig().ippsSwapBytes_16u(nullptr, h2.data(), 1));
    EXPECT_EQ(ippStsSizeErr, Sig().ippsSwapBytes_32u_I(w2.data(), 0));
    EXPECT_EQ(ippStsSizeErr, Sig().ippsSwapBytes_24u_I(t2.data(), -1));
}
