#include "dsp/dc_blocker.h"

#include <cmath>
#include <cstring>

#include "dsp/signal_table.h"
#include "platform/fpu.h"

namespace {

uint64_t Pack(float a, float b) {
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return uint64_t(ua) | (uint64_t(ub) << 32);
}

float Half(uint64_t packed, int high) {
    uint32_t u = uint32_t(high ? packed >> 32 : packed);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

constexpr long double kTiny = 5.9604644775390625e-08L; // 2^-24

// The stored form of a state value: tiny values, NaN and anything that is
// not finite as a 64-bit float become 0, so nothing poisons later blocks.
inline double Flush(long double v) {
    if (!(std::fabs(v) > kTiny)) return 0.0;
    double d = double(v);
    return std::fabs(d) <= 1.7976931348623157e308 ? d : 0.0;
}

// x87 control word for the block: 64-bit precision (PC = 11), round to
// nearest (RC = 00), all exceptions masked; other bits as the caller had them.
inline uint16_t BlockControlWord(uint16_t caller) { return uint16_t((caller & ~0x0F3Fu) | 0x033Fu); }

} // namespace

TDCBlocker::TDCBlocker() : Coefficients(Pack(0.0f, 0.0f)) { std::memset(StateArea, 0, sizeof StateArea); }

void TDCBlocker::SetCoefficients(float a, float b) { Coefficients.store(Pack(a, b), std::memory_order_release); }

float TDCBlocker::CoefficientA() const { return Half(Coefficients.load(std::memory_order_acquire), 0); }
float TDCBlocker::CoefficientB() const { return Half(Coefficients.load(std::memory_order_acquire), 1); }

void TDCBlocker::Reset() {
    ResetPending.store(0, std::memory_order_relaxed);
    Signal.ippsZero_8u(reinterpret_cast<Ipp8u*>(StateArea), int(sizeof StateArea));
}

void TDCBlocker::Process(const float* source, float* destination, int32_t frames) {
    if (frames <= 0) return;
    // A plain load first: the locked exchange only when a reset waits.
    if (ResetPending.load(std::memory_order_relaxed) && ResetPending.exchange(0, std::memory_order_acquire)) Reset();
    const uint64_t packed = Coefficients.load(std::memory_order_acquire);

    // The word is switched (and put back) only when the caller's differs:
    // a thread already at 64-bit precision pays for no fldcw or fnclex.
    const uint16_t callerWord = OsGetX87ControlWord();
    const uint16_t blockWord = BlockControlWord(callerWord);
    const bool switchWord = blockWord != callerWord;
    if (switchWord) OsSetX87ControlWord(blockWord);

    const long double a = Half(packed, 0);
    const long double b = Half(packed, 1);
    long double levelL = StateArea[LeftLevel], levelR = StateArea[RightLevel];
    long double velL = StateArea[LeftVelocity], velR = StateArea[RightVelocity];
    // Each sample is read before its output is stored (in place works);
    // storing the left output before the right channel keeps the x87
    // register stack from spilling.
    for (int32_t i = 0; i < frames; ++i) {
        const long double xl = source[2 * i];
        velL += a * (xl - levelL);
        levelL += velL;
        destination[2 * i] = float(xl - levelL);
        velL *= b;
        const long double xr = source[2 * i + 1];
        velR += a * (xr - levelR);
        levelR += velR;
        destination[2 * i + 1] = float(xr - levelR);
        velR *= b;
    }
    StateArea[LeftVelocity] = Flush(velL);
    StateArea[LeftLevel] = Flush(levelL);
    StateArea[RightVelocity] = Flush(velR);
    StateArea[RightLevel] = Flush(levelR);

    // Masked exceptions may have set flags; clear them so restoring a word
    // that unmasks one cannot trap in the caller. (An unswitched word masks
    // them all, as the block's does.)
    if (switchWord) {
        OsClearX87Exceptions();
        OsSetX87ControlWord(callerWord);
    }
}
