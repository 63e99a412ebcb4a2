// Debugger output channel and the message box stand-in.
//
// Debugger output goes to stderr as "[debug] text"; a message box writes
// "[message box] caption: text" and answers OS_IDOK. Either can be captured
// by a hook (tests, the host's report); a hook replaces the stderr line.
//
// Threads: callable from any thread; the hook runs on the caller's thread
// and must not call back into these functions.
#pragma once

#include "platform/api.h"

typedef void(VELTO_CALL* OsTextHook)(void* context, const char16_t* text);

OS_EXTERN_C OS_API void OsOutputDebugString(const char16_t* text);
// Installs a hook (null removes it) and returns the previous one.
OS_EXTERN_C OS_API OsTextHook OsSetDebugOutputHook(OsTextHook hook, void* context, void** previousContext);

enum : uint32_t {
    OS_MB_OK = 0x0,
    OS_MB_ICONERROR = 0x10,
    OS_MB_ICONWARNING = 0x30,
};
enum : int32_t { OS_IDOK = 1 };

typedef void(VELTO_CALL* OsMessageBoxHook)(void* context, const char16_t* text, const char16_t* caption,
                                           uint32_t flags);
OS_EXTERN_C OS_API int32_t OsMessageBox(void* window, const char16_t* text, const char16_t* caption, uint32_t flags);
OS_EXTERN_C OS_API OsMessageBoxHook OsSetMessageBoxHook(OsMessageBoxHook hook, void* context, void** previousContext);
