// The screen cursor table, in process memory on every window system.
// Cursors themselves belong to the window system (headless input.cpp or
// the system's); this table only names them by number, through the public
// calls.
#include <map>
#include <mutex>

#include "platform/cursor_table.h"

namespace {

struct CursorTable {
    std::mutex lock;
    std::map<int32_t, OsHCURSOR> installed;
};

CursorTable& T() {
    static CursorTable* t = new CursorTable; // outlives every static destructor
    return *t;
}

// The system's cursor for a number (the arrow for numbers it has none for).
OsHCURSOR SystemCursor(int32_t number) {
    uint32_t id = OS_IDC_ARROW;
    switch (number) {
    case OS_CR_NONE: return nullptr;
    case OS_CR_CROSS: id = OS_IDC_CROSS; break;
    case OS_CR_IBEAM: id = OS_IDC_IBEAM; break;
    case OS_CR_SIZE:
    case OS_CR_SIZEALL: id = OS_IDC_SIZEALL; break;
    case OS_CR_SIZENESW: id = OS_IDC_SIZENESW; break;
    case OS_CR_SIZENS:
    case OS_CR_HSPLIT: id = OS_IDC_SIZENS; break;
    case OS_CR_SIZENWSE: id = OS_IDC_SIZENWSE; break;
    case OS_CR_SIZEWE:
    case OS_CR_VSPLIT: id = OS_IDC_SIZEWE; break;
    case OS_CR_HOURGLASS:
    case OS_CR_SQLWAIT:
    case OS_CR_APPSTART: id = OS_IDC_WAIT; break;
    case OS_CR_NODROP:
    case OS_CR_NO: id = OS_IDC_NO; break;
    case OS_CR_HANDPOINT: id = OS_IDC_HAND; break;
    default: break;
    }
    return OsLoadCursor(id);
}

bool HeldElsewhere(const CursorTable& t, int32_t number, OsHCURSOR cursor) {
    for (const auto& [n, c] : t.installed)
        if (n != number && c == cursor) return true;
    return false;
}

} // namespace

OS_EXTERN_C bool OsSetScreenCursor(int32_t number, OsHCURSOR cursor) {
    OsCursorInfo info;
    if (cursor && !OsGetCursorInfo(cursor, &info)) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    CursorTable& t = T();
    std::lock_guard lock(t.lock);
    auto it = t.installed.find(number);
    OsHCURSOR old = it == t.installed.end() ? nullptr : it->second;
    if (old == cursor) return true;
    if (cursor)
        t.installed[number] = cursor;
    else if (it != t.installed.end())
        t.installed.erase(it);
    if (old && !HeldElsewhere(t, number, old)) {
        if (OsGetCursor() == old) OsSetCursor(cursor ? cursor : SystemCursor(number));
        OsDestroyCursor(old); // standard cursors refuse, as they should
    }
    return true;
}

OS_EXTERN_C OsHCURSOR OsGetScreenCursor(int32_t number) {
    CursorTable& t = T();
    {
        std::lock_guard lock(t.lock);
        auto it = t.installed.find(number);
        if (it != t.installed.end()) return it->second;
    }
    return SystemCursor(number);
}

OS_EXTERN_C bool OsScreenCursorInstalled(int32_t number) {
    CursorTable& t = T();
    std::lock_guard lock(t.lock);
    return t.installed.count(number) != 0;
}

OS_EXTERN_C void OsResetScreenCursors(void) {
    CursorTable& t = T();
    std::map<int32_t, OsHCURSOR> installed;
    {
        std::lock_guard lock(t.lock);
        installed.swap(t.installed);
    }
    // The settings are the desktop's (a real system refuses to change them).
    OsSetSystemCursorSize(32, 32);
    OsSetCursorShadow(true);
    // A destroyed cursor that was shown gives way to the arrow; one held
    // twice is destroyed once (the second call fails harmlessly).
    for (const auto& [n, c] : installed) OsDestroyCursor(c);
}
