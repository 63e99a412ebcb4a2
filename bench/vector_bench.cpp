// Filling a rounded-rectangle path through the vector renderer's slots,
// against cairo filling the same path on an image surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "gfx/vector_slots.h"
#include "platform/library.h"
#include "support/built_companion.h"
#include "support/vector_paths.h"

namespace vs = vector_slots;

namespace {

using velto::test::kKappa;

TVectorRenderer* MakeRenderer() {
    static OsModule module = OsLoadLibrary(velto::test::kBuiltSignalLibrary);
    auto create = reinterpret_cast<TAggCreateInstance>(OsGetProcAddress(module, "AggCreateInstance"));
    return create ? create() : nullptr;
}

void OursRoundRect(benchmark::State& state) {
    int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint32_t> pixels(size_t(w) * h);
    TVectorRenderer* r = MakeRenderer();
    if (!r) {
        state.SkipWithError("no renderer");
        return;
    }
    vs::Get<vs::Attach>(r, VS_Attach)(r, pixels.data(), w, h, w * 4);
    double x0 = 1.5, y0 = 1.5, x1 = w - 1.5, y1 = h - 1.5, rad = std::min(w, h) / 5.0;
    for (auto _ : state) {
        velto::test::RoundRectPath(r, x0, y0, x1, y1, rad);
        vs::Get<vs::SetColor>(r, VS_SetFillColor)(r, 0xC0604020);
        vs::Get<vs::Draw>(r, VS_Draw)(r, VD_Fill);
        benchmark::DoNotOptimize(pixels.data());
    }
    vs::Get<vs::Release>(r, VS_Release)(r);
}

void PeerRoundRect(benchmark::State& state) {
    int w = int(state.range(0)), h = int(state.range(1));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    double x0 = 1.5, y0 = 1.5, x1 = w - 1.5, y1 = h - 1.5, rad = std::min(w, h) / 5.0, k = rad * kKappa;
    for (auto _ : state) {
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
        cairo_set_source_rgba(cr, 0x60 / 255.0, 0x40 / 255.0, 0x20 / 255.0, 0xC0 / 255.0);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(OursRoundRect)->Name("roundrect-fill-170x55-vs-cairo/ours")->Args({170, 55});
BENCHMARK(PeerRoundRect)->Name("roundrect-fill-170x55-vs-cairo/peer")->Args({170, 55});
BENCHMARK(OursRoundRect)->Name("roundrect-fill-1080p-vs-cairo/ours")->Args({1920, 1080});
BENCHMARK(PeerRoundRect)->Name("roundrect-fill-1080p-vs-cairo/peer")->Args({1920, 1080});
BENCHMARK_MAIN();
