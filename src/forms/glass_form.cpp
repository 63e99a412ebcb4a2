/*
 * Paints the background at the glass alpha, lets OnPaint draw over it, then fades the result by
 * the opacity.
 */
#include "forms/glass_form.h"

#include <algorithm>

#include "controls/quick_canvas.h"
#include "forms/color_math.h"
#include "gfx/dib.h"

TBaseGlassForm::TBaseGlassForm(TComponent* Owner) : TVectorForm(Owner) {}

void TBaseGlassForm::SetOpacity(int32_t Value) {
    Value = std::clamp(Value, 0, 255);
    if (Value == opacity_) return;
    opacity_ = uint8_t(Value);
    factor_ = Value / 255.0;
    if (HandleAllocated()) Invalidate();
}

void TBaseGlassForm::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvasOf(this);
    if (!cv || !cv->DIB) return;
    TDIB& d = *cv->DIB;
    const int32_t a = GlassAlpha();
    const TRect all{0, 0, Width(), Height()};
    // Below 256 the background fill only blends, so the previous picture is cleared first.
    if (a < 256) d.FillRect(all, 0, 256);
    d.FillRect(all, OpaquePixel(ColorToRGB(GetBackColor())), a);
    if (OnPaint) OnPaint(this);
    // Comes last so that what OnPaint drew fades too; at 255 the factor is 1.
    if (opacity_ != 255) d.ScaleRect(all, factor_);
}
