#include "framework/screen.h"

#include <algorithm>

#include "framework/form.h"
#include "framework/win_control.h"

TScreen* Screen = new TScreen(nullptr);

namespace {
TRect FromOs(const OsRect& r) { return TRect{r.left, r.top, r.right, r.bottom}; }
} // namespace

void TScreen::Refresh() {
    uint32_t n = OsDesktopGetMonitorCount();
    monitors_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (!monitors_[i]) monitors_[i] = std::make_unique<TMonitor>();
        OsMonitorDesc d{};
        OsDesktopGetMonitor(i, &d);
        TMonitor& m = *monitors_[i];
        m.MonitorNum = int32_t(i);
        m.BoundsRect = FromOs(d.monitor);
        m.WorkareaRect = FromOs(d.work);
        m.Primary = d.primary != 0;
        m.PixelsPerInch = int32_t(d.ppi);
        OsPoint c{(d.monitor.left + d.monitor.right) / 2, (d.monitor.top + d.monitor.bottom) / 2};
        m.Handle = OsMonitorFromPoint(c, OS_MONITOR_DEFAULTTONEAREST);
    }
}

int32_t TScreen::MonitorCount() {
    Refresh();
    return int32_t(monitors_.size());
}

TMonitor* TScreen::Monitors(int32_t Index) {
    Refresh();
    if (Index < 0 || size_t(Index) >= monitors_.size()) return nullptr;
    return monitors_[size_t(Index)].get();
}

TMonitor* TScreen::PrimaryMonitor() {
    Refresh();
    for (auto& m : monitors_)
        if (m->Primary) return m.get();
    return monitors_.empty() ? nullptr : monitors_[0].get();
}

namespace {
TMonitor* ByHandle(std::vector<std::unique_ptr<TMonitor>>& ms, OsHMONITOR h) {
    for (auto& m : ms)
        if (m->Handle == h) return m.get();
    return nullptr;
}
} // namespace

TMonitor* TScreen::MonitorFromPoint(TPoint P) {
    Refresh();
    return ByHandle(monitors_, OsMonitorFromPoint(OsPoint{P.X, P.Y}, OS_MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromRect(const TRect& R) {
    Refresh();
    OsRect r{R.Left, R.Top, R.Right, R.Bottom};
    return ByHandle(monitors_, OsMonitorFromRect(&r, OS_MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromWindow(OsHWND Window) {
    Refresh();
    return ByHandle(monitors_, OsMonitorFromWindow(Window, OS_MONITOR_DEFAULTTONEAREST));
}

TRect TScreen::WorkAreaRect() {
    TMonitor* m = PrimaryMonitor();
    return m ? m->WorkareaRect : TRect{};
}

TRect TScreen::DesktopRect() {
    int32_t x = OsGetSystemMetrics(OS_SM_XVIRTUALSCREEN), y = OsGetSystemMetrics(OS_SM_YVIRTUALSCREEN);
    return Bounds(x, y, OsGetSystemMetrics(OS_SM_CXVIRTUALSCREEN), OsGetSystemMetrics(OS_SM_CYVIRTUALSCREEN));
}

int32_t TScreen::Width() { return OsGetSystemMetrics(OS_SM_CXSCREEN); }
int32_t TScreen::Height() { return OsGetSystemMetrics(OS_SM_CYSCREEN); }
int32_t TScreen::PixelsPerInch() { return int32_t(OsGetScreenPPI()); }

void TScreen::SetActiveForm(TCustomForm* Form) {
    if (activeForm_ == Form) return;
    activeForm_ = Form;
    if (OnActiveFormChange) OnActiveFormChange(this);
}

TWinControl* TScreen::ActiveControl() const { return TWinControl::FindControl(OsGetFocus()); }

void TScreen::SetCursor(TCursor Value) {
    if (cursor_ == Value) return;
    cursor_ = Value;
    if (Value != crDefault) OsSetCursor(Cursors(Value));
}

// The table itself is the platform's, so the toolkit cursors installed
// there and the numbers set here are one table.
OsHCURSOR TScreen::Cursors(TCursor Index) {
    if (auto firstUse = ScreenCursorsFirstUse) {
        ScreenCursorsFirstUse = nullptr;
        firstUse();
    }
    return OsGetScreenCursor(Index);
}

void (*ScreenCursorsFirstUse)() = nullptr;

void TScreen::SetCursors(TCursor Index, OsHCURSOR Cursor) { OsSetScreenCursor(Index, Cursor); }

void TScreen::AddForm(TCustomForm* Form) {
    if (std::find(forms_.begin(), forms_.end(), Form) == forms_.end()) forms_.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), Form), forms_.end());
    if (activeForm_ == Form) SetActiveForm(nullptr);
}
