#include "plug/native_plug.h"

#include "framework/application.h"

#include <stdexcept>
#include <string>

#include "platform/utf.h"
#include "plug/plug_helper.h"
#include "plug/progress.h"

// Slots 20 to 22, as plain functions over the object the host holds.
struct TNativeSlots {
    using P = TNativeVeltoPlug;
    static void VELTO_CALL PostHint(TVeltoPlugObject* self, const VpChar16* text) {
        GuardSlot<P>(self, [&](P& p) { p.PostHint(text ? std::u16string(text) : std::u16string()); });
    }
    static const VpChar16* VELTO_CALL NamePath(TVeltoPlugObject* self) {
        return GuardSlot<P>(self, static_cast<const VpChar16*>(u""), [](P& p) {
            p.NamePathText = p.NamePath();
            return static_cast<const VpChar16*>(p.NamePathText.c_str());
        });
    }
    static void VELTO_CALL EditorTick(TVeltoPlugObject* self) {
        GuardSlot<P>(self, [](P& p) { p.EditorTick(); });
    }
};

constinit const TVeltoPlugTable TNativeVeltoPlug::NativeTable =
    MakePlugTable(TNativeSlots::PostHint, TNativeSlots::NamePath, TNativeSlots::EditorTick);

namespace {
OsHWND AnswerMainWindow() {
    TPlugHelper* helper = PlugHelper();
    return helper ? reinterpret_cast<OsHWND>(helper->MainWindow) : nullptr;
}
} // namespace

TNativeVeltoPlug::TNativeVeltoPlug(THostLink* host, VpWord tag) : UiThread(std::this_thread::get_id()) {
    if (!host || !host->Table || !host->Table->Request)
        throw std::invalid_argument("the host object has no Request operation");
    TPlugHelper* helper = PlugHelper();
    if (!helper) throw std::logic_error("the library is not initialised (no TPlugHelper)");
    UseTable(&NativeTable);
    try {
        CreateWakeWindow();
        // The host first: its object, then the attach request.
        Object().HostTag = tag;
        Object().Host = host;
        Request(HM_ATTACH, 0, 0);
        // Registered with the helper, so idle and editor services find it.
        helper->Instances.Add(this);
        Registered = true;
        // The framework's one application object follows the host: its
        // windows, the hint route, and no idle tracking of the control under
        // the mouse (the editor services' hint tracker does that on the frame
        // timer).
        helper->MainWindow = Request(HM_MAIN_WINDOW, 0, 0);
        if (TApplication* app = Application) {
            app->MainFormOnTaskBar = true;
            app->MainWindowQuery = AnswerMainWindow;
            app->OnHint = [](TObject*) { RouteHint(); };
            app->SetHandle(reinterpret_cast<OsHWND>(host->AppWindow));
            app->MouseIdleTracking = false;
        }
        // The renderer at the contract's initial rate.
        PlugRenderer = std::make_unique<TAudioRenderer>();
        PlugRenderer->SetSampleRate(VP_INITIAL_SAMPLE_RATE);
        // Progress from this thread is reported to this instance's host.
        SetProgressReporter(this);
        // What the host hands over: its path manager and the instance text.
        PathManager = std::make_unique<TPathManagerWrapper>(Request(HM_PATH_MANAGER, 0, 0));
        InstanceText = os::FromHostText(reinterpret_cast<const char*>(Request(HM_INSTANCE_TEXT, 0, 0)));
        // No editor ticks while hidden; the side-channel lists.
        TickWhileHidden = false;
        SideInputs = std::make_unique<TRegisteredSideIOList>(this, 0);
        SideOutputs = std::make_unique<TRegisteredSideIOList>(this, 1);
    } catch (...) {
        Unregister();
        throw;
    }
}

TNativeVeltoPlug::~TNativeVeltoPlug() {
    // The steps of Discard; also what undoes a construction that failed in
    // a derived class. Nothing here calls a virtual operation.
    Unregister();
    PlugRenderer.reset();
    auto form = std::move(EditorForm); // the field is clear before the form goes
    form.reset();
    PathManager.reset();
    SideInputs.reset();
    SideOutputs.reset();
}

void TNativeVeltoPlug::Unregister() {
    DestroyWakeWindow(); // what is still queued for it is dropped
    ReleaseEditorServices(this);
    TPlugHelper* helper = PlugHelper();
    if (Registered && helper) {
        helper->Instances.Remove(this);
        helper->OpenEditors.Remove(this);
    }
    Registered = false;
    SetProgressReporter(helper && helper->Instances.Count > 0 ? helper->Instance(0) : nullptr);
}

VpWord TNativeVeltoPlug::HandleMessage(int32_t id, int32_t index, VpWord value) {
    if (OnUiThread()) RunPostedWork();
    return HandleEditorMessage(this, id, index, value);
}

int32_t TNativeVeltoPlug::ReceiveEvent(int32_t kind, int32_t value, int32_t) {
    if (kind == 1) LastEventValue = value;
    return 0;
}

VpWord TNativeVeltoPlug::Request(int32_t id, int32_t index, VpWord value) {
    THostLink* host = Host();
    if (!host || !host->Table || !host->Table->Request) return 0;
    return host->Table->Request(host, HostTag(), id, index, value);
}

void TNativeVeltoPlug::NotifyParamEdited(int32_t index, int32_t value) {
    THostLink* host = Host();
    if (host && host->Table && host->Table->NotifyParamEdited)
        host->Table->NotifyParamEdited(host, HostTag(), index, value);
}

void TNativeVeltoPlug::PostHintText(const char* utf8) {
    THostLink* host = Host();
    if (host && host->Table && host->Table->PostHintText) host->Table->PostHintText(host, HostTag(), utf8 ? utf8 : "");
}

void TNativeVeltoPlug::PostHint(const std::u16string& text) {
    if (!OnUiThread()) {
        RunOnUiThread([this, text] { PostHint(text); });
        return;
    }
    const std::string utf8 = os::ToUtf8(text);
    PostHintText(utf8.c_str());
}

std::u16string TNativeVeltoPlug::NamePath() {
    const TPlugDescriptor* d = Descriptor();
    return (d ? os::FromHostText(d->DisplayName) : std::u16string()) + u"\\";
}

void TNativeVeltoPlug::ReportProgress(int32_t position, int32_t total) {
    const std::string text = os::ToUtf8(ProgressText(position, total));
    Request(HM_STATUS_TEXT, 0, reinterpret_cast<VpWord>(text.c_str()));
}

void TNativeVeltoPlug::RunOnUiThread(std::function<void()> work) {
    if (OnUiThread()) {
        work();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(PostedLock);
        Posted.push_back(std::move(work));
        QueueFilled.store(true, std::memory_order_release);
    }
    HasPosted.store(true, std::memory_order_release);
    Wake();
}

void TNativeVeltoPlug::RequestUiWork() {
    HasPosted.store(true, std::memory_order_release);
    Wake();
}

void TNativeVeltoPlug::Wake() {
    if (!WakeWindow || OnUiThread()) return;
    // One message on its way is enough: it runs everything requested
    // until it is handled.
    if (WakePosted.exchange(true, std::memory_order_acq_rel)) return;
    if (!OsPostMessage(WakeWindow, kWakeMessage, 0, 0)) WakePosted.store(false, std::memory_order_release);
}

void TNativeVeltoPlug::RunPostedWork() {
    if (!HasPosted.exchange(false, std::memory_order_acq_rel)) return;
    if (QueueFilled.load(std::memory_order_acquire)) {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(PostedLock);
            work.swap(Posted);
            QueueFilled.store(false, std::memory_order_relaxed);
        }
        for (auto& w : work) {
            try {
                w();
            } catch (...) {}
        }
    }
    try {
        RunDeferredUiWork();
    } catch (...) {}
}

namespace {
// One class per copy of the library in the process: the name carries the
// address of the procedure.
const char16_t* WakeClassName(OsWndProc proc) {
    static const std::u16string name = [proc] {
        std::u16string n = u"VeltoPlugWake";
        uintptr_t v = reinterpret_cast<uintptr_t>(proc);
        for (int shift = int(sizeof v * 8) - 4; shift >= 0; shift -= 4)
            n.push_back(u"0123456789ABCDEF"[(v >> shift) & 0xF]);
        return n;
    }();
    return name.c_str();
}
} // namespace

void TNativeVeltoPlug::CreateWakeWindow() {
    const char16_t* className = WakeWindowClass();
    OsWndClass wc{};
    if (!OsGetClassInfo(className, &wc)) {
        wc = OsWndClass{};
        wc.proc = &WakeWindowProc;
        wc.className = className;
        OsRegisterClass(&wc);
    }
    WakeWindow = OsCreateWindowEx(0, className, u"", 0, 0, 0, 0, 0, OS_HWND_MESSAGE, nullptr);
    if (WakeWindow) OsSetWindowLongPtr(WakeWindow, OS_GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
}

const char16_t* TNativeVeltoPlug::WakeWindowClass() { return WakeClassName(&WakeWindowProc); }

void TNativeVeltoPlug::UnregisterWakeClass() { OsUnregisterClass(WakeWindowClass()); }

void TNativeVeltoPlug::DestroyWakeWindow() {
    if (!WakeWindow) return;
    OsSetWindowLongPtr(WakeWindow, OS_GWLP_USERDATA, 0);
    OsDestroyWindow(WakeWindow);
    WakeWindow = nullptr;
}

OsLRESULT VELTO_CALL TNativeVeltoPlug::WakeWindowProc(OsHWND window, uint32_t message, OsWPARAM wParam,
                                                      OsLPARAM lParam) {
    if (message != kWakeMessage) return OsDefWindowProc(window, message, wParam, lParam);
    auto* plug = reinterpret_cast<TNativeVeltoPlug*>(OsGetWindowLongPtr(window, OS_GWLP_USERDATA));
    if (!plug) return 0;
    // Cleared first: work requested while this runs posts a new wake-up.
    plug->WakePosted.store(false, std::memory_order_release);
    plug->RunPostedWork();
    return 0;
}
