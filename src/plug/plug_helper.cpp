#include "plug/plug_helper.h"

#include "framework/application.h"

#include "plug/editor_services.h"
#include "plug/native_plug.h"

namespace {
TPlugHelper* g_helper = nullptr;
} // namespace

TPlugHelper* PlugHelper() { return g_helper; }

void CreatePlugHelper() {
    if (!g_helper) g_helper = new TPlugHelper();
    if (Application) Application->OnIdle = [](TObject*, bool&) { ForwardIdle(); };
}

void FreePlugHelper() {
    if (TApplication* app = Application) {
        app->OnIdle = nullptr;
        app->SetHandle(nullptr);
        app->MainWindowQuery = nullptr;
        app->OnHint = nullptr;
    }
    ReleaseHelperEditorServices();
    delete g_helper;
    g_helper = nullptr;
    TNativeVeltoPlug::UnregisterWakeClass();
}

void ForwardIdle() {
    if (!g_helper) return;
    // Work that other threads posted to this thread runs here too.
    for (int32_t i = 0; i < g_helper->Instances.Count; ++i) g_helper->Instance(i)->RunPostedWork();
    if (g_helper->Instances.Count > 0) g_helper->Instance(0)->Request(HM_IDLE, 0, 0);
}
