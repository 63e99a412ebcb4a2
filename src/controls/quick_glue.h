// TQuickGlue: the toolkit state and rules that the windowless and the
// windowed Quick bases share, held by each base: the quick flags with the
// control style they imply, the font descriptor (made on first need, its
// inheritance from a Quick parent window, loading and scaling) and the
// disabled fade (its position, the animation step, the opacity it sets).
// The bases keep only what differs between a windowless control and a
// window (bounds, invalidation, painting, window styles).
//
// Threads: UI thread only; the fade steps on the shared animation timer.
#pragma once

#include <memory>

#include "controls/quick_flags.h"
#include "ui/anim_timer.h"

class TControl;
class TQuickFont;

class TQuickGlue {
public:
    TQuickGlue(TControl& Owner, TQuickFlags Flags);
    ~TQuickGlue();
    TQuickGlue(const TQuickGlue&) = delete;
    TQuickGlue& operator=(const TQuickGlue&) = delete;

    TQuickFlags Flags() const { return flags_; }
    // Stores the flags, makes the owner's style opaque (qfTransparent clear)
    // or transparent (set) and copies them into its Quick canvas; false when
    // they were already these (the canvas copy is refreshed anyway).
    bool StoreFlags(TQuickFlags Value);

    // The font descriptor, made on first need; its change notification
    // clears the owner's ParentFont (unless it is being read or the change
    // is the parent's copy) and sends the font-changed notification.
    TQuickFont& Font();
    bool HasFont() const { return font_ != nullptr; }
    // Copies the parent's descriptor (Quick parent window with one) when
    // the owner follows its parent's font; at loading completion, otherwise
    // fills the descriptor from the platform font.
    void ParentFontChanged();
    void Loaded();
    // Scaling by M/D: the descriptor's height, unless ParentFont.
    void Scale(int32_t M, int32_t D);

    // The disabled fade. Step is the owner's animation step, registered for
    // Object (the owner as its class registers itself); it calls the
    // owner's FadeStep, which calls StepFade here.
    bool ShowDisabled() const { return showDisabled_; }
    float FadePosition() const { return fadePosition_; }
    void SetShowDisabled(bool Value, TAnimStepProc Step, void* Object);
    void StepFade(TAnimStepProc Step, void* Object);

private:
    void AdoptParentFont();

    TControl& owner_;
    TQuickFlags flags_;
    std::unique_ptr<TQuickFont> font_;
    float fadePosition_ = 0;
    bool showDisabled_ = false;
    bool adoptingFont_ = false;
};
