// Thread hooks on the real window system. The system calls a hook
// procedure with no word of which hook it is, so each hook takes one slot
// of a fixed table of trampolines; a trampoline guards the platform
// procedure and skips the peeks that leave the message queued (the
// platform's hooks see a message once, as it is removed).
#include <array>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/backends/win32/wm_core.h"
#include "platform/backends/win32/wm_shared.h"
#include "platform/hook.h"

using namespace os::win32;

static_assert(OS_WH_KEYBOARD == WH_KEYBOARD && OS_WH_MOUSE == WH_MOUSE && OS_WH_CALLWNDPROC == WH_CALLWNDPROC &&
                  OS_HC_ACTION == HC_ACTION,
              "hook kinds are the system's");
static_assert(sizeof(OsMouseHookStruct) == sizeof(MOUSEHOOKSTRUCT) &&
                  offsetof(OsMouseHookStruct, pt) == offsetof(MOUSEHOOKSTRUCT, pt) &&
                  offsetof(OsMouseHookStruct, hwnd) == offsetof(MOUSEHOOKSTRUCT, hwnd) &&
                  offsetof(OsMouseHookStruct, hitTest) == offsetof(MOUSEHOOKSTRUCT, wHitTestCode) &&
                  offsetof(OsMouseHookStruct, extraInfo) == offsetof(MOUSEHOOKSTRUCT, dwExtraInfo),
              "OsMouseHookStruct is MOUSEHOOKSTRUCT");
static_assert(sizeof(OsCwpStruct) == sizeof(CWPSTRUCT) &&
                  offsetof(OsCwpStruct, lParam) == offsetof(CWPSTRUCT, lParam) &&
                  offsetof(OsCwpStruct, wParam) == offsetof(CWPSTRUCT, wParam) &&
                  offsetof(OsCwpStruct, message) == offsetof(CWPSTRUCT, message) &&
                  offsetof(OsCwpStruct, hwnd) == offsetof(CWPSTRUCT, hwnd),
              "OsCwpStruct is CWPSTRUCT");

namespace {

// More hooks than a toolkit ever holds at once (menus hold one or two per
// thread).
constexpr size_t kSlots = 64;

struct Slot {
    HHOOK hook = nullptr;
    OsHookProc proc = nullptr;
    int32_t kind = 0;
    DWORD thread = 0;
};

std::mutex g_lock;
std::array<Slot, kSlots> g_slots;

template <size_t I> LRESULT CALLBACK HookTrampoline(int code, WPARAM wParam, LPARAM lParam) {
    HHOOK hook;
    OsHookProc proc;
    int32_t kind;
    {
        std::lock_guard lock(g_lock);
        hook = g_slots[I].hook;
        proc = g_slots[I].proc;
        kind = g_slots[I].kind;
    }
    if (!proc || code < 0 || (code == HC_NOREMOVE && kind != WH_CALLWNDPROC))
        return CallNextHookEx(hook, code, wParam, lParam);
    return WmGuard("hook procedure", LRESULT(0), [&] { return proc(code, wParam, lParam); });
}

template <size_t... I> constexpr std::array<HOOKPROC, sizeof...(I)> Trampolines(std::index_sequence<I...>) {
    return {&HookTrampoline<I>...};
}
constexpr std::array<HOOKPROC, kSlots> kTrampolines = Trampolines(std::make_index_sequence<kSlots>());

} // namespace

namespace os::win32 {

int WmRemoveModuleHooks(HMODULE module) {
    const DWORD thread = GetCurrentThreadId();
    std::vector<HHOOK> going;
    {
        std::lock_guard lock(g_lock);
        for (Slot& s : g_slots)
            if (s.hook && s.thread == thread && WmModuleHolds(module, reinterpret_cast<const void*>(s.proc)))
                going.push_back(s.hook);
    }
    int removed = 0;
    for (HHOOK h : going)
        if (OsUnhookWindowsHookEx(reinterpret_cast<OsHHOOK>(h))) ++removed;
    return removed;
}

} // namespace os::win32

OS_EXTERN_C OsHHOOK OsSetWindowsHookEx(int32_t kind, OsHookProc proc, uint32_t threadId) {
    const DWORD thread = GetCurrentThreadId();
    if (!proc || (kind != WH_MOUSE && kind != WH_KEYBOARD && kind != WH_CALLWNDPROC) ||
        (threadId && threadId != thread)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(g_lock);
    for (size_t i = 0; i < kSlots; ++i) {
        Slot& s = g_slots[i];
        if (s.proc) continue;
        // The slot is taken before the system can call its trampoline.
        s.proc = proc;
        s.kind = kind;
        s.thread = thread;
        s.hook = SetWindowsHookExW(kind, kTrampolines[i], nullptr, thread);
        if (!s.hook) {
            s = Slot();
            return nullptr;
        }
        return reinterpret_cast<OsHHOOK>(s.hook);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

OS_EXTERN_C bool OsUnhookWindowsHookEx(OsHHOOK hook) {
    HHOOK h = reinterpret_cast<HHOOK>(hook);
    {
        std::lock_guard lock(g_lock);
        Slot* found = nullptr;
        for (Slot& s : g_slots)
            if (h && s.hook == h) found = &s;
        if (!found) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        *found = Slot();
    }
    return UnhookWindowsHookEx(h) != FALSE;
}

OS_EXTERN_C OsLRESULT OsCallNextHookEx(OsHHOOK hook, int32_t code, OsWPARAM wParam, OsLPARAM lParam) {
    return CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wParam, lParam);
}
