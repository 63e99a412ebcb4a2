// TCustomWPForm: the base of every toolkit form. Its window-system frame is
// replaced by an inset border of its own (resize zones, minimum and maximum
// client size, size steps, collapse to a caption); it snaps to other toolkit
// forms and to the edges of its parent or monitor while moving or sizing,
// keeps itself reachable, and paints as a paint root of the toolkit.
//
// Threads: UI thread only.
#pragma once

#include "controls/quick_flags.h"
#include "forms/wp_options.h"
#include "framework/form.h"
#include "platform/touch.h"

// Non-client hit-test codes of the resize zones (the window system's HT* numbers).
enum : int32_t {
    HT_LEFT = 10,
    HT_RIGHT = 11,
    HT_TOP = 12,
    HT_TOPLEFT = 13,
    HT_TOPRIGHT = 14,
    HT_BOTTOM = 15,
    HT_BOTTOMLEFT = 16,
    HT_BOTTOMRIGHT = 17,
};

// The window system's sizing and moving notifications (lParam: the proposed
// window rectangle in screen or parent coordinates, changed in place;
// wParam: the dragged edge, 1 left .. 8 bottom-right), and the form's
// message that releases a parent frozen while a child form sized.
enum : uint32_t {
    WM_SIZING_ = 0x0214,
    WM_MOVING_ = 0x0216,
    WM_WP_UNLOCKPARENT = 0x056C,
};

class TCustomWPForm : public TForm {
public:
    explicit TCustomWPForm(TComponent* Owner);
    ~TCustomWPForm() override;

    TWPControlOptions Options = wpPlainBackground | wpMovable;

    TQuickFlags QuickFlags() const;
    // Stored in the canvas, then UpdateWindowStyle.
    void SetQuickFlags(TQuickFlags Value);
    // Transparent extended style unless qfSolid; clip children unless a paint root.
    virtual void UpdateWindowStyle();

    // --- Border ----------------------------------------------------------------
    const TRect& WindowBorder() const { return windowBorder_; }
    // Keeps the client area's size and centre (or, maximised, the maximised position).
    virtual void SetWindowBorder(const TRect& Value);
    bool BorderActive() const { return borderActive_; }
    virtual void SetBorderActive(bool On);
    // The insets in force: WindowBorder while the border is active, else none.
    const TRect& NCBorder() const { return ncBorder_; }

    // --- Sizes -------------------------------------------------------------------
    // Client sizes: left/top minimum, right/bottom maximum width/height.
    const TRect& MinMax() const { return minMax_; }
    // Also stores the minimum as CaptionSize and limits the maximum to ScalePx (8192).
    void SetMinMax(const TRect& Value);
    void DirectMinMax(const TRect& Value) { minMax_ = Value; }
    TPoint SizingSnap{1, 1};
    TPoint CaptionSize{0, 0};
    // The screen snapping of the platform form: distance and switch.
    int32_t SnapBuffer = 8;
    bool ScreenSnap = true;
    bool MinMaxFixed() const { return minMax_.Left == minMax_.Right && minMax_.Top == minMax_.Bottom; }

    // Window bounds from a client rectangle; 2147483647 for X or Y keeps that coordinate.
    void SetClientBounds(int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight);
    TRect ClientScreenRect() const;

    bool Captionized() const;
    void SetCaptionized(bool Value, bool RightAnchored = false);
    bool Maximized() const { return WindowState() == TWindowState::wsMaximized; }
    void SetMaximized(bool Value);

    // The non-client hit test for a point in client coordinates.
    int32_t HitTestNC(TPoint Client) const;
    // Applies the sizing rules to the proposed window rectangle Rect (Edge 0: a move).
    void Sizing(uint32_t Edge, TRect& Rect);
    // The packed best touch proximity: the border strips of a resizable form, its client area
    // when it is a solid touch target, and its windowless touch-target children.
    OsLRESULT TouchHitTest(const OsTouchHitTestingInput& Input) const;
    // Whether the form keeps itself reachable on screen (the plug-in form does not).
    virtual bool KeepsReachable() const { return true; }
    // Limits a proposed window position so that the form stays reachable.
    void KeepReachable(int32_t& X, int32_t& Y, int32_t AWidth, int32_t AHeight) const;

    void WndProc(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateHandle() override;
    void ChangeScale(int32_t M, int32_t D) override;
    // Fills the surface with Color (TPluginSupportForm; the base paints nothing).
    void Paint() override {}
    void PositionChanging(OsWindowPos& Pos);

private:
    TRect windowBorder_{}, ncBorder_{};
    bool borderActive_ = true;
    TRect minMax_{0, 0, 8192, 8192};
    TPoint remembered_{0, 0};
    bool frozeParent_ = false;
};

// The last toolkit form that became active and visible; null once it is deactivated or destroyed.
TCustomWPForm* LastActiveWPForm();
// The union of the work areas of all monitors (as they were at unit start,
// once that ran).
TRect WorkAreaUnion();
// Unit start (library load): the application's modal popup mode becomes
// automatic and the work-area union is taken. UI thread.
void InitWPFormsUnit();
// Bit 0: top-level forms keep reachable, bit 1: child forms (3 at start).
extern uint32_t WPReachFlags;
// While set, neither position changes nor panel resizes snap.
extern bool WPSuspendSnapping;
