// Module-boundary conventions of the platform library (velto-os).
//
// Everything declared under platform/ is a C-shaped API: handles, plain
// structs, UTF-16 texts as char16_t. No C++ object crosses this boundary, so
// the plug-in, the companions, the host and the tests can all link one copy
// of the platform's process-wide state.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
// On Windows the platform is a static library compiled into each module
// over the system's own libraries, which already hold the process-wide
// state; nothing of it is exported.
#define OS_API
#else
#define OS_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define OS_EXTERN_C extern "C"
#else
#define OS_EXTERN_C
#endif

// Calling convention of every binary contract between modules that a third
// party may build (plug-in slots, host slots, signal-library entries):
// stdcall on 32-bit Windows, the platform default elsewhere.
#if defined(_WIN32) && defined(__i386__)
#define VELTO_CALL __stdcall
#else
#define VELTO_CALL
#endif

// Win32-style error codes returned by the registry and library calls.
enum : int32_t {
    OS_ERROR_SUCCESS = 0,
    OS_ERROR_FILE_NOT_FOUND = 2,
    OS_ERROR_ACCESS_DENIED = 5,
    OS_ERROR_INVALID_HANDLE = 6,
    OS_ERROR_NOT_SUPPORTED = 50,
    OS_ERROR_INVALID_PARAMETER = 87,
    OS_ERROR_INSUFFICIENT_BUFFER = 122,
    OS_ERROR_MOD_NOT_FOUND = 126,
    OS_ERROR_PROC_NOT_FOUND = 127,
    OS_ERROR_BAD_EXE_FORMAT = 193,
    OS_ERROR_MORE_DATA = 234,
    OS_ERROR_NO_MORE_ITEMS = 259,
};

OS_EXTERN_C OS_API int32_t OsGetLastError(void);
OS_EXTERN_C OS_API void OsSetLastError(int32_t code);
