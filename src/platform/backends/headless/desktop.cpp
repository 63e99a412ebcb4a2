// The virtual desktop: monitors, metrics, system colours, compositor,
// layered windows and screen composition.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/div255.h"
#include "platform/input.h"

namespace wm {
namespace {

struct Settings {
    std::vector<OsMonitorDesc> monitors;
    int composition = -1;
    long background = -1, doubleClick = -1;
};

bool ValidMonitor(const OsMonitorDesc& m);
bool ParseSettings(const char* path, Settings& out) {
    if (!path) return false;
    std::ifstream in(path);
    if (!in) return false;
    std::vector<OsMonitorDesc>& monitors = out.monitors;
    int& composition = out.composition;
    long& background = out.background;
    long& doubleClick = out.doubleClick;
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos || line[0] == '#' || line[0] == ';') continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        key.erase(std::remove_if(key.begin(), key.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }),
                  key.end());
        std::istringstream vs(value);
        if (key == "monitor") {
            OsMonitorDesc m{};
            if (!(vs >> m.monitor.left >> m.monitor.top >> m.monitor.right >> m.monitor.bottom)) continue;
            m.work = m.monitor;
            m.ppi = 96;
            m.refreshNumerator = 60;
            m.refreshDenominator = 1;
            std::vector<std::string> rest;
            for (std::string t; vs >> t;) rest.push_back(t);
            size_t i = 0;
            if (rest.size() >= 4) {
                try {
                    m.work = OsRect{std::stoi(rest[0]), std::stoi(rest[1]), std::stoi(rest[2]), std::stoi(rest[3])};
                    i = 4;
                } catch (...) { continue; }
            }
            bool bad = false;
            for (; i < rest.size() && !bad; ++i) {
                try {
                    auto slash = rest[i].find('/');
                    if (slash != std::string::npos) {
                        m.refreshNumerator = uint32_t(std::stoul(rest[i].substr(0, slash)));
                        m.refreshDenominator = uint32_t(std::stoul(rest[i].substr(slash + 1)));
                    } else {
                        m.ppi = uint32_t(std::stoul(rest[i]));
                    }
                } catch (...) { bad = true; }
            }
            if (!bad && ValidMonitor(m)) monitors.push_back(m);
        } else if (key == "composition") {
            int v;
            if (vs >> v) composition = v != 0;
        } else if (key == "background") {
            std::string t;
            if (vs >> t) try {
                    background = std::stol(t, nullptr, 0) & 0xFFFFFF;
                } catch (...) {}
        } else if (key == "doubleclick") {
            long v;
            if (vs >> v && v > 0 && v <= 5000) doubleClick = v;
        }
    }
    if (monitors.empty() || monitors.size() > 16) return false;
    // Exactly one primary: the first that says so, else the first.
    int primaries = 0;
    for (auto& m : monitors) m.primary = (m.primary && !primaries++) ? 1 : 0;
    if (!primaries) monitors[0].primary = 1;
    return true;
}

struct Desktop {
    std::vector<OsMonitorDesc> monitors;
    bool composition = true;
    uint32_t background = 0xFFFFFF;
    uint32_t sysColors[31] = {};
    Desktop() { Reset(); }
    void Apply(const Settings& st) {
        monitors = st.monitors;
        if (st.composition >= 0) composition = st.composition != 0;
        if (st.background >= 0) background = uint32_t(st.background);
    }
    void Reset() {
        monitors = {OsMonitorDesc{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 96, 60, 1, 1}};
        composition = true;
        background = 0xFFFFFF;
        static const uint32_t colors[31] = {0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xF0F0F0, 0xFFFFFF, 0x000000,
                                            0x000000, 0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A,
                                            0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
                                            0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9,
                                            0xF2E4D7, 0xFF9933, 0xF0F0F0};
        std::memcpy(sysColors, colors, sizeof colors);
        // A settings file named by the environment is the start-up desktop (the
        // double-click time of such a file is taken only by OsDesktopLoadSettings).
        if (const char* path = std::getenv("VELTO_DESKTOP_SETTINGS")) {
            Settings st;
            if (ParseSettings(path, st)) Apply(st);
        }
    }
};

Desktop& D() {
    static Desktop* d = new Desktop;
    return *d;
}

bool ValidMonitor(const OsMonitorDesc& m) {
    const OsRect& r = m.monitor;
    const OsRect& w = m.work;
    // Extents in 64 bits: hostile coordinates must not overflow the check itself.
    return !RectEmpty(r) && !RectEmpty(w) && w.left >= r.left && w.top >= r.top && w.right <= r.right &&
           w.bottom <= r.bottom && m.ppi >= 24 && m.ppi <= 960 && int64_t(r.right) - r.left <= 65536 &&
           int64_t(r.bottom) - r.top <= 65536 && r.left >= -1000000 && r.top >= -1000000 && r.right <= 1000000 &&
           r.bottom <= 1000000;
}

// Handles are 1-based monitor indices.
const OsMonitorDesc* MonitorOf(OsHMONITOR h) {
    size_t i = uintptr_t(h);
    if (i < 1 || i > D().monitors.size()) return nullptr;
    return &D().monitors[i - 1];
}

size_t PrimaryIndex() {
    for (size_t i = 0; i < D().monitors.size(); ++i)
        if (D().monitors[i].primary) return i;
    return 0;
}

int64_t DistanceSq(const OsRect& r, OsPoint p) {
    int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

OsHMONITOR FromPoint(OsPoint p, uint32_t flags) {
    auto& ms = D().monitors;
    size_t best = 0;
    int64_t bestD = INT64_MAX;
    for (size_t i = 0; i < ms.size(); ++i) {
        int64_t d = DistanceSq(ms[i].monitor, p);
        if (d == 0) return (OsHMONITOR)(i + 1);
        if (d < bestD) bestD = d, best = i;
    }
    if (flags == OS_MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == OS_MONITOR_DEFAULTTOPRIMARY) return (OsHMONITOR)(PrimaryIndex() + 1);
    return (OsHMONITOR)(best + 1);
}

OsHMONITOR FromRect(const OsRect& r, uint32_t flags) {
    auto& ms = D().monitors;
    int64_t bestArea = 0;
    size_t best = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        OsRect x = Intersect(ms[i].monitor, r);
        int64_t a = int64_t(x.right - x.left) * (x.bottom - x.top);
        if (a > bestArea) bestArea = a, best = i;
    }
    if (bestArea > 0) return (OsHMONITOR)(best + 1);
    return FromPoint(OsPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, flags);
}

OsRect VirtualScreen() {
    OsRect v = D().monitors[0].monitor;
    for (auto& m : D().monitors) {
        v.left = std::min(v.left, m.monitor.left);
        v.top = std::min(v.top, m.monitor.top);
        v.right = std::max(v.right, m.monitor.right);
        v.bottom = std::max(v.bottom, m.monitor.bottom);
    }
    return v;
}

// Composes one top-level window onto the screen pixels. Lock held.
void ComposeWindow(const Window* w, const OsRect& area, uint32_t* out, int32_t stride) {
    if (w->pixels.empty()) return;
    OsRect r = Intersect(w->rect, area);
    if (RectEmpty(r)) return;
    bool layered = w->exStyle & OS_WS_EX_LAYERED;
    // A layered window shows nothing until it has attributes or a picture.
    if (layered && !w->perPixel && !(w->layeredFlags & (OS_LWA_ALPHA | OS_LWA_COLORKEY))) return;
    bool perPixel = layered && w->perPixel;
    bool constant = layered && !w->perPixel && (w->layeredFlags & OS_LWA_ALPHA);
    bool keyed = layered && !w->perPixel && (w->layeredFlags & OS_LWA_COLORKEY);
    uint32_t k = layered ? w->alpha : 255;
    bool glass = w->glass && D().composition;
    OsRect glassInner{};
    if (glass) {
        const OsRect& m = w->glassMargins;
        if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0)
            glassInner = OsRect{0, 0, 0, 0}; // sheet of glass: no opaque inner part
        else
            glassInner = OsRect{m.left, m.top, w->pw - m.right, w->ph - m.bottom};
    }
    uint32_t key = ((w->colorKey & 0xFF) << 16) | (w->colorKey & 0xFF00) | ((w->colorKey >> 16) & 0xFF);
    // The composed part: the window's rectangle in the area, inside its shape.
    pixman_region32_t part;
    RegionFromRect(
        &part, OsRect{r.left, r.top, std::min(r.right, w->rect.left + w->pw), std::min(r.bottom, w->rect.top + w->ph)});
    if (w->shape) {
        pixman_region32_t shape;
        pixman_region32_init(&shape);
        pixman_region32_copy(&shape, w->shape);
        pixman_region32_translate(&shape, w->rect.left, w->rect.top);
        pixman_region32_intersect(&part, &part, &shape);
        pixman_region32_fini(&shape);
    }
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&part, &n);
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int32_t y = b.y1; y < b.y2; ++y) {
            int32_t wy = y - w->rect.top;
            uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(y - area.top) * stride);
            const uint32_t* srow = w->pixels.data() + size_t(wy) * w->pw;
            bool rowInGlassInner = wy >= glassInner.top && wy < glassInner.bottom;
            for (int32_t x = b.x1; x < b.x2; ++x) {
                int32_t wx = x - w->rect.left;
                uint32_t s = srow[wx];
                uint32_t& dp = d[x - area.left];
                bool srcAlpha =
                    perPixel || (glass && !(rowInGlassInner && wx >= glassInner.left && wx < glassInner.right));
                if (keyed && (s & 0xFFFFFF) == key) continue;
                if (srcAlpha) {
                    // Premultiplied source-over, scaled by the constant alpha.
                    uint32_t o = 0;
                    uint32_t sa = Div255Round((s >> 24) * k);
                    for (int c = 0; c < 24; c += 8) {
                        uint32_t sc = Div255Round(((s >> c) & 0xFF) * k);
                        uint32_t dc = (dp >> c) & 0xFF;
                        o |= std::min<uint32_t>(255, sc + Div255Round(dc * (255 - sa))) << c;
                    }
                    dp = o | 0xFF000000;
                } else if (constant && k != 255) {
                    uint32_t o = 0;
                    for (int c = 0; c < 24; c += 8) {
                        uint32_t sc = (s >> c) & 0xFF, dc = (dp >> c) & 0xFF;
                        o |= Div255Round(sc * k + dc * (255 - k)) << c;
                    }
                    dp = o | 0xFF000000;
                } else {
                    dp = s | 0xFF000000;
                }
            }
        }
    }
    pixman_region32_fini(&part);
}

} // namespace

OsRect WorkAreaAt(OsPoint p) {
    const OsMonitorDesc* m = MonitorOf(FromPoint(p, OS_MONITOR_DEFAULTTONEAREST));
    return m->work;
}

bool CompositionOn() { return D().composition; }

} // namespace wm

using namespace wm;

OS_EXTERN_C bool OsDesktopSetMonitors(const OsMonitorDesc* monitors, uint32_t count) {
    if (!monitors || count < 1 || count > 16) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!ValidMonitor(monitors[i])) return false;
    std::lock_guard lock(S().lock);
    D().monitors.assign(monitors, monitors + count);
    int primaries = 0;
    for (auto& m : D().monitors) {
        if (m.primary && primaries++) m.primary = 0;
    }
    if (!primaries) D().monitors[0].primary = 1;
    for (auto& m : D().monitors) m.primary = m.primary ? 1 : 0;
    return true;
}

OS_EXTERN_C uint32_t OsDesktopGetMonitorCount(void) {
    std::lock_guard lock(S().lock);
    return uint32_t(D().monitors.size());
}

OS_EXTERN_C bool OsDesktopGetMonitor(uint32_t index, OsMonitorDesc* monitor) {
    std::lock_guard lock(S().lock);
    if (!monitor || index >= D().monitors.size()) return false;
    *monitor = D().monitors[index];
    return true;
}

OS_EXTERN_C void OsDesktopSetBackground(uint32_t color) {
    std::lock_guard lock(S().lock);
    D().background = color & 0xFFFFFF;
}

OS_EXTERN_C void OsDesktopSetComposition(bool on) {
    std::lock_guard lock(S().lock);
    D().composition = on;
}

OS_EXTERN_C void OsDesktopReset(void) {
    std::lock_guard lock(S().lock);
    D().Reset();
}

OS_EXTERN_C bool OsDesktopLoadSettings(const char* path) {
    Settings st;
    if (!ParseSettings(path, st)) return false;
    {
        std::lock_guard lock(S().lock);
        D().Apply(st);
    }
    if (st.doubleClick > 0) OsSetDoubleClickTime(uint32_t(st.doubleClick));
    return true;
}

OS_EXTERN_C OsHMONITOR OsMonitorFromPoint(OsPoint point, uint32_t flags) {
    std::lock_guard lock(S().lock);
    return FromPoint(point, flags);
}

OS_EXTERN_C OsHMONITOR OsMonitorFromRect(const OsRect* rect, uint32_t flags) {
    if (!rect) return nullptr;
    std::lock_guard lock(S().lock);
    return FromRect(*rect, flags);
}

OS_EXTERN_C OsHMONITOR OsMonitorFromWindow(OsHWND window, uint32_t flags) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return flags == OS_MONITOR_DEFAULTTONULL ? nullptr : (OsHMONITOR)(PrimaryIndex() + 1);
    return FromRect(ScreenRect(w), flags);
}

OS_EXTERN_C bool OsGetMonitorInfo(OsHMONITOR monitor, OsMonitorInfo* info) {
    std::lock_guard lock(S().lock);
    const OsMonitorDesc* m = MonitorOf(monitor);
    if (!m || !info) return false;
    info->rcMonitor = m->monitor;
    info->rcWork = m->work;
    info->dwFlags = m->primary ? uint32_t(OS_MONITORINFOF_PRIMARY) : 0u;
    return true;
}

OS_EXTERN_C uint32_t OsGetMonitorPPI(OsHMONITOR monitor) {
    std::lock_guard lock(S().lock);
    const OsMonitorDesc* m = MonitorOf(monitor);
    return m ? m->ppi : 0;
}

OS_EXTERN_C bool OsGetMonitorRefresh(OsHMONITOR monitor, uint32_t* numerator, uint32_t* denominator) {
    std::lock_guard lock(S().lock);
    const OsMonitorDesc* m = MonitorOf(monitor);
    if (!m || !m->refreshNumerator) return false;
    if (numerator) *numerator = m->refreshNumerator;
    if (denominator) *denominator = m->refreshDenominator ? m->refreshDenominator : 1;
    return true;
}

OS_EXTERN_C uint32_t OsGetScreenPPI(void) {
    std::lock_guard lock(S().lock);
    return D().monitors[PrimaryIndex()].ppi;
}

OS_EXTERN_C int32_t OsGetSystemMetrics(int32_t index) {
    std::lock_guard lock(S().lock);
    const OsRect& p = D().monitors[PrimaryIndex()].monitor;
    OsRect v = VirtualScreen();
    switch (index) {
    case OS_SM_CXSCREEN: return p.right - p.left;
    case OS_SM_CYSCREEN: return p.bottom - p.top;
    case OS_SM_CXVSCROLL: return 17;
    case OS_SM_CYCAPTION: return 23;
    case OS_SM_CXBORDER:
    case OS_SM_CYBORDER: return 1;
    case OS_SM_CXFRAME:
    case OS_SM_CYFRAME: return 4;
    case OS_SM_CXDOUBLECLK:
    case OS_SM_CYDOUBLECLK: return 4;
    case OS_SM_CXDRAG:
    case OS_SM_CYDRAG: return 4;
    case OS_SM_XVIRTUALSCREEN: return v.left;
    case OS_SM_YVIRTUALSCREEN: return v.top;
    case OS_SM_CXVIRTUALSCREEN: return v.right - v.left;
    case OS_SM_CYVIRTUALSCREEN: return v.bottom - v.top;
    case OS_SM_CMONITORS: return int32_t(D().monitors.size());
    case OS_SM_DIGITIZER: return DigitizerMetric(false);
    case OS_SM_MAXIMUMTOUCHES: return DigitizerMetric(true);
    }
    return 0;
}

OS_EXTERN_C uint32_t OsGetSysColor(int32_t index) {
    std::lock_guard lock(S().lock);
    if (index < 0 || index >= 31) return 0;
    return D().sysColors[index];
}

OS_EXTERN_C bool OsSetSysColor(int32_t index, uint32_t color) {
    std::lock_guard lock(S().lock);
    if (index < 0 || index >= 31) return false;
    D().sysColors[index] = color & 0xFFFFFF;
    return true;
}

OS_EXTERN_C bool OsDwmIsCompositionEnabled(bool* enabled) {
    if (!enabled) return false;
    std::lock_guard lock(S().lock);
    *enabled = D().composition;
    return true;
}

OS_EXTERN_C bool OsDwmExtendFrameIntoClientArea(OsHWND window, const OsMargins* margins) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !margins || w->parent) return false;
    if (!D().composition) return false;
    const OsMargins& m = *margins;
    w->glass = m.cxLeftWidth || m.cxRightWidth || m.cyTopHeight || m.cyBottomHeight;
    w->glassMargins = OsRect{m.cxLeftWidth, m.cyTopHeight, m.cxRightWidth, m.cyBottomHeight};
    return true;
}

OS_EXTERN_C bool OsDwmGetCompositionTimingInfo(OsCompositionTiming* timing) {
    if (!timing) return false;
    std::lock_guard lock(S().lock);
    if (!D().composition) return false;
    const OsMonitorDesc& m = D().monitors[PrimaryIndex()];
    if (!m.refreshNumerator) return false;
    uint32_t den = m.refreshDenominator ? m.refreshDenominator : 1;
    timing->rateRefreshNumerator = m.refreshNumerator;
    timing->rateRefreshDenominator = den;
    uint64_t freq = uint64_t(OsQueryPerformanceFrequency());
    timing->qpcRefreshPeriod = freq * den / m.refreshNumerator;
    uint64_t now = uint64_t(OsQueryPerformanceCounter());
    timing->cFrame = timing->qpcRefreshPeriod ? now / timing->qpcRefreshPeriod : 0;
    timing->qpcVBlank = timing->cFrame * timing->qpcRefreshPeriod;
    return true;
}

OS_EXTERN_C bool OsSetLayeredWindowAttributes(OsHWND window, uint32_t colorKey, uint8_t alpha, uint32_t flags) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !(w->exStyle & OS_WS_EX_LAYERED) || w->parent) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    w->perPixel = false;
    w->colorKey = colorKey;
    w->alpha = (flags & OS_LWA_ALPHA) ? alpha : 255;
    w->layeredFlags = flags;
    // The window is painted again through WM_PAINT.
    InvalidateWindowRect(w, nullptr, true, true);
    return true;
}

OS_EXTERN_C bool OsGetLayeredWindowAttributes(OsHWND window, uint32_t* colorKey, uint8_t* alpha, uint32_t* flags) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !(w->exStyle & OS_WS_EX_LAYERED) || w->perPixel) return false;
    if (colorKey) *colorKey = w->colorKey;
    if (alpha) *alpha = w->alpha;
    if (flags) *flags = w->layeredFlags;
    return true;
}

OS_EXTERN_C bool OsUpdateLayeredWindowPixels(OsHWND window, const OsPoint* position, const OsSize* size,
                                             const uint32_t* pixels, int32_t stride, uint8_t constantAlpha) {
    OsRect rect;
    {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        if (!w || !(w->exStyle & OS_WS_EX_LAYERED) || w->parent) {
            OsSetLastError(OS_ERROR_INVALID_PARAMETER);
            return false;
        }
        rect = w->rect;
    }
    int32_t cx = size ? size->cx : rect.right - rect.left;
    int32_t cy = size ? size->cy : rect.bottom - rect.top;
    if (cx < 0 || cy < 0 || (cx && cy && (!pixels || stride < cx * 4))) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    if (position || size) {
        OsPoint p = position ? *position : OsPoint{rect.left, rect.top};
        OsSetWindowPos(window, nullptr, p.x, p.y, cx, cy, OS_SWP_NOZORDER | OS_SWP_NOACTIVATE | OS_SWP_NOREDRAW);
    }
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    EnsureBackingStore(w);
    w->perPixel = true;
    w->alpha = constantAlpha;
    pixman_region32_clear(&w->update); // the picture is complete: nothing to paint
    w->erase = false;
    w->ncPaint = false;
    for (int32_t y = 0; y < std::min(cy, w->ph); ++y) {
        const uint32_t* src =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * stride);
        std::copy(src, src + std::min(cx, w->pw), w->pixels.begin() + size_t(y) * w->pw);
    }
    return true;
}

OS_EXTERN_C bool OsCaptureScreen(const OsRect* area, uint32_t* pixels, int32_t stride) {
    if (!area || RectEmpty(*area) || !pixels || stride < (area->right - area->left) * 4) return false;
    std::lock_guard lock(S().lock);
    uint32_t bg = D().background;
    uint32_t px = 0xFF000000 | ((bg & 0xFF) << 16) | (bg & 0xFF00) | ((bg >> 16) & 0xFF);
    for (int32_t y = area->top; y < area->bottom; ++y) {
        uint32_t* row =
            reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y - area->top) * stride);
        std::fill(row, row + (area->right - area->left), px);
    }
    auto& tops = S().topLevels;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const Window* w = *it;
        if (!(w->style & OS_WS_VISIBLE) || w->destroyed || (w->style & OS_WS_MINIMIZE)) continue;
        ComposeWindow(w, *area, pixels, stride);
    }
    return true;
}

OS_EXTERN_C bool OsCaptureWindow(OsHWND window, uint32_t* pixels, int32_t stride) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !pixels) return false;
    Window* root = Root(w);
    OsRect r = ScreenRect(w);
    OsRect rr = root->rect;
    int32_t width = r.right - r.left, height = r.bottom - r.top;
    if (stride < width * 4) return false;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * stride);
        for (int32_t x = 0; x < width; ++x) {
            int32_t sx = r.left - rr.left + x, sy = r.top - rr.top + y;
            row[x] =
                (sx >= 0 && sy >= 0 && sx < root->pw && sy < root->ph) ? root->pixels[size_t(sy) * root->pw + sx] : 0;
        }
    }
    return true;
}
