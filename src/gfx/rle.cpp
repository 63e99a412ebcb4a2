#include "gfx/rle.h"

namespace {

struct Writer {
    uint8_t* dest;
    int stride, width, height, bits;
    int x = 0, y = 0; // y counts rows from the bottom
    void Put(uint8_t index) {
        if (x >= 0 && x < width && y >= 0 && y < height) {
            uint8_t* row = dest + size_t(height - 1 - y) * size_t(stride);
            if (bits == 8) {
                row[x] = index;
            } else {
                uint8_t& b = row[x >> 1];
                b = (x & 1) ? uint8_t((b & 0xF0) | (index & 15)) : uint8_t((b & 0x0F) | (index << 4));
            }
        }
        // Past the row nothing is written until the next line; x stays at
        // the edge so that long inputs cannot overflow it.
        if (x < width) ++x;
    }
};

} // namespace

void DecompressRLE(const uint8_t* Source, size_t SourceSize, int BitCount, uint8_t* Dest, int DestStride, int Width,
                   int Height) {
    if (!Source || !Dest || (BitCount != 4 && BitCount != 8) || Width <= 0 || Height <= 0) return;
    Writer w{Dest, DestStride, Width, Height, BitCount};
    size_t i = 0;
    while (i + 1 < SourceSize && w.y < Height) {
        uint8_t count = Source[i], value = Source[i + 1];
        i += 2;
        if (count > 0) {
            // Runs that leave the row are cut there (x stops mattering).
            for (int k = 0; k < count && w.x < Width; ++k)
                w.Put(BitCount == 8 ? value : uint8_t((k & 1) ? value & 15 : value >> 4));
            continue;
        }
        if (value == 0) { // end of line
            w.x = 0;
            ++w.y;
        } else if (value == 1) { // end of bitmap
            return;
        } else if (value == 2) { // delta
            if (i + 1 >= SourceSize) return;
            w.x = w.x + Source[i] < Width ? w.x + Source[i] : Width;
            w.y += Source[i + 1];
            i += 2;
        } else { // literal run of value pixels, padded to an even byte count
            int bytes = BitCount == 8 ? value : (value + 1) / 2;
            for (int k = 0; k < value; ++k) {
                size_t at = i + size_t(BitCount == 8 ? k : k / 2);
                if (at >= SourceSize) return;
                uint8_t b = Source[at];
                w.Put(BitCount == 8 ? b : uint8_t((k & 1) ? b & 15 : b >> 4));
            }
            i += size_t(bytes + (bytes & 1));
        }
    }
}
