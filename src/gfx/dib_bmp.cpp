// BMP files, the clipboard's DIB format and the form-resource property.
// Files are hostile: every header field is checked before anything is
// allocated, and the new image is installed only when it was read whole.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/exceptions.h"
#include "framework/filer.h"
#include "framework/stream.h"
#include "gfx/dib.h"
#include "gfx/global_memory_stream.h"

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(u"DIB is invalid"); }

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A channel of a 32-bit bit-field pixel brought to 8 bits (top bits of
// wider channels, replicated bits of narrower ones).
struct Channel32 {
    uint32_t mask = 0;
    int low = 0, width = 0;
    explicit Channel32(uint32_t m) : mask(m) {
        if (!m) return;
        while (!((m >> low) & 1)) ++low;
        while (low + width < 32 && ((m >> (low + width)) & 1)) ++width;
    }
    bool Contiguous() const { return mask && (uint64_t(mask) >> low) == (uint64_t(1) << width) - 1; }
    uint32_t Get(uint32_t p) const {
        uint32_t v = (p & mask) >> low;
        if (width >= 8) return v >> (width - 8);
        uint32_t out = 0;
        for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
        return (out >> (((8 + width - 1) / width) * width - 8)) & 0xFF;
    }
};

constexpr int64_t kMaxImageBytes = int64_t(1) << 31;

} // namespace

void TDIB::LoadFromStream(TStream& Stream) {
    uint8_t file[14];
    int64_t start = Stream.Position();
    int64_t got = Stream.Read(file, 14);
    if (got == 0) return;
    if (got < 14 || U16(file) != 0x4D42) Invalid();
    pixelOffset_ = start + int64_t(U32(file + 10));
    try {
        ReadData(Stream);
    } catch (...) {
        pixelOffset_ = -1;
        throw;
    }
    pixelOffset_ = -1;
}

void TDIB::ReadData(TStream& Stream) {
    uint8_t h[40] = {};
    int64_t got = Stream.Read(h, 4);
    if (got == 0) return;
    if (got < 4) Invalid();
    uint32_t headerSize = U32(h);
    if (headerSize != 12 && headerSize != 40) Invalid();
    if (Stream.Read(h + 4, headerSize - 4) != int64_t(headerSize - 4)) Invalid();

    int64_t width, height;
    int bits, planes;
    uint32_t compression = OS_BI_RGB, imageBytes = 0, colorsUsed = 0;
    int entrySize;
    if (headerSize == 12) {
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        bits = U16(h + 10);
        entrySize = 3;
    } else {
        width = int32_t(U32(h + 4));
        height = int32_t(U32(h + 8));
        planes = U16(h + 12);
        bits = U16(h + 14);
        compression = U32(h + 16);
        imageBytes = U32(h + 20);
        colorsUsed = U32(h + 32);
        entrySize = 4;
    }
    // Every field is checked before anything is allocated.
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) Invalid();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();
    bool rle = compression == OS_BI_RLE8 || compression == OS_BI_RLE4;
    if (compression == OS_BI_RLE8 && bits != 8) Invalid();
    if (compression == OS_BI_RLE4 && bits != 4) Invalid();
    if (compression == OS_BI_BITFIELDS && bits != 16 && bits != 32) Invalid();
    if (compression > OS_BI_BITFIELDS) Invalid();
    if (rle && height < 0) Invalid(); // top-down rows cannot be run-length coded
    int64_t rows = height < 0 ? -height : height;
    int64_t stride = ((width * bits + 31) / 32) * 4;
    // Both factors may be near 2^33 and 2^31: the product is checked, not
    // trusted to fit in 64 bits.
    int64_t imageSize = 0;
    if (__builtin_mul_overflow(stride, rows, &imageSize) || imageSize > kMaxImageBytes) Invalid();

    TPixelFormat format = bits == 16 ? TPixelFormat::FromWidths(5, 5, 5) : TPixelFormat();
    uint32_t masks[3] = {0, 0, 0};
    bool convert32 = false;
    if (compression == OS_BI_BITFIELDS) {
        uint8_t m[12];
        Stream.ReadBuffer(m, 12);
        masks[0] = U32(m);
        masks[1] = U32(m + 4);
        masks[2] = U32(m + 8);
        if (bits == 16) {
            if (!TPixelFormat::FromMasks(masks[0], masks[1], masks[2], format)) Invalid();
        } else {
            Channel32 r(masks[0]), g(masks[1]), b(masks[2]);
            if (!r.Contiguous() || !g.Contiguous() || !b.Contiguous()) Invalid();
            if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2])) Invalid();
            convert32 = !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
        }
    }

    int64_t colorCount = colorsUsed;
    if (colorCount == 0 && bits <= 8) colorCount = int64_t(1) << bits;
    colorCount = std::min<int64_t>(colorCount, 256);
    // A palette shorter than its bit count allows ends where the pixels
    // start (when the file header says where that is).
    int64_t tableStart = Stream.Position();
    if (pixelOffset_ > tableStart && colorCount * entrySize > pixelOffset_ - tableStart)
        colorCount = (pixelOffset_ - tableStart) / entrySize;
    if (colorCount * entrySize > Stream.Remaining()) Invalid();
    OsRGBQuad table[256] = {};
    uint8_t raw[256 * 4];
    Stream.ReadBuffer(raw, colorCount * entrySize);
    for (int64_t i = 0; i < colorCount; ++i)
        table[i] = OsRGBQuad{raw[i * entrySize], raw[i * entrySize + 1], raw[i * entrySize + 2], 0};

    // The pixel data starts where the file header says, when it says.
    int64_t here = Stream.Position();
    if (pixelOffset_ > here) {
        if (pixelOffset_ > Stream.Size()) Invalid();
        Stream.SetPosition(pixelOffset_);
    }
    int64_t available = Stream.Remaining();

    auto image = std::make_unique<TDIBSharedImage>();
    if (rle) {
        int64_t bytes = imageBytes ? std::min<int64_t>(imageBytes, available) : available;
        if (bytes <= 0) Invalid();
        // Decoding later must not turn a few bytes into gigabytes.
        if (stride * rows > bytes * 1024 + (int64_t(1) << 20)) Invalid();
        image->NewImage(int(width), int(rows), true, true, table, format, bits);
        image->PixelData = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
        if (!image->PixelData) OutOfMemoryError();
        Stream.ReadBuffer(image->PixelData, bytes);
        image->Size = bytes;
        image->InfoHeader()->biSizeImage = uint32_t(bytes);
    } else {
        if (stride * rows > available) Invalid();
        image->NewImage(int(width), int(rows), false, image_->MemoryOnly, table, format, bits);
        uint8_t* pixels = image->PixelData;
        auto* memory = dynamic_cast<TCustomMemoryStream*>(&Stream);
        if (height < 0) {
            Stream.ReadBuffer(pixels, stride * rows);
        } else if (memory) {
            // Bottom-up rows straight from memory, filling the image top
            // down (new pages are touched in order).
            const uint8_t* file = static_cast<const uint8_t*>(memory->Memory()) + memory->Position();
            for (int64_t r = 0; r < rows; ++r)
                std::memcpy(pixels + r * stride, file + (rows - 1 - r) * stride, size_t(stride));
            memory->Seek(stride * rows, TSeekOrigin::soCurrent);
        } else {
            for (int64_t r = rows - 1; r >= 0; --r) Stream.ReadBuffer(pixels + r * stride, stride);
        }
        if (convert32) {
            Channel32 r(masks[0]), g(masks[1]), b(masks[2]);
            for (int64_t y = 0; y < rows; ++y) {
                auto* p = reinterpret_cast<uint32_t*>(pixels + y * stride);
                for (int64_t x = 0; x < width; ++x)
                    p[x] = 0xFF000000u | (r.Get(p[x]) << 16) | (g.Get(p[x]) << 8) | b.Get(p[x]);
            }
        }
    }
    image->RefCount = 1;
    SetImage(image.release());
    Changed();
}

void TDIB::WriteData(TStream& Stream) {
    if (GetEmpty()) return;
    // Run-length data is written as pixels (the header written says so).
    if (IsCompressed()) MakeUnique(true);
    OsGdiFlush();
    Stream.WriteBuffer(image_->Header, image_->HeaderSize);
    Stream.WriteBuffer(image_->PixelData, image_->Size);
}

void TDIB::SaveToStream(TStream& Stream) {
    if (GetEmpty()) return;
    if (IsCompressed()) MakeUnique(true);
    uint8_t file[14] = {'B', 'M'};
    uint32_t size = uint32_t(14 + image_->HeaderSize + image_->Size);
    uint32_t offset = uint32_t(14 + image_->HeaderSize);
    std::memcpy(file + 2, &size, 4);
    std::memcpy(file + 10, &offset, 4);
    Stream.WriteBuffer(file, 14);
    WriteData(Stream);
}

void TDIB::SaveToClipboardFormat(uint32_t& Format, OsHGLOBAL& Data, OsHPALETTE& Palette) {
    Format = OS_CF_DIB;
    Palette = nullptr;
    Data = nullptr;
    if (IsCompressed()) MakeUnique(true);
    size_t bytes = size_t(GetEmpty() ? 0 : image_->HeaderSize + image_->Size);
    OsHGLOBAL block = OsGlobalAlloc(OS_GMEM_MOVEABLE | OS_GMEM_ZEROINIT, bytes);
    if (!block) OutOfMemoryError();
    if (bytes) {
        auto* p = static_cast<uint8_t*>(OsGlobalLock(block));
        OsGdiFlush();
        std::memcpy(p, image_->Header, size_t(image_->HeaderSize));
        std::memcpy(p + image_->HeaderSize, image_->PixelData, size_t(image_->Size));
        OsGlobalUnlock(block);
    }
    Data = block;
}

void TDIB::LoadFromClipboardFormat(uint32_t Format, OsHGLOBAL Data, OsHPALETTE Palette) {
    TGlobalMemoryStream stream(Data);
    ReadData(stream);
}

void TDIB::DefineProperties(TFiler& Filer) {
    Filer.DefineBinaryProperty(
        u"DIB", [this](TStream& Stream) { LoadFromStream(Stream); }, nullptr, false);
}
