// Binary contract between the plug-in and the font-cache companion
// ("DeridEzovUruza"): the parameter block, the text record, the function
// tables of the objects the companion hands out, and its exports.
//
// Plain C layout only: both modules may be built by different compilers. On
// 32-bit targets every offset is the contract's; on 64-bit targets only the
// fields that carry addresses widen to pointer size. Every table slot uses
// VELTO_CALL. No exception ever crosses one of these calls.
//
// Threads: font objects and the animation timer are for the user-interface
// thread; the thread bank may be run from any thread (see each table).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/api.h"

// The descriptor's cache parameter block (36 bytes). The cache copies it on
// acquisition; the caller may change or free its own block afterwards.
struct TFontCacheParams {
    uint32_t Reserved; // always 0
    float Height;      // pixel height of the em, 1..1000
    float Aspect;      // horizontal stretch, 1 = as designed
    float Weight;      // emboldening; negative lightens
    float WeightAspect;
    float Italic; // slant
    float Sharpness;
    uint16_t Filter;  // TQFFilter
    uint16_t Hinting; // TQFHinting
    uint32_t Flags;   // glyph-font flags (0x20, 0x100)
};
static_assert(sizeof(TFontCacheParams) == 36);
static_assert(offsetof(TFontCacheParams, Reserved) == 0);
static_assert(offsetof(TFontCacheParams, Height) == 4);
static_assert(offsetof(TFontCacheParams, Aspect) == 8);
static_assert(offsetof(TFontCacheParams, Weight) == 12);
static_assert(offsetof(TFontCacheParams, WeightAspect) == 16);
static_assert(offsetof(TFontCacheParams, Italic) == 20);
static_assert(offsetof(TFontCacheParams, Sharpness) == 24);
static_assert(offsetof(TFontCacheParams, Filter) == 28);
static_assert(offsetof(TFontCacheParams, Hinting) == 30);
static_assert(offsetof(TFontCacheParams, Flags) == 32);

enum TQFFilter : uint16_t {
    QFF_None,
    QFF_Default,
    QFF_Sharper,
    QFF_Smoother,
    QFF_Greyscale,
    QFF_Blur,
    QFF_LightShadow,
    QFF_StrongShadow,
    QFF_Glow,
    QFF_OutGlow,
};
enum TQFHinting : uint16_t {
    QFH_None,
    QFH_Default,
    QFH_Light,
    QFH_Internal,
    QFH_LCD,
};

// Text flags the record carries. Bits not named here pass through.
enum : uint32_t {
    TF_HALIGN_MASK = 0x3, // 0 left, 1 right, 2 centre
    TF_RIGHT = 0x1,
    TF_HCENTER = 0x2,
    TF_VALIGN_MASK = 0x38, // 0 or 8 top, 16 bottom, 24 centre
    TF_BOTTOM = 0x10,
    TF_VCENTER = 0x18,
    TF_CLIP = 0x40000,
    TF_MEASURING = 0x80000,
    TF_MEASURE_MASK = 0x300000,
    TF_MEASURE = 0x100000,            // measure the layout box
    TF_MEASURE_NO_YOFFSET = 0x200000, // layout box, caller keeps YOffset
    TF_MEASURE_INK = 0x300000,        // measure the inked pixels' bounds
};

#pragma pack(push, 1)
// One text to draw or measure. Pixels is the top-left of the drawing area
// (premultiplied 32-bit, rows Stride bytes apart); Width and Height bound
// it. The rectangle is relative to the area. When measuring, the cache
// writes the text's rectangle back into Left..Bottom.
struct TTextRecord {
    uint32_t Reserved;
    void* Pixels;
    int32_t Stride;
    int32_t Width;
    int32_t Height;
    double Left, Top, Right, Bottom;
    const char16_t* Text;
    uint32_t Color;  // premultiplied pixel 0xAARRGGBB
    int32_t Opacity; // 1/256 steps, 256 opaque
    uint32_t Flags;
    double XSpacing;    // extra pixels after every character
    double YSpacing;    // line step as a multiple of the line height
    double MaxXSpacing; // largest extra spacing the cache applies
};
#pragma pack(pop)

static_assert(offsetof(TTextRecord, Reserved) == 0);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(TTextRecord) == 92);
static_assert(offsetof(TTextRecord, Pixels) == 4);
static_assert(offsetof(TTextRecord, Stride) == 8);
static_assert(offsetof(TTextRecord, Width) == 12);
static_assert(offsetof(TTextRecord, Height) == 16);
static_assert(offsetof(TTextRecord, Left) == 20);
static_assert(offsetof(TTextRecord, Top) == 28);
static_assert(offsetof(TTextRecord, Right) == 36);
static_assert(offsetof(TTextRecord, Bottom) == 44);
static_assert(offsetof(TTextRecord, Text) == 52);
static_assert(offsetof(TTextRecord, Color) == 56);
static_assert(offsetof(TTextRecord, Opacity) == 60);
static_assert(offsetof(TTextRecord, Flags) == 64);
static_assert(offsetof(TTextRecord, XSpacing) == 68);
static_assert(offsetof(TTextRecord, YSpacing) == 76);
static_assert(offsetof(TTextRecord, MaxXSpacing) == 84);
#else
static_assert(sizeof(TTextRecord) == 100);
static_assert(offsetof(TTextRecord, Pixels) == 4);
static_assert(offsetof(TTextRecord, Stride) == 12);
static_assert(offsetof(TTextRecord, Width) == 16);
static_assert(offsetof(TTextRecord, Height) == 20);
static_assert(offsetof(TTextRecord, Left) == 24);
static_assert(offsetof(TTextRecord, Top) == 32);
static_assert(offsetof(TTextRecord, Right) == 40);
static_assert(offsetof(TTextRecord, Bottom) == 48);
static_assert(offsetof(TTextRecord, Text) == 56);
static_assert(offsetof(TTextRecord, Color) == 64);
static_assert(offsetof(TTextRecord, Opacity) == 68);
static_assert(offsetof(TTextRecord, Flags) == 72);
static_assert(offsetof(TTextRecord, XSpacing) == 76);
static_assert(offsetof(TTextRecord, YSpacing) == 84);
static_assert(offsetof(TTextRecord, MaxXSpacing) == 92);
#endif

// The seven metric values, in pixels.
enum : int {
    FM_ASCENT,       // baseline to the top of the line
    FM_DESCENT,      // baseline to the bottom of the line (positive)
    FM_LINEGAP,      // the face's recommended extra gap between lines
    FM_LINEHEIGHT,   // ascent + descent: the toolkit's line height
    FM_EMHEIGHT,     // the requested height
    FM_CAPHEIGHT,    // height of capitals
    FM_AVERAGEWIDTH, // average advance
    FM_COUNT,
};

struct TFontObject;
// Font object operations, in slot order.
struct TFontObjectOps {
    void(VELTO_CALL* Release)(TFontObject* self);                        // 0
    void(VELTO_CALL* AddRef)(TFontObject* self);                         // 1
    int32_t(VELTO_CALL* IsValid)(TFontObject* self);                     // 2: 1 when a face loaded
    int32_t(VELTO_CALL* TextOp)(TFontObject* self, TTextRecord* record); // 3: 1 done, 0 failed
    int32_t(VELTO_CALL* GetMetrics)(TFontObject* self, float* metrics);  // 4: FM_COUNT floats
};
struct TFontObject {
    const TFontObjectOps* Ops;
};
static_assert(offsetof(TFontObjectOps, Release) == 0 * sizeof(void*));
static_assert(offsetof(TFontObjectOps, AddRef) == 1 * sizeof(void*));
static_assert(offsetof(TFontObjectOps, IsValid) == 2 * sizeof(void*));
static_assert(offsetof(TFontObjectOps, TextOp) == 3 * sizeof(void*));
static_assert(offsetof(TFontObjectOps, GetMetrics) == 4 * sizeof(void*));
static_assert(sizeof(TFontObjectOps) == 5 * sizeof(void*));
static_assert(offsetof(TFontObject, Ops) == 0);

// Shared animation timer; a step is a method of an object (code, object).
// All operations are for the user-interface thread only. While a step is
// registered the timer runs its own frame clock: a window timer of the
// thread that registered the first step, at the frame interval, which
// calls StepFrames from that thread's message loop with the frames that
// passed since the last step.
typedef void(VELTO_CALL* TAnimStepProc)(void* object);
struct TAnimTimer;
struct TAnimTimerOps {
    // 1st: runs every registered step once, as `frames` display frames
    // having passed (frames < 1 counts as 1); returns how many ran.
    int32_t(VELTO_CALL* StepFrames)(TAnimTimer* self, int32_t frames);
    int32_t(VELTO_CALL* FramesElapsed)(TAnimTimer* self);             // 2nd
    int32_t(VELTO_CALL* FrameInterval)(TAnimTimer* self);             // 3rd
    int32_t(VELTO_CALL* StepCount)(TAnimTimer* self);                 // 4th: registered steps
    void(VELTO_CALL* SetFrameInterval)(TAnimTimer* self, int32_t ms); // 5th: ms > 0
    void(VELTO_CALL* Release)(TAnimTimer* self);                      // 6th: drops every step
    int32_t(VELTO_CALL* FormsShown)(TAnimTimer* self);                // 7th: FormShown calls
    void(VELTO_CALL* FormShown)(TAnimTimer* self);                    // 8th
    // 9th: 0 not registered (null step), 1 newly registered, 2 already was.
    int32_t(VELTO_CALL* RegisterStep)(TAnimTimer* self, TAnimStepProc step, void* object);
    // 10th: 1 when it was registered.
    int32_t(VELTO_CALL* UnregisterStep)(TAnimTimer* self, TAnimStepProc step, void* object);
    // 11th: 1 when any step of the object was registered.
    int32_t(VELTO_CALL* UnregisterObject)(TAnimTimer* self, void* object);
    // 12th: manual mode (non-zero) stops the timer's own frame clock; frames
    // then advance only through StepFrames (tests). Off by default.
    void(VELTO_CALL* SetManual)(TAnimTimer* self, int32_t on);
};
struct TAnimTimer {
    const TAnimTimerOps* Ops;
};
static_assert(offsetof(TAnimTimerOps, StepFrames) == 0 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, FramesElapsed) == 1 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, FrameInterval) == 2 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, StepCount) == 3 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, SetFrameInterval) == 4 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, Release) == 5 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, FormsShown) == 6 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, FormShown) == 7 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, RegisterStep) == 8 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, UnregisterStep) == 9 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, UnregisterObject) == 10 * sizeof(void*));
static_assert(offsetof(TAnimTimerOps, SetManual) == 11 * sizeof(void*));
static_assert(sizeof(TAnimTimerOps) == 12 * sizeof(void*));
static_assert(offsetof(TAnimTimer, Ops) == 0);

// The cache's worker-thread bank. Run calls task(context, i) for i in
// [0, count) and returns when all are done.
typedef void(VELTO_CALL* TBankTask)(void* context, int32_t index);
struct TThreadBank;
struct TThreadBankOps {
    void(VELTO_CALL* Release)(TThreadBank* self);
    int32_t(VELTO_CALL* ThreadCount)(TThreadBank* self);
    void(VELTO_CALL* Run)(TThreadBank* self, TBankTask task, void* context, int32_t count);
};
struct TThreadBank {
    const TThreadBankOps* Ops;
};
static_assert(offsetof(TThreadBankOps, Release) == 0 * sizeof(void*));
static_assert(offsetof(TThreadBankOps, ThreadCount) == 1 * sizeof(void*));
static_assert(offsetof(TThreadBankOps, Run) == 2 * sizeof(void*));
static_assert(sizeof(TThreadBankOps) == 3 * sizeof(void*));
static_assert(offsetof(TThreadBank, Ops) == 0);

struct TFontCacheStats {
    uint32_t Size;   // caller sets sizeof(TFontCacheStats)
    uint32_t Fonts;  // live font objects
    uint32_t Files;  // font files held in memory
    uint32_t Glyphs; // cached glyph images
    uint64_t GlyphHits;
    uint64_t GlyphMisses;
    uint64_t GlyphBytes;
};
static_assert(offsetof(TFontCacheStats, Size) == 0);
static_assert(offsetof(TFontCacheStats, Fonts) == 4);
static_assert(offsetof(TFontCacheStats, Files) == 8);
static_assert(offsetof(TFontCacheStats, Glyphs) == 12);
static_assert(offsetof(TFontCacheStats, GlyphHits) == 16);
static_assert(offsetof(TFontCacheStats, GlyphMisses) == 24);
static_assert(offsetof(TFontCacheStats, GlyphBytes) == 32);
static_assert(sizeof(TFontCacheStats) == 40);

// Exports, looked up by these names.
typedef TFontObject*(VELTO_CALL* TFontCacheAcquireFont)(const char* fileName, const TFontCacheParams* params);
typedef int32_t(VELTO_CALL* TFontCacheCleanUp)(void);
typedef int32_t(VELTO_CALL* TFontCacheGetStats)(TFontCacheStats* stats);
typedef TThreadBank*(VELTO_CALL* TAcquireSharedThreadBank)(void);
typedef TAnimTimer*(VELTO_CALL* TAcquireSharedAnimTimer)(void);
