#include "effect/create_instance.h"

#include <cstring>
#include <exception>
#include <string>

#include "dsp/signal_table.h"
#include "effect/switchable_effect.h"
#include "platform/debug.h"
#include "platform/utf.h"

namespace {
// Every entry that an instance's operations call: the bypass copy, the
// filter's and the lists' clearing, the lists' moves.
const char* const kInstanceEntries[] = {"ippsCopy_64s", "ippsZero_8u", "ippsMove_8u"};

void Report(const std::u16string& why) { OsOutputDebugString((u"VeltoPlug: no instance: " + why).c_str()); }
} // namespace

std::u16string MissingInstanceEntries() {
    const void* const* slots = reinterpret_cast<const void* const*>(&Signal);
    std::u16string missing;
    for (const char* name : kInstanceEntries) {
        for (int i = 0; i < kSignalEntryCount; ++i) {
            if (std::strcmp(SignalEntryNames[i], name) != 0) continue;
            if (!slots[i]) missing += (missing.empty() ? u"" : u", ") + os::ToUtf16(name);
            break;
        }
    }
    return missing;
}

extern "C" OS_API TVeltoPlugObject* VELTO_CALL CreatePlugInstance(THostLink* host, VpWord tag) {
    try {
        const std::u16string missing = MissingInstanceEntries();
        if (!missing.empty()) {
            // A library that never loaded is the cause; say so first.
            const std::u16string& failure = SignalLibraryFailure();
            Report((failure.empty() ? u"" : failure + u"; ") + u"signal-library entry missing: " + missing);
            return nullptr;
        }
        auto* plug = new TTestPlug(host, tag);
        return plug->Binary();
    } catch (const std::exception& e) { Report(os::ToUtf16(e.what())); } catch (...) {
        Report(u"construction failed");
    }
    return nullptr;
}
