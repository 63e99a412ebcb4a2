// A toolkit control that takes every wheel turn it is given and counts
// them, for the cases that check where the wheel is routed.
//
// Threads: the test's thread (the UI thread of the desktop).
#pragma once

#include "controls/quick_graphic_control.h"

namespace velto::test {

class WheelChip : public TQuickGraphicControl {
public:
    using TQuickGraphicControl::TQuickGraphicControl;
    int wheels = 0;
    bool DoMouseWheel(TShiftState, int32_t, TPoint) override {
        ++wheels;
        return true;
    }
};

} // namespace velto::test
