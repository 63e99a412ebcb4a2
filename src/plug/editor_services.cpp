#include "plug/editor_services.h"

#include <algorithm>
#include <memory>

#include "controls/menu_hooks.h"
#include "controls/paint_root.h"
#include "controls/quick_win_control.h"
#include "framework/application.h"
#include "framework/control.h"
#include "framework/win_control.h"
#include "gfx/dib.h"
#include "gfx/scratch_pool.h"
#include "platform/input.h"
#include "platform/window.h"
#include "plug/native_plug.h"
#include "plug/plug_helper.h"
#include "ui/anim_timer.h"

VpWord (*PopupHostCommand)(int32_t code, VpWord value) = nullptr;

namespace {

void VELTO_CALL EditorTickStep(void* object) { static_cast<TNativeVeltoPlug*>(object)->EditorTick(); }
void VELTO_CALL TrackHintStep(void*) { TrackHint(); }

void StopHintTracking(TPlugHelper* helper) {
    if (Application) Application->SetHintControl(nullptr); // it may go with the editor
    if (SharedAnimTimerIfAcquired()) UnregisterAnimStep(TrackHintStep, helper);
}

void ShowEditor(TNativeVeltoPlug* plug) {
    TPlugHelper* helper = PlugHelper();
    if (!helper) return;
    if (helper->OpenEditors.Count == 0) RegisterAnimStep(TrackHintStep, helper, false);
    if (helper->OpenEditors.IndexOf(plug) < 0) helper->OpenEditors.Add(plug);
    RegisterAnimStep(EditorTickStep, plug, false);
}

void HideEditor(TNativeVeltoPlug* plug) {
    TPlugHelper* helper = PlugHelper();
    if (!helper) return;
    if (!plug->TickWhileHidden && SharedAnimTimerIfAcquired()) UnregisterAnimStep(EditorTickStep, plug);
    helper->OpenEditors.Remove(plug);
    if (helper->OpenEditors.Count == 0) StopHintTracking(helper);
}

VpWord Navigate(int32_t code, VpWord value) {
    if (!QuickControlHooks.MenuIsOpen || !QuickControlHooks.MenuIsOpen() || !PopupHostCommand) return 0;
    return PopupHostCommand(code, value);
}

// The toolkit control to render: the one of EditorWindow, or its first
// windowed toolkit child when it is not one itself.
TWinControl* SnapshotControl(OsHWND window) {
    TWinControl* control = TWinControl::FindControl(window);
    if (!control || dynamic_cast<TQuickWinControl*>(control)) return control;
    for (int32_t i = 0; i < control->ControlCount(); ++i)
        if (auto* quick = dynamic_cast<TQuickWinControl*>(control->Controls(i))) return quick;
    return control;
}

// The shown size is written only once the picture is in the host's buffer:
// a size that draws nothing, a missing buffer or a paint that fails leave
// 0 x 0 (a failure then goes on to the caller).
void RenderSnapshot(TNativeVeltoPlug* plug, TEditorSnapshot& shot) {
    TWinControl* control = SnapshotControl(reinterpret_cast<OsHWND>(plug->EditorWindow()));
    if (!control || !shot.PixelBuffer) return;
    const int32_t w = std::min(control->Width(), shot.BufferWidth);
    const int32_t h = std::min(control->Height(), shot.BufferHeight);
    if (w <= 0 || h <= 0) return;
    TDIB* scratch = AcquireScratchDIB(w, h, true);
    struct Back {
        TDIB* d;
        ~Back() { ReleaseScratchDIB(d); }
    } back{scratch};
    PaintControlToSurface(control, *scratch, 0, 0);
    // Rows of 3 x w bytes, the bottom row first: seen top-down from the
    // last row with a negative stride.
    const int32_t stride = 3 * w;
    auto* base = reinterpret_cast<uint8_t*>(shot.PixelBuffer);
    auto target = TDIB::CreateOnBuffer(base + size_t(h - 1) * size_t(stride), w, h, -stride, 24);
    scratch->CopyTo(*target, 0, 0, TRect{0, 0, w, h});
    shot.ShownWidth = w;
    shot.ShownHeight = h;
}

OsHWND WindowOf(TControl* control) {
    auto* win = dynamic_cast<TWinControl*>(control);
    if (!win) win = control->Parent();
    return win && win->HandleAllocated() ? win->Handle() : nullptr;
}

} // namespace

bool EditorOwnsControl(TNativeVeltoPlug* plug, TControl* control) {
    if (!control || !plug->EditorForm) return false;
    auto* form = dynamic_cast<TComponent*>(plug->EditorForm.get());
    if (form && control->Owner() == form) return true;
    auto editor = reinterpret_cast<OsHWND>(plug->EditorWindow());
    if (!editor) return false;
    OsHWND window = WindowOf(control);
    return window && (window == editor || OsIsChild(editor, window));
}

VpWord HandleEditorMessage(TNativeVeltoPlug* plug, int32_t id, int32_t index, VpWord value) {
    switch (id) {
    case PM_EDITOR:
        if (value)
            ShowEditor(plug);
        else
            HideEditor(plug);
        return 0;
    case PM_NAVIGATE: return Navigate(index, value);
    case PM_SNAPSHOT: {
        auto* shot = reinterpret_cast<TEditorSnapshot*>(value);
        if (!shot || !plug->EditorWindow() || shot->ShownWidth != 0) return 0;
        plug->SnapshotTaken = true;
        RenderSnapshot(plug, *shot);
        return 0;
    }
    default: return 0;
    }
}

void ReleaseEditorServices(TNativeVeltoPlug* plug) {
    if (SharedAnimTimerIfAcquired()) UnregisterAnimObject(plug);
    TPlugHelper* helper = PlugHelper();
    if (helper && helper->OpenEditors.Remove(plug) && helper->OpenEditors.Count == 0) StopHintTracking(helper);
}

void ReleaseHelperEditorServices() {
    TPlugHelper* helper = PlugHelper();
    if (TApplication* app = Application) {
        app->SetHintControl(nullptr);
        app->SetHint(u""); // the unload already removed the hint-changed event
    }
    if (helper && SharedAnimTimerIfAcquired()) UnregisterAnimObject(helper);
}

void TrackHint() {
    if (GetCaptureControl()) return;
    OsPoint p{};
    if (!OsGetCursorPos(&p)) return;
    TControl* under = FindDragTarget(TPoint{p.x, p.y}, true);
    if (!under || !Application) return;
    Application->SetHintControl(under);
    Application->SetHint(under->Hint);
}

void RouteHint() {
    TPlugHelper* helper = PlugHelper();
    if (!helper || helper->OpenEditors.Count == 0 || !Application) return;
    TApplication& app = *Application;
    auto* target = static_cast<TNativeVeltoPlug*>(helper->OpenEditors[0]);
    if (TControl* hintControl = app.HintControl())
        for (int32_t i = helper->OpenEditors.Count - 1; i >= 0; --i) {
            auto* plug = static_cast<TNativeVeltoPlug*>(helper->OpenEditors[i]);
            if (EditorOwnsControl(plug, hintControl)) {
                target = plug;
                break;
            }
        }
    const std::u16string& hint = app.Hint();
    size_t bar = hint.find(u'|');
    target->PostHint(bar == std::u16string::npos ? hint : hint.substr(bar + 1));
}
