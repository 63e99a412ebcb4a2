#include "controls/quick_font_link.h"

#include <cmath>

#include "controls/quick_win_control.h"

const TQuickFont* ParentQuickFont(const TControl* Control) {
    auto* p = dynamic_cast<TQuickWinControl*>(Control ? Control->Parent() : nullptr);
    return p && p->HasQuickFont() ? &p->QuickFont() : nullptr;
}

TPlatformFontInfo PlatformFontInfo(TFont& Font) {
    TPlatformFontInfo info;
    std::string name;
    for (char16_t ch : Font.Name()) name += ch < 0x80 ? char(ch) : '?';
    info.Name = name;
    info.Size = float(Font.Size());
    info.Height = float(std::abs(Font.Height()));
    info.Bold = Font.Style() & fsBold;
    info.Italic = Font.Style() & fsItalic;
    info.Color = int32_t(ColorToRGB(Font.Color()));
    return info;
}

void QuickFontLoaded(TControl* Control, TQuickFont& Font) {
    TPlatformFontInfo info = PlatformFontInfo(Control->Font());
    Font.SyncFromPlatformFont(&info);
}

void ScaleQuickFont(TQuickFont& Font, int32_t M, int32_t D) {
    if (D == 0) return;
    float h = std::fabs(Font.Height() * float(M) / float(D));
    if (h < 1) h = 1;
    if (h > 1000) h = 1000;
    if (h != Font.Height()) Font.SetHeight(h);
}
