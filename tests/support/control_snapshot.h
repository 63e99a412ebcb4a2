// A control painted whole through the paint list onto an opaque black
// surface of its size, read back as rows of premultiplied 0xAARRGGBB pixels:
// what the golden images hold.
//
// Threads: the test's thread (the UI thread of the desktop).
#pragma once

#include <cstdint>
#include <vector>

#include "controls/paint_root.h"
#include "gfx/dib.h"

namespace velto::test {

inline std::vector<uint32_t> SnapshotControl(TControl* control, int32_t width, int32_t height) {
    TDIB out(width, height, 32);
    out.FillRect(TRect{0, 0, width, height}, 0xFF000000u);
    PaintControlToSurface(control, out, 0, 0);
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) px[size_t(y) * size_t(width) + size_t(x)] = out.GetPixel(x, y);
    return px;
}

} // namespace velto::test
