#include "menus/menu_window.h"

#include <algorithm>
#include <cmath>

#include "controls/paint_root.h"
#include "controls/quick_canvas.h"
#include "forms/color_math.h"
#include "framework/application.h"
#include "framework/menu.h"
#include "gfx/dib.h"
#include "menus/quick_menu_item.h"
#include "menus/quick_popup_menu.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/paint.h"
#include "platform/region.h"
#include "platform/touch.h"
#include "text/text_draw.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace {

double g_opacityFactor = 0;
// Windows fading out after a choice: they belong to no menu any more.
std::vector<TQuickPopupMenuWindow*> g_flashing;

int32_t Odd(int32_t v) { return v | 1; }
int32_t Round(double v) { return int32_t(std::nearbyint(v)); }

// Glyph n of the glyph font: 0 is "a" (the sub-menu arrow), 1 to 12 are "b" to "m".
std::u16string GlyphText(int32_t n) { return std::u16string(1, char16_t(u'a' + n)); }

int32_t TextWidth(TQuickFont& Font, const std::u16string& Text) {
    if (Text.empty()) return 0;
    int32_t w = 0, h = 0;
    Font.TextExtentInt(Text, 0, w, h);
    return w;
}

std::u16string CaptionText(const TMenuItem* Item) {
    return (ItemFlags(Item) & qmfNormalCaption) ? Item->Caption() : StripHotkey(Item->Caption());
}

} // namespace

double MenuOpacityFactor() { return g_opacityFactor; }

void FreeFlashingMenuWindows() {
    while (!g_flashing.empty()) delete g_flashing.back(); // each one leaves the list
}

TQuickPopupMenuWindow::TQuickPopupMenuWindow(TQuickPopupMenu* Menu, TMenuItem* List, int32_t Level)
    : TBaseGlassForm(Menu), menu_(Menu), list_(List), level_(Level) {
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetFormStyle(TFormStyle::fsStayOnTop);
    ShowWithoutActivation = true;
    SheetOfGlass = true;
    // Never moved or sized by dragging, no border glow of its own.
    Options = wpNoBorderAnimOnShow | wpNoFocusAnim;
    ControlStyle &= ~uint32_t(csCaptureMouse);
    // The scroll bar of menus whose columns do not fit.
    scrollBar_ = new TNumBar(this);
    scrollBar_->SetVisible(false);
    scrollBar_->SetOptions(nbInteger | nbElastic | nbAutoElastic | nbSlideKnob | nbUpdateOnChange | nbPaint_Arrows |
                           nbPaint_Handle);
    scrollBar_->SetLineSize(50);
    scrollBar_->SetPageSize(100);
    scrollBar_->SetRange(0, 100, 0);
    scrollBar_->SetMoveMax(5);
    scrollBar_->MoveSpeed = 32;
    scrollBar_->SmoothingTime = 350;
    scrollBar_->InertiaTime = 1500;
    scrollBar_->SetBtnStyle(FS_VectorTransparent);
    scrollBar_->SetStyle(TQuickScrollerStyle::ssSimpleOpaque);
    scrollBar_->TabStop = false;
    scrollBar_->OnChange = [this](TObject*) {
        barChanging_ = true;
        SetScrollOffset(Round(scrollBar_->ShownPosition()));
        barChanging_ = false;
    };
    scrollBar_->OnSetKnobWidth = [this](TObject*, int32_t& W) { W = KnobWidth(scrollBar_->TrackLength()); };
    scrollBar_->SetParent(this);
    if (PopupMetrics) ApplyDisplayMetrics(this, PopupMetrics);
    const double t = AnimFrameInterval();
    f750_ = std::exp(std::log(0.01) * t / 750);
    f300_ = std::exp(std::log(0.01) * t / 300);
    f200_ = std::exp(std::log(0.01) * t / 200);
    pop_ = FancyAnimations() > 2 ? 1.0f : 0.0f;
}

TQuickPopupMenuWindow::~TQuickPopupMenuWindow() {
    g_flashing.erase(std::remove(g_flashing.begin(), g_flashing.end(), this), g_flashing.end());
    if (SharedAnimTimerIfAcquired()) UnregisterAnimStep(StepProc, this);
}

void TQuickPopupMenuWindow::CreateParams(TCreateParams& Params) {
    TBaseGlassForm::CreateParams(Params);
    Params.Style = OS_WS_POPUP;
    Params.ExStyle |= OS_WS_EX_TOOLWINDOW | OS_WS_EX_TOPMOST | OS_WS_EX_NOACTIVATE | 0x100u; // window edge
}

void TQuickPopupMenuWindow::WndProc(TMessage& m) {
    if (m.Msg == OS_WM_MOUSEACTIVATE) {
        m.Result = OS_MA_NOACTIVATE; // a click never activates a menu window
        return;
    }
    TBaseGlassForm::WndProc(m);
}

bool TQuickPopupMenuWindow::DoGesture(const TGestureEventInfo& E) {
    if (E.GestureID != OS_GID_PAN) return TBaseGlassForm::DoGesture(E);
    if (E.Flags & gfBegin)
        panStart_ = scrollOffset_ + E.Location.X;
    else if (scrollShown_)
        SetScrollOffset(panStart_ - E.Location.X);
    return true;
}

TMenuItem* TQuickPopupMenuWindow::Item(int32_t Index) const {
    if (!list_ || Index < 0 || Index >= list_->Count()) return nullptr;
    return list_->Items(Index);
}

int32_t TQuickPopupMenuWindow::IndexOf(const TMenuItem* Item) const { return list_ ? list_->IndexOf(Item) : -1; }

// --- Layout -------------------------------------------------------------------

void TQuickPopupMenuWindow::MeasureItem(int32_t i, int32_t& w, int32_t& h) {
    TMenuItem* item = Item(i);
    TQuickMenuProp& P = look_;
    const TMenuItemRecord& rec = items_[size_t(i)];
    if (rec.SeparatorKind == 1) {
        h = P.LineWidth + 2 * P.LineMargin;
        w = 0;
    } else if (rec.SeparatorKind == 2) {
        if (rec.Flags & (qmfStartEllipsis | qmfEndEllipsis)) {
            w = 0;
        } else {
            w = TextWidth(*P.TitleFont, item->Caption().substr(1)) + 2 * P.TextIndent + 1 -
                (arrowGutter_ ? P.ArrowGutter : P.NoArrowGutter) +
                (P.TitleIndent > 0 ? 2 * P.TitleIndent - (checkGutter_ ? P.CheckGutter : P.NoCheckGutter)
                                   : P.TextIndent);
        }
        h = P.TitleHeight;
    } else {
        w = TextWidth(item->Default() ? *P.DefaultFont : *P.CaptionFont, CaptionText(item));
        if (uint16_t icon = ImageHigh(item->ImageIndex); icon != kNoGlyph)
            P.IconWidth = std::max(P.IconWidth, P.IconGap + TextWidth(*P.GlyphFont, std::u16string(1, char16_t(icon))));
        if (item->ShortCut) w += TextWidth(*P.ShortcutFont, ShortCutToText(item->ShortCut)) + P.ShortcutGap;
        w += 2 * P.TextIndent + 1;
        h = P.ItemHeight;
    }
    if (item->OnMeasureItem) item->OnMeasureItem(item, nullptr, w, h);
}

void TQuickPopupMenuWindow::LayoutAt(int32_t X, int32_t Y, int32_t Alignment) {
    TQuickMenuProp& P = look_;
    const TQuickPopupOptions opts = menu_ ? menu_->Options() : 0;
    barHeight_ = Odd(Round(17 * P.MenuScale));
    scrollShown_ = false;
    scrollOffset_ = 0;
    P.IconWidth = 0;
    // Gutters: forced back on by items that need them.
    checkGutter_ = !(opts & poHideGutter);
    arrowGutter_ = !(opts & poHideSubArrows);
    const int32_t n = list_ ? list_->Count() : 0;
    if (!checkGutter_ || !arrowGutter_)
        for (int32_t i = 0; i < n; ++i) {
            TMenuItem* item = list_->Items(i);
            if (item->Checked() || item->RadioItem() || item->AutoCheck ||
                (item->ImageIndex < 0 && ImageLow(item->ImageIndex) != kNoGlyph))
                checkGutter_ = true;
            if (item->Count() > 0) arrowGutter_ = true;
        }
    // The available area: the work area of the monitor nearest to the popup point.
    TPoint at = menu_ ? menu_->PopupPoint : TPoint{X, Y};
    OsMonitorInfo mi{};
    mi.cbSize = sizeof mi;
    OsRect work{0, 0, OsGetSystemMetrics(OS_SM_CXSCREEN), OsGetSystemMetrics(OS_SM_CYSCREEN)};
    if (OsGetMonitorInfo(OsMonitorFromPoint(OsPoint{at.X + P.Border, at.Y + P.Border}, OS_MONITOR_DEFAULTTONEAREST),
                         &mi))
        work = mi.rcWork;
    const int32_t AW = std::abs(work.right - work.left) - 2;
    const int32_t AH = std::abs(work.bottom - work.top) - 13 - 2 * P.Border;
    const int32_t leftLimit = work.left + 1, topLimit = work.top + 1;
    // Items in columns.
    items_.assign(size_t(n), TMenuItemRecord{});
    columns_.assign(1, TMenuColumn{0, 0, 0});
    animated_.clear();
    const int32_t insetV = P.Inset.Top + P.Inset.Bottom;
    int32_t r = insetV, y = P.Border + P.Inset.Top, tallest = 0;
    bool columnUsed = false;
    int32_t defaultIndex = -1, checkedRadio = -1, nonRadio = 0;
    for (int32_t i = 0; i < n; ++i) {
        TMenuItem* item = list_->Items(i);
        TMenuItemRecord& rec = items_[size_t(i)];
        rec.Flags = ItemFlags(item);
        bool visible = item->Visible() && !((rec.Flags & qmfHideIfChild) && level_ > 0);
        rec.SeparatorKind = SeparatorKind(item);
        rec.Selectable = visible && item->Enabled() && rec.SeparatorKind == 0;
        rec.Column = int32_t(columns_.size()) - 1;
        if (!visible) continue;
        if (rec.Selectable && item->Default() && defaultIndex < 0) defaultIndex = i;
        if (!item->RadioItem())
            ++nonRadio;
        else if (item->Checked())
            checkedRadio = i;
        int32_t w = 0, h = 0;
        MeasureItem(i, w, h);
        const bool brk = item->Break != TMenuBreak::mbNone;
        if (columnUsed && (r + h > AH - barHeight_ + 1 || brk)) {
            TMenuColumn& last = columns_.back();
            last.Gap = P.Inset.Left + P.Inset.Right + (item->Break == TMenuBreak::mbBreak ? P.Border : P.ColumnGap);
            tallest = std::max(tallest, r);
            columns_.push_back(TMenuColumn{i, w, 0});
            r = insetV + h;
            y = P.Border + P.Inset.Top;
        } else {
            r += h;
            columns_.back().Width = std::max(columns_.back().Width, w);
        }
        columnUsed = true;
        rec.Column = int32_t(columns_.size()) - 1;
        rec.Top = y;
        rec.Bottom = y + h;
        y += h;
    }
    int32_t H = std::max(tallest, r) + 2 * P.Border;
    const int32_t gutters = (checkGutter_ ? P.CheckGutter : P.NoCheckGutter) +
                            (arrowGutter_ ? P.ArrowGutter : P.NoArrowGutter) + P.IconWidth;
    int32_t widest = 0;
    for (TMenuColumn& c : columns_) {
        c.Width += gutters;
        widest = std::max(widest, c.Width);
    }
    const bool root = level_ == 0;
    const int32_t minColumn = menu_ ? menu_->MinColumnWidth : 0;
    if (root && (opts & poSingleColumn) && minColumn > 0) {
        widest = std::max(widest, minColumn);
        for (TMenuColumn& c : columns_) c.Width = widest;
    }
    int32_t CW = 2 * P.Border + P.Inset.Left + P.Inset.Right;
    for (size_t c = 0; c < columns_.size(); ++c)
        CW += columns_[c].Width + (c + 1 < columns_.size() ? columns_[c].Gap : 0);
    if (CW < P.MinWidth) {
        columns_.back().Width += P.MinWidth - CW;
        widest = std::max(widest, columns_.back().Width);
        CW = P.MinWidth;
    }
    std::vector<int32_t> colLeft(columns_.size());
    for (size_t c = 0, x = size_t(P.Border + P.Inset.Left); c < columns_.size(); ++c) {
        colLeft[c] = int32_t(x);
        x += size_t(columns_[c].Width + columns_[c].Gap);
    }
    for (int32_t i = 0; i < n; ++i) {
        TMenuItemRecord& rec = items_[size_t(i)];
        if (rec.Bottom == 0) continue; // hidden: an empty rectangle
        rec.Left = colLeft[size_t(rec.Column)];
        rec.Right = rec.Left + columns_[size_t(rec.Column)].Width;
    }
    int32_t W = (opts & poSingleColumn) ? widest + 2 * P.Border + P.Inset.Left + P.Inset.Right : std::min(AW, CW);
    if (columns_.size() > 1 && (W < CW || (opts & poSingleColumn))) {
        scrollShown_ = true;
        scrollRange_ = std::max(0, CW - W);
        H += barHeight_ - 1;
        lineSize_ = minColumn > 0 ? widest + P.ColumnGap : 50;
        Touch().InteractiveGestures = igPan;
        Touch().InteractiveGestureOptions = igoPanSingleFingerHorizontal | igoPanInertia;
    } else {
        scrollRange_ = 0;
        Touch().InteractiveGestures = 0;
    }
    int32_t x = X, top = Y;
    if (root && menu_) {
        if (menu_->PopupAlign == TPopupAlign::Popup_Left) x -= W;
        if (menu_->PopupAlign == TPopupAlign::Popup_Top) top -= H;
    }
    if (Alignment == 1)
        x = x - W + 1;
    else if (Alignment == 2)
        x -= W / 2;
    x = std::max(leftLimit, std::min(x, leftLimit + AW - W));
    top = std::max(topLimit, std::min(top, topLimit + AH - H));
    SetBounds(x, top, W, H);
    if (scrollShown_) {
        const int32_t b = P.Border;
        scrollBar_->SetColor(TColor(P.BackColor));
        scrollBar_->QuickFont().SetColor(TColor(P.TextColor));
        scrollBar_->SetArrowsWidth(Odd(Round(23 * P.MenuScale)));
        scrollBar_->SetLineSize(lineSize_);
        scrollBar_->SetPageSize(4 * lineSize_);
        scrollBar_->SetRange(0, scrollRange_, 0);
        scrollBar_->SetPosition(0);
        scrollBar_->SetBounds(b, ClientHeight() - barHeight_ - b, ClientWidth() - 2 * b, barHeight_);
        scrollBar_->SetVisible(true);
    } else {
        scrollBar_->SetVisible(false);
    }
    highlight_ = -1;
    int32_t initial = defaultIndex;
    if (initial < 0 && nonRadio == 0) initial = checkedRadio;
    if (initial >= 0) SetHighlight(initial, true, false);
}

int32_t TQuickPopupMenuWindow::ColumnAt(int32_t X) const {
    const TQuickMenuProp& P = look_;
    int32_t run = P.Border + P.Inset.Left;
    for (size_t c = 0; c < columns_.size(); ++c) {
        run += columns_[c].Width + columns_[c].Gap;
        if (X + scrollOffset_ < run - P.Inset.Left) return int32_t(c);
    }
    return -1;
}

int32_t TQuickPopupMenuWindow::ItemAt(int32_t X, int32_t Y) const {
    const TQuickMenuProp& P = look_;
    if (X < P.Border || X >= Width() - P.Border || Y < P.Border) return -1;
    int32_t c = ColumnAt(X);
    if (c < 0) return -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        const TMenuItemRecord& rec = items_[i];
        if (rec.Column == c && rec.Bottom > Y && rec.Bottom > rec.Top) return int32_t(i);
    }
    return -1;
}

int32_t TQuickPopupMenuWindow::ColumnLeft(int32_t Column) const {
    int32_t x = look_.Border + look_.Inset.Left;
    for (int32_t c = 0; c < Column && c < ColumnCount(); ++c) x += columns_[size_t(c)].Width + columns_[size_t(c)].Gap;
    return x;
}

TRect TQuickPopupMenuWindow::ItemClientRect(int32_t i) const {
    const TMenuItemRecord& r = items_[size_t(i)];
    return TRect{r.Left - scrollOffset_, r.Top, r.Right - scrollOffset_, r.Bottom};
}

TRect TQuickPopupMenuWindow::ItemScreenRect(int32_t i) const {
    TRect r = ItemClientRect(i);
    return TRect{r.Left + Left(), r.Top + Top(), r.Right + Left(), r.Bottom + Top()};
}

TRect TQuickPopupMenuWindow::ContentArea() const {
    const int32_t b = look_.Border;
    TRect a{b, b, Width() - b, Height() - b};
    if (scrollShown_) a.Bottom = Height() - barHeight_ - b;
    return a;
}

void TQuickPopupMenuWindow::SetScrollOffset(int32_t Value) {
    Value = std::clamp(Value, 0, scrollRange_);
    if (Value == scrollOffset_) return;
    if (menu_) menu_->CloseWindowsAbove(this);
    int32_t dx = scrollOffset_ - Value;
    scrollOffset_ = Value;
    if (HandleAllocated()) ScrollRootArea(this, ContentArea(), dx, 0, 0);
    // An offset set from outside (the highlight, a pan) moves the knob too.
    if (!barChanging_ && scrollBar_) scrollBar_->SetPosition(Value);
}

void TQuickPopupMenuWindow::WheelScroll(int32_t Delta) {
    if (!scrollShown_) return;
    scrollBar_->ChangePosition(cpMaySmooth, 0, scrollBar_->Position() - double(Delta) * lineSize_ / 120);
    scrollBar_->ReleaseChange();
}

// --- Highlight ------------------------------------------------------------------

void TQuickPopupMenuWindow::InvalidateItem(int32_t i) {
    if (i < 0 || i >= ItemCount() || !HandleAllocated()) return;
    TRect r = ItemClientRect(i);
    OsRect o{r.Left, r.Top, r.Right, r.Bottom};
    OsInvalidateRect(Handle(), &o, false);
}

void TQuickPopupMenuWindow::Animate(int32_t i) {
    if (i < 0) return;
    if (std::find(animated_.begin(), animated_.end(), i) == animated_.end()) animated_.push_back(i);
}

void TQuickPopupMenuWindow::RefreshSelectable(int32_t i) {
    TMenuItem* item = Item(i);
    if (!item) return;
    TMenuItemRecord& rec = items_[size_t(i)];
    rec.Selectable = item->Visible() && item->Enabled() && rec.SeparatorKind == 0 && rec.Bottom > rec.Top;
}

void TQuickPopupMenuWindow::LightItem(int32_t i) {
    if (i < 0 || i >= ItemCount()) return;
    items_[size_t(i)].Hover = HoverTarget();
    items_[size_t(i)].Bounce = 1;
    Animate(i);
    InvalidateItem(i);
}

void TQuickPopupMenuWindow::RestartHover(int32_t i) {
    if (i < 0 || i >= ItemCount()) return;
    items_[size_t(i)].Hover = 0;
    Animate(i);
    InvalidateItem(i);
}

void TQuickPopupMenuWindow::SetHighlight(int32_t Index, bool Scroll, bool MakeHovered) {
    TMenuItem* item = Item(Index);
    if (Index == highlight_ && Index >= 0) {
        if (Application && item) Application->SetHint(item->Hint);
        return;
    }
    if (highlight_ >= 0) {
        Animate(highlight_);
        InvalidateItem(highlight_);
    }
    highlight_ = item ? Index : -1;
    if (!item) return;
    InvalidateItem(Index);
    if (Scroll && scrollShown_) {
        const TMenuItemRecord& rec = items_[size_t(Index)];
        const TQuickMenuProp& P = look_;
        // The column's inset stays in view beside the frame (offset 0 for the first column).
        int32_t leftEnd = rec.Left - P.Inset.Left - P.Border;
        int32_t rightEnd = rec.Right + 2 * P.Inset.Left - P.Border;
        int32_t visible = Width() - 2 * P.Border;
        if (scrollOffset_ >= leftEnd)
            SetScrollOffset(leftEnd);
        else if (rightEnd >= visible + scrollOffset_)
            SetScrollOffset(rightEnd - visible);
    }
    if (menu_) {
        if (MakeHovered) menu_->SetHoveredWindow(this);
        if (HandleAllocated() && Visible()) Update();
        menu_->SelectItem(item);
    }
    Animate(Index);
    if (Application && Visible() && !item->Hint.empty()) {
        const std::u16string& h = item->Hint;
        auto bar = h.find(u'|');
        Application->SetHint(bar == std::u16string::npos ? h : h.substr(bar + 1));
    }
}

// --- Painting ---------------------------------------------------------------------

void TQuickPopupMenuWindow::PaintItem(TDIB& d, int32_t i, const TRect& R) {
    TMenuItem* item = Item(i);
    if (!item) return;
    TQuickMenuProp& P = look_;
    const TMenuItemRecord& rec = items_[size_t(i)];
    uint32_t text = P.TextColor, back = P.BackColor;
    if (i == highlight_ && rec.Selectable) {
        text = P.HighlightTextColor;
        back = FancyAnimations() > 2
                   ? MixColor(P.HighlightColor, P.BackColor, Round(rec.Hover * 80 / (P.MenuScale * 1.75)) + 176)
                   : P.HighlightColor;
    }
    if (!item->Enabled()) text = P.DisabledTextColor;
    if (rec.SeparatorKind) {
        text = P.TitleColor;
        back = P.LineColor;
    }
    if (back != P.BackColor && rec.SeparatorKind != 1) d.FillRect(R, OpaquePixel(back));
    TRect C = R;
    C.Left += checkGutter_ ? P.CheckGutter : P.NoCheckGutter;
    C.Right -= arrowGutter_ ? P.ArrowGutter : P.NoArrowGutter;
    const double midY = (R.Top + R.Bottom) / 2.0;
    if (item->OnAdvancedDrawItem) {
        TOwnerDrawState s =
            (i == highlight_ ? odSelected : 0) | (item->Default() ? odDefault : 0) | (item->Enabled() ? 0 : odDisabled);
        item->OnAdvancedDrawItem(item, nullptr, R, s);
    } else if (item->OnDrawItem) {
        item->OnDrawItem(item, nullptr, R, i == highlight_);
    } else if (rec.SeparatorKind == 2) {
        double x = P.TitleIndent >= 0 ? R.Left + P.TitleIndent : C.Left + P.TextIndent;
        TRect keep = d.GetClipRect(), c;
        if (IntersectRect(c, keep, R)) {
            d.SetClipRect(c);
            DrawTextAt(d, *P.TitleFont, item->Caption().substr(1), x, midY, TF_VCENTER, OpaquePixel(text), 272);
            d.SetClipRect(keep);
        }
    } else if (rec.SeparatorKind == 1) {
        d.FillRect(TRect{R.Left, R.Top + P.LineMargin, R.Right, R.Top + P.LineMargin + P.LineWidth},
                   OpaquePixel(P.LineColor));
    } else {
        const double basis = std::max(double(Height()), 256.0 * P.MenuScale);
        const double q = 4.0 * R.Bottom / basis;
        const double g = std::clamp(pop_ * 0.4 * q * q, 0.0, 1.0);
        const double dx = rec.Hover - (g > 0 ? std::sqrt(g) * 5 * P.MenuScale : 0);
        const double fade = (1 - g) * (1 - g);
        if (uint16_t icon = ImageHigh(item->ImageIndex); icon != kNoGlyph)
            DrawTextAt(d, *P.GlyphFont, std::u16string(1, char16_t(icon)), C.Left + P.TextIndent + dx, midY, TF_VCENTER,
                       OpaquePixel(text), Round(fade * 226));
        DrawTextAt(d, item->Default() ? *P.DefaultFont : *P.CaptionFont, CaptionText(item),
                   C.Left + P.TextIndent + P.IconWidth + dx, midY, TF_VCENTER, OpaquePixel(text), Round(fade * 272));
        if (item->ShortCut)
            DrawTextAt(d, *P.ShortcutFont, ShortCutToText(item->ShortCut), C.Right - P.TextIndent, midY,
                       TF_RIGHT | TF_VCENTER, OpaquePixel(text), 188);
    }
    if (rec.SeparatorKind) return;
    // The state glyph in the check gutter.
    if (checkGutter_) {
        const double gx = R.Left + P.CheckGutter / 2.0 - std::sqrt(pop_) * 1.5 * P.MenuScale;
        const uint32_t ink = OpaquePixel(text);
        auto glyph = [&](TQuickFont& f, const std::u16string& s, int32_t opacity) {
            DrawTextAt(d, f, s, gx, midY, TF_HCENTER | TF_VCENTER, ink, opacity);
        };
        const uint16_t low = ImageLow(item->ImageIndex);
        if (rec.Flags & qmfDraggable) {
            glyph(*P.GlyphFont, GlyphText(3), 256);
        } else if (item->ImageIndex >= 0) {
            glyph(*P.IconFont, std::u16string(1, char16_t(low)), item->AutoCheck && !item->Checked() ? 112 : 256);
        } else if (item->Checked() || item->AutoCheck || item->RadioItem()) {
            if (item->RadioItem()) {
                if (item->Enabled() || item->Checked()) glyph(*P.GlyphFont, GlyphText(9), item->Checked() ? 256 : 72);
                if (item->Checked()) glyph(*P.GlyphFont, GlyphText(11), 256);
            } else if (item->Checked()) {
                glyph(*P.GlyphFont, GlyphText(1), 256);
            } else if (item->Enabled()) {
                glyph(*P.GlyphFont, GlyphText(2), 72);
            }
        } else if (low != kNoGlyph && low <= 12) {
            glyph(*P.GlyphFont, GlyphText(low), 256);
        }
    }
    // The sub-menu arrow, springing while its sub-menu opens.
    if (arrowGutter_ && item->Count() > 0) {
        const double ax = C.Right + P.ArrowGutter / 2.0 - std::abs(rec.Bounce * 6 - 3) * P.MenuScale;
        DrawTextAt(d, *P.GlyphFont, GlyphText(0), ax, midY, TF_HCENTER | TF_VCENTER, OpaquePixel(text), 256);
    }
}

void TQuickPopupMenuWindow::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvasOf(this);
    if (!cv || !cv->DIB) return;
    TDIB& d = *cv->DIB;
    const TQuickMenuProp& P = look_;
    const double opacity = Opacity() / 255.0;
    if (flashPicture_) {
        flashPicture_->CopyTo(d, flashRect_.Left, flashRect_.Top, TRect{0, 0, flashRect_.Width(), flashRect_.Height()});
        d.ScaleRect(flashRect_, opacity);
        return;
    }
    const TRect client{0, 0, Width(), Height()};
    d.FillBorder(client, OpaquePixel(P.FrameColor), P.Border);
    const TRect keep = d.GetClipRect();
    TRect area;
    if (!IntersectRect(area, keep, ContentArea())) area = TRect{};
    if (!area.IsEmpty()) {
        d.SetClipRect(area);
        d.FillRect(ContentArea(), OpaquePixel(P.BackColor));
        int32_t column = -1;
        for (int32_t i = 0; i < ItemCount(); ++i) {
            const TMenuItemRecord& rec = items_[size_t(i)];
            if (rec.Bottom <= rec.Top) continue;
            if (rec.Column != column) {
                if (column >= 0) {
                    // The gap between two columns in the frame colour.
                    const TMenuColumn& prev = columns_[size_t(column)];
                    int32_t prevRight = ColumnLeft(column) + prev.Width - scrollOffset_;
                    TRect gap{prevRight + P.Inset.Right, area.Top,
                              ColumnLeft(rec.Column) - scrollOffset_ - P.Inset.Left, area.Bottom};
                    if (gap.Right > gap.Left) d.FillRect(gap, OpaquePixel(P.FrameColor));
                }
                column = rec.Column;
                if (ItemClientRect(i).Left >= area.Right) break;
            }
            TRect r = ItemClientRect(i), meet;
            if (IntersectRect(meet, r, area)) PaintItem(d, i, r);
        }
        d.SetClipRect(keep);
    }
    if (Opacity() != 255) d.ScaleRect(client, opacity);
}

std::unique_ptr<TDIB> TQuickPopupMenuWindow::TakeItemPicture(int32_t Index, TPoint* ScreenPos) {
    if (Index < 0 || Index >= ItemCount()) return nullptr;
    TRect r = ItemClientRect(Index);
    auto pic = std::make_unique<TDIB>(std::max(1, r.Width()), std::max(1, r.Height()), 32);
    pic->FillRect(TRect{0, 0, r.Width(), r.Height()}, OpaquePixel(look_.BackColor));
    const float pop = pop_;
    pop_ = 0;
    PaintItem(*pic, Index, TRect{0, 0, r.Width(), r.Height()});
    pop_ = pop;
    if (ScreenPos) *ScreenPos = TPoint{Left() + r.Left, Top() + r.Top};
    return pic;
}

// --- Animation ----------------------------------------------------------------------

void VELTO_CALL TQuickPopupMenuWindow::StepProc(void* Self) {
    TAnimTimer* t = SharedAnimTimerIfAcquired();
    int32_t n = t ? t->Ops->FramesElapsed(t) : 1;
    static_cast<TQuickPopupMenuWindow*>(Self)->MenuAnimStep(std::max(1, n));
}

bool TQuickPopupMenuWindow::StartAnim() {
    if (!animRegistered_) animRegistered_ = RegisterAnimStep(StepProc, this, false);
    return animRegistered_;
}

void TQuickPopupMenuWindow::SetOpacityTarget(int32_t Target) {
    Target = std::clamp(Target, 0, 255);
    opacityCurrent_ = Opacity();
    opacityTarget_ = Target;
    if (MenuTransparencyMode() == 2 && animRegistered_) {
        const double D = Target >= Opacity() ? 400 : 1800;
        g_opacityFactor = std::exp(std::log(0.01) * AnimFrameInterval() / D);
    } else {
        SetOpacity(Target);
        opacityCurrent_ = float(Target);
    }
}

void TQuickPopupMenuWindow::MenuAnimStep(int32_t n) {
    if (flashPicture_) {
        flashFrames_ += n;
        const double x = 1 - double(flashFrames_) * AnimFrameInterval() / kMenuFlashTime;
        const int32_t op = Round((std::pow(5001.0, x) - 1) * flashStart_);
        if (op <= 0) {
            UnregisterAnimStep(StepProc, this);
            animRegistered_ = false;
            Release();
        } else {
            SetOpacity(std::min(op, 255));
        }
        return;
    }
    const float T = HoverTarget();
    const std::vector<int32_t> moving = animated_;
    for (int32_t i : moving) {
        if (i < 0 || i >= ItemCount()) continue;
        TMenuItemRecord& rec = items_[size_t(i)];
        rec.Bounce = float(rec.Bounce * std::pow(f750_, n));
        if (rec.Bounce < 1.0f / 1024) rec.Bounce = 0;
        TMenuItem* item = Item(i);
        if (i == highlight_ && item && item->Enabled()) {
            rec.Hover = float(T + f750_ * (rec.Hover - T));
            if (std::abs(rec.Hover - T) < 1.0f / 1024) rec.Hover = T;
        } else {
            rec.Hover = float(rec.Hover * f300_);
            if (rec.Hover < 1.0f / 1024) rec.Hover = 0;
        }
        if (rec.Bounce == 0 && (rec.Hover == 0 || rec.Hover == T))
            animated_.erase(std::find(animated_.begin(), animated_.end(), i));
        InvalidateItem(i);
    }
    if (pop_ > 0) {
        pop_ = float(pop_ * std::pow(f200_, n));
        if (pop_ < 1.0f / 65536) pop_ = 0;
        if (HandleAllocated()) {
            TRect a = ContentArea();
            OsRect o{a.Left, a.Top, a.Right, a.Bottom};
            OsInvalidateRect(Handle(), &o, false);
        }
    }
    if (Opacity() != opacityTarget_) {
        // current = target + (current - target) x k^n: the fade's remaining part shrinks by k per frame.
        opacityCurrent_ = float(opacityTarget_ + (opacityCurrent_ - opacityTarget_) * std::pow(g_opacityFactor, n));
        SetOpacity(Round(opacityCurrent_));
        if (Opacity() == opacityTarget_) opacityCurrent_ = float(opacityTarget_);
    }
}

bool TQuickPopupMenuWindow::Flash(int32_t Index) {
    bool composed = false;
    OsDwmIsCompositionEnabled(&composed);
    if (!composed || kMenuFlashTime < 0 || !animRegistered_ || Index < 0 || Index >= ItemCount() ||
        (items_[size_t(Index)].Flags & qmfNoAnim) || !HandleAllocated())
        return false;
    flashStart_ = Opacity() / 5000.0;
    flashPicture_ = TakeItemPicture(Index, nullptr);
    flashRect_ = ItemClientRect(Index);
    flashFrames_ = 0;
    pop_ = 0;
    animated_.clear();
    // Cut to the item, and let the pointer through while it fades.
    SetBounds(Left(), Top(), flashRect_.Right, flashRect_.Bottom);
    SetQuickFlags(QuickFlags() & ~qfSolid);
    const auto ex = uint32_t(OsGetWindowLongPtr(Handle(), OS_GWL_EXSTYLE));
    OsSetWindowLongPtr(Handle(), OS_GWL_EXSTYLE, intptr_t(ex | OS_WS_EX_LAYERED | OS_WS_EX_TRANSPARENT));
    OsSetLayeredWindowAttributes(Handle(), 0, 255, OS_LWA_ALPHA);
    OsSetWindowRgn(Handle(), OsCreateRectRgn(flashRect_.Left, flashRect_.Top, flashRect_.Right, flashRect_.Bottom),
                   true);
    menu_ = nullptr;
    g_flashing.push_back(this);
    if (Owner()) Owner()->RemoveComponent(this);
    if (Application) Application->InsertComponent(this);
    Invalidate();
    return true;
}
