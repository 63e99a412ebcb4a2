// Input routing: capture, focus, activation, key state, cursors, the cursor
// position, hover/leave tracking and injected mouse and keyboard input.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/cursor_table.h"
#include "platform/desktop.h"
#include "platform/input.h"

namespace wm {
namespace {

struct Cursor {
    int32_t w = 32, h = 32, hotX = 0, hotY = 0;
    uint32_t standard = 0;
    std::vector<uint32_t> pixels;
};

struct Input {
    uint32_t capture = 0, focus = 0, active = 0;
    uint8_t keys[256] = {}; // as injected (async): bit 7 down, bit 0 toggled
    uint8_t sync[256] = {}; // as of the last key message retrieved
    OsPoint pos{0, 0};
    bool clipped = false;
    OsRect clip{};
    uintptr_t cursor = 0;
    std::map<uintptr_t, Cursor> cursors;
    uintptr_t nextCursor = 0x100;
    // Hover and leave tracking of one window.
    uint32_t track = 0, trackFlags = 0, hoverTime = 400;
    uint64_t hoverStart = 0;
    OsPoint hoverPos{};
    // Last button press, for double clicks.
    uint32_t clickWindow = 0, clickButton = 99;
    uint64_t clickTime = 0;
    OsPoint clickPos{};
    uint32_t doubleClickTime = 500;
    uint32_t lastUnder = 0; // window under the cursor at the last move
    OsLPARAM extra = 0;     // extra information of the input being injected
};

Input& In() {
    static Input* in = new Input;
    return *in;
}

OsLPARAM PackPoint(int32_t x, int32_t y) {
    return OsLPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

Window* ById(uint32_t id) {
    if (!id) return nullptr;
    auto it = S().windows.find(id);
    return it == S().windows.end() || it->second->destroyed ? nullptr : it->second.get();
}

bool Contains(const OsRect& r, OsPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The point inside the window's shape (screen point)?
bool InShape(const Window* w, OsPoint screen) {
    OsRect r = ScreenRect(w);
    if (!Contains(r, screen)) return false;
    if (!w->shape) return true;
    return pixman_region32_contains_point(w->shape, screen.x - r.left, screen.y - r.top, nullptr);
}

bool Skipped(const Window* w, const std::vector<Window*>* skip) {
    return skip && std::find(skip->begin(), skip->end(), w) != skip->end();
}

Window* Descend(Window* w, OsPoint screen, const std::vector<Window*>* skip) {
    OsPoint o = ClientOrigin(w);
    OsRect client = Offset(OsRect{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top}, o.x, o.y);
    if (!Contains(client, screen)) return w;
    for (Window* c : w->children) {
        if (!(c->style & OS_WS_VISIBLE) || (c->style & OS_WS_DISABLED) || (c->exStyle & OS_WS_EX_TRANSPARENT)) continue;
        if (Skipped(c, skip) || !InShape(c, screen)) continue;
        return Descend(c, screen, skip);
    }
    return w;
}

void PostTo(Window* w, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    ThreadQueue* q = QueueOf(w->thread);
    if (!q) return;
    q->posted.push_back(Posted(OsMsg{Handle(w), message, wParam, lParam, Now32(), In().pos}, In().extra));
    Wake(*q);
}

uint32_t MouseKeys() {
    Input& in = In();
    uint32_t k = 0;
    if (in.keys[OS_VK_LBUTTON] & 0x80) k |= OS_MK_LBUTTON;
    if (in.keys[OS_VK_RBUTTON] & 0x80) k |= OS_MK_RBUTTON;
    if (in.keys[OS_VK_MBUTTON] & 0x80) k |= OS_MK_MBUTTON;
    if (in.keys[OS_VK_XBUTTON1] & 0x80) k |= OS_MK_XBUTTON1;
    if (in.keys[OS_VK_XBUTTON2] & 0x80) k |= OS_MK_XBUTTON2;
    if (in.keys[OS_VK_SHIFT] & 0x80) k |= OS_MK_SHIFT;
    if (in.keys[OS_VK_CONTROL] & 0x80) k |= OS_MK_CONTROL;
    return k;
}

void EnsureStandardCursors() {
    Input& in = In();
    if (!in.cursors.empty()) return;
    for (uint32_t id : {OS_IDC_ARROW, OS_IDC_IBEAM, OS_IDC_WAIT, OS_IDC_CROSS, OS_IDC_SIZEALL, OS_IDC_SIZENWSE,
                        OS_IDC_SIZENESW, OS_IDC_SIZEWE, OS_IDC_SIZENS, OS_IDC_NO, OS_IDC_HAND}) {
        Cursor c;
        c.standard = id;
        in.cursors[id] = c;
    }
    in.cursor = OS_IDC_ARROW;
}

} // namespace

OsPoint CursorPos() { return In().pos; }

bool IsActiveWindow(const Window* w) { return w && In().active == w->id; }

bool ActiveWindowSet() { return ById(In().active) != nullptr; }

void ForgetInput(Window* w) {
    Input& in = In();
    auto gone = [&](uint32_t id) {
        Window* x = ById(id);
        return x && (x == w || IsDescendant(w, x));
    };
    if (gone(in.capture)) in.capture = 0;
    if (gone(in.focus)) in.focus = 0;
    if (gone(in.track)) in.track = 0, in.trackFlags = 0;
    if (gone(in.lastUnder)) in.lastUnder = 0;
    if (in.active == w->id) in.active = 0;
    if (in.clickWindow == w->id) in.clickWindow = 0;
}

Window* HitCandidate(OsPoint screen, const std::vector<Window*>* skip) {
    for (Window* t : S().topLevels) {
        if (!(t->style & OS_WS_VISIBLE) || t->destroyed || (t->style & OS_WS_MINIMIZE)) continue;
        if ((t->exStyle & OS_WS_EX_TRANSPARENT) && (t->exStyle & OS_WS_EX_LAYERED)) continue;
        if (Skipped(t, skip) || !InShape(t, screen)) continue;
        return Descend(t, screen, skip);
    }
    return nullptr;
}

bool TakeHover(ThreadQueue& q, bool remove, OsMsg* out) {
    Input& in = In();
    Window* w = ById(in.track);
    if (!w || w->thread != q.id || !(in.trackFlags & OS_TME_HOVER)) return false;
    if (NowMs() < in.hoverStart + in.hoverTime) return false;
    if (remove) in.trackFlags &= ~OS_TME_HOVER;
    OsPoint o = ClientOrigin(w);
    *out = OsMsg{Handle(w), OS_WM_MOUSEHOVER, MouseKeys(), PackPoint(in.pos.x - o.x, in.pos.y - o.y), Now32(), in.pos};
    return true;
}

void NoteRetrieved(const OsMsg& m) {
    Input& in = In();
    bool down = m.message == OS_WM_KEYDOWN || m.message == OS_WM_SYSKEYDOWN;
    bool up = m.message == OS_WM_KEYUP || m.message == OS_WM_SYSKEYUP;
    if (!down && !up) return;
    uint32_t vk = uint32_t(m.wParam) & 0xFF;
    bool wasDown = in.sync[vk] & 0x80;
    if (down) {
        in.sync[vk] |= 0x80;
        if (!wasDown) in.sync[vk] ^= 1;
    } else {
        in.sync[vk] &= ~0x80;
    }
}

uint64_t NextHoverDue(uint32_t thread) {
    Input& in = In();
    Window* w = ById(in.track);
    if (!w || w->thread != thread || !(in.trackFlags & OS_TME_HOVER)) return UINT64_MAX;
    return in.hoverStart + in.hoverTime;
}

} // namespace wm

using namespace wm;

// --- Capture -------------------------------------------------------------------

OS_EXTERN_C OsHWND OsSetCapture(OsHWND window) {
    WindowPtr old;
    OsHWND previous;
    {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        if (!w) return nullptr;
        previous = In().capture ? (OsHWND)(uintptr_t)In().capture : nullptr;
        if (ById(In().capture) == w) return previous;
        old = ById(In().capture) ? FindPtr(previous) : nullptr;
        In().capture = w->id;
    }
    if (old) Send(old, OS_WM_CAPTURECHANGED, 0, OsLPARAM(window));
    return old ? previous : nullptr;
}

OS_EXTERN_C bool OsReleaseCapture(void) {
    WindowPtr old;
    {
        std::lock_guard lock(S().lock);
        if (ById(In().capture)) old = FindPtr((OsHWND)(uintptr_t)In().capture);
        In().capture = 0;
    }
    if (old) Send(old, OS_WM_CAPTURECHANGED, 0, 0);
    return true;
}

OS_EXTERN_C OsHWND OsGetCapture(void) {
    std::lock_guard lock(S().lock);
    return Handle(ById(In().capture));
}

// --- Activation and focus --------------------------------------------------------

OS_EXTERN_C OsHWND OsSetActiveWindow(OsHWND window) {
    WindowPtr w, old;
    {
        std::lock_guard lock(S().lock);
        Window* p = window ? Find(window) : nullptr;
        if (window && !p) return nullptr;
        if (p) {
            p = Root(p);
            if (p->messageOnly || (p->style & OS_WS_DISABLED)) return nullptr;
            w = FindPtr(Handle(p));
        }
        Window* a = ById(In().active);
        if (a == p) return Handle(a);
        if (a) old = FindPtr(Handle(a));
        In().active = p ? p->id : 0;
    }
    OsHWND oldHandle = old ? Handle(old.get()) : nullptr;
    if (old) {
        Send(old, OS_WM_NCACTIVATE, 0, 0);
        Send(old, OS_WM_ACTIVATE, OS_WA_INACTIVE, OsLPARAM(window));
        if (!w || old->thread != w->thread) Send(old, OS_WM_ACTIVATEAPP, 0, 0);
    }
    if (w) {
        OsSetWindowPos(Handle(w.get()), OS_HWND_TOP, 0, 0, 0, 0, OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOACTIVATE);
        if (!old || old->thread != w->thread) Send(w, OS_WM_ACTIVATEAPP, 1, 0);
        Send(w, OS_WM_NCACTIVATE, 1, 0);
        Send(w, OS_WM_ACTIVATE, OS_WA_ACTIVE, OsLPARAM(oldHandle));
    }
    return oldHandle;
}

OS_EXTERN_C OsHWND OsGetActiveWindow(void) {
    std::lock_guard lock(S().lock);
    return Handle(ById(In().active));
}

OS_EXTERN_C bool OsSetForegroundWindow(OsHWND window) {
    {
        std::lock_guard lock(S().lock);
        if (!Find(window)) return false;
    }
    OsSetActiveWindow(window);
    return true;
}

OS_EXTERN_C OsHWND OsGetForegroundWindow(void) { return OsGetActiveWindow(); }

OS_EXTERN_C OsHWND OsSetFocus(OsHWND window) {
    WindowPtr w, old;
    OsHWND rootHandle = nullptr;
    bool activate = false;
    {
        std::lock_guard lock(S().lock);
        if (window) {
            w = FindPtr(window);
            if (!w || (w->style & OS_WS_DISABLED)) return nullptr;
            Window* root = Root(w.get());
            activate = ById(In().active) != root && !(root->exStyle & OS_WS_EX_NOACTIVATE);
            rootHandle = Handle(root);
        }
        Window* f = ById(In().focus);
        if (f && f == w.get()) return window;
        if (f) old = FindPtr(Handle(f));
    }
    if (activate) OsSetActiveWindow(rootHandle);
    {
        std::lock_guard lock(S().lock);
        // Activation may have moved the focus already (WM_ACTIVATE's default handling).
        Window* f = ById(In().focus);
        if (w && f == w.get()) return old ? Handle(old.get()) : nullptr;
        old = f ? FindPtr(Handle(f)) : nullptr;
        In().focus = w ? w->id : 0;
    }
    OsHWND oldHandle = old ? Handle(old.get()) : nullptr;
    if (old) Send(old, OS_WM_KILLFOCUS, OsWPARAM(window), 0);
    if (w) Send(w, OS_WM_SETFOCUS, OsWPARAM(oldHandle), 0);
    return oldHandle;
}

OS_EXTERN_C OsHWND OsGetFocus(void) {
    std::lock_guard lock(S().lock);
    return Handle(ById(In().focus));
}

// --- Keys --------------------------------------------------------------------------

OS_EXTERN_C int16_t OsGetKeyState(uint32_t vk) {
    if (vk > 255) return 0;
    std::lock_guard lock(S().lock);
    uint8_t k = In().sync[vk];
    // Mouse buttons have no key messages: their state is the live one.
    if (vk == OS_VK_LBUTTON || vk == OS_VK_RBUTTON || vk == OS_VK_MBUTTON || vk == OS_VK_XBUTTON1 ||
        vk == OS_VK_XBUTTON2)
        k = In().keys[vk];
    return int16_t(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

OS_EXTERN_C int16_t OsGetAsyncKeyState(uint32_t vk) {
    if (vk > 255) return 0;
    std::lock_guard lock(S().lock);
    return (In().keys[vk] & 0x80) ? int16_t(0x8000) : 0;
}

OS_EXTERN_C char16_t OsVirtualKeyToChar(uint32_t vk) {
    bool shift;
    {
        std::lock_guard lock(S().lock);
        shift = In().sync[OS_VK_SHIFT] & 0x80;
    }
    if (vk >= 'A' && vk <= 'Z') return shift ? char16_t(vk) : char16_t(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return char16_t(vk);
    switch (vk) {
    case OS_VK_SPACE: return u' ';
    case OS_VK_RETURN: return u'\r';
    case OS_VK_BACK: return 8;
    case OS_VK_TAB: return 9;
    case OS_VK_ESCAPE: return 27;
    }
    return 0;
}

OS_EXTERN_C bool OsInjectKey(uint32_t vk, bool down) {
    if (vk == 0 || vk > 255) return false;
    std::lock_guard lock(S().lock);
    Input& in = In();
    bool wasDown = in.keys[vk] & 0x80;
    if (down) {
        in.keys[vk] |= 0x80;
        if (!wasDown) in.keys[vk] ^= 1;
    } else {
        in.keys[vk] &= ~0x80;
    }
    if (vk == OS_VK_SHIFT || vk == OS_VK_CONTROL || vk == OS_VK_MENU) {
        // Left and right keys follow the generic one.
        for (uint32_t side : {vk == OS_VK_SHIFT ? 0xA0u : vk == OS_VK_CONTROL ? 0xA2u : 0xA4u}) {
            in.keys[side] = in.keys[vk];
            in.keys[side + 1] = in.keys[vk];
        }
    }
    Window* target = ById(in.focus);
    if (!target) target = ById(in.active);
    if (!target) return true; // nobody to tell: state still changes, as on the real system
    bool alt = (in.keys[OS_VK_MENU] & 0x80) || vk == OS_VK_MENU || vk == OS_VK_F10;
    bool ctrl = in.keys[OS_VK_CONTROL] & 0x80;
    uint32_t msg = down ? ((alt && !(ctrl && vk != OS_VK_MENU)) ? OS_WM_SYSKEYDOWN : OS_WM_KEYDOWN)
                        : (alt && !ctrl ? OS_WM_SYSKEYUP : OS_WM_KEYUP);
    uint32_t lp = 1 | ((vk & 0xFF) << 16);
    if ((in.keys[OS_VK_MENU] & 0x80) && vk != OS_VK_MENU) lp |= 1u << 29;
    if (wasDown) lp |= 1u << 30;
    if (!down) lp |= (1u << 30) | (1u << 31);
    PostTo(target, msg, vk, OsLPARAM(lp));
    return true;
}

OS_EXTERN_C bool OsInjectChar(char16_t ch) {
    std::lock_guard lock(S().lock);
    Window* target = ById(In().focus);
    if (!target) target = ById(In().active);
    if (!target) return false;
    PostTo(target, OS_WM_CHAR, ch, 1);
    return true;
}

// --- Cursors -----------------------------------------------------------------------

OS_EXTERN_C OsHCURSOR OsLoadCursor(uint32_t standardId) {
    std::lock_guard lock(S().lock);
    EnsureStandardCursors();
    auto it = In().cursors.find(standardId);
    if (it == In().cursors.end() || !it->second.standard) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return (OsHCURSOR)(uintptr_t)standardId;
}

OS_EXTERN_C OsHCURSOR OsCreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                     int32_t hotY) {
    if (!pixels || width < 1 || height < 1 || width > 256 || height > 256) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(S().lock);
    EnsureStandardCursors();
    Cursor c;
    c.w = width;
    c.h = height;
    c.hotX = std::clamp(hotX, 0, width - 1);
    c.hotY = std::clamp(hotY, 0, height - 1);
    c.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    uintptr_t id = In().nextCursor++;
    In().cursors[id] = std::move(c);
    return (OsHCURSOR)id;
}

OS_EXTERN_C bool OsDestroyCursor(OsHCURSOR cursor) {
    std::lock_guard lock(S().lock);
    auto it = In().cursors.find(uintptr_t(cursor));
    if (it == In().cursors.end() || it->second.standard) return false;
    if (In().cursor == uintptr_t(cursor)) In().cursor = OS_IDC_ARROW;
    In().cursors.erase(it);
    return true;
}

OS_EXTERN_C bool OsGetCursorInfo(OsHCURSOR cursor, OsCursorInfo* info) {
    std::lock_guard lock(S().lock);
    EnsureStandardCursors();
    auto it = In().cursors.find(uintptr_t(cursor));
    if (it == In().cursors.end() || !info) return false;
    const Cursor& c = it->second;
    *info = OsCursorInfo{c.w, c.h, c.hotX, c.hotY, c.standard};
    return true;
}

OS_EXTERN_C bool OsGetCursorPixels(OsHCURSOR cursor, uint32_t* pixels, uint32_t capacity) {
    std::lock_guard lock(S().lock);
    auto it = In().cursors.find(uintptr_t(cursor));
    if (it == In().cursors.end() || it->second.standard || !pixels || capacity < it->second.pixels.size()) return false;
    std::copy(it->second.pixels.begin(), it->second.pixels.end(), pixels);
    return true;
}

OS_EXTERN_C OsHCURSOR OsSetCursor(OsHCURSOR cursor) {
    std::lock_guard lock(S().lock);
    EnsureStandardCursors();
    uintptr_t old = In().cursor;
    if (!cursor || In().cursors.count(uintptr_t(cursor))) In().cursor = uintptr_t(cursor);
    return (OsHCURSOR)old;
}

OS_EXTERN_C OsHCURSOR OsGetCursor(void) {
    std::lock_guard lock(S().lock);
    EnsureStandardCursors();
    return (OsHCURSOR)In().cursor;
}

OS_EXTERN_C OsHCURSOR OsSetWindowCursor(OsHWND window, OsHCURSOR cursor) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return nullptr;
    OsHCURSOR old = w->cursor;
    w->cursor = cursor;
    return old;
}

// --- Mouse -------------------------------------------------------------------------

namespace {

// Sends WM_NCHITTEST along the windows under the point until one does not
// answer HTTRANSPARENT. Lock NOT held. Returns the target and its code.
WindowPtr HitTest(OsPoint screen, int32_t* code) {
    std::vector<Window*> skip;
    for (int guard = 0; guard < 64; ++guard) {
        WindowPtr w;
        {
            std::lock_guard lock(S().lock);
            Window* c = HitCandidate(screen, &skip);
            if (!c) return nullptr;
            w = FindPtr(Handle(c));
        }
        int32_t ht = int32_t(Send(w, OS_WM_NCHITTEST, 0, PackPoint(screen.x, screen.y)));
        if (ht != OS_HTTRANSPARENT) {
            *code = ht;
            return w;
        }
        skip.push_back(w.get());
    }
    return nullptr;
}

// Leave tracking: the tracked window hears WM_MOUSELEAVE once the cursor is
// over another window. Lock held.
void CheckLeave(Window* under) {
    Input& in = In();
    Window* t = ById(in.track);
    if (!t || !(in.trackFlags & OS_TME_LEAVE) || t == under) return;
    PostTo(t, OS_WM_MOUSELEAVE, 0, 0);
    in.track = 0;
    in.trackFlags = 0;
}

bool RouteMouse(uint32_t clientMsg, uint32_t extraWParam, bool isButtonDown, uint32_t button) {
    OsPoint pos;
    WindowPtr target;
    int32_t ht = OS_HTCLIENT;
    {
        std::lock_guard lock(S().lock);
        pos = In().pos;
        if (Window* c = ById(In().capture)) target = FindPtr(Handle(c));
    }
    if (!target) {
        target = HitTest(pos, &ht);
        if (!target) {
            std::lock_guard lock(S().lock);
            CheckLeave(nullptr);
            return true;
        }
        if (ht == OS_HTNOWHERE || ht == OS_HTERROR) return true;
    }
    // Cursor shape and mouse activation happen before the message is queued.
    if (clientMsg == OS_WM_MOUSEMOVE || isButtonDown) {
        bool captured;
        {
            std::lock_guard lock(S().lock);
            captured = ById(In().capture) != nullptr;
        }
        if (!captured)
            Send(target, OS_WM_SETCURSOR, OsWPARAM(Handle(target.get())),
                 OsLPARAM((uint32_t(clientMsg) << 16) | uint16_t(ht)));
    }
    if (isButtonDown) {
        OsHWND root;
        bool needs;
        {
            std::lock_guard lock(S().lock);
            if (target->destroyed) return true;
            Window* r = Root(target.get());
            root = Handle(r);
            needs = ById(In().active) != r && !(r->exStyle & OS_WS_EX_NOACTIVATE) && !r->messageOnly;
        }
        if (needs) {
            OsLRESULT ma =
                Send(target, OS_WM_MOUSEACTIVATE, OsWPARAM(root), OsLPARAM((uint32_t(clientMsg) << 16) | uint16_t(ht)));
            if (ma == OS_MA_ACTIVATE || ma == OS_MA_ACTIVATEANDEAT) OsSetActiveWindow(root);
            if (ma == OS_MA_ACTIVATEANDEAT || ma == OS_MA_NOACTIVATEANDEAT) return true;
        }
    }
    std::lock_guard lock(S().lock);
    Window* w = target.get();
    if (w->destroyed) return true;
    Input& in = In();
    Window* top = Root(w);
    if ((top->style & OS_WS_DISABLED) && !ById(in.capture)) return true; // a modal loop's disabled owner
    if (clientMsg == OS_WM_MOUSEMOVE) {
        CheckLeave(w);
        if (in.track == w->id && (in.trackFlags & OS_TME_HOVER) &&
            (std::abs(pos.x - in.hoverPos.x) > 2 || std::abs(pos.y - in.hoverPos.y) > 2)) {
            in.hoverStart = NowMs();
            in.hoverPos = pos;
        }
        in.lastUnder = w->id;
    }
    uint32_t msg = clientMsg;
    if (isButtonDown) {
        uint64_t now = NowMs();
        bool dbl = (w->cls->info.style & OS_CS_DBLCLKS) && in.clickWindow == w->id && in.clickButton == button &&
                   now - in.clickTime <= in.doubleClickTime && std::abs(pos.x - in.clickPos.x) <= 2 &&
                   std::abs(pos.y - in.clickPos.y) <= 2;
        if (dbl) {
            msg = clientMsg + 2; // ...BUTTONDBLCLK follows ...BUTTONUP
            in.clickWindow = 0;
        } else {
            in.clickWindow = w->id;
            in.clickButton = button;
            in.clickTime = now;
            in.clickPos = pos;
        }
    }
    if (ht != OS_HTCLIENT && !ById(in.capture) && msg >= OS_WM_MOUSEMOVE && msg <= OS_WM_MBUTTONDBLCLK) {
        // Non-client messages carry the hit-test code and screen coordinates.
        PostTo(w, msg - OS_WM_MOUSEMOVE + OS_WM_NCMOUSEMOVE, OsWPARAM(ht), PackPoint(pos.x, pos.y));
        return true;
    }
    OsPoint o = ClientOrigin(w);
    PostTo(w, msg, MouseKeys() | extraWParam, PackPoint(pos.x - o.x, pos.y - o.y));
    return true;
}

} // namespace

OS_EXTERN_C bool OsGetCursorPos(OsPoint* point) {
    if (!point) return false;
    std::lock_guard lock(S().lock);
    *point = In().pos;
    return true;
}

OS_EXTERN_C bool OsInjectMouseMove(int32_t x, int32_t y) {
    {
        std::lock_guard lock(S().lock);
        Input& in = In();
        if (in.clipped) {
            x = std::clamp(x, in.clip.left, in.clip.right - 1);
            y = std::clamp(y, in.clip.top, in.clip.bottom - 1);
        }
        in.pos = OsPoint{x, y};
    }
    return RouteMouse(OS_WM_MOUSEMOVE, 0, false, 0);
}

OS_EXTERN_C bool OsSetCursorPos(int32_t x, int32_t y) { return OsInjectMouseMove(x, y); }

OS_EXTERN_C bool OsClipCursor(const OsRect* rect) {
    bool move = false;
    OsPoint p;
    {
        std::lock_guard lock(S().lock);
        Input& in = In();
        if (!rect || RectEmpty(*rect)) {
            in.clipped = false;
            return true;
        }
        in.clipped = true;
        in.clip = *rect;
        p = in.pos;
        move = !Contains(*rect, p);
    }
    if (move) OsInjectMouseMove(p.x, p.y);
    return true;
}

OS_EXTERN_C bool OsGetClipCursor(OsRect* rect) {
    if (!rect) return false;
    {
        std::lock_guard lock(S().lock);
        Input& in = In();
        if (in.clipped) {
            *rect = in.clip;
            return true;
        }
    }
    // The desktop's metrics take the same lock: asked for after it is released.
    {
        *rect = OsRect{OsGetSystemMetrics(OS_SM_XVIRTUALSCREEN), OsGetSystemMetrics(OS_SM_YVIRTUALSCREEN), 0, 0};
        rect->right = rect->left + OsGetSystemMetrics(OS_SM_CXVIRTUALSCREEN);
        rect->bottom = rect->top + OsGetSystemMetrics(OS_SM_CYVIRTUALSCREEN);
    }
    return true;
}

OS_EXTERN_C bool OsInjectMouseButton(uint32_t button, bool down) {
    static const uint32_t vks[] = {OS_VK_LBUTTON, OS_VK_RBUTTON, OS_VK_MBUTTON, OS_VK_XBUTTON1, OS_VK_XBUTTON2};
    static const uint32_t downs[] = {OS_WM_LBUTTONDOWN, OS_WM_RBUTTONDOWN, OS_WM_MBUTTONDOWN, OS_WM_XBUTTONDOWN,
                                     OS_WM_XBUTTONDOWN};
    if (button > 4) return false;
    {
        std::lock_guard lock(S().lock);
        if (down)
            In().keys[vks[button]] |= 0x80;
        else
            In().keys[vks[button]] &= ~0x80;
    }
    uint32_t msg = downs[button] + (down ? 0 : 1);
    uint32_t extra = button >= 3 ? (uint32_t(button - 2) << 16) : 0; // XBUTTON1 / XBUTTON2 in the high word
    return RouteMouse(msg, extra, down, button);
}

OS_EXTERN_C bool OsInjectMouseWheel(int32_t delta, bool horizontal) {
    WindowPtr target;
    OsPoint pos;
    {
        std::lock_guard lock(S().lock);
        pos = In().pos;
        Window* w = ById(In().focus);
        if (!w) w = HitCandidate(pos, nullptr);
        if (!w) return true;
        target = FindPtr(Handle(w));
        uint32_t wp = (uint32_t(uint16_t(int16_t(delta))) << 16) | MouseKeys();
        PostTo(w, horizontal ? OS_WM_MOUSEHWHEEL : OS_WM_MOUSEWHEEL, wp, PackPoint(pos.x, pos.y));
    }
    return true;
}

OS_EXTERN_C bool OsTrackMouseEvent(OsTrackMouseEventInfo* t) {
    if (!t) return false;
    std::lock_guard lock(S().lock);
    Input& in = In();
    if (t->dwFlags & OS_TME_QUERY) {
        t->hwndTrack = Handle(ById(in.track));
        t->dwFlags = in.track ? in.trackFlags : 0;
        t->dwHoverTime = in.hoverTime;
        return true;
    }
    Window* w = Find(t->hwndTrack);
    if (!w) return false;
    if (t->dwFlags & OS_TME_CANCEL) {
        if (in.track == w->id) {
            in.trackFlags &= ~(t->dwFlags & (OS_TME_HOVER | OS_TME_LEAVE));
            if (!in.trackFlags) in.track = 0;
        }
        return true;
    }
    if (in.track != w->id) in.trackFlags = 0;
    in.track = w->id;
    in.trackFlags |= t->dwFlags & (OS_TME_HOVER | OS_TME_LEAVE);
    if (t->dwFlags & OS_TME_HOVER) {
        in.hoverTime = t->dwHoverTime == OS_HOVER_DEFAULT ? 400 : std::max<uint32_t>(1, t->dwHoverTime);
        in.hoverStart = NowMs();
        in.hoverPos = in.pos;
    }
    // Leave tracking of a window the cursor is not over ends at once.
    Window* under = HitCandidate(in.pos, nullptr);
    if ((t->dwFlags & OS_TME_LEAVE) && under != w) CheckLeave(under);
    if (ThreadQueue* q = QueueOf(w->thread)) Wake(*q);
    return true;
}

OS_EXTERN_C uint32_t OsGetDoubleClickTime(void) {
    std::lock_guard lock(S().lock);
    return In().doubleClickTime;
}

OS_EXTERN_C bool OsSetDoubleClickTime(uint32_t ms) {
    std::lock_guard lock(S().lock);
    In().doubleClickTime = ms ? std::min<uint32_t>(ms, 5000) : 500;
    return true;
}

OS_EXTERN_C uint32_t OsGetMouseHoverTime(void) { return 400; }

OS_EXTERN_C OsLPARAM OsSetInjectedExtraInfo(OsLPARAM extra) {
    std::lock_guard lock(S().lock);
    OsLPARAM old = In().extra;
    In().extra = extra;
    return old;
}

OS_EXTERN_C void OsResetInput(void) {
    std::lock_guard lock(S().lock);
    Input& in = In();
    uint32_t dbl = in.doubleClickTime; // settings survive, input state does not
    auto cursors = std::move(in.cursors);
    uintptr_t next = in.nextCursor;
    in = Input{};
    in.cursors = std::move(cursors);
    in.nextCursor = next;
    in.doubleClickTime = dbl;
    in.cursor = OS_IDC_ARROW;
}

// --- The cursor settings (cursor_table.h) -------------------------------------------

namespace {
// 32 x 32 cursors with a shadow until a test changes them.
std::atomic<int32_t> g_cursorWidth{32}, g_cursorHeight{32};
std::atomic<bool> g_cursorShadow{true};
} // namespace

OS_EXTERN_C void OsGetSystemCursorSize(int32_t* width, int32_t* height) {
    if (width) *width = g_cursorWidth.load();
    if (height) *height = g_cursorHeight.load();
}

OS_EXTERN_C bool OsSetSystemCursorSize(int32_t width, int32_t height) {
    if (width < 16 || width > 256 || height < 16 || height > 256) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    g_cursorWidth = width;
    g_cursorHeight = height;
    return true;
}

OS_EXTERN_C bool OsGetCursorShadow(void) { return g_cursorShadow.load(); }

OS_EXTERN_C void OsSetCursorShadow(bool on) { g_cursorShadow = on; }
