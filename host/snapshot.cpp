// velto-host snapshot OUT.png [--status on|off] [--state FILE] [--ppi N]:
// shows the editor in a host window on the desktop, asks the plug-in for
// its 24-bit snapshot (PM_SNAPSHOT) and writes it as a PNG.
#include <cstdio>
#include <cstring>

#include "audio_io.h"
#include "commands.h"
#include "editor_host.h"

namespace {

// What the buffer holds before the plug-in draws: a snapshot that leaves
// every byte of it alone drew nothing, whatever size it reports.
constexpr uint8_t kUntouched = 0xA5;

} // namespace

int CmdSnapshot(const Args& a) {
    if (a.positional.size() != 1)
        throw UsageError("usage: velto-host snapshot OUT.png [--status on|off] [--state FILE] [--ppi N]");
    const std::string out = a.positional[0];
    int status = -1;
    if (a.Has("--status")) {
        const std::string v = a.Get("--status");
        if (v != "on" && v != "off") throw UsageError("--status takes on or off, not '" + v + "'");
        status = v == "on";
    }
    std::vector<uint8_t> state;
    if (a.Has("--state")) state = ReadFileBytes(a.Get("--state"));
    if (a.Has("--ppi")) UseDesktopResolution(uint32_t(ParseInteger("--ppi", a.Get("--ppi"), 24, 960)));

    PluginLibrary library(a.plugin);
    EditorHost host;
    const OsHWND window = CreateHostWindow(0, 0, 170, 55, u"velto-host snapshot");
    host.SetMainWindow(window);
    int32_t width = 0, height = 0, shownWidth = 0, shownHeight = 0;
    std::vector<uint8_t> buffer;
    {
        HostedPlug plug(library, host);
        if (a.Has("--state") && !plug.LoadState(state))
            throw HostError("--state file is not a state as this plug-in saves it");
        if (status >= 0) plug.Param(0, status, PF_SET | PF_UPDATE_CONTROL);
        plug.ShowIn(window);
        FitHostWindow(window, plug.EditorWindow());
        PumpHostMessages();
        OsRect r{};
        if (!plug.EditorWindow() || !OsGetWindowRect(plug.EditorWindow(), &r))
            throw HostError("the plug-in showed no editor window");
        width = r.right - r.left;
        height = r.bottom - r.top;
        if (width <= 0 || height <= 0) throw HostError("the editor window is empty");
        buffer.assign(size_t(width) * size_t(height) * 3, kUntouched);
        TEditorSnapshot shot{};
        shot.PixelBuffer = reinterpret_cast<VpWord>(buffer.data());
        shot.BufferWidth = width;
        shot.BufferHeight = height;
        plug.Message(PM_SNAPSHOT, 0, reinterpret_cast<VpWord>(&shot));
        shownWidth = shot.ShownWidth;
        shownHeight = shot.ShownHeight;
    }
    OsDestroyWindow(window);
    if (shownWidth <= 0 || shownHeight <= 0 || shownWidth > width || shownHeight > height) {
        std::fprintf(stderr, "velto-host: the plug-in drew no snapshot (shown size %dx%d)\n", shownWidth, shownHeight);
        return 2;
    }
    const size_t stride = size_t(shownWidth) * 3, bytes = stride * size_t(shownHeight);
    bool drawn = false;
    for (size_t i = 0; i < bytes && !drawn; ++i) drawn = buffer[i] != kUntouched;
    if (!drawn) {
        std::fprintf(stderr, "velto-host: the plug-in reported a %dx%d snapshot but drew nothing\n", shownWidth,
                     shownHeight);
        return 2;
    }
    // Bottom-up blue, green, red rows of exactly 3 x width bytes, to top-down RGB.
    std::vector<uint8_t> rgb(bytes);
    for (int32_t y = 0; y < shownHeight; ++y) {
        const uint8_t* src = buffer.data() + size_t(shownHeight - 1 - y) * stride;
        uint8_t* dst = rgb.data() + size_t(y) * stride;
        for (int32_t x = 0; x < shownWidth; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    WriteRgbPng(out, rgb, shownWidth, shownHeight);
    std::printf("wrote %s (%dx%d)\n", out.c_str(), shownWidth, shownHeight);
    return 0;
}
