#include "gfx/gradient_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/signal_table.h"

namespace {

constexpr int kEntries = 256;

void Channels(uint32_t pixel, int out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = static_cast<int>((pixel >> (8 * c)) & 0xFF);
}

int16_t Saturate16(double v) {
    // Ties to even, as the processor rounds by default.
    const double r = std::nearbyint(v);
    return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// Computed in double: the table's 16-bit units then round as the exact
// curve does (a float curve drifts by a hundredth of a unit near the ends).
double Shaped(double u, int i, int n, double step, int flags, double shape) {
    if (shape == 0.0) return u;
    if (flags & GF_Exponential) {
        // The last entry divides by itself and is exactly 1.
        const double d = std::exp(4.0 * shape * step);
        const double dn = std::pow(d, n - 1);
        if (dn == 1.0) return u; // the exponent vanished: the curve is a line
        return (1.0 - std::pow(d, i)) / (1.0 - dn);
    }
    if (shape > 0.0) return u + (u * u * u - u) * shape;
    const double v = 1.0 - u;
    return 1.0 - (v + (v * v * v - v) * -shape);
}

} // namespace

void WriteGradientRamp(TGradientEntry* dst, int n, bool fullTable, const int from[4], const int to[4], int flags,
                       float shape) {
    if (!dst || n <= 0) return;
    // One entry has no step: it is the start colour (1/(n - 1) would divide by zero).
    const double step = fullTable ? 1.0 / 255.0 : (n > 1 ? 1.0 / (n - 1) : 0.0);
    for (int i = 0; i < n; ++i) {
        double t = n > 1 ? Shaped(i * step, i, n, step, flags, shape) : 0.0;
        if (flags & GF_Ease) {
            const double e = t * (2.0 - t);
            t = e * e;
        }
        for (int c = 0; c < 4; ++c) dst[i][c] = Saturate16(from[c] * 128.0 + t * ((to[c] - from[c]) * 128.0));
    }
}

void BuildGradient(TGradientEntry* table, uint32_t from, uint32_t to, int flags, float shape) {
    int f[4], t[4];
    Channels(from, f);
    Channels(to, t);
    WriteGradientRamp(table, kEntries, true, f, t, flags, shape);
}

void BuildGradient2(TGradientEntry* table, uint32_t from, uint32_t middle, uint32_t to, int split, int flags,
                    float shape1, float shape2) {
    if (!table) return;
    // A split outside the table would write past it.
    split = std::clamp(split, 0, kEntries);
    int f[4], m[4], t[4];
    Channels(from, f);
    Channels(middle, m);
    Channels(to, t);
    WriteGradientRamp(table, split, false, f, m, flags, shape1);
    WriteGradientRamp(table + split, kEntries - split, false, m, t, flags, shape2);
}

namespace {
void BrightnessEnds(uint32_t colour, int high, int low, int from[4], int to[4]) {
    Channels(colour, from);
    Channels(colour, to);
    for (int c = 0; c < 3; ++c) {
        to[c] = from[c] + high;
        from[c] += low;
    }
}
} // namespace

void BuildBrightnessGradient(TGradientEntry* table, uint32_t colour, int flags, float shape, int high, int low) {
    int f[4], t[4];
    BrightnessEnds(colour, high, low, f, t);
    WriteGradientRamp(table, kEntries, true, f, t, flags, shape);
}

void BuildBrightnessGradientFrom(TGradientEntry* table, uint32_t colour, int start, float shape, int high, int low) {
    if (!table) return;
    start = std::clamp(start, 0, kEntries - 1);
    int f[4], t[4];
    BrightnessEnds(colour, high, low, f, t);
    WriteGradientRamp(table + start, kEntries - start, false, f, t, GF_Exponential, shape);
    if (start == 0) return;
    int64_t head;
    std::memcpy(&head, table[start], sizeof head);
    int64_t* dst = reinterpret_cast<int64_t*>(table);
    if (Signal.ippsSet_64s)
        Signal.ippsSet_64s(head, dst, start);
    else
        std::fill(dst, dst + start, head);
}
