// The unpainted toolkit form: a right press on the title area of the modal
// form cancels it, only at the first modal level and only with its flag,
// and its caption is copied to the caption target.
#include <memory>

#include "forms/unpainted_form.h"
#include "framework/app_fixture.h"
#include "platform/message.h"
#include "support/signal_library_env.h"

using namespace apptest;

namespace {

const auto* const kEnv = velto::test::RegisterSignalLibrary();

class Unpainted : public AppTest {
protected:
    std::unique_ptr<TUnpaintedWPForm> MakeForm() {
        auto f = std::make_unique<TUnpaintedWPForm>(nullptr);
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetBounds(200, 200, 200, 120);
        f->SetWindowBorder(TRect{4, 20, 4, 4});
        return f;
    }
    // Presses the button at window point (x, y) once the form is up; then
    // ends the loop with OK if the press did not.
    static void PressWhenActive(TUnpaintedWPForm* f, int32_t x, int32_t y, uint32_t button) {
        auto once = std::make_shared<bool>(false);
        f->OnActivate = [f, x, y, button, once](TObject*) {
            if (*once) return;
            *once = true;
            OsInjectMouseMove(f->Left() + x, f->Top() + y);
            OsInjectMouseButton(button, true);
            OsInjectMouseButton(button, false);
            OsPostMessage(f->Handle(), OS_WM_USER + 7, 0, 0);
        };
    }
};

// Ends the modal loop with OK once the marker message arrived and no mouse
// input waits (the press came first). A queue may hand out posted messages
// before input, so the marker alone does not prove the press was seen.
class Marked : public TUnpaintedWPForm {
public:
    using TUnpaintedWPForm::TUnpaintedWPForm;
    void WndProc(TMessage& m) override {
        if (m.Msg == OS_WM_USER + 7) marked_ = true;
        TUnpaintedWPForm::WndProc(m);
        // Peeking at input sends the hit test here again: not asked twice.
        if (!marked_ || peeking_ || ModalResult != mrNone) return;
        peeking_ = true;
        if (!MouseInputWaits()) ModalResult = mrOk;
        peeking_ = false;
    }

private:
    static constexpr uint32_t kNCMouseLast = 0x00AD; // the last non-client mouse message
    static bool MouseInputWaits() {
        OsMsg w;
        return OsPeekMessage(&w, nullptr, OS_WM_NCMOUSEMOVE, kNCMouseLast, OS_PM_NOREMOVE) ||
               OsPeekMessage(&w, nullptr, OS_WM_MOUSEMOVE, OS_WM_MOUSEHWHEEL, OS_PM_NOREMOVE);
    }
    bool marked_ = false, peeking_ = false;
};

TEST_F(Unpainted, RightPressOnTheTitleAreaOfTheModalFormCancelsIt) {
    struct Case {
        int32_t y;
        uint32_t button, flags;
        TModalResult want;
    };
    for (Case c : {Case{10, 1, 1, mrCancel}, Case{60, 1, 1, mrOk}, Case{10, 0, 1, mrOk}, Case{10, 1, 0, mrOk}}) {
        auto f = std::make_unique<Marked>(nullptr);
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetBounds(200, 200, 200, 120);
        f->SetWindowBorder(TRect{4, 20, 4, 4});
        f->ModalCancelFlags = c.flags;
        PressWhenActive(f.get(), 100, c.y, c.button);
        EXPECT_EQ(f->ShowModal(), c.want) << "y " << c.y << " button " << c.button << " flags " << c.flags;
        Pump();
        EXPECT_FALSE(ModalCancelHookInstalled()) << "removed when the form is deactivated";
    }
}

TEST_F(Unpainted, StayOnTopFormBecomesNormalWhenShownModally) {
    auto f = std::make_unique<Marked>(nullptr);
    f->SetBorderStyle(TFormBorderStyle::bsNone);
    f->SetBounds(200, 200, 200, 120);
    f->SetFormStyle(TFormStyle::fsStayOnTop);
    f->OnActivate = [&](TObject*) { f->ModalResult = mrOk; };
    f->ShowModal();
    EXPECT_EQ(f->FormStyle(), TFormStyle::fsNormal);
}

TEST_F(Unpainted, CaptionGoesToTheCaptionTargetAndAFreedTargetIsForgotten) {
    auto f = MakeForm();
    auto label = std::make_unique<TControl>(nullptr);
    f->SetCaption(u"first");
    f->SetCaptionTarget(label.get());
    EXPECT_EQ(label->Caption(), u"first");
    f->SetCaption(u"second");
    EXPECT_EQ(label->Caption(), u"second");
    label.reset();
    EXPECT_EQ(f->CaptionTarget(), nullptr);
    f->SetCaption(u"third"); // no dangling target
}

} // namespace

namespace {

TEST_F(Unpainted, ClickInAFormPlacedInsideAnotherControlFocusesItAsTheActiveControl) {
    auto host = std::make_unique<TForm>(nullptr);
    host->SetBorderStyle(TFormBorderStyle::bsNone);
    host->SetBounds(100, 100, 400, 300);
    auto* a = new TUnpaintedWPForm(host.get());
    auto* b = new TUnpaintedWPForm(host.get());
    for (auto [f, x] : {std::pair{a, 10}, std::pair{b, 200}}) {
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetParent(host.get());
        f->SetBounds(x, 10, 150, 100);
        f->Show();
    }
    host->Show();
    auto other = std::make_unique<TForm>(nullptr);
    other->SetBounds(700, 100, 100, 100);
    other->Show();
    Pump();
    // Mouse activation: the click comes while another window is active.
    ASSERT_TRUE(other->Active());
    ClickAt(b, 50, 50);
    EXPECT_EQ(OsGetFocus(), b->Handle());
    EXPECT_EQ(host->ActiveControl(), b);
    other->Show();
    OsSetActiveWindow(other->Handle());
    Pump();
    ClickAt(a, 50, 50);
    EXPECT_EQ(OsGetFocus(), a->Handle());
    EXPECT_EQ(host->ActiveControl(), a);
}

// A form inside another control: focus entering it makes it the parent
// form's active control, its tab order is empty while it holds the focus,
// and focus leaving it to nothing goes to the topmost other sibling.
TEST_F(Unpainted, FocusRulesOfAFormPlacedInsideAnotherControl) {
    auto host = std::make_unique<TForm>(nullptr);
    host->SetBorderStyle(TFormBorderStyle::bsNone);
    host->SetBounds(100, 100, 400, 300);
    auto* a = new TUnpaintedWPForm(host.get());
    auto* b = new TUnpaintedWPForm(host.get());
    auto* inside = new TWinControl(b);
    for (auto [f, x] : {std::pair{a, 10}, std::pair{b, 200}}) {
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetParent(host.get());
        f->SetBounds(x, 10, 150, 100);
        f->Show();
    }
    inside->SetBounds(5, 5, 50, 20);
    inside->TabStop = true;
    inside->SetParent(b);
    host->Show();
    Pump();
    ASSERT_FALSE(b->TabList().empty());
    OsSetFocus(b->Handle());
    EXPECT_EQ(host->ActiveControl(), b) << "entering";
    EXPECT_TRUE(b->TabList().empty()) << "while it holds the focus";
    OsSetFocus(nullptr);
    EXPECT_EQ(OsGetFocus(), a->Handle()) << "leaving to nothing: the topmost other sibling";
    EXPECT_FALSE(b->TabList().empty());
    OsSetFocus(b->Handle());
    OsSetFocus(inside->Handle());
    EXPECT_EQ(OsGetFocus(), inside->Handle()) << "focus moving to a control stays there";
}

} // namespace
