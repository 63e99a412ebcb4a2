// The host-menu target over a toolkit menu item list: AppendHostMenu hides,
// deletes and appends entries of the list through it. Appended entries are
// TQuickMenuItem objects owned by the given owner, their Tag the entry's
// number in the host's list; a click calls the handler with that number.
//
// Threads: the host's user-interface thread.
#pragma once

#include "plug/host_menu.h"

class TComponent;
class TMenuItem;

class TMenuItemHostTarget final : public IHostMenuTarget {
public:
    TMenuItemHostTarget(TMenuItem* List, TComponent* Owner) : list_(List), owner_(Owner) {}
    int32_t ItemCount() const override;
    bool IsSeparator(int32_t index) const override;
    void SetItemVisible(int32_t index, bool visible) override;
    void DeleteItem(int32_t index) override;
    void AddItem(const std::u16string& caption, intptr_t tag, bool checked, bool enabled,
                 TMenuClickHandler onClick) override;

private:
    TMenuItem* list_;
    TComponent* owner_;
};
