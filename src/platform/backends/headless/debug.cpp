// Debugger output and message boxes, written to stderr unless hooked.
#include <cstdio>
#include <mutex>

#include "platform/debug.h"
#include "platform/utf.h"

namespace {
std::mutex g_lock;
OsTextHook g_debugHook = nullptr;
void* g_debugContext = nullptr;
OsMessageBoxHook g_boxHook = nullptr;
void* g_boxContext = nullptr;
} // namespace

OS_EXTERN_C void OsOutputDebugString(const char16_t* text) {
    const char16_t* t = text ? text : u"";
    OsTextHook hook;
    void* context;
    {
        std::lock_guard lock(g_lock);
        hook = g_debugHook;
        context = g_debugContext;
    }
    if (hook) {
        hook(context, t);
        return;
    }
    std::string line = "[debug] " + os::ToUtf8(t) + "\n";
    std::fputs(line.c_str(), stderr);
}

OS_EXTERN_C OsTextHook OsSetDebugOutputHook(OsTextHook hook, void* context, void** previousContext) {
    std::lock_guard lock(g_lock);
    OsTextHook previous = g_debugHook;
    if (previousContext) *previousContext = g_debugContext;
    g_debugHook = hook;
    g_debugContext = context;
    return previous;
}

OS_EXTERN_C int32_t OsMessageBox(void* window, const char16_t* text, const char16_t* caption, uint32_t flags) {
    const char16_t* t = text ? text : u"";
    const char16_t* c = caption ? caption : u"Error";
    OsMessageBoxHook hook;
    void* context;
    {
        std::lock_guard lock(g_lock);
        hook = g_boxHook;
        context = g_boxContext;
    }
    if (hook) {
        hook(context, t, c, flags);
        return OS_IDOK;
    }
    std::string line = "[message box] " + os::ToUtf8(c) + ": " + os::ToUtf8(t) + "\n";
    std::fputs(line.c_str(), stderr);
    return OS_IDOK;
}

OS_EXTERN_C OsMessageBoxHook OsSetMessageBoxHook(OsMessageBoxHook hook, void* context, void** previousContext) {
    std::lock_guard lock(g_lock);
    OsMessageBoxHook previous = g_boxHook;
    if (previousContext) *previousContext = g_boxContext;
    g_boxHook = hook;
    g_boxContext = context;
    return previous;
}
