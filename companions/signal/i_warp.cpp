// Geometric warps: affine (by coefficients and by quadrangles), perspective
// and bilinear quadrangle warps, remap through coordinate maps, rotation
// about a centre.
//
// Pixel centres sit at integer coordinates in both images (pSrc and pDst
// are the images' origins; the regions are rectangles inside them). Every
// destination pixel of dstROI (of the destination quadrangle, for the quad
// forms) is mapped back to the source; it is written when that point lies on
// the source region's grid of pixel centres and left alone otherwise. Taps
// outside the source region repeat its edge. Affine coefficients map source
// to destination: x' = c00 x + c01 y + c02, y' = c10 x + c11 y + c12. The
// bilinear quad warp maps the two quadrangles onto each other through the
// same (s, t) in [0, 1]^2 of their bilinear parametrisations; vertex order is
// the published one (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left,
// or any consistent order). Rotation is counter-clockwise on screen (y down)
// for positive angles in degrees.
//
// Threads: reentrant; no allocation.
#include <cmath>

#include "image_sample.h"

namespace {

using namespace image;

struct Pt {
    double x, y;
};

inline Pt Sub(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
inline double Cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }

IppStatus CheckWarp(const Ipp8u* src, IppiSize srcSize, int srcStep, IppiRect& srcRoi, const Ipp8u* dst, int dstStep,
                    const IppiRect& dstRoi, int interpolation, int n) {
    if (!src || !dst) return ippStsNullPtrErr;
    if (BadSize(srcSize) || srcRoi.width <= 0 || srcRoi.height <= 0 || dstRoi.width <= 0 || dstRoi.height <= 0 ||
        dstRoi.x < 0 || dstRoi.y < 0)
        return ippStsSizeErr;
    if (BadStep(srcStep, Bytes(srcSize.width, n)) || BadStep(dstStep, (std::int64_t(dstRoi.x) + dstRoi.width) * n))
        return ippStsStepErr;
    if (!KnownInterpolation(InterpolationKind(interpolation), false, false)) return ippStsInterpolationErr;
    if (!ClipRoi(srcRoi, srcSize)) return ippStsWrongIntersectROI;
    return ippStsNoErr;
}

// Walks dstROI; map(x, y, u, v) gives the source point and returns false to
// skip the pixel.
template <class Map>
void Warp(const Source& src, Ipp8u* dst, int dstStep, const IppiRect& dstRoi, int interpolation, Map map) {
    const int kind = InterpolationKind(interpolation);
    for (int y = dstRoi.y; y < dstRoi.y + dstRoi.height; ++y) {
        Ipp8u* d = Row(dst, dstStep, y);
        for (int x = dstRoi.x; x < dstRoi.x + dstRoi.width; ++x) {
            double u, v;
            if (!map(x, y, u, v) || !InsideCenters(src.roi, u, v)) continue;
            Sample(src, u, v, kind, d + x * src.n);
        }
    }
}

// Inverse of the forward affine map c; false when it is singular.
bool InvertAffine(const double c[2][3], double inv[2][3]) {
    double det = c[0][0] * c[1][1] - c[0][1] * c[1][0];
    double scale = std::fabs(c[0][0]) + std::fabs(c[0][1]) + std::fabs(c[1][0]) + std::fabs(c[1][1]);
    if (!(std::fabs(det) > 1e-12 * scale * scale)) return false;
    inv[0][0] = c[1][1] / det, inv[0][1] = -c[0][1] / det;
    inv[1][0] = -c[1][0] / det, inv[1][1] = c[0][0] / det;
    inv[0][2] = -(inv[0][0] * c[0][2] + inv[0][1] * c[1][2]);
    inv[1][2] = -(inv[1][0] * c[0][2] + inv[1][1] * c[1][2]);
    return true;
}

IppStatus AffineWarp(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, Ipp8u* pDst, int dstStep,
                     IppiRect dstRoi, const double coeffs[2][3], int interpolation, int n) {
    if (!coeffs) return ippStsNullPtrErr;
    if (IppStatus s = CheckWarp(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, interpolation, n)) return s;
    double inv[2][3];
    if (!InvertAffine(coeffs, inv)) return ippStsCoeffErr;
    Warp(Source{pSrc, srcStep, n, srcRoi}, pDst, dstStep, dstRoi, interpolation,
         [&](int x, int y, double& u, double& v) {
             u = inv[0][0] * x + inv[0][1] * y + inv[0][2];
             v = inv[1][0] * x + inv[1][1] * y + inv[1][2];
             return true;
         });
    return ippStsNoErr;
}

// Point in a quadrangle (boundary included), by the signs of the edge
// crossings; works for convex and non-convex simple quadrangles.
bool InQuad(const Pt q[4], double x, double y) {
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        Pt a = q[j], b = q[i];
        // On the edge: collinear and within its bounding box.
        double cr = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        double len = std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
        if (std::fabs(cr) <= 1e-9 * (len + 1) && x >= std::fmin(a.x, b.x) - 1e-9 && x <= std::fmax(a.x, b.x) + 1e-9 &&
            y >= std::fmin(a.y, b.y) - 1e-9 && y <= std::fmax(a.y, b.y) + 1e-9)
            return true;
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

bool LoadQuad(const double q[4][2], Pt out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = {q[i][0], q[i][1]};
    // A quadrangle needs area: no three consecutive vertices on one line.
    for (int i = 0; i < 4; ++i) {
        Pt a = out[i], b = out[(i + 1) % 4], c = out[(i + 2) % 4];
        if (std::fabs(Cross(Sub(b, a), Sub(c, a))) < 1e-9) return false;
    }
    return true;
}

IppStatus AffineQuad(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, const double srcQuad[4][2],
                     Ipp8u* pDst, int dstStep, IppiRect dstRoi, const double dstQuad[4][2], int interpolation, int n) {
    if (!srcQuad || !dstQuad) return ippStsNullPtrErr;
    if (IppStatus s = CheckWarp(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, interpolation, n)) return s;
    Pt sq[4], dq[4];
    if (!LoadQuad(srcQuad, sq) || !LoadQuad(dstQuad, dq)) return ippStsQuadErr;
    // The map of the first three vertices: solve [s1-s0 s2-s0] A = [d1-d0 d2-d0].
    Pt s1 = Sub(sq[1], sq[0]), s2 = Sub(sq[2], sq[0]), d1 = Sub(dq[1], dq[0]), d2 = Sub(dq[2], dq[0]);
    double det = Cross(s1, s2);
    double c[2][3];
    c[0][0] = (d1.x * s2.y - d2.x * s1.y) / det, c[0][1] = (d2.x * s1.x - d1.x * s2.x) / det;
    c[1][0] = (d1.y * s2.y - d2.y * s1.y) / det, c[1][1] = (d2.y * s1.x - d1.y * s2.x) / det;
    c[0][2] = dq[0].x - c[0][0] * sq[0].x - c[0][1] * sq[0].y;
    c[1][2] = dq[0].y - c[1][0] * sq[0].x - c[1][1] * sq[0].y;
    // The fourth destination vertex follows from the map.
    Pt fourth{c[0][0] * sq[3].x + c[0][1] * sq[3].y + c[0][2], c[1][0] * sq[3].x + c[1][1] * sq[3].y + c[1][2]};
    const bool changed = std::fabs(fourth.x - dq[3].x) + std::fabs(fourth.y - dq[3].y) > 1e-6;
    dq[3] = fourth;
    double inv[2][3];
    if (!InvertAffine(c, inv)) return ippStsQuadErr;
    Warp(Source{pSrc, srcStep, n, srcRoi}, pDst, dstStep, dstRoi, interpolation,
         [&](int x, int y, double& u, double& v) {
             if (!InQuad(dq, x, y)) return false;
             u = inv[0][0] * x + inv[0][1] * y + inv[0][2];
             v = inv[1][0] * x + inv[1][1] * y + inv[1][2];
             return true;
         });
    return changed ? IppStatus(ippStsAffineQuadChanged) : IppStatus(ippStsNoErr);
}

// The projective map taking the unit square's corners (0,0) (1,0) (1,1)
// (0,1) to q[0..3]; false when degenerate.
bool SquareToQuad(const Pt q[4], double h[3][3]) {
    double sx = q[0].x - q[1].x + q[2].x - q[3].x, sy = q[0].y - q[1].y + q[2].y - q[3].y;
    double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x, dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
    double g = 0, k = 0;
    if (std::fabs(sx) > 1e-12 || std::fabs(sy) > 1e-12) {
        double den = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(den) < 1e-12) return false;
        g = (sx * dy2 - dx2 * sy) / den;
        k = (dx1 * sy - sx * dy1) / den;
    }
    h[0][0] = q[1].x - q[0].x + g * q[1].x, h[0][1] = q[3].x - q[0].x + k * q[3].x, h[0][2] = q[0].x;
    h[1][0] = q[1].y - q[0].y + g * q[1].y, h[1][1] = q[3].y - q[0].y + k * q[3].y, h[1][2] = q[0].y;
    h[2][0] = g, h[2][1] = k, h[2][2] = 1;
    return true;
}

bool Invert3(const double m[3][3], double r[3][3]) {
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(std::fabs(det) > 1e-14)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
    return true;
}

void Mul3(const double a[3][3], const double b[3][3], double r[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

IppStatus PerspectiveQuad(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, const double srcQuad[4][2],
                          Ipp8u* pDst, int dstStep, IppiRect dstRoi, const double dstQuad[4][2], int interpolation,
                          int n) {
    if (!srcQuad || !dstQuad) return ippStsNullPtrErr;
    if (IppStatus s = CheckWarp(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, interpolation, n)) return s;
    Pt sq[4], dq[4];
    if (!LoadQuad(srcQuad, sq) || !LoadQuad(dstQuad, dq)) return ippStsQuadErr;
    // Destination to source: (square -> src) after (dst -> square).
    double toSrc[3][3], toDst[3][3], fromDst[3][3], m[3][3];
    if (!SquareToQuad(sq, toSrc) || !SquareToQuad(dq, toDst) || !Invert3(toDst, fromDst)) return ippStsQuadErr;
    Mul3(toSrc, fromDst, m);
    Warp(Source{pSrc, srcStep, n, srcRoi}, pDst, dstStep, dstRoi, interpolation,
         [&](int x, int y, double& u, double& v) {
             if (!InQuad(dq, x, y)) return false;
             double w = m[2][0] * x + m[2][1] * y + m[2][2];
             if (std::fabs(w) < 1e-14) return false;
             u = (m[0][0] * x + m[0][1] * y + m[0][2]) / w;
             v = (m[1][0] * x + m[1][1] * y + m[1][2]) / w;
             return true;
         });
    return ippStsNoErr;
}

// (s, t) with p = q0 + s e + t f + s t g, in [0, 1]^2; false when p is not in
// the quadrangle.
bool InverseBilinear(const Pt q[4], Pt p, double& s, double& t) {
    const double eps = 1e-9;
    Pt e = Sub(q[1], q[0]), f = Sub(q[3], q[0]), h = Sub(p, q[0]);
    Pt g{q[0].x - q[1].x + q[2].x - q[3].x, q[0].y - q[1].y + q[2].y - q[3].y};
    double k2 = Cross(g, f), k1 = Cross(e, f) + Cross(h, g), k0 = Cross(h, e);
    auto sFor = [&](double tt) {
        double dx = e.x + g.x * tt, dy = e.y + g.y * tt;
        return std::fabs(dx) > std::fabs(dy) ? (h.x - f.x * tt) / dx : (h.y - f.y * tt) / dy;
    };
    auto ok = [&](double a, double b) { return a >= -eps && a <= 1 + eps && b >= -eps && b <= 1 + eps; };
    double scale = std::fabs(k1) + 1;
    if (std::fabs(k2) < 1e-12 * scale) {
        if (std::fabs(k1) < 1e-14) return false;
        t = -k0 / k1, s = sFor(t);
        return ok(s, t);
    }
    double disc = k1 * k1 - 4 * k0 * k2;
    if (disc < 0) return false;
    double r = std::sqrt(disc);
    t = (-k1 - r) / (2 * k2), s = sFor(t);
    if (ok(s, t)) return true;
    t = (-k1 + r) / (2 * k2), s = sFor(t);
    return ok(s, t);
}

IppStatus BilinearQuad(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, const double srcQuad[4][2],
                       Ipp8u* pDst, int dstStep, IppiRect dstRoi, const double dstQuad[4][2], int interpolation,
                       int n) {
    if (!srcQuad || !dstQuad) return ippStsNullPtrErr;
    if (IppStatus s = CheckWarp(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, interpolation, n)) return s;
    Pt sq[4], dq[4];
    if (!LoadQuad(srcQuad, sq) || !LoadQuad(dstQuad, dq)) return ippStsQuadErr;
    Warp(Source{pSrc, srcStep, n, srcRoi}, pDst, dstStep, dstRoi, interpolation,
         [&](int x, int y, double& u, double& v) {
             double s, t;
             if (!InverseBilinear(dq, {double(x), double(y)}, s, t)) return false;
             u = sq[0].x + s * (sq[1].x - sq[0].x) + t * (sq[3].x - sq[0].x) +
                 s * t * (sq[0].x - sq[1].x + sq[2].x - sq[3].x);
             v = sq[0].y + s * (sq[1].y - sq[0].y) + t * (sq[3].y - sq[0].y) +
                 s * t * (sq[0].y - sq[1].y + sq[2].y - sq[3].y);
             return true;
         });
    return ippStsNoErr;
}

IppStatus Remap(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcRoi, const Ipp32f* pxMap, int xMapStep,
                const Ipp32f* pyMap, int yMapStep, Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation,
                int n) {
    if (!pxMap || !pyMap) return ippStsNullPtrErr;
    const IppiRect dstRoi{0, 0, dstRoiSize.width, dstRoiSize.height};
    if (IppStatus s = CheckWarp(pSrc, srcSize, srcStep, srcRoi, pDst, dstStep, dstRoi, interpolation, n)) return s;
    const std::int64_t mapRow = Bytes(dstRoiSize.width, int(sizeof(Ipp32f)));
    if (BadStep(xMapStep, mapRow) || BadStep(yMapStep, mapRow)) return ippStsStepErr;
    const auto* xm = reinterpret_cast<const Ipp8u*>(pxMap);
    const auto* ym = reinterpret_cast<const Ipp8u*>(pyMap);
    Warp(Source{pSrc, srcStep, n, srcRoi}, pDst, dstStep, dstRoi, interpolation,
         [&](int x, int y, double& u, double& v) {
             u = reinterpret_cast<const Ipp32f*>(Row(xm, xMapStep, y))[x];
             v = reinterpret_cast<const Ipp32f*>(Row(ym, yMapStep, y))[x];
             return std::isfinite(u) && std::isfinite(v);
         });
    return ippStsNoErr;
}

} // namespace

IPP_EXPORT IppStatus VELTO_CALL ippiWarpAffine_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                                                      Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                                      const double coeffs[2][3], int interpolation) {
    return AffineWarp(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, coeffs, interpolation, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpAffine_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                                                      Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                                      const double coeffs[2][3], int interpolation) {
    return AffineWarp(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, coeffs, interpolation, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpAffineQuad_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                          IppiRect srcROI, const double srcQuad[4][2], Ipp8u* pDst,
                                                          int dstStep, IppiRect dstROI, const double dstQuad[4][2],
                                                          int interpolation) {
    return AffineQuad(pSrc, srcSize, srcStep, srcROI, srcQuad, pDst, dstStep, dstROI, dstQuad, interpolation, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpAffineQuad_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                          IppiRect srcROI, const double srcQuad[4][2], Ipp8u* pDst,
                                                          int dstStep, IppiRect dstROI, const double dstQuad[4][2],
                                                          int interpolation) {
    return AffineQuad(pSrc, srcSize, srcStep, srcROI, srcQuad, pDst, dstStep, dstROI, dstQuad, interpolation, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpPerspectiveQuad_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                               IppiRect srcROI, const double srcQuad[4][2], Ipp8u* pDst,
                                                               int dstStep, IppiRect dstROI, const double dstQuad[4][2],
                                                               int interpolation) {
    return PerspectiveQuad(pSrc, srcSize, srcStep, srcROI, srcQuad, pDst, dstStep, dstROI, dstQuad, interpolation, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpPerspectiveQuad_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                               IppiRect srcROI, const double srcQuad[4][2], Ipp8u* pDst,
                                                               int dstStep, IppiRect dstROI, const double dstQuad[4][2],
                                                               int interpolation) {
    return PerspectiveQuad(pSrc, srcSize, srcStep, srcROI, srcQuad, pDst, dstStep, dstROI, dstQuad, interpolation, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpBilinearQuad_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                            IppiRect srcROI, const double srcQuad[4][2], Ipp8u* pDst,
                                                            int dstStep, IppiRect dstROI, const double dstQuad[4][2],
                                                            int interpolation) {
    return BilinearQuad(pSrc, srcSize, srcStep, srcROI, srcQuad, pDst, dstStep, dstROI, dstQuad, interpolation, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiWarpBilinearQuad_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                            IppiRect srcROI, const double srcQuad[4][2], Ipp8u* pDst,
                                                            int dstStep, IppiRect dstROI, const double dstQuad[4][2],
                                                            int interpolation) {
    return BilinearQuad(pSrc, srcSize, srcStep, srcROI, srcQuad, pDst, dstStep, dstROI, dstQuad, interpolation, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiRemap_8u_C3R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                                                 const Ipp32f* pxMap, int xMapStep, const Ipp32f* pyMap, int yMapStep,
                                                 Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation) {
    return Remap(pSrc, srcSize, srcStep, srcROI, pxMap, xMapStep, pyMap, yMapStep, pDst, dstStep, dstRoiSize,
                 interpolation, 3);
}

IPP_EXPORT IppStatus VELTO_CALL ippiRemap_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep, IppiRect srcROI,
                                                 const Ipp32f* pxMap, int xMapStep, const Ipp32f* pyMap, int yMapStep,
                                                 Ipp8u* pDst, int dstStep, IppiSize dstRoiSize, int interpolation) {
    return Remap(pSrc, srcSize, srcStep, srcROI, pxMap, xMapStep, pyMap, yMapStep, pDst, dstStep, dstRoiSize,
                 interpolation, 4);
}

IPP_EXPORT IppStatus VELTO_CALL ippiRotateCenter_8u_C4R(const Ipp8u* pSrc, IppiSize srcSize, int srcStep,
                                                        IppiRect srcROI, Ipp8u* pDst, int dstStep, IppiRect dstROI,
                                                        double angle, double xCenter, double yCenter,
                                                        int interpolation) {
    // Exact quarter turns keep exact coefficients (sin 90 must be 0, not 6e-17).
    double a = std::fmod(angle, 360.0);
    double cs, sn;
    if (a == 0)
        cs = 1, sn = 0;
    else if (std::fabs(a) == 90)
        cs = 0, sn = a > 0 ? 1 : -1;
    else if (std::fabs(a) == 180)
        cs = -1, sn = 0;
    else if (std::fabs(a) == 270)
        cs = 0, sn = a > 0 ? -1 : 1;
    else
        cs = std::cos(a * 3.14159265358979323846 / 180), sn = std::sin(a * 3.14159265358979323846 / 180);
    const double c[2][3] = {{cs, sn, xCenter - cs * xCenter - sn * yCenter},
                            {-sn, cs, yCenter + sn * xCenter - cs * yCenter}};
    return AffineWarp(pSrc, srcSize, srcStep, srcROI, pDst, dstStep, dstROI, c, interpolation, 4);
}
