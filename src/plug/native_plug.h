// TNativeVeltoPlug: the base class of every plug-in object of the library.
//
// Construction runs the handshake with the host in its fixed order and
// registers the instance with the process-wide TPlugHelper; destruction
// undoes exactly what construction did, so a construction that fails part
// way (an exception from a later step or from the derived class) leaves
// nothing registered. Discard (slot 0) destroys the object.
//
// Adds slots 20 to 22 (PostHint, NamePath, EditorTick) after the twenty of
// the host contract; they are called from inside the library only.
//
// Threads: construction, Discard, HandleMessage and menus run on the host's
// user-interface thread, the thread that constructed the instance. Work an
// operation must do on that thread (moving a control, posting a hint) is
// left for it when it is called from another thread, and one message is
// posted to the instance's hidden message-only window, so the host's message
// loop runs the work without waiting; the next idle notice or slot call on
// the user-interface thread runs it too (a host that pumps no messages).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/audio_renderer.h"
#include "platform/message.h"
#include "plug/editor_services.h"
#include "plug/side_io.h"
#include "plug/velto_plug.h"

class TNativeVeltoPlug : public TVeltoPlug {
public:
    // Throws when there is no usable host object or no TPlugHelper.
    TNativeVeltoPlug(THostLink* host, VpWord tag);
    ~TNativeVeltoPlug() override;

    // Messages PM_EDITOR, PM_NAVIGATE and PM_SNAPSHOT (editor services);
    // every other id answers 0. Derived classes call this first and stop
    // on a non-zero answer.
    VpWord HandleMessage(int32_t id, int32_t index, VpWord value) override;
    void Pulse() override {}
    // Kind 1 stores value in LastEventValue; every kind answers 0.
    int32_t ReceiveEvent(int32_t kind, int32_t value, int32_t flags) override;

    // Slot 20: the text as UTF-8 through the host's PostHintText. Off the
    // user-interface thread the call is posted to it.
    virtual void PostHint(const std::u16string& text);
    // Slot 21: the descriptor's DisplayName followed by "\".
    virtual std::u16string NamePath();
    // Slot 22: a per-frame step while the editor is shown.
    virtual void EditorTick() {}

    // Request (HostTag, id, index, value) on the host object.
    VpWord Request(int32_t id, int32_t index, VpWord value);
    // NotifyParamEdited and PostHintText on the host; nothing when the host
    // left the slot empty.
    void NotifyParamEdited(int32_t index, int32_t value);
    void PostHintText(const char* utf8);

    // HM_STATUS_TEXT with ProgressText (position, total).
    void ReportProgress(int32_t position, int32_t total);

    bool OnUiThread() const { return std::this_thread::get_id() == UiThread; }
    // Runs work now on the user-interface thread, else queues it for it
    // (takes a lock and allocates: not for the audio thread).
    void RunOnUiThread(std::function<void()> work);
    // Any thread, lock-free apart from at most one OsPostMessage until the
    // user-interface thread has run the work: says that RunDeferredUiWork
    // has something to do.
    void RequestUiWork();
    // Runs what other threads queued or requested; user-interface thread
    // only.
    void RunPostedWork();
    // The hidden window the wake-up message goes to (null when the window
    // system refused one; the work then waits for the next slot call).
    OsHWND UiWakeWindow() const { return WakeWindow; }
    // The message number of the wake-up.
    static constexpr uint32_t kWakeMessage = OS_WM_APP + 0x5650;
    // Library unload (after the last instance): the hidden windows' class
    // goes, so no class is left pointing into an unloaded library.
    static void UnregisterWakeClass();
    // The class name of the hidden windows (one per copy of the library).
    static const char16_t* WakeWindowClass();

    // The base's public state, part of its contract: the derived class,
    // the editor services (editor_services.cpp) and tests read and write
    // these fields directly. All of them belong to the UI thread unless
    // stated; none is touched on the audio path.
    // The editor form, created by the derived class; freed before the rest
    // at Discard (the field is cleared first, so a form's teardown sees
    // none). Null until created.
    std::unique_ptr<IPlugEditorForm> EditorForm;
    // Made at construction at VP_INITIAL_SAMPLE_RATE, never null until
    // Discard. Its rate changes on the UI thread (PM_SAMPLE_RATE); what the
    // audio thread needs from it is published by the derived class.
    std::unique_ptr<TAudioRenderer> PlugRenderer;
    // The value of the last ReceiveEvent of kind 1 (a plain word).
    int32_t LastEventValue = 0;
    // The host's HM_INSTANCE_TEXT answer, copied at construction.
    std::u16string InstanceText;
    // Keeps the host's HM_PATH_MANAGER pointer; never null after
    // construction.
    std::unique_ptr<TPathManagerWrapper> PathManager;
    // The side-channel lists (kinds HM_SIDE_INPUTS, HM_SIDE_OUTPUTS); never
    // null after construction.
    std::unique_ptr<TRegisteredSideIOList> SideInputs;
    std::unique_ptr<TRegisteredSideIOList> SideOutputs;
    // Set by the editor services when a PM_SNAPSHOT of the shown editor comes.
    bool SnapshotTaken = false;
    // Whether EditorTick keeps running after the editor is hidden (false
    // from construction; a derived class may set it).
    bool TickWhileHidden = false;

protected:
    // User-interface thread: the derived class's share of the work other
    // threads requested with RequestUiWork (lock-free state of its own).
    virtual void RunDeferredUiWork() {}

    // The table of this class: the contract's slots 0 to 19, then 20 to 22.
    static const TVeltoPlugTable NativeTable;

private:
    void Unregister();

    std::thread::id UiThread;
    bool Registered = false;
    std::u16string NamePathText; // what slot 21 last returned
    std::mutex PostedLock;       // never taken on the audio path
    std::vector<std::function<void()>> Posted;
    std::atomic<bool> HasPosted{false};   // work is waiting (queue or deferred)
    std::atomic<bool> QueueFilled{false}; // Posted is not empty
    std::atomic<bool> WakePosted{false};  // a wake-up message is on its way
    OsHWND WakeWindow = nullptr;

    void CreateWakeWindow();
    void DestroyWakeWindow();
    void Wake();
    static OsLRESULT VELTO_CALL WakeWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam, OsLPARAM lParam);

    friend struct TNativeSlots;
};
