// Pixel formats and the shared storage behind surfaces.
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/exceptions.h"
#include "gfx/dib.h"
#include "gfx/palette_manager.h"
#include "gfx/rle.h"

namespace {

int LowBit(uint32_t mask) {
    int n = 0;
    while (!((mask >> n) & 1)) ++n;
    return n;
}

int RunLength(uint32_t mask, int from) {
    int n = 0;
    while (from + n < 32 && ((mask >> (from + n)) & 1)) ++n;
    return n;
}

int64_t StrideOf(int64_t width, int64_t bitCount) { return ((width * bitCount + 31) / 32) * 4; }

} // namespace

TPixelFormat TPixelFormat::FromWidths(int R, int G, int B) {
    TPixelFormat f;
    f.RedMask = ((1u << R) - 1) << (G + B);
    f.GreenMask = ((1u << G) - 1) << B;
    f.BlueMask = (1u << B) - 1;
    f.RedWidth = uint8_t(R);
    f.GreenWidth = uint8_t(G);
    f.BlueWidth = uint8_t(B);
    f.RedShift = int8_t(R + G + B - 8);
    f.GreenShift = int8_t(G + B - 8);
    f.BlueShift = int8_t(B - 8);
    f.RedFill = uint8_t(8 - R);
    f.GreenFill = uint8_t(8 - G);
    f.BlueFill = uint8_t(8 - B);
    return f;
}

bool TPixelFormat::FromMasks(uint32_t R, uint32_t G, uint32_t B, TPixelFormat& Out) {
    if (!R || !G || !B || (R & G) || (R & B) || (G & B)) return false;
    TPixelFormat f;
    uint32_t masks[3] = {R, G, B};
    uint8_t widths[3];
    int8_t shifts[3];
    for (int i = 0; i < 3; ++i) {
        int low = LowBit(masks[i]);
        int width = RunLength(masks[i], low);
        if (width > 16) return false;
        // One run of bits; fields wider than 8 bits keep their top 8.
        if ((uint64_t(masks[i]) >> low) != ((uint64_t(1) << width) - 1)) return false;
        widths[i] = uint8_t(width);
        shifts[i] = int8_t(low + width - 8);
    }
    f.RedMask = R;
    f.GreenMask = G;
    f.BlueMask = B;
    f.RedWidth = widths[0];
    f.GreenWidth = widths[1];
    f.BlueWidth = widths[2];
    f.RedShift = shifts[0];
    f.GreenShift = shifts[1];
    f.BlueShift = shifts[2];
    f.RedFill = uint8_t(widths[0] < 8 ? 8 - widths[0] : 0);
    f.GreenFill = uint8_t(widths[1] < 8 ? 8 - widths[1] : 0);
    f.BlueFill = uint8_t(widths[2] < 8 ? 8 - widths[2] : 0);
    Out = f;
    return true;
}

uint32_t TPixelFormat::ToRGB(uint32_t Packed) const {
    // Shift is where the field's top bit lands relative to an 8-bit value.
    auto channel = [&](uint32_t mask, int shift, int width) {
        if (!width) return 0u;
        uint32_t v = shift >= 0 ? (Packed & mask) >> shift : (Packed & mask) << -shift;
        v &= 0xFF;
        // Narrow fields repeat their bits down to bit 0 (1 bit: 0 or 255).
        uint32_t out = v;
        for (int s = width; s < 8; s += width) out |= v >> s;
        return out & 0xFF;
    };
    return (channel(RedMask, RedShift, RedWidth) << 16) | (channel(GreenMask, GreenShift, GreenWidth) << 8) |
           channel(BlueMask, BlueShift, BlueWidth);
}

uint32_t TPixelFormat::FromRGB(uint32_t RGB) const {
    auto field = [&](uint32_t v, uint32_t mask, int shift) { return (shift >= 0 ? v << shift : v >> -shift) & mask; };
    return field((RGB >> 16) & 0xFF, RedMask, RedShift) | field((RGB >> 8) & 0xFF, GreenMask, GreenShift) |
           field(RGB & 0xFF, BlueMask, BlueShift);
}

TDIBSharedImage::~TDIBSharedImage() { Release(); }

void TDIBSharedImage::Release() {
    if (Bitmap) {
        if (DC) OsSelectObject(DC, OldBitmap);
        OsDeleteObject(Bitmap);
        Bitmap = nullptr;
        OldBitmap = nullptr;
    } else {
        std::free(PixelData);
    }
    PixelData = nullptr;
    if (Palette) PaletteManager().Release(Palette);
    if (DC) OsDeleteDC(DC);
    DC = nullptr;
    std::free(Header);
    Header = nullptr;
    HeaderSize = 0;
    Size = 0;
    Width = Height = Stride = 0;
    Compressed = false;
}

void TDIBSharedImage::NewImage(int W, int H, bool Compress, bool Memory, const OsRGBQuad* Colors,
                               const TPixelFormat& Fmt, int Bits) {
    Release();
    BitCount = Bits;
    Format = Fmt;
    ColorCount = Bits <= 8 ? 1 << Bits : 0;
    HeaderSize = 40 + (Bits == 16 ? 12 : 0) + 4 * ColorCount;
    Header = static_cast<uint8_t*>(std::calloc(size_t(HeaderSize), 1));
    if (!Header) OutOfMemoryError();
    OsBitmapInfoHeader* h = InfoHeader();
    h->biSize = 40;
    h->biPlanes = 1;
    h->biBitCount = uint16_t(Bits);
    h->biCompression = Bits == 16              ? OS_BI_BITFIELDS
                       : Compress && Bits == 4 ? OS_BI_RLE4
                       : Compress && Bits == 8 ? OS_BI_RLE8
                                               : OS_BI_RGB;
    ColorTablePos = 40;
    if (Bits == 16) {
        uint32_t masks[3] = {Fmt.RedMask, Fmt.GreenMask, Fmt.BlueMask};
        std::memcpy(Header + 40, masks, 12);
        ColorTablePos = 52;
    }
    if (Colors)
        std::memcpy(ColorTable, Colors, sizeof ColorTable);
    else
        std::memset(ColorTable, 0, sizeof ColorTable);
    std::memcpy(Header + ColorTablePos, ColorTable, size_t(4 * ColorCount));
    Compressed = h->biCompression == OS_BI_RLE4 || h->biCompression == OS_BI_RLE8;
    MemoryOnly = Memory || Compressed;

    Width = W;
    Height = H;
    int64_t stride = StrideOf(W, Bits);
    int64_t size = stride * H;
    // Memory images are limited here; a section the platform cannot make
    // fails below with its own error.
    if (stride > INT32_MAX || (MemoryOnly && size > (int64_t(1) << 31))) OutOfMemoryError();
    Stride = int(stride);
    h->biWidth = W;
    h->biHeight = -H;
    if (Compressed) {
        Size = 0; // the reader fills the bytes and their count
        return;
    }
    h->biSizeImage = uint32_t(size);
    if (MemoryOnly) {
        PixelData = static_cast<uint8_t*>(std::malloc(size_t(size)));
        if (!PixelData) OutOfMemoryError();
    } else {
        DC = OsCreateCompatibleDC(nullptr);
        void* bits = nullptr;
        Bitmap = DC ? OsCreateDIBSection(DC, Info(), OS_DIB_RGB_COLORS, &bits) : nullptr;
        if (!Bitmap) throw EOutOfResources(::Format(u"%s cannot be made", {u"DIB"}));
        OldBitmap = OsSelectObject(DC, Bitmap);
        PixelData = static_cast<uint8_t*>(bits);
    }
    Size = size;
}

void TDIBSharedImage::SetColorTable(const OsRGBQuad* Colors) {
    std::memcpy(ColorTable, Colors, sizeof ColorTable);
    if (Header) std::memcpy(Header + ColorTablePos, ColorTable, size_t(4 * ColorCount));
    if (DC && ColorCount) OsSetDIBColorTable(DC, 0, uint32_t(ColorCount), ColorTable);
    PaletteChanged = true;
}

TDIBSharedImage* TDIBSharedImage::Duplicate(bool Memory) const {
    auto copy = std::make_unique<TDIBSharedImage>();
    if (Size == 0 || !PixelData) {
        copy->MemoryOnly = Memory; // empty: no pixels, 8-8-8
        return copy.release();
    }
    copy->NewImage(Width, Height, false, Memory, ColorTable, Format, BitCount);
    if (Compressed) {
        std::memset(copy->PixelData, 0, size_t(copy->Size));
        DecompressRLE(PixelData, size_t(Size), BitCount, copy->PixelData, copy->Stride, Width, Height);
    } else {
        std::memcpy(copy->PixelData, PixelData, size_t(Size));
    }
    return copy.release();
}
