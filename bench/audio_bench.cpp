// The effect's ProcessBlock through its slot table, on the real signal
// companion: with the switch on against a plain scalar long double loop of
// the same recurrence, with it off against memcpy of the same bytes. Hosts
// that split blocks at automation points send 1 to 32 frames, so small
// blocks are paired with the chain limit: ProcessBlock's cost per frame over
// long blocks, times the frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "effect/create_instance.h"
#include "plug/plug_helper.h"

namespace {

VpWord VELTO_CALL Answer(THostLink*, VpWord, int32_t, int32_t, VpWord) { return 0; }
const THostLinkTable kHostTable = {Answer, nullptr, nullptr};
THostLink g_host = {&kHostTable, 0, 0, 0};

TVeltoPlugObject* Instance(benchmark::State& state, int32_t status) {
    static bool loaded = [] {
        ResolveFolders();
        LoadSignalLibrary();
        CreatePlugHelper();
        return true;
    }();
    (void)loaded;
    TVeltoPlugObject* o = CreatePlugInstance(&g_host, 1);
    if (!o) {
        state.SkipWithError("no instance (signal companion missing entries?)");
        return nullptr;
    }
    o->Table->AccessParam(o, 0, status, PF_SET);
    return o;
}

std::vector<float> Input(size_t frames) {
    std::vector<float> v(frames * 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = 0.2f + 0.001f * float(i % 1000);
    return v;
}

void FilterOurs(benchmark::State& state) {
    const int frames = int(state.range(0));
    TVeltoPlugObject* o = Instance(state, 1);
    if (!o) return;
    std::vector<float> in = Input(size_t(frames)), out(in.size());
    for (auto _ : state) {
        o->Table->ProcessBlock(o, in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    o->Table->Discard(o);
}

// The same recurrence as a plain loop: state in long double, one sample at
// a time, stored back as double at the block's end.
void FilterPeer(benchmark::State& state) {
    const int frames = int(state.range(0));
    std::vector<float> in = Input(size_t(frames)), out(in.size());
    double st[4] = {0, 0, 0, 0};
    const long double a = 4.567e-6f, b = 0.96f;
    for (auto _ : state) {
        long double L[2] = {st[0], st[1]}, V[2] = {st[2], st[3]};
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < 2; ++c) {
                const long double x = in[size_t(2 * i + c)];
                V[c] += a * (x - L[c]);
                L[c] += V[c];
                out[size_t(2 * i + c)] = float(x - L[c]);
                V[c] *= b;
            }
        }
        st[0] = double(L[0]), st[1] = double(L[1]), st[2] = double(V[0]), st[3] = double(V[1]);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(st);
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// In place, as hosts that hand the same buffer for input and output call it.
void FilterInPlaceOurs(benchmark::State& state) {
    const int frames = int(state.range(0));
    TVeltoPlugObject* o = Instance(state, 1);
    if (!o) return;
    std::vector<float> io = Input(size_t(frames));
    for (auto _ : state) {
        o->Table->ProcessBlock(o, io.data(), io.data(), frames);
        benchmark::DoNotOptimize(io.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    o->Table->Discard(o);
}

// The chain limit for `frames` frames: ProcessBlock's own cost per frame over
// 4096-frame blocks (where the x87 dependency chain, not the per-block work,
// sets the pace), times the frames (manual time).
void ChainLimit(benchmark::State& state) {
    const int frames = int(state.range(0)), run = 4096;
    TVeltoPlugObject* o = Instance(state, 1);
    if (!o) return;
    std::vector<float> in = Input(size_t(run)), out(in.size());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        o->Table->ProcessBlock(o, in.data(), out.data(), run);
        benchmark::DoNotOptimize(out.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds * frames / run);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    o->Table->Discard(o);
}

void BypassOurs(benchmark::State& state) {
    const int frames = int(state.range(0));
    TVeltoPlugObject* o = Instance(state, 0);
    if (!o) return;
    std::vector<float> in = Input(size_t(frames)), out(in.size());
    for (auto _ : state) {
        o->Table->ProcessBlock(o, in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * frames * 8);
    o->Table->Discard(o);
}

void BypassPeer(benchmark::State& state) {
    const int frames = int(state.range(0));
    std::vector<float> in = Input(size_t(frames)), out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), size_t(frames) * 8);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * frames * 8);
}

} // namespace

BENCHMARK(FilterOurs)->Name("process-switch-on-vs-scalar-loop/ours")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(FilterPeer)->Name("process-switch-on-vs-scalar-loop/peer")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(FilterOurs)->Name("process-switch-on-vs-chain-limit/ours")->Arg(1)->Arg(8)->Arg(32);
// The chain limit's reported time is a fraction frames / 4096 of the time it
// runs: its minimum time is scaled alike so each figure runs about as long.
BENCHMARK(ChainLimit)->Name("process-switch-on-vs-chain-limit/peer")->Arg(1)->UseManualTime()->MinTime(0.5 / 4096);
BENCHMARK(ChainLimit)->Name("process-switch-on-vs-chain-limit/peer")->Arg(8)->UseManualTime()->MinTime(0.5 / 512);
BENCHMARK(ChainLimit)->Name("process-switch-on-vs-chain-limit/peer")->Arg(32)->UseManualTime()->MinTime(0.5 / 128);
BENCHMARK(FilterInPlaceOurs)->Name("process-switch-on-in-place-vs-chain-limit/ours")->Arg(8)->Arg(512);
BENCHMARK(ChainLimit)
    ->Name("process-switch-on-in-place-vs-chain-limit/peer")
    ->Arg(8)
    ->UseManualTime()
    ->MinTime(0.5 / 512);
BENCHMARK(ChainLimit)
    ->Name("process-switch-on-in-place-vs-chain-limit/peer")
    ->Arg(512)
    ->UseManualTime()
    ->MinTime(0.5 / 8);
BENCHMARK(BypassOurs)->Name("process-switch-off-vs-memcpy/ours")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BypassPeer)->Name("process-switch-off-vs-memcpy/peer")->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK_MAIN();
