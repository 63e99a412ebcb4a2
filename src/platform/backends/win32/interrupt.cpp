// Interrupt cleanup over the console's control events (Ctrl+C, Ctrl+Break,
// the console closing). The system runs the handler on a thread of its own;
// a file the process still holds open cannot be deleted, so this is a best
// effort where the writer keeps its file open.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/backends/common/interrupt_slots.h"
#include "platform/interrupt.h"

namespace {

std::once_flag g_installed;

BOOL WINAPI OnControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        os::interrupt::ForEachArmedPath([](const char* path) { DeleteFileA(path); });
    }
    return FALSE; // the next handler (the system's) ends the process
}

} // namespace

OS_EXTERN_C int32_t OsAddInterruptCleanup(const char* path) {
    if (!path || !*path) return 0;
    std::call_once(g_installed, [] { SetConsoleCtrlHandler(OnControl, TRUE); });
    return os::interrupt::Arm(path);
}

OS_EXTERN_C void OsForgetInterruptCleanup(int32_t token) { os::interrupt::Forget(token); }
