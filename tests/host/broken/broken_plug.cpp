// A small plug-in of the contract for the validator's tests: a switchable
// one-pole smoother with an 8-byte state, correct unless one fault is built
// in (BROKEN_FAULT):
//   none           - sound; passes every check
//   crash_block1   - crashes on a block of 1 frame
//   nan            - normalises by the signal level, 0/0 in silence
//   alloc          - allocates a scratch buffer in every ProcessBlock
//   lock           - takes a mutex in every ProcessBlock
//   state_overread - takes the state's words without looking at the reads
//   discard_order  - calls the host through the last instance created
//   hang           - never returns from a block of 2 frames
//   snapshot_unpainted - names the host's window as its editor and reports
//                    snapshots of it without drawing a pixel
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "plug/plug_contract.h"

#define FAULT_IS(name) (__builtin_strcmp(BROKEN_FAULT, #name) == 0)

namespace {

struct Plug {
    TVeltoPlugObject object; // what the host reads, first
    std::atomic<int32_t> value{1};
    double state[2] = {0, 0};
    double level[2] = {0, 0};
};

std::mutex g_blockLock;
THostLink* g_lastHost = nullptr;
VpWord g_lastTag = 0;

Plug* Of(TVeltoPlugObject* o) { return reinterpret_cast<Plug*>(o); }

VpWord Request(Plug* p, int32_t id, int32_t index, VpWord value) {
    return p->object.Host->Table->Request(p->object.Host, p->object.HostTag, id, index, value);
}

void Hint(Plug* p, const char* text) {
    THostLink* host = FAULT_IS(discard_order) ? g_lastHost : p->object.Host;
    const VpWord tag = FAULT_IS(discard_order) ? g_lastTag : p->object.HostTag;
    if (host->Table->PostHintText) host->Table->PostHintText(host, tag, text);
}

const TPlugDescriptor kDescriptor = {1, "Broken Smoother", "Smoother", 0x00400000u, 1, {}};

void VELTO_CALL Discard(TVeltoPlugObject* o) { delete Of(o); }

VpWord VELTO_CALL HandleMessage(TVeltoPlugObject* o, int32_t id, int32_t, VpWord value) {
    if (id == PM_RESET) Of(o)->state[0] = Of(o)->state[1] = Of(o)->level[0] = Of(o)->level[1] = 0;
    if (FAULT_IS(snapshot_unpainted)) {
        if (id == PM_EDITOR && value) o->EditorWindow = value;
        auto* shot = reinterpret_cast<TEditorSnapshot*>(value);
        if (id == PM_SNAPSHOT && o->EditorWindow && shot && !shot->ShownWidth && shot->PixelBuffer &&
            shot->BufferWidth > 0 && shot->BufferHeight > 0) {
            shot->ShownWidth = shot->BufferWidth < 170 ? shot->BufferWidth : 170;
            shot->ShownHeight = shot->BufferHeight < 55 ? shot->BufferHeight : 55;
        }
    }
    return 0;
}

void VELTO_CALL Pulse(TVeltoPlugObject*) {}

void VELTO_CALL TransferState(TVeltoPlugObject* o, IStream* s, int32_t saving) {
    Plug* p = Of(o);
    if (!s) return;
    if (saving) {
        const int32_t words[2] = {1, p->value.load()};
        s->Table->Write(s, &words[0], 4, nullptr);
        s->Table->Write(s, &words[1], 4, nullptr);
        return;
    }
    int32_t version = 0, value = 0x2A2A2A2A;
    const int32_t r1 = s->Table->Read(s, &version, 4, nullptr);
    if (!FAULT_IS(state_overread) && r1 != 0) return;
    if (version > 1) return;
    const int32_t r2 = s->Table->Read(s, &value, 4, nullptr);
    if (!FAULT_IS(state_overread) && r2 != 0) return;
    p->value.store(value);
}

void VELTO_CALL NameOf(TVeltoPlugObject*, int32_t section, int32_t index, int32_t, char* buffer) {
    if (buffer && section == NS_PARAM && index == 0) std::memcpy(buffer, "Smooth", 7);
}

int32_t VELTO_CALL ReceiveEvent(TVeltoPlugObject*, int32_t, int32_t, int32_t) { return 0; }

int32_t VELTO_CALL AccessParam(TVeltoPlugObject* o, int32_t index, int32_t value, int32_t flags) {
    Plug* p = Of(o);
    if (index != 0) return value;
    if (flags & PF_FROM_FULL_RANGE) value = int32_t(std::nearbyint(double(value) / 65536.0));
    if (flags & PF_SET)
        p->value.store(value);
    else if (flags & PF_GET)
        value = p->value.load();
    if (flags & PF_HINT) Hint(p, p->value.load() ? "On" : "Off");
    return value;
}

#if defined(_WIN32)
// A real access violation: the system, not a signal of the C library,
// must end the process.
int* volatile g_nowhere = nullptr;
void Crash() { *g_nowhere = 1; }
#else
void Crash() { std::raise(SIGSEGV); }
#endif

void VELTO_CALL ProcessBlock(TVeltoPlugObject* o, const float* in, float* out, int32_t frames) {
    Plug* p = Of(o);
    if (frames <= 0 || !in || !out) return;
    if (FAULT_IS(crash_block1) && frames == 1) Crash();
    if (FAULT_IS(hang) && frames == 2)
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    std::unique_lock<std::mutex> held(g_blockLock, std::defer_lock);
    if (FAULT_IS(lock)) held.lock();
    std::vector<float> scratch;
    if (FAULT_IS(alloc)) scratch.resize(size_t(frames) * 2);
    if (!p->value.load()) {
        if (in != out) std::memmove(out, in, size_t(frames) * 8);
        return;
    }
    for (int32_t i = 0; i < 2 * frames; ++i) {
        const int c = i & 1;
        const double x = in[i];
        p->state[c] = 0.5 * x + 0.5 * p->state[c];
        double y = p->state[c];
        if (FAULT_IS(nan)) {
            p->level[c] = std::fabs(x) > 0 ? 0.5 : 0.0;
            y = y / p->level[c] * p->level[c];
        }
        if (std::fabs(p->state[c]) < 1e-30) p->state[c] = 0;
        if (!scratch.empty()) scratch[size_t(i)] = float(y);
        out[i] = float(y);
    }
}

int32_t VELTO_CALL Unused(TVeltoPlugObject*) { return 0; }

const TVeltoPlugTable kTable = {
    Discard,
    HandleMessage,
    Pulse,
    TransferState,
    NameOf,
    ReceiveEvent,
    AccessParam,
    ProcessBlock,
    {Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused},
    nullptr,
    nullptr,
    nullptr};

} // namespace

#if defined(_WIN32)
#define BROKEN_EXPORT extern "C" __declspec(dllexport)
#else
#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

BROKEN_EXPORT TVeltoPlugObject* VELTO_CALL CreatePlugInstance(THostLink* host, VpWord tag) {
    if (!host || !host->Table || !host->Table->Request) return nullptr;
    auto* p = new Plug();
    std::memset(&p->object, 0, sizeof p->object);
    p->object.Table = &kTable;
    p->object.HostTag = tag;
    p->object.Descriptor = &kDescriptor;
    p->object.Host = host;
    g_lastHost = host;
    g_lastTag = tag;
    Request(p, HM_ATTACH, 0, 0);
    Request(p, HM_SETUP_DONE, 0, 1);
    return &p->object;
}
