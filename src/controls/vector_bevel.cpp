#include "controls/vector_bevel.h"

#include <algorithm>

#include "gfx/dib.h"
#include "ui/disp_metrics.h"

TVectorBevel::TVectorBevel(TComponent* Owner) : TQuickGraphicControl(Owner) {
    SetQuickFlags((QuickFlags() | qfTransparent | qfNoFlicker) & ~qfSolid);
}

void TVectorBevel::SetStyle(TVectorBevelStyle Value) {
    if (Value == style_) return;
    style_ = Value;
    TQuickFlags f = QuickFlags();
    SetQuickFlags(Value != TVectorBevelStyle::VB_Plain ? f | qfTransparent : f & ~qfTransparent);
    Invalidate();
}

void TVectorBevel::Paint() {
    TQuickControlCanvasEx* cv = QuickCanvas();
    TDIB* d = cv ? cv->DIB : nullptr;
    if (!d) return;
    int32_t u = cv->Metrics ? std::max(1, cv->Metrics->LineUnit) : 1;
    // Red and blue exchanged, opaque; system colour constants stay as they are.
    uint32_t c = uint32_t(Color());
    uint32_t px = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    TRect r{0, 0, Width(), Height()};
    auto split = [&](bool up) {
        int32_t L = r.Left, R = r.Right, T = r.Top, B = r.Bottom;
        double w = std::max(1, (R - L) / 2);
        double a = (B - T) / w;
        int32_t y = up ? B - 1 : T;
        TRect line{L, y, R, y + 1};
        TRect shadow = up ? TRect{L, T, R, B - 1} : TRect{L, T + 1, R, B};
        TRect saved = d->GetClipRect();
        if (d->IntersectClip(line)) d->RadialGlow(L + w, y, w, a, 1.0 / 3.0, px, 1.0);
        d->SetClipRect(saved);
        if (d->IntersectClip(shadow)) d->RadialGlow(L + w, y, w, a, 1.0 / 3.0, px, 5.0);
        d->SetClipRect(saved);
    };
    switch (style_) {
    case TVectorBevelStyle::VB_Single: break;
    case TVectorBevelStyle::VB_OpaqueSingle: d->FillBorder(r, px, u); break;
    case TVectorBevelStyle::VB_Plain: d->FillRect(r, px); break;
    case TVectorBevelStyle::VB_ShadowSplit_Up: split(true); break;
    case TVectorBevelStyle::VB_ShadowSplit_Down: split(false); break;
    case TVectorBevelStyle::VB_PlainRounded: d->FillRoundRect(r, 4 * u, px, 256); break;
    case TVectorBevelStyle::VB_OpaqueDouble: d->FillBorder(r, px, 2 * u); break;
    case TVectorBevelStyle::VB_OpaqueDoubleRounded: d->FrameRoundRect(r, 5 * u, 3 * u, px, 256); break;
    case TVectorBevelStyle::VB_OpaqueSingleRounded: d->FrameRoundRect(r, 3 * u, u, px, 256); break;
    case TVectorBevelStyle::VB_PlainRoundedTop: d->FillRoundRect(r, 4 * u, px, 256, true, true, false, false); break;
    case TVectorBevelStyle::VB_PlainRoundedBottom: d->FillRoundRect(r, 4 * u, px, 256, false, false, true, true); break;
    case TVectorBevelStyle::VB_PlainRoundedGradient: {
        auto dark = [](uint32_t v) {
            uint32_t out = 0xFF000000u;
            for (int s : {0, 8, 16}) {
                int ch = int((v >> s) & 0xFF) - 16;
                out |= uint32_t(ch < 0 ? 0 : ch) << s;
            }
            return out;
        };
        d->FillRoundRectGradientV(r, 4 * u, px, dark(px), 256);
        break;
    }
    }
}
