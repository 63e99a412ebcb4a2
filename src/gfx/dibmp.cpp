#include "gfx/dibmp.h"

#include <cmath>

#include "framework/picture.h"
#include "gfx/pixel_kernels.h"

void TDIBmp::SetILCount(int32_t Value) {
    ilCount_ = Value;
    Changed();
}

TRect TDIBmp::CellRect(int32_t Index) const {
    int32_t left, width;
    if (ilCount_ > 0) {
        double cell = double(Width()) / ilCount_;
        width = int32_t(std::nearbyint(cell + 0.49999997));
        left = Index <= 0 ? -Index : int32_t(std::nearbyint(cell * Index + 0.49999997));
    } else {
        width = -ilCount_;
        left = Index <= 0 ? -Index : Index * width;
    }
    return TRect{left, 0, left + width, Height()};
}

int32_t TDIBmp::CellCount() const {
    if (ilCount_ > 0) return ilCount_;
    return ilCount_ == 0 ? 0 : Width() / -ilCount_;
}

void TDIBmp::DrawTo(TDIB& Dest, int32_t X, int32_t Y, const TRect& SrcRect) {
    if (DrawMode != dmAlphaBlend || BitCount() != 32) {
        CopyTo(Dest, X, Y, SrcRect);
        return;
    }
    TRect src = SrcRect;
    if (&Dest == this || !ClipTransfer(Dest, X, Y, src)) return;
    if (Dest.BitCount() != 32) {
        Dest.Canvas();
        Dest.MakeUnique(false);
        AlphaBlendToDC(Dest.DC(), X + Dest.OriginX(), Y + Dest.OriginY(), 255, src);
        return;
    }
    if (IsCompressed()) MakeUnique(true);
    Dest.MakeUnique(true);
    const uint8_t* s = PixelData() + intptr_t(src.Top) * Stride() + intptr_t(src.Left) * 4;
    uint8_t* d = Dest.PixelData() + intptr_t(Y) * Dest.Stride() + intptr_t(X) * 4;
    gfx::Kernels().Over32(d, Dest.Stride(), s, Stride(), src.Width(), src.Height());
}

void TDIBmp::DrawToDCOffset(OsHDC DC, int32_t X, int32_t Y, const TRect& Rect) {
    TRect src = Bounds(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    if (DrawMode == dmAlphaBlend && BitCount() == 32)
        AlphaBlendToDC(DC, X, Y, 255, src);
    else
        DrawToDC(DC, X, Y, src);
}

void TDIBmp::Assign(const TPersistent* Source) {
    if (auto* list = dynamic_cast<const TDIBmp*>(Source)) {
        ilCount_ = list->ilCount_;
        DrawMode = list->DrawMode;
    }
    TDIB::Assign(Source);
}

void RegisterDIBGraphicClass() {
    auto make = [] { return std::unique_ptr<TGraphic>(new TDIBmp()); };
    TPicture::RegisterFileFormat(u"dib", u"Device Independent Bitmap", u"TDIBmp", make);
    TPicture::RegisterClipboardFormat(OS_CF_DIB, u"TDIBmp", make);
}

void UnregisterDIBGraphicClass() { TPicture::UnregisterGraphicClass(u"TDIBmp"); }
