// Threads that keep their module loaded.
//
// A library that starts threads of its own cannot wait for them at unload:
// on Windows unloading runs under the loader's lock, which an ending thread
// needs, so a join there never returns. A module thread instead holds a
// reference to the module that contains its procedure for as long as it
// runs and drops it as it ends, outside the module's code. Freeing the
// library while such a thread runs then only lowers the count; the code
// goes when the last thread has left, and nobody waits for anybody.
//
// Threads: any thread. Starting never blocks on the new thread.
#pragma once

#include "platform/api.h"

typedef void(VELTO_CALL* OsModuleThreadProc)(void* context);

// Starts proc(context) on a new detached thread that holds the module
// containing proc. False when no thread could be started (last error set);
// proc is then not called.
OS_EXTERN_C OS_API bool OsStartModuleThread(OsModuleThreadProc proc, void* context);

// The module threads started through this platform library that have not
// ended yet: process-wide on Linux, this module's own on Windows (where
// each module carries its copy of the platform). Threads that have ended
// are reaped first, so a zero means they are gone entirely.
OS_EXTERN_C OS_API int32_t OsModuleThreadsRunning(void);

// Ends this process at once with the exit code: no destructors, no unload
// notifications, no waiting for the loader (a test's way out of a hang).
OS_EXTERN_C [[noreturn]] OS_API void OsEndProcessNow(int32_t exitCode);
