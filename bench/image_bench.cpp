// The image entries on the plug-in's hot paths against memcpy/memset, pixman,
// or the loop a caller would write (compiled as the compiler vectorises it),
// at a button-sized region (170x55) and a full-screen one (1920x1080), BGRA
// rows. The order checks time a figure right after an AVX2 entry against the
// same figure alone: a kernel that leaves dirty AVX state behind shows as a
// ratio well above 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <pixman.h>

#include "ipp_export.h"

namespace {

struct Frame {
    int w, h, n, step;
    std::vector<Ipp8u> a, b, d;
    // gap: bytes between the end of a row and the start of the next.
    Frame(benchmark::State& s, int channels, int gap = 0)
        : w(int(s.range(0))), h(int(s.range(1))), n(channels), step(w * channels + gap), a(size_t(step) * h),
          b(a.size()), d(a.size()) {
        for (size_t i = 0; i < a.size(); ++i) a[i] = Ipp8u(i * 7), b[i] = Ipp8u(i * 13 + 5);
    }
    IppiSize roi() const { return {w, h}; }
    void count(benchmark::State& s) { s.SetBytesProcessed(int64_t(s.iterations()) * w * n * h); }
};

void CopyOurs(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        ippiCopy_8u_C4R(f.a.data(), f.step, f.d.data(), f.step, f.roi());
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}
void CopyPeer(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) std::memcpy(&f.d[size_t(y) * f.step], &f.a[size_t(y) * f.step], size_t(f.step));
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

void SetOurs(benchmark::State& s) {
    Frame f(s, 3);
    const Ipp8u v[3] = {10, 20, 30};
    for (auto _ : s) {
        ippiSet_8u_C3R(v, f.d.data(), f.step, f.roi());
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}
void SetPeer(benchmark::State& s) {
    Frame f(s, 3);
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) std::memset(&f.d[size_t(y) * f.step], 20, size_t(f.step));
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

// OVER with constant alphas 200 and 255: wA = 200, wB = 55.
void CompOurs(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        ippiAlphaCompC_8u_C4R(f.a.data(), f.step, 200, f.b.data(), f.step, 255, f.d.data(), f.step, f.roi(),
                              ippAlphaOver);
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}
void CompPeer(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) {
            const Ipp8u* a = &f.a[size_t(y) * f.step];
            const Ipp8u* b = &f.b[size_t(y) * f.step];
            Ipp8u* d = &f.d[size_t(y) * f.step];
            for (int i = 0; i < f.step; ++i) {
                int v = 200 * a[i] + 55 * b[i];
                d[i] = Ipp8u((v + 127) / 255);
            }
        }
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

// In place on the same frame every iteration; the cost does not depend on
// the values.
void PremulOurs(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        ippiAlphaPremul_8u_AC4IR(f.d.data(), f.step, f.roi());
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}
void PremulPeer(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) {
            Ipp8u* p = &f.d[size_t(y) * f.step];
            for (int x = 0; x < f.w; ++x, p += 4) {
                int a = p[3];
                for (int c = 0; c < 3; ++c) p[c] = Ipp8u((p[c] * a + 127) / 255);
            }
        }
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

// Box filter 5x5 in place over a region with a two-pixel border in memory.
struct Bordered {
    int w, h, step;
    std::vector<Ipp8u> mem;
    explicit Bordered(benchmark::State& s)
        : w(int(s.range(0))), h(int(s.range(1))), step((w + 4) * 4), mem(size_t(step) * (h + 4)) {
        for (size_t i = 0; i < mem.size(); ++i) mem[i] = Ipp8u(i * 31);
    }
    Ipp8u* roi() { return mem.data() + 2 * step + 8; }
};

void BoxOurs(benchmark::State& s) {
    Bordered b(s);
    for (auto _ : s) {
        ippiFilterBox_8u_C4IR(b.roi(), b.step, {b.w, b.h}, {5, 5}, {2, 2});
        benchmark::DoNotOptimize(b.mem.data());
    }
}
// The sliding-sum loop a caller would write: column sums slid down the
// rows, a window sum slid along each row.
void BoxPeer(benchmark::State& s) {
    Bordered b(s);
    const int cols = (b.w + 4) * 4;
    std::vector<int> col(static_cast<size_t>(cols));
    std::vector<Ipp8u> out(size_t(b.w) * b.h * 4);
    for (auto _ : s) {
        const Ipp8u* base = b.roi() - 2 * b.step - 8;
        std::fill(col.begin(), col.end(), 0);
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < cols; ++i) col[size_t(i)] += base[j * b.step + i];
        for (int y = 0; y < b.h; ++y) {
            if (y > 0)
                for (int i = 0; i < cols; ++i)
                    col[size_t(i)] += base[(y + 4) * b.step + i] - base[(y - 1) * b.step + i];
            Ipp8u* o = &out[size_t(y) * b.w * 4];
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = 0; i < 5; ++i) sum += col[size_t(i * 4 + c)];
                for (int x = 0;; ++x) {
                    o[x * 4 + c] = Ipp8u((sum + 12) / 25);
                    if (x + 1 == b.w) break;
                    sum += col[size_t((x + 5) * 4 + c)] - col[size_t(x * 4 + c)];
                }
            }
        }
        for (int y = 0; y < b.h; ++y) std::memcpy(b.roi() + y * b.step, &out[size_t(y) * b.w * 4], size_t(b.w) * 4);
        benchmark::DoNotOptimize(b.mem.data());
    }
}

// Square-pixel linear resize to half size (the source is twice the region).
void ResizeOurs(benchmark::State& s) {
    int w = int(s.range(0)), h = int(s.range(1));
    std::vector<Ipp8u> src(size_t(w) * h * 16, 7), dst(size_t(w) * h * 4);
    int size = 0;
    ippiResizeSqrPixelGetBufSize({w, h}, 4, IPPI_INTER_LINEAR, &size);
    std::vector<Ipp8u> buf(static_cast<size_t>(size));
    for (auto _ : s) {
        ippiResizeSqrPixel_8u_C4R(src.data(), {2 * w, 2 * h}, 8 * w, {0, 0, 2 * w, 2 * h}, dst.data(), 4 * w,
                                  {0, 0, w, h}, 0.5, 0.5, 0, 0, IPPI_INTER_LINEAR, buf.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
// pixman's bilinear scaling of the same image to half size: the sample
// points fall between two columns and two rows, as ours do.
void ResizePeer(benchmark::State& s) {
    int w = int(s.range(0)), h = int(s.range(1));
    std::vector<uint32_t> src(size_t(w) * h * 4, 0x07070707u), dst(size_t(w) * h);
    pixman_image_t* in = pixman_image_create_bits(PIXMAN_a8r8g8b8, 2 * w, 2 * h, src.data(), 8 * w);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), 4 * w);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
    pixman_image_set_transform(in, &scale);
    pixman_image_set_filter(in, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : s) {
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(in);
    pixman_image_unref(out);
}

// Order checks: the figure after a premultiply of 64 pixels (the AVX2
// kernel on processors that have it) against the figure alone.
void PremulFew() {
    static std::vector<Ipp8u> few(64 * 4, 200);
    ippiAlphaPremul_8u_AC4IR(few.data(), 64 * 4, {64, 1});
}
void BoxAfterAvx2(benchmark::State& s) {
    Bordered b(s);
    for (auto _ : s) {
        PremulFew();
        ippiFilterBox_8u_C4IR(b.roi(), b.step, {b.w, b.h}, {5, 5}, {2, 2});
        benchmark::DoNotOptimize(b.mem.data());
    }
}
void ResizeAfterAvx2(benchmark::State& s) {
    int w = int(s.range(0)), h = int(s.range(1));
    std::vector<Ipp8u> src(size_t(w) * h * 16, 7), dst(size_t(w) * h * 4);
    int size = 0;
    ippiResizeSqrPixelGetBufSize({w, h}, 4, IPPI_INTER_LINEAR, &size);
    std::vector<Ipp8u> buf(static_cast<size_t>(size));
    for (auto _ : s) {
        PremulFew();
        ippiResizeSqrPixel_8u_C4R(src.data(), {2 * w, 2 * h}, 8 * w, {0, 0, 2 * w, 2 * h}, dst.data(), 4 * w,
                                  {0, 0, w, h}, 0.5, 0.5, 0, 0, IPPI_INTER_LINEAR, buf.data());
        benchmark::DoNotOptimize(dst.data());
    }
}

// 24-bit rows into 32-bit ones keeping alpha, and back: the bitmap
// conversions of the surfaces.
void ToFourOurs(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        ippiCopy_8u_C3AC4R(f.a.data(), f.w * 3, f.d.data(), f.step, f.roi());
        benchmark::DoNotOptimize(f.d.data());
    }
}
void ToFourPeer(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) {
            const Ipp8u* p = &f.a[size_t(y) * f.w * 3];
            Ipp8u* q = &f.d[size_t(y) * f.step];
            for (int x = 0; x < f.w; ++x, p += 3, q += 4) q[0] = p[0], q[1] = p[1], q[2] = p[2];
        }
        benchmark::DoNotOptimize(f.d.data());
    }
}
void ToThreeOurs(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        ippiCopy_8u_AC4C3R(f.a.data(), f.step, f.d.data(), f.w * 3, f.roi());
        benchmark::DoNotOptimize(f.d.data());
    }
}
void ToThreePeer(benchmark::State& s) {
    Frame f(s, 4);
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) {
            const Ipp8u* p = &f.a[size_t(y) * f.step];
            Ipp8u* q = &f.d[size_t(y) * f.w * 3];
            for (int x = 0; x < f.w; ++x, p += 4, q += 3) q[0] = p[0], q[1] = p[1], q[2] = p[2];
        }
        benchmark::DoNotOptimize(f.d.data());
    }
}

// Constant arithmetic on 24-bit rows (510 bytes at 170 pixels: not a
// multiple of any vector width): x 2^-sf, round half to even, saturate.

// In place, as the plug-in's callers do; the cost does not depend on the
// values the repeated calls leave.
void MulCOurs(benchmark::State& s) {
    Frame f(s, 3, int(s.range(2)));
    const Ipp8u v[3] = {3, 2, 5};
    for (auto _ : s) {
        ippiMulC_8u_C3IRSfs(v, f.d.data(), f.step, f.roi(), 1);
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

void AddCOurs(benchmark::State& s) {
    Frame f(s, 3, int(s.range(2)));
    const Ipp8u v[3] = {30, 60, 90};
    for (auto _ : s) {
        ippiAddC_8u_C3RSfs(f.a.data(), f.step, v, f.d.data(), f.step, f.roi(), 0);
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

#define PAIR(name, ours, peer)                                                                                         \
    BENCHMARK(ours)->Name(name "-170x55/ours")->Args({170, 55});                                                       \
    BENCHMARK(peer)->Name(name "-170x55/peer")->Args({170, 55});                                                       \
    BENCHMARK(ours)->Name(name "-1080p/ours")->Args({1920, 1080});                                                     \
    BENCHMARK(peer)->Name(name "-1080p/peer")->Args({1920, 1080});

PAIR("ippiCopy_8u_C4R-vs-memcpy", CopyOurs, CopyPeer)
PAIR("ippiSet_8u_C3R-vs-memset", SetOurs, SetPeer)
PAIR("ippiAlphaCompC_8u_C4R-vs-autovectorised", CompOurs, CompPeer)
PAIR("ippiAlphaPremul_8u_AC4IR-vs-autovectorised", PremulOurs, PremulPeer)
PAIR("ippiFilterBox_8u_C4IR-5x5-vs-sliding-sum", BoxOurs, BoxPeer)
PAIR("ippiCopy_8u_C3AC4R-vs-autovectorised", ToFourOurs, ToFourPeer)
PAIR("ippiCopy_8u_AC4C3R-vs-autovectorised", ToThreeOurs, ToThreePeer)
PAIR("ippiResizeSqrPixel_8u_C4R-half-vs-pixman-bilinear", ResizeOurs, ResizePeer)
PAIR("order-ippiFilterBox_8u_C4IR-after-avx2-vs-alone", BoxAfterAvx2, BoxOurs)
PAIR("order-ippiResizeSqrPixel_8u_C4R-after-avx2-vs-alone", ResizeAfterAvx2, ResizeOurs)
// The same loops as the compiler vectorises them when allowed (branch-free
// forms of the same results): the figure a caller's own loop reaches.
void MulCAuto(benchmark::State& s) {
    Frame f(s, 3, int(s.range(2)));
    const Ipp8u v[3] = {3, 2, 5};
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) {
            Ipp8u* p = &f.d[size_t(y) * f.step];
            for (int x = 0; x < f.w; ++x, p += 3)
                for (int c = 0; c < 3; ++c) {
                    int m = p[c] * v[c], q = m >> 1;
                    q += m & q & 1; // x 2^-1, ties to even
                    p[c] = Ipp8u(q > 255 ? 255 : q);
                }
        }
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}
void AddCAuto(benchmark::State& s) {
    Frame f(s, 3, int(s.range(2)));
    const Ipp8u v[3] = {30, 60, 90};
    for (auto _ : s) {
        for (int y = 0; y < f.h; ++y) {
            const Ipp8u* p = &f.a[size_t(y) * f.step];
            Ipp8u* q = &f.d[size_t(y) * f.step];
            for (int x = 0; x < f.w; ++x, p += 3, q += 3)
                for (int c = 0; c < 3; ++c) {
                    int t = p[c] + v[c];
                    q[c] = Ipp8u(t > 255 ? 255 : t);
                }
        }
        benchmark::DoNotOptimize(f.d.data());
    }
    f.count(s);
}

// The constant arithmetic also with a 16-byte gap after every row (rows
// one at a time, each with its own tail).
#define PAIR_GAP(name, ours, peer)                                                                                     \
    BENCHMARK(ours)->Name(name "-170x55/ours")->Args({170, 55, 0});                                                    \
    BENCHMARK(peer)->Name(name "-170x55/peer")->Args({170, 55, 0});                                                    \
    BENCHMARK(ours)->Name(name "-1080p/ours")->Args({1920, 1080, 0});                                                  \
    BENCHMARK(peer)->Name(name "-1080p/peer")->Args({1920, 1080, 0});                                                  \
    BENCHMARK(ours)->Name(name "-170x55-rowgap/ours")->Args({170, 55, 16});                                            \
    BENCHMARK(peer)->Name(name "-170x55-rowgap/peer")->Args({170, 55, 16});                                            \
    BENCHMARK(ours)->Name(name "-1080p-rowgap/ours")->Args({1920, 1080, 16});                                          \
    BENCHMARK(peer)->Name(name "-1080p-rowgap/peer")->Args({1920, 1080, 16});

PAIR_GAP("ippiMulC_8u_C3IRSfs-sf1-vs-autovectorised", MulCOurs, MulCAuto)
PAIR_GAP("ippiAddC_8u_C3RSfs-vs-autovectorised", AddCOurs, AddCAuto)

} // namespace

BENCHMARK_MAIN();
