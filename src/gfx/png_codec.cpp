// libpng reports errors by longjmp: everything it may jump over is plain
// data owned by a struct that outlives the jump.
#include "gfx/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size, pos;
    char message[128];
};

void ReadCallback(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (count > r->size - r->pos) png_error(png, "Read beyond end of file");
    std::memcpy(out, r->data + r->pos, count);
    r->pos += count;
}

void ErrorCallback(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

// Deflate expands at most 1032:1; a header that claims more than the file
// can carry is refused before anything is allocated.
bool Plausible(uint64_t rowBytes, uint64_t height, size_t fileSize) {
    uint64_t raw = (rowBytes + 1) * height;
    return raw <= uint64_t(fileSize) * 1032 + 4096 && raw <= (uint64_t(1) << 31);
}

struct Decode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
};

} // namespace

namespace {
// Rows into Image.Pixels, for callers without a target of their own.
struct VectorTarget : TPngTarget {
    std::vector<uint8_t>& pixels;
    explicit VectorTarget(std::vector<uint8_t>& p) : pixels(p) {}
    uint8_t* Allocate(int32_t w, int32_t h, int32_t c, int32_t& stride) noexcept override {
        try {
            pixels.assign(size_t(w) * size_t(h) * size_t(c), 0);
        } catch (...) { return nullptr; }
        stride = w * c;
        return pixels.data();
    }
};
} // namespace

bool DecodePng(const uint8_t* Data, size_t Size, TPngImage& Image, std::string& Error, TPngTarget* Target) {
    VectorTarget own(Image.Pixels);
    TPngTarget* target = Target ? Target : &own;
    Reader reader{Data, Size, 0, "PNG is invalid"};
    if (Size < 8 || png_sig_cmp(Data, 0, 8) != 0) {
        Error = "Not a PNG file";
        return false;
    }
    Decode d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, ErrorCallback, WarningCallback);
    if (!d.png) {
        Error = "Out of memory";
        return false;
    }
    d.info = png_create_info_struct(d.png);
    volatile int32_t width = 0, height = 0, channels = 0;
    volatile uint32_t ppm = 0;
    if (!d.info || setjmp(png_jmpbuf(d.png))) {
        png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
        std::free(d.rows);
        Error = reader.message;
        return false;
    }
    png_set_read_fn(d.png, &reader, ReadCallback);
    png_set_user_limits(d.png, 1u << 20, 1u << 20);
    png_read_info(d.png, d.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    bool rgba8 = depth == 8 && type == PNG_COLOR_TYPE_RGB_ALPHA;
    if (depth == 16) png_set_strip_16(d.png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d.png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d.png);
    if (!rgba8) {
        png_color_16p background = nullptr;
        bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.png, d.info, PNG_INFO_tRNS);
        if (alpha && png_get_bKGD(d.png, d.info, &background)) {
            if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(d.png);
            png_set_background(d.png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        } else if (alpha) {
            // tRNS expands to an alpha channel with the palette or grey.
            png_set_strip_alpha(d.png);
        }
    }
    png_set_bgr(d.png);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    channels = png_get_channels(d.png, d.info);
    size_t rowBytes = png_get_rowbytes(d.png, d.info);
    if ((channels != 3 && channels != 4) || (channels == 4) != rgba8 || rowBytes != size_t(w) * size_t(channels))
        png_error(d.png, "Unsupported PNG layout");
    int fileChannels = type == PNG_COLOR_TYPE_GRAY_ALPHA  ? 2
                       : type == PNG_COLOR_TYPE_RGB       ? 3
                       : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                          : 1;
    uint64_t rawRow = (uint64_t(w) * uint64_t(depth) * uint64_t(fileChannels) + 7) / 8;
    if (!Plausible(rawRow, h, Size) || uint64_t(rowBytes) * h > (uint64_t(1) << 31))
        png_error(d.png, "PNG is too large for its file");
    width = int32_t(w);
    height = int32_t(h);
    int32_t stride = 0;
    d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    uint8_t* first = d.rows ? target->Allocate(width, height, channels, stride) : nullptr;
    if (!first) png_error(d.png, "Out of memory");
    for (png_uint_32 y = 0; y < h; ++y) d.rows[y] = first + intptr_t(y) * stride;
    png_read_image(d.png, d.rows);
    png_read_end(d.png, nullptr);
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(d.png, d.info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) ppm = xppm;
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    std::free(d.rows);

    Image.Width = width;
    Image.Height = height;
    Image.Channels = channels;
    Image.PixelsPerMetre = ppm;
    return true;
}

namespace {

struct Writer {
    uint8_t* data = nullptr;
    size_t size = 0, capacity = 0;
    char message[128] = "PNG cannot be written";
};

void WriteCallback(png_structp png, png_bytep in, png_size_t count) {
    auto* w = static_cast<Writer*>(png_get_io_ptr(png));
    if (w->size + count > w->capacity) {
        size_t want = std::max(w->capacity * 2, w->size + count + 4096);
        auto* grown = static_cast<uint8_t*>(std::realloc(w->data, want));
        if (!grown) png_error(png, "Out of memory");
        w->data = grown;
        w->capacity = want;
    }
    std::memcpy(w->data + w->size, in, count);
    w->size += count;
}

void FlushCallback(png_structp) {}

void WriteErrorCallback(png_structp png, png_const_charp message) {
    auto* w = static_cast<Writer*>(png_get_error_ptr(png));
    std::snprintf(w->message, sizeof w->message, "%s", message);
    png_longjmp(png, 1);
}

} // namespace

bool EncodePng(const uint8_t* Rows, int32_t Stride, int32_t Width, int32_t Height, uint32_t PixelsPerMetre, int Level,
               std::vector<uint8_t>& Out, std::string& Error) {
    if (!Rows || Width <= 0 || Height <= 0) {
        Error = "Nothing to write";
        return false;
    }
    Writer writer;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, WriteErrorCallback, WarningCallback);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::free(writer.data);
        Error = writer.message;
        return false;
    }
    png_set_write_fn(png, &writer, WriteCallback, FlushCallback);
    png_set_IHDR(png, info, png_uint_32(Width), png_uint_32(Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, PixelsPerMetre, PixelsPerMetre, PNG_RESOLUTION_METER);
    if (Level >= 0) png_set_compression_level(png, Level);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < Height; ++y) png_write_row(png, const_cast<png_bytep>(Rows + intptr_t(y) * Stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    Out.assign(writer.data, writer.data + writer.size);
    std::free(writer.data);
    return true;
}
