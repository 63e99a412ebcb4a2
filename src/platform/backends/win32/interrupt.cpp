// Interrupt cleanup over the console's control events (Ctrl+C, Ctrl+Break,
// the console closing). The system runs the handler on a thread of its own;
// a file the process still holds open cannot be deleted, so this is a best
// effort where the writer keeps its file open.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/interrupt.h"

namespace {

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 1024;

struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being changed, 2 armed
    char path[kPathBytes];
};
Slot g_slots[kSlots];
std::once_flag g_installed;

BOOL WINAPI OnControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        for (auto& slot : g_slots)
            if (slot.state.load(std::memory_order_acquire) == 2) DeleteFileA(slot.path);
    }
    return FALSE; // the next handler (the system's) ends the process
}

} // namespace

OS_EXTERN_C int32_t OsAddInterruptCleanup(const char* path) {
    if (!path) return 0;
    const size_t length = std::strlen(path);
    if (length == 0 || length >= kPathBytes) return 0;
    std::call_once(g_installed, [] { SetConsoleCtrlHandler(OnControl, TRUE); });
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        std::memcpy(g_slots[i].path, path, length + 1);
        g_slots[i].state.store(2, std::memory_order_release);
        return i + 1;
    }
    return 0;
}

OS_EXTERN_C void OsForgetInterruptCleanup(int32_t token) {
    if (token < 1 || token > kSlots) return;
    g_slots[token - 1].state.store(0, std::memory_order_release);
}
