// Tiling a wallpaper bitmap whose outer edge bands keep their natural size
// while its inner part repeats (the panel's background).
//
// Threads: UI thread only. Does not allocate.
#pragma once

#include <algorithm>

#include "framework/types.h"
#include "platform/gdi.h"

class TDIB;

// One tile: Width x Height pixels from wallpaper column SrcX, row SrcY, put at (X, Y).
struct TWallpaperTile {
    int32_t X, Y, SrcX, SrcY, Width, Height;
};

// Walks the tiles that cover (0, 0, W, H) for a wallpaper of BW x BH with the
// edge bands Border (left, top, right, bottom) and the origin (OX, OY); the
// walk stops at ClipRight and ClipBottom. Each tile goes to Put. A wallpaper
// whose inner part is empty (BW <= L + R) repeats nothing: the right band
// follows the left one (the walk would otherwise never end). Bands are
// clamped to the wallpaper first.
template <typename F>
void ForEachWallpaperTile(int32_t W, int32_t H, int32_t BW, int32_t BH, const TRect& Border, int32_t OX, int32_t OY,
                          int32_t ClipRight, int32_t ClipBottom, F&& Put) {
    // Bands are clamped to the wallpaper (a negative or oversized band would
    // read outside it, and the band arithmetic could overflow).
    const int32_t L = std::clamp(Border.Left, 0, std::max(BW, 0));
    const int32_t R = std::clamp(Border.Right, 0, std::max(BW - L, 0));
    const int32_t T = std::clamp(Border.Top, 0, std::max(BH, 0));
    const int32_t B = std::clamp(Border.Bottom, 0, std::max(BH - T, 0));
    auto row = [&](int32_t y, int32_t srcY, int32_t h) {
        int32_t x = 0;
        int32_t w0 = std::min(W, BW + OX) - R;
        if (w0 > 0) {
            Put(TWallpaperTile{x, y, -OX, srcY, w0, h});
            x += w0;
        }
        const int32_t mid = BW - R - L;
        while (mid > 0 && x < W - R && x < ClipRight) {
            int32_t w = std::min(W - R - x, mid);
            Put(TWallpaperTile{x, y, L, srcY, w, h});
            x += w;
        }
        if (x < W - R) x = W - R;
        if (R > 0 && x < ClipRight) Put(TWallpaperTile{x, y, BW - R, srcY, R, h});
    };
    int32_t y = 0;
    int32_t h0 = std::min(H, BH + OY) - B;
    if (h0 > 0) {
        row(y, -OY, h0);
        y += h0;
    }
    const int32_t midH = BH - B - T;
    while (midH > 0 && y < H - B && y < ClipBottom) {
        int32_t h = std::min(H - B - y, midH);
        row(y, T, h);
        y += h;
    }
    if (y < H - B) y = H - B;
    if (B > 0 && y >= 0 && y < ClipBottom) row(y, BH - B, B);
}

// Paints Wallpaper over (0, 0, W, H) of Surface, cut by its clip rectangle.
void PaintWallpaper(TDIB& Surface, TDIB& Wallpaper, int32_t W, int32_t H, const TRect& Border, int32_t OX, int32_t OY);
// The same through a device context, cut by its clip box.
void PaintWallpaperToDC(OsHDC Dc, TDIB& Wallpaper, int32_t W, int32_t H, const TRect& Border, int32_t OX, int32_t OY);
