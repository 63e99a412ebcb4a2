// A fake signal library for the binding tests: every name exports a
// function that does nothing; the environment calls count themselves.
#include "dsp/signal_types.h"

#if defined(_WIN32)
#define FAKE_API extern "C" __declspec(dllexport)
#else
#define FAKE_API extern "C" __attribute__((visibility("default")))
#endif

// Never called, only bound: no parameter list, plain calling convention.
#define FAKE_EXPORT(name)                                                                                              \
    FAKE_API int name() { return 0; }
#include FAKE_NAMES

static int g_flushToZero = 0;
static int g_denormals = 0;

#ifndef FAKE_NO_ENVIRONMENT_CALLS
// Called through the table: the contract's calling convention.
FAKE_API IppStatus VELTO_CALL ippSetFlushToZero(int value, unsigned* mask) {
    g_flushToZero += value == 1 && mask == nullptr ? 1 : 100;
    return 0;
}
FAKE_API IppStatus VELTO_CALL ippSetDenormAreZeros(int value) {
    g_denormals += value == 1 ? 1 : 100;
    return 0;
}
#endif

// Read by the tests: how often each environment call came, with the
// published arguments (a wrong argument counts 100).
FAKE_API int FakeEnvironmentCalls() { return g_flushToZero * 1000 + g_denormals; }
