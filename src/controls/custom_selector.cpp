#include "controls/custom_selector.h"

TCustomSelector::TCustomSelector(TComponent* Owner) : TQuickGraphicControl(Owner) {}

void TCustomSelector::SetDefaultValue(int32_t Value) { defaultValue_ = Value; }

void TCustomSelector::SetRange(int32_t Index, int32_t Value) {
    if (Index == 0)
        min_ = Value;
    else
        max_ = Value;
    valueScale_ = max_ > min_ ? 1.0 / (double(max_) - double(min_)) : 0.0;
}

void TCustomSelector::SetHighVisibility(THighVisibilityMode Value) { highVisibility_ = Value; }

void TCustomSelector::ResetToDefault() {
    if (defaultValue_ == kNoDefaultValue) return;
    auto alive = alive_;
    SetValueEx(defaultValue_, true);
    if (*alive && OnUserChange) OnUserChange(this);
}
