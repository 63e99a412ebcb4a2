// The toolkit's popup menu through its own loop on the headless desktop:
// opening on a right press, keyboard and mouse navigation, sub-menus on the
// hover timer in virtual time, outside clicks, the deferred click, the host's
// navigation commands, and the faults a modal loop invites (a lost quit
// request, a handler that throws).
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/quick_btn.h"
#include "menus/menu_command.h"
#include "support/menu_fixture.h"
#include "support/signal_library_env.h"
#include "support/window_system.h"
#include "ui/quick_timer.h"

using namespace velto::test;

namespace {

const auto* const kEnv = RegisterSignalLibrary();

class PopupMenus : public MenuTest {};

class ButtonMenus : public PopupMenus {
protected:
    // A menu button on the host: its right press opens the menu at its right edge.
    TQuickBtn* AddMenuButton() {
        auto* b = new TQuickBtn(host.get());
        b->SetOptions(b->Options() & ~tbAutoSize);
        b->SetBounds(100, 20, 60, 24);
        b->SetParent(host.get());
        b->SetPopupMenu(menu.get());
        b->PopupAlign = TPopupAlign::Popup_Right;
        apptest::Pump();
        return b;
    }
};

TEST_F(ButtonMenus, OpensOnTheRightPressWithoutActivatingAndTheReleaseChoosesNothing) {
    int clicks = 0;
    bool openDuringClick = true;
    Add(u"First", [&](TObject*) {
        ++clicks;
        openDuringClick = IsMenuOpen();
    });
    Add(u"Second", [&](TObject*) { ++clicks; });
    TQuickBtn* b = AddMenuButton();
    OsHWND active = OsGetActiveWindow();
    TPoint press = b->ClientToScreen(TPoint{57, 4});
    script = {
        [&] {
            ASSERT_TRUE(IsMenuOpen()) << "open while the right button is still down";
            EXPECT_EQ(OsGetActiveWindow(), active) << "the menu window is not activated";
            EXPECT_EQ(menu->PopupComponent, b);
            // Over the first item, within 16 pixels: the release is still the opening click's.
            TRect r = Top()->ItemScreenRect(0);
            TPoint near{r.Left + 4, r.Top + 3};
            ASSERT_LE(std::abs(near.X - press.X), 16);
            ASSERT_LE(std::abs(near.Y - press.Y), 16);
            MoveTo(near);
            OsInjectMouseButton(1, false);
        },
        [&] {
            EXPECT_TRUE(IsMenuOpen());
            EXPECT_EQ(PendingMenuCommands(), 0);
            OsInjectMouseButton(0, true);
            OsInjectMouseButton(0, false);
        },
    };
    next = 0;
    MoveTo(press);
    OsInjectMouseButton(1, true);
    apptest::Pump();
    EXPECT_FALSE(IsMenuOpen());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(openDuringClick) << "the click runs after the loop has ended";
}

TEST_F(ButtonMenus, ReleaseAfterMovingMoreThan16PixelsChoosesTheItem) {
    std::vector<int> chosen;
    Add(u"First", [&](TObject*) { chosen.push_back(0); });
    Add(u"Second", [&](TObject*) { chosen.push_back(1); });
    TQuickBtn* b = AddMenuButton();
    TPoint press = b->ClientToScreen(TPoint{57, 4});
    script = {[&] {
        TPoint p = ItemPoint(Top(), 1);
        ASSERT_GT(std::abs(p.Y - press.Y), 16);
        MoveTo(p);
        OsInjectMouseButton(1, false);
    }};
    next = 0;
    MoveTo(press);
    OsInjectMouseButton(1, true);
    apptest::Pump();
    apptest::Pump();
    EXPECT_EQ(chosen, std::vector<int>{1});
}

TEST_F(PopupMenus, MenuAtTheWorkAreaCornerIsClampedInside) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsMonitorDesc m{{0, 0, 800, 600}, {0, 0, 800, 560}, 96, 60, 1, 1};
    ASSERT_TRUE(OsDesktopSetMonitors(&m, 1));
    Add(u"Alpha");
    Add(u"Beta");
    Run(799, 559, {[&] {
            const int32_t b = Top()->Look().Border;
            EXPECT_EQ(Top()->Left() + Top()->Width(), 800 - 1);
            EXPECT_EQ(Top()->Top() + Top()->Height(), 560 - 12 - 2 * b);
            Key(OS_VK_ESCAPE);
        }});
}

TEST_F(PopupMenus, ArrowsAndPagesWrapPastSeparatorsAndDisabledItems) {
    Add(u"A");
    Add(u"-");
    Add(u"B")->SetEnabled(false);
    Add(u"C");
    Add(u"D");
    struct Case {
        uint32_t key;
        int32_t want;
    };
    // Selectable: A (0), C (3), D (4).
    const Case cases[] = {
        {OS_VK_DOWN, 0},  {OS_VK_DOWN, 3}, {OS_VK_DOWN, 4},
        {OS_VK_DOWN, 0},  {OS_VK_UP, 4},   {OS_VK_NEXT, 3}, // 8 steps over 3 selectable items: 2 forward, wrapping
        {OS_VK_PRIOR, 4}, {OS_VK_HOME, 0}, {OS_VK_END, 4},
    };
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases) {
        steps.push_back([c] { Key(c.key); });
        steps.push_back([this, c] { EXPECT_EQ(Top()->HighlightIndex(), c.want) << "after key " << c.key; });
    }
    steps.push_back([] { Key(OS_VK_ESCAPE); });
    Run(200, 200, steps);
}

TEST_F(PopupMenus, EnterRunsTheClickOnlyAfterTheLoopHasExited) {
    bool openDuringClick = true;
    int clicks = 0;
    Add(u"Run", [&](TObject*) {
        openDuringClick = IsMenuOpen();
        ++clicks;
    });
    Run(200, 200, {[] { Key(OS_VK_DOWN); }, [] { Key(OS_VK_RETURN); }});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(PendingMenuCommands(), 1);
    apptest::Pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(openDuringClick);
}

TEST_F(PopupMenus, UniqueAcceleratorChoosesAndSeveralMatchesOnlyMove) {
    std::vector<std::u16string> ran;
    auto log = [&](const std::u16string& s) { return [&ran, s](TObject*) { ran.push_back(s); }; };
    Add(u"Rename", log(u"Rename"));
    Add(u"Remove", log(u"Remove"));
    Add(u"&Open", log(u"Open"));
    Run(200, 200,
        {
            [] { Key('R'); },
            [&] { EXPECT_EQ(Top()->HighlightIndex(), 0) << "two captions start with R: only moves"; },
            [] { Key('R'); },
            [&] { EXPECT_EQ(Top()->HighlightIndex(), 1); },
            [] { Key('O'); },
        });
    apptest::Pump();
    EXPECT_EQ(ran, std::vector<std::u16string>{u"Open"});
}

TEST_F(PopupMenus, RightLeftAndEscapeOpenAndCloseSubMenus) {
    Add(u"Plain");
    TQuickMenuItem* more = Add(u"More");
    Add(more, u"Inner one");
    Add(more, u"Inner two");
    Run(200, 200,
        {
            [] { Key(OS_VK_DOWN); },
            [] { Key(OS_VK_DOWN); },
            [] { Key(OS_VK_RIGHT); },
            [&] {
                ASSERT_EQ(menu->WindowCount(), 2);
                EXPECT_EQ(menu->Window(0)->OpenItem, more);
                EXPECT_GE(Top()->Left(), menu->Window(0)->ItemScreenRect(1).Right);
                Key(OS_VK_LEFT);
            },
            [&] {
                EXPECT_EQ(menu->WindowCount(), 1);
                Key(OS_VK_RIGHT);
            },
            [&] {
                EXPECT_EQ(menu->WindowCount(), 2);
                Key(OS_VK_ESCAPE);
            },
            [&] {
                EXPECT_EQ(menu->WindowCount(), 1);
                EXPECT_EQ(Top()->HighlightIndex(), 1);
                Key(OS_VK_ESCAPE);
            },
        });
}

TEST_F(PopupMenus, HoverOpensASubMenuAt300msAndAPlainItemClosesItAt450ms) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    Add(u"Plain");
    TQuickMenuItem* more = Add(u"More");
    Add(more, u"Inner");
    Run(200, 200,
        {
            [&] { MoveTo(ItemPoint(Top(), 1)); },
            [&] {
                EXPECT_EQ(Top()->HighlightIndex(), 1);
                OsAdvanceTestClock(299);
            },
            [&] {
                EXPECT_EQ(menu->WindowCount(), 1);
                OsAdvanceTestClock(1);
            },
            [&] {
                ASSERT_EQ(menu->WindowCount(), 2) << "open at 300 ms";
                MoveTo(ItemPoint(menu->Window(0), 0));
            },
            [&] { OsAdvanceTestClock(449); },
            [&] {
                EXPECT_EQ(menu->WindowCount(), 2);
                OsAdvanceTestClock(1);
            },
            [&] {
                EXPECT_EQ(menu->WindowCount(), 1) << "closed at 450 ms";
                Key(OS_VK_ESCAPE);
            },
        });
}

TEST_F(PopupMenus, SubMenuFlipsToTheLeftAtTheScreenEdge) {
    TQuickMenuItem* more = Add(u"More things here");
    Add(more, u"A rather wide inner entry");
    Run(1900, 200,
        {
            [] { Key(OS_VK_DOWN); },
            [] { Key(OS_VK_RIGHT); },
            [&] {
                ASSERT_EQ(menu->WindowCount(), 2);
                TRect item = menu->Window(0)->ItemScreenRect(0);
                EXPECT_EQ(Top()->Left() + Top()->Width() - 1, item.Left) << "right edge at the item's left";
                EXPECT_TRUE(Top()->Look().OpenLeft);
                Key(OS_VK_ESCAPE);
            },
            [] { Key(OS_VK_ESCAPE); },
        });
}

TEST_F(PopupMenus, OutsideClickClosesTheMenuAndIsPassedOnToTheWindowUnderIt) {
    Add(u"Item");
    TPoint inside = target->ClientToScreen(TPoint{5, 5});
    Run(600, 500, {[&] {
            MoveTo(inside);
            OsInjectMouseButton(0, true);
            OsInjectMouseButton(0, false);
        }});
    EXPECT_EQ(target->Presses, 0);
    apptest::Pump();
    EXPECT_EQ(target->Presses, 1) << "the press reaches the control under the pointer";
}

TEST_F(PopupMenus, ClickOnThePopupComponentIsSwallowedUnlessClickAnyOutside) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    Add(u"Item");
    TPoint inside = target->ClientToScreen(TPoint{5, 5});
    struct Case {
        TQuickPopupOptions options;
        int presses;
    };
    const Case cases[] = {
        {0, 0},
        {poClickAnyOutside, 1},
        {poClickAnyOutside | poEatClicks, 0},
    };
    for (const Case& c : cases) {
        OsAdvanceTestClock(1000); // a new click, not the second of a double click
        target->Presses = 0;
        menu->SetOptions(c.options);
        menu->PopupComponent = target;
        Run(600, 500, {[&] {
                MoveTo(inside);
                OsInjectMouseButton(0, true);
                OsInjectMouseButton(0, false);
            }});
        apptest::Pump();
        EXPECT_EQ(target->Presses, c.presses) << "options " << c.options;
    }
}

TEST_F(PopupMenus, ActivationOfAnotherApplicationClosesTheMenu) {
    Add(u"Item");
    Run(200, 200, {[&] { OsSendMessage(host->Handle(), OS_WM_ACTIVATEAPP, 0, 0); }});
    // The hook went with the menu.
    EXPECT_EQ(OsSendMessage(host->Handle(), OS_WM_ACTIVATEAPP, 0, 0), 0);
}

TEST_F(PopupMenus, WheelMovesTheHighlightAndThePointerFollows) {
    Add(u"One");
    Add(u"Two");
    Add(u"Three");
    Run(200, 200,
        {
            [&] {
                MoveTo(ItemPoint(Top(), 0));
                OsInjectMouseWheel(-120, false);
            },
            [&] {
                EXPECT_EQ(Top()->HighlightIndex(), 1);
                OsPoint p;
                OsGetCursorPos(&p);
                EXPECT_EQ(p.y, ItemPoint(Top(), 1).Y);
                OsInjectMouseWheel(240, false);
            },
            [&] {
                EXPECT_EQ(Top()->HighlightIndex(), 0) << "one step whatever the notches";
                Key(OS_VK_ESCAPE);
            },
        });
}

TEST_F(PopupMenus, NoCloseItemChosenWithTheRightButtonRunsAndKeepsTheMenuOpen) {
    int clicks = 0;
    TQuickMenuItem* keep = Add(u"Keep", [&](TObject*) { ++clicks; });
    keep->Flags = qmfNoClose;
    Add(u"Other");
    Run(200, 200,
        {
            [&] {
                MoveTo(ItemPoint(Top(), 0));
                OsInjectMouseButton(1, true);
                OsInjectMouseButton(1, false);
            },
            [&] {
                EXPECT_TRUE(IsMenuOpen());
                EXPECT_EQ(clicks, 1) << "run from inside the loop";
                OsInjectMouseButton(0, true);
                OsInjectMouseButton(0, false);
            },
        });
    apptest::Pump();
    EXPECT_EQ(clicks, 2) << "the left button runs it and closes";
}

TEST_F(PopupMenus, QuitRequestTakenByTheLoopIsPostedAgain) {
    Add(u"Item");
    Run(200, 200, {[] { OsPostQuitMessage(7); }});
    OsMsg m;
    ASSERT_TRUE(OsPeekMessage(&m, nullptr, 0, 0, OS_PM_REMOVE));
    EXPECT_EQ(m.message, OS_WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(PopupMenus, ThrowingClickClosesTheMenuCleanlyAndReachesTheApplication) {
    std::string reported;
    Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    TQuickMenuItem* bad = Add(u"Bad", [](TObject*) { throw std::runtime_error("click failed"); });
    bad->Flags = qmfNoClose;
    Run(200, 200, {[&] {
            MoveTo(ItemPoint(Top(), 0));
            OsInjectMouseButton(1, true);
            OsInjectMouseButton(1, false);
        }});
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "click failed");
    EXPECT_EQ(menu->WindowCount(), 0);
    EXPECT_EQ(OsGetCapture(), nullptr);
    EXPECT_FALSE(menu->LoopRunning());
}

TEST_F(PopupMenus, ThrowingHandlerInsideTheLoopPropagatesWithTheMenuClosed) {
    Add(u"Item");
    menu->OnSelectItem = [](TObject*, TMenuItem* item) {
        if (item) throw std::runtime_error("select failed");
    };
    script = {[] { Key(OS_VK_DOWN); }};
    next = 0;
    EXPECT_THROW(menu->Popup(200, 200), std::runtime_error);
    EXPECT_FALSE(IsMenuOpen());
    EXPECT_EQ(menu->WindowCount(), 0);
    EXPECT_FALSE(menu->LoopRunning());
}

TEST_F(PopupMenus, HostNavigationCommandsPressTheirKeys) {
    EXPECT_EQ(OpenMenuHostCommand(14, 1), 0) << "no menu open";
    Add(u"A");
    Add(u"B");
    Add(u"C");
    struct Case {
        int32_t code;
        intptr_t value;
        int32_t answer, highlight;
    };
    const Case cases[] = {
        {0, 1, 1, 0},  {1, 1, 1, 1},  {3, -1, 1, 0},  {7, 0, 1, 0},  {13, 1, 1, 2}, {13, -1, 1, 2}, {14, 1, 1, 0},
        {40, 1, 1, 2}, {41, 1, 1, 0}, {41, -1, 1, 0}, {42, 1, 1, 0}, {43, 1, 1, 0}, {99, 1, 0, 0},  {11, 0, 1, 0},
    };
    std::vector<std::function<void()>> steps;
    for (const Case& c : cases)
        steps.push_back([this, c] {
            EXPECT_EQ(OpenMenuHostCommand(c.code, c.value), c.answer) << c.code << " " << c.value;
            EXPECT_EQ(Top()->HighlightIndex(), c.highlight) << c.code << " " << c.value;
        });
    steps.push_back([] { EXPECT_EQ(OpenMenuHostCommand(11, 1), 1) << "Escape closes the window"; });
    Run(200, 200, steps);
}

TEST_F(PopupMenus, StackOpacityReachesItsTargetsFrameByFrame) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_COMPOSITION); // the fading mode needs composed windows
    SetMenuTransparency(true);
    ASSERT_EQ(MenuTransparencyMode(), 2);
    QuickMenuProp()->Reset();
    TQuickMenuItem* more = Add(u"More");
    Add(more, u"Inner");
    TAnimTimer* t = nullptr;
    std::vector<float> seen;
    Run(200, 200,
        {
            [&] {
                t = ManualTimer();
                ASSERT_NE(t, nullptr);
                Key(OS_VK_DOWN);
            },
            [] { Key(OS_VK_RIGHT); },
            [&] { MoveTo(ItemPoint(Top(), 0)); },
            [&] {
                TQuickPopupMenuWindow* root = menu->Window(0);
                ASSERT_EQ(menu->HoveredWindow(), Top());
                EXPECT_EQ(Top()->OpacityTarget(), 251);
                EXPECT_EQ(root->OpacityTarget(), 251 - 40) << "one step per level below the hovered window";
                const double k = std::exp(std::log(0.01) * AnimFrameInterval() / 1800);
                EXPECT_NEAR(MenuOpacityFactor(), k, 1e-12);
                double current = root->CurrentOpacity();
                const int frames = int(std::ceil(1800.0 / AnimFrameInterval())) + 20;
                for (int i = 0; i < frames && root->Opacity() != 211; ++i) {
                    t->Ops->StepFrames(t, 1);
                    current = 211 + (current - 211) * k;
                    if (root->Opacity() != 211) ASSERT_NEAR(root->CurrentOpacity(), current, 1e-3) << "frame " << i;
                    seen.push_back(root->CurrentOpacity());
                }
                EXPECT_EQ(root->Opacity(), 211);
                Key(OS_VK_ESCAPE);
            },
            [] { Key(OS_VK_ESCAPE); },
        });
    SetMenuTransparency(false);
    ASSERT_GT(seen.size(), 2u);
    EXPECT_GT(seen[1], 212.0f) << "two frames do not jump to the target";
    // 1 % of the change is left after about 1800 ms.
    EXPECT_GT(seen.size() * AnimFrameInterval(), 1200u);
}

TEST_F(PopupMenus, ChoosingWithoutCompositionClosesAtOnceAndWithItTheItemFlashes) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    Add(u"Flash me");
    SetFancyAnimations(1);
    struct Case {
        bool composition;
        bool flashes;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        OsDesktopSetComposition(c.composition);
        TAnimTimer* t = nullptr;
        Run(200, 200,
            {[&] {
                 t = ManualTimer();
                 Key(OS_VK_DOWN);
             },
             [] { Key(OS_VK_RETURN); }});
        // A flashing window lives on as the application's, and fades out.
        TQuickPopupMenuWindow* flashing = nullptr;
        for (int32_t i = 0; i < Application->ComponentCount(); ++i)
            if (auto* w = dynamic_cast<TQuickPopupMenuWindow*>(Application->Components(i))) flashing = w;
        EXPECT_EQ(flashing != nullptr, c.flashes) << "composition " << c.composition;
        if (flashing) {
            int frames = 0;
            int32_t last = flashing->Opacity();
            while (frames < 200 && flashing->AnimRegistered()) {
                t->Ops->StepFrames(t, 1);
                EXPECT_LE(flashing->Opacity(), last);
                last = flashing->Opacity();
                ++frames;
            }
            // round((5001^x - 1) x start / 5000) with x = 1 - elapsed / 1152 reaches 0 before the full time.
            int want = 0;
            while (std::lround((std::pow(5001.0, 1 - double(want + 1) * AnimFrameInterval() / kMenuFlashTime) - 1) *
                               255 / 5000) > 0)
                ++want;
            EXPECT_EQ(frames, want + 1);
            EXPECT_LT(frames * AnimFrameInterval(), kMenuFlashTime);
            apptest::Pump(); // the release
        }
        apptest::Pump();
    }
    OsDesktopSetComposition(true);
}

} // namespace
