#include "controls/border_styles.h"

#include <cmath>
#include <functional>

#include "gfx/dib.h"

namespace {

constexpr TQuickBorderStyleEx kTable[kQuickBorderStyleCount] = {
    0,                                // bsNone
    0,                                // bsUnknown
    bsxOldRaised,                     // bsRaised
    bsxSingle | bsxOldRounded,        // bsRounded
    bsxSingle | bsxBlackFill,         // bsBlack
    bsxSingle,                        // bsSingle
    bsxSingle | bsxOldFlat,           // bsFlatSingle
    bsxSingle | bsxOpaque,            // bsOpaqueSingle
    bsxSingle | bsxMiter,             // bsMiterSingle
    bsxSingle | bsxOpaque | bsxMiter, // bsOpaqueMiterSingle
    bsxSingle | bsxColor,             // bsColorSingle
    bsxSingle | bsxColor | bsxMiter,  // bsColorMiterSingle
    bsxSingle | bsxRoom,              // bsRoomSingle
    bsxDouble,                        // bsDouble
    bsxDouble | bsxOldFlat,           // bsFlatDouble
    bsxDouble | bsxOpaque,            // bsOpaqueDouble
    bsxDouble | bsxMiter,             // bsMiterDouble
    bsxDouble | bsxColor,             // bsColorDouble
    bsxDoubleOutline | bsxOpaque,     // bsOutlineDouble
    bsxDoubleAlt | bsxOpaque,         // bsOpaqueDoubleAlt
};

uint8_t Sat(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

TColor AddEach(TColor c, int n) {
    return TColor(Sat((c & 0xFF) + n) | (Sat(((c >> 8) & 0xFF) + n) << 8) | (Sat(((c >> 16) & 0xFF) + n) << 16));
}

using FillFn = std::function<void(const TRect&, TColor)>;

void Paint(TQuickBorderStyle s, const TRect& R, const TBevelColors& c, const FillFn& fill) {
    if (R.IsEmpty()) return;
    auto frame = [&](const TRect& r, TColor top, TColor bottom) {
        fill(TRect{r.Left, r.Top, r.Right, r.Top + 1}, top);
        fill(TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, top);
        fill(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottom);
        fill(TRect{r.Right - 1, r.Top, r.Right, r.Bottom}, bottom);
    };
    switch (s) {
    case bsRaised:
        frame(R, c.Light, c.Dark);
        fill(TRect{R.Left, R.Top, R.Left + 1, R.Top + 1}, c.Corner);
        break;
    case bsSingle:
    case bsDouble:
        frame(R, c.Dark, c.Light);
        fill(TRect{R.Right - 1, R.Bottom - 1, R.Right, R.Bottom}, c.Corner);
        break;
    case bsFlatSingle:
    case bsFlatDouble: frame(R, c.Light, c.Light); break;
    case bsBlack: frame(R, 0, 0); break;
    default: break;
    }
    if (s == bsDouble || s == bsFlatDouble) frame(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, 0, 0);
}

} // namespace

TQuickBorderStyleEx BorderStyleToEx(TQuickBorderStyle Style) {
    return unsigned(Style) < unsigned(kQuickBorderStyleCount) ? kTable[Style] : 0;
}

TQuickBorderStyle BorderStyleFromEx(TQuickBorderStyleEx Set) {
    for (int i = 0; i < kQuickBorderStyleCount; ++i)
        if (kTable[i] == Set) return TQuickBorderStyle(i);
    return bsUnknown;
}

int32_t BorderWidthEx(TQuickBorderStyleEx Set) {
    if (Set & bsxSingle) return 1;
    if (Set & (bsxDouble | bsxDoubleAlt | bsxDoubleOutline)) return 2;
    return 0;
}

int32_t BorderWidth(TQuickBorderStyle Style) { return BorderWidthEx(BorderStyleToEx(Style)); }

TBevelColors MakeBevelColors(TColor Base, int32_t Depth) {
    TBevelColors c;
    c.Base = Base & 0xFFFFFF;
    double r = c.Base & 0xFF, g = (c.Base >> 8) & 0xFF, b = (c.Base >> 16) & 0xFF;
    double lum = (r * 19595 + g * 38470 + b * 7471) / 16777216.0;
    double k = Depth * lum;
    int n = int(std::nearbyint(k));
    c.Amount = float(k);
    c.Dark = AddEach(c.Base, -n);
    c.Light = AddEach(c.Base, n);
    c.Corner = AddEach(c.Base, int(std::nearbyint(1.75 * k)));
    return c;
}

void PaintBorder(TQuickBorderStyle Style, OsHDC Dc, const TRect& R, const TBevelColors& Colors) {
    if (!Dc) return;
    Paint(Style, R, Colors, [&](const TRect& r, TColor c) {
        OsRect os{r.Left, r.Top, r.Right, r.Bottom};
        OsFillSolidRect(Dc, &os, OsCOLORREF(c));
    });
}

void PaintBorder(TQuickBorderStyle Style, TDIB& Surface, const TRect& R, const TBevelColors& Colors) {
    Paint(Style, R, Colors, [&](const TRect& r, TColor c) {
        uint32_t px =
            0xFF000000u | ((uint32_t(c) & 0xFF) << 16) | (uint32_t(c) & 0xFF00) | ((uint32_t(c) >> 16) & 0xFF);
        Surface.FillRect(r, px);
    });
}
