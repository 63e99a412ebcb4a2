#include "framework/application.h"

#include <string>

#include "framework/form.h"
#include "framework/screen.h"
#include "framework/win_control.h"
#include "platform/debug.h"
#include "platform/input.h"
#include "platform/timer.h"
#include "platform/utf.h"

TApplication* Application = nullptr;

namespace {
// Made before any module constructor function runs: a library's load
// sequence (run from one) configures it.
struct TMakeApplication {
    TMakeApplication() {
        if (!Application) Application = new TApplication(nullptr);
    }
};
__attribute__((init_priority(101))) TMakeApplication g_makeApplication;
} // namespace

void FinalizeApplication() {
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

namespace {
constexpr uintptr_t kHintTimer = 1;
const char16_t* TimerClass() {
    static std::u16string name = [] {
        static int anchor;
        std::string s = "TVeltoApplicationTimer." + std::to_string(reinterpret_cast<uintptr_t>(&anchor));
        return std::u16string(s.begin(), s.end());
    }();
    return name.c_str();
}
} // namespace

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
    OsHWND h = OsWindowFromPoint(OsPoint{Pos.X, Pos.Y});
    TWinControl* w = TWinControl::FindControl(h);
    if (!w) return nullptr;
    TPoint p = w->ScreenToClient(Pos);
    TControl* c = w->ControlAtPos(p, AllowDisabled, false);
    return c ? c : w;
}

TApplication::TApplication(TComponent* Owner) : TComponent(Owner) {}

TApplication::~TApplication() {
    if (timerWindow_ && OsIsWindow(timerWindow_)) OsDestroyWindow(timerWindow_);
}

void TApplication::HandleException(TObject* Sender, const std::exception* E) {
    if (!E) return;
    if (OnException) {
        OnException(Sender, *E);
        return;
    }
    OsOutputDebugString(os::ToUtf16(std::string("Exception: ") + E->what()).c_str());
}

bool TApplication::IsKeyMsg(OsMsg& Msg) {
    if (Msg.message < OS_WM_KEYDOWN || Msg.message > OS_WM_SYSCHAR) return false;
    OsHWND target = OsGetCapture();
    if (!target || !TWinControl::FindControl(target)) target = Msg.hwnd;
    if (!TWinControl::FindControl(target)) return false;
    // The control hears its key as a notification first (dialog keys, child keys).
    return OsSendMessage(target, 0xBC00 + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

bool TApplication::ProcessMessage(OsMsg& Msg) {
    if (!OsPeekMessage(&Msg, nullptr, 0, 0, OS_PM_REMOVE)) return false;
    if (Msg.message == OS_WM_QUIT) {
        terminated_ = true;
        quitReceived_ = true;
        quitCode_ = int32_t(Msg.wParam);
        return true;
    }
    if (IsKeyMsg(Msg)) return true;
    OsTranslateMessage(&Msg);
    OsDispatchMessage(&Msg);
    return true;
}

void TApplication::ProcessMessages() {
    OsMsg msg;
    while (ProcessMessage(msg)) {
        if (terminated_) break;
    }
}

void TApplication::HandleMessage() {
    OsMsg msg;
    if (!ProcessMessage(msg)) {
        // An idle handler with more to do (Done false) is called again before waiting.
        if (Idle() && !terminated_) OsWaitMessage();
    }
}

void TApplication::Run() {
    if (mainForm_) mainForm_->Show();
    while (!terminated_) {
        try {
            HandleMessage();
        } catch (const std::exception& e) { HandleException(this, &e); }
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    OsPostQuitMessage(0);
}

void TApplication::ControlDestroyed(TControl* Control) {
    if (mouseControl_ == Control) mouseControl_ = nullptr;
    if (hintControl_ == Control) {
        hintControl_ = nullptr;
        CancelHint();
    }
    if (hintInfo_.HintControl == Control) hintInfo_.HintControl = nullptr;
}

bool TApplication::Idle() {
    if (MouseIdleTracking) {
        OsPoint p;
        OsGetCursorPos(&p);
        TControl* under = FindDragTarget(TPoint{p.x, p.y}, false);
        if (under != mouseControl_) {
            TControl* old = mouseControl_;
            mouseControl_ = under;
            if (old) old->Perform(CM_MOUSELEAVE);
            if (under && mouseControl_ == under) under->Perform(CM_MOUSEENTER);
            // A new control under the mouse: its hint after the pause.
            if (hintActive_) CancelHint();
            hintControl_ = under;
            if (under && ShowHint && under->ShowHint() && !under->Hint.empty()) {
                SetHint(under->Hint);
                StartHintTimer(HintPause);
            } else {
                StopHintTimer();
                SetHint(u"");
            }
        }
    }
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    return done;
}

void TApplication::SetHint(const std::u16string& Value) {
    if (hint_ == Value) return;
    hint_ = Value;
    if (OnHint) OnHint(this);
}

bool TApplication::ShowHintFor(TControl* Control, TPoint CursorPos) {
    if (!Control || Control->Hint.empty()) return false;
    THintInfo info;
    info.HintControl = Control;
    info.CursorPos = CursorPos;
    info.CursorRect = Control->ClientRect();
    TPoint at = Control->ClientToScreen(TPoint{0, Control->Height()});
    info.HintPos = TPoint{CursorPos.X, at.Y};
    info.HintStr = Control->Hint;
    info.HideTimeout = int32_t(HintHidePause);
    bool can = true;
    if (OnShowHint) OnShowHint(info.HintStr, can, info);
    if (!can || info.HintStr.empty()) return false;
    hintInfo_ = info;
    hintActive_ = true;
    if (HintPresenter) HintPresenter(&hintInfo_);
    return true;
}

void TApplication::ActivateHint(TPoint CursorPos) {
    StopHintTimer();
    TControl* c = FindDragTarget(CursorPos, false);
    hintControl_ = c;
    if (hintActive_) CancelHint();
    ShowHintFor(c, CursorPos);
}

void TApplication::CancelHint() {
    StopHintTimer();
    if (!hintActive_) return;
    hintActive_ = false;
    hintInfo_ = THintInfo{};
    if (HintPresenter) HintPresenter(nullptr);
}

void TApplication::HintTimerFired() {
    StopHintTimer();
    if (!hintControl_) return;
    OsPoint p;
    OsGetCursorPos(&p);
    if (FindDragTarget(TPoint{p.x, p.y}, false) != hintControl_) return;
    ShowHintFor(hintControl_, TPoint{p.x, p.y});
}

OsLRESULT VELTO_CALL TApplication::TimerProc(OsHWND w, uint32_t msg, OsWPARAM wp, OsLPARAM lp) {
    if (msg == OS_WM_TIMER && wp == kHintTimer && Application) {
        Application->HintTimerFired();
        return 0;
    }
    return OsDefWindowProc(w, msg, wp, lp);
}

OsHWND TApplication::TimerWindow() {
    if (timerWindow_ && OsIsWindow(timerWindow_)) return timerWindow_;
    static bool registered = [] {
        OsWndClass wc{};
        wc.proc = &TApplication::TimerProc;
        wc.className = TimerClass();
        return OsRegisterClass(&wc) != 0;
    }();
    (void)registered;
    timerWindow_ = OsCreateWindowEx(0, TimerClass(), u"", 0, 0, 0, 0, 0, OS_HWND_MESSAGE, nullptr);
    return timerWindow_;
}

void TApplication::StartHintTimer(uint32_t Delay) {
    if (OsHWND w = TimerWindow()) {
        OsSetTimer(w, kHintTimer, Delay ? Delay : 1, nullptr);
        hintTimer_ = true;
    }
}

void TApplication::StopHintTimer() {
    if (!hintTimer_) return;
    hintTimer_ = false;
    if (timerWindow_) OsKillTimer(timerWindow_, kHintTimer);
}
