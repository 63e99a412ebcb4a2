// Windows and classes on the real window system. Every window of a class
// registered here runs through one trampoline: it finds the platform
// procedure (window extra bytes: slot 0 the OsWndProc, slot 1 this module's
// tag), translates the messages whose parameters carry system handles or
// structures of another layout, keeps the system's original parameters for
// OsDefWindowProc, and catches what the procedure throws (an exception
// unwinding through user32 ends the process).
#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backends/win32/wide.h"
#include "platform/backends/win32/wm_core.h"
#include "platform/backends/win32/wm_shared.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/window.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

using namespace os::win32;

static_assert(sizeof(OsWindowPos) == sizeof(WINDOWPOS) && offsetof(OsWindowPos, x) == offsetof(WINDOWPOS, x) &&
                  offsetof(OsWindowPos, flags) == offsetof(WINDOWPOS, flags),
              "WM_WINDOWPOSCHANGING passes WINDOWPOS as it is");
static_assert(sizeof(OsMinMaxInfo) == sizeof(MINMAXINFO) &&
                  offsetof(OsMinMaxInfo, ptMaxTrackSize) == offsetof(MINMAXINFO, ptMaxTrackSize),
              "WM_GETMINMAXINFO passes MINMAXINFO as it is");
static_assert(sizeof(OsWindowPlacement) == sizeof(WINDOWPLACEMENT) &&
                  offsetof(OsWindowPlacement, showCmd) == offsetof(WINDOWPLACEMENT, showCmd) &&
                  offsetof(OsWindowPlacement, ptMaxPosition) == offsetof(WINDOWPLACEMENT, ptMaxPosition) &&
                  offsetof(OsWindowPlacement, rcNormalPosition) == offsetof(WINDOWPLACEMENT, rcNormalPosition),
              "OsWindowPlacement is WINDOWPLACEMENT");
static_assert(sizeof(OsRect) == sizeof(RECT) && offsetof(OsRect, bottom) == offsetof(RECT, bottom), "OsRect is RECT");
static_assert(sizeof(OsPoint) == sizeof(POINT) && offsetof(OsPoint, y) == offsetof(POINT, y), "OsPoint is POINT");
static_assert(OS_GWLP_WNDPROC == GWLP_WNDPROC && OS_GWLP_USERDATA == GWLP_USERDATA && OS_GWL_STYLE == GWL_STYLE &&
                  OS_GWL_EXSTYLE == GWL_EXSTYLE && OS_GWLP_ID == GWLP_ID,
              "window long indices are the system's");
static_assert(OS_WS_CHILD == WS_CHILD && OS_WS_POPUP == WS_POPUP && OS_WS_VISIBLE == WS_VISIBLE &&
                  OS_WS_CLIPCHILDREN == WS_CLIPCHILDREN && OS_WS_EX_LAYERED == WS_EX_LAYERED &&
                  OS_CS_DBLCLKS == CS_DBLCLKS && OS_SWP_NOCOPYBITS == SWP_NOCOPYBITS && OS_SW_RESTORE == SW_RESTORE &&
                  OS_GW_CHILD == GW_CHILD && OS_GA_ROOT == GA_ROOT,
              "styles and commands are the system's");

namespace {

// Window extra bytes of every class registered here.
constexpr int kProcSlot = 0;
constexpr int kTagSlot = int(sizeof(LONG_PTR));
constexpr int kExtraBytes = 2 * int(sizeof(LONG_PTR));

LRESULT CALLBACK Trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR Tag() { return reinterpret_cast<LONG_PTR>(WmThisModule()); }

struct Class {
    OsWndClass info;
    std::u16string name;
    ATOM atom = 0;
    HBRUSH brush = nullptr;
};

std::u16string Lower(const char16_t* s) {
    std::u16string out;
    for (; s && *s; ++s) out += char16_t(towlower(wchar_t(*s)));
    return out;
}

struct Registry {
    std::mutex lock;
    std::map<std::u16string, Class> classes; // by lower-case name
    // Foreign windows whose procedure was replaced with a platform one
    // through OsSetWindowLongPtr: the trampoline runs it.
    std::unordered_map<HWND, OsWndProc> subclassed;
};
Registry& R() {
    static auto* r = new Registry(); // outlives static destructors
    return *r;
}

// The message a procedure of this thread is handling, as the system gave
// it and as the procedure sees it.
struct Current {
    HWND window;
    UINT message;
    WPARAM realW;
    LPARAM realL;
    OsWPARAM w;
    OsLPARAM l;
    Current* outer;
};
thread_local Current* t_current = nullptr;

const Current* Matching(HWND window, UINT message, OsWPARAM w, OsLPARAM l) {
    for (const Current* c = t_current; c; c = c->outer)
        if (c->window == window && c->message == message && c->w == w && c->l == l) return c;
    return nullptr;
}

bool OurWindow(HWND window) {
    return GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Trampoline) &&
           GetWindowLongPtrW(window, kTagSlot) == Tag();
}

// The platform procedure of a window the trampoline runs for; fills the
// extra bytes at the window's first message.
OsWndProc ProcOf(HWND window) {
    if (ULONG_PTR(GetClassLongPtrW(window, GCLP_HMODULE)) == reinterpret_cast<ULONG_PTR>(WmThisModule()) &&
        GetClassLongW(window, GCL_CBWNDEXTRA) >= DWORD(kExtraBytes)) {
        if (GetWindowLongPtrW(window, kTagSlot) == Tag())
            return reinterpret_cast<OsWndProc>(GetWindowLongPtrW(window, kProcSlot));
        const ATOM atom = ATOM(GetClassLongW(window, GCW_ATOM));
        OsWndProc proc = nullptr;
        {
            std::lock_guard lock(R().lock);
            for (auto& [key, c] : R().classes)
                if (c.atom == atom) proc = c.info.proc;
        }
        if (proc) {
            SetWindowLongPtrW(window, kProcSlot, reinterpret_cast<LONG_PTR>(proc));
            SetWindowLongPtrW(window, kTagSlot, Tag());
            return proc;
        }
    }
    std::lock_guard lock(R().lock);
    auto it = R().subclassed.find(window);
    return it == R().subclassed.end() ? nullptr : it->second;
}

OsCreateStruct Translate(const CREATESTRUCTW& cs) {
    return OsCreateStruct{cs.lpCreateParams,
                          FromHwnd(cs.hwndParent),
                          cs.cy,
                          cs.cx,
                          cs.y,
                          cs.x,
                          uint32_t(cs.style),
                          U(cs.lpszName),
                          IS_INTRESOURCE(cs.lpszClass) ? nullptr : U(cs.lpszClass),
                          cs.dwExStyle};
}

// The window's rectangle in its parent's client coordinates (the screen
// for a top-level window) into what SWP_NOMOVE / SWP_NOSIZE keep.
void FillUnchangedPlace(HWND window, WINDOWPOS& pos) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    HWND parent = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) ? GetAncestor(window, GA_PARENT) : nullptr;
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if (pos.flags & SWP_NOMOVE) {
        pos.x = r.left;
        pos.y = r.top;
    }
    if (pos.flags & SWP_NOSIZE) {
        pos.cx = r.right - r.left;
        pos.cy = r.bottom - r.top;
    }
}

// The maximised position a window was given, kept with it: the system may
// answer -1,-1 instead for a window that is not maximised (Wine always
// does) or move a child's, and callers read back what they stored.
constexpr const wchar_t* kMaxSet = L"VeltoMaxPositionSet";
constexpr const wchar_t* kMaxX = L"VeltoMaxPositionX";
constexpr const wchar_t* kMaxY = L"VeltoMaxPositionY";

LRESULT CALLBACK Trampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const OsWndProc proc = ProcOf(window);
    if (!proc) return DefWindowProcW(window, message, wParam, lParam);
    Current current{window, message, wParam, lParam, wParam, lParam, t_current};
    OsCreateStruct create;
    OsHDC wrapped = nullptr;
    OsHRGN region = nullptr;
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE:
        if (lParam) {
            create = Translate(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
            current.l = reinterpret_cast<OsLPARAM>(&create);
        }
        break;
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
    case WM_PRINT:
        wrapped = WmWrapDC(reinterpret_cast<HDC>(wParam));
        current.w = reinterpret_cast<OsWPARAM>(wrapped);
        break;
    case WM_WINDOWPOSCHANGING:
        // The platform's record holds the window's place for what does not
        // change, where the system leaves whatever the caller passed (a
        // handler that moves a window from what it reads must not take
        // those for a place). The system ignores them under the flags.
        if (auto* pos = reinterpret_cast<WINDOWPOS*>(lParam); pos && (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)))
            FillUnchangedPlace(window, *pos);
        break;
    case WM_NCPAINT:
        // 1 means the whole frame; anything else is a system region in
        // screen coordinates.
        if (wParam > 1) {
            region = OsCreateRectRgn(0, 0, 0, 0);
            if (region && WmCopyFromHrgn(reinterpret_cast<HRGN>(wParam), region))
                current.w = reinterpret_cast<OsWPARAM>(region);
            else
                current.w = 1;
        }
        break;
    default: break;
    }
    t_current = &current;
    const LRESULT result =
        WmGuard("window procedure", LRESULT(0), [&] { return proc(FromHwnd(window), message, current.w, current.l); });
    t_current = current.outer;
    if (wrapped) WmUnwrapDC(wrapped);
    if (region) OsDeleteRgn(region);
    if (message == WM_NCDESTROY) {
        WmForgetWindowInput(window);
        for (const wchar_t* name : {kMaxSet, kMaxX, kMaxY}) RemovePropW(window, name);
        std::lock_guard lock(R().lock);
        R().subclassed.erase(window);
    }
    return result;
}

bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

// The system answers a bad window with its own code; the platform names
// the generic one.
template <class T> T Checked(T result) {
    if (!result && GetLastError() == ERROR_INVALID_WINDOW_HANDLE) SetLastError(ERROR_INVALID_HANDLE);
    return result;
}

bool ValidWindow(OsHWND window) {
    if (window && IsWindow(ToHwnd(window))) return true;
    return Fail(ERROR_INVALID_HANDLE);
}

} // namespace

namespace os::win32 {

HINSTANCE WmThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

bool WmModuleHolds(HMODULE module, const void* address) {
    if (!module || !address) return false;
    // Addresses as numbers: the headers lie past the one object the
    // linker's __ImageBase names.
    const uintptr_t base = reinterpret_cast<uintptr_t>(module);
    const LONG headers = reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew;
    const DWORD size = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + uintptr_t(headers))->OptionalHeader.SizeOfImage;
    const uintptr_t p = reinterpret_cast<uintptr_t>(address);
    return p >= base && p - base < size;
}

HMODULE WmModuleOf(const void* address) {
    HMODULE module = nullptr;
    if (!address ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return nullptr;
    return module;
}

} // namespace os::win32

OS_EXTERN_C uint16_t OsRegisterClass(const OsWndClass* wc) {
    if (!wc || !wc->proc || !wc->className || !*wc->className) return uint16_t(Fail(ERROR_INVALID_PARAMETER));
    const std::u16string key = Lower(wc->className);
    std::lock_guard lock(R().lock);
    if (R().classes.count(key)) return uint16_t(Fail(ERROR_CLASS_ALREADY_EXISTS));
    Class c;
    c.info = *wc;
    c.name = wc->className;
    c.brush = wc->hasBackground ? CreateSolidBrush(wc->background) : nullptr;
    WNDCLASSEXW sys = {};
    sys.cbSize = sizeof sys;
    sys.style = wc->style;
    sys.lpfnWndProc = &Trampoline;
    sys.cbWndExtra = kExtraBytes;
    sys.hInstance = WmThisModule();
    sys.hCursor = reinterpret_cast<HCURSOR>(wc->cursor);
    sys.hbrBackground = c.brush;
    sys.lpszClassName = W(c.name.c_str());
    c.atom = RegisterClassExW(&sys);
    if (!c.atom) {
        if (c.brush) DeleteObject(c.brush);
        return 0;
    }
    auto& stored = R().classes.emplace(key, std::move(c)).first->second;
    stored.info.className = stored.name.c_str();
    return stored.atom;
}

OS_EXTERN_C bool OsUnregisterClass(const char16_t* className) {
    if (!className) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(R().lock);
    auto it = R().classes.find(Lower(className));
    if (it == R().classes.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    if (!UnregisterClassW(W(it->second.name.c_str()), WmThisModule())) return false;
    if (it->second.brush) DeleteObject(it->second.brush);
    R().classes.erase(it);
    return true;
}

OS_EXTERN_C bool OsGetClassInfo(const char16_t* className, OsWndClass* wc) {
    if (!className || !wc) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(R().lock);
    auto it = R().classes.find(Lower(className));
    if (it == R().classes.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    *wc = it->second.info;
    return true;
}

OS_EXTERN_C OsHWND OsCreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* name, uint32_t style,
                                    int32_t x, int32_t y, int32_t width, int32_t height, OsHWND parent,
                                    void* createParams) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A top-level window that takes no activation is shown without it, as
    // on every window system of the platform (the system's own showing of
    // a new visible window would activate it).
    const bool showInactive = (exStyle & WS_EX_NOACTIVATE) && !(style & WS_CHILD) && (style & WS_VISIBLE);
    HWND made = CreateWindowExW(exStyle, W(className), W(name), showInactive ? style & ~WS_VISIBLE : style, x, y, width,
                                height, ToHwnd(parent), nullptr, WmThisModule(), createParams);
    if (made && showInactive && IsWindow(made)) ShowWindow(made, SW_SHOWNA);
    // A new child goes on top of its siblings, as every window system of
    // the platform does (the system puts it at the bottom), so that a
    // later control covers an earlier one on both.
    if (made && (style & WS_CHILD) && GetWindow(made, GW_HWNDPREV))
        SetWindowPos(made, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return Checked(FromHwnd(made && IsWindow(made) ? made : nullptr));
}

OS_EXTERN_C bool OsDestroyWindow(OsHWND window) { return Checked(DestroyWindow(ToHwnd(window)) != FALSE); }
OS_EXTERN_C bool OsIsWindow(OsHWND window) { return window && IsWindow(ToHwnd(window)); }

OS_EXTERN_C OsLRESULT OsDefWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    HWND h = ToHwnd(window);
    if (message == WM_SETCURSOR) {
        // A parent decides first; then the client area shows the cursor
        // OsSetWindowCursor gave the window, else the class cursor.
        const bool child = (GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD) != 0;
        HWND parent = child ? GetParent(h) : nullptr;
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR cursor = WmWindowCursor(h);
            if (!cursor && parent) cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(h, GCLP_HCURSOR));
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
            if (parent) return FALSE;
        }
    }
    // Documented to climb to the parent as the vertical wheel does (Wine's
    // default leaves the horizontal one where it is).
    if (message == WM_MOUSEHWHEEL && (GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) {
        if (HWND parent = GetParent(h)) return SendMessageW(parent, message, wParam, lParam);
        return 0;
    }
    // The message being handled: the system's own parameters go back to it.
    if (const Current* c = Matching(h, message, wParam, lParam)) return DefWindowProcW(h, message, c->realW, c->realL);
    switch (message) {
    case WM_NCCREATE: {
        // Made up by a caller: what the default would do with the name.
        auto* cs = reinterpret_cast<const OsCreateStruct*>(lParam);
        if (cs && cs->name) SetWindowTextW(h, W(cs->name));
        return TRUE;
    }
    case WM_CREATE: return 0;
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
    case WM_PRINT:
        // An in-process context the system cannot draw into: the class
        // background, as the default erase would fill it.
        if (message == WM_ERASEBKGND && wParam) {
            OsWndClass wc;
            wchar_t name[256];
            if (GetClassNameW(h, name, 256) && OsGetClassInfo(U(name), &wc) && wc.hasBackground) {
                OsRect box;
                auto dc = reinterpret_cast<OsHDC>(wParam);
                if (OsGetClipBox(dc, &box)) return OsFillSolidRect(dc, &box, wc.background) ? 1 : 0;
            }
        }
        return 0;
    case WM_NCPAINT:
        if (wParam > 1) return DefWindowProcW(h, message, 1, lParam);
        break;
    default: break;
    }
    return DefWindowProcW(h, message, wParam, lParam);
}

OS_EXTERN_C OsLRESULT OsCallWindowProc(OsWndProc proc, OsHWND window, uint32_t message, OsWPARAM wParam,
                                       OsLPARAM lParam) {
    if (!proc) return 0;
    const void* address = reinterpret_cast<const void*>(proc);
    if (!WmModuleHolds(WmThisModule(), address)) {
        // Another module's procedure (what GWLP_WNDPROC answered for its
        // window): the system calls it, with the parameters it gave.
        HWND h = ToHwnd(window);
        if (const Current* c = Matching(h, message, wParam, lParam))
            return CallWindowProcW(reinterpret_cast<WNDPROC>(proc), h, message, c->realW, c->realL);
        return CallWindowProcW(reinterpret_cast<WNDPROC>(proc), h, message, wParam, lParam);
    }
    return WmGuard("window procedure", OsLRESULT(0), [&] { return proc(window, message, wParam, lParam); });
}

OS_EXTERN_C intptr_t OsGetWindowLongPtr(OsHWND window, int32_t index) {
    HWND h = ToHwnd(window);
    if (index == GWLP_WNDPROC) {
        if (!ValidWindow(window)) return 0;
        if (OurWindow(h)) return GetWindowLongPtrW(h, kProcSlot);
        if (GetWindowLongPtrW(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Trampoline)) {
            std::lock_guard lock(R().lock);
            auto it = R().subclassed.find(h);
            if (it != R().subclassed.end()) return reinterpret_cast<intptr_t>(it->second);
        }
    }
    SetLastError(0);
    return Checked(GetWindowLongPtrW(h, index));
}

OS_EXTERN_C intptr_t OsSetWindowLongPtr(OsHWND window, int32_t index, intptr_t value) {
    HWND h = ToHwnd(window);
    if (index == GWLP_WNDPROC) {
        if (!ValidWindow(window)) return 0;
        if (!value) return Fail(ERROR_INVALID_PARAMETER);
        if (OurWindow(h)) return SetWindowLongPtrW(h, kProcSlot, value);
        std::lock_guard lock(R().lock);
        if (GetWindowLongPtrW(h, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Trampoline)) {
            auto it = R().subclassed.find(h);
            if (it != R().subclassed.end()) {
                intptr_t old = reinterpret_cast<intptr_t>(it->second);
                it->second = reinterpret_cast<OsWndProc>(value);
                return old;
            }
        }
        // Another module's window: the trampoline runs the new procedure
        // and OsCallWindowProc hands the old one back to the system.
        R().subclassed[h] = reinterpret_cast<OsWndProc>(value);
        return SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Trampoline));
    }
    SetLastError(0);
    return Checked(SetWindowLongPtrW(h, index, value));
}

OS_EXTERN_C bool OsShowWindow(OsHWND window, int32_t command) {
    if (!ValidWindow(window)) return false;
    HWND w = ToHwnd(window);
    // Showing never activates a top-level window that takes no activation.
    if ((GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && !(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) {
        if (command == SW_SHOW) command = SW_SHOWNA;
        if (command == SW_SHOWNORMAL || command == SW_RESTORE) command = SW_SHOWNOACTIVATE;
    }
    return ShowWindow(w, command) != FALSE;
}
OS_EXTERN_C bool OsIsWindowVisible(OsHWND window) { return IsWindowVisible(ToHwnd(window)) != FALSE; }
OS_EXTERN_C bool OsIsIconic(OsHWND window) { return IsIconic(ToHwnd(window)) != FALSE; }
OS_EXTERN_C bool OsIsZoomed(OsHWND window) { return IsZoomed(ToHwnd(window)) != FALSE; }

OS_EXTERN_C bool OsSetWindowPos(OsHWND window, OsHWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t flags) {
    return Checked(SetWindowPos(ToHwnd(window), ToHwnd(insertAfter), x, y, width, height, flags) != FALSE);
}

OS_EXTERN_C bool OsMoveWindow(OsHWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    return Checked(MoveWindow(ToHwnd(window), x, y, width, height, repaint) != FALSE);
}

OS_EXTERN_C bool OsGetWindowPlacement(OsHWND window, OsWindowPlacement* placement) {
    if (!placement || placement->length != sizeof(OsWindowPlacement)) return Fail(ERROR_INVALID_PARAMETER);
    HWND h = ToHwnd(window);
    if (!Checked(GetWindowPlacement(h, reinterpret_cast<WINDOWPLACEMENT*>(placement)) != FALSE)) return false;
    if (GetPropW(h, kMaxSet)) {
        placement->ptMaxPosition.x = int32_t(reinterpret_cast<intptr_t>(GetPropW(h, kMaxX)));
        placement->ptMaxPosition.y = int32_t(reinterpret_cast<intptr_t>(GetPropW(h, kMaxY)));
    }
    return true;
}

OS_EXTERN_C bool OsSetWindowPlacement(OsHWND window, const OsWindowPlacement* placement) {
    if (!placement || placement->length != sizeof(OsWindowPlacement)) return Fail(ERROR_INVALID_PARAMETER);
    HWND h = ToHwnd(window);
    // Only the maximised position is taken: the rest stays as it is (a
    // hidden window stays hidden).
    WINDOWPLACEMENT now = {};
    now.length = sizeof now;
    if (!Checked(GetWindowPlacement(h, &now))) return false;
    now.ptMaxPosition = POINT{placement->ptMaxPosition.x, placement->ptMaxPosition.y};
    now.flags = 0;
    if (!IsWindowVisible(h)) now.showCmd = SW_HIDE;
    if (!SetWindowPlacement(h, &now)) return false;
    SetPropW(h, kMaxX, reinterpret_cast<HANDLE>(intptr_t(placement->ptMaxPosition.x)));
    SetPropW(h, kMaxY, reinterpret_cast<HANDLE>(intptr_t(placement->ptMaxPosition.y)));
    SetPropW(h, kMaxSet, reinterpret_cast<HANDLE>(intptr_t(1)));
    return true;
}

namespace {
// Batches a failed entry spoiled: the system may free one then (Windows
// does, Wine does not), so ending it moves nothing and fails.
std::mutex g_spoiledLock;
std::vector<HDWP>& Spoiled() {
    static auto* v = new std::vector<HDWP>();
    return *v;
}
} // namespace

OS_EXTERN_C OsHDWP OsBeginDeferWindowPos(int32_t expected) {
    if (expected < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<OsHDWP>(BeginDeferWindowPos(expected));
}

OS_EXTERN_C OsHDWP OsDeferWindowPos(OsHDWP batch, OsHWND window, OsHWND insertAfter, int32_t x, int32_t y,
                                    int32_t width, int32_t height, uint32_t flags) {
    HDWP b = reinterpret_cast<HDWP>(batch);
    HDWP next = (window && IsWindow(ToHwnd(window)))
                    ? DeferWindowPos(b, ToHwnd(window), ToHwnd(insertAfter), x, y, width, height, flags)
                    : nullptr;
    if (!next) {
        if (b) {
            std::lock_guard lock(g_spoiledLock);
            Spoiled().push_back(b);
        }
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return reinterpret_cast<OsHDWP>(next);
}

OS_EXTERN_C bool OsEndDeferWindowPos(OsHDWP batch) {
    HDWP b = reinterpret_cast<HDWP>(batch);
    {
        std::lock_guard lock(g_spoiledLock);
        auto it = std::find(Spoiled().begin(), Spoiled().end(), b);
        if (it != Spoiled().end()) {
            Spoiled().erase(it);
            return Fail(ERROR_INVALID_HANDLE);
        }
    }
    return Checked(EndDeferWindowPos(b) != FALSE);
}

OS_EXTERN_C bool OsGetWindowRect(OsHWND window, OsRect* rect) {
    if (!rect) return Fail(ERROR_INVALID_PARAMETER);
    return Checked(GetWindowRect(ToHwnd(window), reinterpret_cast<RECT*>(rect)) != FALSE);
}

OS_EXTERN_C bool OsGetClientRect(OsHWND window, OsRect* rect) {
    if (!rect) return Fail(ERROR_INVALID_PARAMETER);
    return Checked(GetClientRect(ToHwnd(window), reinterpret_cast<RECT*>(rect)) != FALSE);
}

OS_EXTERN_C bool OsClientToScreen(OsHWND window, OsPoint* point) {
    if (!point) return Fail(ERROR_INVALID_PARAMETER);
    return Checked(ClientToScreen(ToHwnd(window), reinterpret_cast<POINT*>(point)) != FALSE);
}

OS_EXTERN_C bool OsScreenToClient(OsHWND window, OsPoint* point) {
    if (!point) return Fail(ERROR_INVALID_PARAMETER);
    return Checked(ScreenToClient(ToHwnd(window), reinterpret_cast<POINT*>(point)) != FALSE);
}

OS_EXTERN_C bool OsMapWindowPoints(OsHWND from, OsHWND to, OsPoint* points, uint32_t count) {
    // The system answers 0 both for a failure and for no offset: the
    // handles are checked first.
    if ((from && !ValidWindow(from)) || (to && !ValidWindow(to))) return false;
    if (count && !points) return Fail(ERROR_INVALID_PARAMETER);
    MapWindowPoints(ToHwnd(from), ToHwnd(to), reinterpret_cast<POINT*>(points), count);
    return true;
}

OS_EXTERN_C OsHWND OsGetParent(OsHWND window) { return Checked(FromHwnd(GetParent(ToHwnd(window)))); }

OS_EXTERN_C OsHWND OsSetParent(OsHWND window, OsHWND newParent) {
    return Checked(FromHwnd(SetParent(ToHwnd(window), ToHwnd(newParent))));
}

OS_EXTERN_C OsHWND OsGetWindow(OsHWND window, uint32_t relation) {
    return Checked(FromHwnd(GetWindow(ToHwnd(window), relation)));
}

OS_EXTERN_C OsHWND OsGetAncestor(OsHWND window, uint32_t relation) {
    return Checked(FromHwnd(GetAncestor(ToHwnd(window), relation)));
}

OS_EXTERN_C bool OsIsChild(OsHWND parent, OsHWND window) { return IsChild(ToHwnd(parent), ToHwnd(window)) != FALSE; }

OS_EXTERN_C bool OsEnableWindow(OsHWND window, bool enable) {
    if (!ValidWindow(window)) return false;
    return EnableWindow(ToHwnd(window), enable) != FALSE;
}

OS_EXTERN_C bool OsIsWindowEnabled(OsHWND window) { return IsWindowEnabled(ToHwnd(window)) != FALSE; }

OS_EXTERN_C bool OsSetWindowText(OsHWND window, const char16_t* text) {
    return Checked(SetWindowTextW(ToHwnd(window), W(text ? text : u"")) != FALSE);
}

OS_EXTERN_C int32_t OsGetWindowText(OsHWND window, char16_t* buffer, int32_t chars) {
    if (!buffer || chars <= 0) return 0;
    buffer[0] = 0;
    return GetWindowTextW(ToHwnd(window), W(buffer), chars);
}

OS_EXTERN_C OsHWND OsWindowFromPoint(OsPoint screen) {
    // The system's answer skips disabled windows; the platform's descends
    // into enabled and disabled children alike.
    HWND top = WindowFromPoint(POINT{screen.x, screen.y});
    // Nothing of anyone's is there: the desktop itself is no answer.
    if (!top || top == GetDesktopWindow()) return nullptr;
    HWND at = GetAncestor(top, GA_ROOT);
    if (!at) at = top;
    for (;;) {
        POINT p{screen.x, screen.y};
        ScreenToClient(at, &p);
        HWND child = ChildWindowFromPointEx(at, p, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == at) return FromHwnd(at);
        at = child;
    }
}

OS_EXTERN_C uint32_t OsGetWindowThreadId(OsHWND window) {
    return Checked(uint32_t(GetWindowThreadProcessId(ToHwnd(window), nullptr)));
}

OS_EXTERN_C OsHWND OsGetDesktopWindow(void) { return FromHwnd(GetDesktopWindow()); }

namespace {

struct ThreadWindows {
    std::vector<HWND> all;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
    reinterpret_cast<ThreadWindows*>(context)->all.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectTop(HWND window, LPARAM context) {
    reinterpret_cast<ThreadWindows*>(context)->all.push_back(window);
    EnumChildWindows(window, &CollectChild, context);
    return TRUE;
}

// Every window of the calling thread: top-level, message-only and their
// descendants.
std::vector<HWND> WindowsOfThisThread() {
    ThreadWindows found;
    const DWORD thread = GetCurrentThreadId();
    EnumThreadWindows(thread, &CollectTop, reinterpret_cast<LPARAM>(&found));
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
        if (GetWindowThreadProcessId(w, nullptr) == thread) CollectTop(w, reinterpret_cast<LPARAM>(&found));
    std::sort(found.all.begin(), found.all.end());
    found.all.erase(std::unique(found.all.begin(), found.all.end()), found.all.end());
    return found.all;
}

// Whether a procedure of module runs for window: the platform one behind
// the trampoline, the one of a window of our class (even when another
// module replaced it since), or the system's value.
bool RunsCodeOf(HMODULE module, HWND window) {
    const LONG_PTR real = GetWindowLongPtrW(window, GWLP_WNDPROC);
    if (real == reinterpret_cast<LONG_PTR>(&Trampoline))
        return WmModuleHolds(module, reinterpret_cast<const void*>(ProcOf(window)));
    if (WmModuleHolds(module, reinterpret_cast<const void*>(real))) return true;
    return ULONG_PTR(GetClassLongPtrW(window, GCLP_HMODULE)) == reinterpret_cast<ULONG_PTR>(WmThisModule()) &&
           GetWindowLongPtrW(window, kTagSlot) == Tag() &&
           WmModuleHolds(module, reinterpret_cast<const void*>(GetWindowLongPtrW(window, kProcSlot)));
}

} // namespace

OS_EXTERN_C int32_t OsRemoveModuleRegistrations(const void* address) {
    const HMODULE module = WmModuleOf(address);
    if (!module) return 0;
    int32_t removed = 0;
    removed += WmRemoveModuleTimers(module);
    removed += WmRemoveModuleHooks(module);
    // The highest window of each subtree to go: destroying it takes its
    // children (and owned windows) along, children first.
    const std::vector<HWND> windows = WindowsOfThisThread();
    std::vector<HWND> goes;
    for (HWND w : windows)
        if (RunsCodeOf(module, w)) goes.push_back(w);
    std::vector<HWND> roots;
    for (HWND w : goes) {
        bool parentGoes = false;
        for (HWND p = GetAncestor(w, GA_PARENT); p && !parentGoes; p = GetAncestor(p, GA_PARENT))
            parentGoes = std::binary_search(goes.begin(), goes.end(), p);
        if (!parentGoes) roots.push_back(w);
    }
    for (HWND w : roots)
        if (IsWindow(w) && DestroyWindow(w)) ++removed;
    // Classes of this module whose procedures lie there; one a window
    // still uses stays (the system refuses).
    std::vector<std::u16string> names;
    {
        std::lock_guard lock(R().lock);
        for (auto& [key, c] : R().classes)
            if (WmModuleHolds(module, reinterpret_cast<const void*>(c.info.proc))) names.push_back(c.name);
    }
    for (const std::u16string& name : names)
        if (OsUnregisterClass(name.c_str())) ++removed;
    return removed;
}
