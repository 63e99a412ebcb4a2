// Border styles of bordered controls and buttons: the enumeration, its set
// form, widths, bevel colours from a base colour and the border painter (a
// device-context form for window frames and a surface form with the same
// drawing).
//
// Threads: UI thread only.
#pragma once

#include <cstdint>

#include "framework/types.h"
#include "platform/gdi.h"

class TDIB;

enum TQuickBorderStyle : uint8_t {
    bsNone,
    bsUnknown,
    bsRaised,
    bsRounded,
    bsBlack,
    bsSingle,
    bsFlatSingle,
    bsOpaqueSingle,
    bsMiterSingle,
    bsOpaqueMiterSingle,
    bsColorSingle,
    bsColorMiterSingle,
    bsRoomSingle,
    bsDouble,
    bsFlatDouble,
    bsOpaqueDouble,
    bsMiterDouble,
    bsColorDouble,
    bsOutlineDouble,
    bsOpaqueDoubleAlt,
};
constexpr int kQuickBorderStyleCount = 20;

enum TQuickBorderStyleExFlag : uint16_t {
    bsxSingle = 0x1,
    bsxDouble = 0x2,
    bsxDoubleAlt = 0x4,
    bsxDoubleOutline = 0x8,
    bsxRoom = 0x10,
    bsxOpaque = 0x20,
    bsxColor = 0x40,
    bsxMiter = 0x80,
    bsxBlackFill = 0x100,
    bsxGradient = 0x200,
    bsxOldRaised = 0x400,
    bsxOldFlat = 0x800,
    bsxOldRounded = 0x1000,
};
using TQuickBorderStyleEx = uint16_t;

TQuickBorderStyleEx BorderStyleToEx(TQuickBorderStyle Style);
// The first style whose set equals Set; bsUnknown when none does.
TQuickBorderStyle BorderStyleFromEx(TQuickBorderStyleEx Set);
// 1 with bsxSingle, else 2 with any double kind, else 0.
int32_t BorderWidthEx(TQuickBorderStyleEx Set);
// Pixels of border on every side.
int32_t BorderWidth(TQuickBorderStyle Style);

// Bevel colours derived from a base colour (platform colour, red in the
// low byte) and a depth.
struct TBevelColors {
    TColor Base = 0, Dark = 0, Light = 0, Corner = 0;
    float Amount = 0; // k
};
TBevelColors MakeBevelColors(TColor Base, int32_t Depth);

// Draws the style's 1-pixel lines on the outer rectangle R.
void PaintBorder(TQuickBorderStyle Style, OsHDC Dc, const TRect& R, const TBevelColors& Colors);
void PaintBorder(TQuickBorderStyle Style, TDIB& Surface, const TRect& R, const TBevelColors& Colors);
