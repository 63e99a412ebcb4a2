// Painting: update regions, paint begin/end, window device contexts,
// scrolling a window's pixels, window regions.
//
// A window's pixels live in the backing store of its top-level window;
// children draw into that store at their place, clipped as the styles say
// (OS_WS_CLIPCHILDREN, OS_WS_CLIPSIBLINGS). WM_PAINT is made up while the
// update region is not empty.
//
// Threads: invalidation from any thread; painting calls (begin/end, device
// contexts) on the window's thread.
#pragma once

#include "platform/region.h"
#include "platform/window.h"

typedef struct OsDeviceContext* OsHDC;

typedef struct {
    OsHDC hdc;
    int32_t fErase; // the background still needs erasing
    OsRect rcPaint; // bounding box of the painted area, client coordinates
    int32_t fRestore;
    int32_t fIncUpdate;
} OsPaintStruct;

// Adds a client rectangle (null: the whole client area) to the update
// region; children are included unless the window clips its children.
OS_EXTERN_C OS_API bool OsInvalidateRect(OsHWND window, const OsRect* rect, bool erase);
OS_EXTERN_C OS_API bool OsInvalidateRgn(OsHWND window, OsHRGN region, bool erase);
OS_EXTERN_C OS_API bool OsValidateRect(OsHWND window, const OsRect* rect);
OS_EXTERN_C OS_API bool OsValidateRgn(OsHWND window, OsHRGN region);
// Bounding box of the update region; false when it is empty.
OS_EXTERN_C OS_API bool OsGetUpdateRect(OsHWND window, OsRect* rect, bool erase);
// Copies the update region into region; returns its kind.
OS_EXTERN_C OS_API int32_t OsGetUpdateRgn(OsHWND window, OsHRGN region, bool erase);

enum : uint32_t {
    OS_RDW_INVALIDATE = 0x0001,
    OS_RDW_INTERNALPAINT = 0x0002,
    OS_RDW_ERASE = 0x0004,
    OS_RDW_VALIDATE = 0x0008,
    OS_RDW_NOINTERNALPAINT = 0x0010,
    OS_RDW_NOERASE = 0x0020,
    OS_RDW_NOCHILDREN = 0x0040,
    OS_RDW_ALLCHILDREN = 0x0080,
    OS_RDW_UPDATENOW = 0x0100,
    OS_RDW_ERASENOW = 0x0200,
    OS_RDW_FRAME = 0x0400,
    OS_RDW_NOFRAME = 0x0800,
};
OS_EXTERN_C OS_API bool OsRedrawWindow(OsHWND window, const OsRect* rect, OsHRGN region, uint32_t flags);
// Sends WM_PAINT at once when the update region is not empty.
OS_EXTERN_C OS_API bool OsUpdateWindow(OsHWND window);

// Hands out a device context over the window's pixels, clipped to the
// visible part of the update region, sends WM_ERASEBKGND when an erase is
// pending, and validates the update region.
OS_EXTERN_C OS_API OsHDC OsBeginPaint(OsHWND window, OsPaintStruct* paint);
OS_EXTERN_C OS_API bool OsEndPaint(OsHWND window, const OsPaintStruct* paint);

// GetDCEx flags.
enum : uint32_t {
    OS_DCX_WINDOW = 0x0001,
    OS_DCX_CACHE = 0x0002,
    OS_DCX_PARENTCLIP = 0x0020,
    OS_DCX_CLIPSIBLINGS = 0x0010,
    OS_DCX_CLIPCHILDREN = 0x0008,
    OS_DCX_EXCLUDERGN = 0x0040,
    OS_DCX_INTERSECTRGN = 0x0080,
    OS_DCX_INTERSECTUPDATE = 0x0200,
};
// Client-area context clipped to the visible part of the window.
OS_EXTERN_C OS_API OsHDC OsGetDC(OsHWND window);
// Whole-window context (non-client painting).
OS_EXTERN_C OS_API OsHDC OsGetWindowDC(OsHWND window);
// As OsGetDC / OsGetWindowDC, with the clip further intersected with or
// excluding region (client or window coordinates of the context); the
// region stays the caller's.
OS_EXTERN_C OS_API OsHDC OsGetDCEx(OsHWND window, OsHRGN region, uint32_t flags);
OS_EXTERN_C OS_API int32_t OsReleaseDC(OsHWND window, OsHDC dc);

// ScrollWindowEx flags.
enum : uint32_t {
    OS_SW_SCROLLCHILDREN = 0x0001,
    OS_SW_INVALIDATE = 0x0002,
    OS_SW_ERASE = 0x0004,
};
// Moves the pixels of the client area (or scroll, clipped to clip) by
// (dx, dy). The pending update region moves with them; the uncovered part
// is returned in update / updateRect and, with OS_SW_INVALIDATE, added to
// the update region. Returns the region kind of the uncovered part.
OS_EXTERN_C OS_API int32_t OsScrollWindowEx(OsHWND window, int32_t dx, int32_t dy, const OsRect* scroll,
                                            const OsRect* clip, OsHRGN update, OsRect* updateRect, uint32_t flags);

// Fills a region (logical coordinates of the context) with a solid colour
// (0x00BBGGRR), inside the context's clip. False for a bad context or region.
OS_EXTERN_C OS_API bool OsFillRgn(OsHDC dc, OsHRGN region, uint32_t color);

// Window shape in window coordinates; the window takes ownership of the
// region (null removes the shape).
OS_EXTERN_C OS_API bool OsSetWindowRgn(OsHWND window, OsHRGN region, bool redraw);
// Copies the shape into region; OS_RGN_ERROR when the window has none.
OS_EXTERN_C OS_API int32_t OsGetWindowRgn(OsHWND window, OsHRGN region);
