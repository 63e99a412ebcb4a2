// The signal-library entry table: 424 function pointers bound by name when
// the plug-in library loads, and the calls that load and unload it.
//
// Threads: LoadSignalLibrary/UnloadSignalLibrary run once, on the loading
// thread, before any instance exists and after the last is gone; in between
// the table is only read, from any thread (the audio thread included).
// Loading blocks on the file system and allocates; reading the table does
// neither.
#pragma once

#include <cstddef>
#include <string>

#include "dsp/signal_types.h"
#include "platform/library.h"

struct TSignalTable {
#define SIGNAL_ENTRY(Name, Result, Params) Result(VELTO_CALL* Name) Params;
#define SIGNAL_ENTRY_AGAIN(Name, N) decltype(Name) Name##_##N;
#include "dsp/signal_entries.inc"
#undef SIGNAL_ENTRY
#undef SIGNAL_ENTRY_AGAIN
};

constexpr int kSignalEntryCount = 424;
static_assert(sizeof(TSignalTable) == kSignalEntryCount * sizeof(void*), "the table holds exactly 424 addresses");

// Every slot sits at its binding-order index: one address each, no gaps.
namespace signal_slot {
enum : int {
#define SIGNAL_ENTRY(Name, Result, Params) Name,
#define SIGNAL_ENTRY_AGAIN(Name, N) Name##_##N,
#include "dsp/signal_entries.inc"
#undef SIGNAL_ENTRY
#undef SIGNAL_ENTRY_AGAIN
    Count
};
} // namespace signal_slot
static_assert(signal_slot::Count == kSignalEntryCount);
#define SIGNAL_ENTRY(Name, Result, Params)                                                                             \
    static_assert(offsetof(TSignalTable, Name) == signal_slot::Name * sizeof(void*), #Name);
#define SIGNAL_ENTRY_AGAIN(Name, N)                                                                                    \
    static_assert(offsetof(TSignalTable, Name##_##N) == signal_slot::Name##_##N * sizeof(void*), #Name);
#include "dsp/signal_entries.inc"
#undef SIGNAL_ENTRY
#undef SIGNAL_ENTRY_AGAIN
// The three groups in binding order: 7 core, 347 signal ("ipps"), 70 image ("ippi").
static_assert(signal_slot::ippGetLibVersion == 6 && signal_slot::ippsInterleave_16s == 7);
static_assert(signal_slot::ippsRound_64f == 353 && signal_slot::ippiRGBToGray_8u_AC4C1R == 354);
static_assert(signal_slot::ippiRotateCenter_8u_C4R == 423);

// The process-wide table; every layer calls primitives only through it.
extern TSignalTable Signal;
// Names in binding order, parallel to the table's slots.
extern const char* const SignalEntryNames[kSignalEntryCount];

// Loads "dsp_ippv2" through the shared-library loader and binds the table.
// True only when the library loaded and all 424 names were bound. A second
// call returns the first call's result without loading again.
bool LoadSignalLibrary();
// The same with another file name (tests; a host that renames the library).
bool LoadSignalLibraryNamed(const char16_t* fileName);
// Binds one slot: the plain name, then "legacy90" + name; reports a miss on
// the debugger output as "IPP function not found: " + name.
bool BindEntry(void** entry, const char* name);
// The loaded module, or null; the vector bridge finds its factory here.
OsModule SignalLibHandle();
// Why the last load found no library: not found (the folders searched) or
// not loadable (its path and why); empty when it loaded or was not tried.
const std::u16string& SignalLibraryFailure();
// Frees the module, clears the handle and every entry.
void UnloadSignalLibrary();
