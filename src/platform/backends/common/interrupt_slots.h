// The table of files an interrupt removes, shared by the backends: each
// backend installs its own handler (a signal, a console event) and walks
// the armed slots with ForEachArmedInterruptPath.
//
// Threads: any thread arms and forgets; the walk runs in a signal handler
// or on the system's handler thread, so it takes no lock and allocates
// nothing, and reads only slots that are armed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace os::interrupt {

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 1024;

// state: 0 free, 1 being filled or cleared, 2 armed. The handler reads only
// armed slots, so a slot being changed is never half-read.
struct Slot {
    std::atomic<int> state{0};
    char path[kPathBytes];
};
inline Slot g_slots[kSlots];

// A token from 1, or 0 when the path is empty, too long or every slot is taken.
inline int32_t Arm(const char* path) {
    if (!path) return 0;
    const size_t length = std::strlen(path);
    if (length == 0 || length >= kPathBytes) return 0;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        std::memcpy(g_slots[i].path, path, length + 1);
        g_slots[i].state.store(2, std::memory_order_release);
        return i + 1;
    }
    return 0;
}

inline void Forget(int32_t token) {
    if (token < 1 || token > kSlots) return;
    g_slots[token - 1].state.store(0, std::memory_order_release);
}

template <typename F> void ForEachArmedPath(F&& remove) {
    for (auto& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == 2) remove(slot.path);
}

} // namespace os::interrupt
