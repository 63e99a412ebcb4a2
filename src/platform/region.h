// Regions: sets of pixels made of rectangles (32-bit coordinates), used for
// update regions, clipping and window shapes.
//
// Threads: a region may be used by one thread at a time; calls allocate.
#pragma once

#include "platform/geometry.h"

typedef struct OsRegion_* OsHRGN;

// Region kinds returned by the region calls (as NULLREGION etc.).
enum : int32_t {
    OS_RGN_ERROR = 0,
    OS_NULLREGION = 1,
    OS_SIMPLEREGION = 2,
    OS_COMPLEXREGION = 3,
};
// CombineRgn modes.
enum : int32_t {
    OS_RGN_AND = 1,
    OS_RGN_OR = 2,
    OS_RGN_XOR = 3,
    OS_RGN_DIFF = 4,
    OS_RGN_COPY = 5,
};

// An empty rectangle (right <= left or bottom <= top) makes an empty region.
OS_EXTERN_C OS_API OsHRGN OsCreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);
OS_EXTERN_C OS_API OsHRGN OsCreateRectRgnIndirect(const OsRect* rect);
OS_EXTERN_C OS_API OsHRGN OsCreateRgnFromRects(const OsRect* rects, uint32_t count);
OS_EXTERN_C OS_API bool OsDeleteRgn(OsHRGN region);
OS_EXTERN_C OS_API bool OsSetRectRgn(OsHRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom);
// dest = a op b (b unused for OS_RGN_COPY); dest may be a or b.
OS_EXTERN_C OS_API int32_t OsCombineRgn(OsHRGN dest, OsHRGN a, OsHRGN b, int32_t mode);
OS_EXTERN_C OS_API int32_t OsOffsetRgn(OsHRGN region, int32_t dx, int32_t dy);
OS_EXTERN_C OS_API int32_t OsGetRgnBox(OsHRGN region, OsRect* box);
OS_EXTERN_C OS_API bool OsPtInRegion(OsHRGN region, int32_t x, int32_t y);
OS_EXTERN_C OS_API bool OsRectInRegion(OsHRGN region, const OsRect* rect);
OS_EXTERN_C OS_API bool OsEqualRgn(OsHRGN a, OsHRGN b);
// Copies up to capacity rectangles (top-to-bottom, left-to-right bands) and
// returns the region's rectangle count.
OS_EXTERN_C OS_API uint32_t OsGetRgnRects(OsHRGN region, OsRect* rects, uint32_t capacity);
// Number of pixels covered (for tests and statistics).
OS_EXTERN_C OS_API uint64_t OsGetRgnArea(OsHRGN region);
