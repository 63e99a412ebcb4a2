// Golden images: 32-bit premultiplied BGRA pixels kept as RGBA PNG files in
// tests/golden/ (bytes as they are, not unpremultiplied, so a comparison is
// exact). VELTO_UPDATE_GOLDEN=1 rewrites the files instead of comparing;
// a changed golden is judged by eye before it is committed.
//
// Threads: the test's thread; reads and writes files under tests/golden/.
#pragma once

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velto::test {

inline std::string GoldenPath(const std::string& name) {
    return std::string(VELTO_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

inline bool WriteGoldenPng(const std::string& path, const std::vector<uint32_t>& bgra, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = bgra[size_t(y) * w + x];
            row[x * 4 + 0] = uint8_t(p >> 16);
            row[x * 4 + 1] = uint8_t(p >> 8);
            row[x * 4 + 2] = uint8_t(p);
            row[x * 4 + 3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

inline bool ReadGoldenPng(const std::string& path, std::vector<uint32_t>* bgra, int* w, int* h) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return false;
    *w = int(image.width);
    *h = int(image.height);
    bgra->resize(size_t(*w) * *h);
    for (size_t i = 0; i < bgra->size(); ++i)
        (*bgra)[i] = uint32_t(rgba[i * 4 + 2]) | uint32_t(rgba[i * 4 + 1]) << 8 | uint32_t(rgba[i * 4]) << 16 |
                     uint32_t(rgba[i * 4 + 3]) << 24;
    return true;
}

// Compares against the golden file, or writes it in update mode.
// Returns an empty string on a match, else what differs.
inline std::string MatchGolden(const std::string& name, const std::vector<uint32_t>& bgra, int w, int h) {
    const std::string path = GoldenPath(name);
    if (const char* u = std::getenv("VELTO_UPDATE_GOLDEN"); u && *u == '1')
        return WriteGoldenPng(path, bgra, w, h) ? "" : "cannot write " + path;
    std::vector<uint32_t> want;
    int gw = 0, gh = 0;
    if (!ReadGoldenPng(path, &want, &gw, &gh)) return "cannot read " + path;
    if (gw != w || gh != h) return "size differs from " + path;
    for (int i = 0; i < w * h; ++i)
        if (want[i] != bgra[i]) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s: first difference at (%d, %d): %08X, golden %08X", name.c_str(), i % w,
                          i / w, bgra[i], want[i]);
            return buf;
        }
    return "";
}

} // namespace velto::test
