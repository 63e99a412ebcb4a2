// Colour arithmetic of the forms and the menus on platform colour values
// (0x00BBGGRR, red in the low byte).
//
// Threads: any; pure functions.
#pragma once

#include <algorithm>
#include <cstdint>

// Adds n to each of the three channels, clamped to 0..255.
inline uint32_t ShadeColor(uint32_t c, int32_t n) {
    auto ch = [&](int s) { return uint32_t(std::clamp(int32_t((c >> s) & 0xFF) + n, 0, 255)) << s; };
    return ch(0) | ch(8) | ch(16);
}

// b + (a - b) x t / 256 per channel.
inline uint32_t MixColor(uint32_t a, uint32_t b, int32_t t) {
    auto ch = [&](int s) {
        int32_t x = int32_t((a >> s) & 0xFF), y = int32_t((b >> s) & 0xFF);
        return uint32_t(std::clamp(y + (x - y) * t / 256, 0, 255)) << s;
    };
    return ch(0) | ch(8) | ch(16);
}

// (R x 19595 + G x 38470 + B x 7471) >> 16.
inline int32_t ColorLuma(uint32_t c) {
    return int32_t(((c & 0xFF) * 19595u + ((c >> 8) & 0xFF) * 38470u + ((c >> 16) & 0xFF) * 7471u) >> 16);
}

// The opaque premultiplied pixel 0xFFRRGGBB of a colour value.
inline uint32_t OpaquePixel(uint32_t c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Hue (0..1), saturation and lightness (0..1) of a colour, and back.
void ColorToHSL(uint32_t c, double& h, double& s, double& l);
uint32_t HSLToColor(double h, double s, double l);
