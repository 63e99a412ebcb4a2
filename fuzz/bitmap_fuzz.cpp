// Bitmap files from outside: BMP (FUZZ_BMP), PNG (FUZZ_PNG) or TGA
// (FUZZ_TGA). A file that loads is decompressed, read whole and written back.
#include <cstdint>
#include <cstdio>

#include "framework/exceptions.h"
#include "framework/stream.h"
#include "gfx/dib.h"

namespace {
struct InputStream : TCustomMemoryStream {
    InputStream(const uint8_t* data, size_t size) { SetPointer(const_cast<uint8_t*>(data), int64_t(size)); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputStream in(data, size);
    TDIB dib;
    try {
#if defined(FUZZ_BMP)
        dib.LoadFromStream(in);
#elif defined(FUZZ_PNG)
        dib.LoadFromPNG(in);
#else
        dib.LoadFromTGA(in);
#endif
        if (dib.GetEmpty()) return 0;
        dib.MakeUnique(true);
        uint32_t sum = 0;
        for (int32_t y = 0; y < dib.Height(); ++y) {
            const uint8_t* row = dib.ScanLine(y);
            for (int32_t i = 0; i < dib.Stride(); ++i) sum += row[i];
        }
        TMemoryStream out;
        dib.SaveToStream(out);
        if (dib.BitCount() >= 24 && int64_t(dib.Width()) * dib.Height() < 4096) dib.SaveToPNG(out, 1);
        if (sum == 0xFFFFFFFF) std::fputc(0, stderr); // keeps the read
    } catch (const Exception&) {}
    return 0;
}
