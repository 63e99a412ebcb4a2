// TDIB's pixel operations: each builds a view of the surface and calls the
// operation of gfx/pixel_ops.h. Writes make the storage unique (and
// decompressed) first, so a surface that shares storage through Assign is
// never changed through another. UI thread only.
#include <algorithm>

#include "gfx/dib.h"

namespace {

gfx::PixelRect R(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The pixel callbacks. They read the mode from the surface on every call, so
// they stay right across storage changes; SetPixelMode installs them.
uint32_t GetCallback(TDIB* Self, int32_t X, int32_t Y) { return Self->GetPixel(X, Y); }
void SetCallback(TDIB* Self, int32_t X, int32_t Y, uint32_t Value) { Self->SetPixel(X, Y, Value); }
void BlendCallback(TDIB* Self, int32_t X, int32_t Y, int32_t Weight, uint32_t Value) {
    Self->BlendPixel(X, Y, Weight, Value);
}

void InstallCallbacks(TDIB& S) {
    S.GetPixelProc = GetCallback;
    S.SetPixelProc = SetCallback;
    S.BlendPixelProc = BlendCallback;
}

// Every surface that replaces its storage gets the callbacks (once this
// unit is linked in, which any caller of a pixel operation does).
[[maybe_unused]] const bool kHookInstalled = [] {
    TDIB::PixelModeHook = InstallCallbacks;
    return true;
}();

bool InBitmap(const gfx::PixelSurface& v, int32_t X, int32_t Y) {
    const gfx::PixelRect b = v.Bounds();
    return X >= b.Left && X < b.Right && Y >= b.Top && Y < b.Bottom;
}

} // namespace

gfx::PixelSurface TDIB::PixelView() const {
    gfx::PixelSurface v;
    if (bitCount_ != 24 && bitCount_ != 32) return v;
    v.Origin = PixelData();
    v.Stride = stride_;
    v.BytesPerPixel = bytesPerPixel_;
    v.Width = width_;
    v.Height = height_;
    v.OriginX = originX_;
    v.OriginY = originY_;
    v.Clip = R(clip_);
    v.Mode = PixelMode;
    v.Channel = PixelChannel;
    v.DitherX = DitherX;
    v.DitherY = DitherY;
    v.Premultiplied = premultiplied_;
    return v;
}

void TDIB::SetPixelMode(uint8_t Mode) {
    // Modes past 4 do not exist; they would write like mode 0 anyway.
    PixelMode = Mode <= gfx::kModeDither ? Mode : uint8_t(gfx::kModeWrite);
    InstallCallbacks(*this);
}

uint32_t TDIB::GetPixel(int32_t X, int32_t Y) {
    if (IsCompressed()) MakeUnique(true);
    const gfx::PixelSurface v = PixelView();
    return InBitmap(v, X, Y) ? gfx::GetPixel(v, X, Y) : 0;
}

void TDIB::SetPixel(int32_t X, int32_t Y, uint32_t Value) {
    MakeUnique(true);
    const gfx::PixelSurface v = PixelView();
    if (InBitmap(v, X, Y)) gfx::SetPixel(v, X, Y, Value);
}

void TDIB::BlendPixel(int32_t X, int32_t Y, int32_t Weight, uint32_t Value) {
    MakeUnique(true);
    const gfx::PixelSurface v = PixelView();
    if (InBitmap(v, X, Y)) gfx::BlendPixel(v, X, Y, Weight, Value);
}

void TDIB::SetPixelClipped(int32_t X, int32_t Y, uint32_t Value) {
    MakeUnique(true);
    gfx::SetPixelClipped(PixelView(), X, Y, Value);
}

void TDIB::FillRect(const TRect& Rect, uint32_t Value, int32_t Opacity) {
    MakeUnique(true);
    gfx::FillRect(PixelView(), R(Rect), Value, Opacity);
}

void TDIB::FillBorder(const TRect& Rect, uint32_t Value, int32_t Width, int32_t Opacity) {
    MakeUnique(true);
    gfx::FillBorder(PixelView(), R(Rect), Value, Width, Opacity);
}

void TDIB::FrameRect(const TRect& Rect, uint32_t LightValue, int32_t Opacity, uint32_t DarkValue) {
    MakeUnique(true);
    gfx::FrameRect(PixelView(), R(Rect), LightValue, Opacity, DarkValue);
}

void TDIB::FillFramed(const TRect& Rect, uint32_t BorderValue, int32_t Width, int32_t Opacity, uint32_t FillValue) {
    MakeUnique(true);
    gfx::FillFramed(PixelView(), R(Rect), BorderValue, Width, Opacity, FillValue);
}

void TDIB::FillRectAA(const TFloatRect& Rect, uint32_t Value, int CurveIndex, int32_t Opacity) {
    MakeUnique(true);
    gfx::FillRectAA(PixelView(), Rect, Value, CurveIndex, Opacity);
}

void TDIB::FillGradientV(const TRect& Rect, uint32_t TopValue, uint32_t Flags, int32_t Opacity, uint32_t BottomValue) {
    MakeUnique(true);
    gfx::PixelSurface v = PixelView();
    gfx::FillGradientV(v, R(Rect), TopValue, Flags, Opacity, BottomValue);
    if (v.Origin) DitherX = v.DitherX, DitherY = v.DitherY;
}

void TDIB::FillRoundRect(const TRect& Rect, int32_t Radius, uint32_t Value, int32_t Opacity, bool RoundTL, bool RoundTR,
                         bool RoundBL, bool RoundBR) {
    MakeUnique(true);
    gfx::PixelSurface v = PixelView();
    gfx::FillRoundRect(v, R(Rect), Radius, Value, Opacity, RoundTL, RoundTR, RoundBL, RoundBR);
}

void TDIB::FillRoundRectGradientV(const TRect& Rect, int32_t Radius, uint32_t TopValue, uint32_t BottomValue,
                                  int32_t Opacity, bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
    MakeUnique(true);
    gfx::PixelSurface v = PixelView();
    gfx::FillRoundRectGradientV(v, R(Rect), Radius, TopValue, BottomValue, Opacity, RoundTL, RoundTR, RoundBL, RoundBR);
    if (v.Origin) DitherX = v.DitherX, DitherY = v.DitherY;
}

void TDIB::FrameRoundRect(const TRect& Rect, int32_t Radius, int32_t Width, uint32_t Value, int32_t Opacity,
                          bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
    MakeUnique(true);
    gfx::PixelSurface v = PixelView();
    gfx::FrameRoundRect(v, R(Rect), Radius, Width, Value, Opacity, RoundTL, RoundTR, RoundBL, RoundBR);
}

void TDIB::FillCircle(double CX, double CY, double Radius, double InnerRadius, uint32_t Value, double Opacity) {
    MakeUnique(true);
    gfx::FillCircle(PixelView(), CX, CY, Radius, InnerRadius, Value, Opacity);
}

void TDIB::RadialGlow(double CX, double CY, double Radius, double VerticalScale, double Curve, uint32_t Value,
                      double Opacity) {
    MakeUnique(true);
    gfx::RadialGlow(PixelView(), CX, CY, Radius, VerticalScale, Curve, Value, Opacity);
}

void TDIB::FillPattern(const TRect& Rect, uint32_t Value1, int Kind, uint32_t Value2, uint32_t Value3) {
    MakeUnique(true);
    gfx::FillPattern(PixelView(), R(Rect), Value1, Kind, Value2, Value3);
}

void TDIB::Premultiply(const TRect& Rect) {
    MakeUnique(true);
    gfx::Premultiply(PixelView(), R(Rect));
}

void TDIB::Unpremultiply(const TRect& Rect) {
    MakeUnique(true);
    gfx::Unpremultiply(PixelView(), R(Rect));
}

void TDIB::ScaleRect(const TRect& Rect, double Factor) {
    MakeUnique(true);
    gfx::ScaleRect(PixelView(), R(Rect), Factor);
}

void TDIB::BoxBlur(const TRect& Rect, const TPoint& Mask, const TPoint& Anchor) {
    MakeUnique(true);
    gfx::BoxBlur(PixelView(), R(Rect), Mask.X, Mask.Y, Anchor.X, Anchor.Y);
}

void TDIB::BlendRect(TDIB& Dest, int32_t X, int32_t Y, int32_t Opacity, const TRect& SrcRect) {
    if (bitCount_ != 32 || Dest.bitCount_ != 32 || Opacity == 0) return;
    if (&Dest == this) {
        // The kernels read and write row by row: blend from a copy so that
        // overlapping areas of one surface read the old pixels.
        TDIB copy(*this, true);
        copy.MoveOrigin(originX_, originY_);
        copy.BlendRect(*this, X, Y, Opacity, SrcRect);
        return;
    }
    Dest.MakeUnique(true);
    gfx::BlendRect(PixelView(), Dest.PixelView(), X, Y, Opacity, R(SrcRect));
}

void TDIB::AlphaCompose(TDIB& Dest, int32_t X, int32_t Y, int32_t Alpha, const TRect& SrcRect) {
    if (Alpha <= 0 || (GetEmpty() && !external_)) return;
    if (IsCompressed()) MakeUnique(true);
    const bool direct = (bitCount_ == 24 || bitCount_ == 32) && (Dest.bitCount_ == 24 || Dest.bitCount_ == 32);
    if (!direct) {
        // Surfaces under 24 bits: the system's alpha blend onto Dest's context.
        TRect src = SrcRect;
        if (!ClipTransfer(Dest, X, Y, src)) return;
        Dest.Canvas();
        Dest.MakeUnique(false);
        if (Dest.DC()) AlphaBlendToDC(Dest.DC(), X + Dest.originX_, Y + Dest.originY_, std::min(Alpha, 255), src);
        return;
    }
    if (&Dest == this) {
        TDIB copy(*this, true); // overlapping areas read the old pixels
        copy.MoveOrigin(originX_, originY_);
        copy.AlphaCompose(*this, X, Y, Alpha, SrcRect);
        return;
    }
    Dest.MakeUnique(true);
    gfx::AlphaCompose(PixelView(), Dest.PixelView(), X, Y, Alpha, R(SrcRect));
}

void TDIB::AlphaCompose3(TDIB& Src2, int32_t X2, int32_t Y2, int32_t Alpha2, int32_t Alpha1, int Op,
                         const TRect& SrcRect, TDIB& Dest, int32_t DX, int32_t DY) {
    if (&Dest == this || &Dest == &Src2) {
        // Compose from copies so that overlapping areas read the old pixels.
        TDIB first(*this, true), second(Src2, true);
        first.MoveOrigin(originX_, originY_);
        second.MoveOrigin(Src2.originX_, Src2.originY_);
        first.premultiplied_ = premultiplied_;
        first.AlphaCompose3(second, X2, Y2, Alpha2, Alpha1, Op, SrcRect, Dest, DX, DY);
        return;
    }
    if (IsCompressed()) MakeUnique(true);
    if (Src2.IsCompressed()) Src2.MakeUnique(true);
    Dest.MakeUnique(true);
    gfx::AlphaCompose3(PixelView(), Src2.PixelView(), X2, Y2, Alpha2, Alpha1, Op, R(SrcRect), Dest.PixelView(), DX, DY);
}
