// The per-control flag set of the toolkit (one 32-bit set per control; the
// published Boolean properties of the derived controls are views of single
// bits) and the kinds of paint-list entries.
#pragma once

#include <cstdint>

enum TQuickFlag : uint32_t {
    qfNoFlicker = 0x1,        // paint through an off-screen surface
    qfClipRects = 0x2,        // paint once per rectangle of the clip region
    qfNoCanvasHandle = 0x4,   // the canvas is not bound to the device context; draw through DIB only
    qfTransparent = 0x8,      // the parent's background is painted first
    qfPaintRoot = 0x10,       // this window paints its whole subtree into its own surface
    qfNoSelfPaint = 0x20,     // the control's own paint is skipped (children still paint)
    qfOverlay = 0x40,         // the root is painted a second time, last, with the overlay bit
    qfEraseBackground = 0x80, // windowed: the window system erases the background
    qfDesignHitLower = 0x100, // design time: only the lower three quarters take clicks
    qfSolid = 0x200,          // takes mouse input; without it clicks fall through
    qfTouchTarget = 0x400,    // with qfSolid: a target for touch hit testing
    qfPreciseHitTest = 0x800, // hit test by shape
    qfNoScroll = 0x1000,      // stays in place when the parent scrolls its content
    qfHotMargins = 0x2000,    // the client rectangle extends by the margins
};
using TQuickFlags = uint32_t;

// Paint entry kind bits.
enum : uint32_t {
    pkWindowed = 0x1,   // a windowed child painted through its own painter
    pkDirect = 0x2,     // painted directly even when translucent
    pkOverlay = 0x4,    // the overlay pass
    pkNoOcclude = 0x8,  // does not occlude what lies below
    pkWindowless = 0,   // windowless child
    pkRoot = 2,         // the root itself
    pkRootOverlay = 14, // the root's overlay pass
};

// Canvas pass flag bit 0: the overlay pass paints.
constexpr uint8_t kPassOverlay = 0x1;
