// TQuickPopupMenuWindow: one open level of a toolkit popup menu. A
// borderless, never-activated, translucent top-level window that lays out
// one item list in columns, paints it with the toolkit's raster operations,
// animates highlights, opening, opacity and the confirm flash, scrolls
// horizontally when its columns do not fit, and tells the menu which item
// lies under a point.
//
// Threads: UI thread only; the animation step runs on it (shared timer).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/quick_scroller.h"
#include "forms/glass_form.h"
#include "menus/quick_menu_prop.h"

class TDIB;
class TMenuItem;
class TQuickPopupMenu;

// One item of the shown list, in content coordinates.
struct TMenuItemRecord {
    int32_t Left, Top, Right, Bottom;
    int32_t Column;
    float Bounce; // the sub-menu arrow's spring, 1 when its sub-menu opens
    float Hover;  // the highlight's slide, 0 .. 1.75 x MenuScale
    uint16_t Flags;
    uint8_t Selectable;    // visible, enabled, not a separator
    uint8_t SeparatorKind; // 0 normal, 1 plain line, 2 titled
};
static_assert(sizeof(TMenuItemRecord) == 32, "item records are 32 bytes");

struct TMenuColumn {
    int32_t FirstItem, Width, Gap;
};

// The confirm flash's length in ms (negative: no flash).
constexpr int32_t kMenuFlashTime = 1152;

class TQuickPopupMenuWindow : public TBaseGlassForm {
public:
    TQuickPopupMenuWindow(TQuickPopupMenu* Menu, TMenuItem* List, int32_t Level);
    ~TQuickPopupMenuWindow() override;

    TQuickPopupMenu* Menu() const { return menu_; }
    TMenuItem* List() const { return list_; }
    int32_t Level() const { return level_; }
    TQuickMenuProp& Look() { return look_; }

    // --- Layout ----------------------------------------------------------------
    // Lays the list out and places the window; Alignment 0 left edge at X,
    // 1 right edge at X, 2 centred.
    void LayoutAt(int32_t X, int32_t Y, int32_t Alignment);
    int32_t ItemCount() const { return int32_t(items_.size()); }
    TMenuItem* Item(int32_t Index) const;
    int32_t IndexOf(const TMenuItem* Item) const;
    const TMenuItemRecord& Record(int32_t Index) const { return items_[size_t(Index)]; }
    int32_t ColumnCount() const { return int32_t(columns_.size()); }
    const TMenuColumn& Column(int32_t Index) const { return columns_[size_t(Index)]; }
    bool CheckGutterShown() const { return checkGutter_; }
    bool ArrowGutterShown() const { return arrowGutter_; }
    // The item under a client point, -1 for none.
    int32_t ItemAt(int32_t X, int32_t Y) const;
    int32_t ColumnAt(int32_t X) const;
    // A column's left edge in content coordinates.
    int32_t ColumnLeft(int32_t Column) const;
    // The item's rectangle on the screen (scroll offset applied).
    TRect ItemScreenRect(int32_t Index) const;

    // --- Scrolling: a number bar at the bottom drives the offset ----------------
    bool ScrollBarShown() const { return scrollShown_; }
    int32_t ScrollRange() const { return scrollRange_; }
    int32_t ScrollLineSize() const { return lineSize_; }
    int32_t ScrollBarHeight() const { return barHeight_; }
    int32_t ScrollOffset() const { return scrollOffset_; }
    // Clamped to 0..range; closes the windows above and moves the pixels.
    void SetScrollOffset(int32_t Value);
    TNumBar* ScrollBar() const { return scrollBar_; }
    // A wheel turn: the bar moves by lines (smoothly when it may).
    void WheelScroll(int32_t Delta);
    // The knob width for a track width.
    static int32_t KnobWidth(int32_t TrackWidth) { return TrackWidth < 504 ? TrackWidth / 4 + 2 : 128; }

    // --- Highlight ---------------------------------------------------------------
    int32_t HighlightIndex() const { return highlight_; }
    TMenuItem* Highlighted() const { return Item(highlight_); }
    void SetHighlight(int32_t Index, bool Scroll, bool MakeHovered);
    TMenuItem* OpenItem = nullptr;
    // Starts the item's light at full and springs its arrow (its sub-menu opens).
    void LightItem(int32_t Index);
    void InvalidateItem(int32_t Index);
    void RefreshSelectable(int32_t Index);
    // A highlight that fades in again (a kept-open choice).
    void RestartHover(int32_t Index);

    // --- Pictures and flash --------------------------------------------------------
    // The item painted on BackColor, and its screen position.
    std::unique_ptr<TDIB> TakeItemPicture(int32_t Index, TPoint* ScreenPos);
    // The confirm flash; false when it cannot run (the window then closes as usual).
    bool Flash(int32_t Index);
    bool Flashing() const { return flashPicture_ != nullptr; }
    // Leaves the menu: closing the menu no longer releases it.
    void Detach() { menu_ = nullptr; }

    // --- Animation -------------------------------------------------------------
    // Target opacity 0..255, reached by the animation step.
    void SetOpacityTarget(int32_t Target);
    int32_t OpacityTarget() const { return opacityTarget_; }
    float CurrentOpacity() const { return opacityCurrent_; }
    bool StartAnim();
    bool AnimRegistered() const { return animRegistered_; }
    float Pop() const { return pop_; }
    // One frame of n display frames (the shared timer's frames elapsed).
    void MenuAnimStep(int32_t Frames);

    void WndProc(TMessage& Message) override;
    // A horizontal pan scrolls the columns with the finger.
    bool DoGesture(const TGestureEventInfo& EventInfo) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;

private:
    static void VELTO_CALL StepProc(void* Self);
    void MeasureItem(int32_t Index, int32_t& W, int32_t& H);
    void PaintItem(TDIB& D, int32_t Index, const TRect& R);
    TRect ContentArea() const;
    TRect ItemClientRect(int32_t Index) const;
    void Animate(int32_t Index);
    float HoverTarget() const { return 1.75f * look_.MenuScale; }

    TQuickPopupMenu* menu_;
    TMenuItem* list_;
    int32_t level_;
    TQuickMenuProp look_;
    std::vector<TMenuItemRecord> items_;
    std::vector<TMenuColumn> columns_;
    std::vector<int32_t> animated_;
    bool checkGutter_ = true, arrowGutter_ = true;
    int32_t highlight_ = -1;
    bool scrollShown_ = false;
    TNumBar* scrollBar_ = nullptr; // owned as a child control
    bool barChanging_ = false;
    int32_t scrollOffset_ = 0, scrollRange_ = 0, lineSize_ = 50, barHeight_ = 17;
    int32_t panStart_ = 0;
    double f750_, f300_, f200_;
    float pop_ = 0;
    float opacityCurrent_ = 255;
    int32_t opacityTarget_ = 255;
    bool animRegistered_ = false;
    std::unique_ptr<TDIB> flashPicture_;
    TRect flashRect_{};
    double flashStart_ = 0;
    int32_t flashFrames_ = 0;
};

// Module unload: windows still fading out after a choice are freed.
void FreeFlashingMenuWindows();

// The per-frame opacity factor of the last target set, shared by every menu window.
double MenuOpacityFactor();
