// Every entry with an AVX2 kernel returns with the upper halves of the
// vector registers clean. Dirty upper state makes each later SSE
// instruction of the thread pay a transition (the box filter and the resize
// ran 1.7-3x slower after a premultiply), so it is checked directly: the
// processor's XINUSE bits (XGETBV with ECX = 1) tell whether the AVX upper
// state is in use.
#include <gtest/gtest.h>

#include <vector>

#include "ipp_export.h"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#include <cpuid.h>
#define VELTO_CAN_READ_XINUSE 1
#endif

namespace {

#if defined(VELTO_CAN_READ_XINUSE)
bool CanReadXinuse() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d)) return false;
    return (a & 4) != 0; // XGETBV with ECX = 1
}

// Bit 2 of XINUSE: the upper halves of the YMM registers hold data.
bool UpperStateDirty() {
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return (lo & 4) != 0;
}

void Clean() { __asm__ volatile("vzeroupper"); }
#endif

TEST(AvxState, EntriesWithWideKernelsReturnWithCleanUpperState) {
#if !defined(VELTO_CAN_READ_XINUSE)
    GTEST_SKIP() << "no XINUSE on this target";
#else
    if (!CanReadXinuse()) GTEST_SKIP() << "the processor does not report XINUSE";
    constexpr int W = 67, H = 3; // wide kernels and a scalar tail on every row
    std::vector<Ipp8u> a(W * H * 4, 200), b(W * H * 4, 100), d(W * H * 4);
    const Ipp8u value[3] = {1, 2, 3};
    struct Case {
        const char* name;
        IppStatus (*run)(std::vector<Ipp8u>&, std::vector<Ipp8u>&, std::vector<Ipp8u>&, const Ipp8u*);
    } cases[] = {
        {"ippiAlphaPremul_8u_AC4IR",
         [](auto& a, auto&, auto&, const Ipp8u*) {
             return ippiAlphaPremul_8u_AC4IR(a.data(), W * 4, {W, H});
         }},
        {"ippiAlphaPremul_8u_AC4R",
         [](auto& a, auto&, auto& d, const Ipp8u*) {
             return ippiAlphaPremul_8u_AC4R(a.data(), W * 4, d.data(), W * 4, {W, H});
         }},
        {"ippiAlphaCompC_8u_C4R",
         [](auto& a, auto& b, auto& d, const Ipp8u*) {
             return ippiAlphaCompC_8u_C4R(a.data(), W * 4, 100, b.data(), W * 4, 50, d.data(), W * 4, {W, H},
                                          ippAlphaOver);
         }},
        {"ippiCopy_8u_C3AC4R",
         [](auto& a, auto&, auto& d, const Ipp8u*) {
             return ippiCopy_8u_C3AC4R(a.data(), W * 3, d.data(), W * 4, {W, H});
         }},
        {"ippiCopy_8u_AC4C3R",
         [](auto& a, auto&, auto& d, const Ipp8u*) {
             return ippiCopy_8u_AC4C3R(a.data(), W * 4, d.data(), W * 3, {W, H});
         }},
        {"ippiSet_8u_C3R",
         [](auto&, auto&, auto& d, const Ipp8u* v) {
             return ippiSet_8u_C3R(v, d.data(), W * 3, {W, H});
         }},
    };
    for (const Case& c : cases) {
        Clean();
        ASSERT_FALSE(UpperStateDirty()) << "vzeroupper did not clear the state";
        const IppStatus status = c.run(a, b, d, value);
        const bool dirty = UpperStateDirty();
        EXPECT_EQ(ippStsNoErr, status) << c.name;
        EXPECT_FALSE(dirty) << c.name << " returns with dirty upper AVX state";
    }
#endif
}

} // namespace
