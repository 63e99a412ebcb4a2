#include "gfx/pixel_ops.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/signal_table.h"
#include "gfx/circle_coverage.h"
#include "gfx/lerp_pixel.h"
#include "gfx/pixel_kernels.h"

namespace gfx {

namespace {

int Ch(uint32_t v, int c) { return int(v >> (8 * c)) & 0xFF; }
int Sat(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }
// floor(a × w / 256) for any signs: an arithmetic shift, not a division.
int64_t FloorW(int64_t a, int64_t w) { return (a * w) >> 8; }
int Channels(int bpp) { return bpp == 4 ? 4 : 3; }

uint32_t Load(const uint8_t* p, int bpp) {
    if (bpp == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void Store(uint8_t* p, int bpp, uint32_t v) {
    if (bpp == 4) {
        std::memcpy(p, &v, 4);
        return;
    }
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

template <class F> uint32_t PerChannel(int bpp, F f) {
    uint32_t out = 0;
    for (int c = 0; c < Channels(bpp); ++c) out |= uint32_t(f(c)) << (8 * c);
    return out;
}

// The set rule of a pixel mode (mode 4 writes like mode 0).
uint32_t SetRule(uint8_t mode, uint8_t channel, int bpp, uint32_t p, uint32_t v) {
    switch (mode) {
    case kModeAdd: return PerChannel(bpp, [&](int c) { return std::min(255, Ch(p, c) + Ch(v, c)); });
    case kModeSubtract: return PerChannel(bpp, [&](int c) { return std::max(0, Ch(p, c) - Ch(v, c)); });
    case kModeChannel:
        if (channel >= Channels(bpp)) return p;
        return (p & ~(0xFFu << (8 * channel))) | (v & (0xFFu << (8 * channel)));
    default: return v;
    }
}

// The blend rule of a pixel mode; results saturate to 0..255.
uint32_t BlendRule(uint8_t mode, uint8_t channel, int bpp, uint32_t p, int32_t w, uint32_t v) {
    switch (mode) {
    case kModeAdd: return PerChannel(bpp, [&](int c) { return Sat(Ch(p, c) + FloorW(Ch(v, c), w)); });
    case kModeSubtract: return PerChannel(bpp, [&](int c) { return Sat(Ch(p, c) - FloorW(Ch(v, c), w)); });
    case kModeChannel: {
        if (channel >= Channels(bpp)) return p;
        int pc = Ch(p, channel);
        uint32_t r = uint32_t(Sat(pc + FloorW(Ch(v, channel) - pc, w)));
        return (p & ~(0xFFu << (8 * channel))) | r << (8 * channel);
    }
    default: return PerChannel(bpp, [&](int c) { return Sat(Ch(p, c) + FloorW(Ch(v, c) - Ch(p, c), w)); });
    }
}

bool Intersect(PixelRect& r, const PixelRect& a, const PixelRect& b) {
    r.Left = std::max(a.Left, b.Left);
    r.Top = std::max(a.Top, b.Top);
    r.Right = std::min(a.Right, b.Right);
    r.Bottom = std::min(a.Bottom, b.Bottom);
    return !r.IsEmpty();
}

// The clip rectangle cut to the bitmap (a clip set larger than the bitmap
// must never let a write leave it).
PixelRect EffectiveClip(const PixelSurface& S) {
    PixelRect r;
    if (!Intersect(r, S.Clip, S.Bounds())) return PixelRect{};
    return r;
}

// Weights above opaque only mean more in the saturating modes; elsewhere a
// blend weight past 256 would overshoot the value instead of reaching it.
bool Unlimited(uint8_t mode) { return mode == kModeAdd || mode == kModeSubtract; }

bool Inside(const PixelRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Round to nearest, ties to even (the processor's default rounding).
int64_t Round(double v) { return std::llrint(v); }

// Coordinates far outside any surface are pulled in so that fixed-point
// and integer conversions cannot overflow.
constexpr double kCoordLimit = 1 << 22;
double Limit(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
bool Finite(std::initializer_list<double> vs) {
    for (double v : vs)
        if (!std::isfinite(v)) return false;
    return true;
}

struct CoverageTables {
    int32_t t[4][257];
    CoverageTables() {
        const double e[4] = {1.0, 5.0 / 6.0, 2.0 / 3.0, 0.5};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j <= 256; ++j) t[k][j] = int32_t(Round(256.0 * std::pow(j / 256.0, e[k])));
        for (int j = 0; j <= 256; ++j) t[0][j] = j;
    }
};

// A 32-bit value as the four bytes of the surface's channels.
void MakeValuePattern(BytePattern& p, const PixelSurface& S, uint32_t v, int weight) {
    MakePixelPattern(p, v, S.BytesPerPixel, weight);
}

// ---- Signal-library calls ------------------------------------------------------
// Whole-rectangle work goes to the library's image entries. Each helper
// answers false when the entry is empty (library not loaded), the block does
// not fit the entries' int steps, or the entry refuses the call; the caller
// then runs our kernel, which follows the same published rule.

bool IntStep(ptrdiff_t s) { return s != 0 && s >= INT_MIN && s <= INT_MAX; }
bool Done(IppStatus st) { return st >= ippStsNoErr; }
IppiSize Roi(int w, int h) { return IppiSize{w, h}; }

// The bytes of a pixel value as the library's constant arrays take them.
void ValueBytes(uint32_t v, Ipp8u out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = Ipp8u(v >> (8 * c));
}

bool LibSet(uint8_t* dst, ptrdiff_t stride, int bpp, int w, int h, uint32_t v) {
    if (!IntStep(stride)) return false;
    if (bpp == 3) {
        if (!Signal.ippiSet_8u_C3R) return false;
        Ipp8u b[4];
        ValueBytes(v, b);
        return Done(Signal.ippiSet_8u_C3R(b, dst, int(stride), Roi(w, h)));
    }
    // 32-bit rows that follow each other in memory (the surface's full
    // width) are one run for the 32-bit vector set, which takes whole words.
    // Any other rectangle goes to our kernel, which fills all its rows in one
    // call: the entry would take a call per row, and the rectangles the
    // controls fill are a few dozen pixels wide.
    if (!Signal.ippsSet_32s || (reinterpret_cast<uintptr_t>(dst) & 3) || stride != ptrdiff_t(w) * 4 ||
        int64_t(w) * h > INT32_MAX)
        return false;
    return Done(Signal.ippsSet_32s(Ipp32s(v), reinterpret_cast<Ipp32s*>(dst), w * h));
}

// Saturating add (or subtract) of a constant per channel, scale factor 0.
bool LibAddSub(bool add, uint8_t* dst, ptrdiff_t stride, int bpp, int w, int h, uint32_t v) {
    if (!IntStep(stride)) return false;
    Ipp8u b[4];
    ValueBytes(v, b);
    auto f = bpp == 4 ? (add ? Signal.ippiAddC_8u_C4IRSfs : Signal.ippiSubC_8u_C4IRSfs)
                      : (add ? Signal.ippiAddC_8u_C3IRSfs : Signal.ippiSubC_8u_C3IRSfs);
    return f && Done(f(b, dst, int(stride), Roi(w, h), 0));
}

// The library's weights of a constant-alpha composition operator (0..5, and
// 6..11 for its forms over premultiplied pixels), each product of two alphas
// rounded to a weight of 255 first: the published rule our fallback follows.
void ComposeWeights(int op, int a1, int a2, int& wA, int& wB) {
    auto d = [](int x) { return int(Div255Round(uint32_t(x))); };
    switch (op) {
    case kComposeOver: wA = a1, wB = d((255 - a1) * a2); return;
    case kComposeIn: wA = d(a1 * a2), wB = 0; return;
    case kComposeOut: wA = d(a1 * (255 - a2)), wB = 0; return;
    case kComposeATop: wA = d(a1 * a2), wB = d((255 - a1) * a2); return;
    case kComposeXor: wA = d(a1 * (255 - a2)), wB = d((255 - a1) * a2); return;
    case kComposePlus: wA = a1, wB = a2; return;
    case kComposeOver + 6: wA = 255, wB = 255 - a1; return;
    case kComposeIn + 6: wA = a2, wB = 0; return;
    case kComposeOut + 6: wA = 255 - a2, wB = 0; return;
    case kComposeATop + 6: wA = a2, wB = 255 - a1; return;
    case kComposeXor + 6: wA = 255 - a2, wB = 255 - a1; return;
    default: wA = 255, wB = 255; return; // plus over premultiplied pixels
    }
}

// Constant-alpha composition of two same-sized blocks into a third.
void Compose(int bpp, const uint8_t* a, ptrdiff_t as, int a1, const uint8_t* b, ptrdiff_t bs, int a2, uint8_t* d,
             ptrdiff_t ds, int w, int h, int op) {
    if (IntStep(as) && IntStep(bs) && IntStep(ds)) {
        auto f = bpp == 4 ? Signal.ippiAlphaCompC_8u_C4R : Signal.ippiAlphaCompC_8u_C3R;
        if (f && Done(f(a, int(as), Ipp8u(a1), b, int(bs), Ipp8u(a2), d, int(ds), Roi(w, h), IppiAlphaType(op))))
            return;
    }
    int wA, wB;
    ComposeWeights(op, a1, a2, wA, wB);
    Kernels().MixBytes(d, ds, a, as, b, bs, w * bpp, h, wA, wB);
}

} // namespace

PixelSurface MakeSurface(void* Bits, int32_t Width, int32_t Height, ptrdiff_t Stride, int BytesPerPixel) {
    PixelSurface s;
    s.Origin = static_cast<uint8_t*>(Bits);
    s.Stride = Stride;
    s.BytesPerPixel = BytesPerPixel;
    s.Width = Width;
    s.Height = Height;
    s.Clip = {0, 0, Width, Height};
    return s;
}

bool ClipToSurface(const PixelSurface& S, PixelRect& Rect) {
    PixelRect r;
    if (!Intersect(r, Rect, EffectiveClip(S))) return false;
    Rect = r;
    return true;
}

const int32_t* CoverageCurve(int Index) {
    static const CoverageTables tables;
    return tables.t[std::clamp(Index, 0, 3)];
}

// ---- Pixels ----------------------------------------------------------------

uint32_t GetPixel(const PixelSurface& S, int32_t X, int32_t Y) {
    if (!S.Supported()) return 0;
    return Load(S.At(X, Y), S.BytesPerPixel);
}

void SetPixel(const PixelSurface& S, int32_t X, int32_t Y, uint32_t Value) {
    if (!S.Supported()) return;
    uint8_t* p = S.At(X, Y);
    Store(p, S.BytesPerPixel, SetRule(S.Mode, S.Channel, S.BytesPerPixel, Load(p, S.BytesPerPixel), Value));
}

void BlendPixel(const PixelSurface& S, int32_t X, int32_t Y, int32_t Weight, uint32_t Value) {
    if (!S.Supported()) return;
    uint8_t* p = S.At(X, Y);
    Store(p, S.BytesPerPixel, BlendRule(S.Mode, S.Channel, S.BytesPerPixel, Load(p, S.BytesPerPixel), Weight, Value));
}

void SetPixelClipped(const PixelSurface& S, int32_t X, int32_t Y, uint32_t Value) {
    if (Inside(EffectiveClip(S), X, Y)) SetPixel(S, X, Y, Value);
}

// ---- Fills -------------------------------------------------------------------

void FillRect(const PixelSurface& S, PixelRect Rect, uint32_t Value, int32_t Opacity) {
    if (!S.Supported() || Opacity <= 0 || !ClipToSurface(S, Rect)) return;
    const int bpp = S.BytesPerPixel;
    uint8_t* dst = S.At(Rect.Left, Rect.Top);
    const int rowBytes = Rect.Width() * bpp, rows = Rect.Height();
    const PixelKernels& k = Kernels();
    BytePattern p;
    switch (S.Mode) {
    case kModeAdd:
    case kModeSubtract: {
        // Opacity is not limited to 256 here: the scaled value saturates.
        uint32_t v = PerChannel(bpp, [&](int c) { return std::min<int64_t>(255, FloorW(Ch(Value, c), Opacity)); });
        if (LibAddSub(S.Mode == kModeAdd, dst, S.Stride, bpp, Rect.Width(), rows, v)) return;
        MakeValuePattern(p, S, v, 256);
        (S.Mode == kModeAdd ? k.AddBytes : k.SubBytes)(dst, S.Stride, rowBytes, rows, p);
        return;
    }
    case kModeChannel:
        if (S.Channel >= Channels(bpp)) return;
        MakeChannelPattern(p, Value, bpp, S.Channel, std::min(Opacity, 256));
        k.LerpBytes(dst, S.Stride, rowBytes, rows, p);
        return;
    case kModeWrite:
    case kModeDither:
        // Opaque: a one-column 32-bit rectangle word by word, wider ones
        // and every 24-bit one through the library's set.
        if (Opacity >= 256 && (bpp == 3 || Rect.Width() > 1) && LibSet(dst, S.Stride, bpp, Rect.Width(), rows, Value))
            return;
        MakeValuePattern(p, S, Value, std::min(Opacity, 256));
        (Opacity >= 256 ? k.SetBytes : k.LerpBytes)(dst, S.Stride, rowBytes, rows, p);
        return;
    default: return;
    }
}

void FillBorder(const PixelSurface& S, const PixelRect& R, uint32_t Value, int32_t Width, int32_t Opacity) {
    if (Width <= 0 || R.IsEmpty()) return;
    // Bands never overlap, so a translucent border is even on every side.
    const int32_t topEnd = int32_t(std::min<int64_t>(int64_t(R.Top) + Width, R.Bottom));
    const int32_t bottomStart = int32_t(std::max<int64_t>(int64_t(R.Bottom) - Width, topEnd));
    const int32_t leftEnd = int32_t(std::min<int64_t>(int64_t(R.Left) + Width, R.Right));
    const int32_t rightStart = int32_t(std::max<int64_t>(int64_t(R.Right) - Width, leftEnd));
    FillRect(S, {R.Left, R.Top, R.Right, topEnd}, Value, Opacity);
    FillRect(S, {R.Left, bottomStart, R.Right, R.Bottom}, Value, Opacity);
    FillRect(S, {R.Left, topEnd, leftEnd, bottomStart}, Value, Opacity);
    FillRect(S, {rightStart, topEnd, R.Right, bottomStart}, Value, Opacity);
}

void FrameRect(const PixelSurface& S, const PixelRect& R, uint32_t LightValue, int32_t Opacity, uint32_t DarkValue) {
    if (R.IsEmpty()) return;
    FillRect(S, {R.Left, R.Top, R.Right - 1, R.Top + 1}, LightValue, Opacity);
    FillRect(S, {R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1}, LightValue, Opacity);
    FillRect(S, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, DarkValue, Opacity);
    FillRect(S, {R.Right - 1, R.Top, R.Right, R.Bottom - 1}, DarkValue, Opacity);
}

void FillFramed(const PixelSurface& S, const PixelRect& R, uint32_t BorderValue, int32_t Width, int32_t Opacity,
                uint32_t FillValue) {
    FillBorder(S, R, BorderValue, Width, Opacity);
    const int32_t w = std::max(Width, 0);
    FillRect(S, {R.Left + w, R.Top + w, R.Right - w, R.Bottom - w}, FillValue, Opacity);
}

void FillRectAA(const PixelSurface& S, const PixelRectF& F, uint32_t Value, int CurveIndex, int32_t Opacity) {
    if (!S.Supported() || Opacity <= 0 || !Finite({F.Left, F.Top, F.Right, F.Bottom})) return;
    // Zero or negative sizes paint nothing (the coverage rule below would
    // otherwise turn a zero-width rectangle into a fully covered column).
    if (!(F.Right > F.Left) || !(F.Bottom > F.Top)) return;
    if (!Unlimited(S.Mode)) Opacity = std::min(Opacity, 256);
    auto fixed = [](double v) { return Round(Limit(v) * 256.0 - 0.49999997); };
    const int64_t fl = fixed(F.Left), ft = fixed(F.Top), fr = fixed(F.Right), fb = fixed(F.Bottom);
    const int32_t left = int32_t(fl >> 8), top = int32_t(ft >> 8), right = int32_t(fr >> 8), bottom = int32_t(fb >> 8);
    int32_t leftCov = 255 - int32_t(fl & 255), topCov = 255 - int32_t(ft & 255);
    int32_t rightFrac = int32_t(fr & 255), bottomFrac = int32_t(fb & 255);

    FillRect(S, {left + 1, top + 1, right, bottom}, Value, Opacity);
    if (right < left + 1) {
        leftCov = (leftCov + rightFrac) % 256;
        rightFrac = 0;
    }
    if (bottom < top + 1) {
        topCov = (topCov + bottomFrac) % 256;
        bottomFrac = 0;
    }
    const int32_t* curve = CoverageCurve(CurveIndex);
    const PixelRect clip = EffectiveClip(S);
    auto weight = [&](int32_t cov) { return int32_t((int64_t(Opacity) * curve[cov]) >> 8); };
    auto corner = [&](int32_t x, int32_t y, int32_t cov) {
        int32_t w = weight(cov);
        if (w > 0 && Inside(clip, x, y)) BlendPixel(S, x, y, w, Value);
    };
    auto column = [&](int32_t x, int32_t cov) {
        if (x < clip.Left || x >= clip.Right) return;
        FillRect(S, {x, top + 1, x + 1, bottom}, Value, weight(cov));
        corner(x, top, cov * topCov / 256);
        corner(x, bottom, cov * bottomFrac / 256);
    };
    column(left, leftCov);
    column(right, rightFrac);
    FillRect(S, {left + 1, top, right, top + 1}, Value, weight(topCov));
    FillRect(S, {left + 1, bottom, right, bottom + 1}, Value, weight(bottomFrac));
}

namespace {

struct GradientSteps {
    int32_t Start, Steps;
};

GradientSteps StepsOf(const PixelRect& R, uint32_t Flags) {
    if (Flags & kGradientOpenEnds) {
        int32_t start = R.Top - 1;
        return {start, std::max(R.Bottom - start, 1)};
    }
    int32_t h = R.Height();
    return {R.Top, h >= 2 ? h - 1 : 1};
}

double GradientT(const GradientSteps& g, int32_t y, uint32_t Flags) {
    double t = double(y - g.Start) / double(g.Steps);
    return (Flags & kGradientSquared) ? t * t : t;
}

// The gradient's colour at row y, rounded and clamped per channel.
uint32_t GradientColor(const PixelRect& R, uint32_t Flags, int32_t y, uint32_t TopValue, uint32_t BottomValue) {
    const GradientSteps g = StepsOf(R, Flags);
    const double t = GradientT(g, y, Flags);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        double v = double(Ch(TopValue, c)) + double(Ch(BottomValue, c) - Ch(TopValue, c)) * t;
        out |= uint32_t(Sat(std::lrint(v))) << (8 * c);
    }
    return out;
}

constexpr double kDitherRow[4] = {0.25, 0.0, 0.75, 0.5};

} // namespace

void FillGradientV(PixelSurface& S, const PixelRect& Rect, uint32_t TopValue, uint32_t Flags, int32_t Opacity,
                   uint32_t BottomValue) {
    if (!S.Supported()) return;
    const bool setDither = !(Flags & kGradientKeepDither);
    if (setDither) {
        S.DitherX = uint8_t(Rect.Left);
        S.DitherY = uint8_t(Rect.Top);
    }
    PixelRect r = Rect;
    const int bpp = S.BytesPerPixel, nch = Channels(bpp);
    const bool writes = S.Mode == kModeWrite || S.Mode == kModeDither || S.Mode == kModeAdd || S.Mode == kModeSubtract;
    if (!Unlimited(S.Mode)) Opacity = std::min(Opacity, 256);
    if (writes && Opacity > 0 && ClipToSurface(S, r)) {
        const GradientSteps g = StepsOf(Rect, Flags);
        const PixelKernels& k = Kernels();
        // Double precision: in single precision the - 0.49999997 vanishes
        // near 255 and exact colours become ties that round to even.
        const double scale = double(Opacity) / 256.0;
        const int32_t dx = S.DitherX, dy = S.DitherY, x0 = r.Left;
        const int rowBytes = r.Width() * bpp;
        double top[4], diff[4];
        for (int c = 0; c < 4; ++c) {
            top[c] = double(Ch(TopValue, c));
            diff[c] = double(Ch(BottomValue, c) - Ch(TopValue, c));
        }
        BytePattern p;
        for (int32_t y = r.Top; y < r.Bottom; ++y) {
            const double t = GradientT(g, y, Flags);
            uint32_t quad[4] = {};
            for (int c = 0; c < nch; ++c) {
                const double colour = (top[c] + diff[c] * t) * scale;
                const int32_t f = (y - dy + c) & 3;
                for (int i = 0; i < 4; ++i) {
                    double v = colour + double(f) * 0.0625 - 0.49999997 + kDitherRow[(x0 + 2 * f - dx + i) & 3];
                    quad[i] |= uint32_t(Sat(std::lrint(v))) << (8 * c);
                }
            }
            MakeQuadPattern(p, quad, bpp, 256);
            uint8_t* row = S.At(x0, y);
            switch (S.Mode) {
            case kModeAdd: k.AddBytes(row, S.Stride, rowBytes, 1, p); break;
            case kModeSubtract: k.SubBytes(row, S.Stride, rowBytes, 1, p); break;
            default:
                if (Opacity >= 256)
                    k.SetBytes(row, S.Stride, rowBytes, 1, p);
                else
                    k.ScaleAddBytes(row, S.Stride, rowBytes, 1, 256 - Opacity, p);
            }
        }
    }
    if (setDither) S.DitherX = S.DitherY = 0;
}

namespace {

int32_t LimitRadius(const PixelRect& R, int32_t Radius) {
    return std::clamp(Radius, 0, std::min(R.Width(), R.Height()) / 2);
}

// S with the clip narrowed to Square; false when nothing of it is visible.
bool Narrowed(const PixelSurface& S, const PixelRect& Square, PixelSurface& Out) {
    Out = S;
    return Intersect(Out.Clip, EffectiveClip(S), Square);
}

struct Corner {
    PixelRect Square;
    double CX, CY;
    bool Round;
    bool Top, Left;
};

std::array<Corner, 4> CornersOf(const PixelRect& R, int32_t r, bool tl, bool tr, bool bl, bool br) {
    return {{
        {{R.Left, R.Top, R.Left + r, R.Top + r}, double(R.Left + r), double(R.Top + r), tl, true, true},
        {{R.Right - r, R.Top, R.Right, R.Top + r}, double(R.Right - r - 1), double(R.Top + r), tr, true, false},
        {{R.Left, R.Bottom - r, R.Left + r, R.Bottom}, double(R.Left + r), double(R.Bottom - r - 1), bl, false, true},
        {{R.Right - r, R.Bottom - r, R.Right, R.Bottom},
         double(R.Right - r - 1),
         double(R.Bottom - r - 1),
         br,
         false,
         false},
    }};
}

} // namespace

void FillRoundRect(PixelSurface& S, const PixelRect& R, int32_t Radius, uint32_t Value, int32_t Opacity, bool RoundTL,
                   bool RoundTR, bool RoundBL, bool RoundBR) {
    if (!S.Supported() || R.IsEmpty() || Opacity <= 0) return;
    const int32_t r = LimitRadius(R, Radius);
    FillRect(S, {R.Left, R.Top + r, R.Right, R.Bottom - r}, Value, Opacity);
    FillRect(S, {R.Left + r, R.Top, R.Right - r, R.Top + r}, Value, Opacity);
    FillRect(S, {R.Left + r, R.Bottom - r, R.Right - r, R.Bottom}, Value, Opacity);
    if (r == 0) return;
    for (const Corner& c : CornersOf(R, r, RoundTL, RoundTR, RoundBL, RoundBR)) {
        PixelSurface n;
        if (!Narrowed(S, c.Square, n)) continue;
        if (c.Round)
            FillCircle(n, c.CX, c.CY, r + 1, 0, Value, Opacity / 256.0);
        else
            FillRect(n, c.Square, Value, Opacity);
    }
}

void FillRoundRectGradientV(PixelSurface& S, const PixelRect& R, int32_t Radius, uint32_t TopValue,
                            uint32_t BottomValue, int32_t Opacity, bool RoundTL, bool RoundTR, bool RoundBL,
                            bool RoundBR) {
    if (!S.Supported() || R.IsEmpty() || Opacity <= 0) return;
    const int32_t r = LimitRadius(R, Radius);
    // Every band is the whole rectangle's gradient seen through the band, so
    // the steps and the dither line up across bands.
    auto band = [&](const PixelRect& b) {
        PixelSurface n;
        if (b.IsEmpty() || !Narrowed(S, b, n)) return;
        FillGradientV(n, R, TopValue, kGradientOpenEnds, Opacity, BottomValue);
    };
    band({R.Left, R.Top + r, R.Right, R.Bottom - r});
    band({R.Left + r, R.Top, R.Right - r, R.Top + r});
    band({R.Left + r, R.Bottom - r, R.Right - r, R.Bottom});
    if (r > 0) {
        for (const Corner& c : CornersOf(R, r, RoundTL, RoundTR, RoundBL, RoundBR)) {
            if (!c.Round) {
                band(c.Square);
                continue;
            }
            PixelSurface n;
            if (!Narrowed(S, c.Square, n)) continue;
            const int32_t row = c.Top ? R.Top + r : R.Bottom - r;
            const uint32_t colour = GradientColor(R, kGradientOpenEnds, row, TopValue, BottomValue);
            FillCircle(n, c.CX, c.CY, r + 1, 0, colour, Opacity / 256.0);
        }
    }
    S.DitherX = S.DitherY = 0;
}

void FrameRoundRect(PixelSurface& S, const PixelRect& R, int32_t Radius, int32_t Width, uint32_t Value, int32_t Opacity,
                    bool RoundTL, bool RoundTR, bool RoundBL, bool RoundBR) {
    if (!S.Supported() || R.IsEmpty() || Opacity <= 0) return;
    if (std::min(R.Width(), R.Height()) <= 1) {
        FillRect(S, R, Value, Opacity);
        return;
    }
    if (Width <= 0) return;
    const int32_t r = LimitRadius(R, Radius);
    // The frame outside the corner squares as bands that never overlap:
    // top and bottom strips Width deep (full width below the corners when
    // Width exceeds the radius), then the side bands between them.
    const int32_t topEnd = int32_t(std::min<int64_t>(int64_t(R.Top) + Width, R.Bottom));
    const int32_t bottomStart = int32_t(std::max<int64_t>(int64_t(R.Bottom) - Width, topEnd));
    const int32_t leftEnd = int32_t(std::min<int64_t>(int64_t(R.Left) + Width, R.Right));
    const int32_t rightStart = int32_t(std::max<int64_t>(int64_t(R.Right) - Width, leftEnd));
    FillRect(S, {R.Left + r, R.Top, R.Right - r, std::min(topEnd, R.Top + r)}, Value, Opacity);
    FillRect(S, {R.Left, R.Top + r, R.Right, topEnd}, Value, Opacity);
    FillRect(S, {R.Left + r, std::max(bottomStart, R.Bottom - r), R.Right - r, R.Bottom}, Value, Opacity);
    FillRect(S, {R.Left, bottomStart, R.Right, R.Bottom - r}, Value, Opacity);
    const int32_t sideTop = std::max(topEnd, R.Top + r), sideBottom = std::min(bottomStart, R.Bottom - r);
    FillRect(S, {R.Left, sideTop, leftEnd, sideBottom}, Value, Opacity);
    FillRect(S, {rightStart, sideTop, R.Right, sideBottom}, Value, Opacity);
    if (r == 0) return;
    for (const Corner& c : CornersOf(R, r, RoundTL, RoundTR, RoundBL, RoundBR)) {
        PixelSurface n;
        if (!Narrowed(S, c.Square, n)) continue;
        if (c.Round) {
            FillCircle(n, c.CX, c.CY, r + 1, r + 1 - Width, Value, Opacity / 256.0);
            continue;
        }
        // Square corner: the two edge bands carried into the square.
        const PixelRect& q = c.Square;
        PixelRect h =
            c.Top ? PixelRect{q.Left, q.Top, q.Right, topEnd} : PixelRect{q.Left, bottomStart, q.Right, q.Bottom};
        PixelRect v =
            c.Left ? PixelRect{q.Left, q.Top, leftEnd, q.Bottom} : PixelRect{rightStart, q.Top, q.Right, q.Bottom};
        if (c.Top)
            v.Top = std::max(v.Top, topEnd);
        else
            v.Bottom = std::min(v.Bottom, bottomStart);
        FillRect(n, h, Value, Opacity);
        FillRect(n, v, Value, Opacity);
    }
}

namespace {
// One row of a circle's edge kept for its mirror row: the extents and the
// weights of its edge pixels in the order they are walked.
constexpr int kEdgeRows = 32, kEdgeRowPixels = 32;
struct EdgeRow {
    int32_t Lo, Hi, HoleLo, HoleHi;
    bool Made;
    std::array<int32_t, kEdgeRowPixels> Weight;
};
} // namespace

void FillCircle(const PixelSurface& S, double CX, double CY, double Radius, double InnerRadius, uint32_t Value,
                double Opacity) {
    if (!S.Supported() || !Finite({CX, CY, Radius, InnerRadius, Opacity})) return;
    if (!(Radius > 0) || !(Opacity > 0)) return;
    if (!Unlimited(S.Mode)) Opacity = std::min(Opacity, 1.0);
    CX = Limit(CX);
    CY = Limit(CY);
    Radius = std::min(Radius, kCoordLimit);
    const double rp = Radius + 0.5;
    PixelRect box{int32_t(Round(CX - rp) + 1), int32_t(Round(CY - rp) + 1), int32_t(Round(CX + rp)),
                  int32_t(Round(CY + rp))};
    if (!ClipToSurface(S, box)) return;
    const bool ring = InnerRadius > 0;
    const double r2 = Radius * Radius, twoR = 2 * Radius;
    const double t = std::max(InnerRadius - 1, 1.0 / 1024), t2 = t * t, twoT = 2 * t;
    const double maxWeight = Opacity * 256;
    auto coverage = [&](double d2) {
        double outer = std::min(1.0, (r2 - d2) / twoR);
        if (!(outer > 0)) return 0.0;
        if (ring) {
            double inner = std::min(1.0, (d2 - t2) / twoT);
            if (!(inner > 0)) return 0.0;
            outer *= inner;
        }
        return outer;
    };
    const int bpp = S.BytesPerPixel;
    // In the write mode a full weight gives the value itself.
    const bool storeFull = S.Mode == kModeWrite || S.Mode == kModeDither;
    // The reference path keeps the plain per-pixel rules.
    const bool plain = &Kernels() == &ReferenceKernels();
    auto blend = [&](int32_t x, int32_t y, int32_t w) {
        if (w <= 0) return;
        uint8_t* p = S.At(x, y);
        if (w >= 256 && storeFull) {
            Store(p, bpp, Value);
            return;
        }
        if (storeFull && bpp == 4 && !plain) {
            Store(p, 4, LerpPixel32(Load(p, 4), w, Value));
            return;
        }
        Store(p, bpp, BlendRule(S.Mode, S.Channel, bpp, Load(p, bpp), w, Value));
    };

    if (!ring || InnerRadius * 1.25 > Radius) {
        const CircleCoverage edge(Radius, ring, t, maxWeight);
        const bool fastEdges = !plain && storeFull && bpp == 4;
        // Row extents: only the two edge runs of each row are computed.
        const int32_t inside = int32_t(Round(maxWeight));
        BytePattern runPattern;
        bool runPatternMade = false;
        const double hole = ring ? t : Radius - 1;
        // Rows mirrored about a centre on a whole or half pixel have the
        // same (y - CY)², so the same extents and weights: the fast path
        // keeps those of the upper rows and replays them below.
        const double mirrorAxis = 2 * CY;
        const bool mirror = fastEdges && mirrorAxis == std::floor(mirrorAxis);
        std::array<EdgeRow, kEdgeRows> kept;
        for (EdgeRow& e : kept) e.Made = false;
        for (int32_t y = box.Top; y < box.Bottom; ++y) {
            const double dy = y - CY, dy2 = dy * dy;
            EdgeRow* slot = nullptr;
            if (mirror) {
                const double k = std::fabs(2.0 * y - mirrorAxis);
                if (k < 2 * kEdgeRows) slot = &kept[size_t(k) / 2]; // |2y - 2CY| has one parity: k / 2 is unique
            }
            const bool replay = slot && slot->Made;
            int32_t lo, hi, hl = 1, hr = 0;
            if (replay) {
                lo = slot->Lo;
                hi = slot->Hi;
                hl = slot->HoleLo;
                hr = slot->HoleHi;
            } else {
                if (r2 - dy2 <= 0) continue;
                const double xo = std::sqrt(r2 - dy2);
                lo = std::max(box.Left, int32_t(std::floor(CX - xo)));
                hi = std::min(box.Right - 1, int32_t(std::ceil(CX + xo)));
                if (hole > 0 && hole * hole - dy2 > 0) {
                    const double xh = std::sqrt(hole * hole - dy2);
                    hl = int32_t(std::floor(CX - xh)) + 1;
                    hr = int32_t(std::ceil(CX + xh)) - 1;
                }
            }
            if (fastEdges) {
                // The same pixels and rules as below, with the mode's tests
                // and the row address out of the loop.
                int32_t n = 0;
                bool fits = true;
                auto run = [&](int32_t from, int32_t to) {
                    if (from > to) return;
                    uint8_t* q = S.At(from, y);
                    for (int32_t x = from; x <= to; ++x, q += 4) {
                        int32_t w;
                        if (replay) {
                            w = slot->Weight[n++];
                        } else {
                            const double dx = x - CX;
                            w = edge.Fast(dx * dx + dy2);
                            if (slot && n < kEdgeRowPixels)
                                slot->Weight[n++] = w;
                            else
                                fits = false;
                        }
                        if (w <= 0) continue;
                        const uint32_t v = w >= 256 ? Value : LerpPixel32(Load(q, 4), w, Value);
                        std::memcpy(q, &v, 4);
                    }
                };
                if (hl <= hr) {
                    run(lo, std::min(hi, hl - 1));
                    run(std::max(lo, hr + 1), hi);
                } else {
                    run(lo, hi);
                }
                if (slot && !replay && fits) {
                    slot->Lo = lo;
                    slot->Hi = hi;
                    slot->HoleLo = hl;
                    slot->HoleHi = hr;
                    slot->Made = true;
                }
            } else {
                for (int32_t x = lo; x <= hi; ++x) {
                    if (x >= hl && x <= hr) {
                        x = hr;
                        continue;
                    }
                    const double dx = x - CX;
                    const double d2 = dx * dx + dy2;
                    blend(x, y, plain ? edge.Plain(d2) : edge.Fast(d2));
                }
            }
            if (!ring && hl <= hr) {
                const int32_t x0 = std::max(hl, lo), x1 = std::min(hr, hi) + 1;
                if (S.Mode == kModeWrite && bpp == 4 && x1 > x0) {
                    // The inner run of a row: a fill call per row (and its
                    // pattern) costs more than the row. Opaque runs are
                    // stored directly, translucent ones blended with the
                    // pattern made once for the circle.
                    uint8_t* q = S.At(x0, y);
                    if (inside >= 256) {
                        for (int32_t x = x0; x < x1; ++x, q += 4) std::memcpy(q, &Value, 4);
                    } else {
                        if (!runPatternMade) {
                            MakeValuePattern(runPattern, S, Value, inside);
                            runPatternMade = true;
                        }
                        Kernels().LerpBytes(q, S.Stride, (x1 - x0) * 4, 1, runPattern);
                    }
                } else {
                    FillRect(S, {x0, y, x1, y + 1}, Value, inside);
                }
            }
        }
        return;
    }
    // Wide rings: every pixel of the box.
    for (int32_t y = box.Top; y < box.Bottom; ++y) {
        const double dy = y - CY;
        for (int32_t x = box.Left; x < box.Right; ++x) {
            const double dx = x - CX;
            blend(x, y, int32_t(std::min(coverage(dx * dx + dy * dy) * maxWeight, maxWeight)));
        }
    }
}

void RadialGlow(const PixelSurface& S, double CX, double CY, double Radius, double VerticalScale, double Curve,
                uint32_t Value, double Opacity) {
    if (!S.Supported() || !Finite({CX, CY, Radius, VerticalScale, Curve, Opacity})) return;
    // A vertical scale of 0 would divide by zero; a negative one mirrors nothing useful.
    if (!(Radius > 0) || !(VerticalScale > 0) || !(Opacity > 0)) return;
    // (Curve + 1)^u has no real value for a base of 0 or less.
    if (Curve <= -1) return;
    if (!Unlimited(S.Mode)) Opacity = std::min(Opacity, 1.0);
    CX = Limit(CX);
    CY = Limit(CY);
    Radius = std::min(Radius, kCoordLimit);
    const double ry = std::min(Radius * VerticalScale, kCoordLimit);
    PixelRect box{int32_t(Round(CX - (Radius + 0.5)) + 1), int32_t(Round(CY - (ry + 0.5)) + 1),
                  int32_t(Round(CX + Radius + 0.5)), int32_t(Round(CY + ry + 0.5))};
    if (S.Mode == kModeDither) box = S.Clip;
    if (!ClipToSurface(S, box)) return;
    const int bpp = S.BytesPerPixel;
    const double base = Curve + 1, invR = 1 / Radius, invVS = 1 / VerticalScale;
    auto strength = [&](int32_t x, int32_t y) {
        const double dx = x - CX, dy = (y - CY) * invVS;
        const double u = 1 - std::sqrt(dx * dx + dy * dy) * invR;
        const double f = Curve == 0 ? u : (std::pow(base, u) - 1) / Curve;
        return f > 0 ? std::min(1.0, f) : 0.0;
    };
    const bool grey = Ch(Value, 0) == Ch(Value, 1) && Ch(Value, 0) == Ch(Value, 2) && Ch(Value, 0) == Ch(Value, 3);
    if (S.Mode == kModeAdd && bpp == 4 && grey) {
        const double g = Opacity * Ch(Value, 0);
        for (int32_t y = box.Top; y < box.Bottom; ++y) {
            uint8_t* p = S.At(box.Left, y);
            for (int32_t x = box.Left; x < box.Right; ++x, p += 4) {
                const double f = strength(x, y);
                if (!(f > 0)) continue;
                const int add = int(Round(f * g));
                for (int c = 0; c < 4; ++c) p[c] = uint8_t(std::min(255, p[c] + add));
            }
        }
        return;
    }
    const double scale = Opacity * 256;
    for (int32_t y = box.Top; y < box.Bottom; ++y) {
        uint8_t* p = S.At(box.Left, y);
        for (int32_t x = box.Left; x < box.Right; ++x, p += bpp) {
            const double f = strength(x, y);
            if (!(f > 0)) continue;
            int32_t w;
            uint8_t mode = S.Mode;
            if (mode == kModeDither) {
                // Ordered dither: thresholds (i + 0.5) / 16 spread over the
                // surface so that the average weight is the exact one.
                const int i = ((x - S.DitherX) * 4 + (y - S.DitherY) * 7) & 15;
                w = int32_t(std::floor(f * scale + (i + 0.5) / 16.0));
                mode = kModeWrite;
            } else {
                w = int32_t(Round(f * scale));
            }
            if (w > 0) Store(p, bpp, BlendRule(mode, S.Channel, bpp, Load(p, bpp), w, Value));
        }
    }
}

void FillPattern(const PixelSurface& S, PixelRect Rect, uint32_t A, int Kind, uint32_t B, uint32_t C) {
    if (!S.Supported() || !ClipToSurface(S, Rect)) return;
    if (S.Mode != kModeWrite && S.Mode != kModeAdd && S.Mode != kModeSubtract) return;
    const uint32_t t2[4][4] = {{C, B, A, B}, {B, C, B, C}, {A, B, C, B}, {B, C, B, C}};
    const uint32_t t3[4][4] = {{A, B, A, A}, {B, C, B, A}, {A, B, A, A}, {A, A, A, A}};
    const uint32_t t4[4][4] = {{A, A, A, A}, {A, C, B, A}, {A, B, B, A}, {A, A, A, A}};
    const uint32_t stripes[4] = {A, B, C, B};
    const int32_t dx = S.DitherX, dy = S.DitherY;
    auto at = [&](int32_t x, int32_t y) -> uint32_t {
        switch (Kind) {
        case 1: return stripes[(x - dx - (y - dy)) & 3];
        case 2: return t2[(dy - y) & 3][(x - dx) & 3];
        case 3: return t3[(dy - y) & 3][(x - dx) & 3];
        case 4: return t4[(y - dy) & 3][(x - dx) & 3];
        default: return ((x - dx - (y - dy)) & 1) ? C : A;
        }
    };
    const PixelKernels& k = Kernels();
    const int bpp = S.BytesPerPixel, rowBytes = Rect.Width() * bpp;
    BytePattern p;
    for (int32_t y = Rect.Top; y < Rect.Bottom; ++y) {
        uint32_t quad[4];
        for (int i = 0; i < 4; ++i) quad[i] = at(Rect.Left + i, y);
        MakeQuadPattern(p, quad, bpp, 256);
        uint8_t* row = S.At(Rect.Left, y);
        if (S.Mode == kModeWrite)
            k.SetBytes(row, S.Stride, rowBytes, 1, p);
        else if (S.Mode == kModeAdd)
            k.AddBytes(row, S.Stride, rowBytes, 1, p);
        else
            k.SubBytes(row, S.Stride, rowBytes, 1, p);
    }
}

// ---- Whole-rectangle conversions -------------------------------------------------

void Premultiply(const PixelSurface& S, PixelRect Rect) {
    if (!S.Supported() || S.BytesPerPixel != 4 || !ClipToSurface(S, Rect)) return;
    uint8_t* dst = S.At(Rect.Left, Rect.Top);
    if (Signal.ippiAlphaPremul_8u_AC4IR && IntStep(S.Stride) &&
        Done(Signal.ippiAlphaPremul_8u_AC4IR(dst, int(S.Stride), Roi(Rect.Width(), Rect.Height()))))
        return;
    Kernels().Premultiply32(dst, S.Stride, Rect.Width(), Rect.Height());
}

void Unpremultiply(const PixelSurface& S, PixelRect Rect) {
    if (!S.Supported() || S.BytesPerPixel != 4 || !ClipToSurface(S, Rect)) return;
    if (S.Mode == kModeWrite || S.Mode == kModeDither) {
        Kernels().Unpremultiply32(S.At(Rect.Left, Rect.Top), S.Stride, Rect.Width(), Rect.Height());
        return;
    }
    // Other modes: the new value goes through the mode's set rule.
    for (int32_t y = Rect.Top; y < Rect.Bottom; ++y)
        for (int32_t x = Rect.Left; x < Rect.Right; ++x) {
            uint8_t* p = S.At(x, y);
            const uint32_t v = Load(p, 4);
            if (v <= 0x00FFFFFFu || v >= 0xFF000000u) continue;
            const int a = Ch(v, 3);
            uint32_t u = v & 0xFF000000u;
            for (int c = 0; c < 3; ++c) u |= uint32_t(std::min(255, Ch(v, c) * 255 / a)) << (8 * c);
            Store(p, 4, SetRule(S.Mode, S.Channel, 4, v, u));
        }
}

void ScaleRect(const PixelSurface& S, PixelRect Rect, double Factor) {
    if (!S.Supported() || !std::isfinite(Factor) || !ClipToSurface(S, Rect)) return;
    // Negative factors darken to black rather than wrap.
    int64_t k = std::clamp<int64_t>(Round(std::clamp(Factor, 0.0, double(INT_MAX) / 256) * 256), 0, INT_MAX);
    if (S.BytesPerPixel == 4) {
        Kernels().ScaleBytes(S.At(Rect.Left, Rect.Top), S.Stride, Rect.Width() * 4, Rect.Height(), int(k));
        return;
    }
    // 24-bit: an 8-bit factor with a power-of-two scale, rounded half to even.
    int scale = 8;
    while (k > 255 && scale > 0) {
        k /= 2;
        --scale;
    }
    k = std::min<int64_t>(k, 255);
    uint8_t* dst = S.At(Rect.Left, Rect.Top);
    const Ipp8u kb[3] = {Ipp8u(k), Ipp8u(k), Ipp8u(k)};
    // The library's multiply costs more than our vector kernels at every
    // size (per-call overhead on small rectangles, a slower loop on large
    // ones), so it serves only the plain reference path.
    const bool library = &Kernels() == &ReferenceKernels();
    if (library && Signal.ippiMulC_8u_C3IRSfs && IntStep(S.Stride) &&
        Done(Signal.ippiMulC_8u_C3IRSfs(kb, dst, int(S.Stride), Roi(Rect.Width(), Rect.Height()), scale)))
        return;
    Kernels().MulShiftBytes(dst, S.Stride, Rect.Width() * 3, Rect.Height(), int(k), scale);
}

void BoxBlur(const PixelSurface& S, PixelRect Rect, int32_t MaskW, int32_t MaskH, int32_t AnchorX, int32_t AnchorY) {
    if (!S.Supported() || MaskW < 1 || MaskH < 1) return;
    if (AnchorX < 0 || AnchorX >= MaskW || AnchorY < 0 || AnchorY >= MaskH) return;
    if (int64_t(S.Width) < int64_t(Rect.Left) + MaskW + 2 * int64_t(AnchorX) ||
        int64_t(S.Height) < int64_t(Rect.Top) + MaskH + 2 * int64_t(AnchorY))
        return;
    // The filter reads the whole rectangle: it must lie inside the bitmap.
    PixelRect r;
    if (!Intersect(r, Rect, S.Bounds())) return;
    const int32_t outW = r.Width() - MaskW + 1, outH = r.Height() - MaskH + 1;
    if (outW <= 0 || outH <= 0) return;
    const int bpp = S.BytesPerPixel, nch = Channels(bpp);
    if (IntStep(S.Stride)) {
        auto f = nch == 4 ? Signal.ippiFilterBox_8u_C4IR : Signal.ippiFilterBox_8u_C3IR;
        if (f && Done(f(S.At(r.Left + AnchorX, r.Top + AnchorY), int(S.Stride), Roi(outW, outH), Roi(MaskW, MaskH),
                        IppiPoint{AnchorX, AnchorY})))
            return;
    }
    // Our kernels, the same rule: the mean of the window, rounded half to
    // even. Column sums slide down the rectangle; results go to a block of
    // their own first, since later windows read rows already written.
    const PixelKernels& k = Kernels();
    const int inW = r.Width(), outBytes = outW * bpp;
    std::vector<uint32_t> col(size_t(inW) * nch + 1, 0);
    std::vector<uint8_t> out(size_t(outBytes) * outH);
    auto slide = [&](int32_t y, bool add) { k.SlideColumns(col.data(), S.At(r.Left, r.Top + y), inW * bpp, add); };
    for (int32_t y = 0; y < MaskH; ++y) slide(y, true);
    const uint32_t n = uint32_t(MaskW) * uint32_t(MaskH);
    for (int32_t oy = 0; oy < outH; ++oy) {
        k.BoxRow(&out[size_t(oy) * outBytes], bpp, col.data(), outW, nch, MaskW, n);
        if (oy + 1 < outH) {
            slide(oy, false);
            slide(oy + MaskH, true);
        }
    }
    for (int32_t oy = 0; oy < outH; ++oy)
        std::memcpy(S.At(r.Left + AnchorX, r.Top + AnchorY + oy), &out[size_t(oy) * outBytes], size_t(outBytes));
}

// ---- Between surfaces ---------------------------------------------------------

bool ClipTransfer(const PixelSurface& Src, const PixelSurface& Dest, int32_t& X, int32_t& Y, PixelRect& SrcRect) {
    PixelRect s;
    if (!Intersect(s, SrcRect, Src.Bounds())) return false;
    int64_t x = int64_t(X) + (s.Left - SrcRect.Left), y = int64_t(Y) + (s.Top - SrcRect.Top);
    const PixelRect clip = EffectiveClip(Dest);
    if (clip.IsEmpty()) return false;
    if (x < clip.Left) {
        s.Left += int32_t(clip.Left - x);
        x = clip.Left;
    }
    if (y < clip.Top) {
        s.Top += int32_t(clip.Top - y);
        y = clip.Top;
    }
    if (x + s.Width() > clip.Right) s.Right = int32_t(s.Left + (clip.Right - x));
    if (y + s.Height() > clip.Bottom) s.Bottom = int32_t(s.Top + (clip.Bottom - y));
    if (s.IsEmpty()) return false;
    X = int32_t(x);
    Y = int32_t(y);
    SrcRect = s;
    return true;
}

void BlendRect(const PixelSurface& Src, const PixelSurface& Dest, int32_t X, int32_t Y, int32_t Opacity,
               PixelRect SrcRect) {
    if (!Src.Supported() || !Dest.Supported() || Src.BytesPerPixel != 4 || Dest.BytesPerPixel != 4) return;
    if (Opacity == 0 || !ClipTransfer(Src, Dest, X, Y, SrcRect)) return;
    const PixelKernels& k = Kernels();
    const uint8_t* s = Src.At(SrcRect.Left, SrcRect.Top);
    uint8_t* d = Dest.At(X, Y);
    const int w = SrcRect.Width(), h = SrcRect.Height();
    if (Opacity >= 256)
        k.Over32(d, Dest.Stride, s, Src.Stride, w, h);
    else if (Opacity > 0)
        k.OverOpacity32(d, Dest.Stride, s, Src.Stride, w, h, Opacity);
    else
        k.CrossFade32(d, Dest.Stride, s, Src.Stride, w, h, Opacity == INT_MIN ? INT_MAX : -Opacity);
}

void AlphaCompose(const PixelSurface& Src, const PixelSurface& Dest, int32_t X, int32_t Y, int32_t Alpha,
                  PixelRect SrcRect) {
    if (!Src.Supported() || !Dest.Supported()) return;
    const uint32_t a = uint32_t(std::min(Alpha, 255));
    if (Alpha <= 0 || !ClipTransfer(Src, Dest, X, Y, SrcRect)) return;
    const int sb = Src.BytesPerPixel, db = Dest.BytesPerPixel, w = SrcRect.Width();
    if (sb == db) {
        // The library's constant-alpha "over", the source at Alpha and the
        // destination at 255, written into the destination: every byte,
        // alpha included.
        uint8_t* d = Dest.At(X, Y);
        Compose(sb, Src.At(SrcRect.Left, SrcRect.Top), Src.Stride, int(a), d, Dest.Stride, 255, d, Dest.Stride, w,
                SrcRect.Height(), kComposeOver);
        return;
    }
    // Mixed bit counts: the system's alpha blend, premultiplied per-pixel
    // alpha of a 32-bit source (a 24-bit source counts as opaque), scaled by
    // the constant alpha. 24-bit rows pass through 32-bit pixels in chunks.
    const PixelKernels& k = Kernels();
    constexpr int kChunk = 128;
    uint32_t sbuf[kChunk], dbuf[kChunk];
    for (int32_t y = 0; y < SrcRect.Height(); ++y) {
        const uint8_t* s = Src.At(SrcRect.Left, SrcRect.Top + y);
        uint8_t* d = Dest.At(X, Y + y);
        for (int x0 = 0; x0 < w; x0 += kChunk) {
            const int n = std::min(kChunk, w - x0);
            const uint8_t* sp = s + x0 * sb;
            uint8_t* dp = d + x0 * db;
            if (sb == 3) {
                for (int i = 0; i < n; ++i) sbuf[i] = Load(sp + 3 * i, 3) | 0xFF000000u;
                sp = reinterpret_cast<const uint8_t*>(sbuf);
            }
            if (db == 3) {
                for (int i = 0; i < n; ++i) dbuf[i] = Load(dp + 3 * i, 3);
                k.FadeOver32(reinterpret_cast<uint8_t*>(dbuf), 0, sp, 0, n, 1, int(a));
                for (int i = 0; i < n; ++i) Store(dp + 3 * i, 3, dbuf[i]);
            } else {
                k.FadeOver32(dp, 0, sp, 0, n, 1, int(a));
            }
        }
    }
}

void AlphaCompose3(const PixelSurface& Src1, const PixelSurface& Src2, int32_t X2, int32_t Y2, int32_t Alpha2,
                   int32_t Alpha1, int Op, PixelRect SrcRect, const PixelSurface& Dest, int32_t DX, int32_t DY) {
    if (!Src1.Supported() || !Src2.Supported() || !Dest.Supported()) return;
    const int bpp = Src1.BytesPerPixel;
    if (Src2.BytesPerPixel != bpp || Dest.BytesPerPixel != bpp) return;
    if (!Src1.Premultiplied && Op < kComposePremultiplyInputs) Op += kComposePremultiplyInputs;
    if (Op < 0 || Op >= 2 * kComposePremultiplyInputs) return;
    const uint32_t a1 = uint32_t(std::clamp(Alpha1, 0, 255)), a2 = uint32_t(std::clamp(Alpha2, 0, 255));
    // Clip: destination clip first, then both sources' bitmaps; every cut
    // moves all three positions together.
    int64_t sx = SrcRect.Left, sy = SrcRect.Top, w = SrcRect.Width(), h = SrcRect.Height();
    int64_t x2 = X2, y2 = Y2, dx = DX, dy = DY;
    auto cut = [&](int64_t& pos, int64_t& size, int64_t lo, int64_t hi, int axis) {
        if (pos < lo) {
            int64_t d = lo - pos;
            (axis ? sy : sx) += d;
            (axis ? y2 : x2) += d;
            (axis ? dy : dx) += d;
            size -= d;
        }
        if (pos + size > hi) size = hi - pos;
    };
    const PixelRect dc = EffectiveClip(Dest), b1 = Src1.Bounds(), b2 = Src2.Bounds();
    cut(dx, w, dc.Left, dc.Right, 0);
    cut(dy, h, dc.Top, dc.Bottom, 1);
    cut(sx, w, b1.Left, b1.Right, 0);
    cut(sy, h, b1.Top, b1.Bottom, 1);
    cut(x2, w, b2.Left, b2.Right, 0);
    cut(y2, h, b2.Top, b2.Bottom, 1);
    if (w <= 0 || h <= 0) return;
    Compose(bpp, Src1.At(int32_t(sx), int32_t(sy)), Src1.Stride, int(a1), Src2.At(int32_t(x2), int32_t(y2)),
            Src2.Stride, int(a2), Dest.At(int32_t(dx), int32_t(dy)), Dest.Stride, int(w), int(h), Op);
}

} // namespace gfx
