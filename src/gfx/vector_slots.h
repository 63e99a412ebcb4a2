// Binary contract of the vector renderer object that the signal library's
// "AggCreateInstance" returns: the object's first word points to a table of
// operations, each called with the object as first argument in the
// contract's calling convention. Slot numbers are binding; every slot below
// kVectorSlotCount is present, and slots without a meaning do nothing and
// return 0.
//
// Threads: a renderer is used by one surface on the user-interface thread.
// This header only lays out the table; what each slot allocates is the
// renderer's own affair.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/api.h"

struct TVectorRenderer;
// A generic slot; callers cast it to the slot's real type (vector_slots::Get).
typedef void(VELTO_CALL* TVectorSlot)(void);

struct TVectorRenderer {
    const TVectorSlot* Slots;
};

enum TVectorSlotIndex : int {
    VS_Release = 0,          // ()
    VS_Attach = 1,           // (void* pixels, int32 width, int32 height, int32 stride)
    VS_SetFillColor = 26,    // (uint32 premultiplied pixel); also ends a gradient fill
    VS_SetLineColor = 29,    // (uint32 premultiplied pixel)
    VS_SetLineWidth = 42,    // (double)
    VS_SetRenderState = 46,  // (int32 0 immediate, 1 collect fills, 2 render collected)
    VS_ResetTransform = 52,  // ()
    VS_Translate = 58,       // (double dx, double dy)
    VS_BeginPath = 82,       // ()
    VS_MoveTo = 83,          // (double x, double y)
    VS_LineTo = 85,          // (double x, double y)
    VS_QuadTo = 93,          // (double cx, double cy, double x, double y)
    VS_CubicTo = 97,         // (double c1x, c1y, c2x, c2y, x, y)
    VS_ClosePath = 102,      // ()
    VS_Draw = 103,           // (int32 mode) -> int32 0 fill, 1 stroke, 5 even-odd fill
    VS_GradientTable = 120,  // (int32 index) -> int16_t[256][4] or null
    VS_LinearGradient = 121, // (double x1, y1, x2, y2, int32 table)
    VS_RadialGradient = 123, // (double cx, cy, r, int32 table, int32 kind, double focus, int32 spread)
    VS_ClipBox = 124,        // (int32 left, top, right, bottom), right and bottom exclusive
    VS_HitTest = 126,        // (double x, double y, int32 rule) -> int32 non-zero inside
    VS_SetResolution = 127,  // (double factor)
    VS_SetDash = 129,        // (double dash, double gap), 0 0 = solid
};

constexpr int kVectorSlotCount = 130;
static_assert(sizeof(TVectorSlot) == sizeof(void*), "a slot is one address");
static_assert(offsetof(TVectorRenderer, Slots) == 0, "the table is the object's first word");
// Every named slot lies inside the table the renderer provides.
static_assert(VS_Release == 0 && VS_Attach == 1 && VS_SetFillColor == 26 && VS_SetLineColor == 29);
static_assert(VS_SetLineWidth == 42 && VS_SetRenderState == 46 && VS_ResetTransform == 52);
static_assert(VS_Translate == 58 && VS_BeginPath == 82 && VS_MoveTo == 83 && VS_LineTo == 85);
static_assert(VS_QuadTo == 93 && VS_CubicTo == 97 && VS_ClosePath == 102 && VS_Draw == 103);
static_assert(VS_GradientTable == 120 && VS_LinearGradient == 121 && VS_RadialGradient == 123);
static_assert(VS_ClipBox == 124 && VS_HitTest == 126 && VS_SetResolution == 127);
static_assert(VS_SetDash == 129 && VS_SetDash < kVectorSlotCount);
constexpr int kGradientTableCount = 8;
constexpr int kGradientTableEntries = 256;

// Draw modes of VS_Draw.
enum : int32_t { VD_Fill = 0, VD_Stroke = 1, VD_FillEvenOdd = 5 };
// Kinds and spreads of VS_RadialGradient.
enum : int32_t { VG_Radial = 0, VG_Focal = 1 };
enum : int32_t { VG_Pad = 0, VG_Reflect = 1, VG_Repeat = 2 };

// Typed views of the slots, for callers.
namespace vector_slots {
using Release = void(VELTO_CALL*)(TVectorRenderer*);
using Attach = void(VELTO_CALL*)(TVectorRenderer*, void*, int32_t, int32_t, int32_t);
using SetColor = void(VELTO_CALL*)(TVectorRenderer*, uint32_t);
using SetDouble = void(VELTO_CALL*)(TVectorRenderer*, double);
using SetInt = void(VELTO_CALL*)(TVectorRenderer*, int32_t);
using NoArgs = void(VELTO_CALL*)(TVectorRenderer*);
using Point = void(VELTO_CALL*)(TVectorRenderer*, double, double);
using Quad = void(VELTO_CALL*)(TVectorRenderer*, double, double, double, double);
using Cubic = void(VELTO_CALL*)(TVectorRenderer*, double, double, double, double, double, double);
using Draw = int32_t(VELTO_CALL*)(TVectorRenderer*, int32_t);
using GradientTable = int16_t*(VELTO_CALL*)(TVectorRenderer*, int32_t);
using Linear = void(VELTO_CALL*)(TVectorRenderer*, double, double, double, double, int32_t);
using Radial = void(VELTO_CALL*)(TVectorRenderer*, double, double, double, int32_t, int32_t, double, int32_t);
using ClipBox = void(VELTO_CALL*)(TVectorRenderer*, int32_t, int32_t, int32_t, int32_t);
using HitTest = int32_t(VELTO_CALL*)(TVectorRenderer*, double, double, int32_t);

template <typename F> F Get(TVectorRenderer* r, int slot) { return reinterpret_cast<F>(r->Slots[slot]); }
} // namespace vector_slots

// The factory's type: no arguments, a new renderer or null.
typedef TVectorRenderer*(VELTO_CALL* TAggCreateInstance)();
