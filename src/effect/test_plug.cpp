#include "effect/test_plug.h"

#include <cmath>
#include <cstring>
#include <string>

#include "dsp/signal_table.h"
#include "effect/effect_descriptor.h"
#include "platform/utf.h"

namespace {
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
    // 2: the descriptor.
    Object().Descriptor = &TestPlugDescriptor;
    // 3: the editor, and the parameters' initial values from its controls.
    EditorForm = std::make_unique<TEditorStandIn>();
    const int32_t count = ParamCount();
    for (int32_t i = 0; i < count && i < int32_t(Editor()->ParamCtrl.size()); ++i)
        ParamValues[i].store(Editor()->ParamCtrl[size_t(i)].Value, std::memory_order_relaxed);
    // 4: every value back to its control.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = AccessParam(i, 0, PF_GET);
        AccessParam(i, v, PF_SET | PF_UPDATE_CONTROL);
    }
    // 5, 6: the filter, cleared, with this rate's coefficients.
    Filter.Reset();
    SetFilterCoefficients();
    // 7.
    Request(HM_SETUP_DONE, 0, 1);
}

int32_t TTestPlug::ParamCount() const {
    const TPlugDescriptor* d = Descriptor();
    const int32_t n = d ? d->ParamCount : 0;
    return n < 0 ? 0 : n > kParamCount ? kParamCount : n;
}

void TTestPlug::SetFilterCoefficients() {
    const long double ratio = PlugRenderer->RateRatio;
    Filter.SetCoefficients(float(ratio * 4.567e-6L), 0.96f);
}

VpWord TTestPlug::HandleMessage(int32_t id, int32_t index, VpWord value) {
    if (const VpWord answer = TNativeVeltoPlug::HandleMessage(id, index, value)) return answer;
    switch (id) {
    case PM_EDITOR:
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
        const TParamControlStandIn& ctrl = Editor()->ParamCtrl[size_t(index)];
        // round(value / 65536 x (Max - Min)) + Min in extended precision,
        // ties to even (the default rounding mode).
        long double v =
            std::nearbyint((long double)value / 65536.0L * (long double)(ctrl.Max - ctrl.Min)) + (long double)ctrl.Min;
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
            if (TEditorStandIn* editor = Editor()) editor->ParamCtrl[size_t(index)].SetValueEx(value, false);
        } else {
            PendingControlValues[index].store(value, std::memory_order_relaxed);
            PendingControls.fetch_or(1u << index, std::memory_order_release);
            wake = true;
        }
    }
    if ((flags & PF_HINT) && index == 0) {
        const bool on = ParamValues[0].load(std::memory_order_acquire) != 0;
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
        if (TEditorStandIn* editor = Editor()) editor->ParamCtrl[size_t(i)].SetValueEx(v, false);
    }
    if (const int32_t hint = PendingHint.exchange(0, std::memory_order_acquire)) PostHint(hint == 2 ? u"On" : u"Off");
}

void TTestPlug::NameOf(int32_t section, int32_t index, int32_t, char* buffer) {
    if (!buffer || section != NS_PARAM || index < 0 || index >= ParamCount()) return;
    const TEditorStandIn* editor = Editor();
    if (!editor || size_t(index) >= editor->ParamCtrl.size()) return;
    const std::string name = os::ToUtf8(editor->ParamCtrl[size_t(index)].LongHint());
    std::memcpy(buffer, name.c_str(), name.size() + 1);
}

void TTestPlug::TransferState(IStream* stream, bool saving) {
    if (!stream || !stream->Table) return;
    if (saving) {
        if (!stream->Table->Write) return;
        const int32_t version = 1;
        const int32_t value = ParamValues[0].load(std::memory_order_acquire);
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
    ParamValues[0].store(value, std::memory_order_release);
    for (int32_t i = 0; i < ParamCount(); ++i) {
        const int32_t v = AccessParam(i, 0, PF_GET);
        AccessParam(i, v, PF_SET | PF_UPDATE_CONTROL);
    }
}

void TTestPlug::ProcessBlock(const float* source, float* destination, int32_t frames) {
    if (frames <= 0 || !source || !destination) return;
    if (ParamValues[0].load(std::memory_order_acquire) != 0) {
        Filter.Process(source, destination, frames);
    } else if (source != destination) {
        Signal.ippsCopy_64s(reinterpret_cast<const Ipp64s*>(source), reinterpret_cast<Ipp64s*>(destination), frames);
    }
}
