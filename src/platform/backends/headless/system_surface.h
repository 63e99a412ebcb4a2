// A device context over pixels that live outside the process (a real
// window's device), for a window system that passes drawing on to its
// system. The context keeps the in-process origin and clip; every pixel
// operation is computed here, as on a memory context, and only the
// finished pixels cross to the surface, so they equal the in-process ones.
// The headless window system never makes one.
//
// Threads: as any device context, one thread at a time; the surface's
// functions run on the thread that draws.
#pragma once

#include <pixman.h>

#include "platform/gdi.h"

namespace os::surface {

struct Surface {
    void* context = nullptr;
    // Copies the device rectangle into pixels (0xAARRGGBB rows top-down,
    // 4 × width bytes each); false when it cannot be read.
    bool (*read)(void* context, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels) = nullptr;
    // Writes pixels (as read gives them) at device (x, y), only where area
    // covers them.
    bool (*write)(void* context, const pixman_region32_t* area, int32_t x, int32_t y, int32_t width, int32_t height,
                  const uint32_t* pixels) = nullptr;
    // Fills area with a colour (0x00BBGGRR).
    bool (*fill)(void* context, const pixman_region32_t* area, uint32_t color) = nullptr;
};

// A context over surface whose clip starts as visible (device coordinates)
// and never grows past it; null when memory runs out.
OsHDC CreateSurfaceDC(const Surface& surface, const pixman_region32_t* visible);
// The surface's context value, null for any other context.
void* SurfaceContextOf(OsHDC dc);
// Ends a context CreateSurfaceDC made (OsDeleteDC refuses it).
bool DeleteSurfaceDC(OsHDC dc);

} // namespace os::surface
