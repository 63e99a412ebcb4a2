// Windows: classes, creation and destruction, styles, geometry, z-order,
// parents and owners, visibility and enabling.
//
// Handles are small numbers, never reused within a process; a call with a
// handle that is not (or no longer) a window fails with the platform's
// failure value (0, false or null) and OS_ERROR_INVALID_HANDLE.
//
// Threads: a window belongs to the thread that created it; its window
// procedure runs only on that thread. The query and geometry calls may be
// made from any thread (one lock inside); calls that send messages
// (creation, destruction, moves, showing) block until the owning thread has
// handled them when made from another thread.
#pragma once

#include "platform/geometry.h"

typedef struct OsWindow_* OsHWND;
typedef uintptr_t OsWPARAM;
typedef intptr_t OsLPARAM;
typedef intptr_t OsLRESULT;
typedef struct OsCursor_* OsHCURSOR;

typedef OsLRESULT(VELTO_CALL* OsWndProc)(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);

// Parent of message-only windows (as HWND_MESSAGE).
#define OS_HWND_MESSAGE ((OsHWND)(intptr_t)-3)
// Z-order placements for OsSetWindowPos.
#define OS_HWND_TOP ((OsHWND)(intptr_t)0)
#define OS_HWND_BOTTOM ((OsHWND)(intptr_t)1)
#define OS_HWND_TOPMOST ((OsHWND)(intptr_t)-1)
#define OS_HWND_NOTOPMOST ((OsHWND)(intptr_t)-2)

// Window styles, numbered as the system's WS_*.
enum : uint32_t {
    OS_WS_OVERLAPPED = 0x00000000,
    OS_WS_POPUP = 0x80000000,
    OS_WS_CHILD = 0x40000000,
    OS_WS_MINIMIZE = 0x20000000,
    OS_WS_VISIBLE = 0x10000000,
    OS_WS_DISABLED = 0x08000000,
    OS_WS_CLIPSIBLINGS = 0x04000000,
    OS_WS_CLIPCHILDREN = 0x02000000,
    OS_WS_MAXIMIZE = 0x01000000,
    OS_WS_CAPTION = 0x00C00000,
    OS_WS_BORDER = 0x00800000,
    OS_WS_THICKFRAME = 0x00040000,
    OS_WS_TABSTOP = 0x00010000,
};
// Extended styles (WS_EX_*).
enum : uint32_t {
    OS_WS_EX_TOPMOST = 0x00000008,
    OS_WS_EX_ACCEPTFILES = 0x00000010,
    OS_WS_EX_TRANSPARENT = 0x00000020,
    OS_WS_EX_TOOLWINDOW = 0x00000080,
    OS_WS_EX_CONTROLPARENT = 0x00010000,
    OS_WS_EX_LAYERED = 0x00080000,
    OS_WS_EX_NOACTIVATE = 0x08000000,
};
// Class styles (CS_*).
enum : uint32_t {
    OS_CS_VREDRAW = 0x0001,
    OS_CS_HREDRAW = 0x0002,
    OS_CS_DBLCLKS = 0x0008,
};

typedef struct {
    uint32_t style; // OS_CS_*
    OsWndProc proc;
    const char16_t* className; // case-insensitive, unique per process
    OsHCURSOR cursor;          // class cursor, may be null
    uint32_t background;       // colour (0x00BBGGRR) the default erase fills with
    int32_t hasBackground;     // 0: the default erase leaves the pixels alone
} OsWndClass;

// Creation parameters handed to WM_NCCREATE and WM_CREATE through lParam.
typedef struct {
    void* createParams;
    OsHWND parent;
    int32_t cy, cx, y, x;
    uint32_t style;
    const char16_t* name;
    const char16_t* className;
    uint32_t exStyle;
} OsCreateStruct;

// Returns a non-zero atom; 0 when the name is taken or the class invalid.
OS_EXTERN_C OS_API uint16_t OsRegisterClass(const OsWndClass* windowClass);
OS_EXTERN_C OS_API bool OsUnregisterClass(const char16_t* className);
OS_EXTERN_C OS_API bool OsGetClassInfo(const char16_t* className, OsWndClass* windowClass);

// x, y relative to the parent's client area (screen for top-level windows).
// parent: a window for children and owned top-level windows, null for an
// unowned top-level window, OS_HWND_MESSAGE for a message-only window.
OS_EXTERN_C OS_API OsHWND OsCreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* name,
                                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                                           OsHWND parent, void* createParams);
// Sends WM_DESTROY and WM_NCDESTROY to the window and its descendants and
// owned windows; afterwards the handle is invalid and messages queued for
// it are dropped. Safe to call from the window's own procedure. Only the
// owning thread may destroy a window (others get false and
// OS_ERROR_ACCESS_DENIED); a thread that ends takes its windows with it.
OS_EXTERN_C OS_API bool OsDestroyWindow(OsHWND window);
OS_EXTERN_C OS_API bool OsIsWindow(OsHWND window);

// The default processing of every message (erase, non-client sizes, close
// destroys, cursor from the class, ...).
OS_EXTERN_C OS_API OsLRESULT OsDefWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);
// Calls proc, with the dispatch boundary's exception guard.
OS_EXTERN_C OS_API OsLRESULT OsCallWindowProc(OsWndProc proc, OsHWND window, uint32_t message, OsWPARAM wParam,
                                              OsLPARAM lParam);

enum : int32_t {
    OS_GWLP_WNDPROC = -4,
    OS_GWLP_ID = -12,
    OS_GWL_STYLE = -16,
    OS_GWL_EXSTYLE = -20,
    OS_GWLP_USERDATA = -21,
};
OS_EXTERN_C OS_API intptr_t OsGetWindowLongPtr(OsHWND window, int32_t index);
// Returns the previous value. Style changes take effect at once (visibility
// and enabling through their own calls are preferred).
OS_EXTERN_C OS_API intptr_t OsSetWindowLongPtr(OsHWND window, int32_t index, intptr_t value);

// ShowWindow commands (SW_*).
enum : int32_t {
    OS_SW_HIDE = 0,
    OS_SW_SHOWNORMAL = 1,
    OS_SW_SHOWMINIMIZED = 2,
    OS_SW_SHOWMAXIMIZED = 3,
    OS_SW_SHOWNOACTIVATE = 4,
    OS_SW_SHOW = 5,
    OS_SW_MINIMIZE = 6,
    OS_SW_SHOWMINNOACTIVE = 7,
    OS_SW_SHOWNA = 8,
    OS_SW_RESTORE = 9,
};
// Returns whether the window was visible before.
OS_EXTERN_C OS_API bool OsShowWindow(OsHWND window, int32_t command);
// Visible when the window and all its ancestors have OS_WS_VISIBLE.
OS_EXTERN_C OS_API bool OsIsWindowVisible(OsHWND window);
OS_EXTERN_C OS_API bool OsIsIconic(OsHWND window);
OS_EXTERN_C OS_API bool OsIsZoomed(OsHWND window);

// SetWindowPos flags (SWP_*).
enum : uint32_t {
    OS_SWP_NOSIZE = 0x0001,
    OS_SWP_NOMOVE = 0x0002,
    OS_SWP_NOZORDER = 0x0004,
    OS_SWP_NOREDRAW = 0x0008,
    OS_SWP_NOACTIVATE = 0x0010,
    OS_SWP_FRAMECHANGED = 0x0020,
    OS_SWP_SHOWWINDOW = 0x0040,
    OS_SWP_HIDEWINDOW = 0x0080,
    OS_SWP_NOCOPYBITS = 0x0100,
    OS_SWP_NOOWNERZORDER = 0x0200,
};
// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED parameter.
typedef struct {
    OsHWND hwnd;
    OsHWND insertAfter;
    int32_t x, y, cx, cy;
    uint32_t flags;
} OsWindowPos;

// Sends WM_WINDOWPOSCHANGING (which may change the position), then moves,
// sends WM_WINDOWPOSCHANGED, WM_MOVE and WM_SIZE as the real system does,
// and invalidates what became visible (copying the window's pixels along
// unless OS_SWP_NOCOPYBITS).
OS_EXTERN_C OS_API bool OsSetWindowPos(OsHWND window, OsHWND insertAfter, int32_t x, int32_t y, int32_t width,
                                       int32_t height, uint32_t flags);
OS_EXTERN_C OS_API bool OsMoveWindow(OsHWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);

// WM_GETMINMAXINFO parameter: the window may narrow what the system offers.
// The default processing of WM_WINDOWPOSCHANGING asks a top-level window
// with a sizing frame and keeps a new size within the tracking sizes.
typedef struct {
    OsPoint ptReserved;
    OsPoint ptMaxSize;      // the maximised window's size
    OsPoint ptMaxPosition;  // the maximised window's position
    OsPoint ptMinTrackSize; // the smallest size sizing reaches
    OsPoint ptMaxTrackSize; // the largest
} OsMinMaxInfo;
static_assert(sizeof(OsMinMaxInfo) == 40, "MINMAXINFO is 40 bytes");

// The placement of a window: its show state, its restored rectangle and
// the position it takes when maximised.
typedef struct {
    uint32_t length; // sizeof(OsWindowPlacement)
    uint32_t flags;
    uint32_t showCmd; // OS_SW_SHOWNORMAL, OS_SW_SHOWMINIMIZED or OS_SW_SHOWMAXIMIZED
    OsPoint ptMinPosition;
    OsPoint ptMaxPosition;
    OsRect rcNormalPosition;
} OsWindowPlacement;
static_assert(sizeof(OsWindowPlacement) == 44, "WINDOWPLACEMENT is 44 bytes");
// False for a bad handle or a length other than sizeof(OsWindowPlacement).
OS_EXTERN_C OS_API bool OsGetWindowPlacement(OsHWND window, OsWindowPlacement* placement);
// Stores the maximised position (the show state and rectangle are left as they are).
OS_EXTERN_C OS_API bool OsSetWindowPlacement(OsHWND window, const OsWindowPlacement* placement);

// Deferred position batches: positions collected and applied together at
// OsEndDeferWindowPos.
typedef struct OsDeferPos_* OsHDWP;
OS_EXTERN_C OS_API OsHDWP OsBeginDeferWindowPos(int32_t expected);
OS_EXTERN_C OS_API OsHDWP OsDeferWindowPos(OsHDWP batch, OsHWND window, OsHWND insertAfter, int32_t x, int32_t y,
                                           int32_t width, int32_t height, uint32_t flags);
OS_EXTERN_C OS_API bool OsEndDeferWindowPos(OsHDWP batch);

// Window rectangle in screen coordinates; client rectangle at (0, 0).
OS_EXTERN_C OS_API bool OsGetWindowRect(OsHWND window, OsRect* rect);
OS_EXTERN_C OS_API bool OsGetClientRect(OsHWND window, OsRect* rect);
OS_EXTERN_C OS_API bool OsClientToScreen(OsHWND window, OsPoint* point);
OS_EXTERN_C OS_API bool OsScreenToClient(OsHWND window, OsPoint* point);
// Maps points between client areas (null means the screen); returns false
// for a bad handle.
OS_EXTERN_C OS_API bool OsMapWindowPoints(OsHWND from, OsHWND to, OsPoint* points, uint32_t count);

OS_EXTERN_C OS_API OsHWND OsGetParent(OsHWND window);
// Moves the window under a new parent (null: top-level), keeping its
// position relative to the new parent's client area; the window may belong
// to another module or thread than the parent. Returns the old parent (the
// desktop window for a top-level window); null and OS_ERROR_INVALID_HANDLE
// on failure.
OS_EXTERN_C OS_API OsHWND OsSetParent(OsHWND window, OsHWND newParent);

// GetWindow / GetAncestor relations.
enum : uint32_t {
    OS_GW_HWNDFIRST = 0,
    OS_GW_HWNDLAST = 1,
    OS_GW_HWNDNEXT = 2,
    OS_GW_HWNDPREV = 3,
    OS_GW_OWNER = 4,
    OS_GW_CHILD = 5,
    OS_GA_PARENT = 1,
    OS_GA_ROOT = 2,
};
OS_EXTERN_C OS_API OsHWND OsGetWindow(OsHWND window, uint32_t relation);
OS_EXTERN_C OS_API OsHWND OsGetAncestor(OsHWND window, uint32_t relation);
OS_EXTERN_C OS_API bool OsIsChild(OsHWND parent, OsHWND window);

// Sends WM_ENABLE; returns whether the window was disabled before.
OS_EXTERN_C OS_API bool OsEnableWindow(OsHWND window, bool enable);
OS_EXTERN_C OS_API bool OsIsWindowEnabled(OsHWND window);

OS_EXTERN_C OS_API bool OsSetWindowText(OsHWND window, const char16_t* text);
// Copies at most chars - 1 characters and the terminator; returns the
// length copied.
OS_EXTERN_C OS_API int32_t OsGetWindowText(OsHWND window, char16_t* buffer, int32_t chars);

// The topmost visible, enabled-or-not, non-transparent window under a screen
// point, descending into children.
OS_EXTERN_C OS_API OsHWND OsWindowFromPoint(OsPoint screen);
OS_EXTERN_C OS_API uint32_t OsGetWindowThreadId(OsHWND window);
OS_EXTERN_C OS_API OsHWND OsGetDesktopWindow(void);

// Removes what the calling thread has registered with the window system
// that points into the module containing address: destroys its windows
// whose procedure lies there (with the usual messages, children first),
// kills its timers and removes its hooks whose procedures lie there,
// deletes the timer-queue timers whose callbacks lie there (after a run
// under way), and unregisters the module's window classes no window uses
// any more. For a
// library's unload sequence, so that nothing of it outlives its code:
// a host that frees the library with an editor still shown keeps a
// working loop. Windows, timers and hooks of other threads are left (only
// their own thread may remove them). Answers how many registrations went.
OS_EXTERN_C OS_API int32_t OsRemoveModuleRegistrations(const void* address);

// What this window system can do beyond the common ground, for the tests
// and checks that need more: they skip naming the missing feature
// (OsWindowSystemFeatureName) rather than testing something else.
enum : uint32_t {
    // One window system for every module of the process: a window of one
    // module can parent another's, and one message loop on a thread serves
    // every module's windows and timers there.
    OS_WSF_PROCESS_WIDE = 0x1,
    // A virtual clock the tests move (OsUseTestClock, OsAdvanceTestClock).
    OS_WSF_VIRTUAL_CLOCK = 0x2,
    // Touch, gesture and pen input a test injects, and a digitizer it sets.
    OS_WSF_INJECT_TOUCH = 0x4,
    // A desktop a test sets up: monitors, settings, system colours, the
    // double-click time, the background, composition on or off. The real
    // calls would change the whole machine's settings.
    OS_WSF_SET_DESKTOP = 0x8,
    // Capture of windows that are covered, hidden or off the screen.
    OS_WSF_CAPTURE_HIDDEN = 0x10,
    // Layered and glass windows composed on the screen, with the
    // compositor's frame timing.
    OS_WSF_COMPOSITION = 0x20,
    // Dropped files a test injects.
    OS_WSF_INJECT_DROP = 0x40,
};
OS_EXTERN_C OS_API uint32_t OsWindowSystemFeatures(void);
// A short name of one feature bit, for a skip's reason; "unknown feature"
// for others.
OS_EXTERN_C OS_API const char* OsWindowSystemFeatureName(uint32_t feature);
