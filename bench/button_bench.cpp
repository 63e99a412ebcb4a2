// Painting a 100 x 30 vector-styled button (rounded corners, single opaque
// outline, raised face) through the button's own Paint, against cairo
// filling the same rounded frame with a vertical gradient and stroking its
// outline on an image surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

#include "controls/quick_btn.h"
#include "controls/quick_canvas.h"
#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "gfx/dib.h"
#include "support/registry_fixture.h"
#include "support/vector_paths.h"
#include "ui/disp_metrics.h"

namespace {

constexpr int kW = 100, kH = 30;

// Paint is the button's protected drawing entry; the benchmark calls it as
// the paint list would, with the surface bound to the canvas.
class BenchButton : public TQuickBtn {
public:
    BenchButton() : TQuickBtn(nullptr) {}
    void PaintInto(TDIB& d) {
        // The canvas only borrows the surface: it is bound just for this Paint and cleared
        // afterwards, so no pointer to the caller's TDIB stays behind.
        QuickCanvas()->DIB = &d;
        Paint();
        QuickCanvas()->DIB = nullptr;
    }
};

void LoadSignal() {
    // The static initialiser runs the set-up once per program, however often the benchmark
    // function is entered. Order matters: the registry path must be in place before the folders
    // are resolved, and the folders before the library is loaded.
    static bool done = [] {
        velto::test::ResetRegistry();
        velto::test::SetRegString(OS_HKEY_CURRENT_USER, velto::test::kPathsKey, u"Shared DLLs", u"" VELTO_BIN_DIR "/");
        ResolveFolders();
        return LoadSignalLibrary();
    }();
    (void)done;
}

void OursButton(benchmark::State& state) {
    LoadSignal();
    TDIB d(kW, kH, 32);
    BenchButton b;
    // Auto-sizing is turned off before the bounds are set, so the button keeps the 100 x 30 that
    // the surface and the peer use.
    b.SetOptions(b.Options() & ~tbAutoSize);
    b.SetBounds(0, 0, kW, kH);
    b.SetStyle(FS_Sober);
    b.SetAllCorners(BC_Rounded_Medium);
    b.SetBorderStyleEx(bsxSingle | bsxOpaque);
    b.SetColor(0x3A7AB8);
    for (auto _ : state) {
        b.PaintInto(d);
        benchmark::DoNotOptimize(d.ScanLine(0));
    }
}

void PeerButton(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    // k is the distance from each corner's tangent points to its Bézier control points, which
    // makes each curve approximate a quarter circle of radius rad.
    const double rad = 3.5, k = rad * velto::test::kKappa;
    auto path = [&](double x0, double y0, double x1, double y1) {
        cairo_new_path(cr);
        cairo_move_to(cr, x0 + rad, y0);
        cairo_line_to(cr, x1 - rad, y0);
        cairo_curve_to(cr, x1 - rad + k, y0, x1, y0 + rad - k, x1, y0 + rad);
        cairo_line_to(cr, x1, y1 - rad);
        cairo_curve_to(cr, x1, y1 - rad + k, x1 - rad + k, y1, x1 - rad, y1);
        cairo_line_to(cr, x0 + rad, y1);
        cairo_curve_to(cr, x0 + rad - k, y1, x0, y1 - rad + k, x0, y1 - rad);
        cairo_line_to(cr, x0, y0 + rad);
        cairo_curve_to(cr, x0, y0 + rad - k, x0 + rad - k, y0, x0 + rad, y0);
        cairo_close_path(cr);
    };
    // The stops are the button's colour 0x3A7AB8, read as BBGGRR (red B8, green 7A, blue 3A), with
    // 0x0B added to each channel at the top (C3, 85, 45) and 7 taken off at the bottom (B1, 73,
    // 33).
    cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, kH);
    cairo_pattern_add_color_stop_rgb(face, 0, 0xC3 / 255.0, 0x85 / 255.0, 0x45 / 255.0);
    cairo_pattern_add_color_stop_rgb(face, 1, 0xB1 / 255.0, 0x73 / 255.0, 0x33 / 255.0);
    for (auto _ : state) {
        path(1, 1, kW - 1, kH - 1);
        cairo_set_source(cr, face);
        cairo_fill(cr);
        // cairo_fill has consumed the first path, so the outline needs its own. Centred on half
        // pixels, a stroke of width 1 covers exactly the outermost pixel along the straight sides,
        // from 0 to 1, and meets the face where it starts at 1.
        path(0.5, 0.5, kW - 0.5, kH - 0.5);
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        // cairo requires a flush before the surface's pixels are read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_pattern_destroy(face);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(OursButton)->Name("button-paint-100x30-vs-cairo/ours");
BENCHMARK(PeerButton)->Name("button-paint-100x30-vs-cairo/peer");
BENCHMARK_MAIN();
