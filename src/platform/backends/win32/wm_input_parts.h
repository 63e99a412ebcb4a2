// How the input-side files of the win32 window system (input, cursors,
// timers, the timer queue, layered windows, touch) reach each other.
// Internal to backends/win32.
#pragma once

#include "platform/backends/win32/wm_shared.h"

namespace os::win32 {

// Whether address lies in module's image.
inline bool WmInModule(const void* address, HMODULE module) {
    HMODULE found = nullptr;
    return address &&
           GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &found) &&
           found == module;
}

// A function of a system library that older systems lack, loaded at its
// first use from the system folder only (never a copy planted beside the
// program); null when the system has none. Cheap after the first call.
void* WmSystemProcAddress(const wchar_t* library, const char* name);
template <class F> F WmSystemProc(const wchar_t* library, const char* name) {
    return reinterpret_cast<F>(WmSystemProcAddress(library, name));
}

// What each file keeps per window, forgotten as the window goes
// (WmForgetWindowInput calls them all).
void WmForgetWindowCursor(HWND window);
void WmForgetWindowTimers(HWND window);
void WmForgetWindowLayered(HWND window);
void WmForgetWindowTouch(HWND window);

// Deletes the timer-queue timers whose callbacks lie in module, each after
// a run under way has returned; answers how many went.
int WmRemoveModuleQueueTimers(HMODULE module);

// The picture OsUpdateLayeredWindowPixels last gave a layered window, for
// capture (the system keeps no readable copy): false when it has none.
// Writes width x height pixels at stride.
bool WmLayeredPicture(HWND window, uint32_t* pixels, int32_t stride, int32_t width, int32_t height);

// Premultiplied 0xAARRGGBB pixels in a top-down 32-bit DIB section, and a
// memory DC the section is selected into. Null on failure.
struct WmSection {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int32_t width = 0, height = 0;
    WmSection(int32_t width, int32_t height);
    ~WmSection();
    WmSection(const WmSection&) = delete;
    WmSection& operator=(const WmSection&) = delete;
    explicit operator bool() const { return bits != nullptr; }
};

} // namespace os::win32
