// The frame painter of buttons and scroller parts: raster and vector frame
// styles, the outline that the corner styles give a frame, the rectangle a
// frame leaves for glyph and caption, the straight part of an edge, the
// point-inside test and the arrow glyph. Stateless: every call works on its
// arguments and the target surface (the outline path stays in the
// surface's renderer until the next path is started).
//
// The border-style table (BorderStyleToEx, BorderStyleFromEx,
// BorderWidthEx) and the border painter live in controls/border_styles.h.
//
// Threads: UI thread only. Nothing here allocates except the surface's
// renderer on its first use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "controls/border_styles.h"
#include "framework/types.h"

class TDIB;
class TDispMetrics;

enum TBtnFrameStyle : uint8_t {
    // Raster styles (0 and 1 draw no frame).
    FS_Bitmap,
    FS_Transparent,
    FS_Gol3D,
    FS_Gol3D2,
    FS_GolFlat,
    FS_GolFlat2,
    FS_GolGradient,
    FS_Raised,
    FS_Engraved,
    FS_Plain,
    FS_FlatBorder,
    FS_Glass,
    FS_Glass2,
    FS_GolFlatOld,
    // Vector styles (14 draws no frame).
    FS_VectorTransparent,
    FS_Sober,
    FS_SoberCombo,
    FS_SoberDarkBottom,
    FS_SoberFlat,
    FS_SoberLight,
    FS_SoberLightFill,
    FS_SoberGlass,
    FS_SoberPlain,
    FS_Pad,
    FS_TitleBar,
    FS_DigiWheel,
    FS_SoberSunken,
    FS_SoberOutline,
    FS_SoberOutlineColor,
    FS_SoberOutlineTransparent,
    FS_SoberOutlineSwitch,
    FS_SoberOutlineFill,
    FS_SoberPlainFadeIn,
    FS_Channel,
    FS_PanelTab,
    FS_DistinctArrow,
    FS_ColorBtn,
    FS_Pad2Color,
};
constexpr int kBtnFrameStyleCount = 38;
static_assert(FS_GolFlatOld == 13 && FS_VectorTransparent == 14 && FS_Sober == 15 && FS_Pad2Color == 37);

enum TBtnCornerStyle : uint8_t {
    BC_Square,
    BC_Rounded_Light,
    BC_Rounded_Medium,
    BC_Rounded_Full,
    BC_Rounded_Full_MoreRoom,
    BC_Rounded_Full_H,
    BC_Rounded_Full_V,
    BC_Rounded_Rel_Light,
    BC_Balloon_Light,
    BC_Balloon_Medium,
    BC_Balloon_Full,
    BC_CRT,
    BC_Pad_Soft,
    BC_Pad_Light,
    BC_Pad_Medium,
    BC_Pad_Full,
    BC_Pad_Cut,
    BC_Bulge_H,
    BC_Bulge_V,
    BC_Drop_H,
    BC_Drop_V,
    BC_Bean,
    BC_Bean_H,
    BC_Bean_V,
    BC_Bean_Alt_H,
    BC_Cushion_Light_H,
    BC_Cushion_Medium_H,
    BC_Drop_In_H,
    BC_Arrow_In_H,
    BC_Arrow_In_V,
    BC_Arrow_Out_H,
    BC_Arrow_Out_V,
    BC_Skew_H,
    BC_Skew_V,
    BC_AltSkew_H,
    BC_AltSkew_V,
    BC_SharpSkew_H,
    BC_SharpSkew_V,
};
constexpr int kBtnCornerStyleCount = 38;
static_assert(BC_SharpSkew_V == kBtnCornerStyleCount - 1);
// All four corner bytes at this value: no outline path is built.
constexpr uint8_t kNoOutlineCorner = 255;

// Corner indices: top-left, top-right, bottom-right, bottom-left.
enum : int { kCornerTL = 0, kCornerTR = 1, kCornerBR = 2, kCornerBL = 3 };

// Filled by the caller for each call. Colours are platform colours
// (0x00BBGGRR); the rectangle is in surface coordinates.
struct TBtnFrameInfo {
    uint32_t FaceColor = 0;
    uint32_t BackColor = 0;
    uint32_t ExtraColor = 0;
    float Lit = 0; // 0..1, pressed or highlighted look
    int32_t Reserved = 0;
    float Pulse = 0; // 0..1, the decaying second pulse
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint8_t Corners[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
    uint8_t Style = FS_Bitmap;
    TQuickBorderStyleEx Border = 0;
    const TDispMetrics* Metrics = nullptr; // null: 96 pixels per inch, line unit 1
};
static_assert(offsetof(TBtnFrameInfo, Lit) == 12 && offsetof(TBtnFrameInfo, Pulse) == 20);
static_assert(offsetof(TBtnFrameInfo, Left) == 24 && offsetof(TBtnFrameInfo, Bottom) == 36);
static_assert(offsetof(TBtnFrameInfo, Corners) == 40 && offsetof(TBtnFrameInfo, Style) == 44);
static_assert(offsetof(TBtnFrameInfo, Border) == 46);

struct TBtnCornerGeometry {
    float Left = 0, Top = 0, Right = 0, Bottom = 0; // after inward corners moved the edges
    float Rx[4] = {}, Ry[4] = {};                   // extent along the horizontal / vertical edge
    float Tension[4] = {1, 1, 1, 1};
    uint8_t Family[4] = {}; // 0 straight, 1 arc, 2..13 two-segment curves
};

// Corner setters behind the button's published corner properties.
void SetAllCorners(TBtnFrameInfo& Info, uint8_t Style);
void SetCorner(TBtnFrameInfo& Info, int Index, uint8_t Style); // index outside 0..3: nothing
void ClearCorners(TBtnFrameInfo& Info);                        // all BC_Square

// Raster styles 2..13 on whole pixels of R (right and bottom exclusive);
// styles 0, 1 and the vector styles draw nothing.
void DrawRasterFrame(uint8_t Style, TDIB& Surface, const TRect& R, const TBevelColors& Colors, bool Down);

// Vector styles 15..37 through the surface's renderer; every style (14 and
// the raster ones included) leaves the inner rectangle in Info's rectangle.
// Without a renderer only the inner rectangle is computed.
void DrawVectorFrame(TBtnFrameInfo& Info, TDIB& Surface);

TBtnCornerGeometry GetCornerGeometry(const TBtnFrameInfo& Info);
// Starts a new path in the surface's renderer and adds the closed outline.
// False when the surface has no renderer.
bool AddFrameOutline(TDIB& Surface, const TBtnCornerGeometry& Geometry);
void GetFrameInnerRect(TBtnFrameInfo& Info);
// Side 1: vertical span of the straight part of the right edge; any other
// side: horizontal span of the straight part of the bottom edge.
void GetFrameEdgeSpan(const TBtnFrameInfo& Info, int Side, float& Start, float& End);
// False without a renderer.
bool FrameContainsPoint(const TBtnFrameInfo& Info, TDIB& Surface, double X, double Y);

// Arrow glyph flags.
enum : uint32_t { AG_Stroke = 1, AG_Fractional = 2, AG_KeepColor = 4 };
// Colour is a premultiplied pixel value (0xAARRGGBB). Angle 0 points right,
// pi/2 up, pi left, 3pi/2 down. NotchOrWidth is the notch (filled) or the
// line width (stroked).
void DrawArrowGlyph(TDIB& Surface, uint32_t Color, uint32_t Flags, double Angle, double NotchOrWidth,
                    double WidthFactor, double Size, double CX, double CY);
