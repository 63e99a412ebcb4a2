// TControl: the framework's windowless control. Bounds in its parent's
// client coordinates, visibility and enabling, alignment and anchors, colour
// and font with parent inheritance, a replaceable canvas, an opacity
// (PaintAlpha), the geometry queries the toolkit's paint list asks, mouse
// events and the control notifications (CM_*).
//
// Threads: UI thread only. Property setters store only on change, then
// invalidate or notify.
#pragma once

#include <memory>
#include <string>

#include "framework/canvas.h"
#include "framework/colors.h"
#include "framework/component.h"
#include "framework/events.h"
#include "framework/font.h"
#include "framework/gestures.h"
#include "framework/messages.h"
#include "platform/region.h"

class TWinControl;
class TPopupMenu;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAnchorFlag : uint32_t { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
using TAnchors = uint32_t;

// Control styles (a set).
enum TControlStyleFlag : uint32_t {
    csAcceptsControls = 0x1,
    csCaptureMouse = 0x2,
    csClickEvents = 0x8,
    csFramed = 0x10,
    csSetCaption = 0x20,
    csOpaque = 0x40,
    csDoubleClicks = 0x80,
    csReplicatable = 0x400,
    csNoStdEvents = 0x800,
    csParentBackground = 0x10000,
    csTouch = 0x100000,            // takes raw touch input itself
    csQuickTransparent = 0x200000, // transparent to the toolkit's paint list
    csQuickControl = 0x400000,     // a toolkit control while it lives: its paint flags are read without a cast
};
// Control state (a set).
enum TControlStateFlag : uint32_t {
    csLButtonDown = 0x1,
    csClicked = 0x2,
    csFocusing = 0x8,
    csCreating = 0x10,
    csPaintCopy = 0x20,
    csCustomPaint = 0x40,
    csDestroyingHandle = 0x80,
    csAligning = 0x100,
};

// Cursor numbers of the screen's cursor table (Screen.Cursors).
using TCursor = int32_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
                  crSizeNWSE = -8, crSizeWE = -9, crHourGlass = -11, crNo = -18, crSizeAll = -22, crHandPoint = -21;

// Size limits of a control; 0 means no limit.
struct TSizeConstraints {
    int32_t MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

struct TMargins {
    int32_t Left = 3, Top = 3, Right = 3, Bottom = 3;
    friend bool operator==(const TMargins&, const TMargins&) = default;
};

class TControl : public TComponent {
public:
    // False once the control is destroyed: a caller that runs an event
    // handler which may free the control keeps this and checks it after.
    std::shared_ptr<const bool> AliveFlag() const { return alive_; }
    explicit TControl(TComponent* Owner);
    ~TControl() override;

    // --- Parent and geometry ---------------------------------------------
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* Value);
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t V) { SetBounds(V, top_, width_, height_); }
    void SetTop(int32_t V) { SetBounds(left_, V, width_, height_); }
    void SetWidth(int32_t V) { SetBounds(left_, top_, V, height_); }
    void SetHeight(int32_t V) { SetBounds(left_, top_, width_, V); }
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    // Client area in the control's coordinates (0, 0, width, height by default).
    virtual TRect GetClientRect() const;
    TRect ClientRect() const { return GetClientRect(); }
    int32_t ClientWidth() const { return GetClientRect().Width(); }
    int32_t ClientHeight() const { return GetClientRect().Height(); }
    void SetClientSize(int32_t W, int32_t H);
    // Screen position of the client (0, 0); (left, top) without a parent window.
    virtual TPoint ClientOrigin() const;
    TPoint ClientToScreen(TPoint P) const;
    TPoint ScreenToClient(TPoint P) const;
    // Point in this control's client coordinates to Ancestor's (the parent by default).
    TPoint ClientToParent(TPoint P, TWinControl* Ancestor = nullptr) const;

    TAlign Align() const { return align_; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors Value);
    TMargins Margins;
    bool AlignWithMargins = false;

    // --- State -------------------------------------------------------------
    bool Visible() const { return visible_; }
    void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent showing (windowed: and its window shown).
    virtual bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool Value);
    uint32_t ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    uint32_t ControlState = 0;
    virtual bool IsWindowed() const { return false; }

    // --- Look ----------------------------------------------------------------
    TColor Color() const { return color_; }
    void SetColor(TColor Value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool Value);
    TFont& Font() { return *font_; }
    void SetFont(const TFont& Value) { font_->Assign(&Value); }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool Value);
    const std::u16string& Text() const { return text_; }
    void SetText(const std::u16string& Value);
    const std::u16string& Caption() const { return text_; }
    void SetCaption(const std::u16string& Value) { SetText(Value); }
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor Value);
    std::u16string Hint;
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool Value);
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* Value);

    // Opacity in 1/256 steps: 256 opaque, 0 not drawn.
    int32_t PaintAlpha() const { return paintAlpha_; }
    virtual void SetPaintAlpha(int32_t Value);
    // The part of the control (own coordinates) it covers completely: the
    // whole control when opaque-styled and PaintAlpha >= 256, else empty.
    virtual TRect GetRect_Opacity() const;
    // Where the control may paint, possibly beyond its bounds.
    virtual TRect GetRect_Outside() const;
    // A new region from GetRect_Outside; the caller deletes it.
    virtual OsHRGN GetRgn_BaseClip() const;

    // The control's canvas (replaceable: the toolkit installs its own).
    TCanvas* Canvas() const { return canvas_.get(); }
    std::unique_ptr<TCanvas> SetCanvas(std::unique_ptr<TCanvas> Value);

    // --- Painting ----------------------------------------------------------------
    // Invalidates the control's area in its parent's window.
    virtual void Invalidate();
    virtual void Update();
    void Repaint();
    // Draws the control; the canvas is bound to the paint context.
    virtual void Paint() {}
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }
    // Moves the control to the top (or bottom) of its parent's z-order.
    virtual void SetZOrder(bool TopMost);
    TSizeConstraints Constraints;

    // --- Messages ----------------------------------------------------------------
    OsLRESULT Perform(uint32_t Msg, OsWPARAM WParam = 0, OsLPARAM LParam = 0);
    virtual void WndProc(TMessage& Message);
    // The handling of messages nobody answered.
    virtual void DefaultHandler(TMessage& Message);

    // --- Events -------------------------------------------------------------------
    TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TContextPopupEvent OnContextPopup;
    TGestureEvent OnGesture;
    // Gestures the control takes (asked when a gesture starts over it).
    TTouchManager& Touch() { return touch_; }
    // Runs OnGesture; true when handled.
    virtual bool DoGesture(const TGestureEventInfo& EventInfo);

    virtual void Click();
    virtual void DblClick();
    // Scales position, size and font by M / D.
    void ScaleBy(int32_t M, int32_t D);
    void Loaded() override;

    // The control under the mouse tracking of the application (mouse enter/leave).
    static TShiftState KeysToShiftState(uint32_t Keys);
    static TShiftState KeyboardShiftState();

protected:
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // True when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);
    virtual void ChangeScale(int32_t M, int32_t D);
    virtual void Resize();
    // Asks the parent to align its children again.
    virtual void RequestAlign();
    // Lets a control adjust its size limits before they apply (the toolkit's
    // windowed controls drop them).
    virtual void ConstrainedResize(int32_t& MinWidth, int32_t& MinHeight, int32_t& MaxWidth, int32_t& MaxHeight) {}
    // Width and height limited by Constraints and ConstrainedResize.
    void ApplyConstraints(int32_t& AWidth, int32_t& AHeight);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Invalidates Rect (client coordinates) of the control in its parent's window.
    void InvalidateRect(const TRect& Rect);
    virtual void VisibleChanging() {}
    void UpdateBoundsRect(const TRect& R);

    friend class TWinControl;
    friend class TApplication;
    TWinControl* parent_ = nullptr;
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    // Distances of the anchored edges, kept for anchor alignment.
    int32_t anchorRight_ = 0, anchorBottom_ = 0;
    bool anchorsValid_ = false;

    // Shared with handlers that must learn whether the control survived an event.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

private:
    void HandleMouseMessage(TMessage& Message);
    void FontChanged(TObject*);

    TAlign align_ = TAlign::alNone;
    TAnchors anchors_ = akLeft | akTop;
    bool visible_ = true, enabled_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = false, parentFont_ = true;
    std::unique_ptr<TFont> font_;
    std::u16string text_;
    TCursor cursor_ = crDefault;
    bool showHint_ = false, parentShowHint_ = true;
    TPopupMenu* popupMenu_ = nullptr;
    int32_t paintAlpha_ = 256;
    std::unique_ptr<TCanvas> canvas_;
    int32_t scaleM_ = 1;
    TTouchManager touch_;
};

// The windowless control class the toolkit derives from (TGraphicControl):
// a control whose Paint draws through its canvas onto its parent's window.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* Owner);
};

// The control holding the mouse capture (windowless controls hold it
// through their parent's window); null when none. Setting null releases.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// Called by every control's destructor (any class, not only the layers'
// own), so that a layer above that remembers controls can forget one.
// Set once at start or on first use; UI thread.
extern void (*ControlDestroyedHook)(TControl* Control);
