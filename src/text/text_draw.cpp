#include "text/text_draw.h"

#include <cmath>

namespace {

constexpr double kHuge = 1048576.0; // 2^20

int32_t RoundCoord(double v) {
    if (!(v == v)) return 0;
    return int32_t(std::nearbyint(std::fmax(-2147483648.0, std::fmin(2147483647.0, v))));
}

// Restores the surface's clip rectangle on every way out.
struct TClipKeeper {
    TDIB& Surface;
    TRect Saved;
    bool Active;
    TClipKeeper(TDIB& s, bool active) : Surface(s), Saved(s.GetClipRect()), Active(active) {}
    ~TClipKeeper() {
        if (Active) Surface.SetClipRect(Saved);
    }
};

} // namespace

void DrawText(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, int32_t Opacity, uint32_t Colour,
              uint32_t Flags, TDoubleRect& Rect) {
    const uint32_t mode = Flags & TF_MEASURE_MASK;
    const bool measuring = mode != 0;
    if (!measuring && Opacity < 1) return;
    auto fail = [&] {
        if (measuring) Rect = {};
    };
    const bool canDraw = Surface.BitCount() == 32 && Surface.PixelData() != nullptr;
    if (!measuring && !canDraw) return;

    TClipKeeper keeper(Surface, (Flags & TF_CLIP) != 0);
    if (Flags & TF_CLIP) {
        TRect text{RoundCoord(Rect.Left), RoundCoord(Rect.Top), RoundCoord(Rect.Right), RoundCoord(Rect.Bottom)};
        if (!Surface.IntersectClip(text)) return fail();
    }
    // The clip within the surface's bounds (origin-relative).
    TRect bounds{-Surface.OriginX(), -Surface.OriginY(), Surface.Width() - Surface.OriginX(),
                 Surface.Height() - Surface.OriginY()};
    TRect clip;
    if (!IntersectRect(clip, Surface.GetClipRect(), bounds)) return fail();

    TFontObject* handle = Font.Handle();
    if (!handle) return fail();
    if (!measuring) Surface.MakeUnique(true); // private pixels before writing

    TTextRecord r{};
    if (canDraw) {
        r.Pixels = Surface.PixelData() + intptr_t(clip.Top) * Surface.Stride() + intptr_t(clip.Left) * 4;
        r.Stride = Surface.Stride();
    }
    r.Width = clip.Width();
    r.Height = clip.Height();
    const double dy = clip.Top - Font.YOffset;
    r.Left = Rect.Left - clip.Left;
    r.Right = Rect.Right - clip.Left;
    r.Top = Rect.Top - dy;
    r.Bottom = Rect.Bottom - dy;
    r.Text = Text.c_str();
    r.Color = Colour;
    r.Opacity = Opacity;
    r.Flags = Flags;
    r.XSpacing = Font.XSpacing;
    r.YSpacing = Font.YSpacing;
    r.MaxXSpacing = Font.MaxXSpacing;
    const int32_t done = handle->Ops->TextOp(handle, &r);
    if (!measuring) return;
    if (done != 1) return fail();
    const double back = mode == TF_MEASURE_NO_YOFFSET ? clip.Top : dy;
    Rect.Left = r.Left + clip.Left;
    Rect.Right = r.Right + clip.Left;
    Rect.Top = r.Top + back;
    Rect.Bottom = r.Bottom + back;
}

void DrawTextInt(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, int32_t Opacity, uint32_t Colour,
                 uint32_t Flags, TRect& Rect) {
    TDoubleRect r{double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom)};
    DrawText(Surface, Font, Text, Opacity, Colour, Flags, r);
    if (Flags & TF_MEASURE_MASK)
        Rect = TRect{RoundCoord(r.Left), RoundCoord(r.Top), RoundCoord(r.Right), RoundCoord(r.Bottom)};
}

void DrawTextAt(TDIB& Surface, TQuickFont& Font, const std::u16string& Text, double X, double Y, uint32_t Flags,
                uint32_t Colour, int32_t Opacity) {
    TDoubleRect r;
    switch (Flags & TF_HALIGN_MASK) {
    case TF_RIGHT: r.Left = X - kHuge, r.Right = X; break;
    case TF_HCENTER: r.Left = X - kHuge, r.Right = X + kHuge; break;
    default: r.Left = X, r.Right = X + kHuge; break;
    }
    switch (Flags & TF_VALIGN_MASK) {
    case TF_BOTTOM: r.Top = Y - kHuge, r.Bottom = Y; break;
    case TF_VCENTER: r.Top = Y - kHuge, r.Bottom = Y + kHuge; break;
    default: r.Top = Y, r.Bottom = Y + kHuge; break;
    }
    DrawText(Surface, Font, Text, Opacity, Colour, Flags, r);
}
