// Importing registry export text: 80,000 values in one key against the same
// 80,000 values spread over 800 keys of 100. The text is the same size and
// the per-line work the same, so a ratio near 1 says a key's growth costs
// nothing extra (the import is linear); a quadratic store shows a ratio in
// the hundreds.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry.h"

namespace {

constexpr int kValues = 80000;

std::string Text(int valuesPerKey) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (int i = 0; i < kValues; ++i) {
        if (i % valuesPerKey == 0) text += "[HKEY_CURRENT_USER\\K" + std::to_string(i / valuesPerKey) + "]\n";
        text += "\"value " + std::to_string(i) + "\"=dword:0000002a\n";
    }
    return text;
}

void Import(benchmark::State& state, int valuesPerKey) {
    const std::string text = Text(valuesPerKey);
    for (auto _ : state) {
        OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
        benchmark::DoNotOptimize(OsRegImportText(OS_HKEY_CURRENT_USER, text.data(), text.size(), "bench"));
    }
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
}

void OneKey(benchmark::State& state) { Import(state, kValues); }
void SpreadKeys(benchmark::State& state) { Import(state, 100); }
BENCHMARK(OneKey)->Name("registry-import-80k-values-one-key-vs-800-keys/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SpreadKeys)->Name("registry-import-80k-values-one-key-vs-800-keys/peer")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
