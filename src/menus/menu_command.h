// Deferred menu commands: a chosen item's click runs from the thread's
// message loop after the menu's own loop has ended, through a posted
// message to a hidden window, as the platform's popup-list window does for
// native menus. An item freed before its command arrives is skipped.
//
// A click that throws closes any open menu (hooks, capture, windows) and
// goes to the application's exception handler; nothing reaches the host.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>

class TMenuItem;

// Posts the item's command; false when it could not be posted.
bool PostMenuCommand(TMenuItem* Item);
// Commands posted and not yet run.
int32_t PendingMenuCommands();
// Module unload: the hidden window and the pending commands go.
void FinalizeMenuCommands();
