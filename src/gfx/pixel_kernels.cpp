#include "gfx/pixel_kernels.h"

// Byte patterns, and the choice of kernel set. The sets themselves live in
// one file per instruction set (pixel_kernel_sets.h).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gfx/pixel_kernel_sets.h"

namespace gfx {

void MakePixelPattern(BytePattern& p, uint32_t value, int bytesPerPixel, int weight) {
    weight = std::clamp(weight, 0, 256);
    // Built once per fill, often per row of a shape: one pixel, then the
    // whole pixels made so far copied after themselves (a prefix of whole
    // pixels repeats without a seam).
    if (bytesPerPixel == 4) {
        // Whole words: a few vector stores, no copy calls.
        static_assert(kPatternBytes % 4 == 0);
        for (int i = 0; i < kPatternBytes; i += 4) std::memcpy(p.Value + i, &value, 4);
    } else {
        for (int i = 0; i < bytesPerPixel; ++i) p.Value[i] = uint8_t(value >> (8 * i));
        for (int n = std::max(bytesPerPixel, 1); n < kPatternBytes; n *= 2)
            std::memcpy(p.Value + n, p.Value, size_t(std::min(n, kPatternBytes - n)));
    }
    std::fill(p.Weight, p.Weight + kPatternBytes, uint16_t(weight));
    p.Period = bytesPerPixel == 4 ? 16 : 48;
    p.UniformPixelBytes = bytesPerPixel == 4 ? 4 : 0;
}

void MakeChannelPattern(BytePattern& p, uint32_t value, int bytesPerPixel, int channel, int weight) {
    MakePixelPattern(p, value, bytesPerPixel, weight);
    for (int i = 0; i < kPatternBytes; ++i)
        if (i % bytesPerPixel != channel) p.Weight[i] = 0;
}

void MakeQuadPattern(BytePattern& p, const uint32_t quad[4], int bytesPerPixel, int weight) {
    weight = std::clamp(weight, 0, 256);
    for (int i = 0; i < kPatternBytes; ++i) {
        p.Value[i] = uint8_t(quad[(i / bytesPerPixel) % 4] >> (8 * (i % bytesPerPixel)));
        p.Weight[i] = uint16_t(weight);
    }
    // 4 pixels of 3 bytes repeat every 12 bytes, inside 48.
    p.Period = bytesPerPixel == 4 ? 16 : 48;
    p.UniformPixelBytes = bytesPerPixel == 4 && quad[0] == quad[1] && quad[0] == quad[2] && quad[0] == quad[3] ? 4 : 0;
}

const PixelKernels& FastKernels() {
#if VELTO_HAVE_AVX2
    if (__builtin_cpu_supports("avx2")) return Avx2Kernels();
#endif
    return Sse2Kernels();
}

const PixelKernels& Kernels() {
    static const PixelKernels* chosen = [] {
        const char* v = std::getenv("VELTO_REFERENCE");
        return (v && std::strcmp(v, "1") == 0) ? &ReferenceKernels() : &FastKernels();
    }();
    return *chosen;
}

} // namespace gfx
