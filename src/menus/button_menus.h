// The toolkit's popup menus for buttons: fills the buttons' popup hook so
// that a button's TQuickPopupMenu opens at the button's side, at least as
// wide as the button asks, and tinted from the button's colour.
//
// Threads: UI thread only; the hook runs the menu's loop and returns when
// the menu has closed.
#pragma once

// Installed by the menus' start-up, removed at their shutdown.
void InstallButtonMenus();
void RemoveButtonMenus();
