// The endless drag shared by all scrollers: one runs at a time.
#include <algorithm>

#include "controls/quick_scroller.h"
#include "platform/desktop.h"
#include "platform/input.h"

TEndlessDragHooks EndlessDragHooks;

namespace {

struct EndlessState {
    bool Running = false;
    TPoint Start{}, Last{};
    TShiftState Shift = 0;
    TRect Rect{};
    int32_t Factor = 1;
    OsHCURSOR OldCursor = nullptr;
};
EndlessState g_drag;

void WriteCursor(int32_t X, int32_t Y) {
    if (EndlessDragHooks.SetCursorPos)
        EndlessDragHooks.SetCursorPos(X, Y);
    else
        OsSetCursorPos(X, Y);
}

bool PenOrTouch(TShiftState Shift) { return Shift & (ssTouch | ssPen); }

} // namespace

bool EndlessDragRunning() { return g_drag.Running; }
TRect EndlessDragRect() { return g_drag.Rect; }

bool StartEndlessDrag(TPoint ScreenPoint, TShiftState Shift) {
    if (g_drag.Running) return false;
    g_drag.Running = true;
    g_drag.Start = g_drag.Last = ScreenPoint;
    g_drag.Shift = Shift;
    OsMonitorInfo info{};
    info.cbSize = sizeof(info);
    OsGetMonitorInfo(OsMonitorFromPoint(OsPoint{ScreenPoint.X, ScreenPoint.Y}, 2), &info);
    OsRect r = info.rcMonitor;
    OsRect clip;
    if (OsGetClipCursor(&clip)) {
        r.left = std::max(r.left, clip.left);
        r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
    }
    g_drag.Rect = TRect{r.left + 32, r.top + 32, r.right - 32, r.bottom - 32};
    g_drag.Factor = PenOrTouch(Shift) ? 3 : 1;
    g_drag.OldCursor = OsSetCursor(nullptr);
    return true;
}

TPoint EndlessDragMove(TPoint P) {
    if (!g_drag.Running) return TPoint{};
    const TPoint d{(P.X - g_drag.Last.X) * g_drag.Factor, (P.Y - g_drag.Last.Y) * g_drag.Factor};
    g_drag.Last = P;
    const TRect& r = g_drag.Rect;
    if (r.IsEmpty()) return d;
    TPoint w = P;
    if (P.X < r.Left)
        w.X += r.Width();
    else if (P.X >= r.Right)
        w.X -= r.Width();
    if (P.Y < r.Top)
        w.Y += r.Height();
    else if (P.Y >= r.Bottom)
        w.Y -= r.Height();
    if (w.X != P.X || w.Y != P.Y) {
        // The warp itself is no movement: the next delta starts there.
        g_drag.Last = w;
        if (!PenOrTouch(g_drag.Shift)) WriteCursor(w.X, w.Y);
    }
    return d;
}

void EndEndlessDrag() {
    if (!g_drag.Running) return;
    g_drag.Running = false;
    if (!PenOrTouch(g_drag.Shift)) WriteCursor(g_drag.Start.X, g_drag.Start.Y);
    OsSetCursor(g_drag.OldCursor);
}
