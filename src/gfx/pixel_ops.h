// Raster operations over a 24- or 32-bit pixel surface seen as plain memory:
// pixel access in five modes, fills with opacity, frames, fractional-edge
// rectangles, dithered gradients, round rectangles, discs and rings, glows,
// patterns, premultiplication, brightness scaling, box blur and the kernels
// that put one surface onto another. TDIB's drawing methods call these with
// a view of themselves; tests call them on plain buffers.
//
// Coordinates are relative to the surface origin. Every operation clips to
// the clip rectangle (itself cut to the bitmap) first and does nothing when
// the clipped area is empty. Surfaces of other bit counts are refused (the
// operation does nothing and answers false where it answers at all).
//
// Pixels are 0xAARRGGBB words (blue in the low byte); on 24-bit surfaces
// the top byte is ignored. Opacity is a weight in 1/256 steps.
//
// Opaque fills, constant adds and subtracts, premultiplication, box filter,
// 24-bit scaling and constant-alpha composition go through the signal
// library's entries (the process-wide table); with an entry empty, our own
// kernels do the same work with the same published rounding.
//
// Threads: the caller's (the UI thread for surfaces); nothing locks. Only
// BoxBlur allocates (column sums and the result block, or the library's own
// scratch).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

struct PixelRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Left >= Right || Top >= Bottom; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelRectF {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Pixel modes.
enum : uint8_t { kModeWrite = 0, kModeAdd = 1, kModeSubtract = 2, kModeChannel = 3, kModeDither = 4 };

// A surface as the operations see it. Origin addresses the pixel at the
// origin; the bitmap spans (-OriginX, -OriginY) .. (Width - OriginX,
// Height - OriginY) in origin-relative coordinates.
struct PixelSurface {
    uint8_t* Origin = nullptr;
    ptrdiff_t Stride = 0;
    int BytesPerPixel = 0;
    int32_t Width = 0, Height = 0;
    int32_t OriginX = 0, OriginY = 0;
    PixelRect Clip;
    uint8_t Mode = kModeWrite;
    uint8_t Channel = 0; // 0 blue .. 3 alpha, for kModeChannel
    uint8_t DitherX = 0, DitherY = 0;
    bool Premultiplied = true; // false only for surfaces over caller buffers

    bool Supported() const { return Origin && (BytesPerPixel == 3 || BytesPerPixel == 4); }
    PixelRect Bounds() const { return {-OriginX, -OriginY, Width - OriginX, Height - OriginY}; }
    uint8_t* At(int32_t X, int32_t Y) const { return Origin + ptrdiff_t(Y) * Stride + ptrdiff_t(X) * BytesPerPixel; }
};

// A view of a plain top-down buffer, origin at its top-left, clip = all.
PixelSurface MakeSurface(void* Bits, int32_t Width, int32_t Height, ptrdiff_t Stride, int BytesPerPixel);

// Rect ∩ clip ∩ bitmap; false when empty.
bool ClipToSurface(const PixelSurface& S, PixelRect& Rect);

// Edge coverage table k (0..3) of 257 entries: Round(256 × (j/256)^e), e =
// 1, 5/6, 2/3, 1/2. Built once, on first use.
const int32_t* CoverageCurve(int Index);

// --- Pixels (no clipping; callers clip) -----------------------------------
uint32_t GetPixel(const PixelSurface& S, int32_t X, int32_t Y);
void SetPixel(const PixelSurface& S, int32_t X, int32_t Y, uint32_t Value);
void BlendPixel(const PixelSurface& S, int32_t X, int32_t Y, int32_t Weight, uint32_t Value);
// SetPixel only inside the clip rectangle.
void SetPixelClipped(const PixelSurface& S, int32_t X, int32_t Y, uint32_t Value);

// --- Fills ------------------------------------------------------------------
void FillRect(const PixelSurface& S, PixelRect Rect, uint32_t Value, int32_t Opacity);
void FillBorder(const PixelSurface& S, const PixelRect& Rect, uint32_t Value, int32_t Width, int32_t Opacity);
void FrameRect(const PixelSurface& S, const PixelRect& Rect, uint32_t LightValue, int32_t Opacity, uint32_t DarkValue);
void FillFramed(const PixelSurface& S, const PixelRect& Rect, uint32_t BorderValue, int32_t Width, int32_t Opacity,
                uint32_t FillValue);
void FillRectAA(const PixelSurface& S, const PixelRectF& Rect, uint32_t Value, int CurveIndex, int32_t Opacity);

// Gradient flags.
enum : uint32_t {
    kGradientOpenEnds = 1,   // neither end colour is reached
    kGradientSquared = 2,    // t squared
    kGradientKeepDither = 4, // the dither origin is neither set nor cleared
};
// Writes the dither origin of S (set at the start, cleared at the end).
void FillGradientV(PixelSurface& S, const PixelRect& Rect, uint32_t TopValue, uint32_t Flags, int32_t Opacity,
                   uint32_t BottomValue);

void FillRoundRect(PixelSurface& S, const PixelRect& Rect, int32_t Radius, uint32_t Value, int32_t Opacity,
                   bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
void FillRoundRectGradientV(PixelSurface& S, const PixelRect& Rect, int32_t Radius, uint32_t TopValue,
                            uint32_t BottomValue, int32_t Opacity, bool RoundTL, bool RoundTR, bool RoundBL,
                            bool RoundBR);
void FrameRoundRect(PixelSurface& S, const PixelRect& Rect, int32_t Radius, int32_t Width, uint32_t Value,
                    int32_t Opacity, bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR);
// Opacity: 1.0 opaque.
void FillCircle(const PixelSurface& S, double CX, double CY, double Radius, double InnerRadius, uint32_t Value,
                double Opacity);
void RadialGlow(const PixelSurface& S, double CX, double CY, double Radius, double VerticalScale, double Curve,
                uint32_t Value, double Opacity);
void FillPattern(const PixelSurface& S, PixelRect Rect, uint32_t Value1, int Kind, uint32_t Value2, uint32_t Value3);

// --- Whole-rectangle conversions -------------------------------------------------
// 32-bit only.
void Premultiply(const PixelSurface& S, PixelRect Rect);
void Unpremultiply(const PixelSurface& S, PixelRect Rect);
void ScaleRect(const PixelSurface& S, PixelRect Rect, double Factor);
// Mask and Anchor are (X, Y) pairs; ignores the clip, not the bitmap.
void BoxBlur(const PixelSurface& S, PixelRect Rect, int32_t MaskW, int32_t MaskH, int32_t AnchorX, int32_t AnchorY);

// --- Between surfaces ---------------------------------------------------------
// SrcRect (source, origin-relative) and the target point clipped against the
// source bitmap and the destination's clip rectangle; false when empty.
bool ClipTransfer(const PixelSurface& Src, const PixelSurface& Dest, int32_t& X, int32_t& Y, PixelRect& SrcRect);
// 32-bit onto 32-bit; Opacity >= 256 over, 1..255 over scaled, < 0 cross-fade.
// Src and Dest must not be overlapping areas of one buffer.
void BlendRect(const PixelSurface& Src, const PixelSurface& Dest, int32_t X, int32_t Y, int32_t Opacity,
               PixelRect SrcRect);
void AlphaCompose(const PixelSurface& Src, const PixelSurface& Dest, int32_t X, int32_t Y, int32_t Alpha,
                  PixelRect SrcRect);
// Composition operators (add kComposePremultiplyInputs for inputs that are
// not premultiplied).
enum : int {
    kComposeOver = 0,
    kComposeIn = 1,
    kComposeOut = 2,
    kComposeATop = 3,
    kComposeXor = 4,
    kComposePlus = 5,
    kComposePremultiplyInputs = 6,
};
void AlphaCompose3(const PixelSurface& Src1, const PixelSurface& Src2, int32_t X2, int32_t Y2, int32_t Alpha2,
                   int32_t Alpha1, int Op, PixelRect SrcRect, const PixelSurface& Dest, int32_t DX, int32_t DY);

} // namespace gfx
