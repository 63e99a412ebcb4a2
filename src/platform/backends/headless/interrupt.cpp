// Interrupt cleanup over POSIX signals: SIGINT, SIGTERM and SIGHUP.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/backends/common/interrupt_slots.h"
#include "platform/interrupt.h"

namespace {

std::once_flag g_installed;

void OnInterrupt(int sig) {
    os::interrupt::ForEachArmedPath([](const char* path) { ::unlink(path); });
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
    if (!path || !*path) return 0;
    std::call_once(g_installed, Install);
    return os::interrupt::Arm(path);
}

OS_EXTERN_C void OsForgetInterruptCleanup(int32_t token) { os::interrupt::Forget(token); }
