// The windowed bases of the toolkit: TQuickWinControl (quick flags, font
// descriptor, paint-list aware invalidation, bounds and painting),
// TQuickCustomControl (its own Quick canvas, so it can be a paint root,
// and the disabled fade) and TExtraQuickCustomControl (dropped files and
// the fill alpha of the panel control).
//
// Threads: UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "controls/quick_canvas.h"
#include "controls/quick_glue.h"
#include "framework/strings.h"
#include "framework/win_control.h"

class TQuickFont;

// Hands a raw touch message of Window to the touch engine; false when the
// engine's handlers freed Window (a control closing its form on touch), so
// the caller must not touch it again. UI thread.
bool PassTouchToEngine(TWinControl* Window, TMessage& Message);
// The one gesture policy of the toolkit's windows and forms while a popup
// menu owns the input: every gesture of Window is switched off (answered
// here, true), unless Window is part of a menu window or the open menu
// closes on any click outside it; then that menu is closed, as a click
// outside would close it, and the gesture goes on to the platform's
// handling (false). Without an open menu: false.
bool BlockGestureForOpenMenu(TWinControl* Window, TMessage& Message);

class TQuickWinControl : public TWinControl {
public:
    explicit TQuickWinControl(TComponent* Owner);
    ~TQuickWinControl() override;

    TQuickFlags QuickFlags() const { return glue_.Flags(); }
    // Stores the flags (style opaque or transparent as qfTransparent says),
    // copies them into the canvas, then UpdateWindowStyle.
    virtual void SetQuickFlags(TQuickFlags Value);
    // A paint root has no clip-children style; other Quick windows have it.
    virtual void UpdateWindowStyle();
    bool NoScroll() const { return QuickFlags() & qfNoScroll; }
    void SetNoScroll(bool Value) { SetQuickFlags(Value ? QuickFlags() | qfNoScroll : QuickFlags() & ~qfNoScroll); }

    TQuickFont& QuickFont() { return glue_.Font(); }
    bool HasQuickFont() const { return glue_.HasFont(); }
    virtual void SetQuickFont(const TQuickFont& Value);

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void Invalidate() override;
    void Update() override;
    void SetPaintAlpha(int32_t Value) override;
    void WndProc(TMessage& Message) override;
    void Loaded() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateHandle() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void ChangeScale(int32_t M, int32_t D) override;
    void ChildOrderChanged(TControl* Control) override;
    void ChildRemoved(TControl* Control) override;
    // No size limits apply to the toolkit's windows.
    void ConstrainedResize(int32_t& MinWidth, int32_t& MinHeight, int32_t& MaxWidth, int32_t& MaxHeight) override {
        MinWidth = MinHeight = MaxWidth = MaxHeight = 0;
    }
    void Paint() override {}

    // Flags, font descriptor and the disabled fade (used from TQuickCustomControl on).
    TQuickGlue glue_{*this, qfSolid};
};

class TQuickCustomControl : public TQuickWinControl {
public:
    explicit TQuickCustomControl(TComponent* Owner);
    ~TQuickCustomControl() override;

    TQuickControlCanvasEx* QuickCanvas() const { return static_cast<TQuickControlCanvasEx*>(Canvas()); }

    bool ShowDisabled() const { return glue_.ShowDisabled(); }
    void SetShowDisabled(bool Value);
    float FadePosition() const { return glue_.FadePosition(); }
    virtual void FadeStep();

    // Skipped when qfNoSelfPaint; else binds the canvas, calls Paint, unbinds.
    void PaintWindow(OsHDC Dc) override;
    void WndProc(TMessage& Message) override;
};

using TDropFilesEvent = std::function<void(TStrings* FileList, TPoint DropPoint)>;

class TExtraQuickCustomControl : public TQuickCustomControl {
public:
    explicit TExtraQuickCustomControl(TComponent* Owner) : TQuickCustomControl(Owner) {}

    TDropFilesEvent OnDropFiles() const { return onDropFiles_; }
    void SetOnDropFiles(TDropFilesEvent Value);
    int32_t FillAlpha = 256;

    void WndProc(TMessage& Message) override;

protected:
    void CreateHandle() override;

private:
    TDropFilesEvent onDropFiles_;
};
