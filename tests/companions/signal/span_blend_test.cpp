// Solid-span blending: the vector paths (AVX2, SSE2) and the plain path all
// equal premultiplied source-over computed here pixel by pixel. The suite
// runs twice, once with the plain path forced.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/div255.h"
#include "span_blend.h"
#include "span_blend_sets.h"

namespace {

uint32_t ExpectedOver(uint32_t d, uint32_t color, unsigned cover) {
    uint32_t s = 0;
    for (int sh = 0; sh < 32; sh += 8)
        s |= (cover >= 255 ? (color >> sh) & 0xFF : Div255Round(((color >> sh) & 0xFF) * cover)) << sh;
    const uint32_t ia = 255 - (s >> 24);
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t v = ((s >> sh) & 0xFF) + Div255Round(((d >> sh) & 0xFF) * ia);
        out |= (v > 255 ? 255 : v) << sh;
    }
    return out;
}

uint32_t RandomPremultiplied(std::mt19937& rng) {
    const uint32_t a = rng() & 0xFF;
    uint32_t p = a << 24;
    for (int sh = 0; sh < 24; sh += 8) p |= (a ? rng() % (a + 1) : 0) << sh;
    return p;
}

TEST(SpanBlend, RunsOfEveryLengthMatchSourceOverWithoutTouchingNeighbours) {
    std::mt19937 rng(7);
    for (int len = 0; len <= 41; ++len)
        for (int trial = 0; trial < 20; ++trial) {
            const uint32_t color = trial == 0 ? 0xFF336699u : RandomPremultiplied(rng);
            const unsigned cover = trial < 3 ? 255 : rng() % 256;
            std::vector<uint32_t> row(len + 2);
            for (auto& p : row) p = RandomPremultiplied(rng);
            std::vector<uint32_t> want = row;
            if (cover)
                for (int i = 1; i <= len; ++i) want[i] = ExpectedOver(row[i], color, cover);
            velto::signal::BlendSolidRun(row.data() + 1, len, color, cover);
            ASSERT_EQ(row, want) << "length " << len << " colour " << std::hex << color << " cover " << cover;
        }
}

TEST(SpanBlend, CoverArraysMatchSourceOverPerPixel) {
    std::mt19937 rng(11);
    for (int len = 1; len <= 33; ++len) {
        const uint32_t color = RandomPremultiplied(rng);
        std::vector<uint8_t> covers(len);
        for (auto& c : covers) c = uint8_t(rng());
        covers[0] = 0;
        std::vector<uint32_t> row(len);
        for (auto& p : row) p = RandomPremultiplied(rng);
        std::vector<uint32_t> want = row;
        for (int i = 0; i < len; ++i)
            if (covers[i]) want[i] = ExpectedOver(row[i], color, covers[i]);
        velto::signal::BlendSolidCovers(row.data(), len, color, covers.data());
        ASSERT_EQ(row, want) << len;
    }
}

// Each set of the chain, called directly, gives the reference's bytes for
// runs of every length around its vector widths.
TEST(SpanBlend, EverySetOfTheChainGivesTheReferenceBytes) {
    using namespace velto::signal;
    std::vector<const SpanKernels*> sets = {&ReferenceSpanKernels(), &Sse2SpanKernels()};
#if VELTO_HAVE_SPAN_AVX2
    if (__builtin_cpu_supports("avx2")) sets.push_back(&Avx2SpanKernels());
#endif
    std::mt19937 rng(3);
    for (const SpanKernels* set : sets)
        for (int len = 0; len <= 19; ++len) {
            uint32_t s = RandomPremultiplied(rng);
            if ((s >> 24) == 255) s &= 0xFEFFFFFFu;
            std::vector<uint32_t> row(len), want(len);
            for (auto& p : row) p = RandomPremultiplied(rng);
            for (int i = 0; i < len; ++i) want[i] = OverPixel(row[i], s);
            set->Run(row.data(), len, s);
            ASSERT_EQ(row, want) << set->Name << ", length " << len;
        }
}

} // namespace
