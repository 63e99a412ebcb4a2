// What a host pays to scan the plug-in: load the library, create an
// instance, discard it, unload. The peer is the same sequence on the
// smallest library with the entry point (the loader's floor); the ratio
// says how much the plug-in's own load sequence adds to it.
#include <benchmark/benchmark.h>

#include "platform/library.h"
#include "plug/plug_contract.h"

namespace {

VpWord VELTO_CALL Answer(THostLink*, VpWord, int32_t, int32_t, VpWord) { return 0; }
const THostLinkTable kHostTable = {Answer, nullptr, nullptr};
THostLink g_host = {&kHostTable, 0, 0, 0};

void LoadAndCreate(benchmark::State& state, const char16_t* path, bool expectInstance) {
    for (auto _ : state) {
        OsModule m = OsLoadLibrary(path);
        auto create = m ? reinterpret_cast<TCreatePlugInstance>(OsGetProcAddress(m, VP_ENTRY_POINT_NAME)) : nullptr;
        if (!create) {
            state.SkipWithError("library not found");
            break;
        }
        TVeltoPlugObject* o = create(&g_host, 1);
        if (expectInstance && !o) {
            state.SkipWithError("no instance");
            OsFreeLibrary(m);
            break;
        }
        if (o) o->Table->Discard(o);
        OsFreeLibrary(m);
    }
}

void Ours(benchmark::State& state) { LoadAndCreate(state, u"" VELTO_BIN_DIR "/VeltoPlug" OS_LIBRARY_SUFFIX, true); }
void Peer(benchmark::State& state) {
    LoadAndCreate(state, u"" VELTO_BIN_DIR "/libbench_minimal_plug" OS_LIBRARY_SUFFIX, false);
}

} // namespace

BENCHMARK(Ours)->Name("plugin-load-and-instance-vs-minimal-library/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer)->Name("plugin-load-and-instance-vs-minimal-library/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
