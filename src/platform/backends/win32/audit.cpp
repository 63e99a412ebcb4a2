// The allocation and lock audit on Windows. Each module carries its own
// copy of the C runtime's headers but imports the allocator (msvcrt.dll)
// and the system's locks and waits (kernel32.dll) by name, so the audit
// points those imports of every non-system module at counting entries in
// this module, which then call the real ones. The modules loaded later
// through this module's OsLoadLibrary are patched as they arrive.
//
// What is seen: malloc, calloc, realloc and the aligned allocations (the
// C++ allocator goes through them), critical sections, slim reader/writer
// locks and waits on objects. Not seen: a mutex of the threads library
// taken without contention, which never leaves the module; so locks are
// not announced as audited (OS_AUDIT_LOCKS), though those seen are counted.
// The module that installs the hooks is left alone: its own thread-local
// storage allocates on first use, inside the count.
#include <windows.h>

#include <tlhelp32.h>

#include <cstring>
#include <cwchar>

#include "platform/audit.h"
#include "platform/backends/win32/audit_patch.h"

namespace {

OsAuditNote volatile g_allocation = nullptr;
OsAuditNote volatile g_lock = nullptr;

void NoteAllocation() {
    if (OsAuditNote note = g_allocation) note();
}
void NoteLock() {
    if (OsAuditNote note = g_lock) note();
}

template <typename F> F Real(const char* dll, const char* name) {
    static_assert(sizeof(F) == sizeof(FARPROC));
    F f;
    FARPROC p = GetProcAddress(GetModuleHandleA(dll), name);
    std::memcpy(&f, &p, sizeof f);
    return f;
}

// The counting entries: the real call's signature, a note, the real call.
void* Malloc(size_t n) {
    static auto real = Real<void* (*)(size_t)>("msvcrt.dll", "malloc");
    NoteAllocation();
    return real(n);
}
void* Calloc(size_t n, size_t size) {
    static auto real = Real<void* (*)(size_t, size_t)>("msvcrt.dll", "calloc");
    NoteAllocation();
    return real(n, size);
}
void* Realloc(void* p, size_t n) {
    static auto real = Real<void* (*)(void*, size_t)>("msvcrt.dll", "realloc");
    NoteAllocation();
    return real(p, n);
}
void* AlignedMalloc(size_t n, size_t alignment) {
    static auto real = Real<void* (*)(size_t, size_t)>("msvcrt.dll", "_aligned_malloc");
    NoteAllocation();
    return real(n, alignment);
}
void WINAPI Enter(LPCRITICAL_SECTION cs) {
    static auto real = Real<void(WINAPI*)(LPCRITICAL_SECTION)>("kernel32.dll", "EnterCriticalSection");
    NoteLock();
    real(cs);
}
BOOL WINAPI TryEnter(LPCRITICAL_SECTION cs) {
    static auto real = Real<BOOL(WINAPI*)(LPCRITICAL_SECTION)>("kernel32.dll", "TryEnterCriticalSection");
    NoteLock();
    return real(cs);
}
void WINAPI AcquireExclusive(PSRWLOCK l) {
    static auto real = Real<void(WINAPI*)(PSRWLOCK)>("kernel32.dll", "AcquireSRWLockExclusive");
    NoteLock();
    real(l);
}
void WINAPI AcquireShared(PSRWLOCK l) {
    static auto real = Real<void(WINAPI*)(PSRWLOCK)>("kernel32.dll", "AcquireSRWLockShared");
    NoteLock();
    real(l);
}
DWORD WINAPI Wait(HANDLE h, DWORD ms) {
    static auto real = Real<DWORD(WINAPI*)(HANDLE, DWORD)>("kernel32.dll", "WaitForSingleObject");
    NoteLock();
    return real(h, ms);
}
DWORD WINAPI WaitEx(HANDLE h, DWORD ms, BOOL alertable) {
    static auto real = Real<DWORD(WINAPI*)(HANDLE, DWORD, BOOL)>("kernel32.dll", "WaitForSingleObjectEx");
    NoteLock();
    return real(h, ms, alertable);
}

struct Patch {
    const char* dll; // the importing descriptor's library, any case
    const char* name;
    void* entry;
};
const Patch kPatches[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(Malloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(Calloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(Realloc)},
    {"msvcrt.dll", "_aligned_malloc", reinterpret_cast<void*>(AlignedMalloc)},
    {"kernel32.dll", "EnterCriticalSection", reinterpret_cast<void*>(Enter)},
    {"kernel32.dll", "TryEnterCriticalSection", reinterpret_cast<void*>(TryEnter)},
    {"kernel32.dll", "AcquireSRWLockExclusive", reinterpret_cast<void*>(AcquireExclusive)},
    {"kernel32.dll", "AcquireSRWLockShared", reinterpret_cast<void*>(AcquireShared)},
    {"kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(Wait)},
    {"kernel32.dll", "WaitForSingleObjectEx", reinterpret_cast<void*>(WaitEx)},
};

HMODULE Self() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Self), &self);
    return self;
}

bool InSystemFolder(const wchar_t* path) {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    return n > 0 && n < MAX_PATH && _wcsnicmp(path, windows, n) == 0;
}

void PatchSlot(void** slot, void* entry) {
    DWORD old = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return;
    *slot = entry;
    VirtualProtect(slot, sizeof *slot, old, &old);
}

void PatchModule(BYTE* base) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        const char* dll = reinterpret_cast<const char*>(base + imp->Name);
        if (!imp->OriginalFirstThunk) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Patch& p : kPatches)
                if (_stricmp(dll, p.dll) == 0 && std::strcmp(reinterpret_cast<const char*>(byName->Name), p.name) == 0)
                    PatchSlot(reinterpret_cast<void**>(&slots->u1.Function), p.entry);
        }
    }
}

} // namespace

namespace os::win32 {

void AuditPatchLoadedModules() {
    if (!g_allocation && !g_lock) return;
    const HMODULE self = Self();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    MODULEENTRY32W m{};
    m.dwSize = sizeof m;
    for (BOOL more = Module32FirstW(snapshot, &m); more; more = Module32NextW(snapshot, &m))
        if (m.hModule != self && !InSystemFolder(m.szExePath)) PatchModule(m.modBaseAddr);
    CloseHandle(snapshot);
}

} // namespace os::win32

OS_EXTERN_C uint32_t OsSetAuditHooks(const OsAuditHooks* hooks) {
    g_allocation = hooks ? hooks->allocation : nullptr;
    g_lock = hooks ? hooks->lock : nullptr;
    // Patched once for good: with no hook set, the entries only pass on.
    os::win32::AuditPatchLoadedModules();
    return hooks && hooks->allocation ? uint32_t(OS_AUDIT_ALLOCATIONS) : 0u;
}
OS_EXTERN_C void OsAuditInterposed(uint32_t) {}
OS_EXTERN_C void OsAuditNoteAllocation(void) { NoteAllocation(); }
OS_EXTERN_C void OsAuditNoteLock(void) { NoteLock(); }
