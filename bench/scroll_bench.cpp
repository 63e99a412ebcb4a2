// A smooth scroll of a 2000-row list: the rows' scroller is pushed on by
// 40 pixels every frame and the animation timer steps once, for 60 frames;
// the list moves its pixels and paints only the rows that come in. The
// peer is one full-surface copy of the list per frame (memcpy), so the
// ratio is the painting cost per frame in surface copies.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "controls/paint_root.h"
#include "controls/quick_scroller.h"
#include "controls/quick_win_control.h"
#include "dsp/library_location.h"
#include "dsp/signal_table.h"
#include "framework/application.h"
#include "framework/form.h"
#include "gfx/dib.h"
#include "platform/paint.h"
#include "support/registry_fixture.h"
#include "text/font_aliases.h"
#include "text/quick_font.h"
#include "text/text_draw.h"
#include "ui/anim_timer.h"
#include "ui/disp_metrics.h"

namespace {

constexpr int kRows = 2000, kRowHeight = 20, kWidth = 300, kHeight = 400, kFrames = 60;

using benchtree::LoadCompanions;
using benchtree::Pump;

// Rows of text at a vertical offset; paints only the rows in the clip.
class RowList : public TQuickCustomControl {
public:
    explicit RowList(TComponent* Owner) : TQuickCustomControl(Owner) {
        for (int i = 0; i < kRows; ++i) {
            const std::string s = "Row " + std::to_string(i) + "  value " + std::to_string(i * 37 % 1000);
            captions_.emplace_back(s.begin(), s.end());
        }
        QuickFont().SetName("Arial");
        QuickFont().SetHeight(9.0f);
    }
    void SetOffset(int32_t Value) {
        if (Value == offset_) return;
        const int32_t dy = offset_ - Value;
        offset_ = Value;
        if (HandleAllocated()) ScrollRootArea(this, TRect{0, 0, Width(), Height()}, 0, dy, 0);
    }
    void Paint() override {
        TDIB* d = QuickCanvas()->DIB;
        if (!d) return;
        const TRect clip = d->GetClipRect();
        const int32_t first = std::max(0, (clip.Top + offset_) / kRowHeight);
        const int32_t last = std::min(kRows - 1, (clip.Bottom + offset_) / kRowHeight);
        for (int32_t i = first; i <= last; ++i) {
            const int32_t y = i * kRowHeight - offset_;
            d->FillRect(TRect{0, y, Width(), y + kRowHeight}, (i & 1) ? 0xFFF0F0F0u : 0xFFFFFFFFu);
            TRect r{6, y, Width() - 6, y + kRowHeight};
            DrawTextInt(*d, QuickFont(), captions_[size_t(i)], 256, 0x202020, TF_VCENTER, r);
        }
    }

private:
    std::vector<std::u16string> captions_;
    int32_t offset_ = 0;
};

void SmoothScroll2000RowsOurs(benchmark::State& st) {
    LoadCompanions();
    SetAnimFrameInterval(16);
    SetSmoothingFactor(128);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, kWidth + 17, kHeight);
    auto* list = new RowList(form.get());
    list->SetBounds(0, 0, kWidth, kHeight);
    list->SetParent(form.get());
    SetPaintRoot(list, true);
    auto* bar = new TQuickScroller(form.get());
    bar->SetOrientation(TTrackOrientation::trVertical);
    bar->SetBounds(kWidth, 0, 17, kHeight);
    bar->SetRange(0, kRows * kRowHeight - kHeight, 0);
    bar->SmoothingTime = 200;
    bar->OnChange = [&](TObject*) { list->SetOffset(int32_t(bar->ShownPosition())); };
    bar->SetParent(form.get());
    form->Show();
    Pump();
    // The shared timer in manual mode: one step per frame here.
    static int dummy;
    auto noop = [](void*) VELTO_CALL {};
    RegisterAnimStep(noop, &dummy, false);
    TAnimTimer* timer = SharedAnimTimerIfAcquired();
    timer->Ops->SetManual(timer, 1);
    OsHWND h = list->Handle();
    OsUpdateWindow(h);
    for (auto _ : st) {
        if (bar->Position() + 60 * 40 > bar->MoveMax()) {
            st.PauseTiming();
            bar->ChangePosition(0, 0, 0);
            OsUpdateWindow(h);
            st.ResumeTiming();
        }
        for (int f = 0; f < kFrames; ++f) {
            bar->ChangePosition(cpMaySmooth, 0, bar->Position() + 40);
            timer->Ops->StepFrames(timer, 1);
            OsUpdateWindow(h);
        }
    }
    st.counters["end_offset"] = bar->ShownPosition();
    timer->Ops->SetManual(timer, 0);
    UnregisterAnimStep(noop, &dummy);
    form.reset();
    Pump();
}
void SmoothScroll2000RowsPeer(benchmark::State& st) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0xFFF0F0F0u), to(from.size());
    for (auto _ : st) {
        for (int f = 0; f < kFrames; ++f) {
            std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(SmoothScroll2000RowsOurs)->Name("smooth-scroll-2000-rows-60-frames/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(SmoothScroll2000RowsPeer)->Name("smooth-scroll-2000-rows-60-frames/peer")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
