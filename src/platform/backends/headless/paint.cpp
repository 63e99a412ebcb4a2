// Update regions, painting, window device contexts, scrolling, window
// regions and the backing stores of top-level windows.
#include <algorithm>
#include <cstring>

#include "platform/backends/headless/region_impl.h"
#include "platform/backends/headless/wm.h"
#include "platform/gdi.h"
#include "platform/paint.h"

namespace wm {
namespace {

OsRect ClientBounds(const Window* w) {
    return OsRect{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

OsRect WindowBounds(const Window* w) {
    return OsRect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
}

void WakeOwner(const Window* w) {
    if (ThreadQueue* q = QueueOf(w->thread)) Wake(*q);
}

// childMode: 0 no children, 1 unless the window clips its children, 2 all.
void InvalidateTree(Window* w, pixman_region32_t* rgn, bool erase, int childMode, const Window* except) {
    if (w == except || w->destroyed) return;
    IntersectRect(rgn, ClientBounds(w));
    if (!pixman_region32_not_empty(rgn)) return;
    pixman_region32_union(&w->update, &w->update, rgn);
    if (erase) w->erase = true;
    WakeOwner(w);
    if (childMode == 0 || (childMode == 1 && (w->style & OS_WS_CLIPCHILDREN))) return;
    for (Window* c : w->children) {
        if (!(c->style & OS_WS_VISIBLE)) continue;
        pixman_region32_t sub;
        pixman_region32_init(&sub);
        pixman_region32_copy(&sub, rgn);
        // Parent client -> child client coordinates.
        pixman_region32_translate(&sub, -(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
        // The frame of a child under the area needs its non-client paint.
        OsRect wr = Offset(WindowBounds(c), -c->client.left, -c->client.top);
        pixman_region32_t frame;
        RegionFromRect(&frame, wr);
        pixman_region32_intersect(&frame, &frame, &sub);
        if (pixman_region32_not_empty(&frame) &&
            (c->client.left || c->client.top || c->client.right != c->rect.right - c->rect.left ||
             c->client.bottom != c->rect.bottom - c->rect.top))
            c->ncPaint = true;
        pixman_region32_fini(&frame);
        InvalidateTree(c, &sub, erase, childMode == 2 ? 2 : 1, except);
        pixman_region32_fini(&sub);
    }
}

// Moves the pixels of the root's store that land in dest (root coordinates)
// from dest offset by (-dx, -dy). All sources are read before anything is
// written, so overlapping moves are exact; only dest's area is buffered.
void MovePixels(Window* root, pixman_region32_t* dest, int32_t dx, int32_t dy) {
    IntersectRect(dest, OsRect{0, 0, root->pw, root->ph});
    pixman_region32_t src;
    pixman_region32_init(&src);
    pixman_region32_copy(&src, dest);
    pixman_region32_translate(&src, -dx, -dy);
    IntersectRect(&src, OsRect{0, 0, root->pw, root->ph});
    pixman_region32_translate(&src, dx, dy);
    pixman_region32_intersect(dest, dest, &src); // only pixels with a source inside the store
    pixman_region32_fini(&src);
    int n = 0;
    const pixman_box32_t* b = pixman_region32_rectangles(dest, &n);
    std::vector<std::vector<uint32_t>> saved(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int32_t w = b[i].x2 - b[i].x1;
        saved[i].resize(size_t(w) * size_t(b[i].y2 - b[i].y1));
        for (int32_t y = b[i].y1; y < b[i].y2; ++y)
            std::copy_n(root->pixels.begin() + size_t(y - dy) * root->pw + (b[i].x1 - dx), w,
                        saved[i].begin() + size_t(y - b[i].y1) * w);
    }
    for (int i = 0; i < n; ++i) {
        int32_t w = b[i].x2 - b[i].x1;
        for (int32_t y = b[i].y1; y < b[i].y2; ++y)
            std::copy_n(saved[i].begin() + size_t(y - b[i].y1) * w, w,
                        root->pixels.begin() + size_t(y) * root->pw + b[i].x1);
    }
}

void Clear(pixman_region32_t* r) {
    pixman_region32_fini(r);
    pixman_region32_init(r);
}

} // namespace

OsPoint RootOffset(const Window* w, bool client) {
    const Window* root = w;
    while (root->parent) root = root->parent;
    OsRect s = ScreenRect(w);
    OsPoint p{s.left - root->rect.left, s.top - root->rect.top};
    if (client) p.x += w->client.left, p.y += w->client.top;
    return p;
}

void VisibleRegion(const Window* w, bool client, pixman_region32_t* out) {
    pixman_region32_clear(out);
    if (!Visible(w)) return;
    OsPoint off = RootOffset(w, client);
    RegionFromRect(out, Offset(client ? ClientBounds(w) : WindowBounds(w), off.x, off.y));
    for (const Window* a = w; a; a = a->parent) {
        if (a->shape) {
            pixman_region32_t s;
            pixman_region32_init(&s);
            pixman_region32_copy(&s, a->shape);
            OsPoint o = RootOffset(a, false);
            pixman_region32_translate(&s, o.x, o.y);
            pixman_region32_intersect(out, out, &s);
            pixman_region32_fini(&s);
        }
        const Window* p = a->parent;
        if (!p) {
            IntersectRect(out, WindowBounds(a));
            break;
        }
        OsPoint po = RootOffset(p, true);
        IntersectRect(out, Offset(ClientBounds(p), po.x, po.y));
        if (a->style & OS_WS_CLIPSIBLINGS) {
            for (const Window* sib : p->children) {
                if (sib == a) break; // siblings above come first
                if (sib->style & OS_WS_VISIBLE)
                    SubtractRect(out, Offset(WindowBounds(sib), po.x + sib->rect.left, po.y + sib->rect.top));
            }
        }
    }
    if (w->style & OS_WS_CLIPCHILDREN) {
        OsPoint co = RootOffset(w, true);
        for (const Window* c : w->children)
            if (c->style & OS_WS_VISIBLE)
                SubtractRect(out, Offset(WindowBounds(c), co.x + c->rect.left, co.y + c->rect.top));
    }
}

void InvalidateWindowRect(Window* w, const OsRect* clientRect, bool erase, bool children) {
    pixman_region32_t r;
    RegionFromRect(&r, clientRect ? *clientRect : ClientBounds(w));
    InvalidateTree(w, &r, erase, children ? 1 : 0, nullptr);
    pixman_region32_fini(&r);
}

void InvalidateWhole(Window* w) {
    pixman_region32_t r;
    RegionFromRect(&r, ClientBounds(w));
    InvalidateTree(w, &r, true, 2, nullptr);
    pixman_region32_fini(&r);
    std::vector<Window*> stack{w};
    while (!stack.empty()) {
        Window* x = stack.back();
        stack.pop_back();
        x->ncPaint = true;
        for (Window* c : x->children) stack.push_back(c);
    }
    WakeOwner(w);
}

void InvalidateScreenArea(const OsRect& screen, const Window* except) {
    // Top-level windows keep their own pixels (the compositor redraws the
    // screen from them); inside a window tree the uncovered area of the
    // parent and the siblings needs painting.
    if (!except || !except->parent) return;
    Window* p = except->parent;
    OsPoint o = ClientOrigin(p);
    pixman_region32_t r;
    RegionFromRect(&r, Offset(screen, -o.x, -o.y));
    InvalidateTree(p, &r, true, 2, except);
    pixman_region32_fini(&r);
}

void EnsureBackingStore(Window* w) {
    if (w->parent || w->messageOnly) {
        std::vector<uint32_t>().swap(w->pixels);
        w->pw = w->ph = 0;
        return;
    }
    int32_t nw = w->rect.right - w->rect.left, nh = w->rect.bottom - w->rect.top;
    if (nw == w->pw && nh == w->ph && w->pixels.size() == size_t(nw) * size_t(nh)) return;
    std::vector<uint32_t> px(size_t(nw) * size_t(nh), 0);
    for (int32_t y = 0; y < std::min(nh, w->ph); ++y)
        std::copy_n(w->pixels.begin() + size_t(y) * w->pw, std::min(nw, w->pw), px.begin() + size_t(y) * nw);
    w->pixels.swap(px);
    w->pw = nw;
    w->ph = nh;
}

void MoveChildPixels(Window* w, const OsRect& newRect) {
    Window* root = Root(w);
    if (root->pixels.empty() || !w->parent) return;
    OsPoint from = RootOffset(w, false);
    OsPoint to{from.x + newRect.left - w->rect.left, from.y + newRect.top - w->rect.top};
    int32_t cw = std::min(w->rect.right - w->rect.left, newRect.right - newRect.left);
    int32_t ch = std::min(w->rect.bottom - w->rect.top, newRect.bottom - newRect.top);
    if (cw <= 0 || ch <= 0) return;
    // Only pixels that were visible are worth copying; the destination is clipped to the parent.
    pixman_region32_t src;
    pixman_region32_init(&src);
    VisibleRegion(w, false, &src);
    IntersectRect(&src, OsRect{from.x, from.y, from.x + cw, from.y + ch});
    pixman_region32_translate(&src, to.x - from.x, to.y - from.y);
    OsPoint po = RootOffset(w->parent, true);
    IntersectRect(&src, Offset(ClientBounds(w->parent), po.x, po.y));
    MovePixels(root, &src, to.x - from.x, to.y - from.y);
    pixman_region32_fini(&src);
}

// Window contexts handed out and not yet released (guarded by S().lock):
// releasing anything else (a memory context, say) is refused.
static std::vector<OsHDC>& WindowDCs() {
    static auto* v = new std::vector<OsHDC>;
    return *v;
}

static bool TakeWindowDC(OsHDC dc) {
    std::lock_guard lock(S().lock);
    auto& v = WindowDCs();
    auto it = std::find(v.begin(), v.end(), dc);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

static OsHDC MakeDCUnregistered(Window* w, bool client, pixman_region32_t* clip);

// A device context over the root's backing store, origin at the window's
// client (or window) origin, clipped to clip (root coordinates). Lock held.
static OsHDC MakeDC(Window* w, bool client, pixman_region32_t* clip) {
    OsHDC dc = MakeDCUnregistered(w, client, clip);
    if (dc) WindowDCs().push_back(dc);
    return dc;
}

static OsHDC MakeDCUnregistered(Window* w, bool client, pixman_region32_t* clip) {
    Window* root = Root(w);
    EnsureBackingStore(root);
    if (root->pixels.empty()) {
        // A zero-sized window: a context that draws nowhere.
        static uint32_t dummy = 0;
        OsHDC dc = OsCreateDCOverPixels(&dummy, 1, 1, 4);
        OsRect none{0, 0, 0, 0};
        if (dc) OsSelectClipRects(dc, &none, 0);
        return dc;
    }
    OsHDC dc = OsCreateDCOverPixels(root->pixels.data(), root->pw, root->ph, root->pw * 4);
    if (!dc) return nullptr;
    OsPoint o = RootOffset(w, client);
    OsSetWindowOrgEx(dc, -o.x, -o.y, nullptr, nullptr);
    int n = 0;
    const pixman_box32_t* b = pixman_region32_rectangles(clip, &n);
    std::vector<OsRect> rects(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rects[i] = OsRect{b[i].x1, b[i].y1, b[i].x2, b[i].y2};
    OsSelectClipRects(dc, rects.data(), n);
    return dc;
}

} // namespace wm

using namespace wm;

OS_EXTERN_C bool OsInvalidateRect(OsHWND window, const OsRect* rect, bool erase) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    InvalidateWindowRect(w, rect, erase, true);
    return true;
}

OS_EXTERN_C bool OsInvalidateRgn(OsHWND window, OsHRGN region, bool erase) {
    if (!region) return OsInvalidateRect(window, nullptr, erase);
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    pixman_region32_t r;
    pixman_region32_init(&r);
    pixman_region32_copy(&r, &region->r);
    InvalidateTree(w, &r, erase, 1, nullptr);
    pixman_region32_fini(&r);
    return true;
}

OS_EXTERN_C bool OsValidateRect(OsHWND window, const OsRect* rect) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    if (!rect) {
        Clear(&w->update);
        w->erase = false;
    } else {
        SubtractRect(&w->update, *rect);
    }
    return true;
}

OS_EXTERN_C bool OsValidateRgn(OsHWND window, OsHRGN region) {
    if (!region) return OsValidateRect(window, nullptr);
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    pixman_region32_subtract(&w->update, &w->update, &region->r);
    return true;
}

OS_EXTERN_C bool OsGetUpdateRect(OsHWND window, OsRect* rect, bool erase) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    OsRect box = RegionBox(&w->update);
    if (rect) *rect = box;
    return !RectEmpty(box);
}

OS_EXTERN_C int32_t OsGetUpdateRgn(OsHWND window, OsHRGN region, bool erase) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !region) return OS_RGN_ERROR;
    pixman_region32_copy(&region->r, &w->update);
    return RegionKind(&region->r);
}

OS_EXTERN_C bool OsRedrawWindow(OsHWND window, const OsRect* rect, OsHRGN region, uint32_t flags) {
    {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        if (!w) return false;
        pixman_region32_t r;
        if (region) {
            pixman_region32_init(&r);
            pixman_region32_copy(&r, &region->r);
        } else {
            RegionFromRect(&r, rect ? *rect : ClientBounds(w));
        }
        int childMode = (flags & OS_RDW_ALLCHILDREN) ? 2 : (flags & OS_RDW_NOCHILDREN) ? 0 : 1;
        if (flags & OS_RDW_INVALIDATE) {
            InvalidateTree(w, &r, (flags & OS_RDW_ERASE) != 0, childMode, nullptr);
            if (flags & OS_RDW_FRAME) w->ncPaint = true;
        } else if (flags & OS_RDW_VALIDATE) {
            pixman_region32_subtract(&w->update, &w->update, &r);
            if (!pixman_region32_not_empty(&w->update)) w->erase = false;
            if (flags & OS_RDW_NOFRAME) w->ncPaint = false;
        }
        pixman_region32_fini(&r);
    }
    if (flags & (OS_RDW_UPDATENOW | OS_RDW_ERASENOW)) OsUpdateWindow(window);
    return true;
}

OS_EXTERN_C bool OsUpdateWindow(OsHWND window) {
    // Paints the window and then its children, as their update regions say.
    std::vector<WindowPtr> order;
    {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        if (!w) return false;
        std::vector<Window*> stack{w};
        while (!stack.empty()) {
            Window* x = stack.back();
            stack.pop_back();
            order.push_back(FindPtr(Handle(x)));
            for (auto it = x->children.rbegin(); it != x->children.rend(); ++it) stack.push_back(*it);
        }
    }
    for (auto& x : order) {
        bool needs;
        {
            std::lock_guard lock(S().lock);
            needs = !x->destroyed && x->created && Visible(x.get()) &&
                    (x->ncPaint || pixman_region32_not_empty(&x->update)) &&
                    !(x->exStyle & OS_WS_EX_LAYERED && x->perPixel);
        }
        if (needs) Send(x, OS_WM_PAINT, 0, 0);
    }
    return true;
}

OS_EXTERN_C OsHDC OsBeginPaint(OsHWND window, OsPaintStruct* paint) {
    WindowPtr w;
    bool nc;
    {
        std::lock_guard lock(S().lock);
        w = FindPtr(window);
        if (!w || !paint) return nullptr;
        nc = w->ncPaint;
        w->ncPaint = false;
    }
    if (nc) Send(w, OS_WM_NCPAINT, 1, 0);
    OsHDC dc;
    bool erase;
    {
        std::lock_guard lock(S().lock);
        if (w->destroyed) return nullptr;
        pixman_region32_t clip;
        pixman_region32_init(&clip);
        VisibleRegion(w.get(), true, &clip);
        pixman_region32_t upd;
        pixman_region32_init(&upd);
        pixman_region32_copy(&upd, &w->update);
        IntersectRect(&upd, ClientBounds(w.get()));
        OsRect box = RegionBox(&upd);
        OsPoint o = RootOffset(w.get(), true);
        pixman_region32_translate(&upd, o.x, o.y);
        pixman_region32_intersect(&clip, &clip, &upd);
        dc = MakeDC(w.get(), true, &clip);
        pixman_region32_fini(&clip);
        pixman_region32_fini(&upd);
        Clear(&w->update);
        erase = w->erase;
        w->erase = false;
        *paint = OsPaintStruct{dc, 0, box, 0, 0};
    }
    if (erase && dc) paint->fErase = Send(w, OS_WM_ERASEBKGND, OsWPARAM(dc), 0) == 0;
    return dc;
}

OS_EXTERN_C bool OsEndPaint(OsHWND window, const OsPaintStruct* paint) {
    if (!paint || !paint->hdc || !TakeWindowDC(paint->hdc)) return false;
    return OsDeleteDC(paint->hdc);
}

OS_EXTERN_C OsHDC OsGetDCEx(OsHWND window, OsHRGN region, uint32_t flags) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return nullptr;
    bool client = !(flags & OS_DCX_WINDOW);
    pixman_region32_t clip;
    pixman_region32_init(&clip);
    if (flags & OS_DCX_PARENTCLIP && w->parent) {
        // Drawing limited by the parent's visible client area only.
        VisibleRegion(w->parent, true, &clip);
        OsPoint o = RootOffset(w, client);
        IntersectRect(&clip, Offset(client ? ClientBounds(w) : WindowBounds(w), o.x, o.y));
    } else {
        VisibleRegion(w, client, &clip);
    }
    OsPoint o = RootOffset(w, client);
    if ((flags & OS_DCX_CLIPCHILDREN) && !(w->style & OS_WS_CLIPCHILDREN)) {
        OsPoint co = RootOffset(w, true);
        for (const Window* c : w->children)
            if (c->style & OS_WS_VISIBLE)
                SubtractRect(&clip, Offset(WindowBounds(c), co.x + c->rect.left, co.y + c->rect.top));
    }
    if ((flags & OS_DCX_CLIPSIBLINGS) && w->parent && !(w->style & OS_WS_CLIPSIBLINGS)) {
        OsPoint po = RootOffset(w->parent, true);
        for (const Window* sib : w->parent->children) {
            if (sib == w) break;
            if (sib->style & OS_WS_VISIBLE)
                SubtractRect(&clip, Offset(WindowBounds(sib), po.x + sib->rect.left, po.y + sib->rect.top));
        }
    }
    if (region && (flags & (OS_DCX_INTERSECTRGN | OS_DCX_EXCLUDERGN))) {
        pixman_region32_t r;
        pixman_region32_init(&r);
        pixman_region32_copy(&r, &region->r);
        pixman_region32_translate(&r, o.x, o.y);
        if (flags & OS_DCX_INTERSECTRGN)
            pixman_region32_intersect(&clip, &clip, &r);
        else
            pixman_region32_subtract(&clip, &clip, &r);
        pixman_region32_fini(&r);
    }
    if (flags & OS_DCX_INTERSECTUPDATE) {
        pixman_region32_t r;
        pixman_region32_init(&r);
        pixman_region32_copy(&r, &w->update);
        OsPoint co = RootOffset(w, true);
        pixman_region32_translate(&r, co.x, co.y);
        pixman_region32_intersect(&clip, &clip, &r);
        pixman_region32_fini(&r);
    }
    OsHDC dc = MakeDC(w, client, &clip);
    pixman_region32_fini(&clip);
    return dc;
}

OS_EXTERN_C OsHDC OsGetDC(OsHWND window) { return OsGetDCEx(window, nullptr, 0); }
OS_EXTERN_C OsHDC OsGetWindowDC(OsHWND window) { return OsGetDCEx(window, nullptr, OS_DCX_WINDOW); }

OS_EXTERN_C int32_t OsReleaseDC(OsHWND window, OsHDC dc) { return dc && TakeWindowDC(dc) && OsDeleteDC(dc) ? 1 : 0; }

OS_EXTERN_C int32_t OsScrollWindowEx(OsHWND window, int32_t dx, int32_t dy, const OsRect* scroll, const OsRect* clip,
                                     OsHRGN update, OsRect* updateRect, uint32_t flags) {
    std::vector<std::pair<OsHWND, OsRect>> moves;
    int32_t kind;
    {
        std::lock_guard lock(S().lock);
        Window* w = Find(window);
        if (!w) return OS_RGN_ERROR;
        OsRect cb = ClientBounds(w);
        OsRect area = Intersect(scroll ? *scroll : cb, cb);
        OsRect limit = Intersect(clip ? *clip : cb, cb);
        OsRect srcArea = Intersect(area, limit);
        Window* root = Root(w);
        OsPoint o = RootOffset(w, true);
        // Pixels: the visible part of the area moves by (dx, dy) inside the limit.
        pixman_region32_t vis, moved;
        pixman_region32_init(&vis);
        VisibleRegion(w, true, &vis);
        pixman_region32_translate(&vis, -o.x, -o.y);
        pixman_region32_init(&moved);
        pixman_region32_copy(&moved, &vis);
        IntersectRect(&moved, srcArea);
        pixman_region32_translate(&moved, dx, dy);
        IntersectRect(&moved, limit);
        pixman_region32_intersect(&moved, &moved, &vis);
        if (!root->pixels.empty()) {
            pixman_region32_t dest;
            pixman_region32_init(&dest);
            pixman_region32_copy(&dest, &moved);
            pixman_region32_translate(&dest, o.x, o.y);
            MovePixels(root, &dest, dx, dy);
            pixman_region32_fini(&dest);
        }
        // The pending update region inside the area moves with the pixels.
        pixman_region32_t inside;
        RegionFromRect(&inside, area);
        pixman_region32_intersect(&inside, &inside, &w->update);
        SubtractRect(&w->update, area);
        pixman_region32_translate(&inside, dx, dy);
        IntersectRect(&inside, limit);
        pixman_region32_union(&w->update, &w->update, &inside);
        pixman_region32_fini(&inside);
        // Uncovered: the part of the area (inside the limit) no moved pixel landed on.
        pixman_region32_t uncovered;
        RegionFromRect(&uncovered, srcArea);
        pixman_region32_subtract(&uncovered, &uncovered, &moved);
        kind = RegionKind(&uncovered);
        if (update) pixman_region32_copy(&update->r, &uncovered);
        if (updateRect) *updateRect = RegionBox(&uncovered);
        if (flags & OS_SW_INVALIDATE) InvalidateTree(w, &uncovered, (flags & OS_SW_ERASE) != 0, 1, nullptr);
        pixman_region32_fini(&uncovered);
        pixman_region32_fini(&moved);
        pixman_region32_fini(&vis);
        if (flags & OS_SW_SCROLLCHILDREN) {
            for (Window* c : w->children) {
                OsRect cr = Offset(c->rect, -w->client.left, -w->client.top);
                if (!RectEmpty(Intersect(cr, area))) moves.push_back({Handle(c), Offset(c->rect, dx, dy)});
            }
        }
        WakeOwner(w);
    }
    for (auto& [h, r] : moves)
        OsSetWindowPos(h, nullptr, r.left, r.top, 0, 0,
                       OS_SWP_NOSIZE | OS_SWP_NOZORDER | OS_SWP_NOACTIVATE | OS_SWP_NOREDRAW | OS_SWP_NOCOPYBITS);
    return kind;
}

OS_EXTERN_C bool OsSetWindowRgn(OsHWND window, OsHRGN region, bool redraw) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w) return false;
    if (w->shape) {
        pixman_region32_fini(w->shape);
        delete w->shape;
        w->shape = nullptr;
    }
    if (region) {
        w->shape = new pixman_region32_t;
        pixman_region32_init(w->shape);
        pixman_region32_copy(w->shape, &region->r);
        OsDeleteRgn(region); // the window owns the region now
    }
    if (redraw && Visible(w)) {
        if (w->parent) InvalidateScreenArea(ScreenRect(w), w);
        InvalidateWindowRect(w, nullptr, true, true);
        w->ncPaint = true;
    }
    return true;
}

OS_EXTERN_C int32_t OsGetWindowRgn(OsHWND window, OsHRGN region) {
    std::lock_guard lock(S().lock);
    Window* w = Find(window);
    if (!w || !region || !w->shape) return OS_RGN_ERROR;
    pixman_region32_copy(&region->r, w->shape);
    return RegionKind(&region->r);
}
