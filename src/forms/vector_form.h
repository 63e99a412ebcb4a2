// TVectorForm: the toolkit's frameless form. The whole window is client
// area painted by the toolkit: a thin border that lights up while the form
// is active or being sized, a short glow after showing, moving and sizing
// by dragging inside the window, and the compositor's glass when the
// desktop offers it.
//
// Threads: UI thread only; the animation step runs on it (shared timer).
#pragma once

#include "forms/unpainted_form.h"
#include "framework/gestures.h"

enum class TVectorFormStyle { fsSober, fsFlat };

// The glass flags of plain vector forms: bit 0 docked (parented) forms,
// bit 1 floating ones. Glass forms ignore them. Off at start: the frame is
// ours unless an application asks for the compositor's.
extern uint32_t VectorFormGlassFlags;

// DragZone's flag on the bottom-right corner: the grip.
constexpr int32_t kDragZoneGrip = 0x100;

class TVectorForm : public TUnpaintedWPForm {
public:
    explicit TVectorForm(TComponent* Owner);
    ~TVectorForm() override;

    TVectorFormStyle Style() const { return style_; }
    void SetStyle(TVectorFormStyle Value);
    // Fired whenever the look changes with the active state, after the
    // children were told the new background colour.
    TNotifyEvent OnFocusFX;
    // Runs last in Paint, on the form's surface.
    TNotifyEvent OnPaint;

    // --- Look ------------------------------------------------------------------
    // Color lighter by round((1 - active) x shading) on each channel.
    TColor GetBackColor() const override;
    int32_t ShadingAmount = 4;
    // Hue of Color, saturation 0.7 (0.8), lightness at least 0.9 (0.8).
    uint32_t FocusColor() const;
    uint32_t AppearColor() const;
    bool LitFlag() const { return lit_; }
    float LitValue() const { return litValue_; }
    float ActiveValue() const { return activeValue_; }
    float AppearValue() const { return appearValue_; }
    // Starts the glow that runs after showing (appear value 0).
    void RestartAppear();
    // The alpha of the background: 256, or 250 - 8 x (1 - active) with the glass frame extended.
    int32_t GlassAlpha() const;

    // Caption control margins (left, top): [0] normal, [1] maximised.
    TPoint CaptionMargins[2]{};
    TControl* CaptionControl = nullptr;

    // --- Border and glass --------------------------------------------------------
    // Keeps the client area where it is on the screen.
    void SetWindowBorder(const TRect& Value) override;
    void SetBorderActive(bool On) override;
    void UpdateGlass(bool Force);
    bool GlassExtended() const { return glassState_ & 1; }
    void SetMaximizedAnimated(bool Value);

    // --- Dragging --------------------------------------------------------------
    // The zone under a window point: 0 none, 1..8 the sizing edges (1 left,
    // 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left,
    // 8 bottom-right, with kDragZoneGrip on the grip); -2 where a press does
    // not move the form (wpNoMoveFromClient).
    int32_t DragZone(int32_t X, int32_t Y) const;
    // -2 idle, -1 moving, 0 pressed, 1..8 sizing.
    int32_t DragState() const { return dragState_; }
    int32_t LastSizingEdge() const { return lastEdge_; }
    void StartDrag(int32_t Zone, TShiftState Shift, TPoint Screen);
    void ContinueDrag(TPoint Screen, TShiftState Shift);
    void EndDrag();

    // One animation frame (exposed for tests; the shared timer calls it).
    void AnimStep();
    bool AnimRegistered() const { return stepping_; }

    void WndProc(TMessage& Message) override;
    bool DoGesture(const TGestureEventInfo& EventInfo) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateHandle() override;
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // Glass forms take the compositor's frame without the glass flags.
    virtual bool IsGlassForm() const { return false; }
    // The whole window is glass (the menu window).
    bool SheetOfGlass = false;
    void RegisterStep();
    void StopStep();
    void SetLit(bool On);
    // The border strips that change when only the lit or appear value moves.
    void InvalidateBorder();
    void ActiveTargetChanged(bool Active);
    // Paints the background, glow and border into Surface (steps 1 to 5).
    void PaintFrame();

private:
    static void VELTO_CALL StepProc(void* Self);
    int32_t ZoneCursor(int32_t Zone) const;
    bool Resizable() const;
    TVectorFormStyle style_ = TVectorFormStyle::fsSober;
    bool lit_ = false, activeTarget_ = false, stepping_ = false;
    float litValue_ = 0, activeValue_ = 0, appearValue_ = 1;
    int32_t dragState_ = -2, lastEdge_ = 0;
    TPoint pressOffset_{}, pressPoint_{};
    uint32_t glassState_ = 0;
};
