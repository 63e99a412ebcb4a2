// A library that holds the font cache's thread bank from its own load
// notification to its unload notification, as the plug-in's load and
// unload sequences hold their companions: the bank's workers start while
// the loader is busy with this library, and the last release and the free
// run inside its unload.
#include "platform/library.h"
#include "text/font_cache_abi.h"

#if defined(_WIN32)
#include "platform/module_entry.h"
#define HOLDER_EXPORT extern "C" __declspec(dllexport)
#else
#define HOLDER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int32_t kCount = 64;
OsModule g_companion = nullptr;
TThreadBank* g_bank = nullptr;
const void* g_export = nullptr;
int g_hits[kCount];

void VELTO_CALL Count(void* hits, int32_t i) { ++static_cast<int*>(hits)[i]; }

void Hold() {
    g_companion = OsLoadLibrary(u"" VELTO_UNLOAD_FONTCACHE_U);
    if (!g_companion) return;
    auto acquire = reinterpret_cast<TAcquireSharedThreadBank>(OsGetProcAddress(g_companion, "AcquireSharedThreadBank"));
    g_export = reinterpret_cast<const void*>(acquire);
    if (!acquire) return;
    g_bank = acquire();
    g_bank->Ops->Run(g_bank, Count, g_hits, kCount);
}

void Drop() {
    if (g_bank) g_bank->Ops->Release(g_bank);
    if (g_companion) OsFreeLibrary(g_companion);
}

} // namespace

// An address inside the companion, for the test to see whether it is still
// mapped after this library has gone.
HOLDER_EXPORT const void* BankHolderCompanionAddress() { return g_export; }
// How many of the load-time job's indices ran exactly once.
HOLDER_EXPORT int32_t BankHolderIndicesRunOnce() {
    int32_t once = 0;
    for (int h : g_hits) once += h == 1;
    return once;
}

#if defined(_WIN32)
OS_EXTERN_C void OsModuleLoaded(void) { Hold(); }
OS_EXTERN_C void OsModuleUnloading(void) { Drop(); }
#else
__attribute__((constructor)) static void HolderLoaded() { Hold(); }
__attribute__((destructor)) static void HolderUnloading() { Drop(); }
#endif
