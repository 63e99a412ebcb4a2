// Library loading, module paths and loader settings over the system loader.
#include <cstring>
#include <string>

#include "platform/backends/win32/audit_patch.h"
#include "platform/backends/win32/wide.h"
#include "platform/library.h"

using os::win32::W;

namespace {

// Test override of the program path; per module, guarded by one lock that
// is usable before static constructors run (zero-initialised).
SRWLOCK g_lock = SRWLOCK_INIT;
bool g_programOverride = false;
std::u16string* g_programPath = nullptr;

// The loader wants backslashes; callers may write either separator.
std::u16string LoaderPath(const char16_t* path) {
    std::u16string p = path;
    for (char16_t& c : p)
        if (c == u'/') c = u'\\';
    return p;
}

} // namespace

OS_EXTERN_C OsModule OsLoadLibrary(const char16_t* path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMODULE module = LoadLibraryW(W(LoaderPath(path).c_str()));
    // The new module and what it loaded: audited like the rest.
    if (module) os::win32::AuditPatchLoadedModules();
    return reinterpret_cast<OsModule>(module);
}

OS_EXTERN_C void* OsGetProcAddress(OsModule module, const char* name) {
    if (!module || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

OS_EXTERN_C int32_t OsFreeLibrary(OsModule module) {
    if (!module) return 0;
    return FreeLibrary(reinterpret_cast<HMODULE>(module)) ? 1 : 0;
}

OS_EXTERN_C int32_t OsSetDllDirectory(const char16_t* folder) {
    // An empty text would exclude the current folder from the search as
    // well; null restores the standard search order, which "clear" means.
    return SetDllDirectoryW(folder && *folder ? W(folder) : nullptr) ? 1 : 0;
}

OS_EXTERN_C uint32_t OsGetDllDirectory(uint32_t chars, char16_t* buffer) {
    wchar_t none = 0;
    DWORD n = GetDllDirectoryW(buffer ? chars : 0, buffer ? W(buffer) : &none);
    if (n == 0) {
        // No folder set: an empty text, as on the other backends.
        if (!buffer || chars < 1) return 1;
        buffer[0] = 0;
        return 0;
    }
    return n;
}

OS_EXTERN_C uint32_t OsSetErrorMode(uint32_t mode) { return SetErrorMode(mode); }
OS_EXTERN_C uint32_t OsGetErrorMode(void) { return GetErrorMode(); }

OS_EXTERN_C uint32_t OsGetModuleFileName(OsModule module, char16_t* buffer, uint32_t chars) {
    if (!buffer || chars == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!module) {
        AcquireSRWLockShared(&g_lock);
        bool overridden = g_programOverride;
        std::u16string path = overridden && g_programPath ? *g_programPath : std::u16string();
        ReleaseSRWLockShared(&g_lock);
        if (overridden) {
            if (path.size() + 1 > chars) {
                std::memcpy(buffer, path.data(), (chars - 1) * sizeof(char16_t));
                buffer[chars - 1] = 0;
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return chars;
            }
            std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
            SetLastError(ERROR_SUCCESS);
            return uint32_t(path.size());
        }
    }
    SetLastError(ERROR_SUCCESS);
    return GetModuleFileNameW(reinterpret_cast<HMODULE>(module), W(buffer), chars);
}

OS_EXTERN_C OsModule OsModuleFromAddress(const void* address) {
    HMODULE module = nullptr;
    if (!address ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return reinterpret_cast<OsModule>(module);
}

OS_EXTERN_C void OsSetProgramPathOverride(const char16_t* path) {
    AcquireSRWLockExclusive(&g_lock);
    g_programOverride = path != nullptr;
    if (path) {
        if (!g_programPath) g_programPath = new std::u16string;
        *g_programPath = path;
    } else {
        delete g_programPath;
        g_programPath = nullptr;
    }
    ReleaseSRWLockExclusive(&g_lock);
}

OS_EXTERN_C uint32_t OsGetFileAttributes(const char16_t* path) {
    if (!path) return OS_INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(W(LoaderPath(path).c_str()));
}
