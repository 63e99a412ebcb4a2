// TQuickPopupMenu: the toolkit's popup menu. It keeps the platform's item
// tree and popup entry point but never makes a native menu: it opens its
// own layered windows (TQuickPopupMenuWindow) and runs its own modal
// message loop until the menu closes. A chosen item's click runs after the
// loop has ended.
//
// Only one toolkit popup menu is open at a time, process-wide.
//
// Threads: UI thread only. While open, the menu's thread hooks (window
// procedure and mouse) are installed for that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/button_popup.h"
#include "framework/menu.h"
#include "platform/hook.h"
#include "platform/message.h"

class TQuickPopupMenuWindow;
class TQuickTimer;

enum TQuickPopupOption : uint16_t {
    poHideGutter = 1 << 0,
    poHideSubArrows = 1 << 1,
    poMultiAlphaBlend = 1 << 2,
    poSingleColumn = 1 << 3,
    poScrollOnMouseWheel = 1 << 4,
    poClickAnyOutside = 1 << 5,
    poEatClicks = 1 << 6,
};
using TQuickPopupOptions = uint16_t;

// TPopupAlign (the side of the popup component a menu opens at) is the
// buttons' own, from controls/button_popup.h.

// The hover timer's intervals: an item with children opens its sub-menu
// after the first, a plain item closes the windows above after the second.
constexpr int32_t kHoverOpenMs = 300;
constexpr int32_t kHoverCloseMs = 300 * 3 / 2;

// Host navigation codes (the plug-in's popup navigation message).
enum : int32_t {
    MENU_NAV_ENTER = 10,
    MENU_NAV_ESCAPE = 11,
    MENU_NAV_UP = 13,
    MENU_NAV_DOWN = 14,
};

class TQuickPopupMenu : public TPopupMenu {
public:
    explicit TQuickPopupMenu(TComponent* Owner);
    ~TQuickPopupMenu() override;

    TQuickPopupOptions Options() const { return options_; }
    // Recomputes the window opacities.
    void SetOptions(TQuickPopupOptions Value);
    std::function<void(TObject*Sender, TQuickPopupMenuWindow*Window)> OnOpenWindow, OnCloseWindow;
    // The highlighted item changed (null when the menu closes).
    std::function<void(TObject* Sender, TMenuItem* Item)> OnSelectItem;
    TNotifyEvent OnCloseMenu;
    TPopupAlign PopupAlign = TPopupAlign::Popup_Normal;
    // The root window's minimum column width (0 none).
    int32_t MinColumnWidth = 0;

    // PopupAt (X, Y, no item, the component set before).
    void Popup(int32_t X, int32_t Y) override;
    // Shows Item's children (or the menu's items) at a screen point and runs
    // the menu's loop until it closes.
    void PopupAt(int32_t X, int32_t Y, TMenuItem* Item, TComponent* Component);
    // Closes Window and every window opened from it (null: all).
    void CloseWindow(TQuickPopupMenuWindow* Window);
    // A navigation command from the host: 1 for a recognised code, else 0.
    int32_t HostCommand(int32_t Code, intptr_t Value);

    // --- State (the windows use these; tests read them) ------------------------
    int32_t WindowCount() const { return int32_t(windows_.size()); }
    TQuickPopupMenuWindow* Window(int32_t Index) const { return windows_[size_t(Index)]; }
    TQuickPopupMenuWindow* TopWindow() const { return windows_.empty() ? nullptr : windows_.back(); }
    TQuickPopupMenuWindow* HoveredWindow() const { return hovered_; }
    void SetHoveredWindow(TQuickPopupMenuWindow* Window);
    bool LoopRunning() const { return loopRunning_; }
    TQuickTimer* HoverTimer() const { return hoverTimer_.get(); }
    TMenuItem* HoverTarget() const { return hoverTarget_; }
    bool IgnoringNextUp() const { return ignoreUp_; }
    // Stack opacity from the top down (the menu transparency mode and poMultiAlphaBlend).
    void RecomputeStackOpacity();
    void CloseWindowsAbove(TQuickPopupMenuWindow* Window);
    void OpenSubMenu(TQuickPopupMenuWindow* Window, int32_t Index);
    // Runs (or opens) the item; Shift carries the button marker and ssDouble.
    void Choose(TQuickPopupMenuWindow* Window, int32_t Index, bool ByKeyboard, TShiftState Shift);
    void SelectItem(TMenuItem* Item) {
        if (OnSelectItem) OnSelectItem(this, Item);
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The loop and its input handling (menu_loop.cpp).
    void RunLoop();
    void InstallHooks();
    void RemoveHooks();
    // A key-down in the menu (also the host's navigation); System for a system key.
    void KeyDown(uint32_t Key, bool System);
    void MoveHighlight(TQuickPopupMenuWindow* W, int32_t Steps);
    void MoveColumn(TQuickPopupMenuWindow* W, int32_t Direction);
    void AcceleratorSearch(TQuickPopupMenuWindow* W, char16_t Key);
    void MouseMessage(const OsMsg& Msg);
    void WheelMessage(const OsMsg& Msg);
    // Passes the click that closed the menu on to the window under the pointer.
    void PassClickOn(const OsMsg& Msg);
    TQuickPopupMenuWindow* WindowAt(TPoint Screen) const;
    static OsLRESULT VELTO_CALL WndHookProc(int32_t Code, OsWPARAM WParam, OsLPARAM LParam);
    static OsLRESULT VELTO_CALL MouseHookProc(int32_t Code, OsWPARAM WParam, OsLPARAM LParam);

    TQuickPopupMenuWindow* OpenWindow(TMenuItem* List, int32_t X, int32_t Y, int32_t Level, int32_t Alignment,
                                      TQuickPopupMenuWindow* Below, int32_t ParentIndex);
    void EndMenu();
    void UpdateHoverTimer(TMenuItem* Item, bool Open);
    void HoverExpired();

    TQuickPopupOptions options_ = poMultiAlphaBlend | poScrollOnMouseWheel;
    std::vector<TQuickPopupMenuWindow*> windows_;
    TQuickPopupMenuWindow* hovered_ = nullptr;
    std::unique_ptr<TQuickTimer> hoverTimer_;
    TMenuItem* hoverTarget_ = nullptr;
    TMenuItem* rootList_ = nullptr;
    TPoint openPos_{}, lastMouse_{-1, -1};
    OsHWND activeWindow_ = nullptr;
    bool ignoreUp_ = false, loopRunning_ = false;
    int32_t pressed_ = 0; // 0 none, 1 left, 2 right
    bool pressedInside_ = false;
    TPoint pendingDrag_{-1, -1};
    bool dragPending_ = false;
    OsHHOOK wndHook_ = nullptr, mouseHook_ = nullptr;
};

// --- The process-wide open menu ------------------------------------------------
bool IsMenuOpen();
TQuickPopupMenu* OpenQuickMenu();
void CloseOpenMenu();
// Closes the open menu only when it has poClickAnyOutside; true when it did.
bool CloseIfClickAnyOutside();
// True when Window is (inside) a window of the open menu.
bool IsQuickMenuWindow(OsHWND Window);
// HostCommand of the open menu; 0 when none is open.
int32_t OpenMenuHostCommand(int32_t Code, intptr_t Value);

// Start-up: the shared look, the lower layers' menu hooks and the platform
// popup procedure. Unload: their reverse.
void InitQuickMenus();
void FinalizeQuickMenus();
