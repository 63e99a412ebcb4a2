// TQuickMenuProp: the look of one menu window (fonts, colours, sizes). One
// shared instance is made at start-up; each root window copies it, and each
// sub-menu window copies its parent window's copy, so OnOpenWindow handlers
// and tints change one window only.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/types.h"
#include "text/quick_font.h"

class TQuickMenuProp {
public:
    TQuickMenuProp();
    ~TQuickMenuProp();
    TQuickMenuProp(const TQuickMenuProp&) = delete;
    TQuickMenuProp& operator=(const TQuickMenuProp&) = delete;
    void Assign(const TQuickMenuProp& Source);

    // Fonts, colours, Alpha, AlphaStep 40, MinWidth 0, TextIndent 0, then Recompute.
    void Reset();
    // Every size and font height at the popup metrics' scale.
    void Recompute();
    // BackColor, HighlightColor, TextColor 0 and the colours derived from them.
    void SetColors(uint32_t Back, uint32_t Highlight);
    // The look of a menu that belongs to a tinted control (base a, highlight b).
    void Tint(uint32_t Base, uint32_t Highlight);
    // Moves the texts toward their backgrounds by t / 256 (the disabled look).
    void Fade(int32_t T);

    std::unique_ptr<TQuickFont> CaptionFont, DefaultFont, TitleFont, ShortcutFont, GlyphFont, IconFont;
    // Platform colour values (red in the low byte).
    uint32_t FrameColor = 0, BackColor = 0, TextColor = 0, HighlightColor = 0, HighlightTextColor = 0,
             DisabledTextColor = 0, LineColor = 0, TitleColor = 0;
    int32_t Alpha = 255, AlphaStep = 40;
    bool OpenLeft = false;
    float MenuScale = 1;
    TRect Inset{};
    int32_t MinWidth = 0, ItemHeight = 0, TextIndent = 0, Border = 2, ColumnGap = 1;
    int32_t CheckGutter = 16, NoCheckGutter = 3, ArrowGutter = 16, NoArrowGutter = 8;
    int32_t IconWidth = 0, IconGap = 8, TitleIndent = 3, TitleHeight = 0, LineWidth = 1, LineMargin = 3;
    int32_t ShortcutGap = 22;
};

// The shared look; made by InitQuickMenus, null before.
TQuickMenuProp* QuickMenuProp();
