// Repainting through the paint list against the plain work a repaint cannot
// beat: the effect editor's tree repainted after one control changed, beside
// a memcpy of its whole 170 x 55 surface; and a full repaint of a
// 1920 x 1080 root holding 200 controls, beside a pixman fill of that area.
// Both run on the headless desktop with the signal and font companions
// loaded, as in the plug-in.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/quick_graphic_control.h"
#include "editor_tree.h"
#include "gfx/dib.h"

namespace {

using namespace benchtree;

void EditorOneControlRepaintOurs(benchmark::State& st) {
    LoadCompanions();
    EditorTree tree;
    OsHWND root = tree.panel->Handle();
    int32_t value = 0;
    for (auto _ : st) {
        tree.status->SetValue(value ^= 1); // one control changes: only its cells are invalidated
        OsUpdateWindow(root);
    }
}
void EditorOneControlRepaintPeer(benchmark::State& st) {
    std::vector<uint32_t> from(170 * 55, 0xFF31373Bu), to(170 * 55);
    for (auto _ : st) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EditorOneControlRepaintOurs)->Name("editor-one-control-repaint-170x55/ours");
BENCHMARK(EditorOneControlRepaintPeer)->Name("editor-one-control-repaint-170x55/peer");

// A windowless control that fills its rectangle through the surface.
class Tile : public TQuickGraphicControl {
public:
    Tile(TComponent* Owner, uint32_t Pixel) : TQuickGraphicControl(Owner), pixel_(Pixel) {}
    void Paint() override {
        if (TDIB* d = QuickCanvasOf(this)->DIB) d->FillRect(TRect{0, 0, Width(), Height()}, pixel_, 256);
    }

private:
    uint32_t pixel_;
};

class Root : public TQuickCustomControl {
public:
    using TQuickCustomControl::TQuickCustomControl;
    void Paint() override {
        if (TDIB* d = QuickCanvas()->DIB) d->FillRect(TRect{0, 0, Width(), Height()}, 0xFF202020u, 256);
    }
};

void FullRepaint200Ours(benchmark::State& st) {
    LoadCompanions();
    OsMonitorDesc big{};
    big.monitor = OsRect{0, 0, 1920, 1080};
    big.work = big.monitor;
    big.ppi = 96;
    big.refreshNumerator = 60;
    big.refreshDenominator = 1;
    big.primary = 1;
    OsDesktopSetMonitors(&big, 1);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 1920, 1080);
    auto* root = new Root(form.get());
    root->SetBounds(0, 0, 1920, 1080);
    root->SetParent(form.get());
    SetPaintRoot(root, true);
    // 20 x 10 controls of 80 x 90 with gaps: the root shows between them.
    for (int i = 0; i < 200; ++i) {
        auto* t = new Tile(form.get(), 0xFF000000u | uint32_t(i * 0x010305));
        t->SetBounds(8 + (i % 20) * 95, 8 + (i / 20) * 106, 80, 90);
        t->SetParent(root);
    }
    form->Show();
    Pump();
    OsHWND h = root->Handle();
    for (auto _ : st) {
        OsInvalidateRect(h, nullptr, false);
        OsUpdateWindow(h);
    }
    form.reset();
    Pump();
    OsDesktopReset();
}
void FullRepaint200Peer(benchmark::State& st) {
    std::vector<uint32_t> bits(size_t(1920) * 1080);
    for (auto _ : st) {
        pixman_fill(bits.data(), 1920, 32, 0, 0, 1920, 1080, 0xFF202020u);
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FullRepaint200Ours)->Name("root-200-controls-full-repaint-1920x1080/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(FullRepaint200Peer)->Name("root-200-controls-full-repaint-1920x1080/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
