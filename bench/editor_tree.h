// The effect editor's tree (tests/support/editor_tree.h) shown on the
// desktop, with the signal and font companions loaded as in the plug-in;
// shared by the repaint and editor benchmarks.
#pragma once

#include "bench_app.h"
#include "controls/paint_root.h"
#include "platform/paint.h"
#include "support/editor_tree.h"

namespace benchtree {

// The editor's tree (tests/support), shown on the desktop.
struct EditorTree : velto::test::EditorTree {
    explicit EditorTree(bool fade = false) : velto::test::EditorTree(fade) {
        form->Show();
        Pump();
    }
};

} // namespace benchtree
