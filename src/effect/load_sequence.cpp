#include "effect/load_sequence.h"

#include <exception>
#include <string>

#include "controls/look_settings.h"
#include "controls/menu_hooks.h"
#include "controls/quick_btn.h"
#include "controls/quick_scroller.h"
#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "effect/synth_res_module.h"
#include "forms/wp_form.h"
#include "framework/application.h"
#include "gfx/dib.h"
#include "menus/button_menus.h"
#include "menus/quick_popup_menu.h"
#include "platform/debug.h"
#include "platform/utf.h"
#include "platform/window.h"
#include "plug/editor_services.h"
#include "plug/library_runtime.h"
#include "plug/plug_helper.h"
#include "text/font_aliases.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"
#include "ui/quick_timer.h"
#include "ui/touch_engine.h"
#include "ui/touch_tools.h"

namespace {

void LoadSignalStep() {
    ResolveFolders();
    bool all = LoadSignalLibrary();
    int bound = 0;
    const void* const* slots = reinterpret_cast<const void* const*>(&Signal);
    for (int i = 0; i < kSignalEntryCount; ++i) bound += slots[i] != nullptr;
    std::u16string what = SignalLibraryFailure().empty() ? u"signal library not found" : SignalLibraryFailure();
    if (OsModule m = SignalLibHandle()) {
        char16_t path[1024];
        uint32_t n = OsGetModuleFileName(m, path, 1024);
        what = u"signal library " + (n && n < 1024 ? std::u16string(path, n) : u"(path unknown)");
    }
    std::u16string line = u"VeltoPlug: " + what + u", " + os::ToUtf16(std::to_string(bound)) + u" of " +
                          os::ToUtf16(std::to_string(kSignalEntryCount)) + u" entries bound" +
                          (all ? u"" : u" (incomplete)");
    OsOutputDebugString(line.c_str());
}

void UnloadSignalStep() {
    UnloadSignalLibrary();
    ClearFolders();
}

// Touch tools come before the display metrics, which hand them the input
// device type; the toolkit's windows pass raw touch to the engine.
void InitTouchStep() {
    InitTouchTools();
    QuickControlHooks.TouchInput = &TouchEngineInput;
}

void FreeTouchStep() {
    QuickControlHooks.TouchInput = nullptr;
    FreeTouchTools();
}

// The button unit's finalisation releases the shared animation timer (it
// drops any step still registered) before the timer window goes; the
// scrollers' repeat timer goes first.
void FinishTimers() {
    FinalizeScrollerRepeat();
    QuickBtnUnitFinish();
    FinalizeQuickTimers();
}

// The popup menus need the fonts and the display metrics; the plug-in's
// navigation message reaches the open menu through them.
void InitMenusStep() {
    InitQuickMenus();
    InstallButtonMenus();
    PopupHostCommand = [](int32_t code, VpWord value) -> VpWord { return OpenMenuHostCommand(code, value); };
}

void FreeMenusStep() {
    PopupHostCommand = nullptr;
    RemoveButtonMenus();
    FinalizeQuickMenus();
}

// Whatever this library still has registered with the window system when
// the unload begins (a host that frees it with an editor shown, its timers
// and hooks live) goes first, on the unloading thread, while every object
// and its code are still there; the steps below then find nothing left
// that the system could call after the code has gone.
void RemoveRegistrations() {
    static const int anchor = 0;
    OsRemoveModuleRegistrations(&anchor);
}

// Dependency order: each step uses only what the steps above it set up
// (the heap and number format first, then the signal library, the helper,
// surfaces, text, touch, metrics and the look, the animation timer, the
// popup menus; the sweep of what is left registered runs first at unload).
const TLoadStep kSteps[] = {
    {"run-time settings", InitLibraryRuntime, nullptr},
    {"signal library", LoadSignalStep, UnloadSignalStep},
    // Nothing to start (the objects exist from static initialisation); at
    // unload they go after every step above them that may still use them.
    {"application objects", nullptr, FinalizeApplication},
    {"plug-in helper", CreatePlugHelper, FreePlugHelper},
    {"bitmap surfaces", InitDIBUnit, FinalizeDIBUnit},
    {"text", TextStartup, TextShutdown},
    {"touch tools", InitTouchStep, FreeTouchStep},
    {"display metrics", InitDispMetrics, FreeDispMetrics},
    {"forms", InitWPFormsUnit, nullptr},
    {"control look settings", LoadHighVisibility, nullptr},
    {"buttons (animation frame interval)", QuickBtnUnitStart, FinishTimers},
    {"popup menus", InitMenusStep, FreeMenusStep},
    {"window-system registrations", nullptr, RemoveRegistrations},
    // Made by the first editor; its menu goes before the menus layer does.
    {"effect resources", nullptr, FreeSynthResModule},
};
constexpr int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);
int g_done = 0;

} // namespace

void RunLoadSequence() {
    // A host process must survive whatever a step throws: the failing step
    // is reported and the library stays loaded with the steps done so far.
    for (; g_done < kStepCount; ++g_done) {
        try {
            if (kSteps[g_done].Init) kSteps[g_done].Init();
        } catch (const std::exception& e) {
            OsOutputDebugString(
                (u"VeltoPlug: load step failed: " + os::ToUtf16(kSteps[g_done].Name) + u": " + os::ToUtf16(e.what()))
                    .c_str());
        } catch (...) {
            OsOutputDebugString((u"VeltoPlug: load step failed: " + os::ToUtf16(kSteps[g_done].Name)).c_str());
        }
    }
}

void RunUnloadSequence() {
    for (; g_done > 0; --g_done) {
        try {
            if (kSteps[g_done - 1].Fini) kSteps[g_done - 1].Fini();
        } catch (...) {}
    }
}
