// Loading and saving by file name; the PNG and TGA formats. A failed load
// leaves the surface as it was: the new image is installed only at the end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/exceptions.h"
#include "framework/picture.h"
#include "framework/stream.h"
#include "gfx/dib.h"
#include "gfx/pixel_kernels.h"
#include "gfx/png_codec.h"
#include "platform/utf.h"

namespace {

constexpr double kInchesPerMetre = 39.37007874015748;

std::vector<uint8_t> ReadRest(TStream& Stream) {
    int64_t n = Stream.Remaining();
    std::vector<uint8_t> bytes(size_t(n > 0 ? n : 0));
    if (n > 0) Stream.ReadBuffer(bytes.data(), n);
    return bytes;
}

[[noreturn]] void ReadError() { throw EInOutError(u"Read beyond end of file"); }

} // namespace

void TDIB::LoadFromFile(const std::u16string& FileName) {
    std::u16string ext = UpperExtension(FileName);
    if (ext == u".BMP" || ext == u".DIB") {
        // ".dib" files are BMP files: read here, never passed to the picture.
        TFileStream file(FileName, fmOpenRead);
        LoadFromStream(file);
    } else if (ext == u".PNG") {
        TFileStream file(FileName, fmOpenRead);
        LoadFromPNG(file);
        MakeMemoryOnly();
    } else if (ext == u".TGA") {
        TFileStream file(FileName, fmOpenRead);
        LoadFromTGA(file);
    } else {
        TPicture picture;
        picture.LoadFromFile(FileName);
        Assign(picture.Graphic());
        MakeMemoryOnly();
    }
}

void TDIB::SaveToFile(const std::u16string& FileName) {
    if (UpperExtension(FileName) == u".PNG") {
        TMemoryStream memory;
        SaveToPNG(memory, 0);
        TFileStream file(FileName, fmCreate);
        file.WriteBuffer(memory.Memory(), memory.Size());
        return;
    }
    TFileStream file(FileName, fmCreate);
    SaveToStream(file);
}

namespace {
// Decodes straight into new storage of the surface's kind.
struct SurfaceTarget : TPngTarget {
    bool memoryOnly;
    std::unique_ptr<TDIBSharedImage> image;
    explicit SurfaceTarget(bool memory) : memoryOnly(memory) {}
    uint8_t* Allocate(int32_t w, int32_t h, int32_t channels, int32_t& stride) noexcept override {
        try {
            image = std::make_unique<TDIBSharedImage>();
            image->NewImage(w, h, false, memoryOnly, nullptr, TPixelFormat(), channels * 8);
        } catch (...) {
            image.reset();
            return nullptr;
        }
        stride = image->Stride;
        return image->PixelData;
    }
};
} // namespace

void TDIB::LoadFromPNG(TStream& Stream) {
    // Memory streams are decoded where they are; others are read first.
    std::vector<uint8_t> bytes;
    const uint8_t* data;
    size_t size;
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&Stream)) {
        int64_t at = memory->Position(), end = memory->Size();
        data = static_cast<const uint8_t*>(memory->Memory()) + at;
        size = size_t(std::max<int64_t>(end - at, 0));
        memory->SetPosition(end);
    } else {
        bytes = ReadRest(Stream);
        data = bytes.data();
        size = bytes.size();
    }
    TPngImage png;
    std::string error;
    SurfaceTarget target(image_->MemoryOnly);
    if (!DecodePng(data, size, png, error, &target) || !target.image) throw EInvalidGraphic(os::ToUtf16(error));
    TDIBSharedImage* image = target.image.release();
    // Colour type 6 arrives with straight alpha: premultiply it.
    if (png.Channels == 4) gfx::Kernels().Premultiply32(image->PixelData, image->Stride, png.Width, png.Height);
    image->RefCount = 1;
    SetImage(image);
    pixelsPerInch_ = std::max(96, int32_t(std::nearbyint(png.PixelsPerMetre / kInchesPerMetre)));
    Changed();
}

void TDIB::SaveToPNG(TStream& Stream, uint32_t Flags) {
    if (GetEmpty() && !external_) return;
    if (bitCount_ != 24 && bitCount_ != 32)
        throw EInvalidGraphicOperation(u"PNG files are written from 24- and 32-bit surfaces only");
    // Rows of blue, green, red; alpha is not written. 24-bit rows go as
    // they are stored.
    std::vector<uint8_t> rows;
    const uint8_t* first = ScanLine(0);
    int32_t step = stride_;
    if (bitCount_ == 32) {
        rows.resize(size_t(width_) * 3 * size_t(height_));
        for (int32_t y = 0; y < height_; ++y) {
            const uint8_t* s = ScanLine(y);
            uint8_t* d = rows.data() + size_t(y) * size_t(width_) * 3;
            for (int32_t x = 0; x < width_; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
        first = rows.data();
        step = width_ * 3;
    }
    uint32_t ppm = uint32_t(std::nearbyint(std::max(pixelsPerInch_, 96) * kInchesPerMetre));
    std::vector<uint8_t> out;
    std::string error;
    if (!EncodePng(first, step, width_, height_, ppm, (Flags & 1) ? 0 : -1, out, error))
        throw EInvalidGraphicOperation(os::ToUtf16(error));
    Stream.WriteBuffer(out.data(), int64_t(out.size()));
}

void TDIB::LoadFromTGA(TStream& Stream) {
    uint8_t h[18];
    if (Stream.Read(h, 18) != 18) ReadError();
    int idLength = h[0];
    int type = h[2];
    int32_t width = h[12] | (h[13] << 8);
    int32_t height = h[14] | (h[15] << 8);
    int depth = h[16];
    bool topDown = (h[17] & 0x20) != 0;
    bool rightToLeft = (h[17] & 0x10) != 0;
    // Only uncompressed true colour of 15, 16, 24 or 32 bits is read.
    if (type != 2 || (depth != 15 && depth != 16 && depth != 24 && depth != 32))
        throw EInvalidGraphic(u"DIB is invalid");
    int bytesPerPixel = depth <= 16 ? 2 : depth / 8;
    int64_t rowBytes = int64_t(width) * bytesPerPixel;
    // The pixels follow the image ID and, when the file has one, the
    // colour map (true-colour files may carry one they do not use).
    int64_t skip = idLength;
    if (h[1] == 1) skip += int64_t(h[5] | (h[6] << 8)) * ((h[7] + 7) / 8);
    if (Stream.Remaining() < skip) ReadError();
    Stream.Seek(skip, TSeekOrigin::soCurrent);
    if (rowBytes * height > Stream.Remaining()) ReadError();
    if (width == 0 || height == 0) {
        Clear();
        return;
    }
    int bits = depth == 15 ? 16 : depth;
    auto image = std::make_unique<TDIBSharedImage>();
    image->NewImage(width, height, false, image_->MemoryOnly, nullptr,
                    bits == 16 ? TPixelFormat::FromWidths(5, 5, 5) : TPixelFormat(), bits);
    for (int32_t r = 0; r < height; ++r) {
        // The first file row is the bottom row unless the origin is top left.
        int32_t y = topDown ? r : height - 1 - r;
        uint8_t* row = image->PixelData + intptr_t(y) * image->Stride;
        Stream.ReadBuffer(row, rowBytes);
        // The first pixel of a row is its right end when the origin is on the right.
        if (rightToLeft)
            for (int32_t l = 0, r = width - 1; l < r; ++l, --r)
                std::swap_ranges(row + l * bytesPerPixel, row + (l + 1) * bytesPerPixel, row + r * bytesPerPixel);
    }
    if (bits == 16) {
        // The attribute bit is not a colour: the 5-5-5 format ignores it.
        for (int32_t y = 0; y < height; ++y) {
            auto* p = image->PixelData + intptr_t(y) * image->Stride;
            for (int32_t x = 0; x < width; ++x) p[2 * x + 1] &= 0x7F;
        }
    }
    if (bits == 32) gfx::Kernels().Premultiply32(image->PixelData, image->Stride, width, height);
    image->RefCount = 1;
    SetImage(image.release());
    Changed();
}
