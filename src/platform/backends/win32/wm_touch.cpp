// Touch and gestures on the real window system: touch windows and raw touch
// batches, gesture configuration (a copy kept here: the system has no
// query), gesture records converted to the platform's layout, the tablet
// query, and touch hit testing. Every call newer than the oldest supported
// system is loaded at run time.
//
// Touch and gesture injection is the headless desktop's: tests that need it
// skip on OS_WSF_INJECT_TOUCH.
//
// Threads: the read calls on the thread that got the message; the
// configuration from any thread (one lock inside).
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/backends/common/gesture_rule.h"
#include "platform/backends/win32/wm_input_parts.h"
#include "platform/touch.h"

using namespace os::win32;

// OsGetTouchInputInfo hands the caller's array straight to the system through a reinterpret_cast,
// so size and field offsets must match. A mismatch has to stop the build, because at run time it
// would only show as scrambled records.
static_assert(sizeof(OsTouchInput) == sizeof(TOUCHINPUT), "touch record passes as it is");
static_assert(offsetof(OsTouchInput, hSource) == offsetof(TOUCHINPUT, hSource));
static_assert(offsetof(OsTouchInput, dwID) == offsetof(TOUCHINPUT, dwID));
static_assert(offsetof(OsTouchInput, dwFlags) == offsetof(TOUCHINPUT, dwFlags));
static_assert(offsetof(OsTouchInput, dwMask) == offsetof(TOUCHINPUT, dwMask));
static_assert(offsetof(OsTouchInput, dwTime) == offsetof(TOUCHINPUT, dwTime));
static_assert(offsetof(OsTouchInput, dwExtraInfo) == offsetof(TOUCHINPUT, dwExtraInfo));
static_assert(offsetof(OsTouchInput, cxContact) == offsetof(TOUCHINPUT, cxContact));
static_assert(offsetof(OsTouchInput, cyContact) == offsetof(TOUCHINPUT, cyContact));
// OsSetGestureConfig passes its array to the system by cast, which relies on this.
static_assert(sizeof(OsGestureConfig) == sizeof(GESTURECONFIG) &&
              offsetof(OsGestureConfig, dwBlock) == offsetof(GESTURECONFIG, dwBlock));
// The gesture record differs: the system's location is two 16-bit values.
static_assert(sizeof(OsGestureInfo) == sizeof(GESTUREINFO) &&
              offsetof(OsGestureInfo, ullArguments) == offsetof(GESTUREINFO, ullArguments));
// Both hit-testing records are cast in either direction: to the system's evaluate and pack calls,
// and by OsQueryTouchHitTesting into a message parameter.
static_assert(sizeof(OsTouchHitTestingInput) == sizeof(TOUCH_HIT_TESTING_INPUT));
static_assert(offsetof(OsTouchHitTestingInput, point) == offsetof(TOUCH_HIT_TESTING_INPUT, point));
static_assert(offsetof(OsTouchHitTestingInput, boundingBox) == offsetof(TOUCH_HIT_TESTING_INPUT, boundingBox));
static_assert(offsetof(OsTouchHitTestingInput, nonOccludedBoundingBox) ==
              offsetof(TOUCH_HIT_TESTING_INPUT, nonOccludedBoundingBox));
static_assert(offsetof(OsTouchHitTestingInput, orientation) == offsetof(TOUCH_HIT_TESTING_INPUT, orientation));
static_assert(sizeof(OsTouchHitTestingProximityEvaluation) == sizeof(TOUCH_HIT_TESTING_PROXIMITY_EVALUATION));
static_assert(offsetof(OsTouchHitTestingProximityEvaluation, adjustedPoint) ==
              offsetof(TOUCH_HIT_TESTING_PROXIMITY_EVALUATION, adjustedPoint));
static_assert(OS_WM_TOUCHHITTESTING == WM_TOUCHHITTESTING);

namespace {

// State shared by all threads. The lock guards both containers and is released before a message is
// sent, since a handler may call back into functions that take it, and std::mutex is not
// recursive.
struct Touch {
    std::mutex lock;
    // The last list given to OsSetGestureConfig. A window without an entry was never configured,
    // which OsGestureWanted passes on as null; an entry with an empty list is a different case.
    std::map<HWND, std::vector<OsGestureConfig>> configs;
    // Windows registered with a nonzero value; OsQueryTouchHitTesting searches these.
    std::set<HWND> hitWindows;
};

Touch& T() {
    static Touch* t = new Touch; // outlives every static destructor
    return *t;
}

// Callers keep the answer in a function-local static, so the lookup runs once per function and a
// null answer is kept too. That is why they test the pointer before use.
template <class F> F User(const char* name) { return WmSystemProc<F>(L"user32.dll", name); }

// Answers false so that it can stand as the other branch of a call through a loaded pointer.
bool NotSupported() {
    SetLastError(OS_ERROR_NOT_SUPPORTED);
    return false;
}

// Right and bottom are exclusive, so a rectangle of zero width or height is empty, as is an
// inverted one.
bool Empty(const OsRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The score as the platform defines it, where the system has no such call.
void Evaluate(const OsRect& box, const OsTouchHitTestingInput& input, OsTouchHitTestingProximityEvaluation& e) {
    // Scores run from 0 (the point lies in the box) through 1..4094 (near, lower is closer) to
    // 4095 (no match). When there is no match the adjusted point is the touch point itself.
    const OsPoint& p = input.point;
    // The nearest pixel inside the box; the last one is right - 1, so for a box from 10 to 20 an x
    // of 25 becomes 19. The std::max keeps the upper bound from falling below the lower one for an
    // empty box, which std::clamp does not allow.
    const OsPoint n{std::clamp(p.x, box.left, std::max(box.left, box.right - 1)),
                    std::clamp(p.y, box.top, std::max(box.top, box.bottom - 1))};
    e.adjustedPoint = n;
    if (Empty(box)) {
        e.score = 4095;
        e.adjustedPoint = p;
        return;
    }
    if (n.x == p.x && n.y == p.y) {
        e.score = 0;
        return;
    }
    const OsRect& c = input.boundingBox;
    // The overlap of the control with the contact area. If they do not touch, the control is out
    // of reach however near the point is.
    const OsRect reach{std::max(box.left, c.left), std::max(box.top, c.top), std::min(box.right, c.right),
                       std::min(box.bottom, c.bottom)};
    if (Empty(reach)) {
        e.score = 4095;
        e.adjustedPoint = p;
        return;
    }
    // Distance is measured against half the diagonal of the contact. For a contact of 30 by 40
    // that is 25, so a distance of 5 gives 1 + 5 * 4093 / 25 = 819.6, stored as 819. The floor of
    // 1.0 matters for a contact of one pixel, whose half diagonal is about 0.71.
    const double d = std::hypot(double(n.x - p.x), double(n.y - p.y));
    const double reachDist = std::max(1.0, std::hypot(double(c.right - c.left), double(c.bottom - c.top)) / 2);
    // The clamp keeps a near miss apart from the reserved scores 0 and 4095.
    e.score = uint16_t(std::clamp(1.0 + d * 4093.0 / reachDist, 1.0, 4094.0));
}

// The platform's packed form: score in bits 0..11, the adjusted point's
// offset from the touch point in bits 12..21 (x) and 22..31 (y).
OsLRESULT Pack(const OsTouchHitTestingInput& input, const OsTouchHitTestingProximityEvaluation& e) {
    // Ten signed bits hold -512..511; a larger offset is cut to that range so that it cannot spill
    // into the neighbouring field.
    const int32_t dx = std::clamp(e.adjustedPoint.x - input.point.x, -512, 511);
    const int32_t dy = std::clamp(e.adjustedPoint.y - input.point.y, -512, 511);
    // The masks keep the low ten bits of the two's complement value: an offset of -3 is stored as
    // 0x3FD, which the unpacking turns back into -3.
    return OsLRESULT((uint32_t(std::min<uint16_t>(e.score, 4095)) & 0xFFF) | ((uint32_t(dx) & 0x3FF) << 12) |
                     ((uint32_t(dy) & 0x3FF) << 22));
}

} // namespace

// --- Touch windows and batches ----------------------------------------------------

OS_EXTERN_C bool OsRegisterTouchWindow(OsHWND window, uint32_t flags) {
    static const auto f = User<BOOL(WINAPI*)(HWND, ULONG)>("RegisterTouchWindow");
    return f ? f(ToHwnd(window), flags) : NotSupported();
}

OS_EXTERN_C bool OsUnregisterTouchWindow(OsHWND window) {
    static const auto f = User<BOOL(WINAPI*)(HWND)>("UnregisterTouchWindow");
    return f ? f(ToHwnd(window)) : NotSupported();
}

OS_EXTERN_C bool OsIsTouchWindow(OsHWND window, uint32_t* flags) {
    static const auto f = User<BOOL(WINAPI*)(HWND, ULONG*)>("IsTouchWindow");
    ULONG got = 0;
    // The caller's flags are written only when the window is a touch window.
    if (!f || !f(ToHwnd(window), &got)) return false;
    if (flags) *flags = got;
    return true;
}

OS_EXTERN_C bool OsGetTouchInputInfo(OsHTOUCHINPUT input, uint32_t count, OsTouchInput* inputs, int32_t size) {
    static const auto f = User<BOOL(WINAPI*)(HTOUCHINPUT, UINT, TOUCHINPUT*, int)>("GetTouchInputInfo");
    // Checked before the loaded pointer, so a wrong size or a null array is reported as a bad
    // parameter on every system.
    if (size != int32_t(sizeof(OsTouchInput)) || !inputs) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    return f ? f(reinterpret_cast<HTOUCHINPUT>(input), count, reinterpret_cast<TOUCHINPUT*>(inputs), size)
             : NotSupported();
}

OS_EXTERN_C bool OsCloseTouchInputHandle(OsHTOUCHINPUT input) {
    static const auto f = User<BOOL(WINAPI*)(HTOUCHINPUT)>("CloseTouchInputHandle");
    return f ? f(reinterpret_cast<HTOUCHINPUT>(input)) : NotSupported();
}

OS_EXTERN_C bool OsInjectTouch(const OsTouchPoint*, uint32_t) { return NotSupported(); }

// --- Gestures ---------------------------------------------------------------------

OS_EXTERN_C bool OsSetGestureConfig(OsHWND window, uint32_t reserved, uint32_t count, const OsGestureConfig* configs,
                                    uint32_t size) {
    // A null array is accepted when count is 0; the stored list then becomes empty.
    if (size != sizeof(OsGestureConfig) || (count && !configs)) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    HWND w = ToHwnd(window);
    if (!IsWindow(w)) {
        SetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    {
        Touch& t = T();
        std::lock_guard lock(t.lock);
        // Replaces the whole earlier list; nothing is merged.
        t.configs[w].assign(configs, configs + count);
    }
    // The copy decides what the toolkit asks for; a system without gestures
    // simply sends none.
    static const auto f = User<BOOL(WINAPI*)(HWND, DWORD, UINT, GESTURECONFIG*, UINT)>("SetGestureConfig");
    // The system's answer is ignored, as the stored copy already holds the request. An empty list
    // changes the copy only and is not passed on.
    if (f && count)
        f(w, reserved, count, reinterpret_cast<GESTURECONFIG*>(const_cast<OsGestureConfig*>(configs)),
          sizeof(GESTURECONFIG));
    return true;
}

OS_EXTERN_C bool OsGestureWanted(OsHWND window, uint32_t gestureId) {
    HWND w = ToHwnd(window);
    if (!IsWindow(w)) return false;
    Touch& t = T();
    // Held through the call below, which reads the list inside the map; another thread could
    // replace it meanwhile.
    std::lock_guard lock(t.lock);
    auto it = t.configs.find(w);
    return os::GestureWantedBy(it == t.configs.end() ? nullptr : &it->second, gestureId);
}

OS_EXTERN_C bool OsGetGestureInfo(OsHGESTUREINFO info, OsGestureInfo* out) {
    static const auto f = User<BOOL(WINAPI*)(HGESTUREINFO, GESTUREINFO*)>("GetGestureInfo");
    // The caller must fill in cbSize beforehand.
    if (!out || out->cbSize != sizeof(OsGestureInfo)) {
        SetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    // The system fills its own record first, because its 16-bit coordinates must be widened to
    // OsPoint. If the call fails, the caller's record stays untouched.
    GESTUREINFO g{};
    g.cbSize = sizeof(g);
    if (!f) return NotSupported();
    if (!f(reinterpret_cast<HGESTUREINFO>(info), &g)) return false;
    *out = OsGestureInfo{sizeof(OsGestureInfo),
                         g.dwFlags,
                         g.dwID,
                         FromHwnd(g.hwndTarget),
                         OsPoint{g.ptsLocation.x, g.ptsLocation.y},
                         g.dwInstanceID,
                         g.dwSequenceID,
                         g.ullArguments,
                         g.cbExtraArgs};
    return true;
}

OS_EXTERN_C bool OsCloseGestureInfoHandle(OsHGESTUREINFO info) {
    static const auto f = User<BOOL(WINAPI*)(HGESTUREINFO)>("CloseGestureInfoHandle");
    return f ? f(reinterpret_cast<HGESTUREINFO>(info)) : NotSupported();
}

// Puts vx in bits 0..15 and vy in bits 16..31. The casts to uint16_t stop a negative vx from
// spreading its sign over vy: -2 and 3 give 0x3FFFE.
OS_EXTERN_C uint64_t OsPackInertia(int16_t vx, int16_t vy) {
    return uint64_t(uint16_t(vx)) | (uint64_t(uint16_t(vy)) << 16);
}

OS_EXTERN_C bool OsInjectGesture(OsPoint, uint32_t, uint32_t, uint64_t) { return NotSupported(); }

OS_EXTERN_C OsLRESULT OsQueryTabletGestureStatus(OsPoint screen) {
    // What the tablet service asks the window under a press.
    HWND w = WindowFromPoint(POINT{screen.x, screen.y});
    if (!w) return 0;
    // The position travels as two 16-bit halves, x low and y high, so a handler must read them as
    // signed: a screen x of -5 arrives as 0xFFFB.
    return SendMessageW(w, OS_WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0,
                        LPARAM(uint32_t(uint16_t(screen.x)) | (uint32_t(uint16_t(screen.y)) << 16)));
}

// --- Touch hit testing ----------------------------------------------------------

OS_EXTERN_C bool OsEvaluateProximityToRect(const OsRect* controlBox, const OsTouchHitTestingInput* input,
                                           OsTouchHitTestingProximityEvaluation* evaluation) {
    if (!controlBox || !input || !evaluation) return false;
    static const auto f =
        User<BOOL(WINAPI*)(const RECT*, const TOUCH_HIT_TESTING_INPUT*, TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*)>(
            "EvaluateProximityToRect");
    if (f)
        return f(reinterpret_cast<const RECT*>(controlBox), reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(input),
                 reinterpret_cast<TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*>(evaluation));
    // Reached only where the system lacks the call; otherwise its own score and result are
    // answered.
    Evaluate(*controlBox, *input, *evaluation);
    return true;
}

OS_EXTERN_C OsLRESULT OsPackTouchHitTestingProximityEvaluation(const OsTouchHitTestingInput* input,
                                                               const OsTouchHitTestingProximityEvaluation* evaluation) {
    // 4095 is the packed form of no match: the worst score with both offsets zero.
    if (!input || !evaluation) return 4095;
    // The answer to WM_TOUCHHITTESTING goes back to the system: its own
    // packing where it has one.
    static const auto f =
        User<LRESULT(WINAPI*)(const TOUCH_HIT_TESTING_INPUT*, const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*)>(
            "PackTouchHitTestingProximityEvaluation");
    if (f)
        return f(reinterpret_cast<const TOUCH_HIT_TESTING_INPUT*>(input),
                 reinterpret_cast<const TOUCH_HIT_TESTING_PROXIMITY_EVALUATION*>(evaluation));
    return Pack(*input, *evaluation);
}

OS_EXTERN_C bool OsUnpackTouchHitTestingProximityEvaluation(OsLRESULT packed,
                                                            OsTouchHitTestingProximityEvaluation* evaluation) {
    if (!evaluation) return false;
    const uint32_t v = uint32_t(packed);
    evaluation->score = uint16_t(v & 0xFFF);
    // Extends a ten-bit value's sign: 0x3FD has bit 0x200 set, so 1021 - 1024 gives -3.
    auto sign10 = [](uint32_t x) { return int32_t(x & 0x200 ? int32_t(x) - 0x400 : int32_t(x)); };
    // This is the offset from the touch point, not a screen position as in the evaluation that was
    // packed; the caller adds the touch point to get one.
    evaluation->adjustedPoint = OsPoint{sign10((v >> 12) & 0x3FF), sign10((v >> 22) & 0x3FF)};
    return true;
}

OS_EXTERN_C bool OsRegisterTouchHitTestingWindow(OsHWND window, uint32_t value) {
    HWND w = ToHwnd(window);
    if (!IsWindow(w)) {
        SetLastError(OS_ERROR_INVALID_HANDLE);
        return false;
    }
    {
        Touch& t = T();
        std::lock_guard lock(t.lock);
        // Any nonzero value registers the window; 0 withdraws it.
        if (value)
            t.hitWindows.insert(w);
        else
            t.hitWindows.erase(w);
    }
    static const auto f = User<BOOL(WINAPI*)(HWND, ULONG)>("RegisterTouchHitTestingWindow");
    // The result is ignored: the set above is enough for OsQueryTouchHitTesting, even on a system
    // without this call.
    if (f) f(w, value);
    return true;
}

OS_EXTERN_C OsLRESULT OsQueryTouchHitTesting(const OsTouchHitTestingInput* input) {
    // What the system asks a registered window under a touch.
    if (!input) return 4095;
    HWND w = WindowFromPoint(POINT{input->point.x, input->point.y});
    {
        // Climbs from the window under the point to the nearest registered one. The climb stops at
        // a window without WS_CHILD, because GetParent would answer the owner of a popup, which is
        // not the window around it.
        Touch& t = T();
        std::lock_guard lock(t.lock);
        while (w && !t.hitWindows.count(w)) w = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr;
    }
    if (!w) return 4095;
    // Sent after the lock is released, so the handler may register or withdraw windows.
    return SendMessageW(w, WM_TOUCHHITTESTING, 0, reinterpret_cast<LPARAM>(input));
}

namespace os::win32 {

// The system may reuse a window handle, so an entry left behind would apply to a later, unrelated
// window. Windows without entries are fine here.
void WmForgetWindowTouch(HWND window) {
    Touch& t = T();
    std::lock_guard lock(t.lock);
    t.configs.erase(window);
    t.hitWindows.erase(window);
}

} // namespace os::win32
