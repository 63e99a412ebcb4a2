// The desktop: monitors and work areas, pixels per inch, refresh rate,
// system metrics and colours, the compositor (composition on/off, glass
// frames, frame timing), layered windows and screen composition.
//
// The headless desktop starts with one 1920 x 1080 monitor at 96 pixels per
// inch, 60 Hz, a work area without a task bar, composition on and a white
// background; a test (or a settings file: OsDesktopLoadSettings, or the
// file VELTO_DESKTOP_SETTINGS names, read at start-up) replaces them.
//
// Threads: any thread (one lock inside).
#pragma once

#include "platform/window.h"

typedef struct OsMonitor_* OsHMONITOR;

typedef struct {
    OsRect monitor;                                // screen coordinates
    OsRect work;                                   // inside monitor
    uint32_t ppi;                                  // pixels per inch (96 = 100 %)
    uint32_t refreshNumerator, refreshDenominator; // Hz = num / den; num 0: unknown
    int32_t primary;                               // exactly one monitor is primary (the first if none says so)
} OsMonitorDesc;

// Replaces the monitors (1..16); false (nothing changed) for bad input:
// empty rectangles, a work area outside its monitor, ppi outside 24..960.
OS_EXTERN_C OS_API bool OsDesktopSetMonitors(const OsMonitorDesc* monitors, uint32_t count);
OS_EXTERN_C OS_API uint32_t OsDesktopGetMonitorCount(void);
OS_EXTERN_C OS_API bool OsDesktopGetMonitor(uint32_t index, OsMonitorDesc* monitor);
// Background colour (0x00BBGGRR) of the desktop behind all windows.
OS_EXTERN_C OS_API void OsDesktopSetBackground(uint32_t color);
OS_EXTERN_C OS_API void OsDesktopSetComposition(bool on);
// Reads the desktop settings from a text file of "key = value" lines:
// monitor = left top right bottom [workLeft workTop workRight workBottom]
// [ppi] [refreshNum/refreshDen]; composition = 0|1; background = 0xBBGGRR;
// doubleclick = ms. Unknown keys and bad lines are skipped; false when the
// file cannot be read or no monitor line is valid (nothing changed then).
OS_EXTERN_C OS_API bool OsDesktopLoadSettings(const char* path);
// Restores the start-up desktop (monitors, composition, background): the
// defaults above, or the settings file named by the environment variable
// VELTO_DESKTOP_SETTINGS when it is set and valid.
OS_EXTERN_C OS_API void OsDesktopReset(void);

enum : uint32_t {
    OS_MONITOR_DEFAULTTONULL = 0,
    OS_MONITOR_DEFAULTTOPRIMARY = 1,
    OS_MONITOR_DEFAULTTONEAREST = 2,
    OS_MONITORINFOF_PRIMARY = 1,
};
typedef struct {
    uint32_t cbSize;
    OsRect rcMonitor;
    OsRect rcWork;
    uint32_t dwFlags;
} OsMonitorInfo;
OS_EXTERN_C OS_API OsHMONITOR OsMonitorFromPoint(OsPoint point, uint32_t flags);
OS_EXTERN_C OS_API OsHMONITOR OsMonitorFromRect(const OsRect* rect, uint32_t flags);
OS_EXTERN_C OS_API OsHMONITOR OsMonitorFromWindow(OsHWND window, uint32_t flags);
OS_EXTERN_C OS_API bool OsGetMonitorInfo(OsHMONITOR monitor, OsMonitorInfo* info);
// Pixels per inch of a monitor (effective = raw on this desktop).
OS_EXTERN_C OS_API uint32_t OsGetMonitorPPI(OsHMONITOR monitor);
// Refresh rate of a monitor; false when the numerator is 0 (unknown).
OS_EXTERN_C OS_API bool OsGetMonitorRefresh(OsHMONITOR monitor, uint32_t* numerator, uint32_t* denominator);
// Pixels per inch of the screen (the primary monitor's), as the screen
// device context's LOGPIXELSY.
OS_EXTERN_C OS_API uint32_t OsGetScreenPPI(void);

// GetSystemMetrics indices (SM_*).
enum : int32_t {
    OS_SM_CXSCREEN = 0,
    OS_SM_CYSCREEN = 1,
    OS_SM_CXVSCROLL = 2,
    OS_SM_CYCAPTION = 4,
    OS_SM_CXBORDER = 5,
    OS_SM_CYBORDER = 6,
    OS_SM_CXDOUBLECLK = 36,
    OS_SM_CYDOUBLECLK = 37,
    OS_SM_CXFRAME = 32,
    OS_SM_CYFRAME = 33,
    OS_SM_CXDRAG = 68,
    OS_SM_CYDRAG = 69,
    OS_SM_XVIRTUALSCREEN = 76,
    OS_SM_YVIRTUALSCREEN = 77,
    OS_SM_CXVIRTUALSCREEN = 78,
    OS_SM_CYVIRTUALSCREEN = 79,
    OS_SM_CMONITORS = 80,
    OS_SM_DIGITIZER = 94,
    OS_SM_MAXIMUMTOUCHES = 95,
};
OS_EXTERN_C OS_API int32_t OsGetSystemMetrics(int32_t index);

// System colours (COLOR_*), 0x00BBGGRR.
enum : int32_t {
    OS_COLOR_WINDOW = 5,
    OS_COLOR_WINDOWTEXT = 8,
    OS_COLOR_HIGHLIGHT = 13,
    OS_COLOR_HIGHLIGHTTEXT = 14,
    OS_COLOR_BTNFACE = 15,
    OS_COLOR_BTNSHADOW = 16,
    OS_COLOR_GRAYTEXT = 17,
    OS_COLOR_BTNTEXT = 18,
    OS_COLOR_BTNHIGHLIGHT = 20,
    OS_COLOR_INFOTEXT = 23,
    OS_COLOR_INFOBK = 24,
    OS_COLOR_MENU = 4,
    OS_COLOR_MENUTEXT = 7,
};
// 0 for an unknown index.
OS_EXTERN_C OS_API uint32_t OsGetSysColor(int32_t index);
OS_EXTERN_C OS_API bool OsSetSysColor(int32_t index, uint32_t color);

// --- Compositor ---------------------------------------------------------
OS_EXTERN_C OS_API bool OsDwmIsCompositionEnabled(bool* enabled);
typedef struct {
    int32_t cxLeftWidth, cxRightWidth, cyTopHeight, cyBottomHeight; // -1: whole window (sheet of glass)
} OsMargins;
// Glass: with composition on, the extended frame area of the window is
// composed by the per-pixel alpha of its pixels. Fails with composition off.
OS_EXTERN_C OS_API bool OsDwmExtendFrameIntoClientArea(OsHWND window, const OsMargins* margins);
typedef struct {
    uint32_t rateRefreshNumerator, rateRefreshDenominator;
    uint64_t qpcRefreshPeriod; // performance-counter ticks per frame
    uint64_t qpcVBlank;        // counter value of the last frame start
    uint64_t cFrame;           // frames since composition started
} OsCompositionTiming;
// Fails with composition off or an unknown refresh rate.
OS_EXTERN_C OS_API bool OsDwmGetCompositionTimingInfo(OsCompositionTiming* timing);

// --- Layered windows ------------------------------------------------------
enum : uint32_t {
    OS_LWA_COLORKEY = 0x1,
    OS_LWA_ALPHA = 0x2,
    OS_ULW_ALPHA = 0x2,
};
// Constant opacity of a layered window (its own pixels are opaque).
OS_EXTERN_C OS_API bool OsSetLayeredWindowAttributes(OsHWND window, uint32_t colorKey, uint8_t alpha, uint32_t flags);
OS_EXTERN_C OS_API bool OsGetLayeredWindowAttributes(OsHWND window, uint32_t* colorKey, uint8_t* alpha,
                                                     uint32_t* flags);
// Per-pixel alpha update: replaces the layered window's picture with
// premultiplied 32-bit pixels (rows top-down, stride in bytes) and optionally
// moves and sizes it; constantAlpha scales the whole picture. Pixels are
// copied. Fails for a window without OS_WS_EX_LAYERED or a child.
OS_EXTERN_C OS_API bool OsUpdateLayeredWindowPixels(OsHWND window, const OsPoint* position, const OsSize* size,
                                                    const uint32_t* pixels, int32_t stride, uint8_t constantAlpha);

// --- Screen composition ---------------------------------------------------
// Composes the desktop: background, then every visible top-level window
// from the bottom of the z-order up (window regions clip; layered windows
// blend with their opacity: out = (s x a + d x (255 - a) + 127) / 255 per
// channel for constant alpha, premultiplied source-over for per-pixel alpha
// and glass). Writes the screen rectangle area into pixels (0xAARRGGBB,
// rows top-down, stride in bytes, alpha 255). False for a bad rectangle.
OS_EXTERN_C OS_API bool OsCaptureScreen(const OsRect* area, uint32_t* pixels, int32_t stride);
// The window's own pixels (the whole window, children drawn in), unblended.
OS_EXTERN_C OS_API bool OsCaptureWindow(OsHWND window, uint32_t* pixels, int32_t stride);
