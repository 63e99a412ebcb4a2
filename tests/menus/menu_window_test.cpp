// The menu window: its column layout against the work area, hit tests, the
// scrolling of columns that do not fit, and golden images of its look.
#include <string>
#include <vector>

#include "controls/paint_root.h"
#include "gfx/dib.h"
#include "platform/touch.h"
#include "support/control_snapshot.h"
#include "support/menu_fixture.h"
#include "support/png_golden.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"

using namespace velto::test;

namespace {

const auto* const kEnv = RegisterSignalLibrary();

class MenuWindows : public MenuTest {
protected:
    // Scale-1 sizes the layout figures are worked out with.
    void FixedLook(int32_t itemHeight, int32_t itemWidth) {
        menu->OnOpenWindow = [itemHeight](TObject*, TQuickPopupMenuWindow* w) {
            TQuickMenuProp& p = w->Look();
            p.Border = 2;
            p.Inset = TRect{2, 2, 2, 2};
            p.ItemHeight = itemHeight;
        };
        for (int32_t i = 0; i < menu->Items()->Count(); ++i)
            menu->Items()->Items(i)->OnMeasureItem = [itemHeight, itemWidth](TObject*, TCanvas*, int32_t& w,
                                                                             int32_t& h) {
                w = itemWidth;
                h = itemHeight;
            };
    }
    void AddItems(int n) {
        for (int i = 0; i < n; ++i) Add(u"Item " + std::u16string(1, char16_t(u'A' + i % 26)));
    }
};

TEST_F(MenuWindows, ColumnHoldsItemsWhileItsHeightStaysWithinTheWorkArea) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsMonitorDesc m{{0, 0, 1000, 500}, {0, 0, 1000, 500}, 96, 60, 1, 1};
    ASSERT_TRUE(OsDesktopSetMonitors(&m, 1));
    AddItems(40);
    FixedLook(20, 60);
    Run(10, 10,
        {[&] {
             TQuickPopupMenuWindow* w = Top();
             ASSERT_EQ(w->ColumnCount(), 2);
             EXPECT_EQ(w->Column(1).FirstItem, 23) << "4 + 23 x 20 = 464 fits under 467, a 24th would not";
             EXPECT_EQ(w->Record(22).Column, 0);
             EXPECT_EQ(w->Record(22).Bottom, 2 + 2 + 23 * 20);
             EXPECT_EQ(w->Record(23).Top, 4);
             EXPECT_EQ(w->Height(), 464 + 4);
             EXPECT_FALSE(w->ScrollBarShown()) << "both columns fit the width";
             // Right moves to the neighbouring column at the same row.
             Key(OS_VK_DOWN);
         },
         [&] { Key(OS_VK_RIGHT); },
         [&] {
             EXPECT_EQ(Top()->HighlightIndex(), 23);
             Key(OS_VK_ESCAPE);
         }});
}

TEST_F(MenuWindows, ColumnsWiderThanTheWorkAreaScrollToTheHighlightedItem) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsMonitorDesc m{{0, 0, 300, 500}, {0, 0, 300, 500}, 96, 60, 1, 1};
    ASSERT_TRUE(OsDesktopSetMonitors(&m, 1));
    AddItems(60);
    FixedLook(20, 120);
    Run(10, 10,
        {[&] {
             TQuickPopupMenuWindow* w = Top();
             ASSERT_EQ(w->ColumnCount(), 3);
             EXPECT_EQ(w->Width(), 300 - 2) << "the area's width";
             EXPECT_TRUE(w->ScrollBarShown());
             EXPECT_EQ(w->Height(), 464 + 4 + w->ScrollBarHeight() - 1);
             EXPECT_GT(w->ScrollRange(), 0);
             EXPECT_EQ(TQuickPopupMenuWindow::KnobWidth(200), 52);
             EXPECT_EQ(TQuickPopupMenuWindow::KnobWidth(600), 128);
             Key(OS_VK_END);
         },
         [&] {
             TQuickPopupMenuWindow* w = Top();
             EXPECT_EQ(w->HighlightIndex(), 59);
             TRect r = w->ItemScreenRect(59);
             EXPECT_GT(w->ScrollOffset(), 0);
             EXPECT_LE(r.Right, w->Left() + w->Width()) << "scrolled into view";
             Key(OS_VK_HOME);
         },
         [&] {
             EXPECT_EQ(Top()->ScrollOffset(), 0);
             Key(OS_VK_ESCAPE);
         }});
}

TEST_F(MenuWindows, HitTestsGiveNoItemOnTheFrame) {
    AddItems(3);
    FixedLook(20, 60);
    Run(100, 100, {[&] {
            TQuickPopupMenuWindow* w = Top();
            EXPECT_EQ(w->ItemAt(1, 10), -1) << "x inside the frame";
            EXPECT_EQ(w->ItemAt(10, 1), -1) << "y inside the frame";
            EXPECT_EQ(w->ItemAt(w->Width() - 1, 10), -1);
            EXPECT_EQ(w->ItemAt(10, 4 + 5), 0);
            EXPECT_EQ(w->ItemAt(10, 4 + 45), 2);
            EXPECT_EQ(w->ItemAt(10, 4 + 65), -1) << "below the last item";
            EXPECT_EQ(w->ColumnAt(10), 0);
            EXPECT_EQ(w->ColumnAt(w->Width() + 50), -1);
            Key(OS_VK_ESCAPE);
        }});
}

class MenuLooks : public MenuTest {
protected:
    void BuildSampleMenu() {
        Add(u"&Open");
        TQuickMenuItem* checked = Add(u"Show grid");
        checked->SetChecked(true);
        TQuickMenuItem* radio = Add(u"Snap to edges");
        radio->SetRadioItem(true);
        radio->SetChecked(true);
        Add(u"Disabled entry")->SetEnabled(false);
        Add(u"-");
        TQuickMenuItem* more = Add(u"More");
        Add(more, u"Inner");
        Add(u"Close")->ShortCut = ShortCut('W', ssCtrl);
    }
    std::vector<uint32_t> Capture(TQuickPopupMenuWindow* w) {
        return velto::test::SnapshotControl(w, w->Width(), w->Height());
    }
    void ExpectLook(int32_t ppi, const char* name) {
        PopupMetrics->SetPPI(ppi);
        QuickMenuProp()->Reset();
        BuildSampleMenu();
        Run(100, 100,
            {[] { Key(OS_VK_DOWN); },
             [&] {
                 TQuickPopupMenuWindow* w = Top();
                 EXPECT_EQ("", MatchGolden(name, Capture(w), w->Width(), w->Height()));
                 Key(OS_VK_ESCAPE);
             }});
        PopupMetrics->SetPPI(96);
        QuickMenuProp()->Reset();
    }
};

TEST_F(MenuLooks, MenuWithCheckRadioDisabledSeparatorAndSubMenuAt96Ppi) { ExpectLook(96, "menu-items-96"); }

TEST_F(MenuLooks, MenuWithCheckRadioDisabledSeparatorAndSubMenuAt192Ppi) { ExpectLook(192, "menu-items-192"); }

} // namespace
