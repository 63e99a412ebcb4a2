// Screen and window capture by BitBlt from the screen's or the window's
// device context into a 32-bit section.
//
// Only what is visible is read: without a compositor the system keeps no
// pixels of covered, hidden or off-screen parts (tests that need them skip
// on OS_WSF_CAPTURE_HIDDEN). A window whose picture is its own layered
// one answers that picture.
//
// Threads: any thread.
#include <cstring>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/desktop.h"

using namespace os::win32;

namespace os::win32 {

WmSection::WmSection(int32_t w, int32_t h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    if (!bitmap) return;
    old = SelectObject(dc, bitmap);
    bits = static_cast<uint32_t*>(p);
}

WmSection::~WmSection() {
    if (dc && old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
}

} // namespace os::win32

namespace {

// Reads width x height pixels at (x, y) of source into pixels, opaque.
bool Read(HDC source, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels, int32_t stride) {
    WmSection section(width, height);
    if (!section || !BitBlt(section.dc, 0, 0, width, height, source, x, y, SRCCOPY | CAPTUREBLT)) return false;
    GdiFlush();
    for (int32_t row = 0; row < height; ++row) {
        const uint32_t* from = section.bits + size_t(row) * width;
        auto* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(row) * stride);
        for (int32_t col = 0; col < width; ++col) to[col] = from[col] | 0xFF000000u;
    }
    return true;
}

} // namespace

OS_EXTERN_C bool OsCaptureScreen(const OsRect* area, uint32_t* pixels, int32_t stride) {
    if (!area || area->right <= area->left || area->bottom <= area->top || !pixels ||
        stride < (area->right - area->left) * 4)
        return false;
    // Windows drawn since the thread last waited may not have reached the
    // screen yet (Wine hands a window's pixels to the display when the
    // thread waits, at most every 50 ms otherwise): a wait that returns at
    // once hands them over, and dispatches nothing.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    const bool ok =
        Read(screen, area->left, area->top, area->right - area->left, area->bottom - area->top, pixels, stride);
    ReleaseDC(nullptr, screen);
    return ok;
}

OS_EXTERN_C bool OsCaptureWindow(OsHWND window, uint32_t* pixels, int32_t stride) {
    HWND w = ToHwnd(window);
    RECT r;
    if (!pixels || !IsWindow(w) || !GetWindowRect(w, &r)) return false;
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    if (stride < width * 4) return false;
    if (width <= 0 || height <= 0) return true;
    if (WmLayeredPicture(w, pixels, stride, width, height)) return true;
    HDC dc = GetWindowDC(w);
    if (!dc) return false;
    const bool ok = Read(dc, 0, 0, width, height, pixels, stride);
    ReleaseDC(w, dc);
    return ok;
}
