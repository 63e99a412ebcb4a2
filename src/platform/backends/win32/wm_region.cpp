// Regions at the system boundary: the system's HRGN made from the
// in-process rectangles (ExtCreateRegion) and read back into them
// (GetRegionData). Both list the same banded rectangles, so a region
// survives the round trip pixel for pixel.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backends/win32/wm_core.h"

namespace os::win32 {

HRGN WmHrgnFromPixman(const pixman_region32_t* region, int32_t dx, int32_t dy) {
    int count = 0;
    const pixman_box32_t* boxes =
        region ? pixman_region32_rectangles(const_cast<pixman_region32_t*>(region), &count) : nullptr;
    if (count == 0) return CreateRectRgn(0, 0, 0, 0);
    std::vector<uint8_t> buffer(sizeof(RGNDATAHEADER) + sizeof(RECT) * size_t(count));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = DWORD(count);
    data->rdh.nRgnSize = DWORD(sizeof(RECT) * size_t(count));
    auto* rects = reinterpret_cast<RECT*>(data->Buffer);
    RECT bound{boxes[0].x1 + dx, boxes[0].y1 + dy, boxes[0].x2 + dx, boxes[0].y2 + dy};
    for (int i = 0; i < count; ++i) {
        rects[i] = RECT{boxes[i].x1 + dx, boxes[i].y1 + dy, boxes[i].x2 + dx, boxes[i].y2 + dy};
        bound.left = std::min(bound.left, rects[i].left);
        bound.top = std::min(bound.top, rects[i].top);
        bound.right = std::max(bound.right, rects[i].right);
        bound.bottom = std::max(bound.bottom, rects[i].bottom);
    }
    data->rdh.rcBound = bound;
    return ExtCreateRegion(nullptr, DWORD(buffer.size()), data);
}

HRGN WmHrgnFrom(OsHRGN region) { return region ? WmHrgnFromPixman(&region->r) : nullptr; }

bool WmPixmanFromHrgn(HRGN from, pixman_region32_t* into, int32_t dx, int32_t dy) {
    if (!from || !into) return false;
    const DWORD bytes = GetRegionData(from, 0, nullptr);
    if (!bytes) return false;
    std::vector<uint8_t> buffer(bytes);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(from, bytes, data) != bytes) return false;
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(data->rdh.nCount);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        if (rects[i].left < rects[i].right && rects[i].top < rects[i].bottom)
            boxes.push_back(
                pixman_box32_t{rects[i].left + dx, rects[i].top + dy, rects[i].right + dx, rects[i].bottom + dy});
    pixman_region32_t made;
    if (!pixman_region32_init_rects(&made, boxes.data(), int(boxes.size()))) return false;
    pixman_region32_copy(into, &made);
    pixman_region32_fini(&made);
    return true;
}

bool WmCopyFromHrgn(HRGN from, OsHRGN into) { return into && WmPixmanFromHrgn(from, &into->r); }

} // namespace os::win32
