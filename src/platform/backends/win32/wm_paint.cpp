// Painting on the real window system: the system keeps update regions and
// hands out the real device contexts; each is lent to the platform as an
// in-process context over it (wm_dc.cpp) until it is released. Regions
// cross as system copies made for the call.
#include <mutex>
#include <unordered_map>

#include "platform/backends/win32/wm_core.h"
#include "platform/backends/win32/wm_shared.h"
#include "platform/gdi.h"

using namespace os::win32;

static_assert(OS_RDW_INVALIDATE == RDW_INVALIDATE && OS_RDW_ERASENOW == RDW_ERASENOW && OS_RDW_FRAME == RDW_FRAME &&
                  OS_RDW_NOFRAME == RDW_NOFRAME && OS_RDW_ALLCHILDREN == RDW_ALLCHILDREN,
              "redraw flags are the system's");
static_assert(OS_DCX_WINDOW == DCX_WINDOW && OS_DCX_CACHE == DCX_CACHE && OS_DCX_EXCLUDERGN == DCX_EXCLUDERGN &&
                  OS_DCX_INTERSECTRGN == DCX_INTERSECTRGN && OS_DCX_INTERSECTUPDATE == DCX_INTERSECTUPDATE &&
                  OS_DCX_CLIPCHILDREN == DCX_CLIPCHILDREN && OS_DCX_PARENTCLIP == DCX_PARENTCLIP,
              "GetDCEx flags are the system's");
static_assert(OS_SW_SCROLLCHILDREN == SW_SCROLLCHILDREN && OS_SW_INVALIDATE == SW_INVALIDATE && OS_SW_ERASE == SW_ERASE,
              "ScrollWindowEx flags are the system's");
static_assert(OS_RGN_ERROR == ERROR && OS_NULLREGION == NULLREGION && OS_SIMPLEREGION == SIMPLEREGION &&
                  OS_COMPLEXREGION == COMPLEXREGION,
              "region kinds are the system's");

namespace {

struct Lent {
    HWND window;
    HDC real;
    bool painting; // from BeginPaint (else GetDC and its kin)
    PAINTSTRUCT paint;
};

std::mutex g_lock;
std::unordered_map<OsHDC, Lent>& LentDCs() {
    static auto* map = new std::unordered_map<OsHDC, Lent>();
    return *map;
}

OsHDC Lend(HWND window, HDC real, bool painting, const PAINTSTRUCT* paint) {
    OsHDC dc = WmWrapDC(real);
    if (!dc) return nullptr;
    Lent l{window, real, painting, {}};
    if (paint) l.paint = *paint;
    std::lock_guard lock(g_lock);
    LentDCs()[dc] = l;
    return dc;
}

bool TakeBack(OsHDC dc, Lent& out) {
    {
        std::lock_guard lock(g_lock);
        auto it = LentDCs().find(dc);
        if (it == LentDCs().end()) return false;
        out = it->second;
        LentDCs().erase(it);
    }
    WmUnwrapDC(dc);
    return true;
}

bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

int RegionKindOf(OsHRGN region) {
    OsRect box;
    return OsGetRgnBox(region, &box);
}

bool Bad(OsHWND window) {
    if (window && IsWindow(ToHwnd(window))) return false;
    SetLastError(ERROR_INVALID_HANDLE);
    return true;
}

// A system copy of a region for one call, deleted after it.
struct SysRegion {
    explicit SysRegion(OsHRGN r) : h(r ? WmHrgnFrom(r) : nullptr) {}
    ~SysRegion() {
        if (h) DeleteObject(h);
    }
    SysRegion(const SysRegion&) = delete;
    SysRegion& operator=(const SysRegion&) = delete;
    HRGN h;
};

} // namespace

OS_EXTERN_C bool OsInvalidateRect(OsHWND window, const OsRect* rect, bool erase) {
    if (Bad(window)) return false;
    return InvalidateRect(ToHwnd(window), reinterpret_cast<const RECT*>(rect), erase) != FALSE;
}

OS_EXTERN_C bool OsInvalidateRgn(OsHWND window, OsHRGN region, bool erase) {
    if (Bad(window)) return false;
    SysRegion r(region);
    if (region && !r.h) return false;
    return InvalidateRgn(ToHwnd(window), r.h, erase) != FALSE;
}

OS_EXTERN_C bool OsValidateRect(OsHWND window, const OsRect* rect) {
    if (Bad(window)) return false;
    return ValidateRect(ToHwnd(window), reinterpret_cast<const RECT*>(rect)) != FALSE;
}

OS_EXTERN_C bool OsValidateRgn(OsHWND window, OsHRGN region) {
    if (Bad(window)) return false;
    SysRegion r(region);
    if (region && !r.h) return false;
    return ValidateRgn(ToHwnd(window), r.h) != FALSE;
}

OS_EXTERN_C bool OsGetUpdateRect(OsHWND window, OsRect* rect, bool erase) {
    if (Bad(window)) return false;
    RECT r{0, 0, 0, 0};
    const bool any = GetUpdateRect(ToHwnd(window), &r, erase) != FALSE;
    if (rect) *rect = OsRect{r.left, r.top, r.right, r.bottom};
    return any;
}

OS_EXTERN_C int32_t OsGetUpdateRgn(OsHWND window, OsHRGN region, bool erase) {
    if (Bad(window) || !region) return OS_RGN_ERROR;
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    if (!r) return OS_RGN_ERROR;
    int kind = GetUpdateRgn(ToHwnd(window), r, erase);
    if (kind != ERROR && !WmCopyFromHrgn(r, region)) kind = ERROR;
    DeleteObject(r);
    return kind;
}

OS_EXTERN_C bool OsRedrawWindow(OsHWND window, const OsRect* rect, OsHRGN region, uint32_t flags) {
    if (Bad(window)) return false;
    SysRegion r(region);
    if (region && !r.h) return false;
    return RedrawWindow(ToHwnd(window), reinterpret_cast<const RECT*>(rect), r.h, flags) != FALSE;
}

OS_EXTERN_C bool OsUpdateWindow(OsHWND window) {
    if (Bad(window)) return false;
    return UpdateWindow(ToHwnd(window)) != FALSE;
}

OS_EXTERN_C OsHDC OsBeginPaint(OsHWND window, OsPaintStruct* paint) {
    if (Bad(window) || !paint) {
        if (paint) *paint = OsPaintStruct{};
        return nullptr;
    }
    HWND h = ToHwnd(window);
    PAINTSTRUCT ps = {};
    // The system sends WM_ERASEBKGND from here when an erase is pending;
    // the trampoline lends its context for that message.
    HDC real = BeginPaint(h, &ps);
    if (!real) {
        *paint = OsPaintStruct{};
        return nullptr;
    }
    OsHDC dc = Lend(h, real, true, &ps);
    if (!dc) {
        EndPaint(h, &ps);
        *paint = OsPaintStruct{};
        return nullptr;
    }
    // Copied field by field: the system's record is twice the size.
    paint->hdc = dc;
    paint->fErase = ps.fErase;
    paint->rcPaint = OsRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
    paint->fRestore = ps.fRestore;
    paint->fIncUpdate = ps.fIncUpdate;
    return dc;
}

OS_EXTERN_C bool OsEndPaint(OsHWND window, const OsPaintStruct* paint) {
    if (!paint) return Fail(ERROR_INVALID_PARAMETER);
    Lent l;
    if (!TakeBack(paint->hdc, l)) return Fail(ERROR_INVALID_HANDLE);
    // A context from GetDC ended here is released, as OsReleaseDC ends a
    // paint: either call gives back any window context, once.
    if (!l.painting) return ReleaseDC(l.window, l.real) != 0;
    return EndPaint(l.window, &l.paint) != FALSE;
}

OS_EXTERN_C OsHDC OsGetDCEx(OsHWND window, OsHRGN region, uint32_t flags) {
    if (window && Bad(window)) return nullptr;
    HWND h = ToHwnd(window);
    const uint32_t regionFlags = DCX_INTERSECTRGN | DCX_EXCLUDERGN;
    if ((flags & regionFlags) && !region) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The region is applied in process, in the context's own coordinates
    // (the system would take it in screen coordinates, and keep it).
    HDC real = GetDCEx(h, nullptr, flags & ~regionFlags);
    if (!real) return nullptr;
    OsHDC dc = WmWrapDC(real, (flags & regionFlags) ? region : nullptr, (flags & DCX_EXCLUDERGN) != 0);
    if (dc) {
        std::lock_guard lock(g_lock);
        LentDCs()[dc] = Lent{h, real, false, {}};
    } else {
        ReleaseDC(h, real);
    }
    return dc;
}

OS_EXTERN_C OsHDC OsGetDC(OsHWND window) {
    if (window && Bad(window)) return nullptr;
    HWND h = ToHwnd(window);
    HDC real = GetDC(h);
    OsHDC dc = real ? Lend(h, real, false, nullptr) : nullptr;
    if (real && !dc) ReleaseDC(h, real);
    return dc;
}

OS_EXTERN_C OsHDC OsGetWindowDC(OsHWND window) {
    if (window && Bad(window)) return nullptr;
    HWND h = ToHwnd(window);
    HDC real = GetWindowDC(h);
    OsHDC dc = real ? Lend(h, real, false, nullptr) : nullptr;
    if (real && !dc) ReleaseDC(h, real);
    return dc;
}

OS_EXTERN_C int32_t OsReleaseDC(OsHWND window, OsHDC dc) {
    Lent l;
    if (!TakeBack(dc, l)) return 0;
    if (l.painting) {
        // Released instead of ended: the paint still ends with its record.
        EndPaint(l.window, &l.paint);
        return 1;
    }
    return ReleaseDC(l.window, l.real);
}

OS_EXTERN_C int32_t OsScrollWindowEx(OsHWND window, int32_t dx, int32_t dy, const OsRect* scroll, const OsRect* clip,
                                     OsHRGN update, OsRect* updateRect, uint32_t flags) {
    if (Bad(window)) return OS_RGN_ERROR;
    HRGN sys = update ? CreateRectRgn(0, 0, 0, 0) : nullptr;
    if (update && !sys) return OS_RGN_ERROR;
    RECT uncovered{0, 0, 0, 0};
    int kind = ScrollWindowEx(ToHwnd(window), dx, dy, reinterpret_cast<const RECT*>(scroll),
                              reinterpret_cast<const RECT*>(clip), sys, &uncovered, flags);
    // The kind of what is answered (the system's answer need not be).
    if (kind != ERROR && update) kind = WmCopyFromHrgn(sys, update) ? RegionKindOf(update) : ERROR;
    if (sys) DeleteObject(sys);
    if (updateRect) *updateRect = OsRect{uncovered.left, uncovered.top, uncovered.right, uncovered.bottom};
    return kind;
}

OS_EXTERN_C bool OsSetWindowRgn(OsHWND window, OsHRGN region, bool redraw) {
    if (Bad(window)) return false;
    HRGN sys = nullptr;
    if (region) {
        sys = WmHrgnFrom(region);
        if (!sys) return false;
    }
    // The system owns its copy from here; the window took ours too.
    if (!SetWindowRgn(ToHwnd(window), sys, redraw)) {
        if (sys) DeleteObject(sys);
        return false;
    }
    if (region) OsDeleteRgn(region);
    return true;
}

OS_EXTERN_C int32_t OsGetWindowRgn(OsHWND window, OsHRGN region) {
    if (Bad(window) || !region) return OS_RGN_ERROR;
    HRGN sys = CreateRectRgn(0, 0, 0, 0);
    if (!sys) return OS_RGN_ERROR;
    int kind = GetWindowRgn(ToHwnd(window), sys);
    if (kind != ERROR && !WmCopyFromHrgn(sys, region)) kind = ERROR;
    DeleteObject(sys);
    return kind;
}
