// Round(x / 255): the one rounding of 8-bit channel arithmetic. Every blend,
// compositor and kernel divides its channel products by 255 through this,
// so a pixel comes out the same whichever path drew it. The vector kernels
// use the same steps lane by lane (add 128, add the high byte, shift).
//
// Threads: any; a pure function.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
// Exact (ties cannot occur: 255 is odd) for 0 <= x <= 65535, which holds
// every product of two channels and every sum of such products that stays
// within 255 x 255.
constexpr uint32_t Div255Round(uint32_t x) {
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}
#endif
