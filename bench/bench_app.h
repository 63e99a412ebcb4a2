// What every toolkit benchmark sets up, as the plug-in does: the signal
// and font companions found through the registry, the display metrics, and
// a pump that hands queued messages to the application. Main thread only.
#pragma once

#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "framework/application.h"
#include "platform/message.h"
#include "support/registry_fixture.h"
#include "text/font_aliases.h"
#include "ui/disp_metrics.h"

namespace benchtree {

inline void Pump() {
    OsMsg m;
    while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE) && m.message != OS_WM_QUIT) Application->ProcessMessage(m);
}

// The companions and the display metrics, once per program.
inline void LoadCompanions() {
    static const bool loaded = [] {
        velto::test::ResetRegistry();
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        ResolveFolders();
        LoadSignalLibrary();
        TextStartup();
        InitDispMetrics();
        return true;
    }();
    (void)loaded;
}

} // namespace benchtree
