// Debugger output through OutputDebugStringW (a debugger, or Wine's debug
// channel, shows it) and message boxes through MessageBoxW, unless a hook
// is installed; hooks are process-wide, so a host's hook sees what the
// plug-in and the companions report.
#include "platform/debug.h"
#include "platform/backends/win32/process_slots.h"
#include "platform/backends/win32/wide.h"

using os::win32::SlotLock;
using os::win32::Slots;
using os::win32::W;

OS_EXTERN_C void OsOutputDebugString(const char16_t* text) {
    const char16_t* t = text ? text : u"";
    OsTextHook hook = nullptr;
    void* context = nullptr;
    if (auto* s = Slots()) {
        SlotLock lock(s);
        hook = s->debugHook;
        context = s->debugContext;
    }
    if (hook) {
        hook(context, t);
        return;
    }
    OutputDebugStringW(W(t));
}

OS_EXTERN_C OsTextHook OsSetDebugOutputHook(OsTextHook hook, void* context, void** previousContext) {
    auto* s = Slots();
    if (!s) {
        if (previousContext) *previousContext = nullptr;
        return nullptr;
    }
    SlotLock lock(s);
    OsTextHook previous = s->debugHook;
    if (previousContext) *previousContext = s->debugContext;
    s->debugHook = hook;
    s->debugContext = context;
    return previous;
}

OS_EXTERN_C int32_t OsMessageBox(void* window, const char16_t* text, const char16_t* caption, uint32_t flags) {
    const char16_t* t = text ? text : u"";
    const char16_t* c = caption ? caption : u"Error";
    OsMessageBoxHook hook = nullptr;
    void* context = nullptr;
    if (auto* s = Slots()) {
        SlotLock lock(s);
        hook = s->boxHook;
        context = s->boxContext;
    }
    if (hook) {
        hook(context, t, c, flags);
        return OS_IDOK;
    }
    return MessageBoxW(static_cast<HWND>(window), W(t), W(c), flags);
}

OS_EXTERN_C OsMessageBoxHook OsSetMessageBoxHook(OsMessageBoxHook hook, void* context, void** previousContext) {
    auto* s = Slots();
    if (!s) {
        if (previousContext) *previousContext = nullptr;
        return nullptr;
    }
    SlotLock lock(s);
    OsMessageBoxHook previous = s->boxHook;
    if (previousContext) *previousContext = s->boxContext;
    s->boxHook = hook;
    s->boxContext = context;
    return previous;
}
