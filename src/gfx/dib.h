// Bitmap surfaces: pixels in process memory or in a DIB section, shared by
// reference count and copied on change, with a drawing origin, a clip
// rectangle and the BMP, PNG and TGA files.
//
// Pixel layout: rows top-down; stride = ((Width × BitCount + 31) div 32) × 4;
// 24-bit pixels are blue, green, red; 32-bit pixels are the little-endian
// word 0xAARRGGBB with premultiplied colour.
//
// Writing rule: whoever changes pixels calls MakeUnique first (the canvas
// does it itself), so a surface that shares storage through Assign is never
// changed through another one.
//
// Threads: surfaces, the empty image, the palette manager and the scratch
// pool belong to the UI thread; nothing here locks. Storage changes
// allocate; nothing blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/graphic.h"
#include "framework/types.h"
#include "gfx/pixel_ops.h"
#include "platform/gdi.h"

class TCanvas;
class TStream;
class TDIB;

// A rectangle with fractional edges (FillRectAA).
using TFloatRect = gfx::PixelRectF;

// How 16-bit pixels (and bit-count conversions) pack the channels. Masks sit
// at their real positions. Shift moves an 8-bit channel into its field:
// (v << Shift) when Shift ≥ 0, (v >> −Shift) otherwise, then & Mask; Fill
// widens a field back to 8 bits: v | v >> Fill.
struct TPixelFormat {
    uint32_t RedMask = 0xFF0000, GreenMask = 0xFF00, BlueMask = 0xFF;
    uint8_t RedWidth = 8, GreenWidth = 8, BlueWidth = 8;
    int8_t RedShift = 16, GreenShift = 8, BlueShift = 0;
    uint8_t RedFill = 0, GreenFill = 0, BlueFill = 0;

    // Packed widths r, g, b: red on top, blue in the low bits.
    static TPixelFormat FromWidths(int R, int G, int B);
    // From explicit masks; false when a mask is empty, not one run of bits,
    // wider than 8 bits or overlapping another.
    static bool FromMasks(uint32_t R, uint32_t G, uint32_t B, TPixelFormat& Out);
    bool SameMasks(const TPixelFormat& Other) const {
        return RedMask == Other.RedMask && GreenMask == Other.GreenMask && BlueMask == Other.BlueMask;
    }
    // 8-bit channel values of a packed pixel, and back.
    uint32_t ToRGB(uint32_t Packed) const; // 0x00RRGGBB
    uint32_t FromRGB(uint32_t RGB) const;
};

// Reference-counted pixel storage. Surfaces hold it through TDIB only.
class TDIBSharedImage {
public:
    TDIBSharedImage() = default;
    ~TDIBSharedImage();
    TDIBSharedImage(const TDIBSharedImage&) = delete;
    TDIBSharedImage& operator=(const TDIBSharedImage&) = delete;

    int RefCount = 0;
    int BitCount = 0;
    uint8_t* Header = nullptr; // 40-byte info header [+ 3 masks] + colour table
    int HeaderSize = 0;
    OsRGBQuad ColorTable[256] = {};
    int ColorTablePos = 40;
    OsHDC DC = nullptr;
    OsHBITMAP Bitmap = nullptr;
    OsHGDIOBJ OldBitmap = nullptr;
    OsHPALETTE Palette = nullptr;
    bool PaletteChanged = false;
    int ColorCount = 0;
    uint8_t* PixelData = nullptr;
    TPixelFormat Format;
    int64_t Size = 0;
    int Stride = 0, Width = 0, Height = 0;
    bool Compressed = false;
    bool MemoryOnly = true;

    const OsBitmapInfo* Info() const { return reinterpret_cast<const OsBitmapInfo*>(Header); }
    OsBitmapInfoHeader* InfoHeader() { return reinterpret_cast<OsBitmapInfoHeader*>(Header); }
    // Makes the storage (the steps of storage creation). Raises
    // EOutOfResources "%s cannot be made" with "DIB" when a DIB section
    // cannot be made, EOutOfMemory when memory runs out; what was made is
    // released by the destructor.
    void NewImage(int Width, int Height, bool Compressed, bool MemoryOnly, const OsRGBQuad* ColorTable,
                  const TPixelFormat& Format, int BitCount);
    // Writes the colour table into the header block and a section.
    void SetColorTable(const OsRGBQuad* Colors);
    // Frees everything (the storage becomes empty).
    void Release();
    // A new image that copies this one's pixels, decompressed; empty images
    // copy as empty 8-8-8 images of the asked kind.
    TDIBSharedImage* Duplicate(bool MemoryOnly) const;
};

// Pixel callbacks chosen by the pixel mode (installed by the pixel
// operations; null until a mode is set).
using TDIBGetPixel = uint32_t (*)(TDIB* Self, int32_t X, int32_t Y);
using TDIBSetPixel = void (*)(TDIB* Self, int32_t X, int32_t Y, uint32_t Value);
using TDIBBlendPixel = void (*)(TDIB* Self, int32_t X, int32_t Y, int32_t Weight, uint32_t Value);

// The vector renderer bound to a surface, as the surface sees it.
class TDIBRendererLink {
public:
    virtual ~TDIBRendererLink() = default;
    virtual void Attach(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Stride) = 0;
    virtual void SetClipBox(const TRect& Box) = 0; // in pixel (not origin) coordinates
    virtual void SetOrigin(int32_t X, int32_t Y) = 0;
};

enum : uint32_t { CF_DIB_FORMAT = OS_CF_DIB };

class TDIB : public TGraphic {
public:
    TDIB();
    TDIB(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryOnly = true);
    TDIB(const TDIB& Source, bool CopyPixels);
    ~TDIB() override;
    TDIB(const TDIB&) = delete;
    TDIB& operator=(const TDIB&) = delete;
    // A surface over caller memory; Stride may be negative (bottom-up
    // buffers seen top-down). The caller keeps Buffer alive.
    static std::unique_ptr<TDIB> CreateOnBuffer(void* Buffer, int32_t Width, int32_t Height, int32_t Stride,
                                                int32_t BitCount);

    // --- Storage -----------------------------------------------------------
    void SetSize(int32_t Width, int32_t Height, int32_t BitCount);
    void SetBitCount(int32_t Value);
    void Clear();
    void MakeUnique(bool KeepMemoryOnly);
    void MakeGDI();
    void MakeMemoryOnly();
    // Sets the 16-bit and conversion format; storage is remade on change.
    void SetPixelFormat(const TPixelFormat& Format);
    void SetColorTable(const OsRGBQuad* Colors, int Count);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t BitCount() const { return bitCount_; }
    int32_t BytesPerPixel() const { return bytesPerPixel_; }
    int32_t Stride() const { return stride_; }
    bool Premultiplied() const { return premultiplied_; }
    bool IsMemoryOnly() const { return image_->MemoryOnly; }
    bool IsCompressed() const { return image_->Compressed; }
    bool IsOnBuffer() const { return external_; }
    const TPixelFormat& Format() const { return format_; }
    const OsRGBQuad* ColorTable() const { return image_->ColorTable; }
    int ColorCount() const { return image_->ColorCount; }
    const OsBitmapInfo* BitmapInfo() const { return image_->Info(); }
    const TDIBSharedImage* SharedImage() const { return image_; }
    // The DIB section's context (null for memory storage).
    OsHDC DC() const { return image_->DC; }
    // Origin-independent row address; flushes pending drawing first and
    // decompresses run-length storage (keeping the clip).
    uint8_t* ScanLine(int32_t Y) const;
    // Address of the pixel at the origin.
    uint8_t* PixelData() const;
    int64_t ImageSize() const { return image_->Size; }

    // --- Origin and clip (origin-relative coordinates) --------------------
    int32_t OriginX() const { return originX_; }
    int32_t OriginY() const { return originY_; }
    void MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags = 0);
    void SetClipRect(const TRect& Rect, uint32_t Flags = 0);
    bool IntersectClip(const TRect& Rect, uint32_t Flags = 0);
    const TRect& GetClipRect() const { return clip_; }
    bool ClipIsEmpty() const { return clip_.Left >= clip_.Right || clip_.Top >= clip_.Bottom; }
    bool RectVisible(const TRect& Rect) const;
    bool ClipToClipRect(TRect& Rect) const;
    void ResetClip();
    TRect BoundsRect() const { return TRect{0, 0, width_, height_}; }

    // --- Transfer --------------------------------------------------------
    void CopyTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect);
    void CopyToOffset(TDIB& Dest, int32_t X, int32_t Y, const TRect& Rect) {
        CopyTo(Dest, X, Y, Bounds(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom));
    }
    void DrawToDC(OsHDC DC, int32_t X, int32_t Y, const TRect& SrcRect);
    void AlphaBlendToDC(OsHDC DC, int32_t X, int32_t Y, int32_t Alpha, const TRect& SrcRect);
    // Clips SrcRect (source coordinates, origin-relative) and the target
    // point against this surface's bitmap and Dest's clip rectangle, as
    // CopyTo does; false when nothing is left.
    bool ClipTransfer(const TDIB& Dest, int32_t& X, int32_t& Y, TRect& SrcRect) const;

    // --- Canvas and renderer -------------------------------------------------
    TCanvas& Canvas();
    TDIBRendererLink* RendererLink() const { return renderer_.get(); }
    // Binds a renderer; the pixels are made private (and decompressed) first.
    void SetRendererLink(std::unique_ptr<TDIBRendererLink> Link);

    // --- Resolution ------------------------------------------------------
    int32_t PixelsPerInch() const { return pixelsPerInch_; }
    virtual void SetPixelsPerInch(int32_t Value, uint32_t Flags);
    virtual void Rescale(uint32_t Flags, double ScaleY, double ScaleX);

    // --- Pixel mode state (owned by the pixel operations) -----------------
    uint8_t PixelMode = 0;
    uint8_t PixelChannel = 0;
    uint8_t DitherX = 0, DitherY = 0;
    TDIBGetPixel GetPixelProc = nullptr;
    TDIBSetPixel SetPixelProc = nullptr;
    TDIBBlendPixel BlendPixelProc = nullptr;
    // Called after every storage replacement so the pixel operations can
    // refresh the callbacks for the new bit count (null: nothing to do).
    static inline void (*PixelModeHook)(TDIB& Surface) = nullptr;

    // --- Pixel operations (dib_draw.cpp, over gfx/pixel_ops.h) -------------
    // 24- and 32-bit surfaces only; others are left alone. Coordinates are
    // origin-relative; everything but the single-pixel calls and BoxBlur
    // clips to the clip rectangle. Writes make the storage unique first.
    // Values are 0xAARRGGBB (premultiplied on 32-bit surfaces); opacity is
    // a weight in 1/256 steps (256 opaque) unless it is a double (1.0).
    void SetPixelMode(uint8_t Mode);
    // No clip test (callers clip), but never outside the bitmap.
    uint32_t GetPixel(int32_t X, int32_t Y);
    void SetPixel(int32_t X, int32_t Y, uint32_t Value);
    void BlendPixel(int32_t X, int32_t Y, int32_t Weight, uint32_t Value);
    void SetPixelClipped(int32_t X, int32_t Y, uint32_t Value);
    void FillRect(const TRect& Rect, uint32_t Value, int32_t Opacity = 256);
    void FillBorder(const TRect& Rect, uint32_t Value, int32_t Width, int32_t Opacity = 256);
    void FrameRect(const TRect& Rect, uint32_t LightValue, int32_t Opacity, uint32_t DarkValue);
    void FillFramed(const TRect& Rect, uint32_t BorderValue, int32_t Width, int32_t Opacity, uint32_t FillValue);
    void FillRectAA(const TFloatRect& Rect, uint32_t Value, int CurveIndex, int32_t Opacity = 256);
    // Flags: gfx::kGradientOpenEnds, kGradientSquared, kGradientKeepDither.
    void FillGradientV(const TRect& Rect, uint32_t TopValue, uint32_t Flags, int32_t Opacity, uint32_t BottomValue);
    void FillRoundRect(const TRect& Rect, int32_t Radius, uint32_t Value, int32_t Opacity, bool RoundTL = true,
                       bool RoundTR = true, bool RoundBL = true, bool RoundBR = true);
    void FillRoundRectGradientV(const TRect& Rect, int32_t Radius, uint32_t TopValue, uint32_t BottomValue,
                                int32_t Opacity, bool RoundTL = true, bool RoundTR = true, bool RoundBL = true,
                                bool RoundBR = true);
    void FrameRoundRect(const TRect& Rect, int32_t Radius, int32_t Width, uint32_t Value, int32_t Opacity,
                        bool RoundTL = true, bool RoundTR = true, bool RoundBL = true, bool RoundBR = true);
    void FillCircle(double CX, double CY, double Radius, double InnerRadius, uint32_t Value, double Opacity = 1.0);
    void RadialGlow(double CX, double CY, double Radius, double VerticalScale, double Curve, uint32_t Value,
                    double Opacity = 1.0);
    void FillPattern(const TRect& Rect, uint32_t Value1, int Kind, uint32_t Value2, uint32_t Value3);
    void Premultiply(const TRect& Rect);
    void Unpremultiply(const TRect& Rect);
    void ScaleRect(const TRect& Rect, double Factor);
    void BoxBlur(const TRect& Rect, const TPoint& Mask, const TPoint& Anchor);
    // This 32-bit surface onto a 32-bit Dest (Opacity >= 256 over, 1..255
    // over scaled, < 0 cross-fade with weight -Opacity, 0 nothing).
    void BlendRect(TDIB& Dest, int32_t X, int32_t Y, int32_t Opacity, const TRect& SrcRect);
    void AlphaCompose(TDIB& Dest, int32_t X, int32_t Y, int32_t Alpha, const TRect& SrcRect);
    // Op: gfx::kComposeOver .. kComposePlus (raised by 6 for this surface
    // when it is not Premultiplied).
    void AlphaCompose3(TDIB& Src2, int32_t X2, int32_t Y2, int32_t Alpha2, int32_t Alpha1, int Op, const TRect& SrcRect,
                       TDIB& Dest, int32_t DX, int32_t DY);
    // The surface as the pixel operations see it (no copy is made unique).
    gfx::PixelSurface PixelView() const;

    // --- TGraphic ----------------------------------------------------------
    void Assign(const TPersistent* Source) override;
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    bool GetEmpty() const override { return image_->Size == 0; }
    int32_t GetWidth() const override { return width_; }
    int32_t GetHeight() const override { return height_; }
    void SetWidth(int32_t Value) override;
    void SetHeight(int32_t Value) override;
    OsHPALETTE GetPalette() override;
    void SetPalette(OsHPALETTE Value) override;
    void LoadFromFile(const std::u16string& FileName) override;
    void SaveToFile(const std::u16string& FileName) override;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    void LoadFromClipboardFormat(uint32_t Format, OsHGLOBAL Data, OsHPALETTE Palette) override;
    void SaveToClipboardFormat(uint32_t& Format, OsHGLOBAL& Data, OsHPALETTE& Palette) override;
    void DefineProperties(TFiler& Filer) override;
    void ReadData(TStream& Stream) override;
    void WriteData(TStream& Stream) override;

    // File formats beyond BMP (PNG writer flag bit 0: compression level 0).
    void LoadFromPNG(TStream& Stream);
    void SaveToPNG(TStream& Stream, uint32_t Flags = 0);
    void LoadFromTGA(TStream& Stream);

    // Signals a change of the picture (OnChange).
    using TGraphic::Changed;
    void Changed() { TGraphic::Changed(this); }

protected:
    void AssignTo(TPersistent* Dest) const override;
    // Installs Image (reference already taken) as the new storage.
    void SetImage(TDIBSharedImage* Image);
    // New storage of the given size, keeping colour table, format and kind.
    void NewStorage(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryOnly, const OsRGBQuad* Colors,
                    const TPixelFormat& Format, bool Compressed = false);

public:
    // Scratch pool: origin (0, 0), whole-bitmap clip, pixel mode 0, no
    // renderer. NewScratchStorage replaces the storage with a new 32-bit
    // image (never remade in place: other surfaces may share the old one).
    void ResetForScratch();
    void NewScratchStorage(int32_t Width, int32_t Height, bool MemoryOnly);
    // Marks a pooled surface free: clip left edge 2147483647.
    void MarkScratchFree();

private:
    void DecompressForAccess() const;
    void RefreshFromImage();
    void UpdateOrigin();
    void ConvertBitCount(int32_t Value);

    TDIBSharedImage* image_;
    uint8_t* origin_ = nullptr;
    std::unique_ptr<TDIBRendererLink> renderer_;
    std::unique_ptr<TCanvas> canvas_;
    int32_t originX_ = 0, originY_ = 0;
    int32_t bitCount_ = 0, bytesPerPixel_ = 0, stride_ = 0, width_ = 0, height_ = 0;
    TPixelFormat format_;
    int32_t pixelsPerInch_ = 96;
    bool premultiplied_ = true;
    TRect clip_;
    bool external_ = false;
    uint8_t* externalBuffer_ = nullptr;
    // File position of the pixel data while LoadFromStream reads (else -1).
    int64_t pixelOffset_ = -1;
};

// The shared empty image (made on first use, freed at unit shutdown).
TDIBSharedImage* EmptyDIBImage();
// Unit start-up: registers TDIBmp with the picture class.
void InitDIBUnit();
// Unregisters it and frees the empty image, the palette manager and the
// scratch pool; every surface must be gone (the load sequence calls it
// before the signal library unloads).
void FinalizeDIBUnit();
