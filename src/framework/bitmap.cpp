#include "framework/bitmap.h"

#include <cstring>
#include <vector>

#include "framework/exceptions.h"

TBitmap::~TBitmap() { Release(); }

void TBitmap::Release() {
    if (canvas_) canvas_->SetHandle(nullptr);
    if (dc_) {
        OsSelectObject(dc_, old_);
        OsDeleteDC(dc_);
    }
    if (bitmap_) OsDeleteObject(bitmap_);
    if (palette_) OsDeleteObject(palette_);
    dc_ = nullptr;
    old_ = nullptr;
    bitmap_ = nullptr;
    palette_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

void TBitmap::SetSize(int32_t W, int32_t H, int32_t Bits, const uint32_t* Masks) {
    if (W <= 0 || H <= 0) {
        Release();
        Changed(this);
        return;
    }
    std::vector<uint8_t> block(40 + 12 + 1024, 0);
    auto* h = reinterpret_cast<OsBitmapInfoHeader*>(block.data());
    h->biSize = 40;
    h->biWidth = W;
    h->biHeight = -H;
    h->biPlanes = 1;
    h->biBitCount = uint16_t(Bits);
    bool fields = Bits == 16 && Masks;
    if (Bits == 16) {
        h->biCompression = OS_BI_BITFIELDS;
        uint32_t m[3] = {0x7C00, 0x03E0, 0x001F};
        if (fields) std::memcpy(m, Masks, 12);
        std::memcpy(block.data() + 40, m, 12);
    } else if (Bits <= 8) {
        std::memcpy(block.data() + 40, colors_, size_t(4) << Bits);
    }
    OsHDC dc = OsCreateCompatibleDC(nullptr);
    void* bits = nullptr;
    OsHBITMAP bitmap =
        dc ? OsCreateDIBSection(dc, reinterpret_cast<OsBitmapInfo*>(block.data()), OS_DIB_RGB_COLORS, &bits) : nullptr;
    if (!bitmap) {
        if (dc) OsDeleteDC(dc);
        throw EOutOfResources(Format(u"%s cannot be made", {u"Bitmap"}));
    }
    Release();
    dc_ = dc;
    bitmap_ = bitmap;
    old_ = OsSelectObject(dc_, bitmap_);
    bits_ = static_cast<uint8_t*>(bits);
    width_ = W;
    height_ = H;
    bitCount_ = Bits;
    bitFields_ = fields;
    if (Bits == 16) std::memcpy(masks_, block.data() + 40, 12);
    if (canvas_) canvas_->SetHandle(dc_);
    Changed(this);
}

void TBitmap::SetColorTable(const OsRGBQuad* Colors, int32_t Count) {
    std::memset(colors_, 0, sizeof colors_);
    std::memcpy(colors_, Colors, size_t(4 * (Count < 0 ? 0 : Count > 256 ? 256 : Count)));
    if (dc_ && bitCount_ <= 8) OsSetDIBColorTable(dc_, 0, 1u << bitCount_, colors_);
    if (palette_) {
        OsDeleteObject(palette_);
        palette_ = nullptr;
    }
    Changed(this);
}

TCanvas& TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>();
        canvas_->SetHandle(dc_);
    }
    return *canvas_;
}

void TBitmap::Draw(TCanvas& Target, const TRect& R) {
    if (!bitmap_ || !Target.Handle()) return;
    OsStretchBlt(Target.Handle(), R.Left, R.Top, R.Width(), R.Height(), dc_, 0, 0, width_, height_, Target.CopyMode);
}

OsHPALETTE TBitmap::GetPalette() {
    if (!bitmap_ || bitCount_ > 8) return nullptr;
    if (!palette_) {
        int count = 1 << bitCount_;
        std::vector<uint8_t> block(sizeof(OsLogPalette) + 4 * size_t(count));
        auto* log = reinterpret_cast<OsLogPalette*>(block.data());
        log->palVersion = 0x300;
        log->palNumEntries = uint16_t(count);
        for (int i = 0; i < count; ++i)
            log->palPalEntry[i] = OsPaletteEntry{colors_[i].rgbRed, colors_[i].rgbGreen, colors_[i].rgbBlue, 0};
        palette_ = OsCreatePalette(log);
    }
    return palette_;
}

void TBitmap::LoadFromStream(TStream&) { throw EInvalidGraphicOperation(u"Bitmap streams are not supported"); }

void TBitmap::SaveToStream(TStream&) { throw EInvalidGraphicOperation(u"Bitmap streams are not supported"); }
