/*
 * Plays the host's side of the plug-in contract. An EditorHost gives the plug-in a link whose
 * callbacks gather in one list of events, and a HostedPlug wraps one instance, sends it messages
 * and moves its state through memory streams. The instance's tag ties the two together: a callback
 * whose tag is not live is also kept as a fault. Around them stand the things an editor needs to
 * run: host windows, a desktop at a chosen resolution, a pump for real or virtual time, and screen
 * pixels that can be written as PNG.
 */
#include "editor_host.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "host_error.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/registry.h"
#include "platform/stream.h"
#include "platform/timer.h"

namespace {

const char16_t kHostWindowClass[] = u"VeltoHostWindow";

const char* RequestName(int32_t id) {
    switch (id) {
    case HM_MENU_COMMAND: return "HM_MENU_COMMAND";
    case HM_ATTACH: return "HM_ATTACH";
    case HM_MENU_ENTRY: return "HM_MENU_ENTRY";
    case HM_STATUS_TEXT: return "HM_STATUS_TEXT";
    case HM_INSTANCE_TEXT: return "HM_INSTANCE_TEXT";
    case HM_SETUP_DONE: return "HM_SETUP_DONE";
    case HM_MAIN_WINDOW: return "HM_MAIN_WINDOW";
    case HM_IDLE: return "HM_IDLE";
    case HM_PATH_MANAGER: return "HM_PATH_MANAGER";
    default: return nullptr;
    }
}

const THostMenuEntry kMenuEntries[] = {
    {"Learn MIDI control", 0},
    {"Automation", HME_CHECKED},
    {"-", 0},
    {"Locked by the host", HME_DISABLED},
};

OsLRESULT VELTO_CALL HostWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam) {
    // The wheel goes to the focus window (this one, when the editor took no
    // focus): as hosts do, it is handed to the editor's window under the pointer.
    if (message == OS_WM_MOUSEWHEEL || message == OS_WM_MOUSEHWHEEL) {
        // The wheel message packs a screen position into two signed 16-bit halves; without the
        // int16_t casts a monitor left of the origin would break, as 0xFFCE has to read as -50.
        const OsPoint at{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
        const OsHWND under = OsWindowFromPoint(at);
        if (under && under != window && OsIsChild(window, under)) return OsSendMessage(under, message, wParam, lParam);
    }
    return OsDefWindowProc(window, message, wParam, lParam);
}

} // namespace

// Makes one line per event, such as "request HM_MENU_ENTRY 0 2". A request without a known name is
// printed by its number.
std::string DescribeEvent(const HostEvent& e) {
    switch (e.kind) {
    case HostEvent::Notify: return "NotifyParamEdited " + std::to_string(e.id) + " " + std::to_string(e.index);
    case HostEvent::Hint: return "hint " + e.text;
    case HostEvent::Request: break;
    }
    const char* name = RequestName(e.id);
    std::string line = "request " + (name ? name : std::to_string(e.id)) + " " + std::to_string(e.index);
    // A status text is shown as text; pointers were already dropped (Record).
    return line + " " + (e.id == HM_STATUS_TEXT ? e.text : std::to_string(static_cast<long long>(e.value)));
}

const THostLinkTable EditorHost::kTable = {EditorHost::RequestSlot, EditorHost::NotifySlot, EditorHost::HintSlot};

// The link carries this object's address, so the object must stay where it was built for as long
// as a plug-in may call through the link.
EditorHost::EditorHost() {
    link_.Table = &kTable;
    link_.HostWord1 = reinterpret_cast<VpWord>(this);
}

// Keeps the two ways of asking in step: the link's AppWindow field and the answer to
// HM_MAIN_WINDOW.
void EditorHost::SetMainWindow(OsHWND window) {
    mainWindow_ = reinterpret_cast<VpWord>(window);
    link_.AppWindow = mainWindow_;
}

std::vector<std::string> EditorHost::Hints(VpWord tag) const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == HostEvent::Hint && e.tag == tag) out.push_back(e.text);
    return out;
}

// An event with a dead tag is still recorded after its fault. onEvent gets a reference into
// events, so a callback must not use it any more once events has grown or been cleared.
void EditorHost::Record(HostEvent event) {
    if (!live_.count(event.tag))
        faults.push_back(DescribeEvent(event) + " with tag " + std::to_string(static_cast<long long>(event.tag)) +
                         " of no live instance");
    events.push_back(event);
    if (onEvent) onEvent(events.back());
}

VpWord VELTO_CALL EditorHost::RequestSlot(THostLink* link, VpWord tag, int32_t id, int32_t index, VpWord value) {
    EditorHost* self = Self(link);
    HostEvent e{HostEvent::Request, tag, id, index, value, {}};
    if (id == HM_STATUS_TEXT && value) e.text = reinterpret_cast<const char*>(value);
    // Answers carry no pointer or handle of this run into the printed line.
    if (id == HM_MAIN_WINDOW || id == HM_INSTANCE_TEXT || id == HM_PATH_MANAGER) e.value = 0;
    // Idle time is not an event of the run: it comes as often as the plug-in's loop idles.
    if (id != HM_IDLE) self->Record(e);
    switch (id) {
    case HM_MAIN_WINDOW: return self->mainWindow_;
    case HM_INSTANCE_TEXT: return reinterpret_cast<VpWord>("velto-host editor");
    case HM_MENU_ENTRY:
        // The value is an index into the menu: 0 to 3 give an entry, while 4 or a negative number
        // gives 0. The entries are static, so the pointer outlives the call.
        if (self->menuEntries && value >= 0 && size_t(value) < sizeof kMenuEntries / sizeof kMenuEntries[0])
            return reinterpret_cast<VpWord>(&kMenuEntries[size_t(value)]);
        return 0;
    case HM_IDLE:
        if (self->onIdle) self->onIdle();
        return 0;
    default: return 0; // no path manager
    }
}

int32_t VELTO_CALL EditorHost::NotifySlot(THostLink* link, VpWord tag, int32_t index, int32_t value) {
    // The slot's index and value go into the event's id and index fields, which is where
    // EditorClick looks for (0, 0).
    Self(link)->Record({HostEvent::Notify, tag, index, value, 0, {}});
    return 0;
}

int32_t VELTO_CALL EditorHost::HintSlot(THostLink* link, VpWord tag, const char* text) {
    Self(link)->Record({HostEvent::Hint, tag, 0, 0, 0, text ? text : "<null>"});
    return 0;
}

OsHWND CreateHostWindow(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* title) {
    // Stays false when registration fails, so the next call tries again.
    static bool registered = false;
    if (!registered) {
        OsWndClass c{};
        c.proc = HostWindowProc;
        c.className = kHostWindowClass;
        c.background = 0x00303030;
        c.hasBackground = 1;
        registered = OsRegisterClass(&c) != 0;
        if (!registered) throw HostError("cannot register the host window class");
    }
    // A popup without a frame has a client area as large as the window, which lets FitHostWindow
    // use the editor's outer size directly.
    OsHWND w = OsCreateWindowEx(0, kHostWindowClass, title, OS_WS_POPUP | OS_WS_CLIPCHILDREN, x, y, width, height,
                                nullptr, nullptr);
    if (!w) {
        // The system's error is often 0 here: say which part was missing.
        const uint32_t error = OsGetLastError();
        // The error code was fetched first because the queries below may replace it.
        OsWndClass c{};
        const char* cause = !OsGetDesktopWindow()                   ? ", no desktop window"
                            : !OsGetClassInfo(kHostWindowClass, &c) ? ", the class is no longer registered"
                                                                    : "";
        throw HostError("cannot create a host window (error " + std::to_string(error) + cause + ")");
    }
    OsShowWindow(w, OS_SW_SHOW);
    return w;
}

void FitHostWindow(OsHWND host, OsHWND editor) {
    OsRect r{};
    if (!host || !editor || !OsGetWindowRect(editor, &r)) return;
    // The flags make the call ignore the null window and the position 0, 0, so just the size
    // changes.
    OsSetWindowPos(host, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, OS_SWP_NOMOVE | OS_SWP_NOZORDER);
}

namespace {

// "Main PPI" and "Popups PPI" of the user at ppi, in memory only: nothing
// here flushes the user's store.
void SetUserResolution(uint32_t ppi) {
    for (const char16_t* name : {u"Main PPI", u"Popups PPI"})
        OsRegSetValue(OS_HKEY_CURRENT_USER, u"Software\\Corvane\\Shared\\General", name, OS_REG_DWORD, &ppi,
                      sizeof ppi);
}

} // namespace

// Scales 512 pixels at 96 PPI and rounds up by adding 95 before dividing: 202 PPI needs 1078, 203
// needs 1083, and 384 or more needs 2048.
int32_t DesktopHeightFor(uint32_t ppi) {
    // 96 is shown on any desktop, and above 384 the toolkit shows 384.
    return ppi <= 96 ? 0 : int32_t((std::min<uint32_t>(ppi, 384) * 512 + 95) / 96);
}

void UseDesktopResolution(uint32_t ppi) {
    OsMonitorDesc m{};
    // 1080 high stops at 202 PPI: taller for a higher resolution.
    m.monitor = {0, 0, 1920, std::max(1080, DesktopHeightFor(ppi))};
    m.work = m.monitor;
    m.ppi = ppi;
    m.refreshNumerator = 60;
    m.refreshDenominator = 1;
    m.primary = 1;
    if (!OsDesktopSetMonitors(&m, 1)) throw HostError("the desktop takes no " + std::to_string(ppi) + " PPI");
    // Written after the desktop has accepted the monitor, so a refused resolution leaves the
    // user's values as they were.
    SetUserResolution(ppi);
}

void UseMonitorResolution(uint32_t ppi) {
    // The height is tested before anything is changed. At 192 PPI 1024 pixels are needed, which a
    // desktop 1080 high has; at 288 PPI it would take 1536 and this throws.
    const int32_t height = OsGetSystemMetrics(OS_SM_CYVIRTUALSCREEN), needed = DesktopHeightFor(ppi);
    if (height < needed)
        throw HostError(std::to_string(ppi) + " PPI needs a desktop at least " + std::to_string(needed) +
                        " pixels high; this one is " + std::to_string(height));
    std::vector<OsMonitorDesc> monitors(OsDesktopGetMonitorCount());
    for (uint32_t i = 0; i < monitors.size(); ++i) {
        if (!OsDesktopGetMonitor(i, &monitors[i])) throw HostError("cannot read the desktop's monitors");
        monitors[i].ppi = ppi;
    }
    if (monitors.empty() || !OsDesktopSetMonitors(monitors.data(), uint32_t(monitors.size())))
        throw HostError("the desktop takes no " + std::to_string(ppi) + " PPI");
    SetUserResolution(ppi);
}

void PumpHostMessages() { OsPumpMessages(0, nullptr); }

void WaitVirtual(uint32_t ms) {
    PumpHostMessages();
    if (!OsIsTestClock()) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            PumpHostMessages();
        }
        return;
    }
    // Time moves in steps of at most 16 ms with a pump after each, so timers run in sequence and
    // can start new ones on the way. 200 ms become twelve steps of 16 and one of 8.
    while (ms > 0) {
        const uint32_t step = std::min<uint32_t>(ms, 16);
        OsAdvanceTestClock(step);
        PumpHostMessages();
        ms -= step;
    }
}

void WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int32_t width, int32_t height) {
    // libpng is given a bare pointer and a row length, so the size must be tested here: 170 x 55
    // needs at least 28050 bytes.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3)
        throw HostError("no pixels to write to " + path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr))
        throw HostError("cannot write " + path + ": " + image.message);
}

std::vector<uint8_t> CaptureScreenRgb(int32_t& width, int32_t& height) {
    width = OsGetSystemMetrics(OS_SM_CXSCREEN);
    height = OsGetSystemMetrics(OS_SM_CYSCREEN);
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    const OsRect all{0, 0, width, height};
    if (px.empty() || !OsCaptureScreen(&all, px.data(), width * 4)) throw HostError("cannot capture the screen");
    std::vector<uint8_t> rgb(px.size() * 3);
    for (size_t i = 0; i < px.size(); ++i) {
        // Takes red from bits 16 to 23 and drops the top byte: 0x00123456 becomes 0x12, 0x34,
        // 0x56.
        rgb[3 * i] = uint8_t(px[i] >> 16);
        rgb[3 * i + 1] = uint8_t(px[i] >> 8);
        rgb[3 * i + 2] = uint8_t(px[i]);
    }
    return rgb;
}

// The tag is taken before the instance is created, since the plug-in may already call the host
// while it is being made.
HostedPlug::HostedPlug(const PluginLibrary& library, EditorHost& host) : host_(host) {
    tag_ = host.NewTag();
    o_ = library.Create()(host.Link(), tag_);
    // A constructor that throws gets no destructor call, so the tag is given back here. Without a
    // table there is no Discard to call.
    if (!o_ || !o_->Table) {
        host.Gone(tag_);
        o_ = nullptr;
        throw HostError("the plug-in made no instance");
    }
}

// Needs a live instance: after Discard o_ is null.
VpWord HostedPlug::Message(int32_t id, int32_t index, VpWord value) {
    return o_->Table->HandleMessage(o_, id, index, value);
}

// shown_ holds what was asked for, not whether a panel appeared, so a handle that names no window
// counts as shown too.
void HostedPlug::ShowIn(OsHWND window) {
    Message(PM_EDITOR, 0, reinterpret_cast<VpWord>(window));
    shown_ = window != nullptr;
}

namespace {
// Owns one stream and releases it on every way out; copying is ruled out because two owners would
// release it twice.
struct MemoryStream {
    explicit MemoryStream(const std::vector<uint8_t>& bytes = {})
        : s(OsCreateMemoryStream(bytes.data(), uint32_t(bytes.size()))) {
        if (!s) throw HostError("out of memory for the state stream");
    }
    ~MemoryStream() { OsReleaseStream(s); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    IStream* Com() const { return reinterpret_cast<IStream*>(s); }
    OsComStream s;
};
} // namespace

std::vector<uint8_t> HostedPlug::SaveState() {
    MemoryStream m;
    o_->Table->TransferState(o_, m.Com(), 1);
    // The first call, without a buffer, yields the size and the second one copies the bytes.
    std::vector<uint8_t> bytes(OsMemoryStreamBytes(m.s, nullptr, 0));
    OsMemoryStreamBytes(m.s, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

bool HostedPlug::LoadState(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > 0xFFFFFFFFu) throw HostError("state too large for a stream");
    {
        MemoryStream m(bytes);
        o_->Table->TransferState(o_, m.Com(), 0);
    }
    const std::vector<uint8_t> now = SaveState();
    // True when what the plug-in saves now is the start of what it was given: 8 saved bytes that
    // match the first 8 of 12 pass. The size test comes first to keep std::equal from reading past
    // bytes.
    return now.size() <= bytes.size() && std::equal(now.begin(), now.end(), bytes.begin());
}

// The tag is given up last, so callbacks made during the plug-in's own Discard still belong to a
// live instance. A second call returns at once.
void HostedPlug::Discard(bool hideFirst) {
    if (!o_) return;
    if (shown_ && hideFirst) ShowIn(nullptr);
    o_->Table->Discard(o_);
    o_ = nullptr;
    host_.Gone(tag_);
}
