// Pixel operations against pixman doing the same work on the same memory,
// or against the plain loop of the same arithmetic (as the compiler
// vectorises it) where pixman has no such operation, on the editor's size
// (170 x 55) and a full-HD surface.
// The signal library is loaded, as in the plug-in; "-fallback" figures run
// our own kernels with the library's entry taken out of the table.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "gfx/pixel_ops.h"

namespace {

struct Size {
    const char* Name;
    int Width, Height;
};
constexpr Size kSmall{"170x55", 170, 55};
constexpr Size kLarge{"1920x1080", 1920, 1080};

// A 32-bit premultiplied surface in plain memory, seen by both sides.
struct Surface {
    int Width, Height;
    std::vector<uint32_t> Bits;
    pixman_image_t* Image;
    Surface(int w, int h, uint32_t seed) : Width(w), Height(h), Bits(size_t(w) * h) {
        std::mt19937 rng(seed);
        for (auto& p : Bits) {
            uint32_t a = rng() & 0xFF, v = 0;
            for (int c = 0; c < 3; ++c) v |= uint32_t(a ? rng() % (a + 1) : 0) << (8 * c);
            p = v | a << 24;
        }
        Image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, Bits.data(), w * 4);
    }
    ~Surface() { pixman_image_unref(Image); }
    // The same memory as the pixel operations see it.
    gfx::PixelSurface View() { return gfx::MakeSurface(Bits.data(), Width, Height, ptrdiff_t(Width) * 4, 4); }
};

pixman_image_t* Solid(uint16_t a, uint16_t r, uint16_t g, uint16_t b) {
    pixman_color_t c{r, g, b, a};
    return pixman_image_create_solid_fill(&c);
}

constexpr uint32_t kFillValue = 0xFF3060C0u;

// Loads the signal library once (its result is ignored, as the plug-in's
// load does); false, and the figure skipped, when the entry it needs is empty.
template <class Entry> bool Library(benchmark::State& st, const Entry& entry) {
    static const bool tried = [] {
        ResolveFolders();
        LoadSignalLibrary();
        return true;
    }();
    (void)tried;
    if (!entry) st.SkipWithError("signal library entry missing");
    return entry != nullptr;
}
#define NEED(entry)                                                                                                    \
    if (!Library(st, Signal.entry)) return

// Clears one table entry while a fallback figure runs.
template <class Entry> struct Without {
    Entry& Slot;
    Entry Saved;
    explicit Without(Entry& e) : Slot(e), Saved(e) { Slot = nullptr; }
    ~Without() { Slot = Saved; }
};

// A 24-bit surface in plain memory.
struct Surface24 {
    int Width, Height;
    ptrdiff_t Stride;
    std::vector<uint8_t> Bytes;
    Surface24(int w, int h, uint32_t seed) : Width(w), Height(h), Stride((w * 3 + 3) & ~3) {
        Bytes.resize(size_t(Stride) * h);
        std::mt19937 rng(seed);
        for (auto& b : Bytes) b = uint8_t(rng());
    }
    gfx::PixelSurface View() { return gfx::MakeSurface(Bytes.data(), Width, Height, Stride, 3); }
};

inline uint8_t Round255(uint32_t x) { return uint8_t((x + 127) / 255); }

void FillOpaqueOurs(benchmark::State& st, Size s) {
    NEED(ippsSet_32s);
    Surface d(s.Width, s.Height, 1);
    const gfx::PixelSurface v = d.View();
    for (auto _ : st) {
        gfx::FillRect(v, {0, 0, s.Width, s.Height}, kFillValue, 256);
        benchmark::ClobberMemory();
    }
}
void FillOpaqueFallback(benchmark::State& st, Size s) {
    NEED(ippsSet_32s);
    Without off(Signal.ippsSet_32s);
    Surface d(s.Width, s.Height, 1);
    const gfx::PixelSurface v = d.View();
    for (auto _ : st) {
        gfx::FillRect(v, {0, 0, s.Width, s.Height}, kFillValue, 256);
        benchmark::ClobberMemory();
    }
}
void FillOpaquePeer(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1);
    for (auto _ : st) {
        pixman_fill(d.Bits.data(), s.Width, 32, 0, 0, s.Width, s.Height, kFillValue);
        benchmark::ClobberMemory();
    }
}

// Opacity 128 over an opaque value: (v a + d (256 - a)) >> 8, which is
// "over" with the value scaled to half; pixman's solid "over" does that.
void FillHalfOurs(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1);
    const gfx::PixelSurface v = d.View();
    for (auto _ : st) {
        gfx::FillRect(v, {0, 0, s.Width, s.Height}, kFillValue, 128);
        benchmark::ClobberMemory();
    }
}
void FillHalfPeer(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1);
    pixman_image_t* src = Solid(0x8000, 0x1800, 0x3000, 0x6000);
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, d.Image, 0, 0, 0, 0, 0, 0, s.Width, s.Height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
}

void BlendOverOurs(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    for (auto _ : st) {
        gfx::BlendRect(src.View(), d.View(), 0, 0, 256, {0, 0, s.Width, s.Height});
        benchmark::ClobberMemory();
    }
}
void BlendOverPeer(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.Image, nullptr, d.Image, 0, 0, 0, 0, 0, 0, s.Width, s.Height);
        benchmark::ClobberMemory();
    }
}

// Opacity 100 of 256: pixman's "over" through a constant mask of the same weight.
void BlendOpacityOurs(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    for (auto _ : st) {
        gfx::BlendRect(src.View(), d.View(), 0, 0, 100, {0, 0, s.Width, s.Height});
        benchmark::ClobberMemory();
    }
}
void BlendOpacityPeer(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    pixman_image_t* mask = Solid(100 * 256, 0, 0, 0);
    for (auto _ : st) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.Image, mask, d.Image, 0, 0, 0, 0, 0, 0, s.Width, s.Height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
}

// ---- Constant-alpha composition (the library's "over" with constant alphas)

constexpr int kAlpha = 180;

// AlphaCompose, equal bit counts: d := Round((s a + d (255 - a)) / 255).
void ComposeOurs(benchmark::State& st, Size s) {
    NEED(ippiAlphaCompC_8u_C4R);
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    for (auto _ : st) {
        gfx::AlphaCompose(src.View(), d.View(), 0, 0, kAlpha, {0, 0, s.Width, s.Height});
        benchmark::ClobberMemory();
    }
}
void ComposeFallback(benchmark::State& st, Size s) {
    NEED(ippiAlphaCompC_8u_C4R);
    Without off(Signal.ippiAlphaCompC_8u_C4R);
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    for (auto _ : st) {
        gfx::AlphaCompose(src.View(), d.View(), 0, 0, kAlpha, {0, 0, s.Width, s.Height});
        benchmark::ClobberMemory();
    }
}
void ComposeScalar(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1), src(s.Width, s.Height, 2);
    const size_t n = d.Bits.size() * 4;
    for (auto _ : st) {
        uint8_t* dp = reinterpret_cast<uint8_t*>(d.Bits.data());
        const uint8_t* sp = reinterpret_cast<const uint8_t*>(src.Bits.data());
        for (size_t i = 0; i < n; ++i) dp[i] = Round255(sp[i] * kAlpha + dp[i] * (255 - kAlpha));
        benchmark::ClobberMemory();
    }
}

// AlphaCompose3 "over", alphas 180 and 255 into a third surface: weights
// 180 and Round(75 x 255 / 255) = 75.
void Compose3Ours(benchmark::State& st, Size s) {
    NEED(ippiAlphaCompC_8u_C4R);
    Surface a(s.Width, s.Height, 1), b(s.Width, s.Height, 2), d(s.Width, s.Height, 3);
    for (auto _ : st) {
        gfx::AlphaCompose3(a.View(), b.View(), 0, 0, 255, kAlpha, gfx::kComposeOver, {0, 0, s.Width, s.Height},
                           d.View(), 0, 0);
        benchmark::ClobberMemory();
    }
}
void Compose3Fallback(benchmark::State& st, Size s) {
    NEED(ippiAlphaCompC_8u_C4R);
    Without off(Signal.ippiAlphaCompC_8u_C4R);
    Surface a(s.Width, s.Height, 1), b(s.Width, s.Height, 2), d(s.Width, s.Height, 3);
    for (auto _ : st) {
        gfx::AlphaCompose3(a.View(), b.View(), 0, 0, 255, kAlpha, gfx::kComposeOver, {0, 0, s.Width, s.Height},
                           d.View(), 0, 0);
        benchmark::ClobberMemory();
    }
}
void Compose3Scalar(benchmark::State& st, Size s) {
    Surface a(s.Width, s.Height, 1), b(s.Width, s.Height, 2), d(s.Width, s.Height, 3);
    const size_t n = d.Bits.size() * 4;
    for (auto _ : st) {
        const uint8_t* ap = reinterpret_cast<const uint8_t*>(a.Bits.data());
        const uint8_t* bp = reinterpret_cast<const uint8_t*>(b.Bits.data());
        uint8_t* dp = reinterpret_cast<uint8_t*>(d.Bits.data());
        for (size_t i = 0; i < n; ++i) dp[i] = Round255(ap[i] * kAlpha + bp[i] * (255 - kAlpha));
        benchmark::ClobberMemory();
    }
}

// AlphaCompose of a 32-bit surface onto a 24-bit one (always our kernel).
void Compose32On24Ours(benchmark::State& st, Size s) {
    Surface src(s.Width, s.Height, 2);
    Surface24 d(s.Width, s.Height, 1);
    for (auto _ : st) {
        gfx::AlphaCompose(src.View(), d.View(), 0, 0, kAlpha, {0, 0, s.Width, s.Height});
        benchmark::ClobberMemory();
    }
}
void Compose32On24Scalar(benchmark::State& st, Size s) {
    Surface src(s.Width, s.Height, 2);
    Surface24 d(s.Width, s.Height, 1);
    for (auto _ : st) {
        for (int y = 0; y < s.Height; ++y) {
            const uint8_t* sp = reinterpret_cast<const uint8_t*>(&src.Bits[size_t(y) * s.Width]);
            uint8_t* dp = &d.Bytes[size_t(y) * d.Stride];
            for (int x = 0; x < s.Width; ++x, sp += 4, dp += 3) {
                const uint32_t keep = 255 - Round255(sp[3] * kAlpha);
                for (int c = 0; c < 3; ++c)
                    dp[c] = uint8_t(std::min<uint32_t>(255, Round255(sp[c] * kAlpha) + Round255(dp[c] * keep)));
            }
        }
        benchmark::ClobberMemory();
    }
}

// ---- Box blur: 3 x 3 mean in place, against the sliding-sum loop a caller
// would write (pixman's generic convolution is no fair peer for a box).

void BoxOurs(benchmark::State& st, Size s) {
    NEED(ippiFilterBox_8u_C4IR);
    Surface d(s.Width, s.Height, 1);
    for (auto _ : st) {
        gfx::BoxBlur(d.View(), {0, 0, s.Width, s.Height}, 3, 3, 1, 1);
        benchmark::ClobberMemory();
    }
}
void BoxFallback(benchmark::State& st, Size s) {
    NEED(ippiFilterBox_8u_C4IR);
    Without off(Signal.ippiFilterBox_8u_C4IR);
    Surface d(s.Width, s.Height, 1);
    for (auto _ : st) {
        gfx::BoxBlur(d.View(), {0, 0, s.Width, s.Height}, 3, 3, 1, 1);
        benchmark::ClobberMemory();
    }
}
void BoxPeer(benchmark::State& st, Size s) {
    Surface d(s.Width, s.Height, 1);
    const int w = s.Width, h = s.Height, ow = w - 2, oh = h - 2;
    std::vector<uint32_t> col(size_t(w) * 4);
    std::vector<uint8_t> out(size_t(ow) * oh * 4);
    for (auto _ : st) {
        const uint8_t* px = reinterpret_cast<const uint8_t*>(d.Bits.data());
        std::fill(col.begin(), col.end(), 0u);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < w * 4; ++i) col[size_t(i)] += px[size_t(y) * w * 4 + size_t(i)];
        for (int y = 0; y < oh; ++y) {
            if (y > 0)
                for (int i = 0; i < w * 4; ++i)
                    col[size_t(i)] += px[size_t(y + 2) * w * 4 + size_t(i)] - px[size_t(y - 1) * w * 4 + size_t(i)];
            uint8_t* o = &out[size_t(y) * ow * 4];
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = col[size_t(c)] + col[size_t(4 + c)] + col[size_t(8 + c)];
                for (int x = 0;; ++x) {
                    o[x * 4 + c] = uint8_t((sum + 4) / 9);
                    if (x + 1 == ow) break;
                    sum += col[size_t((x + 3) * 4 + c)] - col[size_t(x * 4 + c)];
                }
            }
        }
        uint8_t* dst = reinterpret_cast<uint8_t*>(d.Bits.data());
        for (int y = 0; y < oh; ++y)
            std::memcpy(dst + (size_t(y + 1) * w + 1) * 4, &out[size_t(y) * ow * 4], size_t(ow) * 4);
        benchmark::ClobberMemory();
    }
}

// ---- ScaleRect on 24-bit surfaces: factor 0.75 = 192 / 256, rounded half
// to even.

constexpr double kFactor = 0.75;

void Scale24Ours(benchmark::State& st, Size s) {
    NEED(ippiMulC_8u_C3IRSfs);
    Surface24 d(s.Width, s.Height, 1);
    for (auto _ : st) {
        gfx::ScaleRect(d.View(), {0, 0, s.Width, s.Height}, kFactor);
        benchmark::ClobberMemory();
    }
}
void Scale24Fallback(benchmark::State& st, Size s) {
    NEED(ippiMulC_8u_C3IRSfs);
    Without off(Signal.ippiMulC_8u_C3IRSfs);
    Surface24 d(s.Width, s.Height, 1);
    for (auto _ : st) {
        gfx::ScaleRect(d.View(), {0, 0, s.Width, s.Height}, kFactor);
        benchmark::ClobberMemory();
    }
}
void Scale24Scalar(benchmark::State& st, Size s) {
    Surface24 d(s.Width, s.Height, 1);
    const uint32_t k = 192;
    for (auto _ : st) {
        for (int y = 0; y < s.Height; ++y) {
            uint8_t* r = &d.Bytes[size_t(y) * d.Stride];
            for (int i = 0; i < s.Width * 3; ++i) {
                const uint32_t p = r[i] * k, q = p >> 8;
                r[i] = uint8_t(std::min<uint32_t>(255, (p + 127 + (q & 1)) >> 8));
            }
        }
        benchmark::ClobberMemory();
    }
}

// NAME at both sizes against a peer named in the figure ("pixman", "plain-loop").
#define BENCH_PAIR(name, vs, ours, peer)                                                                               \
    BENCHMARK_CAPTURE(ours, x, kSmall)->Name(std::string(name "-170x55-vs-" vs "/ours"));                              \
    BENCHMARK_CAPTURE(peer, x, kSmall)->Name(std::string(name "-170x55-vs-" vs "/peer"));                              \
    BENCHMARK_CAPTURE(ours, x, kLarge)->Name(std::string(name "-1080p-vs-" vs "/ours"));                               \
    BENCHMARK_CAPTURE(peer, x, kLarge)->Name(std::string(name "-1080p-vs-" vs "/peer"))
#define PIXEL_PAIR(name, ours, peer) BENCH_PAIR(name, "pixman", ours, peer)
#define LOOP_PAIR(name, ours, peer) BENCH_PAIR(name, "plain-loop", ours, peer)

PIXEL_PAIR("fillrect-opaque", FillOpaqueOurs, FillOpaquePeer);
PIXEL_PAIR("fillrect-opaque-fallback", FillOpaqueFallback, FillOpaquePeer);
PIXEL_PAIR("fillrect-opacity128", FillHalfOurs, FillHalfPeer);
PIXEL_PAIR("blendrect-over", BlendOverOurs, BlendOverPeer);
PIXEL_PAIR("blendrect-opacity100", BlendOpacityOurs, BlendOpacityPeer);
BENCH_PAIR("boxblur-3x3", "sliding-sum", BoxOurs, BoxPeer);
BENCH_PAIR("boxblur-3x3-fallback", "sliding-sum", BoxFallback, BoxPeer);

LOOP_PAIR("alphacompose-a180", ComposeOurs, ComposeScalar);
LOOP_PAIR("alphacompose-a180-fallback", ComposeFallback, ComposeScalar);
LOOP_PAIR("alphacompose-32on24", Compose32On24Ours, Compose32On24Scalar);
LOOP_PAIR("alphacompose3-over", Compose3Ours, Compose3Scalar);
LOOP_PAIR("alphacompose3-over-fallback", Compose3Fallback, Compose3Scalar);
LOOP_PAIR("scalerect24-0.75", Scale24Ours, Scale24Scalar);
LOOP_PAIR("scalerect24-0.75-fallback", Scale24Fallback, Scale24Scalar);

} // namespace

BENCHMARK_MAIN();
