// Files removed when the process is interrupted (Ctrl+C, a terminal that
// closes, a polite kill): a half-written output that would otherwise stay
// behind under a hidden name. A crash or an unconditional kill removes
// nothing; the file then stays where it was being written.
//
// The first registration installs the handlers, where the signal still has
// its default effect (a signal the process was told to ignore stays
// ignored). The handler removes every registered file and then lets the
// signal end the process as it would have.
//
// Threads: any thread; registering copies the path into a fixed table and
// neither blocks nor allocates. At most 16 files at a time.
#pragma once

#include "platform/api.h"

// Registers path (UTF-8, at most 1023 bytes); answers a token for
// OsForgetInterruptCleanup, or 0 when the table is full or the path too long.
OS_EXTERN_C OS_API int32_t OsAddInterruptCleanup(const char* path);
// The file is no longer removed on an interrupt (it was renamed into place
// or removed). A 0 token is ignored.
OS_EXTERN_C OS_API void OsForgetInterruptCleanup(int32_t token);
