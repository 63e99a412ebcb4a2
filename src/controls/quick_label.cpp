#include "controls/quick_label.h"

#include <algorithm>
#include <cmath>

#include "controls/paint_root.h"
#include "gfx/dib.h"
#include "gfx/scratch_pool.h"
#include "text/quick_font.h"
#include "text/text_draw.h"
#include "ui/disp_metrics.h"

namespace {

constexpr double kFar = 1048576;

uint32_t PixelOf(uint32_t rgb) { return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

uint32_t AddEach(uint32_t rgb, int n) {
    auto sat = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return sat(int(rgb & 0xFF) + n) | (sat(int((rgb >> 8) & 0xFF) + n) << 8) | (sat(int((rgb >> 16) & 0xFF) + n) << 16);
}

int32_t LineUnitOf(const TQuickControlCanvasEx* cv) {
    if (cv && cv->Metrics) return std::max(1, cv->Metrics->LineUnit);
    return 1;
}

} // namespace

TQuickLabel::TQuickLabel(TComponent* Owner) : TQuickGraphicControl(Owner) {
    SetQuickFlags(QuickFlags() | qfNoFlicker);
    QuickFont();
    SetBounds(Left(), Top(), 64, 16);
    RebuildTextFlags();
    outside_ = TRect{0, 0, Width(), Height()};
}

void TQuickLabel::RebuildTextFlags() {
    uint32_t f = alignment_ == TAlignment::taRightJustify ? 0x8001
                 : alignment_ == TAlignment::taCenter     ? 0x8002
                                                          : 0x8000;
    if (options_ & loWordWrap) f |= 0x800;
    if (options_ & loEndEllipsis) f |= 0x40;
    if (options_ & loPathEllipsis) f |= 0x100;
    if (options_ & loVCenterUpper)
        f |= 0x20;
    else if (options_ & loVCenter)
        f |= 0x18;
    if ((options_ & loKeepInside) && alignment_ != TAlignment::taCenter) f |= 0x2000000;
    textFlags_ = f;
}

void TQuickLabel::ApplyOptions() {
    TQuickFlags f = QuickFlags();
    f = (options_ & loTransparent) ? f | qfTransparent : f & ~qfTransparent;
    f = (options_ & loNoClicks) ? f & ~qfSolid : f | qfSolid;
    SetQuickFlags(f);
    if (options_ & loHCenter) alignment_ = TAlignment::taCenter;
    RebuildTextFlags();
    Invalidate();
    AutoSize();
    UpdateOutsideRect();
}

void TQuickLabel::SetOptions(TQuickLabelOptions Value) {
    if (Value == options_) return;
    options_ = Value;
    ApplyOptions();
}

void TQuickLabel::SetAlignment(TAlignment Value) {
    if (options_ & loHCenter) Value = TAlignment::taCenter;
    if (Value == alignment_) return;
    alignment_ = Value;
    ApplyOptions();
}

void TQuickLabel::SetStyle(TQuickLabelStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    Invalidate();
}

void TQuickLabel::SetLayout(TTextLayout Value) {
    if (Value == layout_) return;
    layout_ = Value;
    Invalidate();
}

void TQuickLabel::AutoSize() {
    if (inAutoSize_ || (ComponentState & csReading) || !HasQuickFont() || QuickFont().Name().empty()) return;
    if (!(options_ & (loAutoSize | loAutoWidth))) return;
    int32_t w = 0, h = 0;
    QuickFont().TextExtentInt(Caption(), 0x308000 | (textFlags_ & 0x2000000), w, h);
    if (!(options_ & loAutoSize))
        h = Height();
    else if (options_ & loShowDisabled)
        h += 1;
    int32_t left = Left();
    if (alignment_ == TAlignment::taRightJustify)
        left = Left() + Width() - w;
    else if (alignment_ == TAlignment::taCenter)
        left = Left() - (w - Width()) / 2;
    inAutoSize_ = true;
    bool keep = anchorsValid_;
    try {
        SetBounds(left, Top(), w, h);
    } catch (...) {
        inAutoSize_ = false;
        throw;
    }
    // While the parent's alignment is held the anchor distances stay as they were.
    if (Parent() && Parent()->AlignDisabled()) anchorsValid_ = keep;
    inAutoSize_ = false;
    UpdateOutsideRect();
}

void TQuickLabel::UpdateOutsideRect() {
    TRect r{0, 0, Width(), Height()};
    bool measured = false;
    if ((options_ & (loAutoSize | loAutoWidth)) && !Caption().empty() && HasQuickFont() &&
        !QuickFont().Name().empty()) {
        TDoubleRect box{-kFar, -kFar, Width() + kFar, Height() + kFar};
        uint32_t align = textFlags_ & 3;
        if (align == 0) box.Left = 0;
        if (align == 1) box.Right = Width();
        uint32_t vert = textFlags_ & 0x38;
        if (vert == 0) box.Top = 0;
        if (vert == 0x10) box.Bottom = Height();
        TDIB* probe = AcquireScratchDIB(1, 1, true);
        try {
            DrawText(*probe, QuickFont(), Caption(), TextLevel, 0xFF000000u,
                     textFlags_ | ((options_ & loAutoSize) ? 0x380000u : 0x280000u), box);
        } catch (...) {
            ReleaseScratchDIB(probe);
            throw;
        }
        ReleaseScratchDIB(probe);
        if (box.Right > box.Left || box.Bottom > box.Top) {
            r = TRect{int32_t(std::floor(box.Left)), int32_t(std::floor(box.Top)), int32_t(std::ceil(box.Right)),
                      int32_t(std::ceil(box.Bottom))};
            if (options_ & loShowDisabled) r.Bottom += 1;
            measured = true;
        }
    }
    if (!measured) {
        r.Left -= 1;
        r.Right += 1;
    }
    if (!(options_ & loTransparent)) {
        r.Left = std::min(r.Left, 0);
        r.Top = std::min(r.Top, 0);
        r.Right = std::max(r.Right, Width());
        r.Bottom = std::max(r.Bottom, Height());
    }
    if (r == outside_) return;
    Invalidate();
    outside_ = r;
    if (Parent()) MarkPaintListDirty(Parent());
    Invalidate();
}

void TQuickLabel::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    bool sized = AWidth != Width() || AHeight != Height();
    TQuickGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (sized && !inAutoSize_) UpdateOutsideRect();
}

void TQuickLabel::WndProc(TMessage& m) {
    switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TQuickGraphicControl::WndProc(m);
        AutoSize();
        UpdateOutsideRect();
        return;
    }
    TQuickGraphicControl::WndProc(m);
}

void TQuickLabel::Loaded() {
    TQuickGraphicControl::Loaded();
    AutoSize();
    UpdateOutsideRect();
}

void TQuickLabel::ChangeScale(int32_t M, int32_t D) {
    TQuickLabelOptions keep = options_;
    options_ &= ~(loAutoSize | loAutoWidth);
    try {
        TQuickGraphicControl::ChangeScale(M, D);
    } catch (...) {
        options_ = keep;
        throw;
    }
    options_ = keep;
    AutoSize();
    UpdateOutsideRect();
}

void TQuickLabel::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    uint32_t c = ColorToRGB(Color());
    int32_t u = LineUnitOf(cv);
    TRect whole{0, 0, Width(), Height()};
    if (!(options_ & loTransparent)) {
        uint32_t px = PixelOf(c);
        switch (style_) {
        case TQuickLabelStyle::QL_Rounded: d->FillRoundRect(whole, 4 * u, px, 256); break;
        case TQuickLabelStyle::QL_RoundedTop: d->FillRoundRect(whole, 4 * u, px, 256, true, true, false, false); break;
        case TQuickLabelStyle::QL_RoundedBottom:
            d->FillRoundRect(whole, 4 * u, px, 256, false, false, true, true);
            break;
        case TQuickLabelStyle::QL_RoundedSubtle: d->FillRoundRect(whole, 2 * u, px, 256); break;
        case TQuickLabelStyle::QL_Square: d->FillRect(whole, px); break;
        }
    }
    if (Caption().empty()) return;
    TDoubleRect tr{0, 0, double(Width()), double(Height())};
    if (options_ & (loAutoSize | loAutoWidth)) {
        if (alignment_ == TAlignment::taRightJustify) tr.Left = -kFar;
        if (alignment_ == TAlignment::taLeftJustify) tr.Right = kFar;
    }
    if (options_ & loShowDisabled) tr.Bottom -= 1;
    if (!(options_ & loNoMoveUp)) tr.Top -= 1;
    tr.Left += TextOffsetX;
    tr.Right += TextOffsetX;
    TQuickFont& font = QuickFont();
    if (options_ & loShowDisabled) {
        double lum = (0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF)) / 256.0;
        TDoubleRect shadow{tr.Left + 2.0 / 3.0, tr.Top + 1, tr.Right + 2.0 / 3.0, tr.Bottom + 1};
        DrawText(*d, font, Caption(), 256, PixelOf(AddEach(c, int(std::nearbyint(60 * lum)))), textFlags_, shadow);
        DrawText(*d, font, Caption(), TextLevel, PixelOf(AddEach(c, -int(std::nearbyint(86 * lum)))), textFlags_, tr);
        return;
    }
    int32_t fc = font.Color();
    uint32_t text = fc == -1 ? ColorToRGB(Font().Color()) : ColorToRGB(fc);
    DrawText(*d, font, Caption(), TextLevel, PixelOf(text), textFlags_, tr);
}
