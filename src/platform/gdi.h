// Device-independent bitmaps, device contexts, blits, palettes, movable
// global memory and the clipboard: the small part of the system's graphics
// that bitmap surfaces need, as a C-shaped API.
//
// Threads: every call may be made from any thread, but one device context or
// bitmap must be used by one thread at a time (as on the real system). Calls
// allocate; none blocks beyond a short internal lock on the handle table.
//
// Coordinates: a device context has a window origin (OsSetWindowOrgEx);
// logical (x, y) is device (x - orgX, y - orgY). The clip region is kept in
// device coordinates and is always limited to the selected pixels.
//
// Backends that own pixel memory of their own (a window's backing surface)
// make a device context over it with OsCreateDCOverPixels: any 32-bit
// top-down pixel buffer with a stride; the window system then sets the
// window origin and the clip region (OsSelectClipRect / OsSelectClipRects)
// before handing the context out. Such a context draws like a memory context
// with a 32-bit section selected; selecting a bitmap into it fails.
#pragma once

#include "platform/geometry.h"

typedef struct OsGdiObject* OsHGDIOBJ;
typedef OsHGDIOBJ OsHBITMAP;
typedef OsHGDIOBJ OsHPALETTE;
typedef struct OsDeviceContext* OsHDC;
typedef struct OsGlobalBlock* OsHGLOBAL;
typedef uint32_t OsCOLORREF; // 0x00BBGGRR, red in the low byte

#pragma pack(push, 1)
typedef struct {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight; // negative: rows top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} OsBitmapInfoHeader;

typedef struct {
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
} OsRGBQuad;

// Header followed by three masks (BI_BITFIELDS) or the colour table.
typedef struct {
    OsBitmapInfoHeader bmiHeader;
    OsRGBQuad bmiColors[1];
} OsBitmapInfo;

typedef struct {
    uint8_t peRed, peGreen, peBlue, peFlags;
} OsPaletteEntry;

typedef struct {
    uint16_t palVersion; // 0x300
    uint16_t palNumEntries;
    OsPaletteEntry palPalEntry[1];
} OsLogPalette;
#pragma pack(pop)
static_assert(sizeof(OsBitmapInfoHeader) == 40, "info header is 40 bytes");
static_assert(sizeof(OsRGBQuad) == 4, "colour entry is 4 bytes");

enum : uint32_t {
    OS_BI_RGB = 0,
    OS_BI_RLE8 = 1,
    OS_BI_RLE4 = 2,
    OS_BI_BITFIELDS = 3,
    OS_DIB_RGB_COLORS = 0,
    OS_SRCCOPY = 0x00CC0020,
    OS_COLORONCOLOR = 3,
    OS_HALFTONE = 4,
    OS_AC_SRC_OVER = 0,
    OS_AC_SRC_ALPHA = 1,
    OS_GMEM_MOVEABLE = 0x0002,
    OS_GMEM_ZEROINIT = 0x0040,
    OS_CF_DIB = 8,
};

typedef struct {
    uint8_t BlendOp;             // OS_AC_SRC_OVER
    uint8_t BlendFlags;          // 0
    uint8_t SourceConstantAlpha; // 0..255
    uint8_t AlphaFormat;         // 0 or OS_AC_SRC_ALPHA
} OsBlendFunction;

// --- DIB sections and bitmaps -------------------------------------------
// Any bit count 1, 4, 8, 16, 24, 32; BI_RGB, or BI_BITFIELDS for 16 and 32
// (masks after the header). Pixels start zeroed. Null on bad headers or
// when memory runs out; *bits receives the pixel address.
OS_EXTERN_C OS_API OsHBITMAP OsCreateDIBSection(OsHDC dc, const OsBitmapInfo* info, uint32_t usage, void** bits);
// Reads/writes a section's colour table (palette formats only); returns
// the number of entries copied.
OS_EXTERN_C OS_API uint32_t OsGetDIBColorTable(OsHDC dc, uint32_t start, uint32_t count, OsRGBQuad* colors);
OS_EXTERN_C OS_API uint32_t OsSetDIBColorTable(OsHDC dc, uint32_t start, uint32_t count, const OsRGBQuad* colors);
// Width, height (positive), bit count of a bitmap; false for a bad handle.
OS_EXTERN_C OS_API bool OsGetBitmapSize(OsHBITMAP bitmap, int32_t* width, int32_t* height, int32_t* bitCount);
OS_EXTERN_C OS_API bool OsDeleteObject(OsHGDIOBJ object);
// Finishes pending drawing (the headless backend draws at once).
OS_EXTERN_C OS_API bool OsGdiFlush(void);

// --- Device contexts -----------------------------------------------------
// A memory context; it starts with a 1 x 1 monochrome stock bitmap selected.
OS_EXTERN_C OS_API OsHDC OsCreateCompatibleDC(OsHDC reference);
OS_EXTERN_C OS_API OsHDC OsCreateDCOverPixels(void* bits, int32_t width, int32_t height, int32_t stride);
OS_EXTERN_C OS_API bool OsDeleteDC(OsHDC dc);
// Selects a bitmap (into memory contexts) or a palette; returns the previous
// object of that kind, null on failure. A bitmap is selected into at most
// one context at a time.
OS_EXTERN_C OS_API OsHGDIOBJ OsSelectObject(OsHDC dc, OsHGDIOBJ object);
OS_EXTERN_C OS_API OsHPALETTE OsSelectPalette(OsHDC dc, OsHPALETTE palette, bool forceBackground);
OS_EXTERN_C OS_API uint32_t OsRealizePalette(OsHDC dc);
OS_EXTERN_C OS_API bool OsSetWindowOrgEx(OsHDC dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY);
OS_EXTERN_C OS_API bool OsGetWindowOrgEx(OsHDC dc, int32_t* x, int32_t* y);
// Viewport origin (device units): device = logical - window origin + viewport origin.
OS_EXTERN_C OS_API bool OsSetViewportOrgEx(OsHDC dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY);
OS_EXTERN_C OS_API bool OsGetViewportOrgEx(OsHDC dc, int32_t* x, int32_t* y);
// Clip box in logical coordinates; returns false for a bad handle.
OS_EXTERN_C OS_API bool OsGetClipBox(OsHDC dc, OsRect* box);
// Replaces the clip region (device coordinates); a null rectangle resets it
// to the whole selected surface.
OS_EXTERN_C OS_API bool OsSelectClipRect(OsHDC dc, const OsRect* rect);
OS_EXTERN_C OS_API bool OsSelectClipRects(OsHDC dc, const OsRect* rects, int32_t count);
OS_EXTERN_C OS_API bool OsIntersectClipRect(OsHDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The clip region in device coordinates, copied into region (which stays
// the caller's); selecting replaces the clip (null: the whole surface), still
// limited to the selected pixels. Painting code saves and restores the clip
// with these around each child it paints.
OS_EXTERN_C OS_API bool OsGetClipRgnDevice(OsHDC dc, struct OsRegion_* region);
OS_EXTERN_C OS_API bool OsSelectClipRgnDevice(OsHDC dc, const struct OsRegion_* region);
OS_EXTERN_C OS_API int32_t OsSetStretchBltMode(OsHDC dc, int32_t mode); // returns the old mode
OS_EXTERN_C OS_API int32_t OsGetStretchBltMode(OsHDC dc);

// --- Pixel transfer ------------------------------------------------------
// Only OS_SRCCOPY is supported as raster operation; other codes fail.
// Stretching samples the nearest source pixel in every stretch mode.
// Colours are converted through the formats of both sides; a palette
// destination takes the nearest colour of its table.
//
// DIB coordinates: ySrc counts rows from the bottom edge of the image, for
// top-down and bottom-up bits alike; xSrc from the left edge.
OS_EXTERN_C OS_API int32_t OsSetDIBitsToDevice(OsHDC dc, int32_t xDest, int32_t yDest, uint32_t width, uint32_t height,
                                               int32_t xSrc, int32_t ySrc, uint32_t startScan, uint32_t scanLines,
                                               const void* bits, const OsBitmapInfo* info, uint32_t usage);
OS_EXTERN_C OS_API int32_t OsStretchDIBits(OsHDC dc, int32_t xDest, int32_t yDest, int32_t destWidth,
                                           int32_t destHeight, int32_t xSrc, int32_t ySrc, int32_t srcWidth,
                                           int32_t srcHeight, const void* bits, const OsBitmapInfo* info,
                                           uint32_t usage, uint32_t rop);
OS_EXTERN_C OS_API bool OsBitBlt(OsHDC dest, int32_t x, int32_t y, int32_t width, int32_t height, OsHDC src,
                                 int32_t xSrc, int32_t ySrc, uint32_t rop);
OS_EXTERN_C OS_API bool OsStretchBlt(OsHDC dest, int32_t x, int32_t y, int32_t width, int32_t height, OsHDC src,
                                     int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight, uint32_t rop);
// Alpha blend, per channel c of blue, green, red and alpha, all integers,
// d the destination, s the source, k = SourceConstantAlpha:
//   s' = (s × k + 127) / 255  (truncating)
//   without OS_AC_SRC_ALPHA: out = (s × k + d × (255 − k) + 127) / 255
//   with OS_AC_SRC_ALPHA (source premultiplied, 32-bit only):
//        out = s' + (d × (255 − s'_alpha) + 127) / 255
// A source without alpha (under 32 bits) counts as alpha 255. Fails for
// widths or heights ≤ 0 and for a source rectangle outside the source.
OS_EXTERN_C OS_API bool OsAlphaBlend(OsHDC dest, int32_t x, int32_t y, int32_t width, int32_t height, OsHDC src,
                                     int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                                     OsBlendFunction blend);
OS_EXTERN_C OS_API bool OsFillSolidRect(OsHDC dc, const OsRect* rect, OsCOLORREF color);
// 0xFFFFFFFF (CLR_INVALID) outside the clip region or for a bad handle.
OS_EXTERN_C OS_API OsCOLORREF OsGetPixel(OsHDC dc, int32_t x, int32_t y);

// --- Palettes and colour mapping -----------------------------------------
OS_EXTERN_C OS_API OsHPALETTE OsCreatePalette(const OsLogPalette* palette);
OS_EXTERN_C OS_API uint32_t OsGetPaletteEntries(OsHPALETTE palette, uint32_t start, uint32_t count,
                                                OsPaletteEntry* entries);
// Index of the entry with the least squared distance (first on ties).
OS_EXTERN_C OS_API uint32_t OsGetNearestPaletteIndex(OsHPALETTE palette, OsCOLORREF color);
// The colour the context's selected bitmap would store for color.
OS_EXTERN_C OS_API OsCOLORREF OsGetNearestColor(OsHDC dc, OsCOLORREF color);

// --- Movable global memory -------------------------------------------------
OS_EXTERN_C OS_API OsHGLOBAL OsGlobalAlloc(uint32_t flags, size_t bytes);
OS_EXTERN_C OS_API void* OsGlobalLock(OsHGLOBAL block);
OS_EXTERN_C OS_API bool OsGlobalUnlock(OsHGLOBAL block);
OS_EXTERN_C OS_API size_t OsGlobalSize(OsHGLOBAL block);
OS_EXTERN_C OS_API OsHGLOBAL OsGlobalFree(OsHGLOBAL block); // null on success

// --- Clipboard (one per process) -------------------------------------------
OS_EXTERN_C OS_API bool OsOpenClipboard(void* owner);
OS_EXTERN_C OS_API bool OsCloseClipboard(void);
OS_EXTERN_C OS_API bool OsEmptyClipboard(void);
// The clipboard takes ownership of the block.
OS_EXTERN_C OS_API OsHGLOBAL OsSetClipboardData(uint32_t format, OsHGLOBAL block);
OS_EXTERN_C OS_API OsHGLOBAL OsGetClipboardData(uint32_t format);
OS_EXTERN_C OS_API bool OsIsClipboardFormatAvailable(uint32_t format);
