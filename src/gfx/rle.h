// Run-length decoding of 4- and 8-bit bitmap data, clipped to the image.
// Pure function; no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes Source (RLE8 when BitCount is 8, RLE4 when 4) into Dest, a
// top-down image of Width × Height pixels with DestStride bytes per row.
// RLE rows run from the bottom row upwards. Runs, literals and deltas that
// leave the image are cut at its edges; pixels the data never reaches keep
// what Dest held. Stops at the end of the data or of the bitmap.
void DecompressRLE(const uint8_t* Source, size_t SourceSize, int BitCount, uint8_t* Dest, int DestStride, int Width,
                   int Height);
