// Library loading, module paths and the process's loader settings.
//
// Mirrors the Win32 loader: a name without a folder is looked for first in
// the extra search folder (OsSetDllDirectory), then by the system's own
// search (beside the calling module, then the usual paths). The platform's
// file suffix (".so" here) stands wherever the contract writes ".dll".
//
// Threads: loader calls are serialised inside; they may block on file I/O
// and must not be used from the audio thread.
#pragma once

#include "platform/api.h"

typedef struct OsModule_* OsModule;

#if defined(_WIN32)
#define OS_LIBRARY_SUFFIX u".dll"
#define OS_PATH_DELIM u'\\'
#else
#define OS_LIBRARY_SUFFIX u".so"
#define OS_PATH_DELIM u'/'
#endif

#ifdef __cplusplus
// Whether c ends a folder in a path: on Windows '\\', '/' and a drive's ':',
// elsewhere '/' only.
constexpr bool OsIsPathDelimiter(char16_t c) {
#if defined(_WIN32)
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}
#endif

// Error-mode bits, as SetErrorMode's.
enum : uint32_t {
    OS_SEM_FAILCRITICALERRORS = 0x0001,
    OS_SEM_NOOPENFILEERRORBOX = 0x8000,
};

// A file named by path is checked first: one that is not a complete shared
// library of this machine's kind is never handed to the system loader (a
// cut file would kill the process there); the last error is then
// OS_ERROR_BAD_EXE_FORMAT. Any other failure is OS_ERROR_MOD_NOT_FOUND.
OS_EXTERN_C OS_API OsModule OsLoadLibrary(const char16_t* path);
OS_EXTERN_C OS_API void* OsGetProcAddress(OsModule module, const char* name);
OS_EXTERN_C OS_API int32_t OsFreeLibrary(OsModule module);

// The extra library search folder; null or empty clears it. Process-wide.
OS_EXTERN_C OS_API int32_t OsSetDllDirectory(const char16_t* folder);
// Copies the folder into buffer (chars, terminator included) and returns its
// length; returns the needed size when the buffer is too small.
OS_EXTERN_C OS_API uint32_t OsGetDllDirectory(uint32_t chars, char16_t* buffer);

// Process-wide error mode; returns the previous mode. When a load fails
// outside the "no open-file error box" mode, a message box reports it.
OS_EXTERN_C OS_API uint32_t OsSetErrorMode(uint32_t mode);
OS_EXTERN_C OS_API uint32_t OsGetErrorMode(void);

// Path of a module's file; a null module means the program. Returns the
// length copied. When the path does not fit, the buffer holds a cut,
// terminated text, the result is chars and the last error is
// OS_ERROR_INSUFFICIENT_BUFFER, as GetModuleFileName does.
OS_EXTERN_C OS_API uint32_t OsGetModuleFileName(OsModule module, char16_t* buffer, uint32_t chars);
// The module that contains address (for a library finding its own file).
OS_EXTERN_C OS_API OsModule OsModuleFromAddress(const void* address);
// Tests and hosts that embed the platform may point the program path
// elsewhere; null restores the real one.
OS_EXTERN_C OS_API void OsSetProgramPathOverride(const char16_t* path);

// File attributes, as GetFileAttributes: OS_INVALID_FILE_ATTRIBUTES when the
// path does not exist.
enum : uint32_t {
    OS_FILE_ATTRIBUTE_DIRECTORY = 0x10,
    OS_FILE_ATTRIBUTE_NORMAL = 0x80,
    OS_INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu,
};
OS_EXTERN_C OS_API uint32_t OsGetFileAttributes(const char16_t* path);
