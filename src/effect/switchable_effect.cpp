#include "effect/switchable_effect.h"

#include "effect/synth_res_module.h"
#include "menus/quick_popup_menu.h"

#include <cmath>
#include <cstring>
#include <string>

#include "dsp/signal_table.h"
#include "effect/effect_descriptor.h"
#include "platform/utf.h"
#include "platform/window.h"

namespace {
// The filter's loop: coefficient A is this factor times the rate ratio
// (44100 / sample rate), so the corner frequency stays put in hertz; B is
// the loop's fixed damping pole.
constexpr long double kCoefficientFactor = 4.567e-6L;
constexpr float kPole = 0.96f;
static_assert(sizeof(float) == 4, "the pole is stored as a 32-bit float");

// The Status parameter's own range, used when its control is missing.
constexpr int32_t kStatusMin = 0, kStatusMax = 1;

// COM's S_OK. The system's memory streams answer it also to a read past
// their end, telling the shortfall only through the count: a truncated
// state is refused by its count, not just by the result.
constexpr int32_t kStreamOk = 0;

bool ReadWord(IStream* stream, int32_t& out) {
    int32_t word = 0; // a read that writes nothing leaves zero, never garbage
    uint32_t done = 0;
    if (stream->Table->Read(stream, &word, 4, &done) != kStreamOk || done != 4) return false;
    out = word;
    return true;
}
} // namespace

TTestPlug::TTestPlug(THostLink* host, VpWord tag) : TNativeVeltoPlug(host, tag) {
    Object().Descriptor = &TestPlugDescriptor;
    // The hidden editor; each parameter starts at its control's value (the
    // switch is on in a new editor).
    auto editor = std::make_unique<TSynthEditorForm>(nullptr);
    editor->Plug = this;
    EditorForm = std::move(editor);
    const int32_t count = ParamCount();
    for (int32_t i = 0; i < count; ++i)
        if (TCustomSelector* control = ParamControl(i))
            ParamValues[i].store(control->Value(), std::memory_order_relaxed);
    // Every value back to its control, as a state load does.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = AccessParam(i, 0, PF_GET);
        AccessParam(i, v, PF_SET | PF_UPDATE_CONTROL);
    }
    // The filter starts cleared, with this rate's coefficients.
    Filter.Reset();
    SetFilterCoefficients();
    Request(HM_SETUP_DONE, 0, 1);
}

TTestPlug::~TTestPlug() {
    TSynthEditorForm* editor = Editor();
    TQuickPopupMenu* open = OpenQuickMenu();
    if (!editor || !open || !open->PopupComponent || open->PopupComponent->Owner() != editor) return;
    // The menu's loop runs inside the editor's own handling of the right
    // click: the menu closes now, the editor is released once that returns.
    editor->Plug = nullptr;
    CloseOpenMenu();
    editor->SetEditorParentWindow(0);
    ReleaseEditorLater(static_cast<TSynthEditorForm*>(EditorForm.release()));
}

int32_t TTestPlug::ParamCount() const {
    const TPlugDescriptor* d = Descriptor();
    const int32_t n = d ? d->ParamCount : 0;
    return n < 0 ? 0 : n > kParamCount ? kParamCount : n;
}

void TTestPlug::SetFilterCoefficients() {
    const long double ratio = PlugRenderer->RateRatio;
    Filter.SetCoefficients(float(ratio * kCoefficientFactor), kPole);
}

VpWord TTestPlug::HandleMessage(int32_t id, int32_t index, VpWord value) {
    // A handle that is no window (destroyed, or never one) cannot take the
    // panel: the request counts as a hide, so the panel stays in the form's
    // own window and the editor is not listed as shown.
    if (id == PM_EDITOR && value && !OsIsWindow(reinterpret_cast<OsHWND>(value))) value = 0;
    if (const VpWord answer = TNativeVeltoPlug::HandleMessage(id, index, value)) return answer;
    switch (id) {
    case PM_EDITOR:
        // EditorWindow names the panel's window whether it shows or hides.
        if (EditorForm) Object().EditorWindow = EditorForm->SetEditorParentWindow(value);
        break;
    case PM_RESET:
        // A block may be running on the audio thread: it clears the state at
        // the start of the next block instead of racing with this one.
        Filter.RequestReset();
        break;
    case PM_SAMPLE_RATE:
        // A rate of 0 or less (or beyond 32 bits) would make the coefficient
        // infinite or negative: ignored, the previous rate stays.
        if (value > 0 && value <= INT32_MAX && PlugRenderer->SetSampleRate(int32_t(value))) SetFilterCoefficients();
        break;
    default: break;
    }
    return 0;
}

int32_t TTestPlug::AccessParam(int32_t index, int32_t value, int32_t flags) {
    if (index < 0 || index >= ParamCount()) return value;
    if (OnUiThread()) RunPostedWork();
    if (flags & PF_FROM_FULL_RANGE) {
        const TCustomSelector* control = ParamControl(index);
        const int32_t lo = control ? control->Min() : kStatusMin, hi = control ? control->Max() : kStatusMax;
        // round(value / 65536 x (Max - Min)) + Min in extended precision,
        // ties to even (the default rounding mode): 32768 of 0..1 gives 0.
        long double v = std::nearbyint((long double)value / 65536.0L * ((long double)hi - (long double)lo)) + lo;
        v = v < (long double)INT32_MIN   ? (long double)INT32_MIN
            : v > (long double)INT32_MAX ? (long double)INT32_MAX
                                         : v;
        value = int32_t(v);
    }
    if (flags & PF_SET)
        ParamValues[index].store(value, std::memory_order_release);
    else if (flags & PF_GET)
        value = ParamValues[index].load(std::memory_order_acquire);
    bool wake = false; // work left for the user-interface thread
    if (flags & PF_UPDATE_CONTROL) {
        if (OnUiThread()) {
            MoveControl(index, value);
        } else {
            PendingControlValues[index].store(value, std::memory_order_relaxed);
            PendingControls.fetch_or(1u << index, std::memory_order_release);
            wake = true;
        }
    }
    if ((flags & PF_HINT) && index == kStatusParam) {
        const bool on = ParamValues[kStatusParam].load(std::memory_order_acquire) != 0;
        if (OnUiThread()) {
            PostHint(on ? u"On" : u"Off");
        } else {
            PendingHint.store(on ? 2 : 1, std::memory_order_release);
            wake = true;
        }
    }
    if (wake) RequestUiWork();
    return value;
}

void TTestPlug::RunDeferredUiWork() {
    // Controls first, then the hint, as AccessParam orders them.
    const uint32_t controls = PendingControls.exchange(0, std::memory_order_acquire);
    for (int32_t i = 0; i < kParamCount; ++i) {
        if (!(controls & (1u << i))) continue;
        const int32_t v = PendingControlValues[i].load(std::memory_order_relaxed);
        MoveControl(i, v);
    }
    if (const int32_t hint = PendingHint.exchange(0, std::memory_order_acquire)) PostHint(hint == 2 ? u"On" : u"Off");
}

void TTestPlug::NameOf(int32_t section, int32_t index, int32_t, char* buffer) {
    if (!buffer || section != NS_PARAM || index < 0 || index >= ParamCount()) return;
    const TCustomSelector* control = ParamControl(index);
    if (!control) return;
    // The long part of the control's hint (after the first "|").
    const std::u16string& hint = control->Hint;
    const size_t bar = hint.find(u'|');
    const std::string name = os::ToUtf8(bar == std::u16string::npos ? hint : hint.substr(bar + 1));
    std::memcpy(buffer, name.c_str(), name.size() + 1);
}

TCustomSelector* TTestPlug::ParamControl(int32_t index) const {
    const TSynthEditorForm* editor = Editor();
    return editor ? editor->ParamControl(index) : nullptr;
}

void TTestPlug::MoveControl(int32_t index, int32_t value) {
    // The control clamps to its range; the parameter keeps what was passed.
    if (TCustomSelector* control = ParamControl(index)) control->SetValueEx(value, false);
}

void TTestPlug::TransferState(IStream* stream, bool saving) {
    if (!stream || !stream->Table) return;
    if (saving) {
        if (!stream->Table->Write) return;
        const int32_t version = 1;
        const int32_t value = ParamValues[kStatusParam].load(std::memory_order_acquire);
        stream->Table->Write(stream, &version, 4, nullptr);
        stream->Table->Write(stream, &value, 4, nullptr);
        return;
    }
    if (!stream->Table->Read) return;
    int32_t version = 0, value = 0;
    if (!ReadWord(stream, version) || version > 1) return;
    // An empty, short or failing stream leaves the state and the editor as
    // they were.
    if (!ReadWord(stream, value)) return;
    ParamValues[kStatusParam].store(value, std::memory_order_release);
    for (int32_t i = 0; i < ParamCount(); ++i) {
        const int32_t v = AccessParam(i, 0, PF_GET);
        AccessParam(i, v, PF_SET | PF_UPDATE_CONTROL);
    }
}

void TTestPlug::ProcessBlock(const float* source, float* destination, int32_t frames) {
    if (frames <= 0 || !source || !destination) return;
    if (ParamValues[kStatusParam].load(std::memory_order_acquire) != 0) {
        Filter.Process(source, destination, frames);
    } else if (source != destination) {
        Signal.ippsCopy_64s(reinterpret_cast<const Ipp64s*>(source), reinterpret_cast<Ipp64s*>(destination), frames);
    }
}
