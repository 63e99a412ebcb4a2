// Loading and saving surfaces against the plain work underneath: libpng's
// own decoder and encoder on the same bytes, and allocate-plus-copy of the
// pixel bytes for BMP files.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/stream.h"
#include "gfx/dib.h"

namespace {

struct Size {
    const char* Name;
    int Width, Height;
};
constexpr Size kSmall{"170x55", 170, 55};
constexpr Size kLarge{"1080p", 1920, 1080};

// A surface of smooth content with random alpha noise (compresses like a UI
// picture, not like noise).
std::unique_ptr<TDIB> MakeSurface(Size s, int bits) {
    auto surface = std::make_unique<TDIB>(s.Width, s.Height, bits);
    TDIB& dib = *surface;
    std::mt19937 rng(7);
    for (int y = 0; y < s.Height; ++y) {
        uint8_t* row = dib.ScanLine(y);
        for (int x = 0; x < s.Width; ++x) {
            uint8_t a = uint8_t(200 + rng() % 56);
            uint8_t px[4] = {uint8_t(x * a / 255 / 8), uint8_t(y * a / 255 / 4), uint8_t((x + y) * a / 255 / 16), a};
            std::memcpy(row + x * (bits / 8), px, size_t(bits / 8));
        }
    }
    return surface;
}

struct Bytes : TCustomMemoryStream {
    explicit Bytes(const std::vector<uint8_t>& b) { SetPointer(const_cast<uint8_t*>(b.data()), int64_t(b.size())); }
};

std::vector<uint8_t> Contents(TMemoryStream& m) {
    auto* p = static_cast<const uint8_t*>(m.Memory());
    return std::vector<uint8_t>(p, p + m.Size());
}

// An 8-bit RGBA PNG of the surface (through libpng, straight alpha).
std::vector<uint8_t> RgbaPng(Size s) {
    auto surface = MakeSurface(s, 32);
    TDIB& dib = *surface;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(s.Width);
    image.height = png_uint_32(s.Height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, dib.ScanLine(0), dib.Stride(), nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, dib.ScanLine(0), dib.Stride(), nullptr);
    out.resize(size);
    return out;
}

void PngLoadOurs(benchmark::State& st, Size s) {
    std::vector<uint8_t> file = RgbaPng(s);
    for (auto _ : st) {
        Bytes in(file);
        TDIB dib;
        dib.LoadFromPNG(in);
        benchmark::DoNotOptimize(dib.ScanLine(0));
    }
}
void PngLoadPeer(benchmark::State& st, Size s) {
    std::vector<uint8_t> file = RgbaPng(s);
    for (auto _ : st) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_BGRA;
        auto* pixels = static_cast<uint8_t*>(std::malloc(PNG_IMAGE_SIZE(image)));
        png_image_finish_read(&image, nullptr, pixels, 0, nullptr);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

void PngSaveOurs(benchmark::State& st, Size s) {
    auto surface = MakeSurface(s, 24);
    TDIB& dib = *surface;
    for (auto _ : st) {
        TMemoryStream out;
        dib.SaveToPNG(out);
        benchmark::DoNotOptimize(out.Memory());
    }
}
void PngSavePeer(benchmark::State& st, Size s) {
    auto surface = MakeSurface(s, 24);
    TDIB& dib = *surface;
    std::vector<uint8_t> out(size_t(s.Width) * s.Height * 4 + 4096);
    for (auto _ : st) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(s.Width);
        image.height = png_uint_32(s.Height);
        image.format = PNG_FORMAT_BGR;
        png_alloc_size_t size = out.size();
        png_image_write_to_memory(&image, out.data(), &size, 0, dib.ScanLine(0), dib.Stride(), nullptr);
        benchmark::DoNotOptimize(size);
    }
}

std::vector<uint8_t> Bmp(Size s, int bits) {
    auto surface = MakeSurface(s, bits);
    TDIB& dib = *surface;
    TMemoryStream out;
    dib.SaveToStream(out);
    return Contents(out);
}

void BmpLoadOurs(benchmark::State& st, Size s) {
    std::vector<uint8_t> file = Bmp(s, 32);
    for (auto _ : st) {
        Bytes in(file);
        TDIB dib;
        dib.LoadFromStream(in);
        benchmark::DoNotOptimize(dib.ScanLine(0));
    }
}
void BmpLoadPeer(benchmark::State& st, Size s) {
    std::vector<uint8_t> file = Bmp(s, 32);
    uint32_t offset;
    std::memcpy(&offset, file.data() + 10, 4);
    for (auto _ : st) {
        size_t n = file.size() - offset;
        auto* pixels = static_cast<uint8_t*>(std::malloc(n));
        std::memcpy(pixels, file.data() + offset, n);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

#define PAIR(name, peer, ours, theirs)                                                                                 \
    BENCHMARK_CAPTURE(ours, s, kSmall)->Name(std::string(name "-170x55-vs-" peer "/ours"));                            \
    BENCHMARK_CAPTURE(theirs, s, kSmall)->Name(std::string(name "-170x55-vs-" peer "/peer"));                          \
    BENCHMARK_CAPTURE(ours, l, kLarge)->Name(std::string(name "-1080p-vs-" peer "/ours"));                             \
    BENCHMARK_CAPTURE(theirs, l, kLarge)->Name(std::string(name "-1080p-vs-" peer "/peer"))

PAIR("PngLoadRGBA", "libpng", PngLoadOurs, PngLoadPeer);
PAIR("PngSaveRGB", "libpng", PngSaveOurs, PngSavePeer);
PAIR("BmpLoad32", "memcpy", BmpLoadOurs, BmpLoadPeer);

} // namespace

BENCHMARK_MAIN();
