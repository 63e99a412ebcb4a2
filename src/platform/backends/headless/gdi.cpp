// Headless graphics: DIB sections in process memory, memory device contexts
// with a window origin and a pixman clip region, and the transfers between
// them. Every drawing call finishes before it returns.
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/system_surface.h"
#include "platform/div255.h"
#include "platform/gdi.h"
#include "platform/paint.h"

struct OsGdiObject {
    enum Kind { Bitmap, Palette } kind = Bitmap;
    // Bitmap
    int32_t width = 0, height = 0, bitCount = 1, stride = 0;
    bool topDown = false;
    uint8_t* bits = nullptr;
    bool ownsBits = false;
    bool stock = false;
    uint32_t compression = OS_BI_RGB;
    uint32_t masks[3] = {0, 0, 0};
    OsRGBQuad colors[256] = {};
    uint32_t colorCount = 0;
    OsDeviceContext* selectedIn = nullptr;
    // Palette
    std::vector<OsPaletteEntry> entries;
};

struct OsDeviceContext {
    OsGdiObject stockBitmap;  // 1 x 1 monochrome, selected at creation
    OsGdiObject pixelSurface; // the buffer of OsCreateDCOverPixels
    bool overPixels = false;
    OsGdiObject* bitmap = nullptr;
    OsGdiObject* palette = nullptr;
    int32_t orgX = 0, orgY = 0; // effective: window origin minus viewport origin
    int32_t winX = 0, winY = 0; // the window origin as set
    int32_t vpX = 0, vpY = 0;   // the viewport origin (device units)
    int32_t stretchMode = 1;
    pixman_region32_t clip;
    // A context over a system surface (never in the headless window
    // system): no pixels here, the clip limited to what is visible there.
    bool system = false;
    os::surface::Surface surface;
    pixman_region32_t visible;
};

struct OsGlobalBlock {
    std::vector<uint8_t> data;
    int locks = 0;
};

namespace {

std::mutex g_lock;
std::unordered_set<OsGdiObject*>& Objects() {
    static auto* set = new std::unordered_set<OsGdiObject*>();
    return *set;
}
std::unordered_set<OsDeviceContext*>& Contexts() {
    static auto* set = new std::unordered_set<OsDeviceContext*>();
    return *set;
}
std::unordered_set<OsGlobalBlock*>& Blocks() {
    static auto* set = new std::unordered_set<OsGlobalBlock*>();
    return *set;
}

bool ValidDC(OsHDC dc) {
    std::lock_guard lock(g_lock);
    return dc && Contexts().count(dc);
}
bool ValidObject(OsHGDIOBJ object) {
    std::lock_guard lock(g_lock);
    return object && Objects().count(object);
}
bool ValidBlock(OsHGLOBAL block) {
    std::lock_guard lock(g_lock);
    return block && Blocks().count(block);
}

int64_t StrideOf(int64_t width, int64_t bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// A view of pixels in any supported format, rows addressed top-down.
struct PixelView {
    uint8_t* top = nullptr; // row 0 (the top row)
    int64_t step = 0;       // bytes from one row to the next one down
    int32_t width = 0, height = 0, bitCount = 32;
    bool bitFields = false;
    uint32_t masks[3] = {0, 0, 0};
    const OsRGBQuad* colors = nullptr;
    uint32_t colorCount = 0;
    mutable std::unordered_map<uint32_t, uint8_t>* nearest = nullptr;
};

struct Channel {
    uint32_t mask;
    int shift, width;
};

Channel ChannelOf(uint32_t mask) {
    Channel c{mask, 0, 0};
    if (!mask) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    while (c.shift + c.width < 32 && ((mask >> (c.shift + c.width)) & 1)) ++c.width;
    return c;
}

uint32_t Expand(uint32_t p, const Channel& c) {
    if (!c.width) return 0;
    uint32_t v = (p & c.mask) >> c.shift;
    uint64_t max = (uint64_t(1) << c.width) - 1;
    return uint32_t((v * 255 + max / 2) / max);
}

uint32_t Pack(uint32_t v8, const Channel& c) {
    if (!c.width) return 0;
    uint64_t max = (uint64_t(1) << c.width) - 1;
    return (uint32_t((v8 * max + 127) / 255) << c.shift) & c.mask;
}

void DefaultMasks(PixelView& v) {
    if (v.bitFields) return;
    if (v.bitCount == 16) {
        v.masks[0] = 0x7C00;
        v.masks[1] = 0x03E0;
        v.masks[2] = 0x001F;
    }
}

PixelView ViewOf(const OsGdiObject& b) {
    PixelView v;
    v.width = b.width;
    v.height = b.height;
    v.bitCount = b.bitCount;
    v.step = b.topDown ? b.stride : -int64_t(b.stride);
    v.top = b.topDown ? b.bits : b.bits + int64_t(b.stride) * (b.height - 1);
    v.bitFields = b.compression == OS_BI_BITFIELDS;
    std::memcpy(v.masks, b.masks, sizeof v.masks);
    v.colors = b.colors;
    v.colorCount = b.colorCount;
    DefaultMasks(v);
    return v;
}

// Reads a pixel as 0xAARRGGBB; formats without alpha read as alpha 255.
uint32_t ReadPixel(const PixelView& v, int32_t x, int32_t y) {
    const uint8_t* row = v.top + v.step * y;
    switch (v.bitCount) {
    case 1:
    case 4:
    case 8: {
        uint32_t index;
        if (v.bitCount == 8)
            index = row[x];
        else if (v.bitCount == 4)
            index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        else
            index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        if (index >= v.colorCount) return 0xFF000000;
        const OsRGBQuad& q = v.colors[index];
        return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    }
    case 16: {
        uint32_t p = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
        return 0xFF000000u | (Expand(p, ChannelOf(v.masks[0])) << 16) | (Expand(p, ChannelOf(v.masks[1])) << 8) |
               Expand(p, ChannelOf(v.masks[2]));
    }
    case 24: {
        const uint8_t* p = row + 3 * x;
        return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    default: {
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        if (!v.bitFields) return p;
        return 0xFF000000u | (Expand(p, ChannelOf(v.masks[0])) << 16) | (Expand(p, ChannelOf(v.masks[1])) << 8) |
               Expand(p, ChannelOf(v.masks[2]));
    }
    }
}

uint8_t NearestIndex(const OsRGBQuad* colors, uint32_t count, uint32_t argb) {
    int r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (uint32_t i = 0; i < count; ++i) {
        int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

void WritePixel(const PixelView& v, int32_t x, int32_t y, uint32_t argb) {
    uint8_t* row = v.top + v.step * y;
    switch (v.bitCount) {
    case 1:
    case 4:
    case 8: {
        uint8_t index = 0;
        if (v.colorCount) {
            uint32_t key = argb & 0xFFFFFF;
            if (!v.nearest) {
                index = NearestIndex(v.colors, v.colorCount, argb);
            } else if (auto found = v.nearest->find(key); found != v.nearest->end()) {
                index = found->second;
            } else {
                index = NearestIndex(v.colors, v.colorCount, argb);
                (*v.nearest)[key] = index;
            }
        }
        if (v.bitCount == 8) {
            row[x] = index;
        } else if (v.bitCount == 4) {
            uint8_t& byte = row[x >> 1];
            byte = (x & 1) ? uint8_t((byte & 0xF0) | index) : uint8_t((byte & 0x0F) | (index << 4));
        } else {
            uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = index ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
        }
        break;
    }
    case 16: {
        uint32_t p = Pack((argb >> 16) & 255, ChannelOf(v.masks[0])) | Pack((argb >> 8) & 255, ChannelOf(v.masks[1])) |
                     Pack(argb & 255, ChannelOf(v.masks[2]));
        row[2 * x] = uint8_t(p);
        row[2 * x + 1] = uint8_t(p >> 8);
        break;
    }
    case 24: {
        uint8_t* p = row + 3 * x;
        p[0] = uint8_t(argb);
        p[1] = uint8_t(argb >> 8);
        p[2] = uint8_t(argb >> 16);
        break;
    }
    default: {
        uint32_t p = argb;
        if (v.bitFields)
            p = Pack((argb >> 16) & 255, ChannelOf(v.masks[0])) | Pack((argb >> 8) & 255, ChannelOf(v.masks[1])) |
                Pack(argb & 255, ChannelOf(v.masks[2]));
        std::memcpy(row + 4 * x, &p, 4);
        break;
    }
    }
}

// Validates a bitmap header and fills a view over external bits.
bool ViewOfInfo(const OsBitmapInfo* info, const void* bits, PixelView& v) {
    if (!info || !bits) return false;
    const OsBitmapInfoHeader& h = info->bmiHeader;
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) return false;
    if (h.biCompression == OS_BI_BITFIELDS) {
        if (bc != 16 && bc != 32) return false;
    } else if (h.biCompression != OS_BI_RGB) {
        return false;
    }
    v.width = h.biWidth;
    v.height = std::abs(h.biHeight);
    v.bitCount = bc;
    int64_t stride = StrideOf(v.width, bc);
    auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
    v.step = h.biHeight < 0 ? stride : -stride;
    v.top = h.biHeight < 0 ? base : base + stride * (v.height - 1);
    const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    v.bitFields = h.biCompression == OS_BI_BITFIELDS;
    if (v.bitFields)
        std::memcpy(v.masks, after, 12);
    else if (bc <= 8) {
        v.colors = reinterpret_cast<const OsRGBQuad*>(after);
        v.colorCount = h.biClrUsed ? std::min<uint32_t>(h.biClrUsed, 1u << bc) : (1u << bc);
    }
    DefaultMasks(v);
    return true;
}

OsGdiObject* SelectedBitmap(OsHDC dc) { return dc->overPixels ? &dc->pixelSurface : dc->bitmap; }

void ResetClip(OsHDC dc) {
    if (dc->system) {
        pixman_region32_copy(&dc->clip, &dc->visible);
        return;
    }
    OsGdiObject* b = SelectedBitmap(dc);
    pixman_region32_fini(&dc->clip);
    pixman_region32_init_rect(&dc->clip, 0, 0, b ? unsigned(b->width) : 0, b ? unsigned(b->height) : 0);
}

// The operations a transfer can do per pixel.
enum class Op { Copy, Blend };

struct Transfer {
    Op op = Op::Copy;
    uint8_t constant = 255;
    bool perPixel = false;
    bool sourceHasAlpha = false;
};

uint32_t BlendPixel(uint32_t s, uint32_t d, const Transfer& t) {
    uint32_t k = t.constant;
    uint32_t out = 0;
    if (t.perPixel) {
        uint32_t sa = Div255Round(((s >> 24) & 255) * k);
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sc = Div255Round(((s >> shift) & 255) * k);
            uint32_t dc = (d >> shift) & 255;
            uint32_t o = std::min<uint32_t>(255, sc + Div255Round(dc * (255 - sa)));
            out |= o << shift;
        }
    } else {
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sc = (s >> shift) & 255, dc = (d >> shift) & 255;
            out |= Div255Round(sc * k + dc * (255 - k)) << shift;
        }
    }
    return out;
}

// Moves src (sx, sy, sw, sh; top-based rows) onto the device pixels of
// area, which lie in the rectangle at (dx0, dy0) of size (w, h); dst holds
// device pixel (px, py) at (px - baseX, py - baseY). Nearest-pixel sampling.
void DrawArea(const PixelView& dst, int32_t baseX, int32_t baseY, pixman_region32_t* area, int64_t dx0, int64_t dy0,
              int32_t w, int32_t h, const PixelView& src, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
              const Transfer& t) {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area, &count);
    bool plain = t.op == Op::Copy && sw == w && sh == h && src.bitCount == 32 && dst.bitCount == 32 && !src.bitFields &&
                 !dst.bitFields;
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& box = boxes[i];
        for (int32_t py = box.y1; py < box.y2; ++py) {
            int64_t ry = py - dy0;
            int64_t srcY = sy + (ry * sh) / h;
            if (srcY < 0 || srcY >= src.height) continue;
            if (plain) {
                int32_t from = box.x1, to = box.x2;
                int64_t srcX = sx + (from - dx0);
                int64_t lo = std::max<int64_t>(0, -srcX), hi = std::min<int64_t>(to - from, src.width - srcX);
                if (lo < hi)
                    std::memmove(dst.top + dst.step * (py - baseY) + 4 * (from - baseX + lo),
                                 src.top + src.step * srcY + 4 * (srcX + lo), size_t(4 * (hi - lo)));
                continue;
            }
            for (int32_t px = box.x1; px < box.x2; ++px) {
                int64_t srcX = sx + ((px - dx0) * sw) / w;
                if (srcX < 0 || srcX >= src.width) continue;
                uint32_t s = ReadPixel(src, int32_t(srcX), int32_t(srcY));
                if (t.op == Op::Blend) {
                    if (!t.sourceHasAlpha) s |= 0xFF000000u;
                    s = BlendPixel(s, ReadPixel(dst, px - baseX, py - baseY), t);
                }
                WritePixel(dst, px - baseX, py - baseY, s);
            }
        }
    }
}

// The device pixels of the logical rectangle (x, y, w, h) inside dc's clip;
// false when none.
bool DrawnArea(OsHDC dc, int32_t x, int32_t y, int32_t w, int32_t h, pixman_region32_t* area, int64_t& dx0,
               int64_t& dy0) {
    dx0 = int64_t(x) - dc->orgX;
    dy0 = int64_t(y) - dc->orgY;
    int64_t l = std::max<int64_t>(dx0, INT32_MIN / 2), t0 = std::max<int64_t>(dy0, INT32_MIN / 2);
    int64_t r = std::min<int64_t>(dx0 + w, INT32_MAX / 2), b = std::min<int64_t>(dy0 + h, INT32_MAX / 2);
    if (l >= r || t0 >= b) return false;
    pixman_region32_init_rect(area, int(l), int(t0), unsigned(r - l), unsigned(b - t0));
    pixman_region32_intersect(area, area, &dc->clip);
    if (pixman_region32_not_empty(area)) return true;
    pixman_region32_fini(area);
    return false;
}

// A system surface: the pixels are computed here over a scratch of the
// area's extents and written through. The scratch starts as the surface's
// pixels unless the transfer overwrites all of it (a copy whose source
// rectangle lies inside the source).
bool DrawToSurface(OsHDC dc, int32_t x, int32_t y, int32_t w, int32_t h, const PixelView& src, int32_t sx, int32_t sy,
                   int32_t sw, int32_t sh, const Transfer& t) {
    pixman_region32_t area;
    int64_t dx0, dy0;
    if (!DrawnArea(dc, x, y, w, h, &area, dx0, dy0)) return true;
    const pixman_box32_t e = *pixman_region32_extents(&area);
    const int32_t ew = e.x2 - e.x1, eh = e.y2 - e.y1;
    std::vector<uint32_t> pixels;
    bool ok = true;
    try {
        pixels.resize(size_t(ew) * size_t(eh));
    } catch (const std::bad_alloc&) { ok = false; }
    const bool covers =
        t.op == Op::Copy && sx >= 0 && sy >= 0 && int64_t(sx) + sw <= src.width && int64_t(sy) + sh <= src.height;
    if (ok && !covers) ok = dc->surface.read(dc->surface.context, e.x1, e.y1, ew, eh, pixels.data());
    if (ok) {
        PixelView dst;
        dst.top = reinterpret_cast<uint8_t*>(pixels.data());
        dst.step = int64_t(ew) * 4;
        dst.width = ew;
        dst.height = eh;
        DrawArea(dst, e.x1, e.y1, &area, dx0, dy0, w, h, src, sx, sy, sw, sh, t);
        ok = dc->surface.write(dc->surface.context, &area, e.x1, e.y1, ew, eh, pixels.data());
    }
    pixman_region32_fini(&area);
    return ok;
}

// Moves src (sx, sy, sw, sh; top-based rows) onto the logical rectangle
// (x, y, w, h) of dc, clipped to dc's region; nearest-pixel sampling.
bool Draw(OsHDC dc, int32_t x, int32_t y, int32_t w, int32_t h, const PixelView& src, int32_t sx, int32_t sy,
          int32_t sw, int32_t sh, const Transfer& t) {
    if (dc->system) {
        if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
        return DrawToSurface(dc, x, y, w, h, src, sx, sy, sw, sh, t);
    }
    OsGdiObject* target = SelectedBitmap(dc);
    if (!target || !target->bits || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    PixelView dst = ViewOf(*target);
    std::unordered_map<uint32_t, uint8_t> cache;
    dst.nearest = &cache;
    pixman_region32_t area;
    int64_t dx0, dy0;
    if (!DrawnArea(dc, x, y, w, h, &area, dx0, dy0)) return true;
    DrawArea(dst, 0, 0, &area, dx0, dy0, w, h, src, sx, sy, sw, sh, t);
    pixman_region32_fini(&area);
    return true;
}

// The source pixels of a transfer; a system surface's are read back (the
// rectangle asked for, into scratch).
bool FromDC(OsHDC src, int32_t xSrc, int32_t ySrc, int32_t width, int32_t height, std::vector<uint32_t>& scratch,
            PixelView& v, int32_t& sx, int32_t& sy) {
    if (!ValidDC(src)) return false;
    if (src->system) {
        if (width <= 0 || height <= 0) return false;
        try {
            scratch.resize(size_t(width) * size_t(height));
        } catch (const std::bad_alloc&) { return false; }
        if (!src->surface.read(src->surface.context, xSrc - src->orgX, ySrc - src->orgY, width, height, scratch.data()))
            return false;
        v = PixelView();
        v.top = reinterpret_cast<uint8_t*>(scratch.data());
        v.step = int64_t(width) * 4;
        v.width = width;
        v.height = height;
        sx = sy = 0;
        return true;
    }
    OsGdiObject* b = SelectedBitmap(src);
    if (!b || !b->bits) return false;
    v = ViewOf(*b);
    sx = xSrc - src->orgX;
    sy = ySrc - src->orgY;
    return true;
}

OsGdiObject* NewBitmap() {
    auto* b = new (std::nothrow) OsGdiObject();
    if (!b) return nullptr;
    std::lock_guard lock(g_lock);
    Objects().insert(b);
    return b;
}

} // namespace

OS_EXTERN_C OsHBITMAP OsCreateDIBSection(OsHDC dc, const OsBitmapInfo* info, uint32_t usage, void** bits) {
    if (bits) *bits = nullptr;
    PixelView v;
    static const uint8_t kDummy = 0;
    if (!ViewOfInfo(info, &kDummy, v)) return nullptr;
    int64_t stride = StrideOf(v.width, v.bitCount);
    int64_t size = stride * v.height;
    if (size <= 0 || size > (int64_t(1) << 31)) return nullptr;
    auto* memory = static_cast<uint8_t*>(std::calloc(size_t(size), 1));
    if (!memory) return nullptr;
    OsGdiObject* b = NewBitmap();
    if (!b) {
        std::free(memory);
        return nullptr;
    }
    b->width = v.width;
    b->height = v.height;
    b->bitCount = v.bitCount;
    b->stride = int32_t(stride);
    b->topDown = info->bmiHeader.biHeight < 0;
    b->bits = memory;
    b->ownsBits = true;
    b->compression = info->bmiHeader.biCompression;
    if (v.bitFields) std::memcpy(b->masks, v.masks, sizeof b->masks);
    if (v.colors) {
        b->colorCount = v.colorCount;
        std::memcpy(b->colors, v.colors, 4 * v.colorCount);
    }
    if (bits) *bits = memory;
    return b;
}

OS_EXTERN_C uint32_t OsGetDIBColorTable(OsHDC dc, uint32_t start, uint32_t count, OsRGBQuad* colors) {
    if (!ValidDC(dc) || !colors) return 0;
    OsGdiObject* b = SelectedBitmap(dc);
    if (!b || b->bitCount > 8 || start >= b->colorCount) return 0;
    uint32_t n = std::min(count, b->colorCount - start);
    std::memcpy(colors, b->colors + start, 4 * n);
    return n;
}

OS_EXTERN_C uint32_t OsSetDIBColorTable(OsHDC dc, uint32_t start, uint32_t count, const OsRGBQuad* colors) {
    if (!ValidDC(dc) || !colors) return 0;
    OsGdiObject* b = SelectedBitmap(dc);
    if (!b || b->bitCount > 8 || start >= b->colorCount) return 0;
    uint32_t n = std::min(count, b->colorCount - start);
    std::memcpy(b->colors + start, colors, 4 * n);
    return n;
}

OS_EXTERN_C bool OsGetBitmapSize(OsHBITMAP bitmap, int32_t* width, int32_t* height, int32_t* bitCount) {
    if (!ValidObject(bitmap) || bitmap->kind != OsGdiObject::Bitmap) return false;
    if (width) *width = bitmap->width;
    if (height) *height = bitmap->height;
    if (bitCount) *bitCount = bitmap->bitCount;
    return true;
}

OS_EXTERN_C bool OsDeleteObject(OsHGDIOBJ object) {
    {
        std::lock_guard lock(g_lock);
        if (!object || !Objects().count(object) || object->stock) return false;
        // A selected bitmap cannot be deleted, as on the real system.
        if (object->kind == OsGdiObject::Bitmap && object->selectedIn) return false;
        Objects().erase(object);
    }
    if (object->kind == OsGdiObject::Palette) {
        std::lock_guard lock(g_lock);
        for (OsDeviceContext* dc : Contexts())
            if (dc->palette == object) dc->palette = nullptr;
    }
    if (object->ownsBits) std::free(object->bits);
    delete object;
    return true;
}

OS_EXTERN_C bool OsGdiFlush(void) { return true; }

OS_EXTERN_C OsHDC OsCreateCompatibleDC(OsHDC reference) {
    auto* dc = new (std::nothrow) OsDeviceContext();
    if (!dc) return nullptr;
    static uint8_t stockBits[4] = {0, 0, 0, 0};
    dc->stockBitmap.width = dc->stockBitmap.height = 1;
    dc->stockBitmap.bitCount = 1;
    dc->stockBitmap.stride = 4;
    dc->stockBitmap.bits = stockBits;
    dc->stockBitmap.stock = true;
    dc->stockBitmap.colorCount = 2;
    dc->stockBitmap.colors[1] = OsRGBQuad{255, 255, 255, 0};
    dc->bitmap = &dc->stockBitmap;
    pixman_region32_init_rect(&dc->clip, 0, 0, 1, 1);
    std::lock_guard lock(g_lock);
    Contexts().insert(dc);
    return dc;
}

OS_EXTERN_C OsHDC OsCreateDCOverPixels(void* bits, int32_t width, int32_t height, int32_t stride) {
    if (!bits || width <= 0 || height <= 0 || stride < 4 * int64_t(width)) return nullptr;
    OsHDC dc = OsCreateCompatibleDC(nullptr);
    if (!dc) return nullptr;
    dc->overPixels = true;
    OsGdiObject& s = dc->pixelSurface;
    s.width = width;
    s.height = height;
    s.bitCount = 32;
    s.stride = stride;
    s.topDown = true;
    s.bits = static_cast<uint8_t*>(bits);
    s.stock = true;
    ResetClip(dc);
    return dc;
}

OS_EXTERN_C bool OsDeleteDC(OsHDC dc) {
    {
        std::lock_guard lock(g_lock);
        // A context over a system surface is released by its window system.
        if (!dc || dc->system || !Contexts().erase(dc)) return false;
        if (dc->bitmap && dc->bitmap != &dc->stockBitmap) dc->bitmap->selectedIn = nullptr;
    }
    pixman_region32_fini(&dc->clip);
    delete dc;
    return true;
}

OS_EXTERN_C OsHGDIOBJ OsSelectObject(OsHDC dc, OsHGDIOBJ object) {
    if (!ValidDC(dc)) return nullptr;
    // The stock bitmap may be selected back by address.
    bool stock = object == &dc->stockBitmap;
    if (!stock && !ValidObject(object)) return nullptr;
    if (object->kind == OsGdiObject::Palette) return OsSelectPalette(dc, object, false);
    if (dc->overPixels || dc->system) return nullptr;
    std::lock_guard lock(g_lock);
    if (object->selectedIn && object->selectedIn != dc) return nullptr;
    OsGdiObject* old = dc->bitmap;
    if (old && old != &dc->stockBitmap) old->selectedIn = nullptr;
    dc->bitmap = object;
    if (!stock) object->selectedIn = dc;
    pixman_region32_fini(&dc->clip);
    pixman_region32_init_rect(&dc->clip, 0, 0, unsigned(object->width), unsigned(object->height));
    return old;
}

OS_EXTERN_C OsHPALETTE OsSelectPalette(OsHDC dc, OsHPALETTE palette, bool forceBackground) {
    if (!ValidDC(dc)) return nullptr;
    if (palette && (!ValidObject(palette) || palette->kind != OsGdiObject::Palette)) return nullptr;
    static OsGdiObject* stockPalette = [] {
        auto* p = new OsGdiObject();
        p->kind = OsGdiObject::Palette;
        p->stock = true;
        std::lock_guard lock(g_lock);
        Objects().insert(p);
        return p;
    }();
    OsGdiObject* old = dc->palette ? dc->palette : stockPalette;
    dc->palette = palette == stockPalette ? nullptr : palette;
    return old;
}

OS_EXTERN_C uint32_t OsRealizePalette(OsHDC dc) {
    if (!ValidDC(dc)) return 0xFFFFFFFF;
    return dc->palette ? uint32_t(dc->palette->entries.size()) : 0;
}

OS_EXTERN_C bool OsSetWindowOrgEx(OsHDC dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY) {
    if (!ValidDC(dc)) return false;
    if (oldX) *oldX = dc->winX;
    if (oldY) *oldY = dc->winY;
    dc->winX = x;
    dc->winY = y;
    dc->orgX = dc->winX - dc->vpX;
    dc->orgY = dc->winY - dc->vpY;
    return true;
}

OS_EXTERN_C bool OsGetWindowOrgEx(OsHDC dc, int32_t* x, int32_t* y) {
    return OsSetWindowOrgEx(dc, dc ? dc->winX : 0, dc ? dc->winY : 0, x, y);
}

// The viewport origin moves the device side: device = logical - window origin + viewport origin.
OS_EXTERN_C bool OsSetViewportOrgEx(OsHDC dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY) {
    if (!ValidDC(dc)) return false;
    if (oldX) *oldX = dc->vpX;
    if (oldY) *oldY = dc->vpY;
    dc->vpX = x;
    dc->vpY = y;
    dc->orgX = dc->winX - dc->vpX;
    dc->orgY = dc->winY - dc->vpY;
    return true;
}

OS_EXTERN_C bool OsGetViewportOrgEx(OsHDC dc, int32_t* x, int32_t* y) {
    return OsSetViewportOrgEx(dc, dc ? dc->vpX : 0, dc ? dc->vpY : 0, x, y);
}

OS_EXTERN_C bool OsGetClipBox(OsHDC dc, OsRect* box) {
    if (!ValidDC(dc) || !box) return false;
    const pixman_box32_t* e = pixman_region32_extents(&dc->clip);
    *box = OsRect{e->x1 + dc->orgX, e->y1 + dc->orgY, e->x2 + dc->orgX, e->y2 + dc->orgY};
    return true;
}

OS_EXTERN_C bool OsSelectClipRects(OsHDC dc, const OsRect* rects, int32_t count) {
    if (!ValidDC(dc) || count < 0 || (count && !rects)) return false;
    ResetClip(dc);
    pixman_region32_t wanted;
    pixman_region32_init(&wanted);
    for (int32_t i = 0; i < count; ++i) {
        const OsRect& r = rects[i];
        if (r.left >= r.right || r.top >= r.bottom) continue;
        pixman_region32_union_rect(&wanted, &wanted, r.left, r.top, unsigned(int64_t(r.right) - r.left),
                                   unsigned(int64_t(r.bottom) - r.top));
    }
    pixman_region32_intersect(&dc->clip, &dc->clip, &wanted);
    pixman_region32_fini(&wanted);
    return true;
}

OS_EXTERN_C bool OsSelectClipRect(OsHDC dc, const OsRect* rect) {
    if (!ValidDC(dc)) return false;
    if (!rect) {
        ResetClip(dc);
        return true;
    }
    return OsSelectClipRects(dc, rect, 1);
}

OS_EXTERN_C bool OsIntersectClipRect(OsHDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!ValidDC(dc)) return false;
    int64_t l = int64_t(left) - dc->orgX, t = int64_t(top) - dc->orgY;
    int64_t r = int64_t(right) - dc->orgX, b = int64_t(bottom) - dc->orgY;
    pixman_region32_t box;
    if (l < r && t < b)
        pixman_region32_init_rect(&box, int(std::clamp<int64_t>(l, INT32_MIN / 2, INT32_MAX / 2)),
                                  int(std::clamp<int64_t>(t, INT32_MIN / 2, INT32_MAX / 2)),
                                  unsigned(std::min<int64_t>(r - l, INT32_MAX / 2)),
                                  unsigned(std::min<int64_t>(b - t, INT32_MAX / 2)));
    else
        pixman_region32_init(&box);
    pixman_region32_intersect(&dc->clip, &dc->clip, &box);
    pixman_region32_fini(&box);
    return true;
}

OS_EXTERN_C int32_t OsSetStretchBltMode(OsHDC dc, int32_t mode) {
    if (!ValidDC(dc) || mode < 1 || mode > 4) return 0;
    int32_t old = dc->stretchMode;
    dc->stretchMode = mode;
    return old;
}

OS_EXTERN_C int32_t OsGetStretchBltMode(OsHDC dc) { return ValidDC(dc) ? dc->stretchMode : 0; }

OS_EXTERN_C int32_t OsSetDIBitsToDevice(OsHDC dc, int32_t xDest, int32_t yDest, uint32_t width, uint32_t height,
                                        int32_t xSrc, int32_t ySrc, uint32_t startScan, uint32_t scanLines,
                                        const void* bits, const OsBitmapInfo* info, uint32_t usage) {
    PixelView src;
    if (!ValidDC(dc) || !ViewOfInfo(info, bits, src) || width > INT32_MAX || height > INT32_MAX) return 0;
    int32_t top = int32_t(int64_t(src.height) - ySrc - int64_t(height));
    Transfer t;
    if (!Draw(dc, xDest, yDest, int32_t(width), int32_t(height), src, xSrc, top, int32_t(width), int32_t(height), t))
        return 0;
    return int32_t(height);
}

OS_EXTERN_C int32_t OsStretchDIBits(OsHDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight,
                                    int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits,
                                    const OsBitmapInfo* info, uint32_t usage, uint32_t rop) {
    PixelView src;
    if (rop != OS_SRCCOPY || !ValidDC(dc) || !ViewOfInfo(info, bits, src)) return 0;
    int32_t top = int32_t(int64_t(src.height) - ySrc - int64_t(srcHeight));
    Transfer t;
    if (!Draw(dc, xDest, yDest, destWidth, destHeight, src, xSrc, top, srcWidth, srcHeight, t)) return 0;
    return srcHeight;
}

OS_EXTERN_C bool OsStretchBlt(OsHDC dest, int32_t x, int32_t y, int32_t width, int32_t height, OsHDC src, int32_t xSrc,
                              int32_t ySrc, int32_t srcWidth, int32_t srcHeight, uint32_t rop) {
    PixelView v;
    int32_t sx, sy;
    std::vector<uint32_t> scratch;
    if (rop != OS_SRCCOPY || !ValidDC(dest) || !FromDC(src, xSrc, ySrc, srcWidth, srcHeight, scratch, v, sx, sy))
        return false;
    return Draw(dest, x, y, width, height, v, sx, sy, srcWidth, srcHeight, Transfer{});
}

OS_EXTERN_C bool OsBitBlt(OsHDC dest, int32_t x, int32_t y, int32_t width, int32_t height, OsHDC src, int32_t xSrc,
                          int32_t ySrc, uint32_t rop) {
    return OsStretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

OS_EXTERN_C bool OsAlphaBlend(OsHDC dest, int32_t x, int32_t y, int32_t width, int32_t height, OsHDC src, int32_t xSrc,
                              int32_t ySrc, int32_t srcWidth, int32_t srcHeight, OsBlendFunction blend) {
    PixelView v;
    int32_t sx, sy;
    std::vector<uint32_t> scratch;
    if (!ValidDC(dest) || !FromDC(src, xSrc, ySrc, srcWidth, srcHeight, scratch, v, sx, sy)) return false;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return false;
    if (sx < 0 || sy < 0 || int64_t(sx) + srcWidth > v.width || int64_t(sy) + srcHeight > v.height) return false;
    if (blend.BlendOp != OS_AC_SRC_OVER) return false;
    Transfer t;
    t.op = Op::Blend;
    t.constant = blend.SourceConstantAlpha;
    t.sourceHasAlpha = v.bitCount == 32 && !v.bitFields;
    t.perPixel = (blend.AlphaFormat & OS_AC_SRC_ALPHA) && t.sourceHasAlpha;
    return Draw(dest, x, y, width, height, v, sx, sy, srcWidth, srcHeight, t);
}

OS_EXTERN_C bool OsFillSolidRect(OsHDC dc, const OsRect* rect, OsCOLORREF color) {
    if (!ValidDC(dc) || !rect) return false;
    uint32_t argb = 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    PixelView src;
    src.top = reinterpret_cast<uint8_t*>(&argb);
    src.width = src.height = 1;
    src.bitCount = 32;
    if (rect->left >= rect->right || rect->top >= rect->bottom) return true;
    if (dc->system) {
        pixman_region32_t area;
        int64_t dx0, dy0;
        if (!DrawnArea(dc, rect->left, rect->top, int32_t(int64_t(rect->right) - rect->left),
                       int32_t(int64_t(rect->bottom) - rect->top), &area, dx0, dy0))
            return true;
        const bool ok = dc->surface.fill(dc->surface.context, &area, color & 0xFFFFFF);
        pixman_region32_fini(&area);
        return ok;
    }
    return Draw(dc, rect->left, rect->top, int32_t(int64_t(rect->right) - rect->left),
                int32_t(int64_t(rect->bottom) - rect->top), src, 0, 0, 1, 1, Transfer{});
}

OS_EXTERN_C OsCOLORREF OsGetPixel(OsHDC dc, int32_t x, int32_t y) {
    if (!ValidDC(dc)) return 0xFFFFFFFF;
    int32_t px = x - dc->orgX, py = y - dc->orgY;
    if (dc->system) {
        uint32_t p = 0;
        if (!pixman_region32_contains_point(&dc->clip, px, py, nullptr) ||
            !dc->surface.read(dc->surface.context, px, py, 1, 1, &p))
            return 0xFFFFFFFF;
        return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
    }
    OsGdiObject* b = SelectedBitmap(dc);
    if (!b || !b->bits || !pixman_region32_contains_point(&dc->clip, px, py, nullptr)) return 0xFFFFFFFF;
    uint32_t p = ReadPixel(ViewOf(*b), px, py);
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

OS_EXTERN_C OsHPALETTE OsCreatePalette(const OsLogPalette* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 || palette->palNumEntries > 256)
        return nullptr;
    OsGdiObject* p = NewBitmap();
    if (!p) return nullptr;
    p->kind = OsGdiObject::Palette;
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return p;
}

OS_EXTERN_C uint32_t OsGetPaletteEntries(OsHPALETTE palette, uint32_t start, uint32_t count, OsPaletteEntry* entries) {
    if (!ValidObject(palette) || palette->kind != OsGdiObject::Palette) return 0;
    uint32_t size = uint32_t(palette->entries.size());
    if (!entries) return size;
    if (start >= size) return 0;
    uint32_t n = std::min(count, size - start);
    std::memcpy(entries, palette->entries.data() + start, 4 * n);
    return n;
}

OS_EXTERN_C uint32_t OsGetNearestPaletteIndex(OsHPALETTE palette, OsCOLORREF color) {
    if (!ValidObject(palette) || palette->kind != OsGdiObject::Palette) return 0xFFFFFFFF;
    std::vector<OsRGBQuad> table;
    for (const OsPaletteEntry& e : palette->entries) table.push_back(OsRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
    uint32_t argb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return NearestIndex(table.data(), uint32_t(table.size()), argb);
}

OS_EXTERN_C OsCOLORREF OsGetNearestColor(OsHDC dc, OsCOLORREF color) {
    if (!ValidDC(dc)) return 0xFFFFFFFF;
    OsGdiObject* b = SelectedBitmap(dc);
    if (!b) return color & 0xFFFFFF;
    // Round-trip one pixel through the bitmap's format.
    uint8_t scratch[4] = {};
    PixelView v = ViewOf(*b);
    v.top = scratch;
    v.width = v.height = 1;
    uint32_t argb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    WritePixel(v, 0, 0, argb);
    uint32_t p = ReadPixel(v, 0, 0);
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

OS_EXTERN_C OsHGLOBAL OsGlobalAlloc(uint32_t flags, size_t bytes) {
    auto* block = new (std::nothrow) OsGlobalBlock();
    if (!block) return nullptr;
    try {
        block->data.resize(bytes);
    } catch (const std::bad_alloc&) {
        delete block;
        return nullptr;
    } catch (const std::length_error&) {
        delete block;
        return nullptr;
    }
    std::lock_guard lock(g_lock);
    Blocks().insert(block);
    return block;
}

OS_EXTERN_C void* OsGlobalLock(OsHGLOBAL block) {
    if (!ValidBlock(block)) return nullptr;
    ++block->locks;
    return block->data.data();
}

OS_EXTERN_C bool OsGlobalUnlock(OsHGLOBAL block) {
    if (!ValidBlock(block) || block->locks == 0) return false;
    return --block->locks > 0;
}

OS_EXTERN_C size_t OsGlobalSize(OsHGLOBAL block) { return ValidBlock(block) ? block->data.size() : 0; }

OS_EXTERN_C OsHGLOBAL OsGlobalFree(OsHGLOBAL block) {
    {
        std::lock_guard lock(g_lock);
        if (!block || !Blocks().erase(block)) return block;
    }
    delete block;
    return nullptr;
}

namespace {
struct Clipboard {
    bool open = false;
    std::unordered_map<uint32_t, OsHGLOBAL> formats;
};
Clipboard& TheClipboard() {
    static auto* c = new Clipboard();
    return *c;
}
std::mutex g_clipLock;
} // namespace

OS_EXTERN_C bool OsOpenClipboard(void* owner) {
    std::lock_guard lock(g_clipLock);
    if (TheClipboard().open) return false;
    TheClipboard().open = true;
    return true;
}

OS_EXTERN_C bool OsCloseClipboard(void) {
    std::lock_guard lock(g_clipLock);
    bool was = TheClipboard().open;
    TheClipboard().open = false;
    return was;
}

OS_EXTERN_C bool OsEmptyClipboard(void) {
    std::lock_guard lock(g_clipLock);
    if (!TheClipboard().open) return false;
    for (auto& entry : TheClipboard().formats) OsGlobalFree(entry.second);
    TheClipboard().formats.clear();
    return true;
}

OS_EXTERN_C OsHGLOBAL OsSetClipboardData(uint32_t format, OsHGLOBAL block) {
    std::lock_guard lock(g_clipLock);
    if (!TheClipboard().open || !ValidBlock(block)) return nullptr;
    auto& slot = TheClipboard().formats[format];
    if (slot && slot != block) OsGlobalFree(slot);
    slot = block;
    return block;
}

OS_EXTERN_C OsHGLOBAL OsGetClipboardData(uint32_t format) {
    std::lock_guard lock(g_clipLock);
    if (!TheClipboard().open) return nullptr;
    auto found = TheClipboard().formats.find(format);
    return found == TheClipboard().formats.end() ? nullptr : found->second;
}

OS_EXTERN_C bool OsIsClipboardFormatAvailable(uint32_t format) {
    std::lock_guard lock(g_clipLock);
    return TheClipboard().formats.count(format) > 0;
}

// --- Clip regions (for painting code that saves and restores the clip) ------

OS_EXTERN_C bool OsGetClipRgnDevice(OsHDC dc, OsRegion_* region) {
    if (!ValidDC(dc) || !region) return false;
    return pixman_region32_copy(&region->r, &dc->clip);
}

OS_EXTERN_C bool OsSelectClipRgnDevice(OsHDC dc, const OsRegion_* region) {
    if (!ValidDC(dc)) return false;
    ResetClip(dc);
    if (region) pixman_region32_intersect(&dc->clip, &dc->clip, const_cast<pixman_region32_t*>(&region->r));
    return true;
}

// --- Contexts over system surfaces ------------------------------------------

namespace os::surface {

OsHDC CreateSurfaceDC(const Surface& surface, const pixman_region32_t* visible) {
    auto* dc = new (std::nothrow) OsDeviceContext();
    if (!dc) return nullptr;
    dc->system = true;
    dc->surface = surface;
    dc->bitmap = nullptr;
    pixman_region32_init(&dc->visible);
    if (visible) pixman_region32_copy(&dc->visible, const_cast<pixman_region32_t*>(visible));
    pixman_region32_init(&dc->clip);
    ResetClip(dc);
    std::lock_guard lock(g_lock);
    Contexts().insert(dc);
    return dc;
}

void* SurfaceContextOf(OsHDC dc) {
    std::lock_guard lock(g_lock);
    return dc && Contexts().count(dc) && dc->system ? dc->surface.context : nullptr;
}

bool DeleteSurfaceDC(OsHDC dc) {
    {
        std::lock_guard lock(g_lock);
        if (!dc || !dc->system || !Contexts().erase(dc)) return false;
    }
    pixman_region32_fini(&dc->clip);
    pixman_region32_fini(&dc->visible);
    delete dc;
    return true;
}

} // namespace os::surface

// One fill per rectangle of the region, through the context's own clip and
// origin (a window context forwards each to the system).
OS_EXTERN_C bool OsFillRgn(OsHDC dc, OsHRGN region, uint32_t color) {
    if (!dc || !region) return false;
    OsRect box;
    if (!OsGetClipBox(dc, &box)) return false;
    int n = 0;
    const pixman_box32_t* b = pixman_region32_rectangles(&region->r, &n);
    for (int i = 0; i < n; ++i) {
        OsRect r{b[i].x1, b[i].y1, b[i].x2, b[i].y2};
        if (!OsFillSolidRect(dc, &r, color)) return false;
    }
    return true;
}
