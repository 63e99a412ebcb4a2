#include "forms/wallpaper.h"

#include "gfx/dib.h"

void PaintWallpaper(TDIB& Surface, TDIB& Wallpaper, int32_t W, int32_t H, const TRect& Border, int32_t OX, int32_t OY) {
    const TRect& clip = Surface.GetClipRect();
    ForEachWallpaperTile(
        W, H, Wallpaper.Width(), Wallpaper.Height(), Border, OX, OY, clip.Right, clip.Bottom,
        [&](const TWallpaperTile& t) {
            Wallpaper.CopyTo(Surface, t.X, t.Y, TRect{t.SrcX, t.SrcY, t.SrcX + t.Width, t.SrcY + t.Height});
        });
}

void PaintWallpaperToDC(OsHDC Dc, TDIB& Wallpaper, int32_t W, int32_t H, const TRect& Border, int32_t OX, int32_t OY) {
    OsRect box{0, 0, W, H};
    OsGetClipBox(Dc, &box);
    ForEachWallpaperTile(
        W, H, Wallpaper.Width(), Wallpaper.Height(), Border, OX, OY, box.right, box.bottom,
        [&](const TWallpaperTile& t) {
            Wallpaper.DrawToDC(Dc, t.X, t.Y, TRect{t.SrcX, t.SrcY, t.SrcX + t.Width, t.SrcY + t.Height});
        });
}
