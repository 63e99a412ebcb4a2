// PNG decoding and encoding over libpng, on memory buffers. No C++
// exception crosses libpng: failures come back as false with a message.
//
// Threads: any thread; allocates the result buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPngImage {
    int32_t Width = 0, Height = 0;
    // 4: rows of blue, green, red, alpha (8-bit RGBA files, straight alpha);
    // 3: rows of blue, green, red (every other file, transparency removed:
    // composed over the file's background colour when it has one, else
    // dropped).
    int32_t Channels = 0;
    std::vector<uint8_t> Pixels; // Width × Channels bytes per row, no padding
    // Horizontal pixels per metre of the pHYs chunk in metres, else 0.
    uint32_t PixelsPerMetre = 0;
};

// Where decoded rows go: Allocate is asked once, with the final size, for
// the first row's address and the row step; null refuses (out of memory).
class TPngTarget {
public:
    virtual ~TPngTarget() = default;
    virtual uint8_t* Allocate(int32_t Width, int32_t Height, int32_t Channels, int32_t& Stride) noexcept = 0;
};

// False (and Error) for a corrupt or unsupported file, or when the image
// would need more memory than a file of this size can describe. Without a
// target the rows go to Image.Pixels.
bool DecodePng(const uint8_t* Data, size_t Size, TPngImage& Image, std::string& Error, TPngTarget* Target = nullptr);
// Rows of blue, green, red (3 bytes a pixel, Stride bytes apart) as an 8-bit
// RGB file with a pHYs chunk of PixelsPerMetre in both directions. Level 0
// stores uncompressed; -1 leaves the encoder's default.
bool EncodePng(const uint8_t* Rows, int32_t Stride, int32_t Width, int32_t Height, uint32_t PixelsPerMetre, int Level,
               std::vector<uint8_t>& Out, std::string& Error);
