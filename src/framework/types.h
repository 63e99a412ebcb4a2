// Plain geometry and colour values shared by the framework and the toolkit.
#pragma once

#include <stdint.h>

// The platform's colour type: 0x00BBGGRR, red in the low byte.
using TColor = int32_t;

struct TPoint {
    int32_t X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return TRect{Left, Top, Right, Bottom}; }
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    return TRect{Left, Top, Left + Width, Top + Height};
}
// R := A ∩ B; true when the result has positive area (R is then exact;
// otherwise R is empty but its coordinates are unspecified).
inline bool IntersectRect(TRect& R, const TRect& A, const TRect& B) {
    R.Left = A.Left > B.Left ? A.Left : B.Left;
    R.Top = A.Top > B.Top ? A.Top : B.Top;
    R.Right = A.Right < B.Right ? A.Right : B.Right;
    R.Bottom = A.Bottom < B.Bottom ? A.Bottom : B.Bottom;
    if (R.IsEmpty()) {
        R = TRect{};
        return false;
    }
    return true;
}
