// The scroll bar of a menu whose columns do not fit: shown at the bottom
// with the scroll range, its knob following the highlight, the wheel
// scrolling smoothly on the animation timer, a drag on the knob.
#include <cmath>

#include "support/menu_fixture.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"

using namespace velto::test;

namespace {

const auto* const kEnv = RegisterSignalLibrary();

class MenuScrollBar : public MenuTest {
protected:
    void ThreeWideColumns() {
        OsMonitorDesc m{{0, 0, 300, 500}, {0, 0, 300, 500}, 96, 60, 1, 1};
        ASSERT_TRUE(OsDesktopSetMonitors(&m, 1));
        for (int i = 0; i < 60; ++i) Add(u"Item " + std::u16string(1, char16_t(u'A' + i % 26)));
        menu->OnOpenWindow = [](TObject*, TQuickPopupMenuWindow* w) {
            TQuickMenuProp& p = w->Look();
            p.Border = 2;
            p.Inset = TRect{2, 2, 2, 2};
            p.ItemHeight = 20;
        };
        for (int32_t i = 0; i < menu->Items()->Count(); ++i)
            menu->Items()->Items(i)->OnMeasureItem = [](TObject*, TCanvas*, int32_t& w, int32_t& h) {
                w = 120;
                h = 20;
            };
    }
};

TEST_F(MenuScrollBar, ShowsAtTheBottomFollowsTheHighlightAndScrollsWithTheWheel) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP); // a monitor too low for the columns
    ThreeWideColumns();
    TAnimTimer* t = nullptr;
    int wheelFrames = 0;
    Run(10, 10,
        {[&] {
             TQuickPopupMenuWindow* w = Top();
             ASSERT_TRUE(w->ScrollBarShown());
             TNumBar* bar = w->ScrollBar();
             ASSERT_NE(bar, nullptr);
             EXPECT_TRUE(bar->Visible());
             EXPECT_EQ(bar->Top(), w->ClientHeight() - w->ScrollBarHeight() - 2);
             EXPECT_EQ(bar->Width(), w->ClientWidth() - 4);
             EXPECT_EQ(bar->Height(), w->ScrollBarHeight());
             EXPECT_EQ(bar->MoveMin(), 0);
             EXPECT_EQ(bar->MoveMax(), w->ScrollRange());
             EXPECT_LT(bar->Min(), 0) << "elastic room";
             EXPECT_EQ(bar->KnobExtent(), TQuickPopupMenuWindow::KnobWidth(bar->TrackLength()));
             EXPECT_EQ(bar->Position(), 0);
             Key(OS_VK_END);
         },
         [&] {
             TQuickPopupMenuWindow* w = Top();
             ASSERT_GT(w->ScrollOffset(), 0);
             EXPECT_EQ(w->ScrollBar()->Position(), w->ScrollOffset()) << "the knob follows the highlight";
             EXPECT_EQ(w->ScrollBar()->KnobPixel(), w->ScrollBar()->ValueToPixel(w->ScrollOffset()));
             Key(OS_VK_HOME);
         },
         [&] {
             TQuickPopupMenuWindow* w = Top();
             EXPECT_EQ(w->ScrollOffset(), 0);
             EXPECT_EQ(w->ScrollBar()->Position(), 0);
             t = ManualTimer();
             ASSERT_NE(t, nullptr);
             MoveTo(TPoint{w->Left() + 40, w->Top() + 40});
             OsInjectMouseWheel(-120, false);
         },
         [&] {
             TQuickPopupMenuWindow* w = Top();
             TNumBar* bar = w->ScrollBar();
             const double target = std::min<double>(w->ScrollRange(), 50);
             EXPECT_EQ(bar->Position(), target) << "one notch: a line of 50";
             // The offset trails the target frame by frame, never past it.
             int32_t last = w->ScrollOffset();
             for (; wheelFrames < 200 && w->ScrollOffset() != target; ++wheelFrames) {
                 t->Ops->StepFrames(t, 1);
                 EXPECT_GE(w->ScrollOffset(), last);
                 EXPECT_LE(w->ScrollOffset(), target);
                 last = w->ScrollOffset();
             }
             EXPECT_EQ(w->ScrollOffset(), target);
             EXPECT_GT(wheelFrames, 2) << "smoothly, not at once";
             t->Ops->SetManual(t, 0);
             Key(OS_VK_ESCAPE);
         }});
}

} // namespace
