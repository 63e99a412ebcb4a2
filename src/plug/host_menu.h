// Filling the host-supplied tail of a popup menu.
//
// The toolkit's menus come later; AppendHostMenu works on this minimal menu
// interface, which the popup menu will implement.
//
// Threads: the host's user-interface thread. Asks the host once per entry
// (up to the cap) and allocates each item's caption.
#pragma once

#include <cstdint>
#include <string>

class TNativeVeltoPlug;

// A click on a host entry; tag is the entry's number in the host's list.
struct TMenuClickHandler {
    void (*Call)(void* context, intptr_t tag) = nullptr;
    void* Context = nullptr;
};

class IHostMenuTarget {
public:
    virtual ~IHostMenuTarget() = default;
    virtual int32_t ItemCount() const = 0;
    virtual bool IsSeparator(int32_t index) const = 0;
    virtual void SetItemVisible(int32_t index, bool visible) = 0;
    virtual void DeleteItem(int32_t index) = 0;
    virtual void AddItem(const std::u16string& caption, intptr_t tag, bool checked, bool enabled,
                         TMenuClickHandler onClick) = 0;
};

// At most this many host entries are asked for, in case a host never
// answers 0.
constexpr int32_t kHostMenuEntryCap = 1024;

// Hides a separator that ends the first fixedCount entries, deletes every
// entry after them, then appends the host's entries for paramIndex
// (HM_MENU_ENTRY 0, 1, ... until 0 or the cap).
void AppendHostMenu(TNativeVeltoPlug* plug, IHostMenuTarget& menu, int32_t paramIndex, TMenuClickHandler onClick,
                    int32_t fixedCount);
