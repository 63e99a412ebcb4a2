// Touch stand-in: raw touch points per window (WM_TOUCH), gesture
// configuration and gesture messages (WM_GESTURENOTIFY, WM_GESTURE), the
// tablet's press-and-hold query, and touch hit testing with proximity
// scores (WM_TOUCHHITTESTING). Tests inject touches and gestures; the
// digitizer a test sets is what the system metrics report.
//
// Threads: injection from any thread; the read calls on the thread that
// got the message. Handles are valid until closed (or the next 256 batches).
#pragma once

#include "platform/message.h"

typedef struct OsTouchInput_* OsHTOUCHINPUT;
typedef struct OsGestureInfo_* OsHGESTUREINFO;

// A raw touch point as the window system hands it out: x and y in
// hundredths of a physical pixel (screen), contact size likewise.
typedef struct {
    int32_t x, y;
    void* hSource;
    uint32_t dwID;
    uint32_t dwFlags; // OS_TOUCHEVENTF_*
    uint32_t dwMask;  // OS_TOUCHINPUTMASKF_*
    uint32_t dwTime;
    uintptr_t dwExtraInfo;
    uint32_t cxContact, cyContact;
} OsTouchInput;
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(OsTouchInput) == 40, "touch record is 40 bytes on 32-bit targets");
#else
static_assert(sizeof(OsTouchInput) == 48, "touch record is 48 bytes on 64-bit targets");
#endif
static_assert(offsetof(OsTouchInput, dwID) == 2 * sizeof(int32_t) + sizeof(void*), "identifier after the source");

enum : uint32_t {
    OS_TOUCHEVENTF_MOVE = 0x1,
    OS_TOUCHEVENTF_DOWN = 0x2,
    OS_TOUCHEVENTF_UP = 0x4,
    OS_TOUCHEVENTF_INRANGE = 0x8,
    OS_TOUCHEVENTF_PRIMARY = 0x10,
    OS_TOUCHEVENTF_NOCOALESCE = 0x20,
    OS_TOUCHEVENTF_PEN = 0x40,
    OS_TOUCHEVENTF_PALM = 0x80,
    OS_TOUCHINPUTMASKF_TIMEFROMSYSTEM = 0x1,
    OS_TOUCHINPUTMASKF_EXTRAINFO = 0x2,
    OS_TOUCHINPUTMASKF_CONTACTAREA = 0x4,
    OS_WM_TOUCHHITTESTING = 0x024D,
};

// The digitizer (SM_DIGITIZER flags, SM_MAXIMUMTOUCHES); none at start.
OS_EXTERN_C OS_API void OsDesktopSetDigitizer(int32_t digitizerFlags, int32_t maximumTouches);

OS_EXTERN_C OS_API bool OsRegisterTouchWindow(OsHWND window, uint32_t flags);
OS_EXTERN_C OS_API bool OsUnregisterTouchWindow(OsHWND window);
OS_EXTERN_C OS_API bool OsIsTouchWindow(OsHWND window, uint32_t* flags);
// Copies up to count points of a batch; false for a bad handle, a count
// larger than the batch or a record size other than sizeof(OsTouchInput).
OS_EXTERN_C OS_API bool OsGetTouchInputInfo(OsHTOUCHINPUT input, uint32_t count, OsTouchInput* inputs, int32_t size);
OS_EXTERN_C OS_API bool OsCloseTouchInputHandle(OsHTOUCHINPUT input);
// Injects one batch: points in screen pixels (x, y multiplied by 100 here).
// The batch goes to the window the first touch of a contact landed on (the
// window under the point for a new contact) when it is registered for
// touch; returns false when no registered window takes it.
typedef struct {
    int32_t x, y; // screen, hundredths of a pixel
    uint32_t id;
    uint32_t flags; // OS_TOUCHEVENTF_*
    int32_t cx, cy; // contact size in hundredths, 0: none
} OsTouchPoint;
OS_EXTERN_C OS_API bool OsInjectTouch(const OsTouchPoint* points, uint32_t count);

// --- Gestures -------------------------------------------------------------
enum : uint32_t {
    OS_GID_BEGIN = 1,
    OS_GID_END = 2,
    OS_GID_ZOOM = 3,
    OS_GID_PAN = 4,
    OS_GID_ROTATE = 5,
    OS_GID_TWOFINGERTAP = 6,
    OS_GID_PRESSANDTAP = 7,
    OS_GF_BEGIN = 0x1,
    OS_GF_INERTIA = 0x2,
    OS_GF_END = 0x4,
    OS_GC_ALLGESTURES = 0x1,
};
typedef struct {
    uint32_t dwID; // OS_GID_*, 0 for all
    uint32_t dwWant;
    uint32_t dwBlock;
} OsGestureConfig;
typedef struct {
    uint32_t cbSize;
    uint32_t dwFlags; // OS_GF_*
    uint32_t dwID;    // OS_GID_*
    OsHWND hwndTarget;
    OsPoint ptsLocation; // screen
    uint32_t dwInstanceID;
    uint32_t dwSequenceID;
    uint64_t ullArguments; // distance for two-finger tap and zoom, inertia vector for pan
    uint32_t cbExtraArgs;
} OsGestureInfo;
// Replaces the window's configuration (configs with dwID 0 apply to all).
OS_EXTERN_C OS_API bool OsSetGestureConfig(OsHWND window, uint32_t reserved, uint32_t count,
                                           const OsGestureConfig* configs, uint32_t size);
// Whether the window wants gesture id now (its configuration, or the
// default: all wanted but rotate).
OS_EXTERN_C OS_API bool OsGestureWanted(OsHWND window, uint32_t gestureId);
OS_EXTERN_C OS_API bool OsGetGestureInfo(OsHGESTUREINFO info, OsGestureInfo* out);
OS_EXTERN_C OS_API bool OsCloseGestureInfoHandle(OsHGESTUREINFO info);
// Injects a gesture at a screen point: WM_GESTURENOTIFY is sent first (the
// window may set its configuration then), then WM_GESTURE is posted when
// the window wants it. Returns whether it was posted.
OS_EXTERN_C OS_API bool OsInjectGesture(OsPoint screen, uint32_t gestureId, uint32_t flags, uint64_t arguments);
// Packs a pan inertia vector (ullArguments of a pan with OS_GF_INERTIA).
OS_EXTERN_C OS_API uint64_t OsPackInertia(int16_t vx, int16_t vy);
// Sends WM_TABLET_QUERYSYSTEMGESTURESTATUS to the window under the point
// and returns its answer (bit 0: no press-and-hold).
OS_EXTERN_C OS_API OsLRESULT OsQueryTabletGestureStatus(OsPoint screen);

// --- Touch hit testing -----------------------------------------------------
typedef struct {
    uint32_t pointerId;
    OsPoint point;      // screen
    OsRect boundingBox; // the contact, screen
    OsRect nonOccludedBoundingBox;
    uint32_t orientation;
} OsTouchHitTestingInput;
typedef struct {
    uint16_t score; // 0 best .. 4095 worst (no hit)
    OsPoint adjustedPoint;
} OsTouchHitTestingProximityEvaluation;
// Score of a control rectangle (screen) against a contact: 0 when the
// touch point is inside, else growing with the distance to the rectangle,
// 4095 when the contact box does not reach it. adjustedPoint is the
// nearest point of the rectangle.
OS_EXTERN_C OS_API bool OsEvaluateProximityToRect(const OsRect* controlBox, const OsTouchHitTestingInput* input,
                                                  OsTouchHitTestingProximityEvaluation* evaluation);
// The LRESULT form of an evaluation and back.
OS_EXTERN_C OS_API OsLRESULT OsPackTouchHitTestingProximityEvaluation(
    const OsTouchHitTestingInput* input, const OsTouchHitTestingProximityEvaluation* evaluation);
OS_EXTERN_C OS_API bool OsUnpackTouchHitTestingProximityEvaluation(OsLRESULT packed,
                                                                   OsTouchHitTestingProximityEvaluation* evaluation);
OS_EXTERN_C OS_API bool OsRegisterTouchHitTestingWindow(OsHWND window, uint32_t value);
// Sends WM_TOUCHHITTESTING (lParam: the input) to the registered window under
// the point; returns the packed answer, or the packed worst score when no
// window answers.
OS_EXTERN_C OS_API OsLRESULT OsQueryTouchHitTesting(const OsTouchHitTestingInput* input);
