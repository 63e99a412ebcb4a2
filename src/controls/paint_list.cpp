#include "controls/paint_list.h"

#include <new>

#include "controls/paint_root.h"
#include "controls/quick_canvas.h"
#include "framework/win_control.h"

TQuickPaintList::TQuickPaintList() : TBufList(int32_t(sizeof(TPaintEntry)), true) {}

TQuickPaintList::~TQuickPaintList() { ClearEntries(); }

void TQuickPaintList::ClearEntries() {
    for (int32_t i = 0; i < Count; ++i) {
        TPaintEntry& e = Entry(i);
        if (e.Region) OsDeleteRgn(e.Region);
        e.Region = nullptr;
    }
    SetCount(0);
    if (BaseClip) OsDeleteRgn(BaseClip);
    BaseClip = nullptr;
}

TPaintEntry& TQuickPaintList::Add(TControl* Control, int32_t OffsetX, int32_t OffsetY, const TRect& Bounds,
                                  OsHRGN Region, uint32_t Kind) {
    void* block = Append();
    return *new (block) TPaintEntry{Control, OffsetX, OffsetY, Bounds, Region, Kind};
}

int32_t TQuickPaintList::IndexOf(const TControl* Control) const {
    for (int32_t i = 0; i < Count; ++i)
        if (Entry(i).Control == Control) return i;
    return -1;
}

namespace {

TRect Moved(TRect r, int32_t dx, int32_t dy) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; }

OsHRGN RectRgn(const TRect& r) { return OsCreateRectRgn(r.Left, r.Top, r.Right, r.Bottom); }

void SubtractRect(OsHRGN region, const TRect& r) {
    if (!region || r.IsEmpty()) return;
    OsHRGN cut = RectRgn(r);
    OsCombineRgn(region, region, cut, OS_RGN_DIFF);
    OsDeleteRgn(cut);
}

// Adds one record when the control's outside rectangle meets the uncovered
// region, and takes its opaque part out of that region.
void AddEntry(TQuickPaintList& list, TControl* c, int32_t ox, int32_t oy, uint32_t kind, OsHRGN uncovered,
              const TRect& area) {
    TRect rect;
    if (!IntersectRect(rect, Moved(c->GetRect_Outside(), ox, oy), area)) return;
    OsRect os{rect.Left, rect.Top, rect.Right, rect.Bottom};
    if (!OsRectInRegion(uncovered, &os)) return;
    OsHRGN region = RectRgn(rect);
    int32_t type = OsCombineRgn(region, region, uncovered, OS_RGN_AND);
    if (type == OS_NULLREGION || type == OS_RGN_ERROR) {
        OsDeleteRgn(region);
        return;
    }
    OsRect box;
    OsGetRgnBox(region, &box);
    TRect bounds{box.left, box.top, box.right, box.bottom};
    // A plain rectangle is carried by the bounds alone.
    if (type != OS_COMPLEXREGION) {
        OsDeleteRgn(region);
        region = nullptr;
    }
    list.Add(c, ox, oy, bounds, region, kind);
    if (!(kind & (pkWindowed | pkNoOcclude))) {
        TRect opaque;
        if (IntersectRect(opaque, Moved(c->GetRect_Opacity(), ox, oy), rect)) SubtractRect(uncovered, opaque);
    }
}

void ClearChildLists(TWinControl* w) {
    for (int32_t i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        if (!IsQuickWindow(c)) continue;
        if (TQuickControlCanvasEx* cv = QuickCanvasOf(c); cv && cv->PaintListIfMade()) {
            cv->PaintListIfMade()->ClearEntries();
            cv->PaintListIfMade()->Valid = 1;
        }
        ClearChildLists(static_cast<TWinControl*>(c));
    }
}

} // namespace

void BuildPaintList(TWinControl* Root, OsHRGN BaseClip, OsHRGN Region, const TRect& Area) {
    TQuickControlCanvasEx* canvas = QuickCanvasOf(Root);
    if (!canvas) return;
    TQuickPaintList& list = *canvas->PaintList();
    list.ClearEntries();
    list.Valid = 1;
    if (!Root->Visible()) {
        ClearChildLists(Root);
        return;
    }
    TQuickFlags flags = GetQuickFlags(Root);
    bool keptBase = false;
    if (!BaseClip && (flags & qfPaintRoot)) {
        BaseClip = Root->GetRgn_BaseClip();
        list.BaseClip = BaseClip;
        keptBase = true;
    }
    if (flags & qfOverlay) AddEntry(list, Root, 0, 0, pkRootOverlay, Region, Area);
    // Windows lie above the windowless children; topmost first.
    for (int32_t i = Root->ControlCount() - 1; i >= 0; --i) {
        TControl* c = Root->Controls(i);
        if (!c->IsWindowed()) continue;
        auto* w = static_cast<TWinControl*>(c);
        if (IsQuickWindow(w) && !(GetQuickFlags(w) & qfPaintRoot)) {
            if (w->HandleAllocated() && w->Visible()) AddEntry(list, w, w->Left(), w->Top(), pkWindowed, Region, Area);
            if (QuickCanvasOf(w)) {
                int32_t dx = w->Left(), dy = w->Top();
                // A translucent child's descendants do not hide what lies below it.
                OsHRGN childRegion = Region;
                if (w->PaintAlpha() < 256) {
                    childRegion = OsCreateRectRgn(0, 0, 0, 0);
                    OsCombineRgn(childRegion, Region, nullptr, OS_RGN_COPY);
                }
                OsOffsetRgn(childRegion, -dx, -dy);
                if (BaseClip) OsOffsetRgn(BaseClip, -dx, -dy);
                BuildPaintList(w, BaseClip, childRegion, Moved(Area, -dx, -dy));
                if (BaseClip) OsOffsetRgn(BaseClip, dx, dy);
                if (childRegion != Region)
                    OsDeleteRgn(childRegion);
                else
                    OsOffsetRgn(Region, dx, dy);
            }
        } else if (w->Visible()) {
            TRect b = w->BoundsRect();
            SubtractRect(Region, b);
            SubtractRect(BaseClip, b);
        }
    }
    for (int32_t i = Root->ControlCount() - 1; i >= 0; --i) {
        TControl* c = Root->Controls(i);
        if (c->IsWindowed() || !c->Visible() || (GetQuickFlags(c) & qfNoSelfPaint)) continue;
        AddEntry(list, c, c->Left(), c->Top(), pkWindowless, Region, Area);
    }
    if (!(flags & qfNoSelfPaint)) AddEntry(list, Root, 0, 0, pkRoot, Region, Area);
    if (keptBase && list.BaseClip) {
        TRect whole = Root->GetRect_Outside();
        OsHRGN full = RectRgn(whole);
        if (OsEqualRgn(full, list.BaseClip)) {
            OsDeleteRgn(list.BaseClip);
            list.BaseClip = nullptr;
        }
        OsDeleteRgn(full);
    }
}

void RebuildPaintList(TWinControl* Root) {
    TRect area = Root->GetRect_Outside();
    OsHRGN region = RectRgn(area);
    BuildPaintList(Root, nullptr, region, area);
    OsDeleteRgn(region);
}
