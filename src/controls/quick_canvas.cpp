#include "controls/quick_canvas.h"

#include "controls/paint_root.h"
#include "ui/disp_metrics.h"

TQuickControlCanvasEx::TQuickControlCanvasEx(TControl* Control)
    : TControlCanvas(Control), Flags(GetQuickFlags(Control)), Metrics(BaseMetrics) {}

TQuickControlCanvasEx::~TQuickControlCanvasEx() = default;

TQuickPaintList* TQuickControlCanvasEx::PaintList() {
    if (!paintList_) paintList_ = std::make_unique<TQuickPaintList>();
    return paintList_.get();
}

TQuickControlCanvasEx* QuickCanvasOf(const TControl* Control) {
    return Control ? dynamic_cast<TQuickControlCanvasEx*>(Control->Canvas()) : nullptr;
}
