// TQuickGraphicControl: the windowless base of the toolkit's controls. It
// paints through its Quick canvas (into the surface of its paint root, or
// on its own when its parent is not a Quick window), keeps its quick flags,
// its client rectangle and its font descriptor, and fades when disabled.
//
// Threads: UI thread only; the fade steps on the shared animation timer.
#pragma once

#include <memory>

#include "controls/quick_canvas.h"
#include "controls/quick_glue.h"
#include "framework/control.h"

class TQuickFont;

class TQuickGraphicControl : public TGraphicControl {
public:
    explicit TQuickGraphicControl(TComponent* Owner);
    ~TQuickGraphicControl() override;

    TQuickFlags QuickFlags() const { return glue_.Flags(); }
    // Stores the flags, sets the style to opaque (qfTransparent clear) or
    // transparent (set) and copies them into the canvas.
    void SetQuickFlags(TQuickFlags Value);
    bool NoScroll() const { return QuickFlags() & qfNoScroll; }
    void SetNoScroll(bool Value) { SetQuickFlags(Value ? QuickFlags() | qfNoScroll : QuickFlags() & ~qfNoScroll); }
    TQuickControlCanvasEx* QuickCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }

    // Created on first need, owned.
    TQuickFont& QuickFont() { return glue_.Font(); }
    bool HasQuickFont() const { return glue_.HasFont(); }
    virtual void SetQuickFont(const TQuickFont& Value);

    // The disabled fade: opacity 100/256 when fully disabled.
    bool ShowDisabled() const { return glue_.ShowDisabled(); }
    void SetShowDisabled(bool Value);
    float FadePosition() const { return glue_.FadePosition(); }
    // One animation step of the disabled fade.
    virtual void FadeStep();

    virtual void UpdateClientRect();
    TRect GetClientRect() const override { return clientRect_; }

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void Invalidate() override;
    void SetPaintAlpha(int32_t Value) override;
    void WndProc(TMessage& Message) override;
    void Loaded() override;

protected:
    void ChangeScale(int32_t M, int32_t D) override;
    void Paint() override {}

private:
    void PaintOnItsOwn(TMessage& Message);

    TQuickGlue glue_{*this, qfSolid | qfTouchTarget};
    TRect clientRect_;
};
