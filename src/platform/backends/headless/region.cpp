// Regions over pixman's 32-bit regions.
#include <algorithm>
#include <new>

#include "platform/backends/headless/region_impl.h"

namespace wm {
int32_t RegionKind(const pixman_region32_t* r) {
    int n = pixman_region32_n_rects(const_cast<pixman_region32_t*>(r));
    return n == 0 ? OS_NULLREGION : n == 1 ? OS_SIMPLEREGION : OS_COMPLEXREGION;
}
bool RectEmpty(const OsRect& r) { return r.right <= r.left || r.bottom <= r.top; }
OsRect Intersect(const OsRect& a, const OsRect& b) {
    OsRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
    if (RectEmpty(r)) r = OsRect{0, 0, 0, 0};
    return r;
}
OsRect Offset(const OsRect& r, int32_t dx, int32_t dy) {
    return OsRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}
void RegionFromRect(pixman_region32_t* r, const OsRect& rect) {
    if (RectEmpty(rect))
        pixman_region32_init(r);
    else
        pixman_region32_init_rect(r, rect.left, rect.top, unsigned(rect.right - rect.left),
                                  unsigned(rect.bottom - rect.top));
}
void UnionRect(pixman_region32_t* r, const OsRect& rect) {
    if (RectEmpty(rect)) return;
    pixman_region32_union_rect(r, r, rect.left, rect.top, unsigned(rect.right - rect.left),
                               unsigned(rect.bottom - rect.top));
}
void SubtractRect(pixman_region32_t* r, const OsRect& rect) {
    if (RectEmpty(rect)) return;
    pixman_region32_t s;
    RegionFromRect(&s, rect);
    pixman_region32_subtract(r, r, &s);
    pixman_region32_fini(&s);
}
void IntersectRect(pixman_region32_t* r, const OsRect& rect) {
    if (RectEmpty(rect)) {
        pixman_region32_clear(r);
        return;
    }
    pixman_region32_intersect_rect(r, r, rect.left, rect.top, unsigned(rect.right - rect.left),
                                   unsigned(rect.bottom - rect.top));
}
OsRect RegionBox(const pixman_region32_t* r) {
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(r));
    if (!pixman_region32_not_empty(const_cast<pixman_region32_t*>(r))) return OsRect{0, 0, 0, 0};
    return OsRect{b->x1, b->y1, b->x2, b->y2};
}
} // namespace wm

using namespace wm;

OS_EXTERN_C OsHRGN OsCreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto* region = new (std::nothrow) OsRegion_;
    if (!region) return nullptr;
    RegionFromRect(&region->r, OsRect{left, top, right, bottom});
    return region;
}
OS_EXTERN_C OsHRGN OsCreateRectRgnIndirect(const OsRect* rect) {
    return rect ? OsCreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}
OS_EXTERN_C OsHRGN OsCreateRgnFromRects(const OsRect* rects, uint32_t count) {
    if (!rects && count) return nullptr;
    OsHRGN region = OsCreateRectRgn(0, 0, 0, 0);
    if (!region) return nullptr;
    for (uint32_t i = 0; i < count; ++i) UnionRect(&region->r, rects[i]);
    return region;
}
OS_EXTERN_C bool OsDeleteRgn(OsHRGN region) {
    if (!region) return false;
    pixman_region32_fini(&region->r);
    delete region;
    return true;
}
OS_EXTERN_C bool OsSetRectRgn(OsHRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!region) return false;
    pixman_region32_fini(&region->r);
    RegionFromRect(&region->r, OsRect{left, top, right, bottom});
    return true;
}
OS_EXTERN_C int32_t OsCombineRgn(OsHRGN dest, OsHRGN a, OsHRGN b, int32_t mode) {
    if (!dest || !a || (mode != OS_RGN_COPY && !b)) return OS_RGN_ERROR;
    bool ok = true;
    switch (mode) {
    case OS_RGN_AND: ok = pixman_region32_intersect(&dest->r, &a->r, &b->r); break;
    case OS_RGN_OR: ok = pixman_region32_union(&dest->r, &a->r, &b->r); break;
    case OS_RGN_DIFF: ok = pixman_region32_subtract(&dest->r, &a->r, &b->r); break;
    case OS_RGN_COPY: ok = pixman_region32_copy(&dest->r, &a->r); break;
    case OS_RGN_XOR: {
        pixman_region32_t ab, ba;
        pixman_region32_init(&ab);
        pixman_region32_init(&ba);
        ok = pixman_region32_subtract(&ab, &a->r, &b->r) && pixman_region32_subtract(&ba, &b->r, &a->r) &&
             pixman_region32_union(&dest->r, &ab, &ba);
        pixman_region32_fini(&ab);
        pixman_region32_fini(&ba);
        break;
    }
    default: return OS_RGN_ERROR;
    }
    return ok ? RegionKind(&dest->r) : OS_RGN_ERROR;
}
OS_EXTERN_C int32_t OsOffsetRgn(OsHRGN region, int32_t dx, int32_t dy) {
    if (!region) return OS_RGN_ERROR;
    pixman_region32_translate(&region->r, dx, dy);
    return RegionKind(&region->r);
}
OS_EXTERN_C int32_t OsGetRgnBox(OsHRGN region, OsRect* box) {
    if (!region || !box) return OS_RGN_ERROR;
    *box = RegionBox(&region->r);
    return RegionKind(&region->r);
}
OS_EXTERN_C bool OsPtInRegion(OsHRGN region, int32_t x, int32_t y) {
    return region && pixman_region32_contains_point(&region->r, x, y, nullptr);
}
OS_EXTERN_C bool OsRectInRegion(OsHRGN region, const OsRect* rect) {
    if (!region || !rect || RectEmpty(*rect)) return false;
    pixman_box32_t box{rect->left, rect->top, rect->right, rect->bottom};
    return pixman_region32_contains_rectangle(&region->r, &box) != PIXMAN_REGION_OUT;
}
OS_EXTERN_C bool OsEqualRgn(OsHRGN a, OsHRGN b) { return a && b && pixman_region32_equal(&a->r, &b->r); }
OS_EXTERN_C uint32_t OsGetRgnRects(OsHRGN region, OsRect* rects, uint32_t capacity) {
    if (!region) return 0;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->r, &n);
    for (int i = 0; i < n && uint32_t(i) < capacity && rects; ++i)
        rects[i] = OsRect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2};
    return uint32_t(n);
}
OS_EXTERN_C uint64_t OsGetRgnArea(OsHRGN region) {
    if (!region) return 0;
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->r, &n);
    uint64_t area = 0;
    for (int i = 0; i < n; ++i) area += uint64_t(boxes[i].x2 - boxes[i].x1) * uint64_t(boxes[i].y2 - boxes[i].y1);
    return area;
}
