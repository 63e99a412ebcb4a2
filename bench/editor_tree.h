// The effect editor's tree (tests/support/editor_tree.h) shown on the
// desktop, with the signal and font companions loaded as in the plug-in;
// shared by the repaint and editor benchmarks.
#pragma once

#include "controls/paint_root.h"
#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "framework/application.h"
#include "platform/paint.h"
#include "support/editor_tree.h"
#include "support/registry_fixture.h"
#include "text/font_aliases.h"

namespace benchtree {

void Pump() {
    OsMsg m;
    while (OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE) && m.message != OS_WM_QUIT) Application->ProcessMessage(m);
}

// The companions, once per program.
void LoadCompanions() {
    static const bool loaded = [] {
        velto::test::ResetRegistry();
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        ResolveFolders();
        LoadSignalLibrary();
        TextStartup();
        return true;
    }();
    (void)loaded;
}

// The editor's tree (tests/support), shown on the desktop.
struct EditorTree : velto::test::EditorTree {
    explicit EditorTree(bool fade = false) : velto::test::EditorTree(fade) {
        form->Show();
        Pump();
    }
};

} // namespace benchtree
