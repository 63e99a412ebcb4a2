// Message queues: post, send, peek, get, wait, dispatch, quit.
//
// Every thread that touches windows has one queue. Posted messages are
// delivered in order; WM_PAINT and WM_TIMER are made up when the queue has
// nothing else, as on the real system. A message whose window was destroyed
// is dropped, not delivered.
//
// Threads: post from any thread (never blocks). Send to a window of the
// calling thread calls its procedure at once; to another thread's window it
// blocks until that thread handles it inside one of its message calls, and
// while blocked the sender handles messages sent to itself. Peek, get and
// wait serve only the calling thread's queue.
#pragma once

#include "platform/window.h"

typedef struct {
    OsHWND hwnd;
    uint32_t message;
    OsWPARAM wParam;
    OsLPARAM lParam;
    uint32_t time;
    OsPoint pt;
} OsMsg;

// Message numbers, as the system's WM_*.
enum : uint32_t {
    OS_WM_NULL = 0x0000,
    OS_WM_CREATE = 0x0001,
    OS_WM_DESTROY = 0x0002,
    OS_WM_MOVE = 0x0003,
    OS_WM_SIZE = 0x0005,
    OS_WM_ACTIVATE = 0x0006,
    OS_WM_SETFOCUS = 0x0007,
    OS_WM_KILLFOCUS = 0x0008,
    OS_WM_ENABLE = 0x000A,
    OS_WM_SETREDRAW = 0x000B,
    OS_WM_SETTEXT = 0x000C,
    OS_WM_GETTEXT = 0x000D,
    OS_WM_GETTEXTLENGTH = 0x000E,
    OS_WM_PAINT = 0x000F,
    OS_WM_CLOSE = 0x0010,
    OS_WM_QUIT = 0x0012,
    OS_WM_ERASEBKGND = 0x0014,
    OS_WM_SHOWWINDOW = 0x0018,
    OS_WM_ACTIVATEAPP = 0x001C,
    OS_WM_CANCELMODE = 0x001F,
    OS_WM_SETCURSOR = 0x0020,
    OS_WM_MOUSEACTIVATE = 0x0021,
    OS_WM_GETMINMAXINFO = 0x0024,
    OS_WM_WINDOWPOSCHANGING = 0x0046,
    OS_WM_WINDOWPOSCHANGED = 0x0047,
    OS_WM_CONTEXTMENU = 0x007B,
    OS_WM_STYLECHANGED = 0x007D,
    OS_WM_NCCREATE = 0x0081,
    OS_WM_NCDESTROY = 0x0082,
    OS_WM_NCCALCSIZE = 0x0083,
    OS_WM_NCHITTEST = 0x0084,
    OS_WM_NCPAINT = 0x0085,
    OS_WM_NCACTIVATE = 0x0086,
    OS_WM_NCMOUSEMOVE = 0x00A0,
    OS_WM_NCLBUTTONDOWN = 0x00A1,
    OS_WM_NCLBUTTONUP = 0x00A2,
    OS_WM_NCRBUTTONDOWN = 0x00A4,
    OS_WM_NCRBUTTONUP = 0x00A5,
    OS_WM_KEYDOWN = 0x0100,
    OS_WM_KEYUP = 0x0101,
    OS_WM_CHAR = 0x0102,
    OS_WM_SYSKEYDOWN = 0x0104,
    OS_WM_SYSKEYUP = 0x0105,
    OS_WM_SYSCHAR = 0x0106,
    OS_WM_TIMER = 0x0113,
    OS_WM_GESTURE = 0x0119,
    OS_WM_GESTURENOTIFY = 0x011A,
    OS_WM_MOUSEMOVE = 0x0200,
    OS_WM_LBUTTONDOWN = 0x0201,
    OS_WM_LBUTTONUP = 0x0202,
    OS_WM_LBUTTONDBLCLK = 0x0203,
    OS_WM_RBUTTONDOWN = 0x0204,
    OS_WM_RBUTTONUP = 0x0205,
    OS_WM_RBUTTONDBLCLK = 0x0206,
    OS_WM_MBUTTONDOWN = 0x0207,
    OS_WM_MBUTTONUP = 0x0208,
    OS_WM_MBUTTONDBLCLK = 0x0209,
    OS_WM_MOUSEWHEEL = 0x020A,
    OS_WM_XBUTTONDOWN = 0x020B,
    OS_WM_XBUTTONUP = 0x020C,
    OS_WM_XBUTTONDBLCLK = 0x020D,
    OS_WM_MOUSEHWHEEL = 0x020E,
    OS_WM_CAPTURECHANGED = 0x0215,
    OS_WM_DROPFILES = 0x0233,
    OS_WM_TOUCH = 0x0240,
    OS_WM_MOUSEHOVER = 0x02A1,
    OS_WM_MOUSELEAVE = 0x02A3,
    OS_WM_TABLET_QUERYSYSTEMGESTURESTATUS = 0x02CC,
    OS_WM_USER = 0x0400,
    OS_WM_APP = 0x8000,
};

// Removal flags of OsPeekMessage.
enum : uint32_t {
    OS_PM_NOREMOVE = 0x0000,
    OS_PM_REMOVE = 0x0001,
    OS_PM_NOYIELD = 0x0002,
};

// Queues msg for window's thread (window null: the calling thread, as a
// thread message). False for a bad handle.
OS_EXTERN_C OS_API bool OsPostMessage(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);
OS_EXTERN_C OS_API bool OsPostThreadMessage(uint32_t threadId, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);
// Returns the procedure's result; 0 for a bad or destroyed window.
OS_EXTERN_C OS_API OsLRESULT OsSendMessage(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);
// Marks the calling thread's queue to return WM_QUIT (with exitCode as
// wParam) once no other posted message is pending.
OS_EXTERN_C OS_API void OsPostQuitMessage(int32_t exitCode);

// filter: null for any window of the thread (and thread messages); a window
// for it and its children. min = max = 0 for every message number.
OS_EXTERN_C OS_API bool OsPeekMessage(OsMsg* msg, OsHWND filter, uint32_t min, uint32_t max, uint32_t remove);
// Waits for a message; returns 0 for WM_QUIT, -1 for a bad filter window,
// else 1.
OS_EXTERN_C OS_API int32_t OsGetMessage(OsMsg* msg, OsHWND filter, uint32_t min, uint32_t max);
// Returns when the queue has something new (or at once if it has).
OS_EXTERN_C OS_API bool OsWaitMessage(void);
// Makes WM_CHAR from WM_KEYDOWN for character keys.
OS_EXTERN_C OS_API bool OsTranslateMessage(const OsMsg* msg);
// Calls the window's procedure with the dispatch boundary's guard: an
// exception is written to the debugger output and the result is 0.
OS_EXTERN_C OS_API OsLRESULT OsDispatchMessage(const OsMsg* msg);

OS_EXTERN_C OS_API uint32_t OsGetCurrentThreadId(void);
// True while the calling thread handles a message sent from another thread.
OS_EXTERN_C OS_API bool OsInSendMessage(void);
// Answers a cross-thread send early; the sender continues with result.
OS_EXTERN_C OS_API bool OsReplyMessage(OsLRESULT result);
// Time (tick count) and cursor position of the last message retrieved.
OS_EXTERN_C OS_API uint32_t OsGetMessageTime(void);
OS_EXTERN_C OS_API OsLPARAM OsGetMessageExtraInfo(void);

// Deterministic driving for tests: handles messages of the calling thread
// until its queue (posted messages, pending paints and due timers) is
// empty; returns the number dispatched. Stops at WM_QUIT, leaving it
// queued (exit code in *quitCode when not null). A thread whose handlers keep
// posting forever stops after limit messages (0: 1,000,000).
OS_EXTERN_C OS_API uint32_t OsPumpMessages(uint32_t limit, int32_t* quitCode);
// Tests: the next count posts (OsPostMessage, any thread) fail and return
// false, as a full queue would.
OS_EXTERN_C OS_API void OsTestFailPosts(uint32_t count);
