// The whole-rectangle operations run through the signal library's image
// entries; with an entry missing they fall back to our kernels, which must
// give the same bytes. Each case runs once through the library and once with
// its entry taken out of the table, on the same random pixels.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dsp/signal_table.h"
#include "gfx/pixel_ops.h"

namespace {

using gfx::PixelSurface;

// Random bytes in a buffer with a few bytes of padding per row.
struct Buffer {
    int W, H, Bpp;
    ptrdiff_t Stride;
    std::vector<uint8_t> Bytes;
    PixelSurface S;
    Buffer(int w, int h, int bpp, uint32_t seed) : W(w), H(h), Bpp(bpp), Stride(w * bpp + 8) {
        Bytes.resize(size_t(Stride * h));
        std::mt19937 rng(seed);
        for (auto& b : Bytes) b = uint8_t(rng());
        S = gfx::MakeSurface(Bytes.data(), w, h, Stride, bpp);
    }
};

// Clears one table entry for the duration of a call.
template <class Entry> struct Without {
    Entry& Slot;
    Entry Saved;
    explicit Without(Entry& e) : Slot(e), Saved(e) { Slot = nullptr; }
    ~Without() { Slot = Saved; }
};

// Runs `op` over fresh copies of the same pixels with the entry and without
// it, and compares every byte (padding included).
template <class Entry>
void ExpectSameBytes(Entry& entry, int bpp, const std::function<void(Buffer& a, Buffer& b, Buffer& d)>& op,
                     const std::string& what) {
    ASSERT_NE(entry, nullptr) << "signal library not loaded: " << what;
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {37, 9}, {64, 4}}) {
        Buffer a1(w, h, bpp, 1), b1(w, h, bpp, 2), d1(w, h, bpp, 3);
        Buffer a2 = a1, b2 = b1, d2 = d1;
        for (Buffer* x : {&a2, &b2, &d2}) x->S = gfx::MakeSurface(x->Bytes.data(), x->W, x->H, x->Stride, bpp);
        op(a1, b1, d1);
        {
            Without<Entry> off(entry);
            op(a2, b2, d2);
        }
        ASSERT_EQ(d1.Bytes, d2.Bytes) << what << " " << w << "x" << h;
        ASSERT_EQ(a1.Bytes, a2.Bytes) << what << " (first source) " << w << "x" << h;
    }
}

const gfx::PixelRect kAll{0, 0, 1 << 20, 1 << 20};

TEST(SignalLibrary, OpaqueFillsAddsAndSubtractsAgreeWithOurKernels) {
    auto fill = [](uint8_t mode, int32_t opacity) {
        return [=](Buffer&, Buffer&, Buffer& d) {
            d.S.Mode = mode;
            gfx::FillRect(d.S, {0, 0, d.W, d.H}, 0xC0804020u, opacity);
        };
    };
    ExpectSameBytes(Signal.ippsSet_32s, 4, fill(gfx::kModeWrite, 256), "32-bit set");
    ExpectSameBytes(Signal.ippiSet_8u_C3R, 3, fill(gfx::kModeWrite, 300), "24-bit set");
    ExpectSameBytes(Signal.ippiAddC_8u_C4IRSfs, 4, fill(gfx::kModeAdd, 700), "32-bit add");
    ExpectSameBytes(Signal.ippiAddC_8u_C3IRSfs, 3, fill(gfx::kModeAdd, 100), "24-bit add");
    ExpectSameBytes(Signal.ippiSubC_8u_C4IRSfs, 4, fill(gfx::kModeSubtract, 256), "32-bit subtract");
    ExpectSameBytes(Signal.ippiSubC_8u_C3IRSfs, 3, fill(gfx::kModeSubtract, 33), "24-bit subtract");
}

// Rows without padding are filled by one library call over the whole
// rectangle: it must stop at the rectangle's end and fill every row.
TEST(SignalLibrary, OpaqueFillOfRowsWithoutPaddingIsOneRunThatStopsAtTheEnd) {
    ASSERT_NE(Signal.ippsSet_32s, nullptr);
    constexpr int W = 7, H = 5;
    for (int rows : {1, 3, H}) {
        std::vector<uint32_t> lib(W * H + 2, 0x11223344u), own = lib;
        const auto fill = [&](std::vector<uint32_t>& px) {
            gfx::PixelSurface s = gfx::MakeSurface(px.data() + 1, W, H, W * 4, 4);
            gfx::FillRect(s, {0, 0, W, rows}, 0xC0804020u, 256);
        };
        fill(lib);
        {
            Without<decltype(Signal.ippsSet_32s)> off(Signal.ippsSet_32s);
            fill(own);
        }
        EXPECT_EQ(lib, own) << rows << " rows";
        for (size_t i = 0; i < lib.size(); ++i)
            EXPECT_EQ(lib[i], i >= 1 && i < 1 + size_t(W * rows) ? 0xC0804020u : 0x11223344u) << i;
    }
}

TEST(SignalLibrary, PremultiplyAndTwentyFourBitScaleAgreeWithOurKernels) {
    ExpectSameBytes(
        Signal.ippiAlphaPremul_8u_AC4IR, 4, [](Buffer&, Buffer&, Buffer& d) { gfx::Premultiply(d.S, kAll); },
        "premultiply");
    for (double f : {0.0, 0.3, 1.0, 1.5, 1.99, 2.0, 3.7, 250.0})
        ExpectSameBytes(
            Signal.ippiMulC_8u_C3IRSfs, 3, [f](Buffer&, Buffer&, Buffer& d) { gfx::ScaleRect(d.S, kAll, f); },
            "24-bit scale " + std::to_string(f));
}

TEST(SignalLibrary, BoxBlurAgreesWithOurKernelsIncludingTies) {
    struct Mask {
        int W, H, AX, AY;
    };
    // Even window sizes make exact halves, where the rounding shows.
    for (Mask m : {Mask{1, 1, 0, 0}, {2, 1, 0, 0}, {2, 2, 1, 1}, {3, 3, 1, 1}, {4, 2, 3, 0}, {5, 3, 2, 2}}) {
        auto blur = [m](Buffer&, Buffer&, Buffer& d) { gfx::BoxBlur(d.S, {0, 0, d.W, d.H}, m.W, m.H, m.AX, m.AY); };
        const std::string name = "mask " + std::to_string(m.W) + "x" + std::to_string(m.H);
        ExpectSameBytes(Signal.ippiFilterBox_8u_C4IR, 4, blur, "32-bit box " + name);
        ExpectSameBytes(Signal.ippiFilterBox_8u_C3IR, 3, blur, "24-bit box " + name);
    }
}

TEST(SignalLibrary, ConstantAlphaCompositionAgreesWithOurKernelsForEveryOperator) {
    for (int alpha : {1, 64, 200, 255})
        for (int bpp : {3, 4}) {
            auto f = bpp == 4 ? &Signal.ippiAlphaCompC_8u_C4R : &Signal.ippiAlphaCompC_8u_C3R;
            ExpectSameBytes(
                *f, bpp, [alpha](Buffer& a, Buffer&, Buffer& d) { gfx::AlphaCompose(a.S, d.S, 0, 0, alpha, kAll); },
                "compose " + std::to_string(alpha));
            for (int op = 0; op < 12; ++op)
                ExpectSameBytes(
                    *f, bpp,
                    [alpha, op](Buffer& a, Buffer& b, Buffer& d) {
                        gfx::AlphaCompose3(a.S, b.S, 0, 0, 255 - alpha / 2, alpha, op, kAll, d.S, 0, 0);
                    },
                    "compose3 op " + std::to_string(op));
        }
}

} // namespace
