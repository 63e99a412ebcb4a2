// A toolkit control that paints its client area with one pixel value
// through the surface the paint list hands out, and records what each paint
// was given: the count, the area its device context allowed, whether it had
// a context, the surface's clip, and overlay passes (which it does not fill).
//
// Threads: the test's thread (the UI thread of the headless desktop).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "controls/paint_root.h"
#include "controls/quick_graphic_control.h"
#include "controls/quick_win_control.h"
#include "gfx/dib.h"
#include "support/paint_fixtures.h"

namespace velto::test {

template <typename Base> class Filler : public Base {
public:
    Filler(TComponent* Owner, uint32_t Pixel) : Base(Owner), pixel(Pixel) {}
    void Paint() override {
        ++paints;
        TQuickControlCanvasEx* cv = QuickCanvasOf(this);
        ASSERT_NE(cv, nullptr);
        bound.push_back(cv->HandleAllocated());
        if (cv->Flags & qfNoCanvasHandle)
            EXPECT_FALSE(cv->HandleAllocated());
        else if (cv->HandleAllocated())
            area += ClipArea(cv->Handle());
        ASSERT_NE(cv->DIB, nullptr) << "the painter hands out the surface";
        clips.push_back(cv->DIB->GetClipRect());
        if (cv->PassFlags & kPassOverlay) {
            ++overlays;
            return;
        }
        cv->DIB->FillRect(TRect{0, 0, this->Width(), this->Height()}, pixel, opacity);
    }
    uint32_t pixel;
    int32_t opacity = 256;
    int paints = 0, overlays = 0;
    uint64_t area = 0;
    std::vector<bool> bound;
    std::vector<TRect> clips;
};
using Chip = Filler<TQuickGraphicControl>;
using Board = Filler<TQuickCustomControl>;

} // namespace velto::test
