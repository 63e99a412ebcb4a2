// Whether a window's gesture configuration wants a gesture: the one rule
// both window systems answer OsGestureWanted with (the real system keeps a
// configuration it cannot be asked about, so the win32 one keeps a copy).
#pragma once

#include <vector>

#include "platform/touch.h"

namespace os {

// configs: null when the window never set one (the default: all wanted
// but rotate). Later entries override earlier ones; a zero id speaks for
// every gesture.
inline bool GestureWantedBy(const std::vector<OsGestureConfig>* configs, uint32_t gestureId) {
    bool wanted = gestureId != OS_GID_ROTATE;
    if (!configs) return wanted;
    for (const OsGestureConfig& c : *configs) {
        if (c.dwID != 0 && c.dwID != gestureId) continue;
        if (c.dwBlock) wanted = false;
        if (c.dwWant) wanted = true;
        if (c.dwID == 0 && !c.dwWant) wanted = false; // "want none, block all"
    }
    return wanted;
}

} // namespace os
