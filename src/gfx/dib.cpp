// Surface storage, origin, clip, canvas and the unit's process-wide state.
#include "gfx/dib.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/canvas.h"
#include "framework/exceptions.h"
#include "gfx/dibmp.h"
#include "gfx/palette_manager.h"
#include "gfx/scratch_pool.h"

namespace {
TDIBSharedImage* g_empty = nullptr;
} // namespace

TDIBSharedImage* EmptyDIBImage() {
    if (!g_empty) {
        g_empty = new TDIBSharedImage();
        g_empty->RefCount = 1; // the unit's own reference keeps it alive
    }
    return g_empty;
}

void InitDIBUnit() { RegisterDIBGraphicClass(); }

void FinalizeDIBUnit() {
    UnregisterDIBGraphicClass();
    FreeScratchPool();
    // A surface that outlives the unit still points at the empty image:
    // keep it then rather than leave that surface a dangling reference.
    if (g_empty && g_empty->RefCount <= 1) {
        delete g_empty;
        g_empty = nullptr;
    }
    FreePaletteManager();
}

// --- Construction -----------------------------------------------------------

TDIB::TDIB() : image_(EmptyDIBImage()) {
    ++image_->RefCount;
    RefreshFromImage();
}

TDIB::TDIB(int32_t Width, int32_t Height, int32_t BitCount, bool MemoryOnly) : TDIB() {
    NewStorage(std::max(Width, 1), std::max(Height, 1), BitCount, MemoryOnly, nullptr,
               BitCount == 16 ? TPixelFormat::FromWidths(5, 5, 5) : TPixelFormat());
}

TDIB::TDIB(const TDIB& Source, bool CopyPixels) : TDIB() {
    if (Source.width_ <= 0 || Source.height_ <= 0 || !Source.ScanLine(0)) return;
    if (Source.IsCompressed()) {
        // Sharing then making unique decompresses without touching Source.
        ++Source.image_->RefCount;
        SetImage(Source.image_);
        MakeUnique(Source.IsMemoryOnly());
        if (!CopyPixels && image_->PixelData) std::memset(image_->PixelData, 0, size_t(image_->Size));
        return;
    }
    NewStorage(Source.width_, Source.height_, Source.bitCount_, Source.IsMemoryOnly(), Source.ColorTable(),
               Source.format_);
    if (CopyPixels && image_->PixelData) {
        OsGdiFlush();
        for (int32_t y = 0; y < height_; ++y)
            std::memcpy(ScanLine(y), Source.ScanLine(y), size_t(std::min(stride_, std::abs(Source.stride_))));
    }
}

std::unique_ptr<TDIB> TDIB::CreateOnBuffer(void* Buffer, int32_t Width, int32_t Height, int32_t Stride,
                                           int32_t BitCount) {
    auto dib = std::make_unique<TDIB>();
    dib->external_ = true;
    dib->externalBuffer_ = static_cast<uint8_t*>(Buffer);
    dib->width_ = std::max(Width, 0);
    dib->height_ = std::max(Height, 0);
    dib->stride_ = Stride;
    dib->bitCount_ = BitCount;
    dib->bytesPerPixel_ = BitCount / 8;
    dib->premultiplied_ = false;
    dib->UpdateOrigin();
    dib->ResetClip();
    return dib;
}

TDIB::~TDIB() {
    renderer_.reset();
    if (canvas_) canvas_->SetHandle(nullptr);
    canvas_.reset();
    if (image_ && --image_->RefCount == 0 && image_ != g_empty) delete image_;
}

// --- Storage ----------------------------------------------------------------

void TDIB::SetImage(TDIBSharedImage* Image) {
    if (canvas_) canvas_->SetHandle(nullptr);
    TDIBSharedImage* old = image_;
    image_ = Image;
    if (old && --old->RefCount == 0 && old != g_empty) delete old;
    external_ = false;
    externalBuffer_ = nullptr;
    RefreshFromImage();
}

void TDIB::RefreshFromImage() {
    bitCount_ = image_->BitCount;
    bytesPerPixel_ = bitCount_ / 8;
    stride_ = image_->Stride;
    width_ = image_->Width;
    height_ = image_->Height;
    format_ = image_->Format;
    UpdateOrigin();
    ResetClip();
    if (renderer_ && image_->PixelData && !image_->Compressed)
        renderer_->Attach(image_->PixelData, width_, height_, stride_);
    if (canvas_) canvas_->SetHandle(image_->DC);
    if (PixelModeHook) PixelModeHook(*this);
}

void TDIB::NewStorage(int32_t W, int32_t H, int32_t Bits, bool MemoryOnly, const OsRGBQuad* Colors,
                      const TPixelFormat& Fmt, bool Compressed) {
    auto image = std::make_unique<TDIBSharedImage>();
    image->NewImage(W, H, Compressed, MemoryOnly, Colors, Fmt, Bits);
    image->RefCount = 1;
    SetImage(image.release());
}

void TDIB::SetSize(int32_t W, int32_t H, int32_t Bits) {
    TPixelFormat fmt = format_;
    if (Bits == 16 && fmt.RedWidth == 8 && fmt.GreenWidth == 8 && fmt.BlueWidth == 8)
        fmt = TPixelFormat::FromWidths(5, 5, 5);
    if (!external_ && W == width_ && H == height_ && Bits == bitCount_ && fmt.SameMasks(image_->Format) && !GetEmpty())
        return;
    if (W <= 0 || H <= 0) {
        Clear();
        return;
    }
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
        throw EInvalidGraphic(u"DIB is invalid");
    NewStorage(W, H, Bits, image_->MemoryOnly, image_->ColorTable, fmt);
    Changed();
}

void TDIB::SetWidth(int32_t Value) {
    if (Value <= 0)
        Clear();
    else if (GetEmpty())
        SetSize(Value, std::max(height_, 1), 8);
    else
        SetSize(Value, height_, bitCount_);
}

void TDIB::SetHeight(int32_t Value) {
    if (Value <= 0)
        Clear();
    else if (GetEmpty())
        SetSize(std::max(width_, 1), Value, 8);
    else
        SetSize(width_, Value, bitCount_);
}

void TDIB::SetBitCount(int32_t Value) {
    if (Value <= 0)
        Clear();
    else if (GetEmpty())
        SetSize(std::max(width_, 1), std::max(height_, 1), Value);
    else if (Value != bitCount_)
        ConvertBitCount(Value);
}

void TDIB::Clear() {
    TDIBSharedImage* empty = EmptyDIBImage();
    ++empty->RefCount;
    SetImage(empty);
    Changed();
}

void TDIB::MakeUnique(bool KeepMemoryOnly) {
    if (external_ || (GetEmpty() && !image_->Compressed)) return;
    bool memory = KeepMemoryOnly && image_->MemoryOnly;
    if (image_->RefCount > 1 || image_->Compressed || image_->MemoryOnly != memory) {
        TDIBSharedImage* copy = image_->Duplicate(memory);
        copy->RefCount = 1;
        SetImage(copy);
    }
}

void TDIB::MakeGDI() {
    if (external_ || GetEmpty() || !image_->MemoryOnly) return;
    TDIBSharedImage* copy = image_->Duplicate(false);
    copy->RefCount = 1;
    SetImage(copy);
}

void TDIB::MakeMemoryOnly() {
    if (external_ || GetEmpty() || image_->MemoryOnly) return;
    TDIBSharedImage* copy = image_->Duplicate(true);
    copy->RefCount = 1;
    SetImage(copy);
}

void TDIB::SetPixelFormat(const TPixelFormat& Fmt) {
    if (Fmt.SameMasks(format_)) return;
    format_ = Fmt;
    if (GetEmpty()) return;
    NewStorage(width_, height_, bitCount_, image_->MemoryOnly, image_->ColorTable, Fmt);
    Changed();
}

void TDIB::SetColorTable(const OsRGBQuad* Colors, int Count) {
    OsRGBQuad table[256] = {};
    std::memcpy(table, Colors, size_t(4 * std::clamp(Count, 0, 256)));
    if (GetEmpty()) return; // nothing holds a table yet
    MakeUnique(true);
    image_->SetColorTable(table);
    Changed();
}

void TDIB::DecompressForAccess() const {
    // Run-length bytes are never handed out as pixels. The clip stays: the
    // picture did not change, only its encoding.
    auto* self = const_cast<TDIB*>(this);
    TRect clip = clip_;
    self->MakeUnique(true);
    self->clip_ = clip;
}

uint8_t* TDIB::ScanLine(int32_t Y) const {
    if (image_->Compressed) DecompressForAccess();
    if (!image_->MemoryOnly) OsGdiFlush();
    uint8_t* base = external_ ? externalBuffer_ : image_->PixelData;
    if (!base) return nullptr;
    return base + intptr_t(Y) * stride_;
}

uint8_t* TDIB::PixelData() const {
    if (image_->Compressed) DecompressForAccess();
    if (!image_->MemoryOnly) OsGdiFlush();
    return origin_;
}

void TDIB::UpdateOrigin() {
    uint8_t* base = external_ ? externalBuffer_ : image_->PixelData;
    origin_ = base ? base + intptr_t(originY_) * stride_ + intptr_t(originX_) * bytesPerPixel_ : nullptr;
}

void TDIB::ResetForScratch() {
    renderer_.reset();
    originX_ = originY_ = 0;
    UpdateOrigin();
    ResetClip();
    PixelMode = 0;
    PixelChannel = 0;
    DitherX = DitherY = 0;
    if (PixelModeHook) PixelModeHook(*this);
}

void TDIB::NewScratchStorage(int32_t W, int32_t H, bool MemoryOnly) {
    NewStorage(W, H, 32, MemoryOnly, nullptr, TPixelFormat());
}

// --- Origin and clip --------------------------------------------------------

void TDIB::MoveOrigin(int32_t DX, int32_t DY, uint32_t Flags) {
    originX_ += DX;
    originY_ += DY;
    clip_.Left -= DX;
    clip_.Right -= DX;
    clip_.Top -= DY;
    clip_.Bottom -= DY;
    UpdateOrigin();
    if ((Flags & 1) && renderer_) renderer_->SetOrigin(originX_, originY_);
}

void TDIB::SetClipRect(const TRect& R, uint32_t Flags) {
    // The clip never reaches outside the bitmap.
    IntersectRect(clip_, R, TRect{-originX_, -originY_, width_ - originX_, height_ - originY_});
    if ((Flags & 1) && renderer_)
        renderer_->SetClipBox(
            TRect{clip_.Left + originX_, clip_.Top + originY_, clip_.Right + originX_, clip_.Bottom + originY_});
}

void TDIB::MarkScratchFree() { clip_ = TRect{INT32_MAX, 0, INT32_MAX, 0}; }

bool TDIB::IntersectClip(const TRect& R, uint32_t Flags) {
    TRect out;
    IntersectRect(out, R, clip_);
    SetClipRect(out, Flags);
    return !ClipIsEmpty();
}

bool TDIB::RectVisible(const TRect& R) const {
    TRect out;
    return IntersectRect(out, R, clip_);
}

bool TDIB::ClipToClipRect(TRect& R) const { return IntersectRect(R, R, clip_); }

void TDIB::ResetClip() { clip_ = TRect{-originX_, -originY_, width_ - originX_, height_ - originY_}; }

// --- Canvas and renderer --------------------------------------------------

namespace {
// A canvas whose surface went back to memory storage asks it for a
// section again before drawing.
class TDIBCanvas : public TCanvas {
public:
    explicit TDIBCanvas(TDIB& Owner) : owner_(Owner) {}

protected:
    void CreateHandle() override {
        owner_.MakeGDI();
        SetHandle(owner_.DC());
    }

private:
    TDIB& owner_;
};
} // namespace

TCanvas& TDIB::Canvas() {
    if (!canvas_) {
        MakeGDI();
        canvas_ = std::make_unique<TDIBCanvas>(*this);
        canvas_->OnChanging = [this](TObject*) { MakeUnique(false); };
        canvas_->SetHandle(image_->DC);
    }
    return *canvas_;
}

void TDIB::SetRendererLink(std::unique_ptr<TDIBRendererLink> Link) {
    renderer_.reset();
    if (!Link) return;
    MakeUnique(true);
    renderer_ = std::move(Link);
    uint8_t* base = external_ ? externalBuffer_ : image_->PixelData;
    if (base) renderer_->Attach(base, width_, height_, stride_);
    renderer_->SetClipBox(
        TRect{clip_.Left + originX_, clip_.Top + originY_, clip_.Right + originX_, clip_.Bottom + originY_});
    renderer_->SetOrigin(originX_, originY_);
}

// --- Palette ----------------------------------------------------------------

OsHPALETTE TDIB::GetPalette() {
    if (image_->ColorCount == 0 || GetEmpty()) return nullptr;
    if (image_->Palette && image_->PaletteChanged) PaletteManager().Release(image_->Palette);
    if (!image_->Palette) image_->Palette = PaletteManager().Acquire(image_->ColorTable, image_->ColorCount);
    image_->PaletteChanged = false;
    return image_->Palette;
}

void TDIB::SetPalette(OsHPALETTE Value) {
    if (!Value) return;
    OsPaletteEntry entries[256] = {};
    uint32_t n = OsGetPaletteEntries(Value, 0, 256, entries);
    OsDeleteObject(Value);
    OsRGBQuad table[256] = {};
    for (uint32_t i = 0; i < n; ++i) table[i] = OsRGBQuad{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    SetColorTable(table, 256);
}
