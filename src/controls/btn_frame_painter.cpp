#include "controls/btn_frame_painter.h"

#include <algorithm>
#include <cmath>

#include "gfx/dib.h"
#include "gfx/dib_vector.h"
#include "ui/disp_metrics.h"

namespace vs = vector_slots;

namespace {

constexpr float kEps16 = 1.0f / 65536.0f;

double Round(double v) { return std::nearbyint(v); } // ties to even (default rounding mode)

uint8_t Sat(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Platform colour (0x00BBGGRR) to the opaque pixel 0xFFRRGGBB.
uint32_t Px(uint32_t c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

uint32_t Pack(int64_t b, int64_t g, int64_t r, int64_t a) {
    return uint32_t(Sat(b)) | uint32_t(Sat(g)) << 8 | uint32_t(Sat(r)) << 16 | uint32_t(Sat(a)) << 24;
}
int Ch(uint32_t p, int i) { return int((p >> (8 * i)) & 0xFF); }

// n added to red, green and blue, saturating; alpha kept.
uint32_t AddRGB(uint32_t p, int64_t n) { return Pack(Ch(p, 0) + n, Ch(p, 1) + n, Ch(p, 2) + n, Ch(p, 3)); }
// n added to all four bytes, saturating.
uint32_t AddAll(uint32_t p, int64_t n) { return Pack(Ch(p, 0) + n, Ch(p, 1) + n, Ch(p, 2) + n, Ch(p, 3) + n); }
// An opaque colour made a premultiplied pixel of alpha a.
uint32_t WithAlpha(uint32_t p, int a) {
    a = std::clamp(a, 0, 255);
    auto m = [&](int c) { return (c * a + 127) / 255; };
    return Pack(m(Ch(p, 0)), m(Ch(p, 1)), m(Ch(p, 2)), a);
}

// ---------------------------------------------------------------- raster

// Whole-pixel drawing in 64-bit coordinates: every fill is cut to the
// surface's bounds before it reaches the pixel operations, so no size
// overflows or makes a loop run past the surface.
struct Raster {
    TDIB& S;
    const TBevelColors& C;
    int64_t BL, BT, BR, BB; // surface bounds in origin coordinates

    Raster(TDIB& s, const TBevelColors& c)
        : S(s), C(c), BL(-int64_t(s.OriginX())), BT(-int64_t(s.OriginY())), BR(int64_t(s.Width()) - s.OriginX()),
          BB(int64_t(s.Height()) - s.OriginY()) {}

    uint32_t Bv(double f) const { return AddRGB(Px(C.Base), int64_t(Round(f * C.Amount))); }
    uint32_t Base() const { return Px(C.Base); }
    uint32_t Dark() const { return Px(C.Dark); }
    uint32_t Light() const { return Px(C.Light); }

    void Fill(int64_t l, int64_t t, int64_t r, int64_t b, uint32_t v) const {
        l = std::max(l, BL), t = std::max(t, BT), r = std::min(r, BR), b = std::min(b, BB);
        if (l >= r || t >= b) return;
        S.FillRect(TRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)}, v);
    }
    void Pixel(int64_t x, int64_t y, uint32_t v) const { Fill(x, y, x + 1, y + 1, v); }
    // edge(a, b): top row but its last pixel and left column in a, bottom
    // row and right column in b.
    void Edge(int64_t l, int64_t t, int64_t r, int64_t b, uint32_t a, uint32_t c) const {
        if (l >= r || t >= b) return;
        Fill(l, t, r - 1, t + 1, a);
        Fill(l, t, l + 1, b - 1, a);
        Fill(l, b - 1, r, b, c);
        Fill(r - 1, t, r, b, c);
    }
    void Border(int64_t l, int64_t t, int64_t r, int64_t b, int64_t w, uint32_t v) const {
        if (l >= r || t >= b) return;
        Fill(l, t, r, std::min(b, t + w), v);
        Fill(l, std::max(t, b - w), r, b, v);
        Fill(l, t, std::min(r, l + w), b, v);
        Fill(std::max(l, r - w), t, r, b, v);
    }
    // Row y of a rectangle of height n + 1: top + floor((bottom - top) x t / 256)
    // per byte, t = (y - top row) x 256 div n; nothing with n < 1.
    void GradientV(int64_t l, int64_t t, int64_t r, int64_t b, uint32_t top, uint32_t bottom) const {
        const int64_t n = b - t - 1;
        if (n < 1 || l >= r) return;
        const int64_t y0 = std::max(t, BT), y1 = std::min(b, BB);
        for (int64_t y = y0; y < y1; ++y) {
            const int64_t tt = (y - t) * 256 / n;
            int64_t ch[4];
            for (int i = 0; i < 4; ++i) {
                const int64_t d = int64_t(Ch(bottom, i) - Ch(top, i)) * tt;
                ch[i] = Ch(top, i) + (d >= 0 ? d / 256 : -((-d + 255) / 256));
            }
            Fill(l, y, r, y + 1, Pack(ch[0], ch[1], ch[2], ch[3]));
        }
    }

    void Gol(int64_t L, int64_t T, int64_t R, int64_t B, bool down) const {
        if (L >= R || T >= B) return;
        const int64_t hh = std::max<int64_t>(0, int64_t(Round(double(B - T - 3) / 2)));
        // Rows of the face from y0 (exclusive end yEnd): n1 rows of c1, one of
        // c2, the rest of c3.
        auto face = [&](int64_t x0, int64_t x1, int64_t y0, int64_t yEnd, int64_t n1, uint32_t c1, uint32_t c2,
                        uint32_t c3) {
            const int64_t a = std::min(yEnd, y0 + n1);
            Fill(x0, y0, x1, a, c1);
            Fill(x0, a, x1, std::min(yEnd, a + 1), c2);
            Fill(x0, a + 1, x1, yEnd, c3);
        };
        if (!down) {
            Edge(L, T, R, B, Light(), Dark());
            Pixel(L, T, Bv(1.65));
            const int64_t l = L + 1, t = T + 1, r = R - 1, b = B - 1;
            // Also stops when empty vertically: the inner rows would land on the outer edge.
            if (l >= r || t >= b) return;
            Fill(l, b - 1, r, b, Bv(0.25));
            Fill(r - 1, t, r, b, Bv(0.25));
            Pixel(R - 2, B - 2, Bv(0.55));
            if (L + 1 >= R - 2) return;
            const uint32_t base = Base();
            face(L + 1, R - 2, T + 1, B - 2, hh, AddRGB(base, 5), AddRGB(base, -2), AddRGB(base, -4));
        } else {
            Fill(L, T, L + 1, B, Dark());
            Fill(L, T, R, T + 1, Dark());
            Fill(R - 1, T + 1, R, B - 1, Bv(-0.72));
            Fill(L + 1, B - 1, R, B, Bv(-0.72));
            const uint32_t base = Base();
            face(L + 1, R - 1, T + 1, B - 1, hh + 1, AddRGB(base, 4), AddRGB(base, -2), AddRGB(base, -4));
        }
    }

    void GolFlatUp(int64_t L, int64_t T, int64_t R, int64_t B) const {
        Edge(L, T, R, B, Light(), Dark());
        Pixel(L, T, Bv(1.75));
        Edge(L + 1, T + 1, R - 1, B - 1, Bv(-0.3), Bv(0.25));
        Fill(L + 2, T + 2, R - 2, B - 2, Base());
        if (L + 2 < R && T + 2 < B) Pixel(R - 2, B - 2, Bv(0.55));
    }

    void Glass(int64_t L, int64_t T, int64_t R, int64_t B, bool down) const {
        if (L >= R) return;
        uint32_t c = Base();
        if (down) c = AddAll(c, 16);
        const int64_t n = B - T - 1;
        if (n < 0) return;
        const int64_t d = down ? 6 : 0;
        const int64_t i0 = std::max<int64_t>(0, BT - T), i1 = std::min(n, BB - 1 - T);
        for (int64_t i = i0; i <= i1; ++i) {
            const int64_t y = T + i;
            const double h = n > 0 ? 1.0 - double(i) / (1.6 * double(n)) : 1.0;
            const int64_t l = int64_t(Round((1.0 - h * h) * 14.0));
            const uint32_t m = AddAll(c, -(l + 16));
            const int64_t edge = (i == 0 || i == n) ? 1 : 0;
            const int64_t near = (i == 1 || i == n - 1) ? 1 : 0;
            const uint32_t side = AddAll(m, 12 * edge + 16 - d);
            Pixel(L, y, side);
            Pixel(R - 1, y, side);
            Fill(L + 1, y, R - 1, y + 1, AddAll(m, 34 * edge + 10 * near + 2 * (i <= 2 ? 1 : 0) - d - 18));
        }
    }
};

// ---------------------------------------------------------------- outline

struct V2 {
    double x, y;
};

// Family coefficients a0..a5 of the two-segment corner curves.
const double* FamilyCoefficients(int family) {
    static const double k[14][6] = {
        {0, 0, 0, 0, 0, 0},  {0, 0, 0, 0, 0, 0}, {1, 0.5, 0, 0, 1, 0.5}, {0.5, 1, 0, 0, 0.5, 1}, {0, 1, 0, -1, 0, 1},
        {1, 0, -1, 0, 1, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},     {1, 0.5, 0, 0, 1, 0.5}, {0.5, 1, 0, 0, 0.5, 1},
        {1, 0, 0, 0, 1, 0},  {0, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 1, 1},     {1, 1, 0, 0, 0, 0},
    };
    return k[family < 14 ? family : 0];
}

// The top-left corner's points relative to (left, top), from the left-edge
// point to the top-edge point: 2 points (line), 4 (one cubic) or 7 (two).
int CornerPoints(double rx, double ry, double T, int family, V2* p) {
    if (family == 0) {
        p[0] = {0, ry}, p[1] = {rx, 0};
        return 2;
    }
    if (family == 1) {
        const double c = 1.0 - 4.0 * (std::sqrt(2.0) - 1.0) / 3.0;
        p[0] = {0, ry}, p[1] = {0, ry * T * c}, p[2] = {rx * T * c, 0}, p[3] = {rx, 0};
        return 4;
    }
    const double* a = FamilyCoefficients(family);
    const double h = std::min(std::fabs(rx), std::fabs(ry)) * T;
    p[0] = {0, ry};
    p[1] = {-h * a[2], ry - h * a[5]};
    p[2] = {-h * a[2], ry - h * a[1]};
    p[3] = {(-h * a[2] + rx - h * a[0]) / 2, (-h * a[3] + ry - h * a[1]) / 2};
    p[4] = {rx - h * a[0], -h * a[3]};
    p[5] = {rx - h * a[4], -h * a[3]};
    p[6] = {rx, 0};
    return 7;
}

void EmitOutline(TVectorRenderer* r, const TBtnCornerGeometry& g) {
    const double L = g.Left, T = g.Top, R = g.Right, B = g.Bottom;
    const V2 start{L, T + g.Ry[0]};
    vs::Get<vs::Point>(r, VS_MoveTo)(r, start.x, start.y);
    for (int i = 0; i < 4; ++i) {
        V2 p[7];
        const int n = CornerPoints(g.Rx[i], g.Ry[i], g.Tension[i], g.Family[i], p);
        // Placement of the top-left shape at this corner, reversed where the
        // mirror image runs against the clockwise path.
        const double sx = (i == 1 || i == 2) ? -1 : 1, sy = (i >= 2) ? -1 : 1;
        const double ox = (i == 1 || i == 2) ? R : L, oy = (i >= 2) ? B : T;
        for (int k = 0; k < n; ++k) p[k] = {ox + sx * p[k].x, oy + sy * p[k].y};
        if (i == 1 || i == 3) std::reverse(p, p + n);
        if (i == 3 && std::fabs((B - g.Ry[3]) - (T + g.Ry[0])) <= double(kEps16)) p[n - 1] = start;
        if (i > 0) vs::Get<vs::Point>(r, VS_LineTo)(r, p[0].x, p[0].y);
        if (n == 2) {
            vs::Get<vs::Point>(r, VS_LineTo)(r, p[1].x, p[1].y);
        } else {
            for (int k = 1; k + 2 < n; k += 3)
                vs::Get<vs::Cubic>(r, VS_CubicTo)(r, p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[k + 2].x, p[k + 2].y);
        }
    }
    vs::Get<vs::NoArgs>(r, VS_ClosePath)(r);
}

bool AllNoOutline(const TBtnFrameInfo& I) {
    return I.Corners[0] == kNoOutlineCorner && I.Corners[1] == kNoOutlineCorner && I.Corners[2] == kNoOutlineCorner &&
           I.Corners[3] == kNoOutlineCorner;
}

TBtnFrameInfo Shrunk(const TBtnFrameInfo& I, double d) {
    TBtnFrameInfo c = I;
    c.Left = float(I.Left + d), c.Top = float(I.Top + d), c.Right = float(I.Right - d), c.Bottom = float(I.Bottom - d);
    return c;
}

float ScaleOf(const TBtnFrameInfo& I) { return I.Metrics ? I.Metrics->Scale : 1.0f; }
float LineF(const TBtnFrameInfo& I) { return I.Metrics ? I.Metrics->LineUnitF : 1.0f; }
int32_t LineI(const TBtnFrameInfo& I) { return I.Metrics ? I.Metrics->LineUnit : 1; }

} // namespace

// ------------------------------------------------------------------ corners

void SetAllCorners(TBtnFrameInfo& Info, uint8_t Style) { std::fill(Info.Corners, Info.Corners + 4, Style); }

void SetCorner(TBtnFrameInfo& Info, int Index, uint8_t Style) {
    if (Index >= 0 && Index < 4) Info.Corners[Index] = Style;
}

void ClearCorners(TBtnFrameInfo& Info) { SetAllCorners(Info, BC_Square); }

TBtnCornerGeometry GetCornerGeometry(const TBtnFrameInfo& I) {
    TBtnCornerGeometry g;
    const float L0 = I.Left, T0 = I.Top, R0 = I.Right, B0 = I.Bottom;
    g.Left = L0, g.Top = T0, g.Right = R0, g.Bottom = B0;
    const float W2 = (R0 - L0) / 2, H2 = (B0 - T0) / 2, m = std::min(W2, H2);
    const float s = ScaleOf(I);
    auto px = [&](float n) { return float(Round(double(n) * s - 0.5)); };
    for (int i = 0; i < 4; ++i) {
        const float W = g.Right - g.Left, H = g.Bottom - g.Top;
        float rx = 0, ry = 0, t = 1;
        int fam = 0;
        auto set = [&](float x, float y, int f, float tn) { rx = x, ry = y, fam = f, t = tn; };
        const uint8_t c = I.Corners[i];
        switch (c) {
        case BC_Square: break;
        case BC_Rounded_Light: set(s / 3, s / 3, 1, 1); break;
        case BC_Rounded_Medium: set(3.5f * s, 3.5f * s, 1, 1); break;
        case BC_Rounded_Full:
        case BC_Rounded_Full_MoreRoom: set(m, m, 1, 1); break;
        case BC_Rounded_Full_H: set(H2, H2, 1, 1); break;
        case BC_Rounded_Full_V: set(W2, W2, 1, 1); break;
        case BC_Rounded_Rel_Light: set(m / 16, m / 16, 1, 1); break;
        case BC_Balloon_Light: set(m / 3, m / 3, 1, 0); break;
        case BC_Balloon_Medium: set(2 * m / 3, 2 * m / 3, 1, 0); break;
        case BC_Balloon_Full: set(W2, H2, 1, 0.5f); break;
        case BC_CRT: set(W2, H2, 1, 0); break;
        case BC_Pad_Soft: set(m - px(1), m - px(1), 12, 0.92f); break;
        case BC_Pad_Light: set(m - px(1), m - px(1), 13, 0.92f); break;
        case BC_Pad_Medium: set(m - px(1), m - px(1), 13, 0.84f); break;
        case BC_Pad_Full: set(m - px(1), m - px(1), 13, 0.76f); break;
        case BC_Pad_Cut: set(0.4f * m, 0.4f * m, 12, 1.0f / 3); break;
        case BC_Bulge_H: set(px(4), m, 1, 2.0f / 3); break;
        case BC_Bulge_V: set(m, px(4), 1, 2.0f / 3); break;
        case BC_Drop_H: set(std::min(W2, 2 * H2 / 3), H2, 1, 1); break;
        case BC_Drop_V: set(W2, std::min(H2, 2 * W2 / 3), 1, 1); break;
        case BC_Bean: set(W2, H2, 1, 0.15f); break;
        case BC_Bean_H: set(std::min(W2, 2 * H2 / 3), H2, 1, 0.15f); break;
        case BC_Bean_V: set(W2, std::min(H2, 2 * W2 / 3), 1, 0.15f); break;
        case BC_Bean_Alt_H: set(std::min(m, 11 * s), std::min(H2, 11 * s), 1, 0.15f); break;
        case BC_Cushion_Light_H: set(std::min(W2, 0.4f * H2), H2, 1, 0); break;
        case BC_Cushion_Medium_H: set(std::min(W2, 0.5f * H2), H2, 1, 0.1f); break;
        case BC_Drop_In_H: set(-std::min(W2, 2 * H2 / 3), H2, 1, 1); break;
        case BC_Arrow_In_H: set(float(Round(-0.3709171875 * H2) + 0.15), H2, 4, 0.45f); break;
        case BC_Arrow_In_V: set(W2, float(Round(-0.3709171875 * W2) + 0.15), 5, 0.45f); break;
        case BC_Arrow_Out_H: set(float(Round(0.8242604166666667 * H2)), H2, 2, 0.225f); break;
        case BC_Arrow_Out_V: set(W2, float(Round(0.8242604166666667 * W2)), 3, 0.225f); break;
        case BC_Skew_H: set(float(0.6590990257655 * H), H, 8, 0.3f); break;
        case BC_Skew_V: set(W, float(0.6590990257655 * W), 9, 0.3f); break;
        case BC_AltSkew_H: set(float(0.712132034354 * H), H, 10, 0.3f); break;
        case BC_AltSkew_V: set(W, float(0.712132034354 * W), 11, 0.3f); break;
        case BC_SharpSkew_H: set(H / 2, H, 0, 1); break;
        case BC_SharpSkew_V: set(W, W / 2, 0, 1); break;
        default: break;
        }
        g.Rx[i] = rx, g.Ry[i] = ry, g.Tension[i] = t, g.Family[i] = uint8_t(fam);
        const bool leftCorner = i == kCornerTL || i == kCornerBL, topCorner = i <= kCornerTR;
        if (c == BC_Drop_In_H || c == BC_Arrow_In_H) {
            if (leftCorner)
                g.Left = std::max(g.Left, L0 - rx);
            else
                g.Right = std::min(g.Right, R0 + rx);
        } else if (c == BC_Arrow_In_V) {
            if (topCorner)
                g.Top = std::max(g.Top, T0 - ry);
            else
                g.Bottom = std::min(g.Bottom, B0 + ry);
        }
    }
    return g;
}

bool AddFrameOutline(TDIB& Surface, const TBtnCornerGeometry& Geometry) {
    TVectorRenderer* r = Renderer(Surface);
    if (!r) return false;
    vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
    EmitOutline(r, Geometry);
    return true;
}

void GetFrameInnerRect(TBtnFrameInfo& I) {
    const float W = I.Right - I.Left, H = I.Bottom - I.Top;
    const float W2 = W / 2, H2 = H / 2, m = std::min(W2, H2);
    float x[4] = {}, y[4] = {};
    for (int i = 0; i < 4; ++i) {
        switch (I.Corners[i]) {
        case BC_Rounded_Full: x[i] = y[i] = m / 4; break;
        case BC_Rounded_Full_MoreRoom: x[i] = y[i] = m / 10; break;
        case BC_Rounded_Full_H:
        case BC_Arrow_Out_H: x[i] = H2 / 4; break;
        case BC_Rounded_Full_V:
        case BC_Arrow_Out_V: y[i] = W2 / 3; break;
        case BC_Drop_H: x[i] = m / 6; break;
        case BC_Drop_V: y[i] = m / 6; break;
        case BC_Drop_In_H: x[i] = 2 * m / 3; break;
        case BC_Arrow_In_H: x[i] = float(Round(0.3709171875 * H2)); break;
        case BC_Arrow_In_V: y[i] = float(Round(0.3709171875 * W2)); break;
        case BC_Skew_H:
        case BC_AltSkew_H:
        case BC_SharpSkew_H: x[i] = 0.3f * H; break;
        case BC_Skew_V:
        case BC_AltSkew_V:
        case BC_SharpSkew_V: y[i] = 0.3f * W; break;
        default: break;
        }
    }
    I.Left += std::max(x[kCornerTL], x[kCornerBL]) + kEps16;
    I.Right -= std::max(x[kCornerTR], x[kCornerBR]) + kEps16;
    I.Top += std::max(y[kCornerTL], y[kCornerTR]) + kEps16;
    I.Bottom -= std::max(y[kCornerBR], y[kCornerBL]) + kEps16;
}

void GetFrameEdgeSpan(const TBtnFrameInfo& I, int Side, float& Start, float& End) {
    const TBtnCornerGeometry g = GetCornerGeometry(I);
    auto usable = [&](int i, float v) {
        switch (I.Corners[i]) {
        case BC_Bean:
        case BC_Bean_H:
        case BC_Bean_V:
        case BC_Bean_Alt_H: return 0.0f;
        case BC_Arrow_Out_H: return 0.85f * v;
        default: return v;
        }
    };
    if (Side == 1) {
        Start = I.Top + usable(kCornerTR, g.Ry[kCornerTR]);
        End = I.Bottom - usable(kCornerBR, g.Ry[kCornerBR]);
    } else {
        Start = I.Left + usable(kCornerBL, g.Rx[kCornerBL]);
        End = I.Right - usable(kCornerBR, g.Rx[kCornerBR]);
    }
}

bool FrameContainsPoint(const TBtnFrameInfo& Info, TDIB& Surface, double X, double Y) {
    if (!AddFrameOutline(Surface, GetCornerGeometry(Info))) return false;
    TVectorRenderer* r = Renderer(Surface);
    return vs::Get<vs::HitTest>(r, VS_HitTest)(r, X, Y, 0) != 0;
}

// ------------------------------------------------------------------- raster

void DrawRasterFrame(uint8_t Style, TDIB& Surface, const TRect& Rect, const TBevelColors& Colors, bool Down) {
    if (Style < FS_Gol3D || Style > FS_GolFlatOld) return;
    const Raster P(Surface, Colors);
    const int64_t L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
    if (L >= R || T >= B) return;
    const uint32_t black = 0xFF000000u;
    switch (Style) {
    case FS_Gol3D:
    case FS_Gol3D2:
        P.Border(L, T, R, B, 1, black);
        if (!Down)
            P.Gol(L, T, R - 1, B - 1, false);
        else
            P.Gol(L + 1, T + 1, R - 1, B - 1, true);
        break;
    case FS_GolFlat2: P.Gol(L, T, R, B, Down); break;
    case FS_GolFlat:
        if (!Down) {
            P.GolFlatUp(L, T, R, B);
        } else {
            P.Fill(L, T, L + 1, B, black);
            P.Fill(L, T, R, T + 1, black);
            P.Border(L + 1, T + 1, R, B, 1, P.Dark());
            P.Fill(L + 2, T + 2, R - 1, B - 1, P.Base());
        }
        break;
    case FS_GolFlatOld:
        if (!Down) {
            P.GolFlatUp(L, T, R, B);
        } else {
            P.Fill(L, T, L + 1, B, P.Dark());
            P.Fill(L, T, R, T + 1, P.Dark());
            P.Fill(L + 1, T + 1, R, B, P.Base());
        }
        break;
    case FS_GolGradient:
        if (!Down) {
            P.Fill(L, B - 1, R - 1, B, black);
            P.Fill(R - 1, T, R, B, black);
            P.Edge(L, T, R - 1, B - 1, P.Light(), P.Dark());
            P.Edge(L + 1, T + 1, R - 2, B - 2, P.Bv(-0.3), P.Bv(0.25));
            P.GradientV(L + 2, T + 2, R - 3, B - 3, P.Bv(0.55), P.Bv(-0.1));
            if (L + 1 < R - 2 && T + 1 < B - 2) P.Pixel(R - 3, B - 3, P.Bv(0.5));
        } else {
            P.Border(L, T, R, B, 1, black);
            P.Fill(L + 1, T + 2, L + 2, B - 1, P.Dark());
            P.Fill(L + 1, T + 1, R - 1, T + 2, P.Dark());
            P.GradientV(L + 2, T + 2, R - 1, B - 1, P.Bv(0.5), P.Bv(-0.5));
        }
        break;
    case FS_Raised:
        if (!Down)
            P.Edge(L, T, R, B, P.Light(), P.Dark());
        else
            P.Edge(L, T, R, B, P.Dark(), P.Light());
        P.Fill(L + 1, T + 1, R - 1, B - 1, P.Base());
        break;
    case FS_Engraved:
        P.Edge(L, T, R, B, P.Dark(), P.Light());
        if (!Down) {
            P.Edge(L + 1, T + 1, R - 1, B - 1, P.Light(), P.Dark());
            P.Fill(L + 2, T + 2, R - 2, B - 2, P.Base());
        } else {
            P.Fill(L + 1, T + 2, L + 2, B - 1, black);
            P.Fill(L + 1, T + 1, R - 1, T + 2, black);
            P.Fill(L + 2, T + 2, R - 1, B - 1, P.Base());
        }
        break;
    case FS_Plain: P.Fill(L, T, R, B, P.Base()); break;
    case FS_FlatBorder: {
        const int64_t u = MainMetrics ? std::max(1, MainMetrics->LineUnit) : 1;
        P.Border(L, T, R, B, u, black);
        if (!Down) {
            P.Border(L + u, T + u, R - u, B - u, u, P.Bv(1.4));
            P.Fill(L + 2 * u, T + 2 * u, R - 2 * u, B - 2 * u, P.Base());
        } else {
            P.Fill(L + 2 * u, T + 2 * u, R - u, B - u, P.Base());
            P.Fill(L + u, T + u, R - u, T + 2 * u, P.Dark());
            P.Fill(L + u, T + 2 * u, L + 2 * u, B - u, P.Dark());
        }
        break;
    }
    case FS_Glass: P.Glass(L, T, R, B, Down); break;
    case FS_Glass2:
        P.Edge(L, T, R, B, P.Bv(0.7), black);
        P.Pixel(L, T, P.Bv(2));
        P.Edge(L + 1, T + 1, R - 1, B - 1, black, P.Bv(-0.7));
        if (L + 1 < R - 1 && T + 1 < B - 1) P.Pixel(R - 2, B - 2, P.Base());
        P.Fill(L + 2, T + 2, R - 2, B - 2, black);
        break;
    default: break;
    }
}

// ------------------------------------------------------------------- vector

namespace {

bool IsOutlineStyle(uint8_t s) { return s >= FS_SoberOutline && s <= FS_SoberOutlineFill; }

double Lum(uint32_t p) { return (0.299 * Ch(p, 2) + 0.587 * Ch(p, 1) + 0.114 * Ch(p, 0)) / 256.0; }
int64_t L16(uint32_t p) { return 4899LL * Ch(p, 2) + 9617LL * Ch(p, 1) + 1868LL * Ch(p, 0); }

// Outline colour from the face side and the back side: the darker the face
// side is than the back (luma weighted by the contrasts), the stronger the
// outline; opaque outlines darken the back colour by that amount.
uint32_t OutlineColor(uint32_t faceSide, uint32_t backSide, int faceContrast, int backContrast, bool opaque) {
    const int64_t backLuma = L16(backSide), faceLuma = L16(faceSide) * (256 - faceContrast);
    const int64_t limited = std::min(faceLuma, backLuma * (256 - backContrast));
    const int64_t difference = 256 * backLuma - limited;
    if (opaque) {
        const int64_t n = difference >> 22;
        return Pack(Ch(backSide, 0) - n, Ch(backSide, 1) - n, Ch(backSide, 2) - n, 255);
    }
    const int64_t a = difference / std::max<int64_t>(backLuma, 1);
    return a >= 256 ? 0xFF000000u : uint32_t(std::max<int64_t>(a, 0)) << 24;
}

struct Pen {
    TVectorRenderer* r;
    TDIB& S;
    void Begin() const { vs::Get<vs::NoArgs>(r, VS_BeginPath)(r); }
    void Outline(const TBtnFrameInfo& I, double inset) const { EmitOutline(r, GetCornerGeometry(Shrunk(I, inset))); }
    void Fill(uint32_t c, int mode = VD_Fill) const {
        vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, c);
        vs::Get<vs::Draw>(r, VS_Draw)(r, mode);
    }
    // Vertical gradient fill of the current path from y0 (top colour) to y1.
    void FillV(uint32_t top, uint32_t bottom, double y0, double y1, int mode = VD_Fill, int table = 0) const {
        // The renderer's gradient distances overflow past about 2^19 pixels:
        // frames that large (or not finite) get the mean colour.
        if (!(std::fabs(y0) <= 65536 && std::fabs(y1) <= 65536)) {
            Fill(Pack((Ch(top, 0) + Ch(bottom, 0)) / 2, (Ch(top, 1) + Ch(bottom, 1)) / 2,
                      (Ch(top, 2) + Ch(bottom, 2)) / 2, (Ch(top, 3) + Ch(bottom, 3)) / 2),
                 mode);
            return;
        }
        SetGradient(S, table, top, bottom, 0, 0.0f);
        vs::Get<vs::Linear>(r, VS_LinearGradient)(r, 0, y0, 0, y1, table);
        vs::Get<vs::Draw>(r, VS_Draw)(r, mode);
        vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, 0xFF000000u); // ends the gradient fill
    }
    void Stroke(uint32_t c, double width) const {
        vs::Get<vs::Point>(r, VS_SetDash)(r, 0, 0);
        vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, width);
        vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, c);
        vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
    }
    // The band between the outlines inset by a and by b (> a), even-odd.
    void Ring(const TBtnFrameInfo& I, double a, double b) const {
        Begin();
        Outline(I, a);
        Outline(I, b);
    }
};

enum class Face { None, Raised, Sunken, Flat, Glass };

Face FaceKind(uint8_t s) {
    switch (s) {
    case FS_DigiWheel:
    case FS_SoberSunken:
    case FS_Channel: return Face::Sunken;
    case FS_SoberFlat:
    case FS_SoberPlain:
    case FS_SoberLightFill:
    case FS_PanelTab:
    case FS_TitleBar:
    case FS_SoberPlainFadeIn:
    case FS_Pad:
    case FS_SoberOutlineFill: return Face::Flat;
    case FS_SoberGlass: return Face::Glass;
    case FS_SoberOutline:
    case FS_SoberOutlineColor:
    case FS_SoberOutlineTransparent:
    case FS_SoberOutlineSwitch: return Face::None;
    default: return Face::Raised;
    }
}

} // namespace

void DrawVectorFrame(TBtnFrameInfo& Info, TDIB& Surface) {
    const uint8_t style = Info.Style;
    const float lineUnit = LineF(Info), scale = ScaleOf(Info);
    const int32_t lineUnitInt = LineI(Info);
    const float lit = std::clamp(Info.Lit, 0.0f, 1.0f);
    const bool fullyLit = lit >= 1.0f;
    const bool doubleBorder = (Info.Border & (bsxDouble | bsxDoubleAlt | bsxDoubleOutline)) != 0;
    const bool gradientBorder = (Info.Border & bsxGradient) != 0;
    const TBtnFrameInfo frame = Info;

    bool drawsFrame = style > FS_VectorTransparent && style <= FS_Pad2Color;
    const bool outlineFromBorder = drawsFrame && style != FS_Pad && style != FS_TitleBar && !IsOutlineStyle(style);
    if (IsOutlineStyle(style) && Info.Border == 0) return; // nothing drawn, rectangle unchanged

    // Face colour and the bevel amount taken from it.
    uint32_t face = Px(Info.FaceColor);
    if (style == FS_Pad && Info.ExtraColor != 0) {
        const uint32_t extra = Px(Info.ExtraColor);
        if (Info.Pulse > 0)
            face = AddAll(extra, int64_t(Round(96.0 * Info.Pulse)));
        else
            face = Pack(Round(Ch(face, 0) * lit + Ch(extra, 0) * (1 - lit)),
                        Round(Ch(face, 1) * lit + Ch(extra, 1) * (1 - lit)),
                        Round(Ch(face, 2) * lit + Ch(extra, 2) * (1 - lit)), 255);
    } else if (style == FS_Pad2Color) {
        face = Pack(71, 66, 58, 255);
    }
    double bevelAmount = 3.85 * Lum(face);

    // Defaults, then each style's set-up.
    double lineWidth = lineUnit, doubleRoom = 0, lightOffset = 0, darkOffset = 0;
    int faceContrast = 60, backContrast = 60;
    bool hasOutlineColour = outlineFromBorder;
    double outlineWidth = 0, shadowOffset = 0;
    uint32_t padOutlineColour = 0;
    auto add = [](uint32_t c, double n) { return AddAll(c, int64_t(Round(n))); };
    switch (style) {
    case FS_SoberCombo:
    case FS_DistinctArrow:
        lightOffset = bevelAmount * (16 * lit + 43.44), darkOffset = bevelAmount * (16 * lit + 19.7), faceContrast = 50,
        backContrast = 50;
        break;
    case FS_SoberDarkBottom:
        faceContrast = gradientBorder ? 85 : 35;
        if (!fullyLit)
            lightOffset = 18.4 * bevelAmount, darkOffset = -22 * bevelAmount, lineWidth = std::max(lineWidth, 1.1);
        else
            lightOffset = -18 * bevelAmount, darkOffset = -26 * bevelAmount, lineWidth += 0.2 * lineUnit;
        break;
    case FS_SoberFlat:
        if (!fullyLit)
            darkOffset = 14.4 * bevelAmount, faceContrast = 60;
        else
            face = add(face, -5 * bevelAmount), darkOffset = -14 * bevelAmount, faceContrast = 35;
        break;
    case FS_SoberLight:
        if (lit > 0) face = add(face, 10 * bevelAmount * lit), bevelAmount = bevelAmount * (1 + lit / 2);
        darkOffset = 14.4 * bevelAmount, faceContrast = 60;
        break;
    case FS_SoberLightFill: {
        const int64_t brighten = 256 + int64_t(Round(128.0 * lit));
        face = Pack(Ch(face, 0) * brighten / 256, Ch(face, 1) * brighten / 256, Ch(face, 2) * brighten / 256,
                    Ch(face, 3) * brighten / 256);
        lineWidth = 0, faceContrast = 60;
        break;
    }
    case FS_SoberGlass:
        lineWidth = lineUnit - 0.60710678118, face = add(face, 20 * lit), darkOffset = 14.4 * bevelAmount,
        faceContrast = 60;
        break;
    case FS_SoberPlain: face = add(face, -5 * bevelAmount * lit), lineWidth = 0, faceContrast = 60; break;
    case FS_DigiWheel:
    case FS_SoberSunken: darkOffset = -20 * bevelAmount, faceContrast = 60; break;
    case FS_Channel:
        backContrast = 70;
        if (!fullyLit)
            lightOffset = 11.2 * bevelAmount, darkOffset = -19.4 * bevelAmount;
        else
            lightOffset = -20.4 * bevelAmount, darkOffset = -23.6 * bevelAmount, lineWidth += 0.2 * lineUnit;
        faceContrast = 60;
        break;
    case FS_PanelTab: lineWidth = 0, faceContrast = lit == 0 ? 43 : 60; break;
    case FS_ColorBtn: darkOffset = 14.4 * bevelAmount, faceContrast = 60; break;
    case FS_Pad2Color:
        lightOffset = 18.4 * bevelAmount, darkOffset = -22 * bevelAmount, lineWidth = std::max(lineWidth, 1.1),
        faceContrast = gradientBorder ? 85 : 35;
        break;
    case FS_SoberOutline:
    case FS_SoberOutlineColor:
    case FS_SoberOutlineTransparent:
    case FS_SoberOutlineSwitch:
    case FS_SoberOutlineFill:
        if (style == FS_SoberOutline)
            face = WithAlpha(face, 255 - int(Round(160.0 * lit)));
        else if (style != FS_SoberOutlineColor) {
            if (lit == 0)
                drawsFrame = false;
            else
                face = WithAlpha(face, int(Round(255.0 * lit)));
        }
        lineWidth = (Info.Border & bsxDouble) ? 1.6 * scale - 0.70710678118 : lineUnit - 0.40710678118;
        break;
    case FS_SoberPlainFadeIn:
        if (lit == 0)
            drawsFrame = false;
        else
            face = WithAlpha(face, int(Round(255.0 * lit))), lineWidth = 0, faceContrast = 60;
        break;
    case FS_Pad: {
        outlineWidth = Round(0.8 * lineUnit);
        const double width = frame.Right - frame.Left, height = frame.Bottom - frame.Top;
        if (doubleBorder) {
            lineWidth = lineUnit + Round((std::max(width, height) - lineUnit) * 0.04);
            padOutlineColour = add(face, -(18 * lit + 6) * bevelAmount);
        } else {
            lineWidth = lineUnit + 0.15 + lit * Round(lineUnit - Round(0.8 * lineUnit));
            padOutlineColour = add(face, -(4 * lit + 20) * bevelAmount);
        }
        break;
    }
    case FS_TitleBar: lineWidth = 0; break;
    default: // FS_Sober and any later style
        if (!fullyLit)
            lightOffset = 18.4 * bevelAmount, darkOffset = -6 * bevelAmount, faceContrast = 60;
        else
            lightOffset = -18 * bevelAmount, darkOffset = -22 * bevelAmount, lineWidth += 0.1 * lineUnit,
            faceContrast = 35;
        break;
    }

    // Outline colour and widths from the border set.
    uint32_t outlineColour = 0, outlineTopColour = 0;
    bool outlineGradient = false, blackFill = false;
    if (outlineFromBorder) {
        if (Info.Border == 0) {
            hasOutlineColour = false;
        } else if (Info.Border & (bsxRoom | bsxBlackFill)) {
            hasOutlineColour = false;
            outlineWidth = BorderWidthEx(Info.Border) * lineUnit;
            blackFill = (Info.Border & bsxBlackFill) != 0;
        } else {
            const bool opaque = (Info.Border & (bsxOpaque | bsxColor)) != 0;
            auto make = [&](double off) {
                uint32_t faceSide = add(face, off), backSide = Px(Info.BackColor);
                if (Info.Border & bsxColor) std::swap(faceSide, backSide);
                return OutlineColor(faceSide, backSide, faceContrast, backContrast, opaque);
            };
            outlineColour = make(darkOffset);
            if (opaque && gradientBorder) outlineTopColour = make(lightOffset), outlineGradient = true;
            outlineWidth = lineUnit;
            if (doubleBorder) doubleRoom = 2.0 * lineUnitInt;
            if (Info.Border & bsxDoubleOutline)
                outlineWidth = 2 * lineUnit;
            else if (lit == 0 || style == FS_SoberCombo || style == FS_DistinctArrow || style == FS_Pad2Color) {
                if (Info.Border & bsxDoubleAlt)
                    outlineWidth = 1.2 * lineUnit, shadowOffset = 0.8 * lineUnit;
                else if (Info.Border & bsxDouble)
                    outlineWidth = 1.75 * lineUnit, shadowOffset = 0.25 * lineUnit;
            }
        }
    }

    TVectorRenderer* renderer = drawsFrame ? Renderer(Surface) : nullptr;
    if (renderer) {
        const Pen pen{renderer, Surface};
        vs::Get<vs::SetInt>(renderer, VS_SetRenderState)(renderer, 0);
        auto whole = [](float v) { return int32_t(std::clamp(Round(v), -1e9, 1e9)); };
        const bool finite = std::isfinite(frame.Left) && std::isfinite(frame.Top) && std::isfinite(frame.Right) &&
                            std::isfinite(frame.Bottom);
        if (blackFill && finite)
            Surface.FillRect(TRect{whole(frame.Left), whole(frame.Top), whole(frame.Right), whole(frame.Bottom)},
                             0xFF000000u);
        const bool paths = !AllNoOutline(frame);
        const double y0 = frame.Top, y1 = frame.Bottom;
        // Outline ring: its inner edge meets the face (inset by the line width
        // and the double border's room) unless the face reaches under it.
        const double ringIn = doubleRoom + std::max(lineWidth, outlineWidth), ringOut = ringIn - outlineWidth;
        const bool ring = paths && outlineWidth > 0 && (hasOutlineColour || style == FS_Pad);
        // A double border's second line: a faint copy of the ring in the room
        // left outside it, dropped by the shadow offset.
        if (ring && hasOutlineColour && doubleBorder && !(Info.Border & bsxDoubleOutline)) {
            const double secondWidth = std::max(0.5 * doubleRoom, double(lineUnit));
            pen.Begin();
            TBtnFrameInfo moved = frame;
            moved.Top += float(shadowOffset), moved.Bottom += float(shadowOffset);
            pen.Outline(moved, 0);
            pen.Outline(moved, secondWidth);
            pen.Fill(WithAlpha(0xFF000000u | (outlineColour & 0xFFFFFF), Ch(outlineColour, 3) / 3), VD_FillEvenOdd);
        }
        const Face kind = FaceKind(style);
        if (paths && kind != Face::None) {
            const double highlight = Round(faceContrast * 0.18), lowlight = Round(faceContrast * 0.12);
            // Room or black fill without an outline: the face leaves the room free.
            const double faceInset =
                doubleRoom + (hasOutlineColour || !outlineFromBorder ? lineWidth : std::max(lineWidth, outlineWidth));
            pen.Begin();
            pen.Outline(frame, faceInset);
            switch (kind) {
            case Face::Raised: {
                const double top = highlight * (1 - lit) - lowlight * lit,
                             bottom = -lowlight * (1 - lit) + lowlight / 2 * lit;
                if (Ch(face, 3) == 255)
                    pen.FillV(AddRGB(face, int64_t(top)), AddRGB(face, int64_t(bottom)), y0, y1);
                else
                    pen.Fill(face);
                break;
            }
            case Face::Sunken:
                pen.FillV(AddRGB(face, int64_t(-lowlight)), AddRGB(face, int64_t(highlight / 2)), y0, y1);
                break;
            case Face::Glass:
                pen.Fill(face);
                // The sheen: white fading out towards the middle.
                pen.FillV(0x50505050u, 0, y0, (y0 + y1) / 2, VD_Fill, 1);
                break;
            default: pen.Fill(face); break;
            }
        }
        if (ring) {
            pen.Ring(frame, ringOut, ringIn);
            if (style == FS_Pad)
                pen.Fill(padOutlineColour, VD_FillEvenOdd);
            else if (outlineGradient)
                pen.FillV(outlineTopColour, outlineColour, y0, y1, VD_FillEvenOdd);
            else
                pen.Fill(outlineColour, VD_FillEvenOdd);
        }
        if (paths && IsOutlineStyle(style) && lineWidth > 0) {
            pen.Begin();
            pen.Outline(frame, lineWidth);
            pen.Stroke(face, 2 * lineWidth);
        }
    }

    // Inner rectangle.
    TBtnFrameInfo in = Shrunk(frame, lineUnit + doubleRoom);
    GetFrameInnerRect(in);
    double grow = lineUnit;
    if (style == FS_DistinctArrow || style == FS_Pad2Color) grow = 0; // room for their heavier outline
    Info.Left = float(in.Left - grow), Info.Top = float(in.Top - grow);
    Info.Right = float(in.Right + grow), Info.Bottom = float(in.Bottom + grow);
}

// -------------------------------------------------------------------- arrow

void DrawArrowGlyph(TDIB& Surface, uint32_t Color, uint32_t Flags, double Angle, double NotchOrWidth,
                    double WidthFactor, double Size, double CX, double CY) {
    TVectorRenderer* r = Renderer(Surface);
    if (!r) return;
    double q, p;
    if (Flags & AG_Fractional) {
        q = Size / 2, p = -q / 2;
    } else {
        const double rs = Round(Size + 1);
        const int64_t qi = (std::isfinite(rs) && std::fabs(rs) < 1e15) ? int64_t(rs) / 2 : 0;
        q = double(qi), p = -0.5 - double((qi - 1) / 2);
    }
    const double h = q * WidthFactor;
    const double th = Angle - 3.0 * M_PI / 2.0, c = std::cos(th), sn = std::sin(th);
    auto X = [&](double x, double y) { return CX + 0.5 - x * c + y * sn; };
    auto Y = [&](double x, double y) { return CY + 0.5 + x * sn + y * c; };
    auto move = [&](double x, double y) { vs::Get<vs::Point>(r, VS_MoveTo)(r, X(x, y), Y(x, y)); };
    auto line = [&](double x, double y) { vs::Get<vs::Point>(r, VS_LineTo)(r, X(x, y), Y(x, y)); };
    auto cubic = [&](double ax, double ay, double bx, double by, double x, double y) {
        vs::Get<vs::Cubic>(r, VS_CubicTo)(r, X(ax, ay), Y(ax, ay), X(bx, by), Y(bx, by), X(x, y), Y(x, y));
    };
    const bool stroke = Flags & AG_Stroke;
    if (!stroke) vs::Get<vs::SetInt>(r, VS_SetRenderState)(r, 1);
    vs::Get<vs::NoArgs>(r, VS_BeginPath)(r);
    move(h, p);
    cubic(0.12 * h, p + q, 0.12 * h, p + q, 0, p + q);
    cubic(-0.12 * h, p + q, -0.12 * h, p + q, -h, p);
    if (stroke) {
        vs::Get<vs::Point>(r, VS_SetDash)(r, 0, 0);
        vs::Get<vs::SetDouble>(r, VS_SetLineWidth)(r, NotchOrWidth);
        if (!(Flags & AG_KeepColor)) vs::Get<vs::SetColor>(r, VS_SetLineColor)(r, Color);
        vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Stroke);
        return;
    }
    if (NotchOrWidth != 0) {
        const double nx = 0, ny = p + q * NotchOrWidth;
        vs::Get<vs::Quad>(r, VS_QuadTo)(r, X(nx, ny), Y(nx, ny), X(h, p), Y(h, p));
    } else {
        line(h, p);
    }
    vs::Get<vs::NoArgs>(r, VS_ClosePath)(r);
    if (!(Flags & AG_KeepColor)) vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, Color);
    vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
    vs::Get<vs::SetInt>(r, VS_SetRenderState)(r, 2);
}
