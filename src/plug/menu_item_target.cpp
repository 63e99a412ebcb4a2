#include "plug/menu_item_target.h"

#include "menus/quick_menu_item.h"

int32_t TMenuItemHostTarget::ItemCount() const { return list_ ? list_->Count() : 0; }

bool TMenuItemHostTarget::IsSeparator(int32_t index) const {
    return list_ && index >= 0 && index < list_->Count() && list_->Items(index)->IsLine();
}

void TMenuItemHostTarget::SetItemVisible(int32_t index, bool visible) {
    if (list_ && index >= 0 && index < list_->Count()) list_->Items(index)->SetVisible(visible);
}

void TMenuItemHostTarget::DeleteItem(int32_t index) {
    if (list_ && index >= 0 && index < list_->Count()) list_->Delete(index);
}

void TMenuItemHostTarget::AddItem(const std::u16string& caption, intptr_t tag, bool checked, bool enabled,
                                  TMenuClickHandler onClick) {
    if (!list_) return;
    auto* item = new TQuickMenuItem(owner_);
    item->SetCaption(caption);
    item->Tag = tag;
    item->SetChecked(checked);
    item->SetEnabled(enabled);
    if (onClick.Call)
        item->OnClick = [onClick](TObject* sender) {
            onClick.Call(onClick.Context, static_cast<TComponent*>(static_cast<TMenuItem*>(sender))->Tag);
        };
    list_->Add(item);
}
