/*
 * Computes the look of a menu window and copies it from one window to another. Reset picks the
 * standard colours and opacity and ends in Recompute, which turns the popup metrics' scale into
 * font heights and pixel sizes and leaves colours alone. SetColors derives a palette from two
 * colours, Tint builds on it, and Fade mixes whatever text colours are set at that moment, so it
 * belongs after them.
 */
#include "menus/quick_menu_prop.h"

#include <algorithm>
#include <cmath>

#include "forms/color_math.h"
#include "ui/disp_metrics.h"

namespace {

int32_t Round(double v) { return int32_t(std::nearbyint(v)); }

std::unique_ptr<TQuickFont> NewFont() { return std::make_unique<TQuickFont>(); }

} // namespace

TQuickMenuProp::TQuickMenuProp()
    : CaptionFont(NewFont()), DefaultFont(NewFont()), TitleFont(NewFont()), ShortcutFont(NewFont()),
      GlyphFont(NewFont()), IconFont(NewFont()) {}

TQuickMenuProp::~TQuickMenuProp() = default;

void TQuickMenuProp::Assign(const TQuickMenuProp& s) {
    if (&s == this) return;
    // The font objects are copied by content, so both looks keep their own. A field added to the
    // class has to be added here too, or sub-menu windows will not inherit it.
    CaptionFont->Assign(*s.CaptionFont);
    DefaultFont->Assign(*s.DefaultFont);
    TitleFont->Assign(*s.TitleFont);
    ShortcutFont->Assign(*s.ShortcutFont);
    GlyphFont->Assign(*s.GlyphFont);
    IconFont->Assign(*s.IconFont);
    FrameColor = s.FrameColor, BackColor = s.BackColor, TextColor = s.TextColor, HighlightColor = s.HighlightColor;
    HighlightTextColor = s.HighlightTextColor, DisabledTextColor = s.DisabledTextColor, LineColor = s.LineColor;
    TitleColor = s.TitleColor;
    Alpha = s.Alpha, AlphaStep = s.AlphaStep, OpenLeft = s.OpenLeft, MenuScale = s.MenuScale, Inset = s.Inset;
    MinWidth = s.MinWidth, ItemHeight = s.ItemHeight, TextIndent = s.TextIndent, Border = s.Border;
    ColumnGap = s.ColumnGap, CheckGutter = s.CheckGutter, NoCheckGutter = s.NoCheckGutter;
    ArrowGutter = s.ArrowGutter, NoArrowGutter = s.NoArrowGutter, IconWidth = s.IconWidth, IconGap = s.IconGap;
    TitleIndent = s.TitleIndent, TitleHeight = s.TitleHeight, LineWidth = s.LineWidth, LineMargin = s.LineMargin;
    ShortcutGap = s.ShortcutGap;
}

void TQuickMenuProp::Reset() {
    SetColors(0xC7C2B9, 0x756C5E);
    Alpha = MenuTransparencyMode() > 0 ? 251 : 255;
    AlphaStep = 40;
    MinWidth = 0;
    TextIndent = 0;
    Recompute();
}

void TQuickMenuProp::Recompute() {
    const float scale = PopupMetrics ? PopupMetrics->Scale : 1.0f;
    // Sizes built on s shrink with the scale down to about 0.82, those built on u never go below
    // normal. At scale 0.5 the caption font is about 9 high while the check gutter stays 16.
    const double s = std::max(double(scale), 0.8181818), u = std::max(s, 1.0);
    MenuScale = float(s);
    CaptionFont->SetName(scale >= 2 ? "P_NormalLight" : "P_Normal");
    CaptionFont->SetHeight(float(11 * s));
    DefaultFont->CopySettings(*CaptionFont);
    DefaultFont->SetWeight(0.5f);
    TitleFont->CopySettings(*CaptionFont);
    TitleFont->SetWeight(0.2f);
    TitleFont->XSpacing = 0.5;
    TitleFont->SetHeight(float(9 * s));
    ShortcutFont->CopySettings(*CaptionFont);
    ShortcutFont->SetItalic(0.75f);
    ShortcutFont->SetAspect(0.97f);
    ShortcutFont->SetWeight(0.25f);
    // At s = 2 this gives max(17.6, 14) = 17.6; at s = 1 a caption height of 11 wins over 8.8.
    ShortcutFont->SetHeight(float(std::max(8.8 * s, std::min(double(CaptionFont->Height()), 14.0))));
    GlyphFont->SetName("P_CVGlyphs");
    GlyphFont->SetHeight(float(16 * u));
    IconFont->SetName("P_CVGlyphs");
    IconFont->SetHeight(float(9 * u));
    const int32_t inset = Round(2 * s);
    Inset = TRect{inset, inset, inset, inset};
    ItemHeight = CaptionFont->LineStep(1.25);
    Border = std::max(2, Round(1.4 * u));
    ColumnGap = Round(0.6 * u);
    CheckGutter = Round(16 * u);
    NoCheckGutter = Round(3 * u);
    ArrowGutter = Round(16 * u);
    NoArrowGutter = Round(8 * u);
    IconWidth = 0;
    IconGap = Round(8 * u);
    TitleIndent = Round(3 * u);
    TitleHeight = TitleFont->LineStep(1.25);
    LineWidth = std::max(1, Round(0.45 * u));
    LineMargin = Round(3 * u);
    ShortcutGap = Round(22 * u);
}

void TQuickMenuProp::SetColors(uint32_t Back, uint32_t Highlight) {
    BackColor = Back;
    HighlightColor = Highlight;
    TextColor = 0;
    FrameColor = ShadeColor(BackColor, -168);
    HighlightTextColor = ShadeColor(HighlightColor, 136);
    DisabledTextColor = MixColor(HighlightColor, BackColor, 110);
    LineColor = MixColor(HighlightColor, BackColor, 110);
    TitleColor = ShadeColor(LineColor, 68);
}

void TQuickMenuProp::Tint(uint32_t a, uint32_t b) {
    const int32_t L = ColorLuma(a);
    // e is the way from the luma of a to 32, stopped at -164: luma 100 gives -68, luma 220 gives
    // -164 instead of -188.
    const int32_t e = std::max(32 - L, -164);
    // SetColors must come first: it writes the same colours as the lines below, and sets the
    // HighlightColor that one of them reads.
    SetColors(ShadeColor(a, e), b);
    FrameColor = ShadeColor(a, 16 - L);
    LineColor = ShadeColor(a, e + 20);
    TitleColor = ShadeColor(a, e + 112);
    TextColor = ShadeColor(a, 16);
    HighlightTextColor = ShadeColor(HighlightColor, 152);
    DisabledTextColor = ShadeColor(a, e + 24);
    Inset = TRect{};
    Alpha = 236;
}

void TQuickMenuProp::Fade(int32_t t) {
    // Each result replaces its own input, so a second call fades further. Titles move toward
    // LineColor, not BackColor.
    TextColor = MixColor(BackColor, TextColor, t);
    DisabledTextColor = MixColor(BackColor, DisabledTextColor, t);
    TitleColor = MixColor(LineColor, TitleColor, t);
    HighlightTextColor = MixColor(HighlightColor, HighlightTextColor, t);
}
