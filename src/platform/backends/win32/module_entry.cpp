// The module entry of a library that links velto-os-module-entry: forwards
// the loader's attach and detach notifications to the module's own calls.
#include <windows.h>

#include "platform/module_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        OsModuleLoaded();
        break;
    case DLL_PROCESS_DETACH:
        // reserved is non-null when the process is ending.
        if (!reserved) OsModuleUnloading();
        break;
    default: break;
    }
    return TRUE;
}
