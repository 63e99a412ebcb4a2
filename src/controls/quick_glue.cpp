#include "controls/quick_glue.h"

#include "controls/disabled_fade.h"
#include "controls/quick_canvas.h"
#include "controls/quick_font_link.h"
#include "framework/control.h"
#include "text/quick_font.h"

TQuickGlue::TQuickGlue(TControl& Owner, TQuickFlags Flags) : owner_(Owner), flags_(Flags) {}

TQuickGlue::~TQuickGlue() = default;

bool TQuickGlue::StoreFlags(TQuickFlags Value) {
    TQuickControlCanvasEx* cv = QuickCanvasOf(&owner_);
    if (Value == flags_) {
        if (cv) cv->Flags = Value;
        return false;
    }
    flags_ = Value;
    if (Value & qfTransparent)
        owner_.ControlStyle = (owner_.ControlStyle & ~csOpaque) | csQuickTransparent;
    else
        owner_.ControlStyle = (owner_.ControlStyle & ~csQuickTransparent) | csOpaque;
    if (cv) cv->Flags = Value;
    return true;
}

TQuickFont& TQuickGlue::Font() {
    if (!font_) {
        font_ = TQuickFont::CreateUnnamed();
        font_->OnChange = [this](TQuickFont*) {
            if (!adoptingFont_ && !(owner_.ComponentState & csReading)) owner_.SetParentFont(false);
            owner_.Perform(CM_FONTCHANGED);
        };
    }
    return *font_;
}

void TQuickGlue::AdoptParentFont() {
    const TQuickFont* pf = ParentQuickFont(&owner_);
    if (!pf) return;
    // The copy is not an own change: ParentFont stays set.
    adoptingFont_ = true;
    try {
        Font().Assign(*pf);
    } catch (...) {
        adoptingFont_ = false;
        throw;
    }
    adoptingFont_ = false;
}

void TQuickGlue::ParentFontChanged() {
    if (owner_.ParentFont() && font_ && !(owner_.ComponentState & csLoading)) AdoptParentFont();
}

void TQuickGlue::Loaded() {
    if (owner_.ParentFont() && ParentQuickFont(&owner_))
        AdoptParentFont();
    else if (font_)
        QuickFontLoaded(&owner_, *font_);
}

void TQuickGlue::Scale(int32_t M, int32_t D) {
    if (font_ && !owner_.ParentFont()) ScaleQuickFont(*font_, M, D);
}

void TQuickGlue::SetShowDisabled(bool Value, TAnimStepProc Step, void* Object) {
    if (showDisabled_ == Value) return;
    showDisabled_ = Value;
    if (FadeShouldAnimate(owner_, Value, fadePosition_)) {
        fadePosition_ = FadeStart(Value, fadePosition_);
        if (RegisterAnimStep(Step, Object, false)) {
            Step(Object);
            return;
        }
    }
    fadePosition_ = Value ? 1.0f : 0.0f;
    UnregisterAnimStep(Step, Object);
    owner_.SetPaintAlpha(FadeAlpha(fadePosition_));
}

void TQuickGlue::StepFade(TAnimStepProc Step, void* Object) {
    if (FadeAdvance(fadePosition_)) UnregisterAnimStep(Step, Object);
    owner_.SetPaintAlpha(FadeAlpha(fadePosition_));
}
