// Touch stand-in: touch windows, injected touch batches, gestures, the
// tablet query and touch hit testing.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/backends/common/gesture_rule.h"
#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/desktop.h"
#include "platform/touch.h"

namespace wm {
namespace {

struct TouchState {
    std::map<uint32_t, uint32_t> touchWindows; // window id -> registration flags
    std::map<uint32_t, uint32_t> hitWindows;   // window id -> hit-testing registration
    std::map<uint32_t, std::vector<OsGestureConfig>> gestureConfigs;
    std::map<uint32_t, uint32_t> contacts; // touch id -> window id, while down
    std::map<uintptr_t, std::vector<OsTouchInput>> batches;
    std::map<uintptr_t, OsGestureInfo> gestures;
    uintptr_t nextHandle = 0x100;
    uint32_t gestureInstance = 1, gestureSequence = 1;
    int32_t digitizer = 0, maxTouches = 0;
};

TouchState& T() {
    static auto* t = new TouchState;
    return *t;
}

// Keeps at most 256 open handles of a kind: the oldest go first.
template <class M> void Trim(M& m) {
    while (m.size() > 256) m.erase(m.begin());
}

Window* TouchTarget(Window* w) {
    for (; w; w = w->parent)
        if (T().touchWindows.count(w->id)) return w;
    return nullptr;
}

} // namespace

int32_t DigitizerMetric(bool maxTouches) { return maxTouches ? T().maxTouches : T().digitizer; }

void ForgetTouch(uint32_t window) {
    TouchState& t = T();
    t.touchWindows.erase(window);
    t.hitWindows.erase(window);
    t.gestureConfigs.erase(window);
    for (auto it = t.contacts.begin(); it != t.contacts.end();)
        it = it->second == window ? t.contacts.erase(it) : std::next(it);
}

} // namespace wm

using namespace wm;

OS_EXTERN_C void OsDesktopSetDigitizer(int32_t digitizerFlags, int32_t maximumTouches) {
    std::lock_guard lock(S().lock);
    T().digitizer = digitizerFlags;
    T().maxTouches = std::max(0, maximumTouches);
}

OS_EXTERN_C bool OsRegisterTouchWindow(OsHWND window, uint32_t flags) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    T().touchWindows[w->id] = flags;
    return true;
}

OS_EXTERN_C bool OsUnregisterTouchWindow(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w && T().touchWindows.erase(w->id) > 0;
}

OS_EXTERN_C bool OsIsTouchWindow(OsHWND window, uint32_t* flags) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    auto it = T().touchWindows.find(w->id);
    if (it == T().touchWindows.end()) return false;
    if (flags) *flags = it->second;
    return true;
}

OS_EXTERN_C bool OsGetTouchInputInfo(OsHTOUCHINPUT input, uint32_t count, OsTouchInput* inputs, int32_t size) {
    std::lock_guard lock(S().lock);
    auto it = T().batches.find(uintptr_t(input));
    if (it == T().batches.end() || size != int32_t(sizeof(OsTouchInput)) || !inputs || count > it->second.size()) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    std::copy_n(it->second.begin(), count, inputs);
    return true;
}

OS_EXTERN_C bool OsCloseTouchInputHandle(OsHTOUCHINPUT input) {
    std::lock_guard lock(S().lock);
    return T().batches.erase(uintptr_t(input)) > 0;
}

OS_EXTERN_C bool OsInjectTouch(const OsTouchPoint* points, uint32_t count) {
    if (!points || !count) return false;
    std::lock_guard lock(S().lock);
    TouchState& t = T();
    // A contact stays with the window it landed on.
    Window* target = nullptr;
    for (uint32_t i = 0; i < count && !target; ++i) {
        auto c = t.contacts.find(points[i].id);
        if (c != t.contacts.end()) {
            auto w = S().windows.find(c->second);
            if (w != S().windows.end() && !w->second->destroyed) target = w->second.get();
        }
    }
    if (!target) {
        OsPoint p{int32_t(std::lround(points[0].x / 100.0)), int32_t(std::lround(points[0].y / 100.0))};
        target = TouchTarget(HitCandidate(p, nullptr));
    }
    if (!target) return false;
    std::vector<OsTouchInput> batch;
    for (uint32_t i = 0; i < count; ++i) {
        const OsTouchPoint& p = points[i];
        OsTouchInput in{};
        in.x = p.x;
        in.y = p.y;
        in.hSource = reinterpret_cast<void*>(uintptr_t(1));
        in.dwID = p.id;
        in.dwFlags = p.flags;
        in.dwTime = Now32();
        in.dwMask = OS_TOUCHINPUTMASKF_TIMEFROMSYSTEM;
        if (p.cx > 0 || p.cy > 0) {
            in.dwMask |= OS_TOUCHINPUTMASKF_CONTACTAREA;
            in.cxContact = uint32_t(std::max(0, p.cx));
            in.cyContact = uint32_t(std::max(0, p.cy));
        }
        in.dwExtraInfo = 0xFF515780u | (p.id & 0x7F); // what touch-made mouse input carries
        batch.push_back(in);
        if (p.flags & OS_TOUCHEVENTF_DOWN) t.contacts[p.id] = target->id;
        if (p.flags & OS_TOUCHEVENTF_UP) t.contacts.erase(p.id);
    }
    uintptr_t h = t.nextHandle++;
    t.batches[h] = std::move(batch);
    Trim(t.batches);
    ThreadQueue* q = QueueOf(target->thread);
    if (!q) return false;
    q->posted.push_back(OsMsg{Handle(target), OS_WM_TOUCH, OsWPARAM(count), OsLPARAM(h), Now32(), CursorPos()});
    Wake(*q);
    return true;
}

OS_EXTERN_C bool OsSetGestureConfig(OsHWND window, uint32_t, uint32_t count, const OsGestureConfig* configs,
                                    uint32_t size) {
    if (size != sizeof(OsGestureConfig) || (count && !configs)) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    T().gestureConfigs[w->id].assign(configs, configs + count);
    return true;
}

OS_EXTERN_C bool OsGestureWanted(OsHWND window, uint32_t gestureId) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    auto it = T().gestureConfigs.find(w->id);
    return os::GestureWantedBy(it == T().gestureConfigs.end() ? nullptr : &it->second, gestureId);
}

OS_EXTERN_C bool OsGetGestureInfo(OsHGESTUREINFO info, OsGestureInfo* out) {
    std::lock_guard lock(S().lock);
    auto it = T().gestures.find(uintptr_t(info));
    if (it == T().gestures.end() || !out || out->cbSize != sizeof(OsGestureInfo)) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    *out = it->second;
    return true;
}

OS_EXTERN_C bool OsCloseGestureInfoHandle(OsHGESTUREINFO info) {
    std::lock_guard lock(S().lock);
    return T().gestures.erase(uintptr_t(info)) > 0;
}

OS_EXTERN_C uint64_t OsPackInertia(int16_t vx, int16_t vy) {
    return uint64_t(uint16_t(vx)) | (uint64_t(uint16_t(vy)) << 16);
}

OS_EXTERN_C bool OsInjectGesture(OsPoint screen, uint32_t gestureId, uint32_t flags, uint64_t arguments) {
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        Window* c = HitCandidate(screen, nullptr);
        if (!c) return false;
        w = FindPtr(Handle(c));
    }
    OsGestureInfo notify{sizeof(OsGestureInfo), flags, gestureId, Handle(w.get()), screen, 0, 0, 0, 0};
    if (flags & OS_GF_BEGIN) Send(w, OS_WM_GESTURENOTIFY, 0, OsLPARAM(&notify));
    if (!OsGestureWanted(Handle(w.get()), gestureId)) return false;
    std::lock_guard lock(S().lock);
    if (w->destroyed) return false;
    TouchState& t = T();
    if (flags & OS_GF_BEGIN) ++t.gestureInstance;
    OsGestureInfo info{sizeof(OsGestureInfo), flags,     gestureId, Handle(w.get()), screen, t.gestureInstance,
                       t.gestureSequence++,   arguments, 0};
    uintptr_t h = t.nextHandle++;
    t.gestures[h] = info;
    Trim(t.gestures);
    ThreadQueue* q = QueueOf(w->thread);
    if (!q) return false;
    q->posted.push_back(OsMsg{Handle(w.get()), OS_WM_GESTURE, OsWPARAM(gestureId), OsLPARAM(h), Now32(), CursorPos()});
    Wake(*q);
    return true;
}

OS_EXTERN_C OsLRESULT OsQueryTabletGestureStatus(OsPoint screen) {
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        Window* c = HitCandidate(screen, nullptr);
        if (!c) return 0;
        w = FindPtr(Handle(c));
    }
    return Send(w, OS_WM_TABLET_QUERYSYSTEMGESTURESTATUS, 0,
                OsLPARAM(uint32_t(uint16_t(screen.x)) | (uint32_t(uint16_t(screen.y)) << 16)));
}

OS_EXTERN_C bool OsEvaluateProximityToRect(const OsRect* box, const OsTouchHitTestingInput* input,
                                           OsTouchHitTestingProximityEvaluation* e) {
    if (!box || !input || !e) return false;
    const OsPoint& p = input->point;
    OsPoint n{std::clamp(p.x, box->left, std::max(box->left, box->right - 1)),
              std::clamp(p.y, box->top, std::max(box->top, box->bottom - 1))};
    e->adjustedPoint = n;
    if (RectEmpty(*box)) {
        e->score = 4095;
        e->adjustedPoint = p;
        return true;
    }
    if (n.x == p.x && n.y == p.y) {
        e->score = 0;
        return true;
    }
    OsRect reach = Intersect(*box, input->boundingBox);
    if (RectEmpty(reach)) {
        e->score = 4095;
        e->adjustedPoint = p;
        return true;
    }
    double d = std::hypot(double(n.x - p.x), double(n.y - p.y));
    const OsRect& c = input->boundingBox;
    double reachDist = std::max(1.0, std::hypot(double(c.right - c.left), double(c.bottom - c.top)) / 2);
    e->score = uint16_t(std::clamp(1.0 + d * 4093.0 / reachDist, 1.0, 4094.0));
    return true;
}

// Packed: score in bits 0..11, the adjusted point's offset from the touch
// point in bits 12..21 (x) and 22..31 (y), each -512..511.
OS_EXTERN_C OsLRESULT OsPackTouchHitTestingProximityEvaluation(const OsTouchHitTestingInput* input,
                                                               const OsTouchHitTestingProximityEvaluation* e) {
    if (!input || !e) return 4095;
    int32_t dx = std::clamp(e->adjustedPoint.x - input->point.x, -512, 511);
    int32_t dy = std::clamp(e->adjustedPoint.y - input->point.y, -512, 511);
    uint32_t v = (uint32_t(std::min<uint16_t>(e->score, 4095)) & 0xFFF) | ((uint32_t(dx) & 0x3FF) << 12) |
                 ((uint32_t(dy) & 0x3FF) << 22);
    return OsLRESULT(v);
}

OS_EXTERN_C bool OsUnpackTouchHitTestingProximityEvaluation(OsLRESULT packed, OsTouchHitTestingProximityEvaluation* e) {
    if (!e) return false;
    uint32_t v = uint32_t(packed);
    e->score = uint16_t(v & 0xFFF);
    auto sign10 = [](uint32_t x) { return int32_t(x & 0x200 ? int32_t(x) - 0x400 : int32_t(x)); };
    // Offsets relative to the touch point.
    e->adjustedPoint = OsPoint{sign10((v >> 12) & 0x3FF), sign10((v >> 22) & 0x3FF)};
    return true;
}

OS_EXTERN_C bool OsRegisterTouchHitTestingWindow(OsHWND window, uint32_t value) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    if (value)
        T().hitWindows[w->id] = value;
    else
        T().hitWindows.erase(w->id);
    return true;
}

OS_EXTERN_C OsLRESULT OsQueryTouchHitTesting(const OsTouchHitTestingInput* input) {
    if (!input) return 4095;
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        Window* c = HitCandidate(input->point, nullptr);
        for (; c; c = c->parent)
            if (T().hitWindows.count(c->id)) break;
        if (!c) return 4095;
        w = FindPtr(Handle(c));
    }
    return Send(w, OS_WM_TOUCHHITTESTING, 0, OsLPARAM(input));
}
