// Small pieces the toolkit control tests share: a windowed toolkit panel
// that paints its colour, a borderless form, the shared animation timer in
// manual mode, and a scoped fancy-animations level.
//
// Threads: the test's (UI) thread only.
#pragma once

#include "controls/quick_win_control.h"
#include "framework/form.h"
#include "gfx/dib.h"
#include "text/font_cache_abi.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace velto::test {

class ColourPanel : public TQuickCustomControl {
public:
    explicit ColourPanel(TComponent* Owner) : TQuickCustomControl(Owner) {}
    void Paint() override {
        const uint32_t c = uint32_t(Color()); // 0x00BBGGRR as the opaque pixel 0xFFRRGGBB
        const uint32_t pixel = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        if (TDIB* d = QuickCanvas()->DIB) d->FillRect(TRect{0, 0, Width(), Height()}, pixel);
    }
};

class BorderlessForm : public TForm {
public:
    explicit BorderlessForm(TComponent* Owner) : TForm(Owner) { SetBorderStyle(TFormBorderStyle::bsNone); }
};

// The shared timer in manual mode: frames advance only when a test steps it.
inline TAnimTimer* ManualAnimTimer() {
    static int dummy;
    auto noop = [](void*) VELTO_CALL {};
    RegisterAnimStep(noop, &dummy, false);
    UnregisterAnimStep(noop, &dummy);
    TAnimTimer* t = SharedAnimTimerIfAcquired();
    if (t) t->Ops->SetManual(t, 1);
    return t;
}

struct FancyLevel {
    int32_t old = FancyAnimations();
    explicit FancyLevel(int32_t level) { SetFancyAnimations(level); }
    ~FancyLevel() { SetFancyAnimations(old); }
};

} // namespace velto::test
