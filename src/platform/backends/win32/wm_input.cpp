// Input on the real window system: capture, focus, activation, key state,
// the cursor position and clip, hover and leave tracking, and injection
// through SendInput (the system routes it as it routes a user's input).
//
// Threads: capture, focus and activation are the calling thread's own
// (per queue, as the system keeps them); injection from any thread.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/backends/win32/wm_input_parts.h"
#include "platform/desktop.h"
#include "platform/input.h"

using namespace os::win32;

static_assert(sizeof(OsTrackMouseEventInfo) == sizeof(TRACKMOUSEEVENT), "tracking record passes as it is");
static_assert(offsetof(OsTrackMouseEventInfo, dwFlags) == offsetof(TRACKMOUSEEVENT, dwFlags));
static_assert(offsetof(OsTrackMouseEventInfo, hwndTrack) == offsetof(TRACKMOUSEEVENT, hwndTrack));
static_assert(offsetof(OsTrackMouseEventInfo, dwHoverTime) == offsetof(TRACKMOUSEEVENT, dwHoverTime));
static_assert(sizeof(OsPoint) == sizeof(POINT) && sizeof(OsRect) == sizeof(RECT));
static_assert(offsetof(OsRect, right) == offsetof(RECT, right) && offsetof(OsPoint, y) == offsetof(POINT, y));
static_assert(OS_TME_HOVER == TME_HOVER && OS_TME_LEAVE == TME_LEAVE && OS_TME_NONCLIENT == TME_NONCLIENT &&
              OS_TME_QUERY == TME_QUERY && OS_TME_CANCEL == TME_CANCEL && OS_HOVER_DEFAULT == HOVER_DEFAULT);

namespace {

std::atomic<ULONG_PTR> g_extra{0};

bool Send(INPUT* inputs, UINT count) { return SendInput(count, inputs, sizeof(INPUT)) == count; }

INPUT MouseInput(DWORD flags, DWORD data = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.mouseData = data;
    in.mi.dwExtraInfo = g_extra.load();
    return in;
}

// Keys whose scan codes carry the extended prefix: without it the system
// reads the numeric keypad's twin.
bool Extended(uint32_t vk) {
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_APPS:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_DIVIDE:
    case VK_NUMLOCK: return true;
    default: return false;
    }
}

INPUT KeyInput(uint32_t vk, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = WORD(vk);
    in.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (Extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    in.ki.dwExtraInfo = g_extra.load();
    return in;
}

// Normalised absolute coordinate of a pixel over the virtual screen: the
// middle of the pixel, so the system's rounding lands on it.
LONG Normalised(int32_t pixel, int32_t origin, int32_t extent) {
    if (extent <= 0) return 0;
    return LONG(((int64_t(pixel - origin) * 2 + 1) * 65536) / (int64_t(extent) * 2));
}

// The clip rectangle this module set, kept because Wine under X keeps none
// without a pointer grab; the system's own clip wins where it has one.
std::mutex g_clipLock;
bool g_clipped = false;
RECT g_clip{};

bool WholeScreen(const RECT& r) {
    const int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return r.left <= left && r.top <= top && r.right >= left + GetSystemMetrics(SM_CXVIRTUALSCREEN) &&
           r.bottom >= top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
}

bool Clip(RECT* clip) {
    if (!GetClipCursor(clip)) return false;
    if (WholeScreen(*clip)) {
        std::lock_guard lock(g_clipLock);
        if (g_clipped) *clip = g_clip;
    }
    return true;
}

// The clip rectangle confines the position, as it confines a user's mouse.
POINT Confined(int32_t x, int32_t y) {
    RECT clip;
    if (!Clip(&clip)) return POINT{x, y};
    return POINT{std::clamp<LONG>(x, clip.left, clip.right - 1), std::clamp<LONG>(y, clip.top, clip.bottom - 1)};
}

} // namespace

// --- Capture, focus, activation ----------------------------------------------------

OS_EXTERN_C OsHWND OsSetCapture(OsHWND window) { return FromHwnd(SetCapture(ToHwnd(window))); }
OS_EXTERN_C bool OsReleaseCapture(void) { return ReleaseCapture(); }
OS_EXTERN_C OsHWND OsGetCapture(void) { return FromHwnd(GetCapture()); }

OS_EXTERN_C OsHWND OsSetFocus(OsHWND window) { return FromHwnd(SetFocus(ToHwnd(window))); }
OS_EXTERN_C OsHWND OsGetFocus(void) { return FromHwnd(GetFocus()); }
OS_EXTERN_C OsHWND OsSetActiveWindow(OsHWND window) { return FromHwnd(SetActiveWindow(ToHwnd(window))); }
OS_EXTERN_C OsHWND OsGetActiveWindow(void) { return FromHwnd(GetActiveWindow()); }
OS_EXTERN_C bool OsSetForegroundWindow(OsHWND window) { return SetForegroundWindow(ToHwnd(window)); }
OS_EXTERN_C OsHWND OsGetForegroundWindow(void) { return FromHwnd(GetForegroundWindow()); }

// --- Keys --------------------------------------------------------------------------

OS_EXTERN_C int16_t OsGetKeyState(uint32_t virtualKey) {
    return virtualKey > 255 ? 0 : int16_t(GetKeyState(int(virtualKey)));
}

OS_EXTERN_C int16_t OsGetAsyncKeyState(uint32_t virtualKey) {
    // Only the down bit: the "pressed since the last call" bit is shared by
    // every program and means nothing to a caller.
    return virtualKey > 255 ? 0 : int16_t(GetAsyncKeyState(int(virtualKey)) & 0x8000);
}

OS_EXTERN_C char16_t OsVirtualKeyToChar(uint32_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
        return shift ? char16_t(virtualKey) : char16_t(virtualKey - 'A' + 'a');
    }
    if (virtualKey == 0 || virtualKey > 255) return 0;
    // The keyboard layout's unshifted character; bit 31 marks a dead key,
    // which makes no character by itself.
    const UINT c = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR);
    return (c & 0x80000000u) ? 0 : char16_t(c & 0xFFFF);
}

// --- The cursor position -----------------------------------------------------------

OS_EXTERN_C bool OsGetCursorPos(OsPoint* point) { return point && GetCursorPos(reinterpret_cast<POINT*>(point)); }

OS_EXTERN_C bool OsSetCursorPos(int32_t x, int32_t y) {
    const POINT p = Confined(x, y);
    return SetCursorPos(p.x, p.y);
}

OS_EXTERN_C bool OsClipCursor(const OsRect* rect) {
    const bool free = !rect || rect->right <= rect->left || rect->bottom <= rect->top;
    if (!ClipCursor(free ? nullptr : reinterpret_cast<const RECT*>(rect))) return false;
    POINT now{};
    {
        std::lock_guard lock(g_clipLock);
        g_clipped = !free;
        if (!free) g_clip = RECT{rect->left, rect->top, rect->right, rect->bottom};
    }
    // A cursor outside the new clip moves into it.
    if (!free && GetCursorPos(&now)) {
        const POINT in = Confined(now.x, now.y);
        if (in.x != now.x || in.y != now.y) SetCursorPos(in.x, in.y);
    }
    return true;
}

OS_EXTERN_C bool OsGetClipCursor(OsRect* rect) {
    RECT clip;
    if (!rect || !Clip(&clip)) return false;
    *rect = OsRect{clip.left, clip.top, clip.right, clip.bottom};
    return true;
}

OS_EXTERN_C bool OsTrackMouseEvent(OsTrackMouseEventInfo* track) {
    if (!track) return false;
    // The platform's callers need not fill in the size; the system does.
    TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), track->dwFlags, ToHwnd(track->hwndTrack), track->dwHoverTime};
    if (!TrackMouseEvent(&t)) return false;
    if (track->dwFlags & OS_TME_QUERY) {
        track->dwFlags = t.dwFlags;
        track->hwndTrack = FromHwnd(t.hwndTrack);
        track->dwHoverTime = t.dwHoverTime;
    }
    return true;
}

OS_EXTERN_C uint32_t OsGetDoubleClickTime(void) { return GetDoubleClickTime(); }

OS_EXTERN_C bool OsSetDoubleClickTime(uint32_t) {
    // SetDoubleClickTime changes the setting of every program on the machine.
    SetLastError(OS_ERROR_NOT_SUPPORTED);
    return false;
}

OS_EXTERN_C uint32_t OsGetMouseHoverTime(void) {
    UINT ms = 0;
    return SystemParametersInfoW(SPI_GETMOUSEHOVERTIME, 0, &ms, 0) ? ms : 400;
}

// --- Injection ----------------------------------------------------------------------

OS_EXTERN_C bool OsInjectMouseMove(int32_t screenX, int32_t screenY) {
    const int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    INPUT in = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK);
    in.mi.dx = Normalised(screenX, left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    in.mi.dy = Normalised(screenY, top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    if (!Send(&in, 1)) return false;
    // The system clamps into the clip rectangle as a user's mouse would;
    // a point off the virtual screen is clamped to its edge.
    RECT clip;
    GetClipCursor(&clip);
    POINT want{std::clamp<LONG>(screenX, clip.left, clip.right - 1),
               std::clamp<LONG>(screenY, clip.top, clip.bottom - 1)};
    POINT now;
    if (GetCursorPos(&now) && (now.x != want.x || now.y != want.y)) SetCursorPos(want.x, want.y);
    return true;
}

OS_EXTERN_C bool OsInjectMouseButton(uint32_t button, bool down) {
    static const DWORD downs[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_MIDDLEDOWN,
                                  MOUSEEVENTF_XDOWN, MOUSEEVENTF_XDOWN};
    static const DWORD ups[] = {MOUSEEVENTF_LEFTUP, MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_MIDDLEUP, MOUSEEVENTF_XUP,
                                MOUSEEVENTF_XUP};
    if (button > 4) return false;
    const DWORD data = button == 3 ? XBUTTON1 : button == 4 ? XBUTTON2 : 0;
    INPUT in = MouseInput(down ? downs[button] : ups[button], data);
    return Send(&in, 1);
}

OS_EXTERN_C bool OsInjectMouseWheel(int32_t delta, bool horizontal) {
    INPUT in = MouseInput(horizontal ? MOUSEEVENTF_HWHEEL : MOUSEEVENTF_WHEEL, DWORD(delta));
    return Send(&in, 1);
}

OS_EXTERN_C bool OsInjectKey(uint32_t virtualKey, bool down) {
    if (virtualKey == 0 || virtualKey > 255) return false;
    INPUT in = KeyInput(virtualKey, down);
    return Send(&in, 1);
}

OS_EXTERN_C bool OsInjectChar(char16_t character) {
    // A press and release of the character itself (VK_PACKET); the
    // thread's TranslateMessage makes the WM_CHAR.
    INPUT in[2]{};
    for (int i = 0; i < 2; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wScan = character;
        in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
        in[i].ki.dwExtraInfo = g_extra.load();
    }
    return Send(in, 2);
}

OS_EXTERN_C OsLPARAM OsSetInjectedExtraInfo(OsLPARAM extra) { return OsLPARAM(g_extra.exchange(ULONG_PTR(extra))); }

OS_EXTERN_C void OsResetInput(void) {
    // The system keeps focus and activation history that no call forgets;
    // what a test leaves behind that the next one would feel goes: capture,
    // buttons and keys held, the clip, the position, the extra information.
    ReleaseCapture();
    g_extra = 0;
    static const struct {
        int vk;
        DWORD up, data;
    } buttons[] = {{VK_LBUTTON, MOUSEEVENTF_LEFTUP, 0},
                   {VK_RBUTTON, MOUSEEVENTF_RIGHTUP, 0},
                   {VK_MBUTTON, MOUSEEVENTF_MIDDLEUP, 0},
                   {VK_XBUTTON1, MOUSEEVENTF_XUP, XBUTTON1},
                   {VK_XBUTTON2, MOUSEEVENTF_XUP, XBUTTON2}};
    for (const auto& b : buttons)
        if (GetAsyncKeyState(b.vk) & 0x8000) {
            INPUT in = MouseInput(b.up, b.data);
            Send(&in, 1);
        }
    for (uint32_t vk = 8; vk < 256; ++vk)
        if (vk != VK_XBUTTON1 && vk != VK_XBUTTON2 && (GetAsyncKeyState(int(vk)) & 0x8000)) {
            INPUT in = KeyInput(vk, false);
            Send(&in, 1);
        }
    OsClipCursor(nullptr);
    SetCursorPos(0, 0);
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(OS_IDC_ARROW)));
}

namespace os::win32 {

void WmForgetWindowInput(HWND window) {
    WmForgetWindowCursor(window);
    WmForgetWindowTimers(window);
    WmForgetWindowLayered(window);
    WmForgetWindowTouch(window);
}

} // namespace os::win32
