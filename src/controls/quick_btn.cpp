#include "controls/quick_btn.h"

#include "ui/anim_timer.h"

void TQuickBtn::SetDown(bool Value) {
    if (Value == down_) return;
    auto alive = alive_;
    TCustomQuickBtn::SetDown(Value);
    value_ = down_ ? 1 : 0;
    if (!OnGetText) return;
    std::u16string text = Caption();
    OnGetText(this, value_, text);
    if (*alive) SetCaption(text);
}

void QuickBtnUnitStart() { InitAnimTimer(); }

void QuickBtnUnitFinish() { ReleaseAnimTimer(); }
