// The effect editor's own figures: the whole editor painted at 96 PPI (every
// control of its tree into the panel's surface and onto its window), and
// one frame of the switch's fade (the animation timer's frame, the fade
// step, the invalidated cells repainted onto the window). The peer of both
// is cairo drawing the same shapes and texts on an image surface of the
// editor's size: the panel, the rounded bevel, the label's box and caption,
// the switch's track, caps, knob and caption; for the frame only what lies
// in the switch's rectangle (the label is left out). The peer writes no window: that copy is ours
// alone.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>

#include "editor_tree.h"
#include "platform/timer.h"
#include "ui/anim_timer.h"

namespace {

using namespace benchtree;

// The editor's shapes, as cairo draws them (colours 0x00BBGGRR as the form
// gives them).
class CairoEditor {
public:
    CairoEditor() {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 170, 55);
        cr_ = cairo_create(surface_);
        cairo_select_font_face(cr_, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }
    ~CairoEditor() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    CairoEditor(const CairoEditor&) = delete;
    CairoEditor& operator=(const CairoEditor&) = delete;

    // switchOnly: the area of the switch, as a frame of its fade repaints it.
    void Paint(bool switchOnly) {
        cairo_t* cr = cr_;
        cairo_save(cr);
        if (switchOnly) {
            cairo_rectangle(cr, 11, 14, 41, 28);
            cairo_clip(cr);
        }
        Colour(3880753);
        cairo_paint(cr);
        RoundRect(5, 5, 160, 45, 4);
        Colour(4604732);
        cairo_fill(cr);
        if (!switchOnly) { // the label lies outside the switch
            RoundRect(59, 5, 106, 16, 2);
            Colour(5459268);
            cairo_fill(cr);
            Text("STATUS", 9, 112, 13, 12038306, true);
        }
        // The switch: two rows of 14 pixels, the track on the right.
        const double x = 11, y = 14, h = 14, knobX = x + 41 - h + 0.5 * h, y1 = y + 0.5 * h, y2 = y + 28 - 0.5 * h;
        cairo_rectangle(cr, x + 41 - h + 1, y1, h - 1, y2 - y1);
        Colour(1447446);
        cairo_fill(cr);
        for (double cy : {y1, y2}) {
            Circle(knobX, cy, 0.5 * h, 1447446);
            Circle(knobX, cy, 0.45 * h, 3880753);
        }
        cairo_rectangle(cr, x + 41 - h + 1 + 0.05 * h, y1, 0.9 * h - 1, y2 - y1);
        Colour(3880753);
        cairo_fill(cr);
        Text("Off", 9, x, y + 0.6 * h, 12828601, false);
        Text("On", 9, x, y + h + 0.6 * h, 12828601, false);
        cairo_set_source_rgba(cr, 0xB9 / 255.0, 0xBF / 255.0, 0xC3 / 255.0, 0.8);
        cairo_arc(cr, knobX, y2, 0.375 * h, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, h / 3.0);
        cairo_arc(cr, knobX, y2, 0.375 * h - h / 6.0, 0, 2 * M_PI);
        Colour(12828601);
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_surface_flush(surface_);
    }
    const unsigned char* Data() { return cairo_image_surface_get_data(surface_); }

private:
    void Colour(uint32_t bgr) {
        cairo_set_source_rgb(cr_, (bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0, ((bgr >> 16) & 0xFF) / 255.0);
    }
    void RoundRect(double x, double y, double w, double h, double r) {
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr_, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr_, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr_);
    }
    void Circle(double x, double y, double r, uint32_t bgr) {
        cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
        Colour(bgr);
        cairo_fill(cr_);
    }
    void Text(const char* s, double size, double x, double y, uint32_t bgr, bool centred) {
        cairo_set_font_size(cr_, size);
        if (centred) {
            cairo_text_extents_t e;
            cairo_text_extents(cr_, s, &e);
            x -= e.width / 2 + e.x_bearing;
        }
        cairo_move_to(cr_, x, y);
        Colour(bgr);
        cairo_show_text(cr_, s);
    }

    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void EditorFullPaintOurs(benchmark::State& st) {
    LoadCompanions();
    EditorTree tree;
    OsHWND root = tree.panel->Handle();
    for (auto _ : st) {
        OsInvalidateRect(root, nullptr, false);
        OsUpdateWindow(root);
    }
}
void EditorFullPaintPeer(benchmark::State& st) {
    CairoEditor editor;
    for (auto _ : st) {
        editor.Paint(false);
        benchmark::DoNotOptimize(editor.Data());
    }
}
BENCHMARK(EditorFullPaintOurs)->Name("editor-full-paint-170x55-vs-cairo/ours");
BENCHMARK(EditorFullPaintPeer)->Name("editor-full-paint-170x55-vs-cairo/peer");

// Frames of a running fade: the value flips (not timed) whenever the last
// fade has settled, so every timed frame has cells still moving.
void EditorFadeFrameOurs(benchmark::State& st) {
    LoadCompanions();
    OsUseTestClock(true, 1000);
    {
        EditorTree tree(true);
        int32_t value = tree.status->Value();
        auto settled = [&] {
            for (const TCellInfo& c : tree.status->Cells())
                if (c.CellValue != 0 && c.CellValue != 1) return false;
            return true;
        };
        for (auto _ : st) {
            if (settled()) {
                tree.status->SetValue(value ^= 1);
                OsUpdateWindow(tree.panel->Handle()); // the flip's own repaint is not a frame
            }
            const auto start = std::chrono::steady_clock::now();
            OsAdvanceTestClock(uint32_t(AnimFrameInterval()));
            Pump();
            st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    Pump();
    OsUseTestClock(false, 0);
}
void EditorFadeFramePeer(benchmark::State& st) {
    CairoEditor editor;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        editor.Paint(true);
        benchmark::DoNotOptimize(editor.Data());
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(EditorFadeFrameOurs)->Name("editor-switch-fade-frame-vs-cairo/ours")->UseManualTime();
BENCHMARK(EditorFadeFramePeer)->Name("editor-switch-fade-frame-vs-cairo/peer")->UseManualTime();

} // namespace

BENCHMARK_MAIN();
