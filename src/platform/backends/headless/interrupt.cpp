// Interrupt cleanup over POSIX signals: SIGINT, SIGTERM and SIGHUP.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/interrupt.h"

namespace {

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 1024;

// state: 0 free, 1 being filled or cleared, 2 armed. The handler reads only
// armed slots, so a slot being changed is never half-read.
struct Slot {
    std::atomic<int> state{0};
    char path[kPathBytes];
};
Slot g_slots[kSlots];
std::once_flag g_installed;

void OnInterrupt(int sig) {
    for (auto& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
    // The handler was reset on entry (SA_RESETHAND) and does not block its
    // own signal (SA_NODEFER): raising it again ends the process as it would
    // have ended without us, with the same status for the parent.
    ::raise(sig);
}

void Install() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current;
        if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnInterrupt;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

} // namespace

OS_EXTERN_C int32_t OsAddInterruptCleanup(const char* path) {
    if (!path) return 0;
    const size_t length = std::strlen(path);
    if (length == 0 || length >= kPathBytes) return 0;
    std::call_once(g_installed, Install);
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
