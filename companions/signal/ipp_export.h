// Definitions of exported entries: C linkage, default visibility, the
// contract's calling convention, and the published parameter list taken
// from the same table the plug-in binds with, so a mismatch cannot compile.
//
// Threads: declarations only; every entry defined with them is reentrant.
#pragma once

#include "dsp/signal_types.h"

#if defined(_WIN32)
#define IPP_EXPORT extern "C" __declspec(dllexport)
#else
#define IPP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Declarations of every typed entry, checked against the definitions.
#define SIGNAL_ENTRY(Name, Result, Params) IPP_EXPORT Result VELTO_CALL Name Params;
#define SIGNAL_ENTRY_AGAIN(Name, N)
#include "dsp/signal_entries.inc"
#undef SIGNAL_ENTRY
#undef SIGNAL_ENTRY_AGAIN

#define IPPAPI_DEF(Result, Name) IPP_EXPORT Result VELTO_CALL Name
