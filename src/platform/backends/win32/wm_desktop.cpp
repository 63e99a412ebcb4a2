// The real desktop: monitors, pixels per inch, refresh rates, system
// metrics and colours, and the compositor (dwmapi, loaded at run time).
//
// The set-up calls of the headless desktop answer false with
// OS_ERROR_NOT_SUPPORTED: the system's counterparts change the settings of
// the whole machine. Tests that need them skip on OS_WSF_SET_DESKTOP.
//
// Threads: any thread.
#include <dwmapi.h>
#include <shellscalingapi.h>

#include <vector>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/desktop.h"
#include "platform/touch.h"

using namespace os::win32;

// Answers monitor, metric, colour and compositor queries by calling Win32 and translating the
// results into the platform's records. Monitor handles are the system's own, cast both ways, and
// some records go through by pointer cast, so the assertions here stop the build if size, field
// offsets or flag values drift apart. Monitor queries ask the system afresh on each call; what
// stays between calls is the entry points looked up at run time, held in function-local statics.
// Frame calls check that composition is on before they reach the compositor.
static_assert(sizeof(OsMonitorInfo) == sizeof(MONITORINFO), "monitor record passes as it is");
static_assert(offsetof(OsMonitorInfo, rcMonitor) == offsetof(MONITORINFO, rcMonitor));
static_assert(offsetof(OsMonitorInfo, rcWork) == offsetof(MONITORINFO, rcWork));
static_assert(offsetof(OsMonitorInfo, dwFlags) == offsetof(MONITORINFO, dwFlags));
static_assert(sizeof(OsMargins) == sizeof(MARGINS) &&
              offsetof(OsMargins, cyBottomHeight) == offsetof(MARGINS, cyBottomHeight));
// The default flags are handed to the system unconverted, and the primary bit comes back
// unconverted in OsGetMonitorInfo.
static_assert(OS_MONITOR_DEFAULTTONULL == MONITOR_DEFAULTTONULL &&
              OS_MONITOR_DEFAULTTOPRIMARY == MONITOR_DEFAULTTOPRIMARY &&
              OS_MONITOR_DEFAULTTONEAREST == MONITOR_DEFAULTTONEAREST &&
              OS_MONITORINFOF_PRIMARY == MONITORINFOF_PRIMARY);

namespace {

HMONITOR ToMonitor(OsHMONITOR m) { return reinterpret_cast<HMONITOR>(m); }
OsHMONITOR FromMonitor(HMONITOR m) { return reinterpret_cast<OsHMONITOR>(m); }

// Returns false so that a caller can fail in one expression; the set-up calls that return void
// leave just the last error behind.
bool NotSupported() {
    SetLastError(OS_ERROR_NOT_SUPPORTED);
    return false;
}

// TRUE keeps the enumeration going. The list pointer stays valid because EnumDisplayMonitors makes
// its callbacks before it returns.
BOOL CALLBACK AddMonitor(HMONITOR m, HDC, LPRECT, LPARAM list) {
    reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(m);
    return TRUE;
}

// The order is the system's, and an index into this list holds only while the set of monitors
// stays the same.
std::vector<HMONITOR> Monitors() {
    std::vector<HMONITOR> found;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Falls back to 96, the value of unscaled Windows, when there is no screen context or it reports
// nothing positive.
uint32_t ScreenPPI() {
    HDC screen = GetDC(nullptr);
    const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return ppi > 0 ? uint32_t(ppi) : 96;
}

uint32_t MonitorPPI(HMONITOR monitor) {
    using GetDpi = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    static const auto getDpi = WmSystemProc<GetDpi>(L"shcore.dll", "GetDpiForMonitor");
    UINT x = 0, y = 0;
    // The vertical value is taken, which matches LOGPIXELSY in the fallback.
    if (getDpi && SUCCEEDED(getDpi(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && y) return y;
    return ScreenPPI(); // before per-monitor resolution every monitor had the screen's
}

// Hz as the display settings report it; false when unknown (0 and 1 mean
// "the hardware's default").
bool Refresh(HMONITOR monitor, uint32_t* hz) {
    // The extended record is needed for szDevice, the name by which the display settings are
    // looked up.
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return false;
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    // On failure hz is left untouched, so callers start it at 0.
    if (!EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode) || mode.dmDisplayFrequency <= 1)
        return false;
    *hz = mode.dmDisplayFrequency;
    return true;
}

bool CompositionOn() {
    using IsEnabled = HRESULT(WINAPI*)(BOOL*);
    static const auto isEnabled = WmSystemProc<IsEnabled>(L"dwmapi.dll", "DwmIsCompositionEnabled");
    BOOL on = FALSE;
    // A missing entry point, a failed call and composition switched off all count as off.
    return isEnabled && SUCCEEDED(isEnabled(&on)) && on;
}

} // namespace

// --- Desktop set-up (the headless desktop's) ----------------------------------------

OS_EXTERN_C bool OsDesktopSetMonitors(const OsMonitorDesc*, uint32_t) { return NotSupported(); }
OS_EXTERN_C void OsDesktopSetBackground(uint32_t) { NotSupported(); }
OS_EXTERN_C void OsDesktopSetComposition(bool) { NotSupported(); }
OS_EXTERN_C bool OsDesktopLoadSettings(const char*) { return NotSupported(); }
OS_EXTERN_C void OsDesktopReset(void) {} // nothing was changed
OS_EXTERN_C bool OsSetSysColor(int32_t, uint32_t) { return NotSupported(); }
OS_EXTERN_C void OsDesktopSetDigitizer(int32_t, int32_t) { NotSupported(); }

// --- Monitors ---------------------------------------------------------------------------

OS_EXTERN_C uint32_t OsDesktopGetMonitorCount(void) { return uint32_t(Monitors().size()); }

OS_EXTERN_C bool OsDesktopGetMonitor(uint32_t index, OsMonitorDesc* monitor) {
    const std::vector<HMONITOR> all = Monitors();
    if (index >= all.size() || !monitor) return false;
    MONITORINFO info{sizeof(info), {}, {}, 0};
    if (!GetMonitorInfoW(all[index], &info)) return false;
    uint32_t hz = 0;
    // An unknown rate does not fail the call: the record then carries 0, whereas
    // OsGetMonitorRefresh returns false.
    const bool known = Refresh(all[index], &hz);
    *monitor =
        OsMonitorDesc{OsRect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom},
                      OsRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom},
                      MonitorPPI(all[index]),
                      known ? hz : 0,
                      1,
                      (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0};
    return true;
}

// The flags decide the answer for a point on no monitor: null, the primary or the nearest.
OS_EXTERN_C OsHMONITOR OsMonitorFromPoint(OsPoint point, uint32_t flags) {
    return FromMonitor(MonitorFromPoint(POINT{point.x, point.y}, flags));
}

OS_EXTERN_C OsHMONITOR OsMonitorFromRect(const OsRect* rect, uint32_t flags) {
    // A null rectangle gives null whatever the flags say, even when they ask for the primary.
    return rect ? FromMonitor(MonitorFromRect(reinterpret_cast<const RECT*>(rect), flags)) : nullptr;
}

OS_EXTERN_C OsHMONITOR OsMonitorFromWindow(OsHWND window, uint32_t flags) {
    return FromMonitor(MonitorFromWindow(ToHwnd(window), flags));
}

OS_EXTERN_C bool OsGetMonitorInfo(OsHMONITOR monitor, OsMonitorInfo* info) {
    if (!info) return false;
    // The platform's callers need not fill in the size.
    info->cbSize = sizeof(MONITORINFO);
    // The size set above selects the plain record, so the system writes no device name past its
    // end.
    return GetMonitorInfoW(ToMonitor(monitor), reinterpret_cast<MONITORINFO*>(info));
}

OS_EXTERN_C uint32_t OsGetMonitorPPI(OsHMONITOR monitor) {
    MONITORINFO info{sizeof(info), {}, {}, 0};
    // Serves as the handle check: without it MonitorPPI would answer a dead handle with the
    // screen's value instead of 0.
    if (!GetMonitorInfoW(ToMonitor(monitor), &info)) return 0;
    return MonitorPPI(ToMonitor(monitor));
}

// The rate is whole hertz over 1, so 60 Hz gives 60/1. Either output may be null.
OS_EXTERN_C bool OsGetMonitorRefresh(OsHMONITOR monitor, uint32_t* numerator, uint32_t* denominator) {
    uint32_t hz = 0;
    if (!Refresh(ToMonitor(monitor), &hz)) return false;
    if (numerator) *numerator = hz;
    if (denominator) *denominator = 1;
    return true;
}

OS_EXTERN_C uint32_t OsGetScreenPPI(void) { return ScreenPPI(); }

OS_EXTERN_C int32_t OsGetSystemMetrics(int32_t index) { return GetSystemMetrics(index); }

OS_EXTERN_C uint32_t OsGetSysColor(int32_t index) {
    // Valid indices are 0 to 30. The 0 returned for others is also black, so a caller cannot tell
    // the two apart.
    if (index < 0 || index >= 31) return 0;
    return GetSysColor(index);
}

// --- The compositor -----------------------------------------------------------------
// Wine answers the frame calls with composition off; the platform's promise
// holds instead: with composition off they fail, and a caller falls back to
// its own clock.

OS_EXTERN_C bool OsDwmIsCompositionEnabled(bool* enabled) {
    // The return value says only that an answer was written; whether composition is on is in
    // *enabled.
    if (!enabled) return false;
    *enabled = CompositionOn();
    return true;
}

OS_EXTERN_C bool OsDwmExtendFrameIntoClientArea(OsHWND window, const OsMargins* margins) {
    using Extend = HRESULT(WINAPI*)(HWND, const MARGINS*);
    static const auto extend = WmSystemProc<Extend>(L"dwmapi.dll", "DwmExtendFrameIntoClientArea");
    HWND w = ToHwnd(window);
    // Bad arguments, dead windows and child windows fail before the compositor is considered, so
    // they do not set OS_ERROR_NOT_SUPPORTED here. IsWindow comes first so that the style is read
    // from an existing window.
    if (!margins || !IsWindow(w) || (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) return false;
    if (!extend || !CompositionOn()) return NotSupported();
    return SUCCEEDED(extend(w, reinterpret_cast<const MARGINS*>(margins)));
}

OS_EXTERN_C bool OsDwmGetCompositionTimingInfo(OsCompositionTiming* timing) {
    using Timing = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);
    static const auto get = WmSystemProc<Timing>(L"dwmapi.dll", "DwmGetCompositionTimingInfo");
    if (!timing) return false;
    if (!get || !CompositionOn()) return NotSupported();
    DWM_TIMING_INFO info{};
    info.cbSize = sizeof(info);
    // A null window asks for the desktop's timing. A zero numerator is refused, since no frame
    // period can be derived from it.
    if (FAILED(get(nullptr, &info)) || info.rateRefresh.uiNumerator == 0) return false;
    timing->rateRefreshNumerator = info.rateRefresh.uiNumerator;
    // A zero denominator becomes 1 so that callers can divide by it: 60/0 is reported as 60/1.
    timing->rateRefreshDenominator = info.rateRefresh.uiDenominator ? info.rateRefresh.uiDenominator : 1;
    // Both times are in performance counter ticks: at 10,000,000 ticks a second, a 60 Hz period is
    // about 166,667.
    timing->qpcRefreshPeriod = info.qpcRefreshPeriod;
    timing->qpcVBlank = info.qpcVBlank;
    timing->cFrame = info.cFrame;
    return true;
}
