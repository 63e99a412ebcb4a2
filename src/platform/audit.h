// Allocation and lock audit: a program that wants to see every heap
// allocation and every mutex lock of its process (a host auditing a
// plug-in's audio thread) installs hooks here; the platform calls them from
// inside the allocator and the lock entry points, on the allocating or
// locking thread.
//
// On Linux the allocator and the mutex entry points are interposed by the
// object library velto-os-audit, which the program links into itself: only
// definitions in the executable come before the C library's for every
// module of the process. In sanitizer builds the sanitizer owns the
// allocator and reports allocations to velto-os instead. On Windows the
// installing module points the allocator and lock imports of the other
// modules at counting entries (backends/win32/audit.cpp): allocations are
// all seen, locks only those that reach the system (so OS_AUDIT_LOCKS is
// not announced there).
//
// Threads: the hooks run on any thread, inside malloc or a lock: they must
// not allocate, lock or block. Setting the hooks is not synchronised with
// running ones; set them before the audited threads start.
#pragma once

#include "platform/api.h"

typedef void (*OsAuditNote)(void);

typedef struct {
    OsAuditNote allocation; // each malloc, calloc, realloc and aligned allocation (operator new goes through them)
    OsAuditNote lock;       // each mutex lock and try-lock
} OsAuditHooks;

// What reaches the hooks in this process.
enum : uint32_t {
    OS_AUDIT_ALLOCATIONS = 1,
    OS_AUDIT_LOCKS = 2,
};

// Installs the hooks (null: none) and answers which of OS_AUDIT_* are seen
// in this process; 0 when the system cannot audit.
OS_EXTERN_C OS_API uint32_t OsSetAuditHooks(const OsAuditHooks* hooks);

// Called by the interposition (velto-os-audit), not by programs: it
// announces what it interposes once at start-up, then reports each event.
OS_EXTERN_C OS_API void OsAuditInterposed(uint32_t what);
OS_EXTERN_C OS_API void OsAuditNoteAllocation(void);
OS_EXTERN_C OS_API void OsAuditNoteLock(void);
