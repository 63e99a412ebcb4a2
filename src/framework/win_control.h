// TWinControl: a control with a window of the platform. The window is made
// on demand (Handle), after its parent's; it can live inside a foreign
// window (ParentWindow) when it has no parent control. It holds the child
// controls (windowless and windowed, in z-order from the bottom), aligns
// them, keeps a tab order and handles the keyboard, and paints: its own
// content through the canvas, then its windowless children.
//
// Threads: UI thread only; the window procedure runs on it.
#pragma once

#include <vector>

#include "framework/control.h"
#include "platform/window.h"

struct TCreateParams {
    std::u16string Caption;
    uint32_t Style = 0, ExStyle = 0;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    OsHWND WndParent = nullptr;
    uint32_t ClassStyle = 0;
    bool ClassCursor = true; // the class shows the arrow unless the control sets cursors itself
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* Owner);
    ~TWinControl() override;
    bool IsWindowed() const override { return true; }

    // --- Window --------------------------------------------------------------
    OsHWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window (and its children's); it is made again on demand.
    void DestroyHandle();
    void RecreateWnd();
    // A foreign window to live in while the control has no parent control.
    OsHWND ParentWindow() const { return parentWindow_; }
    void SetParentWindow(OsHWND Value);
    // The control whose window this is, or null (windows of other modules or foreign).
    static TWinControl* FindControl(OsHWND Window);

    // --- Children --------------------------------------------------------------
    int32_t ControlCount() const { return int32_t(controls_.size()); }
    TControl* Controls(int32_t Index) const { return controls_[size_t(Index)]; }
    bool ContainsControl(const TControl* Control) const;
    // The topmost visible child under a client point that takes the mouse
    // (its CM_HITTEST answers non-zero); windowed children only when AllowWindowed.
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled = false, bool AllowWindowed = false) const;
    void InsertControl(TControl* Control);
    void RemoveControl(TControl* Control);
    void SetChildOrder(TControl* Control, int32_t Index);

    // --- Alignment ------------------------------------------------------------
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    bool AlignDisabled() const { return alignDisabled_ > 0; }
    void Realign();
    TMargins Padding{0, 0, 0, 0};

    // --- Focus and keys --------------------------------------------------------
    bool TabStop = false;
    int32_t TabOrder() const;
    void SetTabOrder(int32_t Value);
    // Windowed children in tab order.
    // The children in tab order, as tab navigation walks them.
    virtual std::vector<TWinControl*> TabList() const;
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // Focuses the next (or previous) tab stop after CurControl.
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit;

    // --- Painting -----------------------------------------------------------------
    void Invalidate() override;
    void Update() override;
    // Paints the window's own content into Dc (binds the canvas, calls Paint).
    virtual void PaintWindow(OsHDC Dc);
    // The colour children derive their look from.
    virtual TColor GetBackColor() const { return ColorToRGB(Color()); }

    bool Showing() const override;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    TPoint ClientOrigin() const override;
    TRect GetClientRect() const override;
    void SetEnabled(bool Value) override;
    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    // Sends Msg to every child control.
    void Broadcast(TMessage& Message);

protected:
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    virtual void CreateHandle();
    // Lays out the aligned and anchored children inside Rect.
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect) {}
    // Key handling: true when the key was consumed.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    // Paints the windowless children over Dc (their origin and clip set).
    void PaintControls(OsHDC Dc, TControl* First);
    void PaintHandler(TMessage& Message);
    void ChangeScale(int32_t M, int32_t D) override;
    void DoEnter();
    void DoExit();
    virtual void UpdateShowing();
    void SetZOrder(bool TopMost) override;
    // After SetChildOrder moved Control (before it is invalidated).
    virtual void ChildOrderChanged(TControl* Control) {}
    // After RemoveControl took Control out of the child list.
    virtual void ChildRemoved(TControl* Control) {}

    friend class TControl;
    friend class TCustomForm;
    friend class TApplication;
    void AlignControl(TControl* AControl);
    // Makes the existing window a child window of NewParent at our bounds.
    void AdoptInto(OsHWND NewParent);
    // Default window procedure of the window (the platform's).
    OsLRESULT CallDefault(TMessage& Message);

private:
    static OsLRESULT VELTO_CALL InitWndProc(OsHWND Window, uint32_t Msg, OsWPARAM WParam, OsLPARAM LParam);
    static OsLRESULT VELTO_CALL MainWndProc(OsHWND Window, uint32_t Msg, OsWPARAM WParam, OsLPARAM LParam);
    static const char16_t* WindowClassName();
    void WMSize(TMessage& Message);
    void WMMove(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);

    OsHWND handle_ = nullptr;
    OsHWND parentWindow_ = nullptr;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    int32_t alignDisabled_ = 0;
    bool alignPending_ = false;
    bool destroyingWnd_ = false; // DestroyWnd's own OsDestroyWindow is running
    bool settingBounds_ = false;
};

// The windowed control with a canvas of its own (TCustomControl): Paint
// draws through Canvas while the window paints.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* Owner) : TWinControl(Owner) {}
};
