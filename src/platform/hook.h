// Thread message hooks: mouse and keyboard messages of one thread pass
// through its hooks before they are returned by peek/get with removal;
// messages sent to a window of the thread pass through its window-procedure
// hooks before the window procedure runs.
//
// Threads: a hook runs on the thread it was installed for, which must be
// the installing thread.
#pragma once

#include "platform/message.h"

typedef struct OsHook_* OsHHOOK;
typedef OsLRESULT(VELTO_CALL* OsHookProc)(int32_t code, OsWPARAM wParam, OsLPARAM lParam);

enum : int32_t {
    OS_WH_KEYBOARD = 2,    // wParam: virtual key, lParam: key data; non-zero drops the message
    OS_WH_MOUSE = 7,       // wParam: message, lParam: OsMouseHookStruct*; non-zero drops it
    OS_WH_CALLWNDPROC = 4, // wParam: non-zero when sent by another thread, lParam: OsCwpStruct*; the result is ignored
    OS_HC_ACTION = 0,
};

typedef struct {
    OsPoint pt; // screen
    OsHWND hwnd;
    uint32_t hitTest;
    uintptr_t extraInfo;
} OsMouseHookStruct;

// A sent message about to reach its window procedure.
typedef struct {
    OsLPARAM lParam;
    OsWPARAM wParam;
    uint32_t message;
    OsHWND hwnd;
} OsCwpStruct;

// threadId must be the calling thread's (0 means it). The newest hook runs
// first and passes on with OsCallNextHookEx.
OS_EXTERN_C OS_API OsHHOOK OsSetWindowsHookEx(int32_t kind, OsHookProc proc, uint32_t threadId);
OS_EXTERN_C OS_API bool OsUnhookWindowsHookEx(OsHHOOK hook);
OS_EXTERN_C OS_API OsLRESULT OsCallNextHookEx(OsHHOOK hook, int32_t code, OsWPARAM wParam, OsLPARAM lParam);
