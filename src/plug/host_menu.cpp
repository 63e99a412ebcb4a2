#include "plug/host_menu.h"

#include <algorithm>

#include "platform/utf.h"
#include "plug/native_plug.h"

void AppendHostMenu(TNativeVeltoPlug* plug, IHostMenuTarget& menu, int32_t paramIndex, TMenuClickHandler onClick,
                    int32_t fixedCount) {
    const int32_t fixed = std::clamp(fixedCount, 0, menu.ItemCount());
    if (fixed > 0 && menu.IsSeparator(fixed - 1)) menu.SetItemVisible(fixed - 1, false);
    while (menu.ItemCount() > fixed) menu.DeleteItem(menu.ItemCount() - 1);
    if (!plug) return;
    for (int32_t n = 0; n < kHostMenuEntryCap; ++n) {
        auto* entry = reinterpret_cast<const THostMenuEntry*>(plug->Request(HM_MENU_ENTRY, paramIndex, n));
        if (!entry) break;
        const uint32_t flags = entry->Flags;
        menu.AddItem(os::FromHostText(entry->Caption), n, (flags & HME_CHECKED) != 0, (flags & HME_DISABLED) == 0,
                     onClick);
    }
}
