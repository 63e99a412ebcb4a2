// The effect library in-process for a test suite: the library's own load
// sequence with the companions built beside the tests (found through
// "Shared DLLs"), and a plain window class for the host's windows.
//
// Threads: GoogleTest's suite set-up and tear-down, on the main thread.
#pragma once

#include "effect/load_sequence.h"
#include "platform/window.h"
#include "support/registry_fixture.h"

namespace velto::test {

inline OsLRESULT VELTO_CALL PlainHostWindowProc(OsHWND w, uint32_t m, OsWPARAM wp, OsLPARAM lp) {
    return OsDefWindowProc(w, m, wp, lp);
}

// Call from SetUpTestSuite / TearDownTestSuite with the suite's own class name.
inline void StartEffectLibrary(const char16_t* hostClass) {
    ResetRegistry();
    SetRegString(OS_HKEY_CURRENT_USER, kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
    RunLoadSequence();
    OsWndClass c{};
    c.proc = PlainHostWindowProc;
    c.className = hostClass;
    OsRegisterClass(&c);
}

inline void StopEffectLibrary(const char16_t* hostClass) {
    OsUnregisterClass(hostClass);
    RunUnloadSequence();
}

} // namespace velto::test
