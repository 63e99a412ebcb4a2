// TQuickBtn: the published button. Its selector Value follows Down, and an
// OnGetText handler may replace the caption whenever Down changes. The
// button unit's start and finish set the animation frame interval and
// release the shared animation timer.
//
// Threads: UI thread only.
#pragma once

#include "controls/custom_quick_btn.h"

class TQuickBtn : public TCustomQuickBtn {
public:
    explicit TQuickBtn(TComponent* Owner) : TCustomQuickBtn(Owner) {}

    // Value = Down; with OnGetText the caption becomes its answer.
    void SetDown(bool Value) override;
};

// Library load: the frame interval from the display's refresh period (and
// the timer may be acquired again after an earlier release).
void QuickBtnUnitStart();
// Library unload: releases the shared animation timer once.
void QuickBtnUnitFinish();
