#include "controls/switch_selector.h"

#include <algorithm>
#include <cmath>

#include "gfx/dib.h"
#include "text/quick_font.h"
#include "text/text_draw.h"
#include "ui/disp_metrics.h"

namespace {

// A platform colour (red in the low byte) as an opaque pixel; system colour
// constants are not resolved.
uint32_t PixelOf(uint32_t c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

} // namespace

TSwitchSelector::TSwitchSelector(TComponent* Owner) : TNoPaintSelector(Owner) {
    SetQuickFlags(QuickFlags() | qfNoFlicker | qfClipRects | qfNoCanvasHandle);
    QuickFont();
    // Form files store no colour for the switch: its track takes the parent's.
    SetParentColor(true);
    // The inherited 3 x 3 grid is outside the switch's limits.
    SetNumCols(numCols_);
}

void TSwitchSelector::SetNumCols(int32_t Value) {
    Value = std::clamp(Value, 1, 2);
    if (Value > 1) numRows_ = 1;
    TNoPaintSelector::SetNumCols(Value);
}

void TSwitchSelector::SetNumRows(int32_t Value) {
    if (Value > 1) numCols_ = 1;
    TNoPaintSelector::SetNumRows(Value);
}

void TSwitchSelector::SetCaptionAlign(TCaptionAlign Value) {
    if (Value == captionAlign_) return;
    captionAlign_ = Value;
    Invalidate();
}

void TSwitchSelector::SetBorderColor(TColor Value) {
    if (Value == borderColor_) return;
    borderColor_ = Value;
    Perform(CM_COLORCHANGED);
}

void TSwitchSelector::SetCaptions(const TStrings& Value) {
    captions_.Assign(&Value);
    Invalidate();
}

void TSwitchSelector::SetTransparent(bool Value) {
    SetQuickFlags(Value ? QuickFlags() | qfTransparent : QuickFlags() & ~qfTransparent);
}

void TSwitchSelector::SetNoFlicker(bool Value) {
    SetQuickFlags(Value ? QuickFlags() | qfNoFlicker : QuickFlags() & ~qfNoFlicker);
}

void TSwitchSelector::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    bool sized = std::max(0, AWidth) != Width() || std::max(0, AHeight) != Height();
    TNoPaintSelector::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (sized) UpdateCells();
}

void TSwitchSelector::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    const uint32_t bg = PixelOf(uint32_t(Color()));
    const uint32_t outline = PixelOf(uint32_t(borderColor_));
    TQuickFont& font = QuickFont();
    const uint32_t ink = PixelOf(uint32_t(font.Color()));
    const double h = Height() / numRows_;
    const TRect client = GetClientRect();
    const double B = client.Bottom >= 0 ? client.Bottom & ~3 : -((-client.Bottom + 3) & ~3);
    const double S = cv->Metrics ? std::max(1, int32_t(cv->Metrics->WholeScale)) : 1;
    const double T = client.Top;
    const double W = Width();
    const bool vertical = numCols_ < numRows_;
    const bool right = captionAlign_ == TCaptionAlign::tlaRight;

    double r = right ? 0 : W - h;
    const double captionX = right ? 1.25 * h : 0;
    double knobX = r + 0.5 * h;
    // The lower cap centre clamps the knob, also when OnPaint draws the track.
    double lowerCap;
    if (vertical) {
        const double y1 = 0.5 * h, y2 = T + B - 0.5 * h;
        lowerCap = y2;
        if (OnPaint) {
            OnPaint(this);
        } else {
            d->FillRectAA(TFloatRect{r + 1, y1, r + h, y2}, outline, 0, 256);
            for (double y : {y1, y2}) {
                d->FillCircle(knobX, y, 0.5 * h, 0, outline, 1.0);
                d->FillCircle(knobX, y, 0.45 * h, 0, bg, 1.0);
            }
            d->FillRectAA(TFloatRect{r + 1 + 0.05 * h, y1, r + 0.95 * h, y2}, bg, 0, 256);
        }
    } else {
        r = 0.5 * h;
        const double cy = 0.5 * h, E = W - (B - 0.5 * h) + S;
        lowerCap = cy;
        if (OnPaint) {
            OnPaint(this);
        } else {
            d->FillRectAA(TFloatRect{0.5 * h, 1, E, h}, outline, 0, 256);
            d->FillCircle(0.5 * h, cy, 0.5 * h, 0, outline, 1.0);
            d->FillCircle(W - 0.5 * h, cy, 0.5 * h, 0, outline, 1.0);
            d->FillCircle(0.5 * h, cy, 0.45 * h, 0, bg, 1.0);
            d->FillCircle(W - 0.5 * h, cy, 0.45 * h, 0, bg, 1.0);
            d->FillRectAA(TFloatRect{0.5 * h, S + 1, E, h - S}, bg, 0, 256);
        }
    }

    auto cell = [&](int32_t i) {
        const TRect R = CellRect(i);
        const float value = CellValueOf(i);
        if (OnPaintCell) {
            OnPaintCell(this, i, value, R);
            return;
        }
        const std::u16string text = i >= 0 && i < captions_.Count() ? captions_.Get(i) : u"";
        double kx = knobX, tx = captionX;
        if (!vertical) {
            if (i <= 0) {
                kx = r;
                tx = 0.5 * h + r + S;
            } else {
                kx = W - r;
                tx = 0.5 * h;
            }
        }
        if ((value > 0 || vertical) && !text.empty())
            DrawTextAt(*d, font, text, tx, R.Top + 0.6 * (R.Bottom - R.Top), TF_VCENTER, ink, 256);
        if (value > 0) {
            const double ky = std::min(R.Top + 0.5 * (R.Bottom - R.Top), lowerCap);
            d->FillCircle(kx, ky, 0.375 * h, 0, ink, 0.8);
            d->FillCircle(kx, ky, 0.375 * h, h / 3.0, ink, 1.0);
        }
    };
    for (int32_t i = min_; i <= max_; ++i) {
        if (i != value_) cell(i);
        if (i == max_) break; // max_ may be the largest integer
    }
    if (value_ >= min_ && value_ <= max_) cell(value_);
}
