// Layered windows: constant opacity (SetLayeredWindowAttributes) and
// per-pixel pictures (UpdateLayeredWindow from a 32-bit section).
//
// The system keeps no readable copy of a per-pixel picture, so this module
// keeps the last one it handed over, which capture answers.
//
// Threads: any thread (one lock inside).
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/desktop.h"

using namespace os::win32;

static_assert(OS_LWA_COLORKEY == LWA_COLORKEY && OS_LWA_ALPHA == LWA_ALPHA && OS_ULW_ALPHA == ULW_ALPHA);
static_assert(OS_WS_EX_LAYERED == WS_EX_LAYERED && OS_WS_CHILD == WS_CHILD);

namespace {

struct Picture {
    int32_t width, height;
    std::vector<uint32_t> pixels; // premultiplied, as handed to the system
};

struct Layered {
    std::mutex lock;
    std::map<HWND, Picture> pictures;
};

Layered& L() {
    static Layered* l = new Layered; // outlives every static destructor
    return *l;
}

// A top-level window with the layered style.
bool Layerable(HWND w) {
    return IsWindow(w) && (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_LAYERED) &&
           !(GetWindowLongW(w, GWL_STYLE) & WS_CHILD);
}

} // namespace

OS_EXTERN_C bool OsSetLayeredWindowAttributes(OsHWND window, uint32_t colorKey, uint8_t alpha, uint32_t flags) {
    HWND w = ToHwnd(window);
    if (!Layerable(w)) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!SetLayeredWindowAttributes(w, colorKey, alpha, flags)) return false;
    WmForgetWindowLayered(w); // painted through WM_PAINT again
    return true;
}

OS_EXTERN_C bool OsGetLayeredWindowAttributes(OsHWND window, uint32_t* colorKey, uint8_t* alpha, uint32_t* flags) {
    HWND w = ToHwnd(window);
    if (!Layerable(w)) return false;
    COLORREF key = 0;
    BYTE a = 0;
    DWORD f = 0;
    // Fails for a window whose picture came from UpdateLayeredWindow.
    if (!GetLayeredWindowAttributes(w, &key, &a, &f)) return false;
    if (colorKey) *colorKey = key;
    if (alpha) *alpha = a;
    if (flags) *flags = f;
    return true;
}

OS_EXTERN_C bool OsUpdateLayeredWindowPixels(OsHWND window, const OsPoint* position, const OsSize* size,
                                             const uint32_t* pixels, int32_t stride, uint8_t constantAlpha) {
    HWND w = ToHwnd(window);
    RECT r;
    if (!Layerable(w) || !GetWindowRect(w, &r)) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    const int32_t cx = size ? size->cx : r.right - r.left;
    const int32_t cy = size ? size->cy : r.bottom - r.top;
    if (cx < 0 || cy < 0 || (cx && cy && (!pixels || stride < cx * 4))) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    if (cx == 0 || cy == 0) {
        // Nothing to show: only the move, as the system would make it.
        if (position || size)
            SetWindowPos(w, nullptr, position ? position->x : r.left, position ? position->y : r.top, cx, cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    WmSection section(cx, cy);
    if (!section) return false;
    Picture picture{cx, cy, std::vector<uint32_t>(size_t(cx) * cy)};
    for (int32_t y = 0; y < cy; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * stride);
        std::copy(row, row + cx, section.bits + size_t(y) * cx);
        std::copy(row, row + cx, picture.pixels.begin() + size_t(y) * cx);
    }
    GdiFlush();
    POINT source{0, 0};
    POINT at = position ? POINT{position->x, position->y} : POINT{r.left, r.top};
    SIZE extent{cx, cy};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
    if (!UpdateLayeredWindow(w, nullptr, &at, &extent, section.dc, &source, 0, &blend, ULW_ALPHA)) return false;
    Layered& l = L();
    std::lock_guard lock(l.lock);
    l.pictures[w] = std::move(picture);
    return true;
}

namespace os::win32 {

bool WmLayeredPicture(HWND window, uint32_t* pixels, int32_t stride, int32_t width, int32_t height) {
    Layered& l = L();
    std::lock_guard lock(l.lock);
    auto it = l.pictures.find(window);
    if (it == l.pictures.end()) return false;
    const Picture& p = it->second;
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * stride);
        for (int32_t x = 0; x < width; ++x)
            row[x] = (x < p.width && y < p.height) ? p.pixels[size_t(y) * p.width + x] : 0;
    }
    return true;
}

void WmForgetWindowLayered(HWND window) {
    Layered& l = L();
    std::lock_guard lock(l.lock);
    l.pictures.erase(window);
}

} // namespace os::win32
