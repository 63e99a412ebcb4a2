// A desktop window shown in a real window of the machine's display, for
// `velto-host editor --window`. Over the headless window system that is the
// presenter module (loaded only here); where the window system's windows
// are the machine's own (VELTO_SYSTEM_WINDOWS, the win32 build), the window
// is simply shown and the system's loop runs it.
//
// Threads: the main thread, which runs the desktop's message loop.
#pragma once

#include <string>

#include "platform/library.h"
#include "platform/present.h"

class RealWindow {
public:
    // HostError naming what is missing: the presenter module beside the
    // program, or a display.
    RealWindow(OsHWND window, const std::string& title);
    ~RealWindow();
    RealWindow(const RealWindow&) = delete;
    RealWindow& operator=(const RealWindow&) = delete;

    // Passes the real window's input on and shows the desktop window's
    // pixels; false once the user closed the real window.
    bool Step(int waitMs);

private:
    OsHWND window_ = nullptr; // shown as it is, without a presenter
    OsModule module_ = nullptr;
    OsPresenter* presenter_ = nullptr;
    OsPresentStepProc step_ = nullptr;
    OsPresentCloseProc close_ = nullptr;
};
