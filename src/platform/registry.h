// Registry stand-in: hierarchical keys with typed values, two roots.
//
// Shaped after the read side of the Win32 registry. On Linux each root is a
// file-backed store in the registry export text format ("Windows Registry
// Editor Version 5.00"), loaded lazily on first use:
//   current user: $VELTO_REGISTRY_USER, else $XDG_CONFIG_HOME/velto/user.reg,
//                 else $HOME/.config/velto/user.reg
//   machine:      $VELTO_REGISTRY_MACHINE, else /etc/velto/machine.reg
// A malformed line is reported once on stderr with file and line and skipped;
// what parsed is kept. Tests switch a root to an empty in-memory store.
//
// Threads: every call is safe from any thread (one lock inside); none may be
// called from the audio thread.
#pragma once

#include "platform/api.h"

typedef struct OsRegKey_* OsHKey;

typedef enum OsRegRoot {
    OS_HKEY_CURRENT_USER = 1,
    OS_HKEY_LOCAL_MACHINE = 2,
} OsRegRoot;

// Value types, numbered as Win32's REG_* constants.
enum : uint32_t {
    OS_REG_NONE = 0,
    OS_REG_SZ = 1,
    OS_REG_EXPAND_SZ = 2,
    OS_REG_BINARY = 3,
    OS_REG_DWORD = 4,
    OS_REG_MULTI_SZ = 7,
    OS_REG_QWORD = 11,
};

// Opens subkey (backslash-separated, case-insensitive) of root for reading.
// Returns OS_ERROR_SUCCESS and a handle, or OS_ERROR_FILE_NOT_FOUND.
OS_EXTERN_C OS_API int32_t OsRegOpenKeyRead(OsRegRoot root, const char16_t* subkey, OsHKey* key);
OS_EXTERN_C OS_API int32_t OsRegCloseKey(OsHKey key);

// Reads a value as RegQueryValueEx does: data receives the raw bytes (strings
// as UTF-16 with the terminator the store holds, which a caller must not
// assume), size is in/out in bytes. A null data pointer asks for the size
// only. OS_ERROR_MORE_DATA when the buffer is too small (size then holds the
// needed size), OS_ERROR_FILE_NOT_FOUND when the value is absent.
// A null or empty name reads the key's default value.
OS_EXTERN_C OS_API int32_t OsRegQueryValue(OsHKey key, const char16_t* name, uint32_t* type, void* data,
                                           uint32_t* size);

// Enumerates values in the order they were stored. nameChars is in/out in
// characters (including the terminator). OS_ERROR_NO_MORE_ITEMS past the end.
OS_EXTERN_C OS_API int32_t OsRegEnumValue(OsHKey key, uint32_t index, char16_t* name, uint32_t* nameChars,
                                          uint32_t* type, void* data, uint32_t* size);

// Write side, for the host, tests and settings tools: creates the key path as
// needed and stores a value in the root's store (memory; a file-backed store
// is written back by OsRegFlush).
OS_EXTERN_C OS_API int32_t OsRegSetValue(OsRegRoot root, const char16_t* subkey, const char16_t* name, uint32_t type,
                                         const void* data, uint32_t size);
OS_EXTERN_C OS_API int32_t OsRegDeleteValue(OsRegRoot root, const char16_t* subkey, const char16_t* name);
OS_EXTERN_C OS_API int32_t OsRegFlush(OsRegRoot root);

// Replaces the root's store with an empty in-memory one (tests).
OS_EXTERN_C OS_API void OsRegUseMemoryStore(OsRegRoot root);
// Replaces the root's store with the contents of a registry export file
// (UTF-8 or UTF-16LE with BOM); returns the number of malformed lines.
OS_EXTERN_C OS_API int32_t OsRegLoadFile(OsRegRoot root, const char* path);
// Parses registry export text into the root's store (also the fuzz entry).
// origin names the text in warnings. Returns the number of malformed lines.
OS_EXTERN_C OS_API int32_t OsRegImportText(OsRegRoot root, const char* text, size_t length, const char* origin);
