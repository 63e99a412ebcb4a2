#include "controls/no_paint_selector.h"

#include <algorithm>
#include <cmath>

#include "controls/paint_root.h"
#include "framework/application.h"
#include "framework/win_control.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace {

void VELTO_CALL SelectorHighlightStep(void* Object) { static_cast<TNoPaintSelector*>(Object)->HighlightStep(); }

int32_t RoundEven(double v) { return int32_t(std::nearbyint(v)); }

int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

TNoPaintSelector::TNoPaintSelector(TComponent* Owner) : TCustomSelector(Owner) { UpdateCells(); }

TNoPaintSelector::~TNoPaintSelector() { UnregisterAnimStep(SelectorHighlightStep, this); }

void TNoPaintSelector::SetNumCols(int32_t Value) {
    numCols_ = std::max(1, Value);
    UpdateCells();
}

void TNoPaintSelector::SetNumRows(int32_t Value) {
    numRows_ = std::max(1, Value);
    UpdateCells();
}

void TNoPaintSelector::SetOptions(TSelectorOptions Value) { options_ = Value; }

void TNoPaintSelector::UpdateCells() {
    if (!(options_ & seNoAutoMax)) max_ = int32_t(std::min<int64_t>(int64_t(numCols_) * numRows_ - 1, 2147483646));
    cellWidth_ = std::max(1, Width() / numCols_);
    cellHeight_ = std::max(1, Height() / numRows_);
    if (options_ & (seAnimate | seCacheCellRect)) {
        std::vector<TCellInfo> fresh;
        // The array is cleared first so CellRect computes every rectangle.
        cells_.clear();
        if (max_ >= 0) {
            fresh.resize(size_t(max_) + 1);
            for (int32_t i = 0; i <= max_; ++i) {
                TRect r = CellRect(i);
                fresh[size_t(i)] = TCellInfo{r.Left, r.Top, r.Right, r.Bottom, i == value_ ? 1.0f : 0.0f};
            }
        }
        cells_ = std::move(fresh);
    }
}

TRect TNoPaintSelector::CellRect(int32_t Index) const {
    if (Index >= 0 && size_t(Index) < cells_.size()) {
        const TCellInfo& c = cells_[size_t(Index)];
        return TRect{c.Left, c.Top, c.Right, c.Bottom};
    }
    int64_t linear = Index;
    if (options_ & seAltOrder)
        linear =
            int64_t(FloorDiv(Index, numRows_)) + int64_t(numCols_) * (Index - FloorDiv(Index, numRows_) * numRows_);
    int64_t col = linear % numCols_, row = linear / numCols_;
    if (col < 0) {
        col += numCols_;
        row -= 1;
    }
    if (options_ & seMustFit) {
        double w = Width(), h = Height();
        return TRect{RoundEven(col * w / numCols_), RoundEven(row * h / numRows_), RoundEven((col + 1) * w / numCols_),
                     RoundEven((row + 1) * h / numRows_)};
    }
    int32_t left = int32_t(col * cellWidth_), top = int32_t(row * cellHeight_);
    return TRect{left, top, left + cellWidth_, top + cellHeight_};
}

int32_t TNoPaintSelector::CellAt(int32_t X, int32_t Y) const {
    if (!cells_.empty()) {
        int32_t x = std::clamp(X, 0, std::max(0, Width() - 1));
        int32_t y = std::clamp(Y, 0, std::max(0, Height() - 1));
        for (size_t i = 0; i < cells_.size(); ++i) {
            const TCellInfo& c = cells_[i];
            if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom) return int32_t(i);
        }
        return kNoCell;
    }
    int64_t col, row;
    if ((options_ & seMustFit) && Width() > 0 && Height() > 0) {
        col = int64_t(std::floor(double(X) * numCols_ / Width()));
        row = int64_t(std::floor(double(Y) * numRows_ / Height()));
    } else {
        col = FloorDiv(X, cellWidth_);
        row = FloorDiv(Y, cellHeight_);
    }
    col = std::clamp<int64_t>(col, 0, numCols_ - 1);
    row = std::clamp<int64_t>(row, 0, numRows_ - 1);
    int64_t r = (options_ & seAltOrder) ? row + int64_t(numRows_) * col : col + int64_t(numCols_) * row;
    return r > 2147483646 ? kNoCell : int32_t(r);
}

float TNoPaintSelector::CellValueOf(int32_t Index) const {
    if (Index >= 0 && size_t(Index) < cells_.size()) return cells_[size_t(Index)].CellValue;
    return Index == value_ ? 1.0f : 0.0f;
}

void TNoPaintSelector::InvalidateCell(int32_t Index) {
    if (options_ & seMultiImage)
        Invalidate();
    else
        InvalidateControlRect(this, CellRect(Index));
}

bool TNoPaintSelector::CanAnimate() const {
    TWinControl* p = Parent();
    return !(ComponentState & csReading) && p && Visible() && p->HandleAllocated() && OsIsWindowVisible(p->Handle()) &&
           FancyAnimations() > 0;
}

void TNoPaintSelector::SetValueEx(int32_t v, bool Notify) {
    const int64_t span = int64_t(max_) - min_ + 1;
    if ((options_ & seEndless) && span > 0) {
        int64_t w = (int64_t(v) - min_) % span;
        if (w < 0) w += span;
        v = int32_t(min_ + w);
    } else {
        // Not endless, or an empty range (Max < Min) that has nothing to wrap in.
        if (v < min_) v = min_;
        if (v > max_) v = max_;
    }
    if (v == value_) return;
    bool animated = (options_ & seAnimate) && !cells_.empty() && CanAnimate();
    int32_t old = value_;
    if (!animated) {
        if (old >= 0 && size_t(old) < cells_.size()) cells_[size_t(old)].CellValue = 0;
        InvalidateCell(old);
    }
    value_ = v;
    if (Notify && OnChange) {
        auto alive = alive_;
        OnChange(this);
        if (!*alive) return;
    }
    if (animated) {
        RegisterAnimStep(SelectorHighlightStep, this, false);
        HighlightStep();
    } else {
        if (value_ >= 0 && size_t(value_) < cells_.size()) cells_[size_t(value_)].CellValue = 1;
        InvalidateCell(value_);
    }
}

void TNoPaintSelector::HighlightStep() {
    double t = AnimFrameInterval();
    double up = std::exp(std::log(0.01) * t / 150.0), down = std::exp(std::log(0.01) * t / 450.0);
    bool changed = false;
    for (size_t i = 0; i < cells_.size(); ++i) {
        float& cv = cells_[i].CellValue;
        bool selected = int32_t(i) == value_;
        float target = selected ? 1.0f : 0.0f;
        if (cv == target) continue;
        if (selected) {
            double n = up * (double(cv) - 1) + 1;
            cv = n >= 0.99951171875 ? 1.0f : float(n);
        } else {
            double n = down * double(cv);
            cv = n <= 0.00048828125 ? 0.0f : float(n);
        }
        changed = true;
        InvalidateCell(int32_t(i));
    }
    if (!changed) UnregisterAnimStep(SelectorHighlightStep, this);
}

void TNoPaintSelector::HoverSelect(int32_t X, int32_t Y, bool Select) {
    int32_t d = CellAt(X, Y);
    if (d == kNoCell) return;
    if (d >= 0 && d < hints_.Count() && Application) {
        int32_t at = std::max(min_, std::min(max_, d));
        std::u16string text = Hint.empty() ? u"" : Hint + u": ";
        if (at >= 0 && at < hints_.Count()) text += hints_.Get(at);
        auto bar = text.find(u'|');
        // The cell's hint is this control's: a host's hint route picks the
        // editor by the hint control.
        Application->SetHintControl(this);
        Application->SetHint(bar == std::u16string::npos ? text : text.substr(bar + 1));
    }
    if (!Select) return;
    if (max_ == min_ + 1 && !(options_ & seCanSlide)) d = value_ == min_ ? max_ : min_;
    if (d >= min_ && d <= max_) SetValueEx(d, true);
}

void TNoPaintSelector::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    auto alive = alive_;
    TCustomSelector::MouseDown(Button, Shift, X, Y);
    if (!*alive) return;
    if (Button == TMouseButton::mbRight && PopupMenu()) return;
    if ((Button == TMouseButton::mbMiddle || (Shift & ssAlt)) && defaultValue_ != kNoDefaultValue) {
        ResetToDefault();
        if (!*alive) return;
        // The press is finished here: its release must not act again.
        ControlState &= ~(csClicked | csLButtonDown);
        MouseUp(Button, Shift, X, Y);
        if (!*alive) return;
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return;
    }
    HoverSelect(X, Y, true);
    if (!*alive) return;
    if (Button != TMouseButton::mbLeft) CaptureMouse(this);
}

void TNoPaintSelector::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    auto alive = alive_;
    TCustomSelector::MouseMove(Shift, X, Y);
    if (!*alive) return;
    if (!(max_ > min_ + 1 || (options_ & seCanSlide))) return;
    bool select = GetCaptureControl() == this && ((Shift & ssRight) || (options_ & seCanSlide));
    HoverSelect(X, Y, select);
}

void TNoPaintSelector::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    ReleaseMouse(this);
    TCustomSelector::MouseUp(Button, Shift, X, Y);
}

bool TNoPaintSelector::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint) {
    if (OsGetCapture() || WheelDelta == 0) return true;
    int32_t step = WheelDelta > 0 ? 1 : -1;
    if (Shift & ssShift) step *= 2;
    auto alive = alive_;
    SetValueEx(int32_t(std::clamp<int64_t>(int64_t(value_) - step, INT32_MIN, INT32_MAX)), true);
    if (*alive && OnUserChange) OnUserChange(this);
    return true;
}
