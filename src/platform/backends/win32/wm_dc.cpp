// Window device contexts: an in-process context over the real one. The
// platform's origin and clip stay in process; drawing is computed by the
// in-process graphics and only finished pixels reach the device, through
// the few calls whose pixels are exact (SetDIBitsToDevice, an opaque fill,
// BitBlt to read back): the system's own stretching and blending pick other
// pixels than the platform promises.
#include <cstring>
#include <new>
#include <vector>

#include "platform/backends/headless/system_surface.h"
#include "platform/backends/win32/wm_core.h"

namespace os::win32 {
namespace {

struct Wrapper {
    HDC real = nullptr;
    // The real context's own clip when lent, restored on release (null: none).
    HRGN savedClip = nullptr;
    // The clip last selected for a transfer (device coordinates of ours),
    // so that a run of transfers under one clip selects it once.
    pixman_region32_t selected;
    bool anySelected = false;
    // From our coordinates (the real context's logical ones) to its device
    // coordinates.
    int32_t toDeviceX = 0, toDeviceY = 0;
};

bool Select(Wrapper& w, const pixman_region32_t* area) {
    if (w.anySelected && pixman_region32_equal(&w.selected, const_cast<pixman_region32_t*>(area))) return true;
    HRGN rgn = WmHrgnFromPixman(area, w.toDeviceX, w.toDeviceY);
    if (!rgn) return false;
    const int kind = ExtSelectClipRgn(w.real, rgn, RGN_COPY);
    DeleteObject(rgn);
    if (kind == ERROR) return false;
    pixman_region32_copy(&w.selected, const_cast<pixman_region32_t*>(area));
    w.anySelected = true;
    return true;
}

BITMAPINFO TopDown32(int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool Read(void* context, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) {
    auto& w = *static_cast<Wrapper*>(context);
    BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(w.real, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) return false;
    HDC memory = CreateCompatibleDC(w.real);
    bool ok = false;
    if (memory) {
        HGDIOBJ old = SelectObject(memory, section);
        // The read ignores the clip: the real context's own selection is
        // left alone, and what lies outside is not written back.
        ok = BitBlt(memory, 0, 0, width, height, w.real, x, y, SRCCOPY) != FALSE;
        GdiFlush();
        if (ok) std::memcpy(pixels, bits, size_t(width) * size_t(height) * 4);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    DeleteObject(section);
    return ok;
}

bool Write(void* context, const pixman_region32_t* area, int32_t x, int32_t y, int32_t width, int32_t height,
           const uint32_t* pixels) {
    auto& w = *static_cast<Wrapper*>(context);
    if (!Select(w, area)) return false;
    BITMAPINFO info = TopDown32(width, height);
    return SetDIBitsToDevice(w.real, x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), pixels, &info,
                             DIB_RGB_COLORS) != 0;
}

bool Fill(void* context, const pixman_region32_t* area, uint32_t color) {
    auto& w = *static_cast<Wrapper*>(context);
    if (!Select(w, area)) return false;
    const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(area));
    RECT box{e->x1, e->y1, e->x2, e->y2};
    const COLORREF old = SetBkColor(w.real, color);
    const bool ok = ExtTextOutW(w.real, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr) != FALSE;
    SetBkColor(w.real, old);
    return ok;
}

// What the real context may draw on, in its logical coordinates: the
// system region (screen coordinates) moved to the context, within the
// context's own clip; a context with no system region (a memory context
// lent in WM_PRINTCLIENT) offers its clip box.
void VisibleOf(Wrapper& w, pixman_region32_t* visible) {
    POINT org{0, 0};
    GetDCOrgEx(w.real, &org);
    POINT window{0, 0}, viewport{0, 0};
    GetWindowOrgEx(w.real, &window);
    GetViewportOrgEx(w.real, &viewport);
    w.toDeviceX = viewport.x - window.x;
    w.toDeviceY = viewport.y - window.y;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    bool have = false;
    if (rgn && GetRandomRgn(w.real, rgn, SYSRGN) == 1)
        have = WmPixmanFromHrgn(rgn, visible, -org.x - w.toDeviceX, -org.y - w.toDeviceY);
    if (!have) {
        RECT box;
        if (GetClipBox(w.real, &box) != ERROR && box.left < box.right && box.top < box.bottom)
            pixman_region32_union_rect(visible, visible, box.left, box.top, unsigned(box.right - box.left),
                                       unsigned(box.bottom - box.top));
    }
    if (rgn && GetClipRgn(w.real, rgn) == 1) {
        pixman_region32_t clip;
        pixman_region32_init(&clip);
        if (WmPixmanFromHrgn(rgn, &clip, -w.toDeviceX, -w.toDeviceY))
            pixman_region32_intersect(visible, visible, &clip);
        pixman_region32_fini(&clip);
        w.savedClip = CreateRectRgn(0, 0, 0, 0);
        if (w.savedClip) CombineRgn(w.savedClip, rgn, nullptr, RGN_COPY);
    }
    if (rgn) DeleteObject(rgn);
}

} // namespace

OsHDC WmWrapDC(HDC real, OsHRGN limit, bool exclude) {
    if (!real) return nullptr;
    auto* w = new (std::nothrow) Wrapper();
    if (!w) return nullptr;
    w->real = real;
    pixman_region32_init(&w->selected);
    pixman_region32_t visible;
    pixman_region32_init(&visible);
    VisibleOf(*w, &visible);
    if (limit && exclude)
        pixman_region32_subtract(&visible, &visible, &limit->r);
    else if (limit)
        pixman_region32_intersect(&visible, &visible, &limit->r);
    surface::Surface s;
    s.context = w;
    s.read = &Read;
    s.write = &Write;
    s.fill = &Fill;
    OsHDC dc = surface::CreateSurfaceDC(s, &visible);
    pixman_region32_fini(&visible);
    if (!dc) {
        pixman_region32_fini(&w->selected);
        if (w->savedClip) DeleteObject(w->savedClip);
        delete w;
    }
    return dc;
}

HDC WmRealDC(OsHDC dc) {
    auto* w = static_cast<Wrapper*>(surface::SurfaceContextOf(dc));
    return w ? w->real : nullptr;
}

void WmUnwrapDC(OsHDC dc) {
    auto* w = static_cast<Wrapper*>(surface::SurfaceContextOf(dc));
    if (!w) return;
    surface::DeleteSurfaceDC(dc);
    if (w->anySelected) SelectClipRgn(w->real, w->savedClip);
    if (w->savedClip) DeleteObject(w->savedClip);
    pixman_region32_fini(&w->selected);
    delete w;
}

} // namespace os::win32
