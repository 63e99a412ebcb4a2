// Helpers for surface tests: reading pixels of any bit count without the
// code under test, files of the conformance data, streams over bytes.
//
// Threads: the test's thread; the helpers allocate freely.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/stream.h"
#include "gfx/dib.h"

namespace velto::test {

inline std::string TestData(const std::string& relative) { return std::string(VELTO_TESTDATA_DIR) + "/" + relative; }

// The conformance images are optional: a checkout or copy without them
// skips only the tests that read them.
inline bool HaveTestData() { return std::ifstream(TestData("README.md")).good(); }

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A memory stream holding bytes, positioned at the start.
struct ByteStream : TMemoryStream {
    explicit ByteStream(const std::vector<uint8_t>& bytes) {
        if (!bytes.empty()) Write(bytes.data(), int64_t(bytes.size()));
        SetPosition(0);
    }
};

// Channel value v of width bits scaled to 8 bits, rounded.
inline uint32_t Scale8(uint32_t v, int width) {
    uint32_t max = (1u << width) - 1;
    return (v * 255 + max / 2) / max;
}

// Pixel (x, y) (bitmap coordinates) as 0xAARRGGBB; formats without alpha
// read alpha 255. 16-bit fields are scaled exactly to 8 bits.
inline uint32_t PixelAt(const TDIB& dib, int32_t x, int32_t y) {
    const uint8_t* row = dib.ScanLine(y);
    int bits = dib.BitCount();
    if (bits <= 8) {
        uint32_t index = bits == 8   ? row[x]
                         : bits == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                     : (row[x >> 3] >> (7 - (x & 7))) & 1;
        const OsRGBQuad& q = dib.ColorTable()[index];
        return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    }
    if (bits == 16) {
        uint32_t p = uint32_t(row[2 * x]) | (uint32_t(row[2 * x + 1]) << 8);
        auto field = [&](uint32_t mask) {
            if (!mask) return 0u;
            int low = 0, width = 0;
            while (!((mask >> low) & 1)) ++low;
            while (low + width < 32 && ((mask >> (low + width)) & 1)) ++width;
            return Scale8((p & mask) >> low, width);
        };
        const TPixelFormat& f = dib.Format();
        return 0xFF000000u | (field(f.RedMask) << 16) | (field(f.GreenMask) << 8) | field(f.BlueMask);
    }
    if (bits == 24) {
        const uint8_t* p = row + 3 * x;
        return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    uint32_t p;
    std::memcpy(&p, row + 4 * x, 4);
    return p;
}

inline int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 24; s += 8) {
        int d = int((a >> s) & 255) - int((b >> s) & 255);
        worst = std::max(worst, d < 0 ? -d : d);
    }
    return worst;
}

} // namespace velto::test
