// The one-dimensional entries the plug-in calls on its hot paths, reached
// through the loaded companion as the plug-in reaches them, each against
// the C library routine or a plain scalar loop of the same operation, at
// 512 elements and at 1 MiB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/signal_types.h"
#include "platform/library.h"
#include "support/built_companion.h"

namespace {

template <class F> F Entry(const char* name) {
    static OsModule module = OsLoadLibrary(velto::test::kBuiltSignalLibrary);
    return reinterpret_cast<F>(module ? OsGetProcAddress(module, name) : nullptr);
}

using Copy64s = IppStatus(VELTO_CALL*)(const Ipp64s*, Ipp64s*, int);
using Move8u = IppStatus(VELTO_CALL*)(const Ipp8u*, Ipp8u*, int);
using Zero8u = IppStatus(VELTO_CALL*)(Ipp8u*, int);
using Set32s = IppStatus(VELTO_CALL*)(Ipp32s, Ipp32s*, int);
using MulC32fI = IppStatus(VELTO_CALL*)(Ipp32f, Ipp32f*, int);

// state.range(0) is the size in bytes.
void OursCopy64s(benchmark::State& state) {
    auto f = Entry<Copy64s>("ippsCopy_64s");
    if (!f) return state.SkipWithError("no entry");
    int n = int(state.range(0) / 8);
    std::vector<Ipp64s> a(size_t(n), 1), b(static_cast<size_t>(n));
    for (auto _ : state) {
        f(a.data(), b.data(), n);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void PeerCopy64s(benchmark::State& state) {
    size_t bytes = size_t(state.range(0));
    std::vector<Ipp64s> a(bytes / 8, 1), b(bytes / 8);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OursMove8u(benchmark::State& state) {
    auto f = Entry<Move8u>("ippsMove_8u");
    if (!f) return state.SkipWithError("no entry");
    int n = int(state.range(0));
    std::vector<Ipp8u> a(size_t(n) + 64, 1);
    for (auto _ : state) {
        f(a.data() + 32, a.data(), n); // overlapping, as the plug-in's lists do
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void PeerMove8u(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    std::vector<Ipp8u> a(n + 64, 1);
    for (auto _ : state) {
        std::memmove(a.data(), a.data() + 32, n);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OursZero8u(benchmark::State& state) {
    auto f = Entry<Zero8u>("ippsZero_8u");
    if (!f) return state.SkipWithError("no entry");
    int n = int(state.range(0));
    std::vector<Ipp8u> a(size_t(n), 1);
    for (auto _ : state) {
        f(a.data(), n);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
void PeerZero8u(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    std::vector<Ipp8u> a(n, 1);
    for (auto _ : state) {
        std::memset(a.data(), 0, n);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OursSet32s(benchmark::State& state) {
    auto f = Entry<Set32s>("ippsSet_32s");
    if (!f) return state.SkipWithError("no entry");
    int n = int(state.range(0) / 4);
    std::vector<Ipp32s> a(static_cast<size_t>(n));
    for (auto _ : state) {
        f(0x01020304, a.data(), n);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// memset of the same bytes: the speed a 32-bit fill is held to.
void PeerSet32s(benchmark::State& state) {
    size_t bytes = size_t(state.range(0));
    std::vector<Ipp32s> a(bytes / 4);
    for (auto _ : state) {
        std::memset(a.data(), 0x5A, bytes);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void OursMulC32fI(benchmark::State& state) {
    auto f = Entry<MulC32fI>("ippsMulC_32f_I");
    if (!f) return state.SkipWithError("no entry");
    int n = int(state.range(0) / 4);
    std::vector<Ipp32f> a(size_t(n), 1.0f);
    for (auto _ : state) {
        f(0.999f, a.data(), n);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The straightforward loop, as the compiler vectorises it.
__attribute__((noinline)) void PlainMulC(float v, float* p, int n) {
    for (int i = 0; i < n; ++i) p[i] *= v;
}
void PeerMulC32fI(benchmark::State& state) {
    int n = int(state.range(0) / 4);
    std::vector<Ipp32f> a(size_t(n), 1.0f);
    for (auto _ : state) {
        PlainMulC(0.999f, a.data(), n);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

using Convert32f32s = IppStatus(VELTO_CALL*)(const Ipp32f*, Ipp32s*, int, IppRoundMode, int);

// Float samples to 32-bit integers scaled by 2^31 (scale factor -31),
// rounded to nearest and saturated.
void OursConvert(benchmark::State& state) {
    auto f = Entry<Convert32f32s>("ippsConvert_32f32s_Sfs");
    if (!f) return state.SkipWithError("no entry");
    int n = int(state.range(0) / 4);
    std::vector<Ipp32f> a(static_cast<size_t>(n), 0.25f);
    std::vector<Ipp32s> b(static_cast<size_t>(n));
    for (auto _ : state) {
        f(a.data(), b.data(), n, ippRndNear, -31);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The loop a caller would write: clamp, then lrint (inlined to one
// conversion instruction once errno is not asked for; the compiler may
// vectorise the rest).
__attribute__((noinline, optimize("no-math-errno"))) void LrintConvert(const float* s, int32_t* d, int n) {
    for (int i = 0; i < n; ++i) {
        double v = double(s[i]) * 2147483648.0;
        v = v > 2147483647.0 ? 2147483647.0 : v < -2147483648.0 ? -2147483648.0 : v;
        d[i] = int32_t(std::lrint(v));
    }
}
void PeerConvert(benchmark::State& state) {
    int n = int(state.range(0) / 4);
    std::vector<Ipp32f> a(static_cast<size_t>(n), 0.25f);
    std::vector<Ipp32s> b(static_cast<size_t>(n));
    for (auto _ : state) {
        LrintConvert(a.data(), b.data(), n);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

// Small: 512 elements of each entry's type; large: 1 MiB.
BENCHMARK(OursCopy64s)->Name("ippsCopy_64s-512-vs-memcpy/ours")->Arg(512 * 8);
BENCHMARK(PeerCopy64s)->Name("ippsCopy_64s-512-vs-memcpy/peer")->Arg(512 * 8);
BENCHMARK(OursCopy64s)->Name("ippsCopy_64s-1MiB-vs-memcpy/ours")->Arg(1 << 20);
BENCHMARK(PeerCopy64s)->Name("ippsCopy_64s-1MiB-vs-memcpy/peer")->Arg(1 << 20);
BENCHMARK(OursMove8u)->Name("ippsMove_8u-512-vs-memmove/ours")->Arg(512);
BENCHMARK(PeerMove8u)->Name("ippsMove_8u-512-vs-memmove/peer")->Arg(512);
BENCHMARK(OursMove8u)->Name("ippsMove_8u-1MiB-vs-memmove/ours")->Arg(1 << 20);
BENCHMARK(PeerMove8u)->Name("ippsMove_8u-1MiB-vs-memmove/peer")->Arg(1 << 20);
BENCHMARK(OursZero8u)->Name("ippsZero_8u-512-vs-memset/ours")->Arg(512);
BENCHMARK(PeerZero8u)->Name("ippsZero_8u-512-vs-memset/peer")->Arg(512);
BENCHMARK(OursZero8u)->Name("ippsZero_8u-1MiB-vs-memset/ours")->Arg(1 << 20);
BENCHMARK(PeerZero8u)->Name("ippsZero_8u-1MiB-vs-memset/peer")->Arg(1 << 20);
BENCHMARK(OursSet32s)->Name("ippsSet_32s-512-vs-memset/ours")->Arg(512 * 4);
BENCHMARK(PeerSet32s)->Name("ippsSet_32s-512-vs-memset/peer")->Arg(512 * 4);
BENCHMARK(OursSet32s)->Name("ippsSet_32s-1MiB-vs-memset/ours")->Arg(1 << 20);
BENCHMARK(PeerSet32s)->Name("ippsSet_32s-1MiB-vs-memset/peer")->Arg(1 << 20);
BENCHMARK(OursMulC32fI)->Name("ippsMulC_32f_I-512-vs-autovectorised/ours")->Arg(512 * 4);
BENCHMARK(PeerMulC32fI)->Name("ippsMulC_32f_I-512-vs-autovectorised/peer")->Arg(512 * 4);
BENCHMARK(OursMulC32fI)->Name("ippsMulC_32f_I-1MiB-vs-autovectorised/ours")->Arg(1 << 20);
BENCHMARK(PeerMulC32fI)->Name("ippsMulC_32f_I-1MiB-vs-autovectorised/peer")->Arg(1 << 20);
BENCHMARK(OursConvert)->Name("ippsConvert_32f32s_Sfs-512-vs-lrint-loop/ours")->Arg(512 * 4);
BENCHMARK(PeerConvert)->Name("ippsConvert_32f32s_Sfs-512-vs-lrint-loop/peer")->Arg(512 * 4);
BENCHMARK(OursConvert)->Name("ippsConvert_32f32s_Sfs-1MiB-vs-lrint-loop/ours")->Arg(1 << 20);
BENCHMARK(PeerConvert)->Name("ippsConvert_32f32s_Sfs-1MiB-vs-lrint-loop/peer")->Arg(1 << 20);
BENCHMARK_MAIN();
