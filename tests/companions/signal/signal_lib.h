// The signal companion as a test reaches it: loaded from the build folder,
// every table slot looked up by its name (no environment calls made).
//
// Threads: the table is built once on first use (a function-local static)
// and only read afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/signal_table.h"
#include "platform/library.h"
#include "support/built_companion.h"

namespace velto::test {

inline const TSignalTable& Sig() {
    static const TSignalTable table = [] {
        TSignalTable t{};
        OsModule m = OsLoadLibrary(kBuiltSignalLibrary);
        if (m) {
            void** slots = reinterpret_cast<void**>(&t);
            for (int i = 0; i < kSignalEntryCount; ++i) slots[i] = OsGetProcAddress(m, SignalEntryNames[i]);
        }
        return t;
    }();
    return table;
}

// Lengths that reach every tail of a 4-, 8- and 16-lane loop.
inline const std::vector<int>& TestLengths() {
    static const std::vector<int> v = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 1027};
    return v;
}

// n values uniform in [lo, hi), the same for the same seed.
template <class T> std::vector<T> RandomReals(int n, T lo, T hi, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<T> d(lo, hi);
    std::vector<T> v(static_cast<size_t>(n));
    for (auto& x : v) x = d(g);
    return v;
}
inline std::vector<float> RandomFloats(int n, float lo, float hi, unsigned seed) {
    return RandomReals(n, lo, hi, seed);
}
inline std::vector<double> RandomDoubles(int n, double lo, double hi, unsigned seed) {
    return RandomReals(n, lo, hi, seed);
}

// Bitwise equality, so NaN compares equal to the same NaN and -0 to -0 only.
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace velto::test
