/*
 * Converts packed colours to hue, saturation and lightness and back, working on channels scaled to
 * 0..1.
 */
#include "forms/color_math.h"

#include <cmath>

void ColorToHSL(uint32_t c, double& h, double& s, double& l) {
    double r = (c & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = ((c >> 16) & 0xFF) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    h = s = 0;
    // A grey leaves with hue and saturation 0; going on would divide by zero.
    if (mx == mn) return;
    double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // Each branch yields a position on a six-part circle. Pure blue gives 0 / 1 + 4 = 4, and 4 / 6
    // is about 0.667. The added 6 keeps reds that lean to blue from going negative.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    h /= 6;
}

uint32_t HSLToColor(double h, double s, double l) {
    auto hue = [](double p, double q, double t) {
        // The callers shift the hue by a third either way; one wrap suffices for a hue in 0..1.
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    double r = l, g = l, b = l;
    if (s > 0) {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
        r = hue(p, q, h + 1.0 / 3);
        g = hue(p, q, h);
        b = hue(p, q, h - 1.0 / 3);
    }
    auto byte = [](double v) { return uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return byte(r) | byte(g) << 8 | byte(b) << 16;
}
