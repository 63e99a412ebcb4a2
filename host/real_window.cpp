#include "real_window.h"

#include <chrono>
#include <thread>

#include "host_error.h"
#include "platform/library.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/utf.h"

namespace {

// The presenter module sits beside the program, as the companions do.
std::u16string PresenterPath() {
    char16_t self[4096];
    const uint32_t n = OsGetModuleFileName(nullptr, self, 4096);
    std::u16string path = n && n < 4096 ? std::u16string(self, n) : std::u16string();
    size_t folder = path.size();
    while (folder > 0 && !OsIsPathDelimiter(path[folder - 1])) --folder;
    return path.substr(0, folder) + OS_PRESENTER_MODULE + OS_LIBRARY_SUFFIX;
}

} // namespace

RealWindow::RealWindow(OsHWND window, const std::string& title) {
#if defined(VELTO_SYSTEM_WINDOWS)
    if (!OsIsWindow(window)) throw HostError("cannot show a real window: the host window is gone");
    window_ = window;
    OsSetWindowText(window, os::ToUtf16(title).c_str());
    OsShowWindow(window, OS_SW_SHOW);
    OsUpdateWindow(window);
    return;
#endif
    const std::u16string path = PresenterPath();
    const uint32_t mode = OsSetErrorMode(OS_SEM_NOOPENFILEERRORBOX | OS_SEM_FAILCRITICALERRORS);
    module_ = OsLoadLibrary(path.c_str());
    OsSetErrorMode(mode);
    if (!module_) throw HostError("cannot show a real window: " + os::ToUtf8(path) + " is missing or cannot load");
    auto open = reinterpret_cast<OsPresentOpenProc>(OsGetProcAddress(module_, OS_PRESENT_OPEN));
    step_ = reinterpret_cast<OsPresentStepProc>(OsGetProcAddress(module_, OS_PRESENT_STEP));
    close_ = reinterpret_cast<OsPresentCloseProc>(OsGetProcAddress(module_, OS_PRESENT_CLOSE));
    if (!open || !step_ || !close_) {
        OsFreeLibrary(module_);
        throw HostError("cannot show a real window: " + os::ToUtf8(path) + " lacks the presenter's entries");
    }
    char error[512] = {};
    presenter_ = open(window, title.c_str(), error, int32_t(sizeof error));
    if (!presenter_) {
        OsFreeLibrary(module_);
        throw HostError(std::string("cannot show a real window: ") + error);
    }
}

RealWindow::~RealWindow() {
    if (!presenter_) return;
    close_(presenter_);
    OsFreeLibrary(module_);
}

bool RealWindow::Step(int waitMs) {
    if (presenter_) return step_(presenter_, waitMs) != 0;
    // The system's own loop: what is queued is dispatched, then the thread
    // sleeps until the next message or waitMs. Closed once the window is gone
    // or a quit request came (left queued for the caller's loop).
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (OsIsWindow(window_)) {
        OsPumpMessages(0, nullptr);
        OsMsg m;
        if (OsPeekMessage(&m, nullptr, OS_WM_QUIT, OS_WM_QUIT, OS_PM_NOREMOVE)) return false;
        if (std::chrono::steady_clock::now() >= end) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
