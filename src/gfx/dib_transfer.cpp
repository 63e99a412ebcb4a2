// Moving pixels between surfaces and onto device contexts.
#include <algorithm>
#include <cstring>
#include <memory>

#include "dsp/signal_table.h"
#include "framework/canvas.h"
#include "gfx/dib.h"

namespace {

// A one-row header describing Width pixels of a surface's format.
struct RowInfo {
    uint8_t block[40 + 12 + 1024] = {};
    const OsBitmapInfo* Make(const TDIB& dib, int32_t width, int32_t rows) {
        auto* h = reinterpret_cast<OsBitmapInfoHeader*>(block);
        h->biSize = 40;
        h->biWidth = width;
        h->biHeight = -rows;
        h->biPlanes = 1;
        h->biBitCount = uint16_t(dib.BitCount());
        h->biCompression = dib.BitCount() == 16 ? OS_BI_BITFIELDS : OS_BI_RGB;
        if (dib.BitCount() == 16) {
            uint32_t masks[3] = {dib.Format().RedMask, dib.Format().GreenMask, dib.Format().BlueMask};
            std::memcpy(block + 40, masks, 12);
        } else if (dib.BitCount() <= 8) {
            std::memcpy(block + 40, dib.ColorTable(), size_t(4 << dib.BitCount()));
        }
        return reinterpret_cast<const OsBitmapInfo*>(block);
    }
};

void CopyRows(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int rowBytes, int rows) {
    for (int y = 0; y < rows; ++y)
        std::memmove(dst + intptr_t(y) * dstStride, src + intptr_t(y) * srcStride, size_t(rowBytes));
}

} // namespace

bool TDIB::ClipTransfer(const TDIB& Dest, int32_t& X, int32_t& Y, TRect& SrcRect) const {
    // The source rectangle never reaches outside this bitmap.
    TRect own{-originX_, -originY_, width_ - originX_, height_ - originY_};
    TRect src;
    if (!IntersectRect(src, SrcRect, own)) return false;
    X += src.Left - SrcRect.Left;
    Y += src.Top - SrcRect.Top;
    const TRect& clip = Dest.GetClipRect();
    if (X < clip.Left) {
        src.Left += clip.Left - X;
        X = clip.Left;
    }
    if (Y < clip.Top) {
        src.Top += clip.Top - Y;
        Y = clip.Top;
    }
    if (X + src.Width() > clip.Right) src.Right = src.Left + (clip.Right - X);
    if (Y + src.Height() > clip.Bottom) src.Bottom = src.Top + (clip.Bottom - Y);
    SrcRect = src;
    return !src.IsEmpty();
}

void TDIB::CopyTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect) {
    TRect src = SrcRect;
    if (&Dest == this || !ClipTransfer(Dest, X, Y, src)) return;
    int w = src.Width(), h = src.Height();
    int sb = bitCount_, db = Dest.bitCount_;
    if (sb == db && sb < 24 && Format().SameMasks(Dest.Format())) {
        // Same format below 24 bits: the stored values (indices, 16-bit
        // words) are copied as they are.
        Dest.MakeUnique(true);
        for (int y = 0; y < h; ++y) {
            const uint8_t* sp = ScanLine(originY_ + src.Top + y);
            uint8_t* dp = Dest.ScanLine(Dest.originY_ + Y + y);
            int sx = originX_ + src.Left, dx = Dest.originX_ + X;
            if (sb >= 8) {
                std::memmove(dp + intptr_t(dx) * (sb / 8), sp + intptr_t(sx) * (sb / 8), size_t(w) * (sb / 8));
                continue;
            }
            for (int x = 0; x < w; ++x) {
                int i = sx + x, o = dx + x;
                uint32_t index = sb == 4 ? (sp[i >> 1] >> ((i & 1) ? 0 : 4)) & 15 : (sp[i >> 3] >> (7 - (i & 7))) & 1;
                if (sb == 4) {
                    uint8_t& b = dp[o >> 1];
                    b = (o & 1) ? uint8_t((b & 0xF0) | index) : uint8_t((b & 0x0F) | (index << 4));
                } else {
                    uint8_t bit = uint8_t(0x80 >> (o & 7));
                    dp[o >> 3] = index ? uint8_t(dp[o >> 3] | bit) : uint8_t(dp[o >> 3] & ~bit);
                }
            }
        }
        return;
    }
    if (sb < 24 || (db < 24 && sb != db)) {
        // Palette and 16-bit sources (and the conversions no kernel does)
        // go through the destination's device context.
        if (IsCompressed()) MakeUnique(true);
        Dest.Canvas();
        Dest.MakeUnique(false);
        if (!Dest.DC()) return;
        DrawToDC(Dest.DC(), X + Dest.originX_, Y + Dest.originY_, src);
        return;
    }
    Dest.MakeUnique(true);
    const uint8_t* s = PixelData() + intptr_t(src.Top) * stride_ + intptr_t(src.Left) * bytesPerPixel_;
    uint8_t* d = Dest.PixelData() + intptr_t(Y) * Dest.stride_ + intptr_t(X) * Dest.bytesPerPixel_;
    IppiSize roi{w, h};
    if (sb == db) {
        if (sb == 32 && Signal.ippiCopy_8u_C4R)
            Signal.ippiCopy_8u_C4R(s, stride_, d, Dest.stride_, roi);
        else if (sb == 24 && Signal.ippiCopy_8u_C3R)
            Signal.ippiCopy_8u_C3R(s, stride_, d, Dest.stride_, roi);
        else
            CopyRows(s, stride_, d, Dest.stride_, w * bytesPerPixel_, h);
    } else if (sb == 24 && db == 32) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* sp = s + intptr_t(y) * stride_;
            uint8_t* dp = d + intptr_t(y) * Dest.stride_;
            for (int x = 0; x < w; ++x, sp += 3, dp += 4) {
                dp[0] = sp[0];
                dp[1] = sp[1];
                dp[2] = sp[2];
                dp[3] = 255;
            }
        }
    } else { // 32 -> 24
        if (Signal.ippiCopy_8u_AC4C3R) {
            Signal.ippiCopy_8u_AC4C3R(s, stride_, d, Dest.stride_, roi);
            return;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* sp = s + intptr_t(y) * stride_;
            uint8_t* dp = d + intptr_t(y) * Dest.stride_;
            for (int x = 0; x < w; ++x, sp += 4, dp += 3) {
                dp[0] = sp[0];
                dp[1] = sp[1];
                dp[2] = sp[2];
            }
        }
    }
}

void TDIB::DrawToDC(OsHDC DC, int32_t X, int32_t Y, const TRect& SrcRect) {
    if (width_ == 0 || height_ == 0 || !DC) return;
    if (IsCompressed()) MakeUnique(true);
    // Pixel (not origin) coordinates of the part of SrcRect on the bitmap.
    TRect px{SrcRect.Left + originX_, SrcRect.Top + originY_, SrcRect.Right + originX_, SrcRect.Bottom + originY_};
    TRect cut;
    if (!IntersectRect(cut, px, BoundsRect())) return;
    X += cut.Left - px.Left;
    Y += cut.Top - px.Top;
    int w = cut.Width(), h = cut.Height();
    if (external_) {
        RowInfo info;
        const OsBitmapInfo* bmi = info.Make(*this, width_, 1);
        for (int y = 0; y < h; ++y)
            OsSetDIBitsToDevice(DC, X, Y + y, uint32_t(w), 1, cut.Left, 0, 0, 1, ScanLine(cut.Top + y), bmi,
                                OS_DIB_RGB_COLORS);
        return;
    }
    if (IsMemoryOnly()) {
        OsSetDIBitsToDevice(DC, X, Y, uint32_t(w), uint32_t(h), cut.Left, height_ - cut.Bottom, 0, uint32_t(height_),
                            image_->PixelData, image_->Info(), OS_DIB_RGB_COLORS);
    } else {
        OsGdiFlush();
        OsBitBlt(DC, X, Y, w, h, image_->DC, cut.Left, cut.Top, OS_SRCCOPY);
    }
}

void TDIB::AlphaBlendToDC(OsHDC DC, int32_t X, int32_t Y, int32_t Alpha, const TRect& SrcRect) {
    if (Alpha == 0 || !DC || (GetEmpty() && !external_)) return;
    TRect px{SrcRect.Left + originX_, SrcRect.Top + originY_, SrcRect.Right + originX_, SrcRect.Bottom + originY_};
    TRect cut;
    if (!IntersectRect(cut, px, BoundsRect())) return;
    X += cut.Left - px.Left;
    Y += cut.Top - px.Top;
    OsBlendFunction blend{OS_AC_SRC_OVER, 0, uint8_t(std::min(Alpha < 0 ? -Alpha : Alpha, 255)),
                          uint8_t(bitCount_ == 32 && Alpha >= 0 ? uint32_t(OS_AC_SRC_ALPHA) : 0u)};
    OsHDC source = nullptr;
    bool temporary = false;
    std::unique_ptr<TDIB> copy;
    if (!external_ && !IsMemoryOnly()) {
        source = image_->DC;
    } else if (bitCount_ == 32 && stride_ > 0) {
        source = OsCreateDCOverPixels(ScanLine(0), width_, height_, stride_);
        temporary = true;
    } else {
        // Other memory or caller storage is blended from a 32-bit copy of
        // the rectangle (colours with alpha 255 unless the source has it).
        copy = std::make_unique<TDIB>(cut.Width(), cut.Height(), 32, true);
        CopyTo(*copy, 0, 0,
               TRect{cut.Left - originX_, cut.Top - originY_, cut.Right - originX_, cut.Bottom - originY_});
        source = OsCreateDCOverPixels(copy->ScanLine(0), copy->Width(), copy->Height(), copy->Stride());
        temporary = true;
        cut = TRect{0, 0, cut.Width(), cut.Height()};
    }
    if (!source) return;
    OsAlphaBlend(DC, X, Y, cut.Width(), cut.Height(), source, cut.Left, cut.Top, cut.Width(), cut.Height(), blend);
    if (temporary) OsDeleteDC(source);
}

void TDIB::Draw(TCanvas& Target, const TRect& R) {
    if (GetEmpty()) return;
    if (IsCompressed()) MakeUnique(true);
    OsHDC dc = Target.Handle();
    if (!dc) return;
    OsHPALETTE oldPalette = nullptr;
    bool palette = image_->ColorCount > 0;
    if (palette) {
        oldPalette = OsSelectPalette(dc, GetPalette(), true);
        OsRealizePalette(dc);
    }
    int32_t oldMode = OsSetStretchBltMode(dc, OS_COLORONCOLOR);
    OsGdiFlush();
    int w = R.Width(), h = R.Height();
    if (IsMemoryOnly())
        OsStretchDIBits(dc, R.Left, R.Top, w, h, 0, height_ - h, w, h, image_->PixelData, image_->Info(),
                        OS_DIB_RGB_COLORS, Target.CopyMode);
    else
        OsStretchBlt(dc, R.Left, R.Top, w, h, image_->DC, 0, 0, w, h, Target.CopyMode);
    if (oldMode) OsSetStretchBltMode(dc, oldMode);
    if (palette && oldPalette) OsSelectPalette(dc, oldPalette, true);
}
