// What velto-host needs to show the plug-in's editor: a host object that
// records (and can print) every request, parameter notification and hint
// in the order the plug-in sends them, top-level host windows on the
// desktop, the desktop's resolution, and PNG files of pixels.
//
// Threads: the thread that made the host object is the user-interface
// thread; the records are not locked.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/window.h"
#include "plug/plug_contract.h"
#include "plugin_session.h"

struct HostEvent {
    enum Kind { Request, Notify, Hint } kind;
    VpWord tag;
    int32_t id;    // the request id; the parameter for Notify
    int32_t index; // the request index; the value for Notify
    VpWord value;
    std::string text; // a hint or a status text
};

// One line for an event: "request HM_SETUP_DONE 0 1", "NotifyParamEdited 0 0",
// "hint ^b^aStatus".
std::string DescribeEvent(const HostEvent& event);

class EditorHost {
public:
    EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    THostLink* Link() { return &link_; }
    VpWord NewTag() {
        live_.insert(nextTag_);
        return nextTag_++;
    }
    void Gone(VpWord tag) { live_.erase(tag); }

    // The answer to HM_MAIN_WINDOW and the link's AppWindow.
    void SetMainWindow(OsHWND window);

    std::vector<HostEvent> events;
    // Calls sent with a tag of no live instance, one line each.
    std::vector<std::string> faults;
    // Called with each event as it arrives (the editor command prints).
    std::function<void(const HostEvent&)> onEvent;
    // Called on HM_IDLE: the plug-in's own loop (an open menu's) has nothing to do.
    std::function<void()> onIdle;
    // HM_MENU_ENTRY answers for every parameter: a plain entry, a checked
    // one, a separator and a disabled one, so menus with host entries can be seen.
    bool menuEntries = true;

    std::vector<std::string> Hints(VpWord tag) const;

private:
    void Record(HostEvent event);
    static EditorHost* Self(THostLink* link) { return reinterpret_cast<EditorHost*>(link->HostWord1); }
    static VpWord VELTO_CALL RequestSlot(THostLink* link, VpWord tag, int32_t id, int32_t index, VpWord value);
    static int32_t VELTO_CALL NotifySlot(THostLink* link, VpWord tag, int32_t index, int32_t value);
    static int32_t VELTO_CALL HintSlot(THostLink* link, VpWord tag, const char* text);
    static const THostLinkTable kTable;

    THostLink link_{};
    VpWord mainWindow_ = 0;
    VpWord nextTag_ = 1;
    std::set<VpWord> live_;
};

// A plain top-level host window at screen (x, y) with a client area of
// width x height; the window class is registered on first use.
OsHWND CreateHostWindow(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* title);
// Sizes the host window's client area to the editor's panel window.
void FitHostWindow(OsHWND host, OsHWND editor);

// Pixels a desktop must be high for ppi to be shown as it is: the toolkit
// keeps the desktop at least 512 scaled pixels high and lowers a higher
// resolution to fit.
int32_t DesktopHeightFor(uint32_t ppi);
// One monitor 1920 pixels wide at ppi pixels per inch, 1080 high or as high
// as ppi needs, and the user's "Main PPI" and "Popups PPI" set to it for
// this process only (never written back): call before the plug-in library
// loads, which reads them.
void UseDesktopResolution(uint32_t ppi);
// The desktop's monitors as they are (a settings file's or the defaults),
// each at ppi, and the same two settings: call before the library loads.
// HostError, naming both heights, for a desktop too low for ppi.
void UseMonitorResolution(uint32_t ppi);

// Handles the calling thread's messages until none is left.
void PumpHostMessages();
// Moves the virtual clock on by ms in display frames of 16 ms, handling
// the messages of each frame (timers, animation, hints). Without a virtual
// clock (the win32 window system) ms of real time pass, handling messages.
void WaitVirtual(uint32_t ms);

// Writes rows of 3-byte red, green, blue pixels, top row first; HostError
// naming the file when it cannot be written.
void WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height);
// The whole screen as composed (windows, popups included), as RGB rows.
std::vector<uint8_t> CaptureScreenRgb(int32_t& width, int32_t& height);

// One instance made for host, discarded with the object (hidden first when
// its editor is still shown, as a host must).
class HostedPlug {
public:
    // HostError when CreatePlugInstance answers null.
    HostedPlug(const PluginLibrary& library, EditorHost& host);
    ~HostedPlug() { Discard(); }
    HostedPlug(const HostedPlug&) = delete;
    HostedPlug& operator=(const HostedPlug&) = delete;

    TVeltoPlugObject* O() const { return o_; }
    VpWord Tag() const { return tag_; }
    OsHWND EditorWindow() const { return o_ ? reinterpret_cast<OsHWND>(o_->EditorWindow) : nullptr; }
    bool Shown() const { return shown_; }

    VpWord Message(int32_t id, int32_t index, VpWord value);
    // PM_EDITOR with window (0 hides); remembers whether it is shown.
    void ShowIn(OsHWND window);
    int32_t Param(int32_t index, int32_t value, int32_t flags) {
        return o_->Table->AccessParam(o_, index, value, flags);
    }
    // True when the plug-in took the bytes (it saves them back).
    bool LoadState(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> SaveState();
    // Discard; hideFirst hides a shown editor before, as a host should.
    void Discard(bool hideFirst = true);

private:
    EditorHost& host_;
    VpWord tag_ = 0;
    TVeltoPlugObject* o_ = nullptr;
    bool shown_ = false;
};
