#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/dc_blocker.h"
#include "platform/fpu.h"
#include "support/dc_reference.h"
#include "support/signal_fakes.h"

namespace {

const float kA = float(4.567e-6L);
const float kB = 0.96f;

class DCBlocker : public ::testing::Test {
protected:
    void SetUp() override {
        velto::test::InstallSignalFakes();
        f.SetCoefficients(kA, kB);
        f.Reset();
    }
    TDCBlocker f;
};

std::vector<float> TestSignal(int frames, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> v(2 * size_t(frames));
    for (int i = 0; i < frames; ++i) {
        v[2 * i] = 0.3f + u(g) + 0.2f * float(std::sin(i * 0.001));
        v[2 * i + 1] = -0.25f + u(g);
    }
    return v;
}

bool SameBits(const std::vector<float>& x, const std::vector<float>& y) {
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * 4) == 0;
}

TEST_F(DCBlocker, MatchesTheExtendedReferenceBitForBitForAnyBlockSize) {
    const int frames = 5000;
    std::vector<float> in = TestSignal(frames, 7);
    for (int block : {1, 3, 64, 512, 4999, 5000}) {
        f.Reset();
        std::vector<float> out(in.size());
        for (int at = 0; at < frames; at += block)
            f.Process(in.data() + 2 * at, out.data() + 2 * at, std::min(block, frames - at));
        velto::test::DCReference ref(kA, kB);
        std::vector<float> expected = ref.Run(in, block);
        EXPECT_TRUE(SameBits(expected, out)) << "block " << block;
        for (int s = 0; s < 4; ++s) EXPECT_EQ(ref.state[s], f.State()[s]) << block;
    }
}

TEST_F(DCBlocker, InPlaceEqualsOutOfPlace) {
    std::vector<float> in = TestSignal(1000, 3);
    std::vector<float> out(in.size());
    f.Process(in.data(), out.data(), 1000);
    f.Reset();
    std::vector<float> buf = in;
    f.Process(buf.data(), buf.data(), 1000);
    EXPECT_TRUE(SameBits(out, buf));
}

TEST_F(DCBlocker, ConstantInputConvergesToZeroAndFirstFrameIsCTimesOneMinusA) {
    const float c = 0.75f;
    std::vector<float> in(2 * 44100 * 4, c), out(in.size());
    f.Process(in.data(), out.data(), 44100 * 4);
    EXPECT_EQ(float(c * (1.0L - (long double)kA)), out[0]);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_LT(std::fabs(out[out.size() - 2]), 1e-3f);
}

TEST_F(DCBlocker, SilenceGivesExactZerosAndLeavesTheStateZero) {
    std::vector<float> in(2 * 256, 0.0f), out(in.size(), 1.0f);
    f.Process(in.data(), out.data(), 256);
    for (float v : out) EXPECT_EQ(0.0f, v);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(0.0, f.State()[s]);
}

TEST_F(DCBlocker, TinyNanAndInfiniteStateIsFlushedToZero) {
    // Values planted in the state, then one silent frame: whatever cannot
    // be carried on safely is stored as exactly 0.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double level, velocity;
    };
    for (Case k :
         {Case{1e-9, 0}, Case{std::nan(""), 0}, Case{inf, 0}, Case{0, -inf}, Case{0, 5.9604644775390625e-08}}) {
        double* s = f.MutableState();
        s[TDCBlocker::LeftLevel] = k.level;
        s[TDCBlocker::LeftVelocity] = k.velocity;
        float in[2] = {0, 0}, out[2];
        f.Process(in, out, 1);
        EXPECT_EQ(0.0, f.State()[TDCBlocker::LeftLevel]) << k.level << " " << k.velocity;
        EXPECT_EQ(0.0, f.State()[TDCBlocker::LeftVelocity]) << k.level << " " << k.velocity;
        // The next block is clean again.
        float one[2] = {0.5f, 0.5f};
        f.Process(one, out, 1);
        EXPECT_TRUE(std::isfinite(out[0]));
        f.Reset();
    }
}

TEST_F(DCBlocker, ZeroFramesChangesNothing) {
    std::vector<float> in = TestSignal(10, 1), out(in.size());
    f.Process(in.data(), out.data(), 10);
    double before[8];
    std::memcpy(before, f.State(), sizeof before);
    f.Process(in.data(), out.data(), 0);
    f.Process(in.data(), out.data(), -4);
    EXPECT_EQ(0, std::memcmp(before, f.State(), sizeof before));
}

TEST_F(DCBlocker, ResetGoesThroughTheSignalLibraryAndKeepsTheCoefficients) {
    std::vector<float> in = TestSignal(10, 1), out(in.size());
    f.Process(in.data(), out.data(), 10);
    velto::test::Calls().zero8u = 0;
    f.Reset();
    EXPECT_EQ(1, velto::test::Calls().zero8u);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(0.0, f.State()[s]);
    EXPECT_EQ(kA, f.CoefficientA());
    EXPECT_EQ(kB, f.CoefficientB());
}

TEST_F(DCBlocker, RequestedResetIsHonouredAtTheNextBlockStart) {
    std::vector<float> in = TestSignal(100, 2), first(in.size()), again(in.size());
    f.Process(in.data(), first.data(), 100);
    f.RequestReset();
    EXPECT_NE(0.0, f.State()[TDCBlocker::LeftLevel]); // not yet
    f.Process(in.data(), again.data(), 100);
    EXPECT_TRUE(SameBits(first, again));
}

TEST_F(DCBlocker, CallersControlWordIsRestoredAndTheBlockRunsAt64Bits) {
    // A caller at 53-bit precision (as Windows threads usually run) gets
    // the same bits as one at 64-bit precision, and keeps its own word.
    std::vector<float> in = TestSignal(300, 5), wide(in.size()), narrow(in.size());
    f.Process(in.data(), wide.data(), 300);
    f.Reset();
    const uint16_t before = OsGetX87ControlWord();
    const uint16_t doublePrecision = uint16_t((before & ~0x0300u) | 0x0200u);
    OsSetX87ControlWord(doublePrecision);
    f.Process(in.data(), narrow.data(), 300);
    const uint16_t after = OsGetX87ControlWord();
    OsSetX87ControlWord(before);
    EXPECT_EQ(doublePrecision, after);
    EXPECT_TRUE(SameBits(wide, narrow));
}

TEST_F(DCBlocker, EveryCallersControlWordGivesTheSameBitsAndIsKept) {
    // Precision, rounding and an unmasked precision exception in the
    // caller's word must neither reach the block nor be lost; a caller
    // already at the block's word keeps it too (the word is then not
    // switched at all).
    std::vector<float> in = TestSignal(300, 9), expected(in.size()), got(in.size());
    const uint16_t before = OsGetX87ControlWord();
    if (before == 0) GTEST_SKIP() << "no x87 on this processor";
    f.Process(in.data(), expected.data(), 300);
    const uint16_t words[] = {
        uint16_t((before & ~0x0F3Fu) | 0x033Fu), // the block's own word
        uint16_t((before & ~0x0300u) | 0x0200u), // 53-bit precision
        uint16_t(before & ~0x0300u),             // 24-bit precision
        uint16_t((before & ~0x0C00u) | 0x0400u), // round down
        uint16_t((before & ~0x0C00u) | 0x0C00u), // round toward zero
        uint16_t((before | 0x033Fu) & ~0x0020u), // precision exception unmasked
    };
    for (uint16_t word : words) {
        f.Reset();
        OsSetX87ControlWord(word);
        f.Process(in.data(), got.data(), 300);
        const uint16_t after = OsGetX87ControlWord();
        OsSetX87ControlWord(before);
        EXPECT_EQ(word, after) << std::hex << word;
        EXPECT_TRUE(SameBits(expected, got)) << std::hex << word;
    }
}

} // namespace
