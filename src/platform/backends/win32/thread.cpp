// Module threads over CreateThread and FreeLibraryAndExitThread.
#include <windows.h>

#include <new>

#include "platform/thread.h"

namespace {

struct Start {
    OsModuleThreadProc proc;
    void* context;
    HMODULE module;
};

LONG g_running = 0;

DWORD WINAPI ModuleThread(LPVOID p) {
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.proc(s.context);
    InterlockedDecrement(&g_running);
    // Drops the reference and ends the thread in the system's code: this
    // function may belong to the very module being released.
    FreeLibraryAndExitThread(s.module, 0);
}

} // namespace

OS_EXTERN_C bool OsStartModuleThread(OsModuleThreadProc proc, void* context) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HMODULE module = nullptr;
    // Counted: the thread's own reference.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(proc), &module))
        return false;
    Start* s = new (std::nothrow) Start{proc, context, module};
    InterlockedIncrement(&g_running);
    HANDLE thread = s ? CreateThread(nullptr, 0, ModuleThread, s, 0, nullptr) : nullptr;
    if (!thread) {
        const DWORD error = s ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        delete s;
        InterlockedDecrement(&g_running);
        FreeLibrary(module);
        SetLastError(error);
        return false;
    }
    CloseHandle(thread);
    return true;
}

OS_EXTERN_C int32_t OsModuleThreadsRunning(void) { return int32_t(InterlockedCompareExchange(&g_running, 0, 0)); }

OS_EXTERN_C void OsEndProcessNow(int32_t exitCode) {
    TerminateProcess(GetCurrentProcess(), UINT(exitCode));
    for (;;) Sleep(INFINITE);
}
