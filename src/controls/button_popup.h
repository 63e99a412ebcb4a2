// How a button opens its popup menu. Buttons sit below the menus layer, so
// they open any menu through the framework's popup entry point; the menus
// layer fills in the hook at start-up so that its own popup menus also take
// the button's side, the minimum width and the tint. A null hook, or a
// menu the hook does not know, means a plain framework popup.
//
// Threads: UI thread only. The hook runs the menu modally and returns when
// it has closed.
#pragma once

#include <cstdint>

#include "framework/colors.h"
#include "framework/events.h"

class TPopupMenu;
class TComponent;

// The side of the button the menu opens at.
enum class TPopupAlign : uint8_t { Popup_Right, Popup_Bottom, Popup_Normal, Popup_Left, Popup_Top };

// What a button asks of the menu it opens.
struct TButtonPopupRequest {
    TComponent* Button = nullptr;                     // the menu's popup component
    TMouseButton TrackButton = TMouseButton::mbRight; // the button that chooses items
    TPopupAlign Align = TPopupAlign::Popup_Right;     //
    int32_t MinWidth = 0;                             // root window content width, 0 none
    bool Tint = false;                                // tint the menu windows from TintColor
    TColor TintColor = 0;                             // the button's colour (platform colour)
    bool TintDisabled = false;                        // with Tint: the disabled-looking fade
};

struct TButtonPopupHooks {
    // Shows Menu at the screen point with the request applied, modally, and
    // restores what it changed afterwards. False when Menu is not a menu of
    // the menus layer (the button then calls the framework's Popup).
    bool (*PopupForButton)(TPopupMenu* Menu, const TButtonPopupRequest& Request, int32_t X, int32_t Y) = nullptr;
};
extern TButtonPopupHooks ButtonPopupHooks;
