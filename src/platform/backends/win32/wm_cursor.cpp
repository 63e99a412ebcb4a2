// Cursors on the real window system: the standard ones, cursors made from
// premultiplied pixels (a 32-bit DIB section and a mask through
// CreateIconIndirect), the cursor shown, the per-window cursor answered in
// WM_SETCURSOR, and the system's cursor settings.
//
// The system keeps no readable copy of a cursor's pixels, so this module
// keeps one of each cursor it made. Threads: any thread (one lock inside).
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/cursor_table.h"
#include "platform/input.h"

using namespace os::win32;

namespace {

struct Made {
    int32_t width, height, hotX, hotY;
    std::vector<uint32_t> pixels;
};

struct Cursors {
    std::mutex lock;
    std::map<HCURSOR, Made> made;
    std::map<HCURSOR, uint32_t> standard; // handle -> IDC_* number
    std::map<HWND, HCURSOR> windows;
};

Cursors& C() {
    static Cursors* c = new Cursors; // outlives every static destructor
    return *c;
}

constexpr uint32_t kStandardIds[] = {OS_IDC_ARROW,   OS_IDC_IBEAM,    OS_IDC_WAIT,     OS_IDC_CROSS,
                                     OS_IDC_SIZEALL, OS_IDC_SIZENWSE, OS_IDC_SIZENESW, OS_IDC_SIZEWE,
                                     OS_IDC_SIZENS,  OS_IDC_NO,       OS_IDC_HAND};

HCURSOR Standard(uint32_t id) { return LoadCursorW(nullptr, MAKEINTRESOURCEW(id)); }

// The system's cursors take straight (not premultiplied) colour with their
// alpha, as icon files store it.
uint32_t Straight(uint32_t premultiplied) {
    const uint32_t a = premultiplied >> 24;
    if (a == 0) return 0;
    if (a == 255) return premultiplied;
    auto channel = [&](int shift) {
        const uint32_t c = (premultiplied >> shift) & 0xFF;
        return std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

HCURSOR Build(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY) {
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof(h);
    h.bV5Width = width;
    h.bV5Height = -height; // top-down
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color) return nullptr;
    auto* out = static_cast<uint32_t*>(bits);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) out[i] = Straight(pixels[i]);
    GdiFlush();
    // The mask marks the transparent pixels (1: the screen shows through),
    // for a system that draws the cursor without its alpha.
    const int32_t maskStride = ((width + 15) / 16) * 2;
    std::vector<uint8_t> mask(size_t(maskStride) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if ((pixels[size_t(y) * width + x] >> 24) == 0)
                mask[size_t(y) * maskStride + x / 8] |= uint8_t(0x80 >> (x % 8));
    HBITMAP monochrome = CreateBitmap(width, height, 1, 1, mask.data());
    HCURSOR cursor = nullptr;
    if (monochrome) {
        ICONINFO info{FALSE, DWORD(hotX), DWORD(hotY), monochrome, color};
        cursor = reinterpret_cast<HCURSOR>(CreateIconIndirect(&info));
        DeleteObject(monochrome);
    }
    DeleteObject(color);
    return cursor;
}

// Size and hot spot of a cursor this module did not make.
bool SystemInfo(HCURSOR cursor, OsCursorInfo* info) {
    ICONINFO ii{};
    if (!GetIconInfo(reinterpret_cast<HICON>(cursor), &ii)) return false;
    BITMAP bm{};
    int32_t width = GetSystemMetrics(SM_CXCURSOR), height = GetSystemMetrics(SM_CYCURSOR);
    if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof(bm), &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight;
    } else if (ii.hbmMask && GetObjectW(ii.hbmMask, sizeof(bm), &bm)) {
        width = bm.bmWidth;
        height = bm.bmHeight / 2; // a monochrome cursor's mask holds both halves
    }
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    *info = OsCursorInfo{width, height, int32_t(ii.xHotspot), int32_t(ii.yHotspot), 0};
    return true;
}

} // namespace

OS_EXTERN_C OsHCURSOR OsLoadCursor(uint32_t standardId) {
    if (std::find(std::begin(kStandardIds), std::end(kStandardIds), standardId) == std::end(kStandardIds)) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HCURSOR cursor = Standard(standardId);
    if (!cursor) return nullptr;
    Cursors& c = C();
    std::lock_guard lock(c.lock);
    c.standard[cursor] = standardId;
    return reinterpret_cast<OsHCURSOR>(cursor);
}

OS_EXTERN_C OsHCURSOR OsCreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                     int32_t hotY) {
    if (!pixels || width < 1 || height < 1 || width > 256 || height > 256) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    hotX = std::clamp(hotX, 0, width - 1);
    hotY = std::clamp(hotY, 0, height - 1);
    HCURSOR cursor = Build(pixels, width, height, hotX, hotY);
    if (!cursor) return nullptr;
    Cursors& c = C();
    std::lock_guard lock(c.lock);
    c.made[cursor] = Made{width, height, hotX, hotY, std::vector<uint32_t>(pixels, pixels + size_t(width) * height)};
    return reinterpret_cast<OsHCURSOR>(cursor);
}

OS_EXTERN_C bool OsDestroyCursor(OsHCURSOR cursor) {
    HCURSOR h = reinterpret_cast<HCURSOR>(cursor);
    Cursors& c = C();
    {
        std::lock_guard lock(c.lock);
        if (!c.made.erase(h)) return false; // standard cursors stay; others are not ours
        for (auto& [window, shown] : c.windows)
            if (shown == h) shown = nullptr;
    }
    if (GetCursor() == h) SetCursor(Standard(OS_IDC_ARROW));
    return DestroyCursor(h);
}

OS_EXTERN_C bool OsGetCursorInfo(OsHCURSOR cursor, OsCursorInfo* info) {
    if (!cursor || !info) return false;
    HCURSOR h = reinterpret_cast<HCURSOR>(cursor);
    Cursors& c = C();
    {
        std::lock_guard lock(c.lock);
        if (auto it = c.made.find(h); it != c.made.end()) {
            const Made& m = it->second;
            *info = OsCursorInfo{m.width, m.height, m.hotX, m.hotY, 0};
            return true;
        }
    }
    if (!SystemInfo(h, info)) return false;
    std::lock_guard lock(c.lock);
    if (c.standard.empty())
        for (uint32_t id : kStandardIds) c.standard[Standard(id)] = id;
    if (auto it = c.standard.find(h); it != c.standard.end()) info->standardId = it->second;
    return true;
}

OS_EXTERN_C bool OsGetCursorPixels(OsHCURSOR cursor, uint32_t* pixels, uint32_t capacity) {
    Cursors& c = C();
    std::lock_guard lock(c.lock);
    auto it = c.made.find(reinterpret_cast<HCURSOR>(cursor));
    if (it == c.made.end() || !pixels || capacity < it->second.pixels.size()) return false;
    std::copy(it->second.pixels.begin(), it->second.pixels.end(), pixels);
    return true;
}

OS_EXTERN_C OsHCURSOR OsSetCursor(OsHCURSOR cursor) {
    return reinterpret_cast<OsHCURSOR>(SetCursor(reinterpret_cast<HCURSOR>(cursor)));
}

OS_EXTERN_C OsHCURSOR OsGetCursor(void) { return reinterpret_cast<OsHCURSOR>(GetCursor()); }

OS_EXTERN_C OsHCURSOR OsSetWindowCursor(OsHWND window, OsHCURSOR cursor) {
    HWND w = ToHwnd(window);
    if (!IsWindow(w)) {
        SetLastError(OS_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Cursors& c = C();
    std::lock_guard lock(c.lock);
    HCURSOR old = nullptr;
    if (auto it = c.windows.find(w); it != c.windows.end())
        old = it->second;
    else
        old = reinterpret_cast<HCURSOR>(GetClassLongPtrW(w, GCLP_HCURSOR));
    c.windows[w] = reinterpret_cast<HCURSOR>(cursor);
    return reinterpret_cast<OsHCURSOR>(old);
}

// --- The system's cursor settings ---------------------------------------------------

OS_EXTERN_C void OsGetSystemCursorSize(int32_t* width, int32_t* height) {
    if (width) *width = GetSystemMetrics(SM_CXCURSOR);
    if (height) *height = GetSystemMetrics(SM_CYCURSOR);
}

OS_EXTERN_C bool OsSetSystemCursorSize(int32_t, int32_t) {
    // A setting of the whole machine.
    SetLastError(OS_ERROR_NOT_SUPPORTED);
    return false;
}

OS_EXTERN_C bool OsGetCursorShadow(void) {
    BOOL on = FALSE;
    return SystemParametersInfoW(SPI_GETCURSORSHADOW, 0, &on, 0) && on;
}

OS_EXTERN_C void OsSetCursorShadow(bool) { SetLastError(OS_ERROR_NOT_SUPPORTED); }

namespace os::win32 {

HCURSOR WmWindowCursor(HWND window) {
    Cursors& c = C();
    std::lock_guard lock(c.lock);
    auto it = c.windows.find(window);
    return it == c.windows.end() ? nullptr : it->second;
}

void WmForgetWindowCursor(HWND window) {
    Cursors& c = C();
    std::lock_guard lock(c.lock);
    c.windows.erase(window);
}

} // namespace os::win32
