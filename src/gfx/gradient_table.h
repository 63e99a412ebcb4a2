// Builders of the vector renderer's 256-entry colour tables: four signed
// 16-bit values per entry (blue, green, red, alpha) in 1/128 of a colour
// step. Pure functions over caller memory; the surface wrappers fetch the
// table from its renderer (slot 120) and call these.
//
// Threads: any; they touch only the table given. No allocation.
#pragma once

#include <stdint.h>

using TGradientEntry = int16_t[4];

// Flag bits shared by the builders.
enum : int {
    GF_Ease = 1,        // t := (t * (2 - t))^2 after the shape
    GF_Exponential = 2, // exponential shape for a non-zero Shape
};

// Writes n entries from From to To (channel values, may lie outside 0..255:
// the result saturates to 16 bits). A part of one entry is constant From;
// n <= 0 writes nothing. fullTable selects step 1/255 instead of 1/(n - 1).
void WriteGradientRamp(TGradientEntry* dst, int n, bool fullTable, const int from[4], const int to[4], int flags,
                       float shape);

// The four table builders; colours are 32-bit pixel values (blue in the low
// byte). A null table does nothing. Split and Start are clamped to the table.
void BuildGradient(TGradientEntry* table, uint32_t from, uint32_t to, int flags, float shape);
void BuildGradient2(TGradientEntry* table, uint32_t from, uint32_t middle, uint32_t to, int split, int flags,
                    float shape1, float shape2);
void BuildBrightnessGradient(TGradientEntry* table, uint32_t colour, int flags, float shape, int high, int low);
// Entries before Start repeat the entry at Start, written by the signal
// library's 64-bit fill (a plain loop when the library is not bound).
void BuildBrightnessGradientFrom(TGradientEntry* table, uint32_t colour, int start, float shape, int high, int low);
