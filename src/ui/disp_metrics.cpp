#include "ui/disp_metrics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/screen.h"
#include "gfx/vector_bridge.h"
#include "platform/desktop.h"
#include "platform/registry.h"
#include "text/font_aliases.h"
#include "ui/anim_timer.h"
#include "ui/cursors.h"

TDispMetrics* BaseMetrics = nullptr;
TDispMetrics* MainMetrics = nullptr;
TDispMetrics* PopupMetrics = nullptr;
TDispMetrics* ToolbarMetrics = nullptr;
TDispMetrics* RoundedMetrics = nullptr;

int32_t MonitorTruePPI = 0;
int32_t DragThreshold = 2;
int32_t MainPPISetting = 0, PopupsPPISetting = 0, ToolbarsPPISetting = 0, CursorsPPISetting = 0, RoundedPPISetting = 0,
        PPIFlags = 1;

// The toolkit cursors live in this layer: their hook is set from the start.
constinit TDispMetricsHooks DispMetricsHooks = [] {
    TDispMetricsHooks hooks{};
    hooks.SetupCursors = +[] { SetupCursors(); };
    return hooks;
}();

namespace {

int32_t gInputDeviceType = 0;
int32_t gFancyAnimations = 2;
int32_t gSmoothingFactor = 128;
bool gMenuTransparency = true;
int32_t gMenuTransparencyMode = 1;
bool gCursorsSetUp = false;

// Nearest integer, ties to even. Taken in double: in float, 3 - 0.49999997
// is exactly 2.5 and would round to 2, not to the floor of 3.
int32_t Nearest(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
constexpr double kJustBelowHalf = 0.49999997;
// Largest true resolution taken from a setting (an 8K phone-sized panel is
// below it); a larger one would only make TruePx overflow.
constexpr int32_t kMaxTruePPI = 1200;

void RecomputeMenuTransparencyMode() {
    if (!gMenuTransparency || gFancyAnimations <= 0) {
        gMenuTransparencyMode = 0;
        return;
    }
    bool composed = false;
    gMenuTransparencyMode = OsDwmIsCompositionEnabled(&composed) ? (composed ? 2 : 0) : 1;
}

// Integer value as the settings reader gives it: a number stored as a
// string is converted; a missing value or a string that is no number gives
// the default.
bool ParseInt(const std::u16string& s, int32_t* out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        v = v * base + d;
        if (v > (int64_t{1} << 32)) return false;
    }
    if (negative) v = -v;
    if (base == 10 && (v < INT32_MIN || v > INT32_MAX)) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v)); // hex may spell the full 32 bits
    return true;
}

int32_t ReadInt(OsHKey key, const char16_t* name, int32_t fallback) {
    if (!key) return fallback;
    uint32_t type = 0, size = 0;
    if (OsRegQueryValue(key, name, &type, nullptr, &size) != OS_ERROR_SUCCESS) return fallback;
    if (type == OS_REG_DWORD && size == 4) {
        uint32_t v = 0;
        if (OsRegQueryValue(key, name, &type, &v, &size) != OS_ERROR_SUCCESS) return fallback;
        return static_cast<int32_t>(v);
    }
    if ((type == OS_REG_SZ || type == OS_REG_EXPAND_SZ) && size <= 256) {
        char16_t buf[128] = {};
        if (OsRegQueryValue(key, name, &type, buf, &size) != OS_ERROR_SUCCESS) return fallback;
        std::u16string s(buf, size / sizeof(char16_t));
        while (!s.empty() && s.back() == u'\0') s.pop_back(); // no terminator assumed
        int32_t v;
        return ParseInt(s, &v) ? v : fallback;
    }
    return fallback;
}

void SetInputDeviceType(int32_t type, bool keepCursors) {
    gInputDeviceType = type;
    if (DispMetricsHooks.ApplyInputDeviceType) DispMetricsHooks.ApplyInputDeviceType(type, keepCursors);
}

} // namespace

TDispMetrics::TDispMetrics() {
    PPI = 96;
    Scale = InvScale = 1.0f;
    TruePPI = 96;
    TrueScale = 1.0f;
    SetLineScale(1.0f);
    WholeScale = 1;
}

void TDispMetrics::SetPPI(int32_t ppi, int32_t truePPI) {
    ppi = std::clamp(ppi, 96, 384);
    float s = static_cast<float>(ppi) / 96.0f;
    s = s < 2.0f ? static_cast<float>(Nearest(s * 4.0f)) * 0.25f : static_cast<float>(Nearest(s * 2.0f)) * 0.5f;
    Scale = s;
    PPI = Nearest(s * 96.0f);
    InvScale = 1.0f / s;
    TruePPI = truePPI;
    TrueScale = static_cast<float>(truePPI) / 96.0f;
    float lineScale;
    if (PPI == 96)
        lineScale = 1.0f;
    else if (PPIFlags & 1)
        lineScale = Scale;
    else
        lineScale = std::max(1.0f, Scale * 0.5f);
    SetLineScale(lineScale);
    WholeScale = Nearest(double{Scale} - kJustBelowHalf);
    DragThreshold = TruePx(2.0f);
}

void TDispMetrics::SetLineScale(float l) {
    LineUnit = Nearest(double{l} - kJustBelowHalf);
    ThinLineUnit = std::max(1, Nearest(double{l} * 0.55 - kJustBelowHalf));
    LineUnitF = static_cast<float>(LineUnit);
    ThinLineUnitF = static_cast<float>(ThinLineUnit);
    LineScale = l;
    HalfLineScale = std::max(1.0f, l * 0.5f);
}

int32_t TDispMetrics::ScalePx(float v) const { return Nearest(double{v} * Scale - kJustBelowHalf); }
int32_t TDispMetrics::TruePx(float v) const { return Nearest(double{v} * TrueScale - kJustBelowHalf); }

int32_t InputDeviceType() { return gInputDeviceType; }
void StoreInputDeviceType(int32_t type) { gInputDeviceType = type; }
int32_t FancyAnimations() { return gFancyAnimations; }
int32_t SmoothingFactor() { return gSmoothingFactor; }
bool MenuTransparency() { return gMenuTransparency; }
int32_t MenuTransparencyMode() { return gMenuTransparencyMode; }

void SetFancyAnimations(int32_t level) {
    if (level == gFancyAnimations) return;
    gFancyAnimations = level;
    RecomputeMenuTransparencyMode();
    if (DispMetricsHooks.FancyAnimationsChanged) DispMetricsHooks.FancyAnimationsChanged(level);
}

void SetSmoothingFactor(int32_t value) {
    gSmoothingFactor = value;
    SetAnimFrameInterval(AnimFrameInterval()); // the timer takes the interval again
}

void SetMenuTransparency(bool on) {
    gMenuTransparency = on;
    RecomputeMenuTransparencyMode();
}

void ApplyPPIs(int32_t mainPPI, int32_t popups, int32_t toolbars, int32_t rounded, int32_t truePPI) {
    if (!MainMetrics) return;
    if (mainPPI < 96) mainPPI = std::max<int32_t>(96, static_cast<int32_t>(OsGetScreenPPI()));
    if (popups < 96) popups = mainPPI;
    if (toolbars < 96) toolbars = mainPPI;
    // The desktop must stay at least 512 scaled pixels high; a tiny or
    // unknown desktop height never takes a resolution below 96 (it would
    // drive TruePPI and the drag threshold to 0).
    const int64_t limit = int64_t{OsGetSystemMetrics(OS_SM_CYVIRTUALSCREEN)} * 96 / 512;
    const auto limited = [limit](int32_t v) {
        return static_cast<int32_t>(std::max<int64_t>(96, std::min<int64_t>(v, limit)));
    };
    mainPPI = limited(mainPPI);
    popups = limited(popups);
    toolbars = limited(toolbars);
    if (rounded < 96) rounded = mainPPI;
    // Settings are untrusted: no overflow near INT32_MAX.
    rounded = static_cast<int32_t>(std::min<int64_t>((int64_t{rounded} + 48) / 96 * 96, 384));
    if (truePPI < 96) truePPI = MonitorTruePPI != 0 ? MonitorTruePPI : mainPPI;
    truePPI = std::min(truePPI, kMaxTruePPI);
    MainMetrics->SetPPI(mainPPI, truePPI);
    PopupMetrics->SetPPI(popups, truePPI);
    ToolbarMetrics->SetPPI(toolbars, truePPI);
    RoundedMetrics->SetPPI(rounded, truePPI);
    // New vector renderers take their resolution factor from the main metrics.
    SetVectorTruePPI(MainMetrics->TruePPI);
    if (DispMetricsHooks.ReapplyInputDeviceType) DispMetricsHooks.ReapplyInputDeviceType();
    if (DispMetricsHooks.ClearScaledBitmaps) DispMetricsHooks.ClearScaledBitmaps();
}

void LoadDispSettings() {
    OsHKey key = nullptr;
    if (OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"Software\\Corvane\\Shared\\General", &key) != OS_ERROR_SUCCESS)
        key = nullptr;
    SetInputDeviceType(ReadInt(key, u"Input device type", 0), true);
    SetFancyAnimations(ReadInt(key, u"Fancy animations", 2));
    SetSmoothingFactor(ReadInt(key, u"Smoothing factor", 128));
    SetMenuTransparency(ReadInt(key, u"Menu transparency", 1) != 0);
    MainPPISetting = ReadInt(key, u"Main PPI", 0);
    PopupsPPISetting = ReadInt(key, u"Popups PPI", 0);
    ToolbarsPPISetting = ReadInt(key, u"Toolbars PPI", 0);
    CursorsPPISetting = ReadInt(key, u"Cursors PPI", 0);
    RoundedPPISetting = ReadInt(key, u"Rounded PPI", 0);
    const int32_t truePPI = ReadInt(key, u"True PPI", 0);
    PPIFlags = ReadInt(key, u"PPI flags", 1);
    ApplyPPIs(MainPPISetting, PopupsPPISetting, ToolbarsPPISetting, RoundedPPISetting, truePPI);
    if (key) OsRegCloseKey(key);
}

void InitDispMetrics() {
    if (BaseMetrics) return;
    BaseMetrics = new TDispMetrics;
    MainMetrics = new TDispMetrics;
    PopupMetrics = new TDispMetrics;
    ToolbarMetrics = new TDispMetrics;
    RoundedMetrics = new TDispMetrics;
    MonitorTruePPI = 0;
    OsMonitorDesc first;
    if (OsDesktopGetMonitorCount() > 0 && OsDesktopGetMonitor(0, &first)) {
        // The headless desktop's raw resolution is square: x = y.
        const int32_t x = static_cast<int32_t>(first.ppi), y = x;
        MonitorTruePPI = std::clamp((x + y) / 2, 96, 400);
    }
    // The platform has no resolution-awareness query: the process counts as aware.
    const int32_t p = static_cast<int32_t>(OsGetScreenPPI());
    ApplyPPIs(p, p, p, p, p);
    LoadDispSettings();
    RecomputeMenuTransparencyMode();
    CreateFontAliases(); // the font system's one-time set-up
    // Drawing the cursors takes most of the start-up time and a process
    // that shows no window never needs them: they are drawn when the
    // screen first looks one up.
    if (!gCursorsSetUp && DispMetricsHooks.SetupCursors) {
        gCursorsSetUp = true;
        ScreenCursorsFirstUse = +[] {
            if (DispMetricsHooks.SetupCursors) DispMetricsHooks.SetupCursors();
        };
    }
}

void FreeDispMetrics() {
    ScreenCursorsFirstUse = nullptr;
    FreeToolkitCursors(); // the cursor font goes before the font cache does
    gCursorsSetUp = false;
    for (TDispMetrics** m : {&BaseMetrics, &MainMetrics, &PopupMetrics, &ToolbarMetrics, &RoundedMetrics}) {
        delete *m;
        *m = nullptr;
    }
}
