#include "menus/button_menus.h"

#include "controls/button_popup.h"
#include "menus/menu_window.h"
#include "menus/quick_menu_prop.h"
#include "menus/quick_popup_menu.h"

namespace {

bool PopupForButton(TPopupMenu* Menu, const TButtonPopupRequest& Request, int32_t X, int32_t Y) {
    auto* menu = dynamic_cast<TQuickPopupMenu*>(Menu);
    if (!menu) return false;
    // What the request changes is the menu's only while it is open.
    const TPopupAlign align = menu->PopupAlign;
    const int32_t minWidth = menu->MinColumnWidth;
    auto onOpen = menu->OnOpenWindow;
    menu->PopupAlign = Request.Align;
    if (Request.MinWidth > menu->MinColumnWidth) menu->MinColumnWidth = Request.MinWidth;
    if (Request.Tint) {
        // The root window's look only: each window copies its own.
        const uint32_t base = uint32_t(Request.TintColor), disabled = Request.TintDisabled;
        menu->OnOpenWindow = [onOpen, base, disabled](TObject* Sender, TQuickPopupMenuWindow* Window) {
            if (Window && Window->Level() == 0) {
                TQuickMenuProp& look = Window->Look();
                look.Tint(base, look.HighlightColor);
                if (disabled) look.Fade(160);
            }
            if (onOpen) onOpen(Sender, Window);
        };
    }
    struct Restore {
        TQuickPopupMenu* menu;
        TPopupAlign align;
        int32_t minWidth;
        decltype(menu->OnOpenWindow) onOpen;
        ~Restore() {
            menu->PopupAlign = align;
            menu->MinColumnWidth = minWidth;
            menu->OnOpenWindow = std::move(onOpen);
        }
    } restore{menu, align, minWidth, std::move(onOpen)};
    menu->PopupAt(X, Y, nullptr, Request.Button);
    return true;
}

} // namespace

void InstallButtonMenus() { ButtonPopupHooks.PopupForButton = &PopupForButton; }

void RemoveButtonMenus() {
    if (ButtonPopupHooks.PopupForButton == &PopupForButton) ButtonPopupHooks.PopupForButton = nullptr;
}
