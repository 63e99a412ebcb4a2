// What the window, message, paint and device-context files of the win32
// window system share among themselves. Internal to backends/win32.
#pragma once

#include <windows.h>

#include "platform/backends/headless/region_impl.h"
#include "platform/paint.h"

namespace os::win32 {

// This module (the one this copy of the platform is linked into).
HINSTANCE WmThisModule();
// Whether address lies in module's image; a cheap range test, no loader
// lock.
bool WmModuleHolds(HMODULE module, const void* address);
// The module whose image holds address, null when none does.
HMODULE WmModuleOf(const void* address);

// Removes the calling thread's hooks whose procedures lie in module;
// answers how many went (wm_hook.cpp).
int WmRemoveModuleHooks(HMODULE module);

// --- regions (wm_region.cpp): the system's HRGN and the in-process ones ---
// A new system region with region's pixels moved by (dx, dy); null when the
// system is out of memory. The caller owns it.
HRGN WmHrgnFromPixman(const pixman_region32_t* region, int32_t dx = 0, int32_t dy = 0);
HRGN WmHrgnFrom(OsHRGN region);
// Replaces *into with the system region's pixels moved by (dx, dy).
bool WmPixmanFromHrgn(HRGN from, pixman_region32_t* into, int32_t dx = 0, int32_t dy = 0);
bool WmCopyFromHrgn(HRGN from, OsHRGN into);

// --- device contexts (wm_dc.cpp) ---
// An in-process context over a real one, for as long as the real one is
// lent: its origin and clip are the platform's, its pixels the real
// device's. Logical coordinates of the real context are its device
// coordinates; the real context's clip is restored when it is released.
// The thread that uses the real context calls these.
// With limit, what it may draw on is further intersected with (or, with
// exclude, cut by) that region, in the same coordinates.
OsHDC WmWrapDC(HDC real, OsHRGN limit = nullptr, bool exclude = false);
// The real context of a wrapper, null for any other context.
HDC WmRealDC(OsHDC dc);
// Ends a wrapper (the real context stays its owner's).
void WmUnwrapDC(OsHDC dc);

} // namespace os::win32
