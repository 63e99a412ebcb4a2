// Functions of system libraries loaded at run time (dwmapi, shcore, the
// newer user32 calls), so that the module still loads where they are
// missing.
#include "platform/backends/win32/wm_input_parts.h"

namespace os::win32 {

void* WmSystemProcAddress(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (!module) {
        wchar_t path[MAX_PATH];
        const UINT n = GetSystemDirectoryW(path, MAX_PATH);
        if (n == 0 || n + 1 + lstrlenW(library) >= MAX_PATH) return nullptr;
        path[n] = L'\\';
        lstrcpyW(path + n + 1, library);
        // Kept loaded for the life of the process: callers cache the address.
        module = LoadLibraryW(path);
    }
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

} // namespace os::win32
