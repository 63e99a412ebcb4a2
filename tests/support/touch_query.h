// The score the window system's touch hit test gives a 16 x 16 contact
// centred on a screen point: 0 for a direct hit, up to 4095 for nothing
// near (platform/touch.h).
//
// Threads: the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/touch.h"

namespace velto::test {

inline uint16_t TouchScore(int32_t x, int32_t y) {
    OsTouchHitTestingInput in{};
    in.point = OsPoint{x, y};
    in.boundingBox = OsRect{x - 8, y - 8, x + 8, y + 8};
    in.nonOccludedBoundingBox = in.boundingBox;
    OsTouchHitTestingProximityEvaluation e{};
    EXPECT_TRUE(OsUnpackTouchHitTestingProximityEvaluation(OsQueryTouchHitTesting(&in), &e));
    return e.score;
}

} // namespace velto::test
