#include "controls/paint_root.h"

#include <algorithm>
#include <vector>

#include "controls/paint_list.h"
#include "controls/quick_canvas.h"
#include "controls/quick_graphic_control.h"
#include "controls/quick_win_control.h"
#include "framework/form.h"
#include "gfx/dib.h"
#include "gfx/scratch_pool.h"
#include "ui/disp_metrics.h"

namespace {

TControl* g_rememberedCapture = nullptr;
TControl* g_contextTarget = nullptr;
// Set while a PaintAlpha setter stores the value: the store's own
// invalidation would rebuild the list with the old opacity class.
bool g_storingAlpha = false;

constexpr int32_t kPlaneMin = -2147483647, kPlaneMax = 2147483647;

TRect Moved(TRect r, int32_t dx, int32_t dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

// Changes only the position fields of a control (no invalidation, no window move).
struct BoundsAccess : TControl {
    static void Store(TControl* c, const TRect& r) { (c->*(&BoundsAccess::UpdateBoundsRect))(r); }
};

TQuickPaintList* UsableList(TControl* root) {
    TQuickControlCanvasEx* cv = QuickCanvasOf(root);
    if (!cv || !root->IsWindowed()) return nullptr;
    TQuickPaintList* list = cv->PaintList();
    if (list->LockCount) return nullptr;
    if (!list->Valid) RebuildPaintList(static_cast<TWinControl*>(root));
    return list;
}

// The control's record in the list or in those of its windowed entries;
// Offset receives the list's origin in root coordinates.
const TPaintEntry* FindEntry(TQuickPaintList* list, const TControl* c, TPoint& offset) {
    int32_t i = list->IndexOf(c);
    if (i >= 0) {
        // A windowed child has its own record in the parent's list first.
        for (int32_t k = i; k < list->Count; ++k)
            if (list->Entry(k).Control == c && (list->Entry(k).Kind & pkWindowed)) return &list->Entry(k);
        return &list->Entry(i);
    }
    for (int32_t k = 0; k < list->Count; ++k) {
        const TPaintEntry& e = list->Entry(k);
        if (!(e.Kind & pkWindowed)) continue;
        TQuickControlCanvasEx* cv = QuickCanvasOf(e.Control);
        if (!cv || !cv->PaintListIfMade()) continue;
        TPoint inner{offset.X + e.OffsetX, offset.Y + e.OffsetY};
        if (const TPaintEntry* f = FindEntry(cv->PaintListIfMade(), c, inner)) {
            offset = inner;
            return f;
        }
    }
    return nullptr;
}

OsHRGN RectRgn(const TRect& r) { return OsCreateRectRgn(r.Left, r.Top, r.Right, r.Bottom); }

OsHRGN SaveClip(OsHDC dc) {
    OsHRGN r = OsCreateRectRgn(0, 0, 0, 0);
    OsGetClipRgnDevice(dc, r);
    return r;
}

void RestoreClip(OsHDC dc, OsHRGN saved) {
    OsSelectClipRgnDevice(dc, saved);
    OsDeleteRgn(saved);
}

void PaintEntry(TDIB& surface, OsHDC dc, const TPaintEntry& e);

// Paints the control as the entry kind says, into surface (origin and clip
// at the control).
void Dispatch(TControl* c, uint32_t kind, TDIB& surface, OsHDC dc) {
    if (kind & pkWindowed) {
        PaintQuickWindow(static_cast<TWinControl*>(c), dc, &surface, false);
        return;
    }
    TQuickControlCanvasEx* cv = QuickCanvasOf(c);
    if (kind & pkOverlay) {
        if (cv) cv->PassFlags |= kPassOverlay;
        try {
            c->Paint();
        } catch (...) {
            if (cv) cv->PassFlags &= ~kPassOverlay;
            throw;
        }
        if (cv) cv->PassFlags &= ~kPassOverlay;
        return;
    }
    c->Paint();
}

// Points the control's canvas at surface and its context for one paint.
class CanvasBinding {
public:
    CanvasBinding(TControl* c, TDIB& surface, OsHDC dc) : cv_(QuickCanvasOf(c)) {
        if (!cv_) {
            if (c->Canvas()) {
                plain_ = c->Canvas();
                if (auto* cc = dynamic_cast<TControlCanvas*>(plain_)) cc->FreeHandle();
                plain_->SetHandle(dc);
            }
            return;
        }
        oldDib_ = cv_->DIB;
        cv_->DIB = &surface;
        if (!(cv_->Flags & qfNoCanvasHandle)) {
            cv_->FreeHandle();
            cv_->SetHandle(dc);
            bound_ = true;
        }
    }
    ~CanvasBinding() {
        if (plain_) plain_->SetHandle(nullptr);
        if (!cv_) return;
        cv_->DIB = oldDib_;
        if (bound_) cv_->SetHandle(nullptr);
    }

private:
    TQuickControlCanvasEx* cv_;
    TCanvas* plain_ = nullptr;
    TDIB* oldDib_ = nullptr;
    bool bound_ = false;
};

// Paints one control with its opacity: directly, or through a temporary
// surface blended back at PaintAlpha / 256.
void PaintWithAlpha(TControl* c, uint32_t kind, TDIB& surface, OsHDC dc) {
    int32_t alpha = c->PaintAlpha();
    if (alpha >= 256 || (kind & pkDirect)) {
        if (kind & pkWindowed) {
            Dispatch(c, kind, surface, dc); // the child's painter binds per entry
            return;
        }
        CanvasBinding bind(c, surface, dc);
        Dispatch(c, kind, surface, dc);
        return;
    }
    if (alpha <= 0) return;
    TRect clip = surface.GetClipRect();
    TDIB* tmp = AcquireScratchDIB(clip.Width(), clip.Height(), false);
    try {
        tmp->MoveOrigin(-clip.Left, -clip.Top);
        tmp->SetClipRect(clip);
        surface.CopyTo(*tmp, clip.Left, clip.Top, clip);
        OsHDC tdc = tmp->DC();
        // The same clip on the temporary context, in its device coordinates.
        OsHRGN rgn = SaveClip(dc);
        OsOffsetRgn(rgn, tmp->OriginX() - surface.OriginX(), tmp->OriginY() - surface.OriginY());
        OsSelectClipRgnDevice(tdc, rgn);
        OsDeleteRgn(rgn);
        OsSetWindowOrgEx(tdc, -tmp->OriginX(), -tmp->OriginY(), nullptr, nullptr);
        if (kind & pkWindowed) {
            Dispatch(c, kind, *tmp, tdc);
        } else {
            CanvasBinding bind(c, *tmp, tdc);
            Dispatch(c, kind, *tmp, tdc);
        }
        OsSetWindowOrgEx(tdc, 0, 0, nullptr, nullptr);
        OsSelectClipRgnDevice(tdc, nullptr);
        tmp->BlendRect(surface, clip.Left, clip.Top, alpha, clip);
    } catch (...) {
        ReleaseScratchDIB(tmp);
        throw;
    }
    ReleaseScratchDIB(tmp);
}

void PaintEntry(TDIB& surface, OsHDC dc, const TPaintEntry& e) {
    TRect savedClip = surface.GetClipRect();
    TRect area;
    if (!IntersectRect(area, e.Bounds, savedClip)) return;
    // The context's clip: the entry's region (or bounds) within the surface clip, device
    // coordinates.
    OsHRGN savedRgn = SaveClip(dc);
    OsHRGN rgn = OsCreateRectRgn(0, 0, 0, 0);
    if (e.Region)
        OsCombineRgn(rgn, e.Region, nullptr, OS_RGN_COPY);
    else
        OsSetRectRgn(rgn, e.Bounds.Left, e.Bounds.Top, e.Bounds.Right, e.Bounds.Bottom);
    OsHRGN clipRgn = RectRgn(area);
    OsCombineRgn(rgn, rgn, clipRgn, OS_RGN_AND);
    OsDeleteRgn(clipRgn);
    OsOffsetRgn(rgn, surface.OriginX(), surface.OriginY());
    int32_t type = OsCombineRgn(rgn, rgn, savedRgn, OS_RGN_AND);
    if (type == OS_NULLREGION || type == OS_RGN_ERROR) {
        OsDeleteRgn(rgn);
        OsDeleteRgn(savedRgn);
        return;
    }
    OsSelectClipRgnDevice(dc, rgn);
    int32_t oldX = 0, oldY = 0;
    OsGetWindowOrgEx(dc, &oldX, &oldY);
    surface.MoveOrigin(e.OffsetX, e.OffsetY);
    surface.SetClipRect(Moved(area, -e.OffsetX, -e.OffsetY));
    int32_t vx = 0, vy = 0;
    OsGetViewportOrgEx(dc, &vx, &vy);
    OsSetWindowOrgEx(dc, vx - surface.OriginX(), vy - surface.OriginY(), nullptr, nullptr);
    auto restore = [&] {
        OsSetWindowOrgEx(dc, oldX, oldY, nullptr, nullptr);
        surface.MoveOrigin(-e.OffsetX, -e.OffsetY);
        surface.SetClipRect(savedClip);
        RestoreClip(dc, savedRgn);
    };
    try {
        if (!surface.ClipIsEmpty()) {
            if ((GetQuickFlags(e.Control) & qfClipRects) && e.Kind == pkWindowless) {
                uint32_t n = OsGetRgnRects(rgn, nullptr, 0);
                std::vector<OsRect> rects(n);
                OsGetRgnRects(rgn, rects.data(), n);
                TRect whole = surface.GetClipRect();
                for (const OsRect& r : rects) {
                    // Device to control coordinates.
                    TRect part = Moved(TRect{r.left, r.top, r.right, r.bottom}, -surface.OriginX(), -surface.OriginY());
                    surface.SetClipRect(whole);
                    if (!surface.IntersectClip(part)) continue;
                    OsHRGN one = OsCreateRectRgn(r.left, r.top, r.right, r.bottom);
                    OsSelectClipRgnDevice(dc, one);
                    OsDeleteRgn(one);
                    PaintWithAlpha(e.Control, e.Kind, surface, dc);
                }
            } else {
                PaintWithAlpha(e.Control, e.Kind, surface, dc);
            }
        }
    } catch (...) {
        OsDeleteRgn(rgn);
        restore();
        throw;
    }
    OsDeleteRgn(rgn);
    restore();
}

void ForEachDescendant(TWinControl* w, void (*fn)(TControl*, void*), void* ctx) {
    for (int32_t i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        fn(c, ctx);
        if (c->IsWindowed()) ForEachDescendant(static_cast<TWinControl*>(c), fn, ctx);
    }
}

} // namespace

TPoint DeviceOffset(OsHDC Dc) {
    int32_t ox = 0, oy = 0, vx = 0, vy = 0;
    OsGetWindowOrgEx(Dc, &ox, &oy);
    OsGetViewportOrgEx(Dc, &vx, &vy);
    return TPoint{vx - ox, vy - oy};
}

TQuickFlags GetQuickFlags(const TControl* Control) {
    if (!Control) return 0;
    // The toolkit's controls say what they are in their style: the paint
    // paths ask this of every ancestor, many times a frame.
    if (Control->ControlStyle & csQuickControl)
        return Control->IsWindowed() ? static_cast<const TQuickWinControl*>(Control)->QuickFlags()
                                     : static_cast<const TQuickGraphicControl*>(Control)->QuickFlags();
    // Only windowed controls can be quick windows, only windowless ones
    // quick graphic controls: a failed cross-hierarchy cast walks the whole
    // class tree.
    if (Control->IsWindowed()) {
        if (auto* w = dynamic_cast<const TQuickWinControl*>(Control)) return w->QuickFlags();
    } else if (auto* g = dynamic_cast<const TQuickGraphicControl*>(Control)) {
        return g->QuickFlags();
    }
    if (TQuickControlCanvasEx* cv = QuickCanvasOf(Control)) return cv->Flags;
    return 0;
}

bool IsQuickWindow(const TControl* Control) {
    return Control && Control->IsWindowed() &&
           (dynamic_cast<const TQuickWinControl*>(Control) != nullptr || QuickCanvasOf(Control));
}

TControl* FindPaintRoot(TControl* Control, TPoint& Offset) {
    if (!Control) return nullptr;
    TPoint sum{};
    TControl* start = Control;
    if (!Control->IsWindowed()) {
        if (!Control->Parent()) return Control;
        sum = TPoint{Control->Left(), Control->Top()};
        start = Control->Parent();
    }
    for (TControl* c = start; c; c = c->Parent()) {
        if (GetQuickFlags(c) & qfPaintRoot) {
            Offset.X += sum.X;
            Offset.Y += sum.Y;
            return c;
        }
        sum.X += c->Left();
        sum.Y += c->Top();
    }
    if (start != Control) {
        Offset.X += Control->Left();
        Offset.Y += Control->Top();
    }
    return start;
}

void RedrawControlArea(TControl* Control) {
    TPoint off{};
    TControl* root = FindPaintRoot(Control, off);
    if (!root || !root->IsWindowed()) return;
    auto* w = static_cast<TWinControl*>(root);
    if (!w->HandleAllocated() || !OsIsWindowVisible(w->Handle())) return;
    TRect r = Moved(Control->GetRect_Outside(), off.X, off.Y);
    if (r.IsEmpty()) return;
    OsRect os{r.Left, r.Top, r.Right, r.Bottom};
    OsRedrawWindow(w->Handle(), &os, nullptr, OS_RDW_INVALIDATE | OS_RDW_NOCHILDREN);
}

void InvalidateControlRect(TControl* Control, const TRect& Rect) {
    if (g_storingAlpha || !Control) return;
    TRect r;
    if (!IntersectRect(r, Rect, Control->GetRect_Outside())) return;
    if (Control->IsWindowed()) {
        InvalidateInRoot(static_cast<TWinControl*>(Control), Control, r);
        return;
    }
    if (!Control->Parent() || !Control->Visible()) return;
    InvalidateInRoot(Control->Parent(), Control, Moved(r, Control->Left(), Control->Top()));
}

void InvalidateInRoot(TWinControl* Window, TControl* Control, const TRect& Rect) {
    if (g_storingAlpha || !Window) return;
    TPoint off{};
    TControl* rootC = FindPaintRoot(Window, off);
    if (!rootC || !rootC->IsWindowed()) return;
    auto* root = static_cast<TWinControl*>(rootC);
    // A root being destroyed is not rebuilt for children that leave it.
    if (!root->HandleAllocated() || (root->ComponentState & csDestroying)) return;
    TRect r = Moved(Rect, off.X, off.Y);
    if (r.IsEmpty()) return;
    OsHWND h = root->Handle();
    TQuickPaintList* list = nullptr;
    if (OsIsWindowVisible(h) && !(root->ControlState & csPaintCopy)) list = UsableList(root);
    if (!list) {
        OsRect os{r.Left, r.Top, r.Right, r.Bottom};
        OsInvalidateRect(h, &os, false);
        return;
    }
    TPoint lo{};
    const TPaintEntry* e = FindEntry(list, Control, lo);
    if (!e) return;
    if (e->Region) {
        OsHRGN part = RectRgn(r);
        OsOffsetRgn(part, -lo.X, -lo.Y);
        int32_t type = OsCombineRgn(part, part, e->Region, OS_RGN_AND);
        OsOffsetRgn(part, lo.X, lo.Y);
        if (type != OS_NULLREGION && type != OS_RGN_ERROR) OsInvalidateRgn(h, part, false);
        OsDeleteRgn(part);
        return;
    }
    TRect cut;
    if (IntersectRect(cut, r, Moved(e->Bounds, lo.X, lo.Y))) {
        OsRect os{cut.Left, cut.Top, cut.Right, cut.Bottom};
        OsInvalidateRect(h, &os, false);
    }
}

void InvalidateWindow(TWinControl* Window) {
    if (!Window || !Window->HandleAllocated()) return;
    InvalidateInRoot(Window, Window, Window->GetRect_Outside());
}

void MarkPaintListDirty(TWinControl* Window) {
    if (!Window) return;
    TPoint off{};
    TControl* root = FindPaintRoot(Window, off);
    if (TQuickControlCanvasEx* cv = QuickCanvasOf(root); cv && cv->PaintListIfMade()) cv->PaintListIfMade()->Valid = 0;
}

void SetPaintRoot(TWinControl* Window, bool On) {
    auto* q = dynamic_cast<TQuickWinControl*>(Window);
    if (!q) return;
    MarkPaintListDirty(Window);
    TQuickFlags f = q->QuickFlags();
    q->SetQuickFlags(On ? f | qfPaintRoot | qfNoFlicker : f & ~qfPaintRoot);
    MarkPaintListDirty(Window);
    if (Window->Parent()) MarkPaintListDirty(Window->Parent());
}

void LockPaintList(TWinControl* Window) {
    TPoint off{};
    TControl* root = FindPaintRoot(Window, off);
    if (TQuickControlCanvasEx* cv = QuickCanvasOf(root)) ++cv->PaintList()->LockCount;
    Window->DisableAlign();
}

void UnlockPaintList(TWinControl* Window) {
    TPoint off{};
    TControl* root = FindPaintRoot(Window, off);
    if (TQuickControlCanvasEx* cv = QuickCanvasOf(root); cv && cv->PaintList()->LockCount) --cv->PaintList()->LockCount;
    Window->EnableAlign();
}

void ApplyDisplayMetrics(TWinControl* Window, TDispMetrics* Metrics) {
    if (!Window) return;
    if (TQuickControlCanvasEx* cv = QuickCanvasOf(Window)) cv->Metrics = Metrics;
    ForEachDescendant(
        Window,
        [](TControl* c, void* m) {
            if (TQuickControlCanvasEx* cv = QuickCanvasOf(c)) cv->Metrics = static_cast<TDispMetrics*>(m);
        },
        Metrics);
}

void ScaleFormToMetrics(TCustomForm* Form) {
    if (!Form || !MainMetrics) return;
    TQuickControlCanvasEx* cv = QuickCanvasOf(Form);
    if (!cv || cv->Metrics != MainMetrics) ApplyDisplayMetrics(Form, MainMetrics);
    if (MainMetrics->PPI != 96) {
        LockPaintList(Form);
        Form->ScaleBy(MainMetrics->PPI, 96);
        UnlockPaintList(Form);
        MarkPaintListDirty(Form);
    }
}

void PaintControlToSurface(TControl* Control, TDIB& Surface, int32_t X, int32_t Y) {
    TPoint off{};
    TControl* rootC = FindPaintRoot(Control, off);
    if (!rootC || !rootC->IsWindowed() || !QuickCanvasOf(rootC)) return;
    auto* root = static_cast<TWinControl*>(rootC);
    TQuickPaintList* list = QuickCanvasOf(root)->PaintList();
    if (!list->Valid) RebuildPaintList(root);
    // Making a section resets the clip: keep the caller's.
    TRect savedClip = Surface.GetClipRect();
    Surface.MakeGDI();
    Surface.SetClipRect(savedClip);
    // The root's origin lands at (X - offset) so that the control's lands at (X, Y).
    int32_t dx = X - off.X, dy = Y - off.Y;
    Surface.MoveOrigin(dx, dy);
    Surface.SetClipRect(Moved(savedClip, -dx, -dy));
    try {
        PaintQuickWindow(root, Surface.DC(), &Surface, false);
    } catch (...) {
        Surface.MoveOrigin(-dx, -dy);
        Surface.SetClipRect(savedClip);
        throw;
    }
    Surface.MoveOrigin(-dx, -dy);
    Surface.SetClipRect(savedClip);
}

bool PaintQuickWindow(TWinControl* Window, OsHDC Dc, TDIB* Target, bool PaintMessage) {
    OsPaintStruct ps{};
    bool began = false;
    if (PaintMessage) {
        TPoint off{};
        if (FindPaintRoot(Window, off) != Window) {
            // Validated through begin/end so that the frame's pending paint goes too.
            if (!Dc) {
                OsPaintStruct skip{};
                if (OsBeginPaint(Window->Handle(), &skip)) OsEndPaint(Window->Handle(), &skip);
            }
            OsValidateRect(Window->Handle(), nullptr);
            return false;
        }
        if (!Dc) {
            Dc = OsBeginPaint(Window->Handle(), &ps);
            if (!Dc) return true;
            began = true;
        }
    }
    auto end = [&] {
        if (began) OsEndPaint(Window->Handle(), &ps);
    };
    TQuickControlCanvasEx* canvas = QuickCanvasOf(Window);
    if (!canvas) {
        end();
        return true;
    }
    try {
        TRect box;
        if (Target) {
            box = Target->GetClipRect();
        } else {
            OsRect b;
            if (Dc && OsGetClipBox(Dc, &b))
                box = TRect{b.left, b.top, b.right, b.bottom};
            else
                box = TRect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
        }
        TQuickPaintList* list = canvas->PaintList();
        if (!list->Valid) RebuildPaintList(Window);
        if (box.IsEmpty() || (!Target && !Dc)) {
            end();
            return true;
        }
        TDIB* surface = Target;
        TDIB* temp = nullptr;
        OsHRGN savedDcClip = nullptr;
        if (!surface) {
            if (list->BaseClip) {
                // The base clip in the context's device coordinates.
                savedDcClip = SaveClip(Dc);
                TPoint dev = DeviceOffset(Dc);
                OsHRGN base = OsCreateRectRgn(0, 0, 0, 0);
                OsCombineRgn(base, list->BaseClip, nullptr, OS_RGN_COPY);
                OsOffsetRgn(base, dev.X, dev.Y);
                OsCombineRgn(base, base, savedDcClip, OS_RGN_AND);
                OsSelectClipRgnDevice(Dc, base);
                OsDeleteRgn(base);
            }
            temp = AcquireScratchDIB(box.Width(), box.Height(), false);
            temp->MoveOrigin(-box.Left, -box.Top);
            temp->SetClipRect(box);
            surface = temp;
        } else if (surface->IsMemoryOnly()) {
            TRect keep = surface->GetClipRect();
            int32_t kx = surface->OriginX(), ky = surface->OriginY();
            surface->MakeGDI();
            surface->MoveOrigin(kx - surface->OriginX(), ky - surface->OriginY());
            surface->SetClipRect(keep);
        }
        OsHDC sdc = surface->DC();
        try {
            if (sdc) {
                // The surface context's clip follows the surface clip (device coordinates).
                OsHRGN saved = SaveClip(sdc);
                TRect c = surface->GetClipRect();
                OsRect dev{c.Left + surface->OriginX(), c.Top + surface->OriginY(), c.Right + surface->OriginX(),
                           c.Bottom + surface->OriginY()};
                OsHRGN clipR = OsCreateRectRgnIndirect(&dev);
                OsCombineRgn(clipR, clipR, saved, OS_RGN_AND);
                OsSelectClipRgnDevice(sdc, clipR);
                OsDeleteRgn(clipR);
                // A paint that changes the tree (hides, moves, invalidates)
                // meets a locked list: it is neither used nor rebuilt during
                // the walk, the change's invalidation covers the plain
                // rectangle, and the next paint rebuilds and repaints it.
                ++list->LockCount;
                try {
                    for (int32_t i = list->Count - 1; i >= 0; --i) {
                        const TPaintEntry& e = list->Entry(i);
                        TRect meet;
                        if (!IntersectRect(meet, e.Bounds, box)) continue;
                        PaintEntry(*surface, sdc, e);
                    }
                } catch (...) {
                    --list->LockCount;
                    RestoreClip(sdc, saved);
                    throw;
                }
                --list->LockCount;
                RestoreClip(sdc, saved);
            }
            if (temp) temp->DrawToDC(Dc, box.Left, box.Top, box);
        } catch (...) {
            if (temp) ReleaseScratchDIB(temp);
            if (savedDcClip) RestoreClip(Dc, savedDcClip);
            throw;
        }
        if (temp) ReleaseScratchDIB(temp);
        if (savedDcClip) RestoreClip(Dc, savedDcClip);
    } catch (...) {
        end();
        throw;
    }
    end();
    return true;
}

void ScrollContent(TWinControl* Window, int32_t DX, int32_t DY, uint32_t WindowPosFlags) {
    if (!Window || (DX == 0 && DY == 0)) return;
    std::vector<TWinControl*> windows;
    bool moved = false;
    for (int32_t i = 0; i < Window->ControlCount(); ++i) {
        TControl* c = Window->Controls(i);
        if ((GetQuickFlags(c) & qfNoScroll) || c->Align() != TAlign::alNone) continue;
        if (c->IsWindowed() && static_cast<TWinControl*>(c)->HandleAllocated())
            windows.push_back(static_cast<TWinControl*>(c));
        else
            BoundsAccess::Store(c, Moved(c->BoundsRect(), DX, DY));
        moved = true;
    }
    if (!windows.empty()) {
        OsHDWP batch = OsBeginDeferWindowPos(int32_t(windows.size()));
        for (TWinControl* w : windows) {
            uint32_t flags = WindowPosFlags | OS_SWP_NOZORDER | OS_SWP_NOSIZE | OS_SWP_NOACTIVATE;
            TPoint off{};
            if (FindPaintRoot(w, off) != w) flags |= OS_SWP_NOREDRAW;
            batch = OsDeferWindowPos(batch, w->Handle(), nullptr, w->Left() + DX, w->Top() + DY, 0, 0, flags);
        }
        OsEndDeferWindowPos(batch);
    }
    if (moved) {
        Window->Realign();
        MarkPaintListDirty(Window);
    }
}

void ScrollRootArea(TWinControl* Window, const TRect& Rect, int32_t DX, int32_t DY, uint32_t Flags) {
    if (!Window) return;
    TPoint off{};
    TControl* rootC = FindPaintRoot(Window, off);
    if (!rootC || !rootC->IsWindowed()) return;
    auto* root = static_cast<TWinControl*>(rootC);
    if (!root->HandleAllocated()) return;
    OsHWND h = root->Handle();
    TRect r = Moved(Rect, off.X, off.Y);
    if (r.IsEmpty()) return;
    if (Flags & 2) {
        InvalidateInRoot(Window, Window, Rect);
        return;
    }
    // The visible part of the window in its root, unless told otherwise.
    OsHRGN visible = RectRgn(r);
    // A window inside a root is clipped to its visible part there; the root scrolls all it shows.
    if (!(Flags & 4) && root != Window && !(root->ControlState & csPaintCopy)) {
        if (TQuickPaintList* list = UsableList(root)) {
            TPoint lo{};
            if (const TPaintEntry* e = FindEntry(list, Window, lo)) {
                OsHRGN part = e->Region ? OsCreateRectRgn(0, 0, 0, 0) : RectRgn(e->Bounds);
                if (e->Region) OsCombineRgn(part, e->Region, nullptr, OS_RGN_COPY);
                OsOffsetRgn(part, lo.X, lo.Y);
                OsCombineRgn(visible, visible, part, OS_RGN_AND);
                OsDeleteRgn(part);
            }
        }
    }
    OsRect box;
    int32_t kind = OsGetRgnBox(visible, &box);
    if (kind == OS_COMPLEXREGION) {
        // Pixels cannot be moved through a complex clip: repaint instead.
        OsInvalidateRgn(h, visible, false);
        OsDeleteRgn(visible);
        return;
    }
    OsDeleteRgn(visible);
    if (kind == OS_NULLREGION) return;
    OsHRGN pending = nullptr;
    if (!(Flags & 1)) {
        // The update region stays where it is: keep it aside while the pixels move.
        pending = OsCreateRectRgn(0, 0, 0, 0);
        OsGetUpdateRgn(h, pending, false);
        OsValidateRgn(h, pending);
    }
    OsHRGN uncovered = OsCreateRectRgn(0, 0, 0, 0);
    OsScrollWindowEx(h, DX, DY, &box, &box, uncovered, nullptr, 0);
    if (pending) {
        OsInvalidateRgn(h, pending, false);
        OsDeleteRgn(pending);
    }
    OsInvalidateRgn(h, uncovered, false);
    OsDeleteRgn(uncovered);
}

TRect ChildrenBounds(TWinControl* Window, int32_t Start) {
    TRect r{kPlaneMax, kPlaneMax, Start, Start};
    if (!Window) return r;
    for (int32_t i = 0; i < Window->ControlCount(); ++i) {
        TControl* c = Window->Controls(i);
        if (!c->Visible() || (GetQuickFlags(c) & qfNoScroll)) continue;
        TRect b = c->BoundsRect();
        r.Left = std::min(r.Left, b.Left);
        r.Top = std::min(r.Top, b.Top);
        r.Right = std::max(r.Right, b.Right);
        r.Bottom = std::max(r.Bottom, b.Bottom);
    }
    return r;
}

bool RouteWheel(TControl* Sender, const TMessage& Wheel, bool AsMessage) {
    OsPoint sp{LoWordS(Wheel.LParam), HiWordS(Wheel.LParam)};
    TWinControl* w = TWinControl::FindControl(OsWindowFromPoint(sp));
    if (!w) return false;
    TControl* target = w;
    TPoint cp = w->ScreenToClient(TPoint{sp.x, sp.y});
    if (TControl* c = w->ControlAtPos(cp, false, false)) target = c;
    if (target == Sender) return false;
    if (AsMessage && target->IsWindowed())
        return OsSendMessage(static_cast<TWinControl*>(target)->Handle(), OS_WM_MOUSEWHEEL, Wheel.WParam,
                             Wheel.LParam) != 0;
    TShiftState shift = TControl::KeysToShiftState(uint32_t(Wheel.WParam & 0xFFFF));
    OsWPARAM cm = (Wheel.WParam & 0xFFFF0000) | shift;
    return target->Perform(CM_MOUSEWHEEL, cm, Wheel.LParam) != 0;
}

void CaptureMouse(TControl* Control) {
    if (!Control) return;
    // Any control may be remembered: each one's destruction must reach us.
    ControlDestroyedHook = ForgetQuickControl;
    g_rememberedCapture = Control;
    SetCaptureControl(Control);
    g_rememberedCapture = Control;
}

void ReleaseMouse(TControl* Control) {
    if (!Control || g_rememberedCapture != Control) return;
    // Released while still remembered: the window losing it sees a release, not a theft.
    if (GetCaptureControl() == Control) SetCaptureControl(nullptr);
    g_rememberedCapture = nullptr;
}

TControl* RememberedCaptureControl() { return g_rememberedCapture; }

void SetPaintAlpha(TControl* Control, int32_t Alpha) {
    if (!Control) return;
    int32_t old = Control->PaintAlpha();
    if (old == Alpha) return;
    bool crosses = (old >= 256) != (Alpha >= 256) || (old > 0) != (Alpha > 0);
    bool container = Control->IsWindowed() || (Control->ControlStyle & csAcceptsControls);
    g_storingAlpha = true;
    try {
        Control->TControl::SetPaintAlpha(Alpha);
    } catch (...) {
        g_storingAlpha = false;
        throw;
    }
    g_storingAlpha = false;
    if (crosses && ((Control->ControlStyle & csOpaque) || container)) {
        if (Control->Parent()) MarkPaintListDirty(Control->Parent());
        if (Control->IsWindowed()) MarkPaintListDirty(static_cast<TWinControl*>(Control));
    }
    RedrawControlArea(Control);
}

void InstallQuickCanvas(TControl* Control) {
    if (!Control) return;
    Control->SetCanvas(nullptr);
    Control->SetCanvas(std::make_unique<TQuickControlCanvasEx>(Control));
}

bool IsTouchTarget(const TControl* Control) {
    if (!Control) return false;
    TQuickFlags f = GetQuickFlags(Control);
    return (f & qfSolid) && (f & qfTouchTarget) && Control->Visible() && Control->Enabled();
}

TControl* ContextMenuTarget() { return g_contextTarget; }
void SetContextMenuTarget(TControl* Control) {
    ControlDestroyedHook = ForgetQuickControl;
    g_contextTarget = Control;
}

void ForgetQuickControl(TControl* Control) {
    if (g_contextTarget == Control) g_contextTarget = nullptr;
    if (g_rememberedCapture == Control) g_rememberedCapture = nullptr;
}
