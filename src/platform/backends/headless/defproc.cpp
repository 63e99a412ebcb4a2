// Default window procedure: the processing every message gets unless the
// window procedure answers it itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "platform/paint.h"
#include "platform/touch.h"

namespace wm {
namespace {

// Frame widths of a style: border, then caption height above the client.
OsRect FrameOf(uint32_t style) {
    if (style & OS_WS_CHILD) {
        if (style & OS_WS_THICKFRAME) return OsRect{4, 4, 4, 4};
        if (style & OS_WS_BORDER) return OsRect{1, 1, 1, 1};
        return OsRect{0, 0, 0, 0};
    }
    int32_t b = (style & OS_WS_THICKFRAME) ? 4 : (style & (OS_WS_BORDER | OS_WS_CAPTION)) ? 1 : 0;
    int32_t cap = ((style & OS_WS_CAPTION) == OS_WS_CAPTION) ? 23 : 0;
    return OsRect{b, b + cap, b, b};
}

OsPoint Unpack(OsLPARAM lp) { return OsPoint{int16_t(uint32_t(lp) & 0xFFFF), int16_t((uint32_t(lp) >> 16) & 0xFFFF)}; }

} // namespace
} // namespace wm

using namespace wm;

OS_EXTERN_C OsLRESULT OsDefWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    switch (message) {
    case OS_WM_NCCREATE: return 1;
    case OS_WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<OsRect*>(lParam);
        if (!r) return 0;
        uint32_t style = uint32_t(OsGetWindowLongPtr(window, OS_GWL_STYLE));
        OsRect f = FrameOf(style);
        r->left += f.left;
        r->top += f.top;
        r->right -= f.right;
        r->bottom -= f.bottom;
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
        return 0;
    }
    case OS_WM_NCHITTEST: {
        OsPoint p = Unpack(lParam);
        OsRect wr, cr;
        if (!OsGetWindowRect(window, &wr) || !OsGetClientRect(window, &cr)) return OS_HTNOWHERE;
        OsPoint c = p;
        OsScreenToClient(window, &c);
        if (c.x >= 0 && c.y >= 0 && c.x < cr.right && c.y < cr.bottom) return OS_HTCLIENT;
        if (p.x < wr.left || p.y < wr.top || p.x >= wr.right || p.y >= wr.bottom) return OS_HTNOWHERE;
        uint32_t style = uint32_t(OsGetWindowLongPtr(window, OS_GWL_STYLE));
        if ((style & OS_WS_CAPTION) == OS_WS_CAPTION && c.y < 0 && p.y >= wr.top + FrameOf(style).left)
            return OS_HTCAPTION;
        return OS_HTBORDER;
    }
    case OS_WM_NCPAINT: {
        // The frame in the button face colour, clipped to the region in wParam (1: all).
        OsRect wr, cr;
        if (!OsGetWindowRect(window, &wr) || !OsGetClientRect(window, &cr)) return 0;
        OsPoint c{0, 0};
        OsClientToScreen(window, &c);
        OsRect client{c.x - wr.left, c.y - wr.top, c.x - wr.left + cr.right, c.y - wr.top + cr.bottom};
        OsRect whole{0, 0, wr.right - wr.left, wr.bottom - wr.top};
        if (client.left == 0 && client.top == 0 && client.right == whole.right && client.bottom == whole.bottom)
            return 0;
        OsHRGN frame = OsCreateRectRgnIndirect(&whole);
        OsHRGN inner = OsCreateRectRgnIndirect(&client);
        OsCombineRgn(frame, frame, inner, OS_RGN_DIFF);
        if (wParam > 1) {
            // The region is in screen coordinates.
            OsHRGN r = OsCreateRectRgn(0, 0, 0, 0);
            OsCombineRgn(r, reinterpret_cast<OsHRGN>(wParam), nullptr, OS_RGN_COPY);
            OsOffsetRgn(r, -wr.left, -wr.top);
            OsCombineRgn(frame, frame, r, OS_RGN_AND);
            OsDeleteRgn(r);
        }
        OsHDC dc = OsGetDCEx(window, frame, OS_DCX_WINDOW | OS_DCX_INTERSECTRGN);
        if (dc) {
            OsFillSolidRect(dc, &whole, OsGetSysColor(OS_COLOR_BTNFACE));
            OsReleaseDC(window, dc);
        }
        OsDeleteRgn(frame);
        OsDeleteRgn(inner);
        return 0;
    }
    case OS_WM_ERASEBKGND: {
        OsWndClass wc{};
        {
            std::lock_guard lock(S().lock);
            Window* w = Find(window);
            if (!w) return 0;
            wc = w->cls->info;
        }
        if (!wc.hasBackground || !wParam) return 0;
        OsHDC dc = reinterpret_cast<OsHDC>(wParam);
        OsRect box;
        if (!OsGetClipBox(dc, &box)) return 0;
        OsFillSolidRect(dc, &box, wc.background);
        return 1;
    }
    case OS_WM_PAINT: {
        OsPaintStruct ps;
        if (OsBeginPaint(window, &ps)) OsEndPaint(window, &ps);
        return 0;
    }
    case OS_WM_CLOSE: OsDestroyWindow(window); return 0;
    case OS_WM_SETTEXT: {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        if (!w) return 0;
        w->text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
        return 1;
    }
    case OS_WM_GETTEXT: {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        auto* buf = reinterpret_cast<char16_t*>(lParam);
        if (!w || !buf || wParam == 0) return 0;
        size_t n = std::min(w->text.size(), size_t(wParam) - 1);
        std::copy_n(w->text.begin(), n, buf);
        buf[n] = 0;
        return OsLRESULT(n);
    }
    case OS_WM_GETTEXTLENGTH: {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        return w ? OsLRESULT(w->text.size()) : 0;
    }
    case OS_WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const OsWindowPos*>(lParam);
        if (!pos) return 0;
        if (!(pos->flags & OS_SWP_NOMOVE)) {
            OsPoint c{0, 0};
            OsClientToScreen(window, &c);
            OsHWND parent = OsGetAncestor(window, OS_GA_PARENT);
            if (parent && parent != OsGetDesktopWindow()) OsScreenToClient(parent, &c);
            OsSendMessage(window, OS_WM_MOVE, 0, OsLPARAM(uint32_t(uint16_t(c.x)) | (uint32_t(uint16_t(c.y)) << 16)));
        }
        if (!(pos->flags & OS_SWP_NOSIZE)) {
            OsRect cr;
            OsGetClientRect(window, &cr);
            uint32_t kind = OsIsIconic(window) ? 1 : OsIsZoomed(window) ? 2 : 0;
            OsSendMessage(window, OS_WM_SIZE, kind,
                          OsLPARAM(uint32_t(uint16_t(cr.right)) | (uint32_t(uint16_t(cr.bottom)) << 16)));
        }
        return 0;
    }
    case OS_WM_SETCURSOR: {
        // A parent may decide first; otherwise the client area shows the window's cursor.
        OsHWND parent = OsGetParent(window);
        uint32_t style = uint32_t(OsGetWindowLongPtr(window, OS_GWL_STYLE));
        if (parent && (style & OS_WS_CHILD) && OsSendMessage(parent, OS_WM_SETCURSOR, wParam, lParam)) return 1;
        if (int16_t(lParam & 0xFFFF) == OS_HTCLIENT) {
            OsHCURSOR c;
            {
                std::lock_guard lock(S().lock);
                Window* w = Find(window);
                c = w ? w->cursor : nullptr;
            }
            if (c) {
                OsSetCursor(c);
                return 1;
            }
        }
        if (!parent || !(style & OS_WS_CHILD)) OsSetCursor(OsLoadCursor(OS_IDC_ARROW));
        return 0;
    }
    case OS_WM_MOUSEACTIVATE: {
        OsHWND parent = OsGetParent(window);
        uint32_t style = uint32_t(OsGetWindowLongPtr(window, OS_GWL_STYLE));
        if (parent && (style & OS_WS_CHILD)) {
            OsLRESULT r = OsSendMessage(parent, OS_WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return OS_MA_ACTIVATE;
    }
    case OS_WM_ACTIVATE:
        if ((wParam & 0xFFFF) != OS_WA_INACTIVE && !OsIsIconic(window)) {
            OsHWND focus = OsGetFocus();
            if (!focus || (focus != window && !OsIsChild(window, focus))) OsSetFocus(window);
        }
        return 0;
    case OS_WM_NCACTIVATE: return 1;
    case OS_WM_RBUTTONUP: {
        // The context request follows the right button's release, at the pointer.
        OsPoint p = Unpack(lParam);
        OsClientToScreen(window, &p);
        OsSendMessage(window, OS_WM_CONTEXTMENU, OsWPARAM(window),
                      OsLPARAM((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x)));
        return 0;
    }
    case OS_WM_MOUSEWHEEL:
    case OS_WM_MOUSEHWHEEL:
    case OS_WM_CONTEXTMENU: {
        // Unhandled, these travel up to the parent.
        uint32_t style = uint32_t(OsGetWindowLongPtr(window, OS_GWL_STYLE));
        OsHWND parent = OsGetParent(window);
        if (parent && (style & OS_WS_CHILD)) return OsSendMessage(parent, message, wParam, lParam);
        return 0;
    }
    case OS_WM_TOUCH: {
        // Unhandled touch becomes mouse input from the primary contact, marked
        // as touch-made through the message extra information.
        uint32_t n = uint32_t(wParam);
        std::vector<OsTouchInput> in(n);
        if (n && OsGetTouchInputInfo(OsHTOUCHINPUT(lParam), n, in.data(), sizeof(OsTouchInput))) {
            for (const OsTouchInput& t : in) {
                if (!(t.dwFlags & OS_TOUCHEVENTF_PRIMARY)) continue;
                OsLPARAM old = OsSetInjectedExtraInfo(OsLPARAM(0xFF515780u | (t.dwID & 0x7F)));
                OsInjectMouseMove(int32_t(std::lround(t.x / 100.0)), int32_t(std::lround(t.y / 100.0)));
                if (t.dwFlags & OS_TOUCHEVENTF_DOWN) OsInjectMouseButton(0, true);
                if (t.dwFlags & OS_TOUCHEVENTF_UP) OsInjectMouseButton(0, false);
                OsSetInjectedExtraInfo(old);
            }
        }
        OsCloseTouchInputHandle(OsHTOUCHINPUT(lParam));
        return 0;
    }
    case OS_WM_WINDOWPOSCHANGING: {
        // A top-level window with a sizing frame stays within its tracking sizes.
        auto* pos = reinterpret_cast<OsWindowPos*>(lParam);
        const auto style = uint32_t(OsGetWindowLongPtr(window, OS_GWL_STYLE));
        if (!pos || (pos->flags & OS_SWP_NOSIZE) || (style & OS_WS_CHILD) || !(style & OS_WS_THICKFRAME)) return 0;
        OsMinMaxInfo mmi{};
        mmi.ptMaxTrackSize = OsPoint{1073741823, 1073741823};
        OsSendMessage(window, OS_WM_GETMINMAXINFO, 0, OsLPARAM(&mmi));
        pos->cx = std::clamp(pos->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        pos->cy = std::clamp(pos->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        return 0;
    }
    case OS_WM_SHOWWINDOW:
    default: return 0;
    }
}
