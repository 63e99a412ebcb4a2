#include "platform/backends/win32/process_slots.h"

#include <cwchar>

#include "platform/backends/win32/wide.h"

namespace os::win32 {

ProcessSlots* Slots() {
    // Mapped once per module, on first use; the view is never unmapped, as
    // other modules may still read it while this one unloads.
    static ProcessSlots* slots = [] {
        wchar_t name[64];
        std::swprintf(name, 64, L"Local\\velto-os-%lu", GetCurrentProcessId());
        HANDLE mapping =
            CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProcessSlots), name);
        if (!mapping) return static_cast<ProcessSlots*>(nullptr);
        // A fresh mapping is zero-filled: no hooks, lock free.
        return static_cast<ProcessSlots*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProcessSlots)));
    }();
    return slots;
}

SlotLock::SlotLock(ProcessSlots* s) : slots_(s) {
    if (!slots_) return;
    while (InterlockedCompareExchange(&slots_->lock, 1, 0) != 0) SwitchToThread();
}

SlotLock::~SlotLock() {
    if (slots_) InterlockedExchange(&slots_->lock, 0);
}

} // namespace os::win32
