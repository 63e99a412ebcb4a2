// The application object: the message loop, idle processing (the control
// under the mouse, hints), modal levels, exceptions, and the main window a
// host supplies when the framework lives inside a plug-in.
//
// Threads: UI thread only (the thread that runs the loop).
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "framework/component.h"
#include "framework/control.h"
#include "platform/message.h"

class TCustomForm;

struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint CursorPos; // screen
    TRect CursorRect; // the hint stays while the cursor is inside (client of HintControl)
    TPoint HintPos;   // screen, where the hint shows
    std::u16string HintStr;
    int32_t HideTimeout = 0;
};

enum class TPopupMode { pmNone, pmAuto, pmExplicit };

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* Owner);
    ~TApplication() override;

    // The window the host supplies (forms are owned by it); null standalone.
    OsHWND Handle() const { return handle_; }
    void SetHandle(OsHWND Value) { handle_ = Value; }
    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* Value) { mainForm_ = Value; }
    std::u16string Title;

    // Runs the loop until Terminate (or a quit request): shows the main form first.
    void Run();
    // Handles every waiting message, then returns.
    void ProcessMessages();
    // Handles one message, or runs idle processing and waits for one.
    void HandleMessage();
    // Takes and handles one message; false when the queue was empty.
    bool ProcessMessage(OsMsg& Msg);
    void Terminate();
    bool Terminated() const { return terminated_; }
    // True (and the exit code) once the loop took a quit request.
    bool QuitReceived(int32_t* Code) const {
        if (Code) *Code = quitCode_;
        return quitReceived_;
    }
    // Clears the terminated state (a host may run several sessions).
    void ResetTerminated() { terminated_ = quitReceived_ = false; }

    TIdleEvent OnIdle;
    TNotifyEvent OnHint;
    std::function<void(TObject* Sender, const std::exception& E)> OnException;
    // Reports an exception: OnException, else the debugger output.
    void HandleException(TObject* Sender, const std::exception* E);

    // --- Modal levels ------------------------------------------------------
    // How modal forms pick their owner window (pmAuto: the active form).
    TPopupMode ModalPopupMode = TPopupMode::pmNone;
    int32_t ModalLevel() const { return modalLevel_; }
    void ModalStarted() { ++modalLevel_; }
    void ModalFinished() {
        if (modalLevel_ > 0) --modalLevel_;
    }

    // --- Inside a host (a plug-in's handshake sets these) --------------------
    // The library's forms show no task-bar buttons of their own.
    bool MainFormOnTaskBar = false;
    // Answers the window the library's own windows belong to; null: none.
    OsHWND (*MainWindowQuery)() = nullptr;

    // --- Idle tracking of the control under the mouse ----------------------
    // Off: no mouse enter/leave notifications and no hints from idle time.
    bool MouseIdleTracking = true;
    TControl* MouseControl() const { return mouseControl_; }
    // Idle step (called by HandleMessage when the queue is empty); returns
    // OnIdle's Done: false means call again before waiting for messages.
    bool Idle();
    // Forgets a control that is being destroyed.
    void ControlDestroyed(TControl* Control);

    // --- Hints ---------------------------------------------------------------
    // SetHint raises OnHint when the text differs from the previous one.
    const std::u16string& Hint() const { return hint_; }
    void SetHint(const std::u16string& Value);
    // The control whose hint is the application's hint: set by idle tracking
    // or by a host's hint tracker; cleared when that control is destroyed.
    TControl* HintControl() const { return hintControl_; }
    void SetHintControl(TControl* Value) { hintControl_ = Value; }
    bool ShowHint = true;
    uint32_t HintPause = 500, HintHidePause = 2500;
    // Decides whether and what to show; CanShow false suppresses the hint.
    std::function<void(std::u16string& HintStr, bool& CanShow, THintInfo& HintInfo)> OnShowHint;
    // Displays (Info non-null) or removes (null) the hint; the toolkit fills it in.
    std::function<void(const THintInfo* Info)> HintPresenter;
    // Shows the hint of the control under CursorPos (screen) at once, without the pause.
    void ActivateHint(TPoint CursorPos);
    void CancelHint();
    bool HintActive() const { return hintActive_; }
    const THintInfo& CurrentHint() const { return hintInfo_; }

private:
    void HintTimerFired();
    void StartHintTimer(uint32_t Delay);
    void StopHintTimer();
    OsHWND TimerWindow();
    static OsLRESULT VELTO_CALL TimerProc(OsHWND, uint32_t, OsWPARAM, OsLPARAM);
    bool IsKeyMsg(OsMsg& Msg);
    bool ShowHintFor(TControl* Control, TPoint CursorPos);

    OsHWND handle_ = nullptr;
    OsHWND timerWindow_ = nullptr;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false, quitReceived_ = false;
    int32_t quitCode_ = 0;
    int32_t modalLevel_ = 0;
    TControl* mouseControl_ = nullptr;
    TControl* hintControl_ = nullptr;
    std::u16string hint_;
    bool hintActive_ = false, hintTimer_ = false;
    THintInfo hintInfo_;
};

// The process's application object (made at start-up, never freed while
// modules still run).
extern TApplication* Application;

// Module unload: frees this module's application and screen objects (a
// library that is unloaded and loaded again must not leave them behind).
// UI thread, after every form and control of the module is gone.
void FinalizeApplication();

// The control (windowless or windowed) under a screen point, in this
// module's windows; null over foreign windows.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);
