/*
 * Decides what a click on a radio item does and reads accelerators and separators from captions,
 * all but the click ignoring captions of items with qmfNormalCaption.
 */
#include "menus/quick_menu_item.h"

void TQuickMenuItem::Click() {
    if (RadioItem() && Checked()) return;
    TMenuItem::Click();
}

char16_t ItemAccelerator(const TMenuItem* Item) {
    if (!Item || (ItemFlags(Item) & qmfNormalCaption)) return u'\0';
    return GetHotkey(Item->Caption());
}

uint8_t SeparatorKind(const TMenuItem* Item) {
    if (!Item || (ItemFlags(Item) & qmfNormalCaption)) return 0;
    const std::u16string& c = Item->Caption();
    if (c.empty() || c[0] != u'-') return 0;
    return c.size() == 1 ? 1 : 2;
}
