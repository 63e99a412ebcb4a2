// TCustomQuickBtn: the toolkit's push, toggle and menu button. A windowless
// selector (value 0 up, 1 down) that draws a frame through the frame
// painter, a glyph from an image strip and a caption; animates its look on
// press and hover (the FX) on the shared animation timer; opens a popup
// menu at one of its sides; clicks on a left press or release, its
// accelerator key, or a touch.
//
// Threads: UI thread only. The FX step runs on the shared animation timer's
// frames (UI thread). Every event handler may free the button (a "Close"
// button frees its form): after each handler only the liveness token is
// read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/border_styles.h"
#include "controls/btn_frame_painter.h"
#include "controls/button_popup.h"
#include "controls/custom_selector.h"

class TDIBmp;
class TDIBmpList;
class TPopupMenu;

// Options (bit = declaration order).
enum TTransBtnOption : uint32_t {
    tbDirectClick = 1u << 0,      // click on press instead of on release
    tbNoRelease = 1u << 1,        // a press on a button already down is ignored
    tbNoLostFocus = 1u << 2,      // moving while pressed does not change Down
    tbShowPressed = 1u << 3,      // glyph and text shift while down
    tbShowDisabled = 1u << 4,     // the caption has the disabled look even while enabled
    tbOnOver = 1u << 5,           // repaint on hover; release does not clear Down
    tbHasDownGlyph = 1u << 6,     // the strip has a down image
    tbHasDisabledGlyph = 1u << 7, // ... a disabled image
    tbHasOnOverGlyph = 1u << 8,   // ... a hover image
    tbAutoOnOverGlyph = 1u << 9,  // stored only (to tbCanEdit)
    tbAutoDisabledGlyph = 1u << 10,
    tbSplitList = 1u << 11,
    tbGlyphFromValue = 1u << 12,
    tbNoText = 1u << 13,
    tbLeftPopupAlign = 1u << 14,
    tbTrashGlyph = 1u << 15,
    tbLightenCaption = 1u << 16,
    tbCanEdit = 1u << 17,
    tbAutoSize = 1u << 18,           // size the button to its glyph
    tbBorder = 1u << 19,             // a BorderStyleEx border inside the bounds
    tbFocusParent = 1u << 20,        // a press focuses the parent
    tbTransparent = 1u << 21,        // transparent whatever the style
    tbOwnPopupProp = 1u << 22,       // the popup is tinted from the button
    tbFlatCornersOnPopup = 1u << 23, // corners facing an open popup are square
    tbHiddenAnim = 1u << 24,         // animate even while hidden
    tbDownArrow = 1u << 25,          // popup arrow, press pulse
    tbHighlight = 1u << 26,          // highlighted caption while down or hovered
    tbTextFillWidth = 1u << 27,
    tbTextCenterUpper = 1u << 28,
    tbTextCenterGlyph = 1u << 29,
    tbTextMidEllipsis = 1u << 30,
    tbNoAutoMargins = 1u << 31, // caption and glyph use the whole bounds
};
using TTransBtnOptions = uint32_t;

enum TTransBtnOption2 : uint8_t { tbStayDown = 0x1, tbSorted = 0x2, tbNoTree = 0x4, tbKeepStateOnPopup = 0x8 };
using TTransBtnOptions2 = uint8_t;

// Where the caption lies relative to the glyph.
enum class TTextAlign : uint8_t {
    ttaTopLeft,
    ttaTop,
    ttaTopRight,
    ttaLeft,
    ttaCenter,
    ttaRight,
    ttaBottomLeft,
    ttaBottom,
    ttaBottomRight,
    ttaBitmapLeft,
    ttaBitmapRight,
    ttaBitmapTop,
};

enum class TFXType : uint8_t { FX_None, FX_Blend, FX_Color, FX_HRasterBlend };
enum class TFXWhen : uint8_t { FX_OnPress, FX_OnOver, FX_OnDemand };
enum class TFXBlink : uint8_t { FX_NoBlink, FX_BlinkOnPress, FX_BlinkOnOver };
// FX position units per millisecond, 1..12288.
using TFXSpeed = uint16_t;
constexpr int32_t kFXLit = 12288; // FX position of the fully lit look
constexpr uint8_t kNoAccelKey = 255;

using TBeforePopup = std::function<void(TObject* Sender, TPoint& P)>;
using TOnVectorDigiGetText = std::function<void(TObject* Sender, int32_t ThisValue, std::u16string& ThisText)>;

class TCustomQuickBtn : public TCustomSelector {
public:
    explicit TCustomQuickBtn(TComponent* Owner);
    ~TCustomQuickBtn() override;

    // --- Value ----------------------------------------------------------------
    bool Down() const { return down_; }
    virtual void SetDown(bool Value);
    // Value > 0 means down; a change with Notify also clicks.
    void SetValueEx(int32_t Value, bool Notify) override;
    bool StayDown() const { return options2_ & tbStayDown; }
    void SetStayDown(bool Value) { SetOptions2(Value ? options2_ | tbStayDown : options2_ & ~tbStayDown); }
    void SetEnabled(bool Value) override;

    // --- Options and look -------------------------------------------------------
    TTransBtnOptions Options() const { return options_; }
    void SetOptions(TTransBtnOptions Value);
    TTransBtnOptions2 Options2() const { return options2_; }
    void SetOptions2(TTransBtnOptions2 Value);
    TBtnFrameStyle Style() const { return style_; }
    void SetStyle(TBtnFrameStyle Value);
    TTextAlign TextAlign() const { return textAlign_; }
    void SetTextAlign(TTextAlign Value);
    int32_t Spacing() const { return spacing_; }
    void SetSpacing(int32_t Value);
    TColor ExtraColor() const { return extraColor_; }
    void SetExtraColor(TColor Value);
    TQuickBorderStyleEx BorderStyleEx() const { return borderStyleEx_; }
    void SetBorderStyleEx(TQuickBorderStyleEx Value);
    TQuickBorderStyle BorderStyle() const { return BorderStyleFromEx(borderStyleEx_); }
    // bsUnknown is ignored.
    void SetBorderStyle(TQuickBorderStyle Value);
    // Corners in the order top-left, top-right, bottom-right, bottom-left.
    TBtnCornerStyle Corner(int Index) const { return TBtnCornerStyle(corners_[Index & 3]); }
    void SetCorner(int Index, TBtnCornerStyle Value);
    TBtnCornerStyle AllCorners() const { return Corner(kCornerTL); }
    void SetAllCorners(TBtnCornerStyle Value);
    bool PreciseHitTest() const { return QuickFlags() & qfPreciseHitTest; }
    void SetPreciseHitTest(bool Value);
    bool HotMargins() const { return QuickFlags() & qfHotMargins; }
    void SetHotMargins(bool Value);
    uint8_t AccelKey() const { return accelKey_; }
    void SetAccelKey(uint8_t Value) { accelKey_ = Value; }
    bool Clickable = true;

    // --- FX -------------------------------------------------------------------
    TFXType FXType() const { return fxType_; }
    void SetFXType(TFXType Value);
    TFXWhen FXWhen = TFXWhen::FX_OnPress;
    TFXBlink FXBlink = TFXBlink::FX_NoBlink;
    TFXSpeed FXAttack() const { return fxAttack_; }
    void SetFXAttack(int32_t Value);
    TFXSpeed FXRelease() const { return fxRelease_; }
    void SetFXRelease(int32_t Value);
    int32_t FXPosition() const { return fxPosition_; }
    bool FXRising() const { return fxTarget_ != 0; }
    float PressPulse() const { return pulse_[0]; }
    float SecondPulse() const { return pulse_[1]; }
    // Start or retarget the FX (target 1 lit, 0 dark).
    void StartFX(uint8_t Target, bool Blink);
    // One animation frame; public for the timer's callback.
    void FXStep();
    void SetHighVisibility(THighVisibilityMode Value) override;
    // The mouse is over the enabled button.
    bool Over() const { return over_; }
    void UpdateOver(bool Inside);

    // --- Glyph ------------------------------------------------------------------
    // Created on first access; a strip shared from BmpList is referenced, a
    // source button's strip is copied at load.
    TDIBmp& Glyph();
    bool HasGlyph() const;
    // Copies Value into the owned strip.
    void SetGlyph(const TDIB* Value);
    TDIBmpList* BmpList() const { return bmpList_; }
    void SetBmpList(TDIBmpList* Value);
    TCustomQuickBtn* SourceButton() const { return sourceButton_; }
    void SetSourceButton(TCustomQuickBtn* Value);
    int32_t ILIndex() const { return ilIndex_; }
    void SetILIndex(int32_t Value);
    // The strip's image count; 1 without a strip.
    int32_t NumGlyphs() const;
    int32_t GlyphWidth() const { return glyphWidth_; }
    int32_t GlyphHeight() const { return glyphHeight_; }
    int32_t DownOffset() const { return downOffset_; }
    int32_t DisabledOffset() const { return disabledOffset_; }
    int32_t OverOffset() const { return overOffset_; }
    // Offsets, glyph size, auto-size and the bare-glyph shrink.
    void GlyphChanged();

    // --- Popup ------------------------------------------------------------------
    TPopupAlign PopupAlign = TPopupAlign::Popup_Right;
    TMouseButton PopupButton = TMouseButton::mbRight;
    TBeforePopup BeforePopup;
    TOnVectorDigiGetText OnGetText;
    // Flags bit 0: the menu is at least as wide as the button's frame.
    void ShowPopup(TPopupMenu* Menu, TPopupAlign Align, uint32_t Flags);

    // --- Painting and geometry ---------------------------------------------------
    TNotifyEvent OnPaint;
    // Replaces the caption drawing; Rect is the text rectangle.
    std::function<void(TObject* Sender, TDIB& Surface, const TRect& Rect)> OnPaintCaption;
    // The frame description the painter is given for a rectangle.
    TBtnFrameInfo FrameInfo(const TRect& R) const;
    // True when the client point takes the click (the precise rule included).
    bool HitTest(int32_t X, int32_t Y);
    const TBevelColors& BevelColors() const { return bevel_; }
    TRect GetClientRect() const override;
    void UpdateClientRect() override;

    void WndProc(TMessage& Message) override;
    void Loaded() override;

protected:
    void Paint() override;
    virtual void DrawGlyph(const TRect& Rect);
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void DoContextPopup(TPoint MousePos, bool& Handled) override;
    void ChangeScale(int32_t M, int32_t D) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    bool CanAnimate() const;
    bool IsVectorStyle() const { return style_ >= FS_VectorTransparent; }
    // The frame's lit amount as painting uses it.
    float Lit() const;
    void ApplyTransparency();
    // The display metrics of the canvas (BaseMetrics by default).
    const TDispMetrics* Metrics() const;
    TRect GlyphRect(const TRect& Content) const;
    void PaintCaption(TDIB& Surface, const TRect& Content, const TRect& GlyphR, float Lit);
    void PaintArrow(TDIB& Surface, TRect& Content, float Lit);
    // The enabled caption's colour (platform colour), highlight included.
    uint32_t CaptionColor();
    void HandleTouch(TMessage& Message);
    bool HandleDialogChar(TMessage& Message);
    bool IgnoredTouchPress(TShiftState Shift) const;

    // Fields in declaration order.
    int32_t spacing_ = 2;
    TColor extraColor_ = 0;
    std::unique_ptr<TDIBmp> ownGlyph_;
    TDIBmp* glyph_ = nullptr; // owned (ownGlyph_) or the list's strip
    int32_t glyphWidth_ = 0, glyphHeight_ = 0;
    TCustomQuickBtn* sourceButton_ = nullptr;
    TDIBmpList* bmpList_ = nullptr;
    int32_t ilIndex_ = 0;
    int32_t downOffset_ = 0, disabledOffset_ = 0, overOffset_ = 0;
    float pulse_[2] = {0, 0}; // press pulse, second pulse
    TFXSpeed fxAttack_ = 85, fxRelease_ = 64;
    int32_t fxPosition_ = 0;
    uint8_t fxTarget_ = 0;
    TFXType fxType_ = TFXType::FX_None;
    uint8_t corners_[4] = {BC_Square, BC_Square, BC_Square, BC_Square};
    TBtnFrameStyle style_ = FS_Bitmap;
    TTextAlign textAlign_ = TTextAlign::ttaCenter;
    TTransBtnOptions options_ = tbHasDownGlyph | tbAutoSize;
    TTransBtnOptions2 options2_ = tbStayDown;
    TQuickBorderStyleEx borderStyleEx_ = bsxDouble;
    uint8_t pressState_ = 2; // 2: no press tracked, else Down at the press
    bool down_ = false;
    uint8_t accelKey_ = kNoAccelKey;
    bool over_ = false;
    bool blinkPending_ = false;
    bool clientFixed_ = false;
    TRect fixedClient_;
    uint8_t downAtPopup_ = 0;
    TBevelColors bevel_;
    bool touchDown_ = false;
    bool directStep_ = false; // the step run by StartFX itself counts one frame
    int32_t glyphPPI_ = 96;   // the display resolution the glyph size was taken at
};
