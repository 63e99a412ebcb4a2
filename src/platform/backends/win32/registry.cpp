// Registry calls over the system registry. Keys are opened read-only; the
// write calls serve the host, tests and settings tools.
//
// A "memory store" is a volatile scratch key under the current user's
// Software\Velto\Scratch that the root is redirected to for this process
// (RegOverridePredefKey): tests start from an empty root and never touch
// the real settings. Export files are read through the same parser as on
// the other backends and written into the root's keys.
#include <cstdio>
#include <string>

#include "platform/backends/headless/registry_store.h"
#include "platform/backends/win32/wide.h"
#include "platform/registry.h"

using os::win32::W;

namespace {

constexpr const wchar_t* kScratchParent = L"Software\\Velto\\Scratch";

SRWLOCK g_lock = SRWLOCK_INIT;
// Per root: the scratch key's name under kScratchParent (empty: the real
// root is in use) and a counter that keeps every scratch key fresh.
wchar_t g_scratch[2][64];
unsigned g_scratchCount = 0;

int RootIndex(OsRegRoot root) {
    if (root == OS_HKEY_CURRENT_USER) return 0;
    if (root == OS_HKEY_LOCAL_MACHINE) return 1;
    return -1;
}

HKEY RootKey(int index) { return index == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
const char16_t* RootName(int index) { return index == 0 ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE"; }

bool IsScratch(int index) {
    AcquireSRWLockShared(&g_lock);
    bool scratch = g_scratch[index][0] != 0;
    ReleaseSRWLockShared(&g_lock);
    return scratch;
}

// Under a volatile scratch key every sub-key must be volatile too.
DWORD CreateOptions(int index) { return IsScratch(index) ? REG_OPTION_VOLATILE : 0; }

// Writes an imported tree into the root, keys created as needed.
void WriteTree(int index, const os::headless::RegKey& key, const std::u16string& path) {
    if (!path.empty() || !key.Values().empty()) {
        HKEY h = nullptr;
        if (RegCreateKeyExW(RootKey(index), W(path.c_str()), 0, nullptr, CreateOptions(index), KEY_SET_VALUE, nullptr,
                            &h, nullptr) == ERROR_SUCCESS) {
            for (const auto& v : key.Values())
                RegSetValueExW(h, v.name.empty() ? nullptr : W(v.name.c_str()), 0, v.type, v.data.data(),
                               DWORD(v.data.size()));
            RegCloseKey(h);
        }
    }
    for (const auto& [folded, sub] : key.subkeys)
        WriteTree(index, *sub, path.empty() ? sub->name : path + u"\\" + sub->name);
}

} // namespace

OS_EXTERN_C int32_t OsRegOpenKeyRead(OsRegRoot root, const char16_t* subkey, OsHKey* key) {
    if (!key) return OS_ERROR_INVALID_PARAMETER;
    *key = nullptr;
    int index = RootIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExW(RootKey(index), subkey ? W(subkey) : nullptr, 0, KEY_READ, &h);
    if (rc == ERROR_SUCCESS) *key = reinterpret_cast<OsHKey>(h);
    return rc;
}

OS_EXTERN_C int32_t OsRegCloseKey(OsHKey key) {
    if (!key) return OS_ERROR_INVALID_HANDLE;
    return RegCloseKey(reinterpret_cast<HKEY>(key));
}

OS_EXTERN_C int32_t OsRegQueryValue(OsHKey key, const char16_t* name, uint32_t* type, void* data, uint32_t* size) {
    if (!key) return OS_ERROR_INVALID_HANDLE;
    DWORD t = 0;
    DWORD s = size ? *size : 0;
    LONG rc = RegQueryValueExW(reinterpret_cast<HKEY>(key), name ? W(name) : nullptr, nullptr, &t,
                               static_cast<BYTE*>(data), size ? &s : nullptr);
    if (type) *type = t;
    if (size) *size = s;
    return rc;
}

OS_EXTERN_C int32_t OsRegEnumValue(OsHKey key, uint32_t index, char16_t* name, uint32_t* nameChars, uint32_t* type,
                                   void* data, uint32_t* size) {
    if (!key || !nameChars) return OS_ERROR_INVALID_PARAMETER;
    DWORD chars = *nameChars;
    DWORD t = 0;
    DWORD s = size ? *size : 0;
    LONG rc = RegEnumValueW(reinterpret_cast<HKEY>(key), index, W(name), &chars, nullptr, &t, static_cast<BYTE*>(data),
                            size ? &s : nullptr);
    // The system counts the name without its terminator on return.
    *nameChars = chars;
    if (type) *type = t;
    if (size) *size = s;
    return rc;
}

OS_EXTERN_C int32_t OsRegSetValue(OsRegRoot root, const char16_t* subkey, const char16_t* name, uint32_t type,
                                  const void* data, uint32_t size) {
    int index = RootIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    HKEY h = nullptr;
    LONG rc = RegCreateKeyExW(RootKey(index), subkey ? W(subkey) : L"", 0, nullptr, CreateOptions(index), KEY_SET_VALUE,
                              nullptr, &h, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExW(h, name && *name ? W(name) : nullptr, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(h);
    return rc;
}

OS_EXTERN_C int32_t OsRegDeleteValue(OsRegRoot root, const char16_t* subkey, const char16_t* name) {
    int index = RootIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExW(RootKey(index), subkey ? W(subkey) : nullptr, 0, KEY_SET_VALUE, &h);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegDeleteValueW(h, name && *name ? W(name) : nullptr);
    RegCloseKey(h);
    return rc;
}

OS_EXTERN_C int32_t OsRegFlush(OsRegRoot root) {
    int index = RootIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    return RegFlushKey(RootKey(index));
}

OS_EXTERN_C void OsRegUseMemoryStore(OsRegRoot root) {
    int index = RootIndex(root);
    if (index < 0) return;
    AcquireSRWLockExclusive(&g_lock);
    // Back to the real root, drop the old scratch key, then redirect the
    // root to a new, empty one. The parent is opened once, before any
    // redirection, so that both roots' scratch keys sit under the real
    // current user whatever is redirected now.
    RegOverridePredefKey(RootKey(index), nullptr);
    static HKEY parent = [] {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kScratchParent, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            h = nullptr;
        return h;
    }();
    if (parent) {
        if (g_scratch[index][0]) RegDeleteTreeW(parent, g_scratch[index]);
        std::swprintf(g_scratch[index], 64, L"%lu-%d-%u", GetCurrentProcessId(), index, ++g_scratchCount);
        // A process that ended before with the same id may have left a key
        // of this name: a new store starts empty.
        RegDeleteTreeW(parent, g_scratch[index]);
        HKEY scratch = nullptr;
        if (RegCreateKeyExW(parent, g_scratch[index], 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &scratch, nullptr) == ERROR_SUCCESS) {
            RegOverridePredefKey(RootKey(index), scratch);
            RegCloseKey(scratch);
        } else {
            g_scratch[index][0] = 0;
        }
    } else {
        g_scratch[index][0] = 0;
    }
    bool redirected = g_scratch[index][0] != 0;
    ReleaseSRWLockExclusive(&g_lock);
    if (!redirected) OutputDebugStringW(L"velto-os: no scratch registry key; the real root stays in use");
}

OS_EXTERN_C int32_t OsRegImportText(OsRegRoot root, const char* text, size_t length, const char* origin) {
    int index = RootIndex(root);
    if (index < 0 || (!text && length)) return -1;
    os::headless::RegKey tree;
    auto result =
        os::headless::ImportRegText(tree, RootName(index), std::string_view(text ? text : "", length), origin);
    WriteTree(index, tree, u"");
    return result.malformed;
}

OS_EXTERN_C int32_t OsRegLoadFile(OsRegRoot root, const char* path) {
    if (RootIndex(root) < 0 || !path) return -1;
    OsRegUseMemoryStore(root);
    std::string text;
    if (!os::headless::ReadRegFile(path, text)) return 0;
    return OsRegImportText(root, text.data(), text.size(), path);
}
