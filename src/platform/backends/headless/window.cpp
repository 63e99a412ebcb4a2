// Window classes, creation and destruction, tree, z-order, geometry,
// showing, enabling and reparenting.
#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/input.h"

namespace wm {

OsPoint ClientOrigin(const Window* w) {
    OsPoint p{w->rect.left + w->client.left, w->rect.top + w->client.top};
    for (const Window* a = w->parent; a; a = a->parent) {
        p.x += a->rect.left + a->client.left;
        p.y += a->rect.top + a->client.top;
    }
    return p;
}

OsRect ScreenRect(const Window* w) {
    if (!w->parent) return w->rect;
    OsPoint o = ClientOrigin(w->parent);
    return Offset(w->rect, o.x, o.y);
}

Window* Root(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

bool Visible(const Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & OS_WS_VISIBLE) || w->destroyed) return false;
    return true;
}

bool IsDescendant(const Window* ancestor, const Window* w) {
    for (const Window* a = w ? w->parent : nullptr; a; a = a->parent)
        if (a == ancestor) return true;
    return false;
}

static std::u16string Lower(const char16_t* s) {
    std::u16string out;
    for (; s && *s; ++s) out += (*s < 128) ? char16_t(std::tolower(int(*s))) : *s;
    return out;
}

// Sibling list of a window (children of its parent, or the top-levels).
static std::vector<Window*>& Siblings(Window* w) { return w->parent ? w->parent->children : S().topLevels; }

static void Unlink(Window* w) {
    auto& list = Siblings(w);
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Links w at the top of its band (topmost windows stay above the rest).
static void LinkTop(Window* w) {
    auto& list = Siblings(w);
    auto pos = list.begin();
    if (!w->parent && !(w->exStyle & OS_WS_EX_TOPMOST))
        while (pos != list.end() && ((*pos)->exStyle & OS_WS_EX_TOPMOST)) ++pos;
    list.insert(pos, w);
}

static void LinkBottom(Window* w) {
    auto& list = Siblings(w);
    auto pos = list.end();
    if (!w->parent && (w->exStyle & OS_WS_EX_TOPMOST))
        pos = std::find_if(list.begin(), list.end(), [](Window* x) { return !(x->exStyle & OS_WS_EX_TOPMOST); });
    list.insert(pos, w);
}

static void LinkAfter(Window* w, Window* after) {
    auto& list = Siblings(w);
    auto pos = std::find(list.begin(), list.end(), after);
    if (pos == list.end()) {
        LinkTop(w);
        return;
    }
    list.insert(pos + 1, w);
}

// Area of the window in screen coordinates that it covers while visible.
static void InvalidateBehind(Window* w) {
    if (!Visible(w) || w->messageOnly) return;
    InvalidateScreenArea(ScreenRect(w), w);
}

// Computes the client rectangle through WM_NCCALCSIZE. Lock NOT held.
static void RecalcClient(const WindowPtr& w) {
    OsRect r;
    {
        std::lock_guard lock(S().lock);
        r = w->rect;
    }
    OsRect proposed = r;
    Send(w, OS_WM_NCCALCSIZE, 0, OsLPARAM(&proposed));
    std::lock_guard lock(S().lock);
    OsRect c = Offset(proposed, -r.left, -r.top);
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w->client = c;
    EnsureBackingStore(w.get());
}

// A thread that ends takes its windows with it (their procedures cannot run
// any more, so no messages are sent); children of other threads inside them go
// too. Lock held.
void DropThreadWindows(uint32_t thread) {
    std::vector<Window*> roots;
    for (auto& [id, w] : S().windows)
        if (w->thread == thread && !w->destroyed && !(w->parent && w->parent->thread == thread))
            roots.push_back(w.get());
    std::vector<uint32_t> gone;
    std::function<void(Window*)> mark = [&](Window* w) {
        w->destroyed = true;
        ForgetInput(w);
        KillWindowTimers(w->id);
        ForgetTouch(w->id);
        gone.push_back(w->id);
        for (Window* c : w->children) mark(c);
    };
    for (Window* r : roots) {
        if (!r->messageOnly) Unlink(r);
        mark(r);
    }
    for (auto& [id, w] : S().windows)
        if (w->owner && w->owner->destroyed) w->owner = nullptr;
    for (uint32_t id : gone) {
        auto it = S().windows.find(id);
        if (it == S().windows.end()) continue;
        it->second->children.clear();
        it->second->parent = nullptr;
        it->second->owner = nullptr;
        S().windows.erase(it);
    }
}

} // namespace wm

using namespace wm;

OS_EXTERN_C uint16_t OsRegisterClass(const OsWndClass* wc) {
    if (!wc || !wc->proc || !wc->className || !*wc->className) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(S().lock);
    std::u16string key = Lower(wc->className);
    if (S().classes.count(key)) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto c = std::make_shared<Class>();
    c->info = *wc;
    c->name = wc->className;
    c->info.className = c->name.c_str();
    S().classes[key] = c;
    return uint16_t(0xC000 + S().classes.size());
}

OS_EXTERN_C bool OsUnregisterClass(const char16_t* className) {
    std::lock_guard lock(S().lock);
    auto it = S().classes.find(Lower(className));
    if (it == S().classes.end()) return false;
    for (auto& [id, w] : S().windows)
        if (w->cls == it->second && !w->destroyed) return false; // in use
    S().classes.erase(it);
    return true;
}

OS_EXTERN_C bool OsGetClassInfo(const char16_t* className, OsWndClass* wc) {
    std::lock_guard lock(S().lock);
    auto it = S().classes.find(Lower(className));
    if (it == S().classes.end() || !wc) return false;
    *wc = it->second->info;
    return true;
}

OS_EXTERN_C OsHWND OsCreateWindowEx(uint32_t exStyle, const char16_t* className, const char16_t* name, uint32_t style,
                                    int32_t x, int32_t y, int32_t width, int32_t height, OsHWND parent,
                                    void* createParams) {
    auto w = std::make_shared<Window>();
    {
        std::lock_guard lock(S().lock);
        auto it = S().classes.find(Lower(className));
        if (it == S().classes.end()) {
            OsSetLastError(OS_ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        Window* p = nullptr;
        if (parent == OS_HWND_MESSAGE) {
            w->messageOnly = true;
            style &= ~OS_WS_VISIBLE;
        } else if (parent) {
            p = Find(parent);
            if (!p) return nullptr;
        } else if (style & OS_WS_CHILD) {
            OsSetLastError(OS_ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        w->cls = it->second;
        w->proc = w->cls->info.proc;
        w->id = S().nextWindowId;
        S().nextWindowId += 4;
        w->thread = ThreadId();
        w->style = style & ~OS_WS_VISIBLE;
        w->exStyle = exStyle;
        w->text = name ? name : u"";
        w->cursor = w->cls->info.cursor;
        w->rect = OsRect{x, y, x + std::max(0, width), y + std::max(0, height)};
        w->client = OsRect{0, 0, std::max(0, width), std::max(0, height)};
        if (p && (style & OS_WS_CHILD))
            w->parent = p;
        else if (p)
            w->owner = Root(p);
        S().windows[w->id] = w;
        if (!w->messageOnly) LinkTop(w.get());
        MyQueue();
    }
    OsHWND h = Handle(w.get());
    OsCreateStruct cs{createParams, parent, height, width, y, x, style, name, className, exStyle};
    if (!Send(w, OS_WM_NCCREATE, 0, OsLPARAM(&cs))) {
        OsDestroyWindow(h);
        return nullptr;
    }
    RecalcClient(w);
    if (Send(w, OS_WM_CREATE, 0, OsLPARAM(&cs)) == -1) {
        OsDestroyWindow(h);
        return nullptr;
    }
    OsRect client;
    OsPoint origin;
    {
        std::lock_guard lock(S().lock);
        if (w->destroyed) return nullptr;
        w->created = true;
        client = w->client;
        // WM_MOVE carries the client origin in the parent's client coordinates (screen for top-level).
        origin = OsPoint{w->rect.left + client.left, w->rect.top + client.top};
    }
    Send(w, OS_WM_SIZE, 0,
         OsLPARAM((uint32_t(client.bottom - client.top) << 16) | uint16_t(client.right - client.left)));
    Send(w, OS_WM_MOVE, 0, OsLPARAM((uint32_t(uint16_t(origin.y)) << 16) | uint16_t(origin.x)));
    if (style & OS_WS_VISIBLE) OsShowWindow(h, OS_SW_SHOW);
    return OsIsWindow(h) ? h : nullptr;
}

// Collects the subtree (the window first, then descendants) and owned windows.
static void CollectSubtree(Window* w, std::vector<WindowPtr>& out) {
    out.push_back(S().windows[w->id]);
    for (Window* c : w->children) CollectSubtree(c, out);
}

// When the active window goes away (destroyed or hidden), its owner or the
// next top-level window of the thread becomes active, as on the real system.
struct ActivationHandOff {
    uint32_t thread = 0, ownerId = 0;
    bool wasActive = false;
    explicit ActivationHandOff(Window* w) {
        std::lock_guard lock(S().lock);
        Window* root = Root(w);
        wasActive = IsActiveWindow(root);
        thread = root->thread;
        ownerId = root->owner ? root->owner->id : 0;
        goneId = root->id;
    }
    uint32_t goneId = 0;
    ~ActivationHandOff() {
        if (!wasActive) return;
        OsHWND next = nullptr;
        {
            std::lock_guard lock(S().lock);
            if (ActiveWindowSet()) return; // someone activated a window meanwhile
            auto usable = [&](Window* c) {
                return c && c->id != goneId && !c->destroyed && !c->destroying && c->thread == thread && Visible(c) &&
                       !(c->style & OS_WS_DISABLED) && !(c->exStyle & OS_WS_EX_NOACTIVATE) && !c->messageOnly;
            };
            auto it = S().windows.find(ownerId);
            if (it != S().windows.end() && usable(it->second.get())) next = Handle(it->second.get());
            for (Window* t : S().topLevels)
                if (!next && usable(t)) next = Handle(t);
        }
        if (next) OsSetActiveWindow(next);
    }
};

OS_EXTERN_C bool OsDestroyWindow(OsHWND window) {
    WindowPtr w;
    std::vector<WindowPtr> owned;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
        if (!w) return false;
        if (w->thread != ThreadId()) {
            OsSetLastError(OS_ERROR_ACCESS_DENIED);
            return false;
        }
        if (w->destroying) return true;
        w->destroying = true;
        for (auto& [id, o] : S().windows)
            if (o->owner == w.get() && !o->destroying) owned.push_back(o);
        InvalidateBehind(w.get());
    }
    ActivationHandOff handOff(w.get());
    for (auto& o : owned) OsDestroyWindow(Handle(o.get()));
    std::vector<WindowPtr> subtree;
    {
        std::lock_guard lock(S().lock);
        if (w->style & OS_WS_VISIBLE) w->style &= ~OS_WS_VISIBLE;
        CollectSubtree(w.get(), subtree);
        for (auto& x : subtree) {
            x->destroying = true;
            ForgetInput(x.get());
        }
    }
    // Parents hear WM_DESTROY before their children, as on the real system.
    for (auto& x : subtree) Send(x, OS_WM_DESTROY, 0, 0);
    {
        std::lock_guard lock(S().lock);
        for (auto& x : subtree) {
            KillWindowTimers(x->id);
            ForgetTouch(x->id);
            ForgetInput(x.get());
        }
        if (!w->messageOnly) Unlink(w.get());
        w->parent = nullptr;
    }
    // Each window stays findable (its data, its procedure) until its own
    // WM_NCDESTROY was handled: a framework that keys its objects on the
    // window hears there that the handle died, even when an ancestor went.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        CallProc(*it, OS_WM_NCDESTROY, 0, 0);
        std::lock_guard lock(S().lock);
        (*it)->destroyed = true;
    }
    {
        std::lock_guard lock(S().lock);
        for (auto& x : subtree) {
            x->children.clear();
            x->parent = nullptr;
            x->owner = nullptr;
            S().windows.erase(x->id);
        }
    }
    return true;
}

OS_EXTERN_C bool OsIsWindow(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w && !w->destroying;
}

OS_EXTERN_C intptr_t OsGetWindowLongPtr(OsHWND window, int32_t index) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return 0;
    switch (index) {
    case OS_GWLP_WNDPROC: return intptr_t(w->proc);
    case OS_GWLP_ID: return w->ctrlId;
    case OS_GWL_STYLE: return intptr_t(w->style);
    case OS_GWL_EXSTYLE: return intptr_t(w->exStyle);
    case OS_GWLP_USERDATA: return w->userData;
    }
    OsSetLastError(OS_ERROR_INVALID_PARAMETER);
    return 0;
}

OS_EXTERN_C intptr_t OsSetWindowLongPtr(OsHWND window, int32_t index, intptr_t value) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return 0;
    intptr_t old = 0;
    switch (index) {
    case OS_GWLP_WNDPROC:
        old = intptr_t(w->proc);
        if (value) w->proc = reinterpret_cast<OsWndProc>(value);
        break;
    case OS_GWLP_ID:
        old = w->ctrlId;
        w->ctrlId = value;
        break;
    case OS_GWL_STYLE:
        old = intptr_t(w->style);
        w->style = uint32_t(value);
        break;
    case OS_GWL_EXSTYLE: {
        old = intptr_t(w->exStyle);
        w->exStyle = uint32_t(value);
        if ((uint32_t(old) ^ w->exStyle) & OS_WS_EX_LAYERED) EnsureBackingStore(w);
        break;
    }
    case OS_GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    default: OsSetLastError(OS_ERROR_INVALID_PARAMETER); return 0;
    }
    return old;
}

OS_EXTERN_C bool OsIsWindowVisible(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w && Visible(w);
}

OS_EXTERN_C bool OsIsIconic(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w && (w->style & OS_WS_MINIMIZE);
}

OS_EXTERN_C bool OsIsZoomed(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w && (w->style & OS_WS_MAXIMIZE);
}

OS_EXTERN_C bool OsGetWindowPlacement(OsHWND window, OsWindowPlacement* placement) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !placement || placement->length != sizeof(OsWindowPlacement)) return false;
    placement->flags = 0;
    placement->showCmd = (w->style & OS_WS_MINIMIZE)   ? OS_SW_SHOWMINIMIZED
                         : (w->style & OS_WS_MAXIMIZE) ? OS_SW_SHOWMAXIMIZED
                                                       : OS_SW_SHOWNORMAL;
    placement->ptMinPosition = OsPoint{-1, -1};
    placement->ptMaxPosition = w->maxPosition;
    placement->rcNormalPosition = w->rect;
    return true;
}

OS_EXTERN_C bool OsSetWindowPlacement(OsHWND window, const OsWindowPlacement* placement) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !placement || placement->length != sizeof(OsWindowPlacement)) return false;
    w->maxPosition = placement->ptMaxPosition;
    return true;
}

OS_EXTERN_C bool OsGetWindowRect(OsHWND window, OsRect* rect) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !rect) return false;
    *rect = ScreenRect(w);
    return true;
}

OS_EXTERN_C bool OsGetClientRect(OsHWND window, OsRect* rect) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !rect) return false;
    *rect = OsRect{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return true;
}

OS_EXTERN_C bool OsMapWindowPoints(OsHWND from, OsHWND to, OsPoint* points, uint32_t count) {
    std::lock_guard lock(S().lock);
    OsPoint a{}, b{};
    if (from) {
        Window* w = Find(from);
        if (!w) return false;
        a = ClientOrigin(w);
    }
    if (to) {
        Window* w = Find(to);
        if (!w) return false;
        b = ClientOrigin(w);
    }
    for (uint32_t i = 0; i < count && points; ++i) {
        points[i].x += a.x - b.x;
        points[i].y += a.y - b.y;
    }
    return true;
}

OS_EXTERN_C bool OsClientToScreen(OsHWND window, OsPoint* point) {
    return window && OsMapWindowPoints(window, nullptr, point, 1);
}

OS_EXTERN_C bool OsScreenToClient(OsHWND window, OsPoint* point) {
    return window && OsMapWindowPoints(nullptr, window, point, 1);
}

OS_EXTERN_C OsHWND OsGetParent(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return nullptr;
    return Handle(w->parent ? w->parent : w->owner);
}

OS_EXTERN_C OsHWND OsGetAncestor(OsHWND window, uint32_t relation) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return nullptr;
    if (relation == OS_GA_PARENT) return w->parent ? Handle(w->parent) : OsGetDesktopWindow();
    return Handle(Root(w));
}

OS_EXTERN_C bool OsIsChild(OsHWND parent, OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* p = Find(parent);
    Window* w = Find(window);
    return p && w && IsDescendant(p, w);
}

OS_EXTERN_C OsHWND OsGetWindow(OsHWND window, uint32_t relation) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return nullptr;
    if (relation == OS_GW_CHILD) return w->children.empty() ? nullptr : Handle(w->children.front());
    if (relation == OS_GW_OWNER) return Handle(w->owner);
    if (w->messageOnly) return nullptr;
    auto& list = Siblings(w);
    auto it = std::find(list.begin(), list.end(), w);
    switch (relation) {
    case OS_GW_HWNDFIRST: return Handle(list.front());
    case OS_GW_HWNDLAST: return Handle(list.back());
    case OS_GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : Handle(*(it + 1));
    case OS_GW_HWNDPREV: return it == list.begin() ? nullptr : Handle(*(it - 1));
    }
    return nullptr;
}

OS_EXTERN_C bool OsIsWindowEnabled(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w && !(w->style & OS_WS_DISABLED);
}

OS_EXTERN_C bool OsEnableWindow(OsHWND window, bool enable) {
    WindowPtr w;
    bool wasDisabled;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
        if (!w) return false;
        wasDisabled = w->style & OS_WS_DISABLED;
        if (wasDisabled == !enable) return wasDisabled;
        if (enable)
            w->style &= ~OS_WS_DISABLED;
        else {
            w->style |= OS_WS_DISABLED;
            ForgetInput(w.get());
        }
    }
    Send(w, OS_WM_ENABLE, enable, 0);
    return wasDisabled;
}

OS_EXTERN_C bool OsSetWindowText(OsHWND window, const char16_t* text) {
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
    }
    return w && Send(w, OS_WM_SETTEXT, 0, OsLPARAM(text ? text : u""));
}

OS_EXTERN_C int32_t OsGetWindowText(OsHWND window, char16_t* buffer, int32_t chars) {
    WindowPtr w;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
    }
    if (!w || !buffer || chars <= 0) return 0;
    return int32_t(Send(w, OS_WM_GETTEXT, OsWPARAM(chars), OsLPARAM(buffer)));
}

OS_EXTERN_C uint32_t OsGetWindowThreadId(OsHWND window) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    return w ? w->thread : 0;
}

OS_EXTERN_C OsHWND OsGetDesktopWindow(void) { return (OsHWND)(uintptr_t)0x10; }

OS_EXTERN_C bool OsShowWindow(OsHWND window, int32_t command) {
    WindowPtr w;
    bool wasVisible;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
        if (!w) return false;
        wasVisible = w->style & OS_WS_VISIBLE;
    }
    bool show = command != OS_SW_HIDE && command != OS_SW_MINIMIZE;
    if (command == OS_SW_SHOWMAXIMIZED || command == OS_SW_SHOWMINIMIZED || command == OS_SW_MINIMIZE ||
        command == OS_SW_SHOWMINNOACTIVE || command == OS_SW_RESTORE || command == OS_SW_SHOWNORMAL) {
        std::lock_guard lock(S().lock);
        w->style &= ~(OS_WS_MAXIMIZE | OS_WS_MINIMIZE);
        if (command == OS_SW_SHOWMAXIMIZED) w->style |= OS_WS_MAXIMIZE;
        if (command == OS_SW_SHOWMINIMIZED || command == OS_SW_MINIMIZE || command == OS_SW_SHOWMINNOACTIVE)
            w->style |= OS_WS_MINIMIZE;
    }
    if (command == OS_SW_SHOWMAXIMIZED) {
        OsRect work{};
        {
            std::lock_guard lock(S().lock);
            OsRect r = ScreenRect(w.get());
            work = WorkAreaAt(OsPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
        OsSetWindowPos(window, nullptr, work.left, work.top, work.right - work.left, work.bottom - work.top,
                       OS_SWP_NOZORDER | OS_SWP_NOACTIVATE);
    }
    if (show != wasVisible) {
        uint32_t flags = OS_SWP_NOMOVE | OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE |
                         (show ? OS_SWP_SHOWWINDOW : OS_SWP_HIDEWINDOW);
        Send(w, OS_WM_SHOWWINDOW, show, 0);
        if (!show) {
            ActivationHandOff handOff(w.get());
            OsSetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
        } else {
            OsSetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
        }
    }
    bool activate = show && command != OS_SW_SHOWNA && command != OS_SW_SHOWNOACTIVATE &&
                    command != OS_SW_SHOWMINNOACTIVE && command != OS_SW_SHOWMINIMIZED;
    bool child, noActivate;
    {
        std::lock_guard lock(S().lock);
        child = w->parent != nullptr;
        noActivate = w->exStyle & OS_WS_EX_NOACTIVATE;
    }
    if (activate && !child && !noActivate) OsSetActiveWindow(window);
    return wasVisible;
}

OS_EXTERN_C bool OsMoveWindow(OsHWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    return OsSetWindowPos(window, nullptr, x, y, width, height,
                          OS_SWP_NOZORDER | OS_SWP_NOACTIVATE | (repaint ? 0u : uint32_t(OS_SWP_NOREDRAW)));
}

OS_EXTERN_C bool OsSetWindowPos(OsHWND window, OsHWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t flags) {
    WindowPtr w;
    OsRect old;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
        if (!w) return false;
        old = w->rect;
    }
    OsWindowPos pos{window, insertAfter, x, y, width, height, flags};
    if (flags & OS_SWP_NOMOVE) pos.x = old.left, pos.y = old.top;
    if (flags & OS_SWP_NOSIZE) pos.cx = old.right - old.left, pos.cy = old.bottom - old.top;
    Send(w, OS_WM_WINDOWPOSCHANGING, 0, OsLPARAM(&pos));
    OsRect now{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
    bool moved = now.left != old.left || now.top != old.top;
    bool sized = (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
    bool zorder = !(flags & OS_SWP_NOZORDER);
    bool zChanged = false;
    {
        std::lock_guard lock(S().lock);
        if (w->destroyed) return false;
        bool wasVisible = Visible(w.get());
        OsRect oldClient = w->client;
        // Top-level windows keep their pixels (the compositor redraws the
        // screen); inside a window tree what a child uncovers is painted again.
        if (moved || sized || (flags & OS_SWP_HIDEWINDOW)) {
            if (wasVisible && !(flags & OS_SWP_NOREDRAW)) InvalidateBehind(w.get());
            if (wasVisible && (moved || sized) && w->parent && !(flags & OS_SWP_NOCOPYBITS))
                MoveChildPixels(w.get(), now);
        }
        w->rect = now;
        auto& siblings = Siblings(w.get());
        size_t indexBefore = size_t(std::find(siblings.begin(), siblings.end(), w.get()) - siblings.begin());
        if (zorder && !w->messageOnly) {
            Unlink(w.get());
            if (insertAfter == OS_HWND_TOPMOST) {
                w->exStyle |= OS_WS_EX_TOPMOST;
                LinkTop(w.get());
            } else if (insertAfter == OS_HWND_NOTOPMOST) {
                w->exStyle &= ~OS_WS_EX_TOPMOST;
                LinkTop(w.get());
            } else if (insertAfter == OS_HWND_TOP) {
                LinkTop(w.get());
            } else if (insertAfter == OS_HWND_BOTTOM) {
                LinkBottom(w.get());
            } else {
                Window* a = Find(insertAfter);
                if (a && a != w.get() && a->parent == w->parent)
                    LinkAfter(w.get(), a);
                else
                    LinkTop(w.get());
            }
        }
        if (zorder && !w->messageOnly) {
            size_t indexAfter = size_t(std::find(siblings.begin(), siblings.end(), w.get()) - siblings.begin());
            zChanged = indexAfter != indexBefore;
            // A child that changed places shows different parts of itself and its siblings.
            if (zChanged && w->parent && wasVisible && !(flags & OS_SWP_NOREDRAW)) InvalidateBehind(w.get());
        }
        if (flags & OS_SWP_SHOWWINDOW) w->style |= OS_WS_VISIBLE;
        if (flags & OS_SWP_HIDEWINDOW) {
            w->style &= ~OS_WS_VISIBLE;
            ForgetInput(w.get());
        }
        (void)oldClient;
    }
    if (sized || (flags & OS_SWP_FRAMECHANGED)) RecalcClient(w);
    {
        std::lock_guard lock(S().lock);
        if (flags & OS_SWP_FRAMECHANGED) w->ncPaint = true;
        if (Visible(w.get()) && !(flags & OS_SWP_NOREDRAW)) {
            bool copied = w->parent && !(flags & OS_SWP_NOCOPYBITS) && !(flags & OS_SWP_SHOWWINDOW);
            bool redrawAll = sized && (w->cls->info.style & (OS_CS_HREDRAW | OS_CS_VREDRAW));
            bool changed = moved || sized || zChanged || (flags & (OS_SWP_SHOWWINDOW | OS_SWP_FRAMECHANGED));
            if (!w->parent) {
                if (sized || (flags & (OS_SWP_SHOWWINDOW | OS_SWP_FRAMECHANGED))) InvalidateWhole(w.get());
            } else if (changed &&
                       (!copied || redrawAll || zChanged || (flags & (OS_SWP_SHOWWINDOW | OS_SWP_FRAMECHANGED))))
                InvalidateWhole(w.get());
            else if (sized) {
                // Only the newly exposed part of a copied child needs painting.
                OsRect c{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
                OsRect keep{0, 0, old.right - old.left, old.bottom - old.top};
                pixman_region32_t fresh;
                RegionFromRect(&fresh, c);
                SubtractRect(&fresh, keep);
                pixman_region32_union(&w->update, &w->update, &fresh);
                pixman_region32_fini(&fresh);
                w->erase = true;
                w->ncPaint = true;
                if (ThreadQueue* q = QueueOf(w->thread)) Wake(*q);
            }
        }
    }
    uint32_t done = flags;
    if (!moved) done |= OS_SWP_NOMOVE;
    if (!sized) done |= OS_SWP_NOSIZE;
    OsWindowPos after{window, insertAfter, now.left, now.top, now.right - now.left, now.bottom - now.top, done};
    Send(w, OS_WM_WINDOWPOSCHANGED, 0, OsLPARAM(&after));
    return true;
}

OS_EXTERN_C OsHWND OsSetParent(OsHWND window, OsHWND newParent) {
    WindowPtr w;
    OsHWND oldParent;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
        Window* p = newParent ? Find(newParent) : nullptr;
        if (!w || (newParent && !p) || w->messageOnly) {
            OsSetLastError(OS_ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (p == w.get() || (p && IsDescendant(w.get(), p))) {
            OsSetLastError(OS_ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        oldParent = Handle(w->parent);
        InvalidateBehind(w.get());
        Unlink(w.get());
        w->parent = p;
        if (p) w->owner = nullptr;
        LinkTop(w.get());
        EnsureBackingStore(w.get());
        if (Visible(w.get())) InvalidateWhole(w.get());
    }
    OsSetLastError(OS_ERROR_SUCCESS);
    return oldParent ? oldParent : OsGetDesktopWindow();
}

OS_EXTERN_C OsHWND OsWindowFromPoint(OsPoint screen) {
    std::lock_guard lock(S().lock);
    return Handle(HitCandidate(screen, nullptr));
}

// --- Deferred position batches ------------------------------------------------

struct OsDeferPos_ {
    std::vector<OsWindowPos> items;
};

namespace {
std::vector<OsDeferPos_*>& Batches() {
    static auto* v = new std::vector<OsDeferPos_*>;
    return *v;
}
bool LiveBatch(OsHDWP b) {
    auto& v = Batches();
    return b && std::find(v.begin(), v.end(), b) != v.end();
}
} // namespace

OS_EXTERN_C OsHDWP OsBeginDeferWindowPos(int32_t expected) {
    if (expected < 0) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* b = new OsDeferPos_;
    b->items.reserve(size_t(std::min(expected, 1024)));
    std::lock_guard lock(S().lock);
    Batches().push_back(b);
    return b;
}

OS_EXTERN_C OsHDWP OsDeferWindowPos(OsHDWP batch, OsHWND window, OsHWND insertAfter, int32_t x, int32_t y,
                                    int32_t width, int32_t height, uint32_t flags) {
    std::lock_guard lock(S().lock);
    if (!LiveBatch(batch)) {
        OsSetLastError(OS_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!Find(window)) {
        // As on the real system, a bad window spoils the batch: it is freed.
        Batches().erase(std::find(Batches().begin(), Batches().end(), batch));
        delete batch;
        return nullptr;
    }
    // A later entry for the same window replaces the earlier one.
    for (auto& it : batch->items)
        if (it.hwnd == window) {
            it = OsWindowPos{window, insertAfter, x, y, width, height, flags};
            return batch;
        }
    batch->items.push_back(OsWindowPos{window, insertAfter, x, y, width, height, flags});
    return batch;
}

OS_EXTERN_C bool OsEndDeferWindowPos(OsHDWP batch) {
    {
        std::lock_guard lock(S().lock);
        if (!LiveBatch(batch)) {
            OsSetLastError(OS_ERROR_INVALID_HANDLE);
            return false;
        }
        Batches().erase(std::find(Batches().begin(), Batches().end(), batch));
    }
    std::unique_ptr<OsDeferPos_> owned(batch);
    bool ok = true;
    // Windows destroyed meanwhile are skipped; the others move in order.
    for (const OsWindowPos& p : owned->items)
        if (OsIsWindow(p.hwnd)) ok = OsSetWindowPos(p.hwnd, p.insertAfter, p.x, p.y, p.cx, p.cy, p.flags) && ok;
    return ok;
}
