// The effect editor's tree as the editor form builds it (support form
// 170 x 55, panel, bevel plate, the disabled "STATUS" label, the two-cell
// switch) painted at 96, 144 and 192 pixels per inch against golden images
// judged by eye.
#include <memory>
#include <vector>

#include "controls/paint_root.h"
#include "controls/quick_label.h"
#include "controls/switch_selector.h"
#include "controls/vector_bevel.h"
#include "forms/plugin_support_form.h"
#include "forms/wp_control.h"
#include "framework/app_fixture.h"
#include "gfx/dib.h"
#include "support/control_snapshot.h"
#include "support/editor_tree.h"
#include "support/png_golden.h"
#include "support/registry_fixture.h"
#include "support/signal_library_env.h"
#include "text/font_aliases.h"
#include "text/quick_font.h"
#include "ui/disp_metrics.h"

using namespace apptest;
using velto::test::EditorTree;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

class EditorTreeGolden : public AppTest {
protected:
    static void SetUpTestSuite() {
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        TextStartup();
    }
    // Scales the tree as the editor's creation does, to a main display of Ppi.
    static std::vector<uint32_t> Render(EditorTree& t, int32_t ppi, int32_t& w, int32_t& h) {
        TDispMetrics m;
        m.SetPPI(ppi);
        TDispMetrics* saved = MainMetrics;
        MainMetrics = &m;
        ScaleFormToMetrics(t.form.get());
        MainMetrics = saved;
        w = t.panel->Width();
        h = t.panel->Height();
        std::vector<uint32_t> px = velto::test::SnapshotControl(t.panel, w, h);
        ApplyDisplayMetrics(t.form.get(), BaseMetrics);
        return px;
    }
};

TEST_F(EditorTreeGolden, EditorTreeMatchesItsGoldenImageAtEachResolution) {
    struct Case {
        int32_t ppi, width, height;
    } cases[] = {{96, 170, 55}, {144, 255, 83}, {192, 340, 110}};
    for (const Case& c : cases) {
        EditorTree tree;
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px = Render(tree, c.ppi, w, h);
        EXPECT_EQ(w, c.width) << c.ppi;
        EXPECT_EQ(h, c.height) << c.ppi;
        EXPECT_EQ(tree.status->Value(), 1) << "a new editor shows the switch on";
        EXPECT_FALSE(tree.label->Enabled());
        EXPECT_EQ("", velto::test::MatchGolden("editor-tree-" + std::to_string(c.ppi), px, w, h)) << c.ppi;
    }
}

} // namespace
