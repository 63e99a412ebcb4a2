// Child processes: a function run isolated in a child process of its own
// (a crash or a stall ends only the child), and a program started with its
// arguments and waited for. Both wait with a time-out and say how the
// child ended.
//
// Threads: any thread; each call blocks until the child has ended or the
// time-out has passed (then the child is killed). Not for the audio thread.
// Systems that cannot do a call yet answer OS_PROCESS_UNSUPPORTED, which a
// caller reports as skipped, not as failed.
#pragma once

#include "platform/api.h"

enum : int32_t {
    OS_PROCESS_EXITED = 0,      // exitCode holds the child's exit status
    OS_PROCESS_SIGNALED = 1,    // the child was ended by signal (a crash)
    OS_PROCESS_TIMED_OUT = 2,   // still running at the time-out; killed
    OS_PROCESS_UNSUPPORTED = 3, // this system cannot do the call yet
    OS_PROCESS_FAILED = 4,      // no child could be started (bad arguments, no resources)
};

typedef struct {
    int32_t outcome;     // OS_PROCESS_*
    int32_t exitCode;    // with OS_PROCESS_EXITED
    int32_t signal;      // with OS_PROCESS_SIGNALED: the signal, or the exception code on Windows
    char signalName[32]; // with OS_PROCESS_SIGNALED: "SIGSEGV", "ACCESS_VIOLATION", or the number
} OsProcessResult;

// Memory shared with the isolated children started after it is made: what a
// child writes there, the parent reads, also after the child crashed.
// Zero-filled; null when the system cannot share memory (last error set).
OS_EXTERN_C OS_API void* OsCreateSharedMemory(size_t bytes);
OS_EXTERN_C OS_API void OsFreeSharedMemory(void* memory, size_t bytes);

// The child's end of the byte channel to the parent (OsIsolatedWrite).
typedef struct OsIsolatedChannel_* OsIsolatedChannel;
// Runs in the child; its result is the child's exit status (0..255). The
// child ends right after it returns: no destructors, no unloading.
typedef int32_t (*OsIsolatedProc)(void* context, OsIsolatedChannel channel);
// Parent side: receives, in order, the bytes the child writes.
typedef void (*OsIsolatedSink)(void* context, const void* data, size_t bytes);

typedef struct {
    OsIsolatedProc proc;
    void* procContext;   // reaches the child as a copy of the parent's memory
    OsIsolatedSink sink; // may be null: the bytes are dropped
    void* sinkContext;
    uint32_t timeoutMs; // 0: no time limit
} OsIsolatedRun;

// Runs run->proc in a child process that starts as a copy of this one. In
// the child the crash signals (segmentation and bus faults, arithmetic and
// illegal-instruction traps) are reset to the system's default, whatever
// handler the process had (a sanitizer's, say), so that a crash is
// reported as OS_PROCESS_SIGNALED with its signal. Standard output and
// error are flushed before the child starts. Answers result->outcome.
OS_EXTERN_C OS_API int32_t OsRunIsolated(const OsIsolatedRun* run, OsProcessResult* result);
// Child side: sends bytes to the parent's sink. False when the parent has
// gone or the channel is null.
OS_EXTERN_C OS_API bool OsIsolatedWrite(OsIsolatedChannel channel, const void* data, size_t bytes);

// Named entries: the isolated run every system can do, also one that
// cannot copy a process (Windows starts this program afresh). An entry is
// registered under a name before main runs its child dispatch (a static
// registration), receives its arguments as bytes (the caller serialises),
// and the shared memory at an address of the child's own.
typedef int32_t (*OsIsolatedEntry)(const void* args, size_t argBytes, void* shared, OsIsolatedChannel channel);
// False when the name is taken, empty, or has characters other than
// letters, digits, '-', '_' and '.', or the table is full.
OS_EXTERN_C OS_API bool OsRegisterIsolatedEntry(const char* name, OsIsolatedEntry entry);

typedef struct {
    const char* entry; // a registered name
    const void* args;  // copied to the child; may be null when argBytes is 0
    size_t argBytes;
    void* shared; // from OsCreateSharedMemory, or null
    size_t sharedBytes;
    OsIsolatedSink sink; // may be null: the bytes are dropped
    void* sinkContext;
    uint32_t timeoutMs; // 0: no time limit
} OsIsolatedCall;

// Runs the named entry in a child process and waits for it, as
// OsRunIsolated does. A crash is OS_PROCESS_SIGNALED with the system's
// name for it: a signal here, an exception on Windows ("ACCESS_VIOLATION",
// "INT_DIVIDE_BY_ZERO", "ABORT" for abort()). Answers result->outcome;
// OS_PROCESS_FAILED for an unknown entry.
OS_EXTERN_C OS_API int32_t OsRunIsolatedEntry(const OsIsolatedCall* call, OsProcessResult* result);

// The first thing in a program's main that uses OsRunIsolatedEntry: when
// this process was started as an isolated child, runs the entry and ends
// the process (no destructors, no unloading), so it never returns then.
// Otherwise returns false at once. exitCode is for systems whose children
// must leave through main (none so far).
OS_EXTERN_C OS_API bool OsIsolatedChildMain(int argc, char** argv, int32_t* exitCode);

enum : uint32_t {
    // Standard error is a terminal (a pseudo-terminal here) rather than the
    // file: what the program draws there for a person is copied into
    // stderrPath as it arrives. Where the system has none, the call answers
    // OS_PROCESS_UNSUPPORTED.
    OS_SPAWN_STDERR_TERMINAL = 1,
};

typedef struct {
    const char* program;          // path of the program file (UTF-8); not looked up in PATH
    const char* const* arguments; // the arguments after the program name; null-terminated list, may be null
    const char* stdoutPath;       // file that receives standard output (created or truncated); null: this process's
    const char* stderrPath;       // likewise standard error
    uint32_t timeoutMs;           // 0: no time limit
    uint32_t flags;               // OS_SPAWN_*
} OsSpawnParams;

// Starts the program with the arguments as given (no shell, no quoting) and
// the process's environment, and waits for it. A program that cannot be
// started (missing, not executable) answers OS_PROCESS_EXITED with exit
// code 127, as a shell does. Answers result->outcome.
OS_EXTERN_C OS_API int32_t OsSpawnAndWait(const OsSpawnParams* params, OsProcessResult* result);
