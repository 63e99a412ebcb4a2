// Input: capture, focus and activation, key state, cursors and the cursor
// position, hover and leave tracking, and the injection calls by which a
// test (or a presenter) feeds mouse and keyboard input to the desktop.
//
// Injected input is routed as on the real system: mouse messages go to the
// capture window or else to the window under the cursor (client or
// non-client messages after WM_NCHITTEST), keys go to the focus window.
// They are posted to the target's thread, so they are seen by peek/get and
// pass through that thread's hooks.
//
// Threads: capture and focus are per thread (as the real system's per-queue
// state) but a single desktop-wide value is kept here since one thread
// normally owns the user interface; injection from any thread.
#pragma once

#include "platform/message.h"

// Virtual keys (VK_*).
enum : uint32_t {
    OS_VK_LBUTTON = 0x01,
    OS_VK_RBUTTON = 0x02,
    OS_VK_CANCEL = 0x03,
    OS_VK_MBUTTON = 0x04,
    OS_VK_XBUTTON1 = 0x05,
    OS_VK_XBUTTON2 = 0x06,
    OS_VK_BACK = 0x08,
    OS_VK_TAB = 0x09,
    OS_VK_RETURN = 0x0D,
    OS_VK_SHIFT = 0x10,
    OS_VK_CONTROL = 0x11,
    OS_VK_MENU = 0x12,
    OS_VK_ESCAPE = 0x1B,
    OS_VK_SPACE = 0x20,
    OS_VK_PRIOR = 0x21,
    OS_VK_NEXT = 0x22,
    OS_VK_END = 0x23,
    OS_VK_HOME = 0x24,
    OS_VK_LEFT = 0x25,
    OS_VK_UP = 0x26,
    OS_VK_RIGHT = 0x27,
    OS_VK_DOWN = 0x28,
    OS_VK_INSERT = 0x2D,
    OS_VK_DELETE = 0x2E,
    OS_VK_APPS = 0x5D,
    OS_VK_F1 = 0x70,
    OS_VK_F10 = 0x79,
};

// Mouse key flags in wParam of mouse messages (MK_*).
enum : uint32_t {
    OS_MK_LBUTTON = 0x0001,
    OS_MK_RBUTTON = 0x0002,
    OS_MK_SHIFT = 0x0004,
    OS_MK_CONTROL = 0x0008,
    OS_MK_MBUTTON = 0x0010,
    OS_MK_XBUTTON1 = 0x0020,
    OS_MK_XBUTTON2 = 0x0040,
};

// Non-client hit-test codes (HT*).
enum : int32_t {
    OS_HTERROR = -2,
    OS_HTTRANSPARENT = -1,
    OS_HTNOWHERE = 0,
    OS_HTCLIENT = 1,
    OS_HTCAPTION = 2,
    OS_HTBORDER = 18,
};

// WM_ACTIVATE states.
enum : uint32_t { OS_WA_INACTIVE = 0, OS_WA_ACTIVE = 1, OS_WA_CLICKACTIVE = 2 };
// WM_MOUSEACTIVATE answers.
enum : int32_t { OS_MA_ACTIVATE = 1, OS_MA_ACTIVATEANDEAT = 2, OS_MA_NOACTIVATE = 3, OS_MA_NOACTIVATEANDEAT = 4 };

// Returns the previous capture window (of any thread); sends
// WM_CAPTURECHANGED (lParam: the new capture) to the window losing it.
OS_EXTERN_C OS_API OsHWND OsSetCapture(OsHWND window);
OS_EXTERN_C OS_API bool OsReleaseCapture(void);
OS_EXTERN_C OS_API OsHWND OsGetCapture(void);

// Sends WM_KILLFOCUS to the old and WM_SETFOCUS to the new window and
// activates the new window's top-level window. Returns the old focus; a
// disabled window is refused (null, no change). Null removes the focus.
OS_EXTERN_C OS_API OsHWND OsSetFocus(OsHWND window);
OS_EXTERN_C OS_API OsHWND OsGetFocus(void);
// Activation of top-level windows: WM_NCACTIVATE, WM_ACTIVATE (and
// WM_ACTIVATEAPP when the active thread changes) to the old and the new.
OS_EXTERN_C OS_API OsHWND OsSetActiveWindow(OsHWND window);
OS_EXTERN_C OS_API OsHWND OsGetActiveWindow(void);
OS_EXTERN_C OS_API bool OsSetForegroundWindow(OsHWND window);
OS_EXTERN_C OS_API OsHWND OsGetForegroundWindow(void);

// Key state as GetKeyState: bit 15 down, bit 0 toggled.
OS_EXTERN_C OS_API int16_t OsGetKeyState(uint32_t virtualKey);
OS_EXTERN_C OS_API int16_t OsGetAsyncKeyState(uint32_t virtualKey);
// The character a key makes without modifiers (0 for none): letters give
// lower case, or upper case with shift down.
OS_EXTERN_C OS_API char16_t OsVirtualKeyToChar(uint32_t virtualKey);

// Cursors: a table of cursor images. Standard cursors (IDC_* numbers)
// always exist; a program may add its own from 32-bit premultiplied pixels
// (0xAARRGGBB) with a hot spot. The cursor shown is observable.
enum : uint32_t {
    OS_IDC_ARROW = 32512,
    OS_IDC_IBEAM = 32513,
    OS_IDC_WAIT = 32514,
    OS_IDC_CROSS = 32515,
    OS_IDC_SIZEALL = 32646,
    OS_IDC_SIZENWSE = 32642,
    OS_IDC_SIZENESW = 32643,
    OS_IDC_SIZEWE = 32644,
    OS_IDC_SIZENS = 32645,
    OS_IDC_NO = 32648,
    OS_IDC_HAND = 32649,
};
typedef struct {
    int32_t width, height, hotX, hotY;
    uint32_t standardId; // 0 for a created cursor
} OsCursorInfo;
OS_EXTERN_C OS_API OsHCURSOR OsLoadCursor(uint32_t standardId);
// Copies the pixels; null for sizes outside 1..256 or null pixels.
OS_EXTERN_C OS_API OsHCURSOR OsCreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                            int32_t hotY);
// Standard cursors cannot be destroyed.
OS_EXTERN_C OS_API bool OsDestroyCursor(OsHCURSOR cursor);
OS_EXTERN_C OS_API bool OsGetCursorInfo(OsHCURSOR cursor, OsCursorInfo* info);
// Copies width x height pixels of a created cursor; false for a standard one.
OS_EXTERN_C OS_API bool OsGetCursorPixels(OsHCURSOR cursor, uint32_t* pixels, uint32_t capacity);
// Returns the previous cursor shown.
OS_EXTERN_C OS_API OsHCURSOR OsSetCursor(OsHCURSOR cursor);
OS_EXTERN_C OS_API OsHCURSOR OsGetCursor(void);
// The class cursor used by the default WM_SETCURSOR handling.
OS_EXTERN_C OS_API OsHCURSOR OsSetWindowCursor(OsHWND window, OsHCURSOR cursor);

// Cursor position in screen coordinates. Setting it moves the mouse: the
// window under the new position receives WM_MOUSEMOVE as for real input.
OS_EXTERN_C OS_API bool OsGetCursorPos(OsPoint* point);
OS_EXTERN_C OS_API bool OsSetCursorPos(int32_t x, int32_t y);
// Confines the cursor (null: free); positions are clamped into it.
OS_EXTERN_C OS_API bool OsClipCursor(const OsRect* rect);
OS_EXTERN_C OS_API bool OsGetClipCursor(OsRect* rect);

// Hover and leave tracking (TrackMouseEvent).
enum : uint32_t {
    OS_TME_HOVER = 0x00000001,
    OS_TME_LEAVE = 0x00000002,
    OS_TME_NONCLIENT = 0x00000010,
    OS_TME_QUERY = 0x40000000,
    OS_TME_CANCEL = 0x80000000,
    OS_HOVER_DEFAULT = 0xFFFFFFFF,
};
typedef struct {
    uint32_t cbSize;
    uint32_t dwFlags;
    OsHWND hwndTrack;
    uint32_t dwHoverTime;
} OsTrackMouseEventInfo;
// WM_MOUSELEAVE is posted when the cursor leaves the window; WM_MOUSEHOVER
// when it rests for the hover time (which follows the platform clock).
OS_EXTERN_C OS_API bool OsTrackMouseEvent(OsTrackMouseEventInfo* track);

// Double-click time (ms, default 500) and hover time (default 400).
OS_EXTERN_C OS_API uint32_t OsGetDoubleClickTime(void);
OS_EXTERN_C OS_API bool OsSetDoubleClickTime(uint32_t ms);
OS_EXTERN_C OS_API uint32_t OsGetMouseHoverTime(void);

// --- Injection (tests, presenters) ----------------------------------------
// Buttons: 0 left, 1 right, 2 middle, 3 first extra, 4 second extra.
OS_EXTERN_C OS_API bool OsInjectMouseMove(int32_t screenX, int32_t screenY);
OS_EXTERN_C OS_API bool OsInjectMouseButton(uint32_t button, bool down);
// delta in WHEEL_DELTA units of 120 per notch; horizontal for the tilt wheel.
OS_EXTERN_C OS_API bool OsInjectMouseWheel(int32_t delta, bool horizontal);
// WM_KEYDOWN / WM_KEYUP (WM_SYSKEY* with the menu key down, or for the menu
// key itself); modifiers update the key state.
OS_EXTERN_C OS_API bool OsInjectKey(uint32_t virtualKey, bool down);
// A WM_CHAR for any UTF-16 unit to the focus window.
OS_EXTERN_C OS_API bool OsInjectChar(char16_t character);
// The extra information (OsGetMessageExtraInfo) the input injected from now
// on carries; returns the previous value. Touch-made mouse input carries
// 0xFF515780 | (contact id & 0x7F), as on the real system.
OS_EXTERN_C OS_API OsLPARAM OsSetInjectedExtraInfo(OsLPARAM extra);
// Forgets all input state (buttons, keys, capture, focus, hover, cursor
// position at (0, 0), clip): a fresh desktop for the next test.
OS_EXTERN_C OS_API void OsResetInput(void);
