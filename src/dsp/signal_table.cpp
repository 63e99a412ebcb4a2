#include "dsp/signal_table.h"

#include <cstring>
#include <string>

#include "dsp/library_location.h"
#include "platform/debug.h"
#include "platform/fpu.h"
#include "platform/utf.h"

TSignalTable Signal{};

const char* const SignalEntryNames[kSignalEntryCount] = {
#define SIGNAL_ENTRY(Name, Result, Params) #Name,
#define SIGNAL_ENTRY_AGAIN(Name, N) #Name,
#include "dsp/signal_entries.inc"
#undef SIGNAL_ENTRY
#undef SIGNAL_ENTRY_AGAIN
};

namespace {

OsModule g_handle = nullptr;
// The first load's verdict; a later call repeats it instead of claiming a
// success that never happened.
enum class LoadState { NotTried, Loaded, Failed };
LoadState g_state = LoadState::NotTried;
bool g_result = false;
// Built on first failure only, so nothing with a constructor runs at load.
std::u16string* g_failure = nullptr;

// Library-wide floating-point environment: x87 with all exceptions masked,
// 64-bit mantissa, round to nearest; SSE with all exceptions masked, flush
// to zero, round to nearest, plus denormals-are-zero where supported.
constexpr uint16_t kX87ControlWord = 0x033F;
constexpr uint32_t kSseControl = 0x9F80;
constexpr uint32_t kSseDenormalsAreZero = 0x0040;

void** Slots() { return reinterpret_cast<void**>(&Signal); }

} // namespace

bool BindEntry(void** entry, const char* name) {
    void* address = OsGetProcAddress(g_handle, name);
    if (!address) address = OsGetProcAddress(g_handle, (std::string("legacy90") + name).c_str());
    *entry = address;
    if (!address) {
        std::u16string line = u"IPP function not found: " + os::ToUtf16(name);
        OsOutputDebugString(line.c_str());
        return false;
    }
    return true;
}

bool LoadSignalLibrary() { return LoadSignalLibraryNamed(u"dsp_ippv2" OS_LIBRARY_SUFFIX); }

bool LoadSignalLibraryNamed(const char16_t* fileName) {
    if (g_state == LoadState::Loaded && g_handle) return true;
    if (g_state == LoadState::Failed) return g_result;

    const std::u16string name = fileName ? fileName : u"";
    g_handle = LoadSharedLibrary(name, true);
    if (!g_handle) {
        const int32_t error = OsGetLastError();
        if (!g_failure) g_failure = new std::u16string;
        *g_failure = u"signal library " + DescribeLoadFailure(name, true, error);
        std::memset(&Signal, 0, sizeof Signal);
        g_state = LoadState::Failed;
        g_result = false;
        return false;
    }
    bool all = true;
    for (int i = 0; i < kSignalEntryCount; ++i) all &= BindEntry(&Slots()[i], SignalEntryNames[i]);

    // Only entries that were found are called: a library that lacks them
    // still loads, it just leaves the environment as it was.
    if (Signal.ippSetFlushToZero) Signal.ippSetFlushToZero(1, nullptr);
    if (Signal.ippSetDenormAreZeros) Signal.ippSetDenormAreZeros(1);

    OsClearX87Exceptions();
    OsSetX87ControlWord(kX87ControlWord);
    if (OsHasSse()) OsSetSseControl(kSseControl | (OsHasDenormalsAreZero() ? kSseDenormalsAreZero : 0));

    g_result = all;
    g_state = all ? LoadState::Loaded : LoadState::Failed;
    return all;
}

OsModule SignalLibHandle() { return g_handle; }

const std::u16string& SignalLibraryFailure() {
    static const std::u16string none;
    return g_failure ? *g_failure : none;
}

void UnloadSignalLibrary() {
    // Entries are cleared first, so nothing can call into a freed module.
    std::memset(&Signal, 0, sizeof Signal);
    if (g_handle) OsFreeLibrary(g_handle);
    g_handle = nullptr;
    g_state = LoadState::NotTried;
    g_result = false;
    delete g_failure;
    g_failure = nullptr;
}
