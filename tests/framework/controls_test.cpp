// Controls, windowed controls and forms over the headless desktop.
#include <memory>
#include <stdexcept>

#include "app_fixture.h"

#include "framework/exceptions.h"
#include "framework/menu.h"
#include "platform/debug.h"
#include "platform/paint.h"
#include "platform/region.h"
#include "support/host_window.h"
#include "support/paint_fixtures.h"
#include "support/window_system.h"

using velto::test::HasWindowSystemFeature;

using namespace apptest;
using velto::test::HostKeys;

namespace {

constexpr TColor kRed = clRed, kGreen = clLime, kBlue = clBlue, kYellow = clYellow;

using velto::test::ClipArea;
// A windowless and a windowed control that fill themselves, and a form
// filled with kBlue.
using Swatch = velto::test::CanvasFiller<TGraphicControl>;
using Pane = velto::test::CanvasFiller<TCustomControl>;
using PaintedForm = velto::test::FilledForm;

class Forms : public AppTest {};

TEST_F(Forms, FormWithWindowedAndWindowlessChildrenPaintsAndCaptureShowsThemClipped) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(100, 100, 200, 150);
    auto* pane = new Pane(form.get(), kGreen);
    pane->SetBounds(10, 10, 50, 50);
    pane->SetParent(form.get());
    auto* swatch = new Swatch(form.get(), kRed);
    swatch->SetBounds(100, 10, 40, 40);
    swatch->SetParent(form.get());
    // A windowless child under the windowed one: the window covers it.
    auto* hidden = new Swatch(form.get(), kYellow);
    hidden->SetBounds(30, 30, 10, 10);
    hidden->SetParent(form.get());
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(100 + 5, 100 + 5), Px(kBlue));
    EXPECT_EQ(ScreenPixel(100 + 15, 100 + 15), Px(kGreen));
    EXPECT_EQ(ScreenPixel(100 + 35, 100 + 35), Px(kGreen)) << "the form clips its windowed children";
    EXPECT_EQ(ScreenPixel(100 + 110, 100 + 20), Px(kRed));
    EXPECT_EQ(form->paints, 1);
    EXPECT_EQ(pane->paints, 1);
    EXPECT_EQ(swatch->paints, 1);
    // The form's own paint leaves its windowed child and its opaque windowless child alone.
    EXPECT_EQ(form->area, 200u * 150u - 50u * 50u - 40u * 40u);
    EXPECT_EQ(hidden->area, 0u) << "under the windowed child: nothing to draw";
}

TEST_F(Forms, InvalidatingPartOfAControlRepaintsOnlyThatArea) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* swatch = new Swatch(form.get(), kRed);
    swatch->SetBounds(20, 20, 60, 60);
    swatch->SetParent(form.get());
    form->Show();
    Pump();
    swatch->area = 0;
    form->area = 0;
    swatch->Invalidate();
    Pump();
    EXPECT_EQ(swatch->area, 60u * 60u);
    EXPECT_EQ(form->area, 0u) << "the form's part under an opaque child is not repainted";
    swatch->SetVisible(false);
    Pump();
    EXPECT_EQ(form->area, 60u * 60u);
    EXPECT_EQ(ScreenPixel(30, 30), Px(kBlue));
}

TEST_F(Forms, ClickOnAWindowlessChildFiresItsClickAndCapturesForTheDrag) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(50, 50, 200, 100);
    auto* swatch = new Swatch(form.get(), kRed);
    swatch->SetBounds(10, 10, 40, 40);
    swatch->SetParent(form.get());
    int clicks = 0, moves = 0;
    TPoint last;
    swatch->OnClick = [&](TObject* s) {
        EXPECT_EQ(s, swatch);
        ++clicks;
    };
    swatch->OnMouseMove = [&](TObject*, TShiftState shift, int32_t x, int32_t y) {
        if (shift & ssLeft) ++moves;
        last = TPoint{x, y};
    };
    form->Show();
    Pump();
    ClickAt(swatch, 5, 5);
    EXPECT_EQ(clicks, 1);
    // Dragging out of the control keeps the mouse with it; releasing outside is no click.
    DragFromTo(swatch, TPoint{5, 5}, TPoint{150, 60});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(last, (TPoint{150, 60}));
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(Forms, ModalLoopFromAClickHandlerRunsReturnsAndPassesQuitOutward) {
    auto main = std::make_unique<PaintedForm>(nullptr);
    main->SetBounds(0, 0, 300, 200);
    auto* button = new Swatch(main.get(), kRed);
    button->SetBounds(10, 10, 50, 20);
    button->SetParent(main.get());
    TModalResult result = -1;
    bool dialogShown = false;
    button->OnClick = [&](TObject*) {
        PaintedForm dialog(nullptr);
        dialog.SetBounds(50, 50, 100, 80);
        dialog.OnShow = [&](TObject*) {
            dialogShown = true;
            EXPECT_FALSE(OsIsWindowEnabled(main->Handle())) << "the other forms wait";
            OsPostQuitMessage(9);
        };
        result = dialog.ShowModal();
    };
    main->Show();
    Pump();
    ClickAt(button, 5, 5);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(OsIsWindowEnabled(main->Handle()));
    OsMsg m;
    ASSERT_TRUE(OsPeekMessage(&m, nullptr, 0, 0, OS_PM_NOREMOVE));
    EXPECT_EQ(m.message, OS_WM_QUIT) << "the outer loop sees the quit request";
    EXPECT_EQ(m.wParam, 9u);
}

TEST_F(Forms, ModalResultEndsTheLoopAndCloseQueryCanRefuse) {
    auto dialog = std::make_unique<PaintedForm>(nullptr);
    dialog->SetBounds(0, 0, 100, 100);
    int asked = 0;
    dialog->OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
    dialog->OnShow = [&](TObject*) {
        // Two requests: the first is refused, the second ends the loop.
        OsPostMessage(dialog->Handle(), OS_WM_USER, 0, 0);
    };
    auto* probe = new Swatch(dialog.get(), kRed);
    probe->SetParent(dialog.get());
    int tries = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
        if (dialog->Modal() && dialog->ModalResult == mrNone && tries < 2) {
            ++tries;
            dialog->ModalResult = mrOk;
            done = false; // the loop looks at the result before it waits
        }
    };
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    Application->OnIdle = nullptr;
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_THROW(
        {
            dialog->Show();
            dialog->ShowModal();
        },
        EInvalidOperation);
}

TEST_F(Forms, TabMovesTheFocusInTabOrderAndKeysReachTheFocusedControl) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 300, 100);
    Pane* panes[3];
    for (int i = 0; i < 3; ++i) {
        panes[i] = new Pane(form.get(), kGreen);
        panes[i]->SetBounds(10 + i * 60, 10, 50, 50);
        panes[i]->TabStop = true;
        panes[i]->SetParent(form.get());
    }
    panes[2]->SetTabOrder(0);
    std::vector<uint16_t> keys;
    for (Pane* p : panes) p->OnKeyDown = [&keys](TObject*, uint16_t& k, TShiftState) { keys.push_back(k); };
    form->Show();
    Pump();
    panes[2]->SetFocus();
    Pump();
    EXPECT_EQ(form->ActiveControl(), panes[2]);
    TypeKey(OS_VK_TAB);
    EXPECT_TRUE(panes[0]->Focused());
    TypeKey(OS_VK_TAB);
    EXPECT_TRUE(panes[1]->Focused());
    TypeKey(OS_VK_TAB);
    EXPECT_TRUE(panes[2]->Focused()) << "wraps around";
    EXPECT_TRUE(keys.empty()) << "navigation keys belong to the form";
    TypeKey('Q');
    EXPECT_EQ(keys, (std::vector<uint16_t>{uint16_t('Q')}));
}

// The embedded panel's rule: a key no control consumed goes on to the
// foreign parent window with the same parameters.
class ForwardingPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void WndProc(TMessage& m) override {
        bool key =
            m.Msg == OS_WM_KEYDOWN || m.Msg == OS_WM_KEYUP || m.Msg == OS_WM_SYSKEYDOWN || m.Msg == OS_WM_SYSKEYUP;
        TCustomControl::WndProc(m);
        if (key && m.WParam != 0 && !Parent() && ParentWindow())
            OsSendMessage(ParentWindow(), m.Msg, m.WParam, m.LParam);
    }
};

TEST_F(Forms, PanelInAForeignWindowKeepsChildrenShowsThereAndPassesUnhandledKeys) {
    OsHWND host = velto::test::MakeHostWindow(400, 300, 300, 200, OS_WS_POPUP | OS_WS_VISIBLE | OS_WS_CLIPCHILDREN);
    ASSERT_NE(host, nullptr);
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 120, 80);
    auto* panel = new ForwardingPanel(form.get());
    panel->ControlStyle |= csOpaque;
    panel->SetBounds(0, 0, 120, 80);
    panel->SetParent(form.get());
    // The editor's controls are windowless: the panel holds the focus.
    auto* inner = new Swatch(form.get(), kGreen);
    inner->SetBounds(10, 10, 20, 20);
    inner->SetParent(panel);
    auto* innerWindowed = new Pane(form.get(), kYellow);
    innerWindowed->SetBounds(60, 10, 20, 20);
    innerWindowed->SetParent(panel);
    uint16_t seen = 0;
    panel->OnKeyDown = [&](TObject*, uint16_t& k, TShiftState) {
        seen = k;
        if (k == 'A') k = 0; // consumed
    };
    form->Show();
    Pump();
    OsHWND innerWindow = innerWindowed->Handle();
    // Into the host's window and shown there.
    panel->SetParent(nullptr);
    panel->SetParentWindow(host);
    panel->HandleNeeded();
    panel->SetBounds(30, 40, 120, 80);
    panel->Show();
    Pump();
    EXPECT_EQ(OsGetParent(panel->Handle()), host);
    EXPECT_EQ(inner->Parent(), panel);
    EXPECT_TRUE(OsIsChild(host, innerWindowed->Handle()));
    EXPECT_EQ(ScreenPixel(400 + 30 + 15, 300 + 40 + 15), Px(kGreen));
    EXPECT_EQ(ScreenPixel(400 + 30 + 65, 300 + 40 + 15), Px(kYellow));
    panel->SetFocus();
    Pump();
    HostKeys().clear();
    TypeKey('A');
    TypeKey('B');
    EXPECT_EQ(seen, 'B');
    // 'A' down was consumed (its release was not); 'B' reached the host, down
    // and up, with its key data.
    ASSERT_EQ(HostKeys().size(), 3u);
    EXPECT_EQ(HostKeys()[0].Message, OS_WM_KEYUP);
    EXPECT_EQ(HostKeys()[0].Key, uintptr_t('A'));
    EXPECT_EQ(HostKeys()[1].Message, OS_WM_KEYDOWN);
    EXPECT_EQ(HostKeys()[1].Key, uintptr_t('B'));
    EXPECT_EQ(HostKeys()[2].Message, OS_WM_KEYUP);
    // One press and its release of the same key; the scan code is the
    // keyboard's (the headless desktop uses the key's code).
    const uintptr_t scan = HostKeys()[1].Flags & 0x00FF0000u;
    EXPECT_NE(scan, 0u);
    EXPECT_EQ(HostKeys()[1].Flags, uintptr_t(1) | scan);
    EXPECT_EQ(HostKeys()[2].Flags, uintptr_t(1) | scan | (3u << 30));
    if (HasWindowSystemFeature(OS_WSF_SET_DESKTOP)) EXPECT_EQ(scan, uintptr_t('B') << 16);
    // And back into the form.
    panel->SetParentWindow(nullptr);
    panel->SetParent(form.get());
    Pump();
    EXPECT_EQ(OsGetParent(panel->Handle()), form->Handle());
    EXPECT_EQ(inner->Parent(), panel);
    EXPECT_EQ(OsGetParent(innerWindowed->Handle()), panel->Handle());
    (void)innerWindow;
    form.reset();
    OsDestroyWindow(host);
}

TEST_F(Forms, AlignmentAndAnchorsFollowTheParentSize) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* top = new Pane(form.get(), kRed);
    top->SetHeight(20);
    top->SetAlign(TAlign::alTop);
    top->SetParent(form.get());
    auto* client = new Pane(form.get(), kGreen);
    client->SetAlign(TAlign::alClient);
    client->SetParent(form.get());
    auto* corner = new Swatch(form.get(), kBlue);
    corner->SetBounds(150, 60, 30, 20);
    corner->SetAnchors(akRight | akBottom);
    corner->SetParent(form.get());
    form->Show();
    Pump();
    EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 200, 20}));
    EXPECT_EQ(client->BoundsRect(), (TRect{0, 20, 200, 100}));
    form->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 300, 20}));
    EXPECT_EQ(client->BoundsRect(), (TRect{0, 20, 300, 150}));
    EXPECT_EQ(corner->BoundsRect(), (TRect{250, 110, 280, 130}));
}

TEST_F(Forms, MouseEnterLeaveAndHintsFollowIdleTrackingWhichCanBeSwitchedOff) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_VIRTUAL_CLOCK);
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* a = new Swatch(form.get(), kRed);
    a->SetBounds(10, 10, 40, 40);
    a->Hint = u"Status";
    a->SetShowHint(true);
    a->SetParent(form.get());
    std::vector<std::string> events;
    a->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    a->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    std::vector<std::u16string> shown;
    Application->HintPresenter = [&](const THintInfo* info) { shown.push_back(info ? info->HintStr : u"-"); };
    form->Show();
    Pump();
    OsInjectMouseMove(20, 20);
    Pump();
    Application->Idle();
    EXPECT_EQ(events, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(Application->Hint(), u"Status");
    OsAdvanceTestClock(Application->HintPause - 1);
    Pump();
    EXPECT_TRUE(shown.empty());
    OsAdvanceTestClock(1);
    Pump();
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Status"}));
    OsInjectMouseMove(150, 80);
    Pump();
    Application->Idle();
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
    EXPECT_EQ(shown.back(), u"-");
    // The immediate hint needs no pause.
    Application->ActivateHint(a->ClientToScreen(TPoint{5, 5}));
    EXPECT_EQ(shown.back(), u"Status");
    Application->CancelHint();
    Application->MouseIdleTracking = false;
    OsInjectMouseMove(20, 20);
    Pump();
    Application->Idle();
    EXPECT_EQ(events.size(), 2u) << "switched off: no enter";
    Application->MouseIdleTracking = true;
    Application->HintPresenter = nullptr;
}

TEST_F(Forms, WheelReachesTheControlsHandlerAndContextPopupOpensItsMenu) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* pane = new Pane(form.get(), kGreen);
    pane->SetBounds(0, 0, 100, 100);
    pane->SetParent(form.get());
    int wheel = 0;
    pane->OnMouseWheel = [&](TObject*, TShiftState, int32_t d, TPoint, bool& handled) {
        wheel += d;
        handled = true;
    };
    auto* menu = new TPopupMenu(form.get());
    int popups = 0;
    TPoint at;
    TPopupMenu::SetPopupProc([&](TPopupMenu* m, int32_t x, int32_t y) {
        EXPECT_EQ(m, menu);
        ++popups;
        at = TPoint{x, y};
    });
    pane->SetPopupMenu(menu);
    form->Show();
    Pump();
    pane->SetFocus();
    WheelAt(pane, 10, 10, -240);
    EXPECT_EQ(wheel, -240);
    OsSendMessage(pane->Handle(), OS_WM_CONTEXTMENU, OsWPARAM(pane->Handle()), PointToLParam(30, 40));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(at, (TPoint{30, 40}));
    EXPECT_EQ(menu->PopupComponent, pane);
    delete menu; // the control forgets it
    EXPECT_EQ(pane->PopupMenu(), nullptr);
    TPopupMenu::SetPopupProc(nullptr);
}

TEST_F(Forms, ExceptionInAnEventHandlerIsReportedAtTheDispatchBoundary) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 100, 100);
    auto* s = new Swatch(form.get(), kRed);
    s->SetBounds(0, 0, 50, 50);
    s->SetParent(form.get());
    s->OnClick = [](TObject*) { throw std::runtime_error("handler failed"); };
    std::string reported;
    Application->OnException = [&](TObject*, const std::exception& e) { reported = e.what(); };
    form->Show();
    Pump();
    EXPECT_NO_THROW(ClickAt(s, 5, 5));
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "handler failed");
}

TEST_F(Forms, FormFreedFromItsOwnHandlerThroughReleaseLeavesNothingDangling) {
    auto* form = new PaintedForm(nullptr);
    form->SetBounds(0, 0, 100, 100);
    auto* s = new Swatch(form, kRed);
    s->SetBounds(0, 0, 50, 50);
    s->SetParent(form);
    s->OnClick = [form](TObject*) { form->Release(); };
    form->Show();
    Pump();
    OsHWND h = form->Handle();
    int before = Screen->FormCount();
    ClickAt(s, 5, 5);
    EXPECT_FALSE(OsIsWindow(h));
    EXPECT_EQ(Screen->FormCount(), before - 1);
}

TEST_F(Forms, ScreenReportsMonitorsAndTheCursorTableIsObservable) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_SET_DESKTOP);
    OsMonitorDesc ms[2] = {{{0, 0, 800, 600}, {0, 0, 800, 570}, 96, 60, 1, 1},
                           {{800, 0, 1600, 600}, {800, 0, 1600, 600}, 144, 60, 1, 0}};
    ASSERT_TRUE(OsDesktopSetMonitors(ms, 2));
    EXPECT_EQ(Screen->MonitorCount(), 2);
    EXPECT_EQ(Screen->WorkAreaRect(), (TRect{0, 0, 800, 570}));
    EXPECT_EQ(Screen->DesktopRect(), (TRect{0, 0, 1600, 600}));
    TMonitor* right = Screen->MonitorFromPoint(TPoint{1000, 10});
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->PixelsPerInch, 144);
    uint32_t px[4] = {0xFFFFFFFF, 0, 0, 0xFFFFFFFF};
    OsHCURSOR own = OsCreateCursor(px, 2, 2, 0, 0);
    Screen->SetCursors(5, own);
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 100, 100);
    auto* s = new Swatch(form.get(), kRed);
    s->SetBounds(0, 0, 50, 50);
    s->SetCursor(5);
    s->SetParent(form.get());
    form->Show();
    Pump();
    OsInjectMouseMove(10, 10);
    EXPECT_EQ(OsGetCursor(), own);
    OsInjectMouseMove(70, 70);
    EXPECT_EQ(OsGetCursor(), OsLoadCursor(OS_IDC_ARROW));
    EXPECT_EQ(Screen->ActiveForm(), form.get());
    Screen->SetCursors(5, nullptr);
    OsDestroyCursor(own);
}

TEST_F(Forms, SettersStoreOnlyOnChangeAndNotify) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 100, 100);
    auto* s = new Swatch(form.get(), kRed);
    s->SetBounds(0, 0, 50, 50);
    s->SetParent(form.get());
    form->Show();
    Pump();
    s->paints = 0;
    s->SetPaintAlpha(256);
    s->SetText(u"");
    s->SetBounds(0, 0, 50, 50);
    Pump();
    EXPECT_EQ(s->paints, 0) << "unchanged values invalidate nothing";
    s->SetPaintAlpha(128);
    Pump();
    EXPECT_EQ(s->paints, 1);
    EXPECT_TRUE(s->GetRect_Opacity().IsEmpty()) << "translucent: covers nothing";
    s->SetPaintAlpha(256);
    EXPECT_EQ(s->GetRect_Opacity(), (TRect{0, 0, 50, 50}));
    // Font: a parent's change reaches children that inherit it.
    form->Font().SetHeight(-20);
    EXPECT_EQ(s->Font().Height(), -20);
    EXPECT_TRUE(s->ParentFont());
    s->Font().SetHeight(-12);
    EXPECT_FALSE(s->ParentFont());
    form->Font().SetHeight(-30);
    EXPECT_EQ(s->Font().Height(), -12);
}

} // namespace

namespace {

class Freeing : public AppTest {};

TEST_F(Freeing, ControlFreedInItsOwnMouseUpGetsNoClickAndNothingTouchesIt) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 100, 100);
    auto* s = new Swatch(form.get(), kRed);
    s->SetBounds(0, 0, 50, 50);
    s->SetParent(form.get());
    int clicks = 0;
    s->OnClick = [&](TObject*) { ++clicks; };
    s->OnMouseUp = [&](TObject* sender, TMouseButton, TShiftState, int32_t, int32_t) { delete sender; };
    form->Show();
    Pump();
    ClickAt(s, 5, 5);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

} // namespace

#include "platform/touch.h"

namespace {

class Gestures : public AppTest {};

TEST_F(Gestures, GestureReachesTheControlUnderItAndPassesToTheParentWhenUnhandled) {
    VELTO_REQUIRE_WINDOW_SYSTEM(OS_WSF_INJECT_TOUCH);
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(100, 100, 200, 100);
    auto* s = new Swatch(form.get(), kRed);
    s->SetBounds(10, 10, 50, 50);
    s->SetParent(form.get());
    std::vector<TGestureEventInfo> onChild, onForm;
    bool childHandles = true;
    s->OnGesture = [&](TObject*, const TGestureEventInfo& e, bool& handled) {
        onChild.push_back(e);
        handled = childHandles;
    };
    form->OnGesture = [&](TObject*, const TGestureEventInfo& e, bool& handled) {
        onForm.push_back(e);
        handled = true;
    };
    form->Show();
    Pump();
    ASSERT_TRUE(OsInjectGesture(OsPoint{100 + 20, 100 + 30}, OS_GID_TWOFINGERTAP, OS_GF_BEGIN | OS_GF_END, 42));
    Pump();
    ASSERT_EQ(onChild.size(), 1u);
    EXPECT_EQ(onChild[0].Location, (TPoint{10, 20}));
    EXPECT_EQ(onChild[0].Distance, 42);
    EXPECT_TRUE(onForm.empty());
    childHandles = false;
    OsInjectGesture(OsPoint{100 + 20, 100 + 30}, OS_GID_PAN, OS_GF_BEGIN, 0);
    Pump();
    ASSERT_EQ(onForm.size(), 1u);
    EXPECT_EQ(onForm[0].Location, (TPoint{20, 30}));
    // A control that does not take pans is not offered one.
    s->Touch().InteractiveGestures = igTwoFingerTap;
    EXPECT_FALSE(OsInjectGesture(OsPoint{100 + 20, 100 + 30}, OS_GID_PAN, OS_GF_BEGIN, 0));
}

} // namespace

namespace {

class Showing : public AppTest {};

TEST_F(Showing, FormShownWithoutActivationLeavesTheActiveFormActive) {
    auto main = std::make_unique<PaintedForm>(nullptr);
    main->SetBounds(0, 0, 100, 100);
    main->Show();
    Pump();
    EXPECT_EQ(OsGetActiveWindow(), main->Handle());
    auto menu = std::make_unique<PaintedForm>(nullptr);
    menu->SetBounds(50, 50, 60, 60);
    menu->ShowWithoutActivation = true;
    menu->Show();
    Pump();
    EXPECT_TRUE(OsIsWindowVisible(menu->Handle()));
    EXPECT_EQ(OsGetActiveWindow(), main->Handle());
    EXPECT_EQ(ScreenPixel(55, 55), Px(kBlue));
    EXPECT_EQ(OsGetWindow(main->Handle(), OS_GW_HWNDFIRST), menu->Handle()) << "still on top";
    // Owned by the active form when modal popups follow it.
    Application->ModalPopupMode = TPopupMode::pmAuto;
    auto owned = std::make_unique<PaintedForm>(nullptr);
    owned->HandleNeeded();
    EXPECT_EQ(OsGetWindow(owned->Handle(), OS_GW_OWNER), main->Handle());
    Application->ModalPopupMode = TPopupMode::pmNone;
}

} // namespace

namespace {

class Layout : public AppTest {};

class Unconstrained : public Pane {
public:
    using Pane::Pane;
    void ConstrainedResize(int32_t& a, int32_t& b, int32_t& c, int32_t& d) override { a = b = c = d = 0; }
};

TEST_F(Layout, ConstraintsLimitTheSizeUnlessTheControlDropsThem) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 300, 300);
    auto* limited = new Swatch(form.get(), kRed);
    limited->Constraints = TSizeConstraints{20, 20, 100, 50};
    limited->SetParent(form.get());
    limited->SetBounds(0, 0, 500, 5);
    EXPECT_EQ(limited->Width(), 100);
    EXPECT_EQ(limited->Height(), 20);
    auto* free = new Unconstrained(form.get(), kGreen);
    free->Constraints = TSizeConstraints{20, 20, 100, 50};
    free->SetParent(form.get());
    form->Show();
    Pump();
    free->SetBounds(0, 0, 500, 5);
    EXPECT_EQ(free->Width(), 500);
    EXPECT_EQ(free->Height(), 5);
}

TEST_F(Layout, ZOrderOfChildrenFollowsBringToFrontAndSendToBack) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 100, 100);
    auto* a = new Pane(form.get(), kRed);
    a->SetBounds(0, 0, 50, 50);
    a->SetParent(form.get());
    auto* b = new Pane(form.get(), kGreen);
    b->SetBounds(25, 25, 50, 50);
    b->SetParent(form.get());
    auto* s = new Swatch(form.get(), kYellow);
    s->SetBounds(0, 60, 10, 10);
    s->SetParent(form.get());
    form->Show();
    Pump();
    EXPECT_EQ(ScreenPixel(30, 30), Px(kGreen));
    a->BringToFront();
    Pump();
    EXPECT_EQ(form->Controls(form->ControlCount() - 1), a);
    EXPECT_EQ(OsGetWindow(b->Handle(), OS_GW_HWNDFIRST), a->Handle());
    EXPECT_EQ(ScreenPixel(30, 30), Px(kRed));
    s->SendToBack();
    EXPECT_EQ(form->Controls(0), s);
}

} // namespace

namespace {

class Lifetimes : public AppTest {};

TEST_F(Lifetimes, ActiveControlFreedByAnotherOwnerIsForgottenByItsForm) {
    auto form = std::make_unique<PaintedForm>(nullptr);
    form->SetBounds(0, 0, 100, 100);
    TComponent elsewhere(nullptr);
    auto* host = new Pane(&elsewhere, kGreen);
    host->SetBounds(0, 0, 60, 60);
    host->SetParent(form.get());
    auto* edit = new Pane(&elsewhere, kRed);
    edit->SetBounds(5, 5, 20, 20);
    edit->TabStop = true;
    edit->SetParent(host);
    form->Show();
    Pump();
    edit->SetFocus();
    Pump();
    EXPECT_EQ(form->ActiveControl(), edit);
    delete host; // takes edit with it; the form is not their owner
    EXPECT_EQ(form->ActiveControl(), nullptr);
    form->SetFocus(); // must not touch the freed control
    EXPECT_EQ(OsGetFocus(), form->Handle());
}

TEST_F(Lifetimes, ReleaseDuringItsOwnModalLoopEndsTheLoopThenFreesTheForm) {
    auto* dialog = new PaintedForm(nullptr);
    dialog->SetBounds(0, 0, 50, 50);
    OsHWND h = nullptr;
    dialog->OnShow = [&](TObject*) {
        h = dialog->Handle();
        dialog->Release();
    };
    int before = Screen->FormCount();
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(OsIsWindow(h)) << "still alive while ShowModal returns";
    Pump();
    EXPECT_FALSE(OsIsWindow(h));
    EXPECT_EQ(Screen->FormCount(), before - 1);
}

} // namespace
