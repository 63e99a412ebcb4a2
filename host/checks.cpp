// The validator's checks. Each runs in a child process (validate.cpp) with
// its own host object; the plug-in is driven through the contract only.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audit.h"
#include "byte_stream.h"
#include "plugin_session.h"
#include "validate.h"

namespace {

[[noreturn]] void Fail(const std::string& why) { throw CheckFailed(why); }

std::string Num(long long v) { return std::to_string(v); }

bool ValidUtf8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        int n = *p < 0x80 ? 0 : (*p >> 5) == 6 ? 1 : (*p >> 4) == 14 ? 2 : (*p >> 3) == 30 ? 3 : -1;
        if (n < 0) return false;
        ++p;
        for (int i = 0; i < n; ++i, ++p)
            if ((*p & 0xC0) != 0x80) return false;
    }
    return true;
}

// ---- The validator's host object ----
// Every request is answered; a request or notification whose tag is not a
// live instance's (never made, or already discarded) is a fault.
class VHost {
public:
    VHost() {
        link_.Table = &kTable;
        link_.HostWord1 = reinterpret_cast<VpWord>(this);
    }
    THostLink* Link() { return &link_; }

    VpWord NewTag() { return nextTag_++; }
    void Live(VpWord tag) { live_.insert(tag); }
    void Gone(VpWord tag) {
        live_.erase(tag);
        gone_.insert(tag);
    }

    struct Req {
        VpWord tag;
        int32_t id, index;
        VpWord value;
    };
    std::vector<Req> requests;
    std::vector<std::pair<VpWord, std::string>> hints;
    std::vector<std::string> faults;

    void CheckNoFaults(const std::string& when) {
        if (!faults.empty()) Fail(faults.front() + " (" + when + ")");
    }

private:
    void See(VpWord tag, const char* what) {
        if (live_.count(tag)) return;
        faults.push_back(std::string(what) + (gone_.count(tag) ? " for discarded instance " : " for unknown tag ") +
                         Num(tag));
    }
    static VHost* Self(THostLink* l) { return reinterpret_cast<VHost*>(l->HostWord1); }
    static VpWord VELTO_CALL Request(THostLink* l, VpWord tag, int32_t id, int32_t index, VpWord value) {
        VHost* h = Self(l);
        h->See(tag, ("request " + Num(id)).c_str());
        h->requests.push_back({tag, id, index, value});
        if (id == HM_INSTANCE_TEXT) return reinterpret_cast<VpWord>("velto-host validate");
        if (id == HM_STATUS_TEXT && value && !ValidUtf8(reinterpret_cast<const char*>(value)))
            h->faults.push_back("status text is not UTF-8");
        return 0;
    }
    static int32_t VELTO_CALL Notify(THostLink* l, VpWord tag, int32_t, int32_t) {
        Self(l)->See(tag, "NotifyParamEdited");
        return 0;
    }
    static int32_t VELTO_CALL Hint(THostLink* l, VpWord tag, const char* text) {
        VHost* h = Self(l);
        h->See(tag, "PostHintText");
        if (!text)
            h->faults.push_back("PostHintText with a null text");
        else if (!ValidUtf8(text))
            h->faults.push_back("hint text is not UTF-8");
        h->hints.emplace_back(tag, text ? text : "");
        return 0;
    }
    static constexpr THostLinkTable kTable = {Request, Notify, Hint};
    THostLink link_{};
    VpWord nextTag_ = 1001;
    std::set<VpWord> live_, gone_;
};

// ---- One instance, every call logged and named as the step under way ----
class VPlug {
public:
    VPlug(const PluginLibrary& lib, VHost& host, CheckContext& ctx) : host_(host), ctx_(ctx) {
        tag_ = host.NewTag();
        host.Live(tag_);
        ctx.Step("CreatePlugInstance (tag " + Num(tag_) + ")");
        ctx.Log("CreatePlugInstance " + Num(tag_));
        o_ = lib.Create()(host.Link(), tag_);
        if (!o_) {
            host.Gone(tag_);
            Fail("CreatePlugInstance answered null");
        }
        if (!o_->Table) Fail("the object has no slot table");
        if (!o_->Descriptor) Fail("the object has no descriptor");
        for (int i = 0; i < 8; ++i)
            if (!reinterpret_cast<const void* const*>(o_->Table)[i]) Fail("slot " + Num(i) + " is null");
    }
    ~VPlug() {
        if (o_) Discard();
    }
    VPlug(const VPlug&) = delete;
    VPlug& operator=(const VPlug&) = delete;

    VpWord Tag() const { return tag_; }
    TVeltoPlugObject* O() const { return o_; }
    int32_t ParamCount() const { return o_->Descriptor->ParamCount; }

    void Discard() {
        ctx_.Step("Discard (tag " + Num(tag_) + ")");
        ctx_.Log("Discard " + Num(tag_));
        o_->Table->Discard(o_);
        o_ = nullptr;
        host_.Gone(tag_);
    }
    VpWord Message(int32_t id, int32_t index, VpWord value) {
        ctx_.Step("HandleMessage (" + Num(id) + ", " + Num(index) + ", " + Num(value) + ")");
        ctx_.Log("HandleMessage " + Num(id) + " " + Num(index) + " " + Num(value));
        return o_->Table->HandleMessage(o_, id, index, value);
    }
    int32_t Param(int32_t index, int32_t value, int32_t flags) {
        ctx_.Step("AccessParam (" + Num(index) + ", " + Num(value) + ", 0x" + Hex(flags) + ")");
        ctx_.Log("AccessParam " + Num(index) + " " + Num(value) + " " + Num(flags));
        return o_->Table->AccessParam(o_, index, value, flags);
    }
    void Name(int32_t section, int32_t index, char* buffer) {
        ctx_.Step("NameOf (" + Num(section) + ", " + Num(index) + ")");
        ctx_.Log("NameOf " + Num(section) + " " + Num(index));
        o_->Table->NameOf(o_, section, index, 0, buffer);
    }
    void Transfer(ByteStream& s, bool saving, const std::string& what) {
        ctx_.Step(std::string(saving ? "TransferState save" : "TransferState load of ") + what);
        ctx_.Log(std::string("TransferState ") + (saving ? "save" : "load ") + what);
        o_->Table->TransferState(o_, s.Stream(), saving ? 1 : 0);
    }
    // Quiet: for the audio thread (no logging, no step text).
    void ProcessQuiet(const float* in, float* out, int32_t frames) { o_->Table->ProcessBlock(o_, in, out, frames); }
    void Process(const float* in, float* out, int32_t frames, const std::string& where) {
        ctx_.Step("ProcessBlock (" + Num(frames) + " frames" + (in == out ? ", in place" : "") + where + ")");
        ctx_.Log("ProcessBlock " + Num(frames) + (in == out ? " in-place" : ""));
        o_->Table->ProcessBlock(o_, in, out, frames);
    }

    static std::string Hex(int32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%x", unsigned(v));
        return b;
    }

private:
    VHost& host_;
    CheckContext& ctx_;
    VpWord tag_ = 0;
    TVeltoPlugObject* o_ = nullptr;
};

std::vector<float> Noise(CheckContext& ctx, size_t frames, float dc = 0.1f) {
    std::uniform_real_distribution<float> u(-0.7f, 0.7f);
    std::vector<float> v(frames * 2);
    for (auto& x : v) x = dc + u(ctx.rng);
    return v;
}

bool BitEqual(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * 4) == 0; }

std::string FrameAt(size_t sample) {
    return "frame " + Num((long long)(sample / 2)) + " channel " + Num((long long)(sample % 2));
}

// Finite, not subnormal.
void CheckOutput(const std::vector<float>& out, const std::string& where) {
    for (size_t i = 0; i < out.size(); ++i) {
        const float v = out[i];
        if (std::isnan(v)) Fail("output is NaN at " + FrameAt(i) + where);
        if (std::isinf(v)) Fail("output is infinite at " + FrameAt(i) + where);
        if (std::fpclassify(v) == FP_SUBNORMAL) Fail("output is subnormal at " + FrameAt(i) + where);
    }
}

// Block sizes for one pass: fixed ones, then random ones per call.
std::vector<int> BlockPlan(CheckContext& ctx, size_t frames, bool random) {
    static const int fixed[] = {1, 2, 3, 17, 64, 511, 512, 4096};
    std::vector<int> plan;
    size_t done = 0;
    size_t k = 0;
    while (done < frames) {
        int n = random ? int(ctx.Pick(1, 4096)) : fixed[k++ % (sizeof fixed / sizeof fixed[0])];
        n = int(std::min<size_t>(size_t(n), frames - done));
        plan.push_back(n);
        done += size_t(n);
    }
    return plan;
}

// Runs in through plug in the planned blocks, checking that each block
// writes exactly its frames: guard samples around the destination and the
// untouched source of an out-of-place call.
std::vector<float> RunPlan(VPlug& plug, const std::vector<float>& in, const std::vector<int>& plan, bool inPlace,
                           const std::string& where) {
    constexpr float kGuard = -1234.5f;
    std::vector<float> out(in.size());
    std::vector<float> buffer(2 * 4096 + 8), source(2 * 4096);
    size_t at = 0;
    for (int n : plan) {
        std::fill(buffer.begin(), buffer.end(), kGuard);
        float* dst = buffer.data() + 4;
        std::copy(in.begin() + long(2 * at), in.begin() + long(2 * (at + size_t(n))), inPlace ? dst : source.data());
        plug.Process(inPlace ? dst : source.data(), dst, n, where);
        for (int g = 0; g < 4; ++g)
            if (buffer[size_t(g)] != kGuard) Fail("ProcessBlock wrote before the destination" + where);
        for (size_t g = 4 + 2 * size_t(n); g < buffer.size(); ++g)
            if (buffer[g] != kGuard) Fail("ProcessBlock of " + Num(n) + " frames wrote past the end" + where);
        if (!inPlace && !BitEqual(source.data(), in.data() + 2 * at, 2 * size_t(n)))
            Fail("ProcessBlock changed its source" + where);
        std::copy(dst, dst + 2 * n, out.begin() + long(2 * at));
        at += size_t(n);
    }
    return out;
}

std::vector<int> Rates(const CheckContext& ctx) {
    std::vector<int> r = {VP_INITIAL_SAMPLE_RATE, 48000, 96000, 192000};
    if (ctx.level >= 6) r.insert(r.end(), {8000, 384000});
    return r;
}

// ---- Checks ----

void OpenCold(CheckContext& ctx) {
    ctx.Step("loading the library");
    PluginLibrary lib(ctx.plugin);
    VHost host;
    {
        VPlug p(lib, host, ctx);
        if (host.requests.empty() || host.requests.front().id != HM_ATTACH)
            Fail("the first request of construction is not HM_ATTACH");
    }
    host.CheckNoFaults("open and discard");
}

void OpenWarm(CheckContext& ctx) {
    std::vector<float> in = Noise(ctx, 256), out(in.size());
    for (int cycle = 0; cycle < 3; ++cycle) {
        ctx.Step("loading the library, cycle " + Num(cycle + 1));
        PluginLibrary lib(ctx.plugin);
        VHost host;
        for (int again = 0; again < 2; ++again) {
            VPlug p(lib, host, ctx);
            p.Process(in.data(), out.data(), 256, "");
            CheckOutput(out, " after reopening");
        }
        host.CheckNoFaults("reopening");
    }
}

void CallingOrder(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    auto a = std::make_unique<VPlug>(lib, host, ctx);
    const VpWord tagA = a->Tag();
    bool setupDone = false;
    for (const auto& r : host.requests) {
        if (r.tag != tagA) Fail("construction sent a request with tag " + Num(r.tag) + ", not its own");
        if (r.id == HM_SETUP_DONE) setupDone = r.index == 0 && r.value == 1;
    }
    if (!setupDone) Fail("construction did not send HM_SETUP_DONE (0, 1)");
    VPlug b(lib, host, ctx);
    a->Discard();
    a.reset();
    // Everything the host may do with the survivor: nothing may reach the
    // discarded instance's tag.
    std::vector<float> in = Noise(ctx, 512), out(in.size());
    for (int round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < b.ParamCount(); ++i)
            b.Param(i, b.Param(i, 0, PF_GET), PF_SET | PF_HINT | PF_UPDATE_CONTROL);
        b.Message(PM_RESET, 0, 0);
        b.Message(PM_SAMPLE_RATE, 0, 48000);
        b.Process(in.data(), out.data(), 512, "");
        ByteStream s;
        b.Transfer(s, true, "");
    }
    host.CheckNoFaults("after Discard of the first instance");
}

void Instances(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    const int count = ctx.level >= 7 ? 4 : 3;
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) order[size_t(i)] = i;
    const std::vector<float> warm = Noise(ctx, 700), probe = Noise(ctx, 600);
    std::vector<float> reference(probe.size());
    {
        VPlug fresh(lib, host, ctx);
        fresh.Process(probe.data(), reference.data(), 600, ", fresh instance");
    }
    int orders = 0;
    do {
        if (count > 3 && ctx.Pick(0, 3) != 0) continue; // a random sample of the 24 orders
        ++orders;
        std::vector<std::unique_ptr<VPlug>> live;
        for (int i = 0; i < count; ++i) live.push_back(std::make_unique<VPlug>(lib, host, ctx));
        std::vector<float> out(warm.size());
        for (auto& p : live) p->Process(warm.data(), out.data(), 700, "");
        std::string orderText;
        for (int i : order) orderText += Num(i + 1);
        for (int k = 0; k < count; ++k) {
            live[size_t(order[size_t(k)])]->Discard();
            live[size_t(order[size_t(k)])].reset();
            for (size_t j = 0; j < live.size(); ++j) {
                if (!live[j]) continue;
                VPlug& p = *live[j];
                for (int32_t i = 0; i < p.ParamCount(); ++i) p.Param(i, p.Param(i, 0, PF_GET), PF_SET | PF_HINT);
                p.Message(PM_RESET, 0, 0);
                std::vector<float> got(probe.size());
                p.Process(probe.data(), got.data(), 600, "");
                if (!BitEqual(got.data(), reference.data(), got.size()))
                    Fail("instance " + Num(long(j + 1)) + " of " + Num(count) +
                         " changed its output after discarding in order " + orderText);
            }
            host.CheckNoFaults("discarding in order " + orderText);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    if (!orders) Fail("no discard order was tried");
}

void Descriptor(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    VPlug p(lib, host, ctx);
    const TPlugDescriptor& d = *p.O()->Descriptor;
    if (d.InfoVersion != 1) Fail("InfoVersion is " + Num(d.InfoVersion) + ", not 1");
    if (d.ParamCount < 0 || d.ParamCount > 4096) Fail("ParamCount " + Num(d.ParamCount) + " is not sane");
    if (!d.DisplayName || !*d.DisplayName || !ValidUtf8(d.DisplayName)) Fail("DisplayName is empty or not UTF-8");
    if (!d.CompactName || !*d.CompactName || !ValidUtf8(d.CompactName)) Fail("CompactName is empty or not UTF-8");
    if (p.O()->EditorWindow != 0) Fail("EditorWindow of a new object is not 0");
    if (p.O()->HostTag != p.Tag()) Fail("HostTag is not the tag passed to CreatePlugInstance");
    constexpr size_t kSize = 1024;
    char buffer[kSize];
    for (int32_t i = 0; i < d.ParamCount; ++i) {
        std::memset(buffer, 0x5A, kSize);
        p.Name(NS_PARAM, i, buffer);
        const void* end = std::memchr(buffer, 0, kSize);
        if (!end) Fail("the name of parameter " + Num(i) + " is not terminated");
        if (!buffer[0]) Fail("parameter " + Num(i) + " has an empty name");
        if (!ValidUtf8(buffer)) Fail("the name of parameter " + Num(i) + " is not UTF-8");
    }
    const std::pair<int32_t, int32_t> outside[] = {
        {1, 0},  {-1, 0},       {NS_PARAM, d.ParamCount}, {NS_PARAM, -1}, {NS_PARAM, INT32_MAX}, {NS_PARAM, INT32_MIN},
        {99, 0}, {INT32_MIN, 0}};
    for (auto [section, index] : outside) {
        std::memset(buffer, 0x5A, kSize);
        p.Name(section, index, buffer);
        for (char c : buffer)
            if (c != 0x5A) Fail("NameOf (" + Num(section) + ", " + Num(index) + ") wrote into the buffer");
    }
    host.CheckNoFaults("descriptor and names");
}

void Audio(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    const size_t frames = ctx.level >= 8 ? 40000 : 12000;
    for (int rate : Rates(ctx)) {
        for (bool random : {false, true}) {
            const std::string where = ", " + Num(rate) + " Hz" + (random ? ", random blocks" : ", fixed blocks");
            // Noise, then silence.
            std::vector<float> in = Noise(ctx, frames);
            std::fill(in.begin() + long(in.size() * 2 / 3), in.end(), 0.0f);
            const std::vector<int> plan = BlockPlan(ctx, frames, random);
            std::vector<float> outs[2];
            for (int inPlace = 0; inPlace < 2; ++inPlace) {
                VPlug p(lib, host, ctx);
                if (rate != VP_INITIAL_SAMPLE_RATE) p.Message(PM_SAMPLE_RATE, 0, rate);
                outs[inPlace] = RunPlan(p, in, plan, inPlace != 0, where);
                CheckOutput(outs[inPlace], where + (inPlace ? ", in place" : ""));
                // An empty block changes nothing.
                float guard[4] = {7, 7, 7, 7};
                p.Process(in.data(), guard, 0, where);
                if (guard[0] != 7) Fail("ProcessBlock of 0 frames wrote" + where);
            }
            if (!BitEqual(outs[0].data(), outs[1].data(), outs[0].size()))
                Fail("in place and out of place differ" + where);
            // Bypass: parameter 0 at 0 copies bit for bit.
            if (ctx.level >= 2) {
                VPlug p(lib, host, ctx);
                if (rate != VP_INITIAL_SAMPLE_RATE) p.Message(PM_SAMPLE_RATE, 0, rate);
                p.Param(0, 0, PF_SET);
                for (bool inPlace : {false, true}) {
                    const std::vector<float> got = RunPlan(p, in, plan, inPlace, where + ", bypassed");
                    if (!BitEqual(got.data(), in.data(), in.size()))
                        Fail(std::string("bypass is not bit-identical") + (inPlace ? " in place" : "") + where);
                }
            }
            // Reset: the same output as a new instance.
            {
                VPlug used(lib, host, ctx), fresh(lib, host, ctx);
                for (VPlug* p : {&used, &fresh})
                    if (rate != VP_INITIAL_SAMPLE_RATE) p->Message(PM_SAMPLE_RATE, 0, rate);
                const std::vector<float> before = Noise(ctx, 3000, 0.4f);
                RunPlan(used, before, BlockPlan(ctx, 3000, true), false, where);
                used.Message(PM_RESET, 0, 0);
                const std::vector<float> a = RunPlan(used, in, plan, false, where + ", after reset");
                const std::vector<float> b = RunPlan(fresh, in, plan, false, where + ", new instance");
                for (size_t i = 0; i < a.size(); ++i)
                    if (std::memcmp(&a[i], &b[i], 4) != 0)
                        Fail("after PM_RESET the output differs from a new instance's at " + FrameAt(i) + where);
            }
        }
    }
    host.CheckNoFaults("audio");
}

void Parameters(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    VPlug p(lib, host, ctx);
    const int32_t count = p.ParamCount();
    const int32_t indices[] = {-1, count, count + 1, INT32_MIN, INT32_MAX};
    const int32_t values[] = {INT32_MIN, -1, 0, 1, 2, 32768, 65536, 65537, INT32_MAX};
    std::vector<int32_t> start(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) start[size_t(i)] = p.Param(i, 0, PF_GET);
    auto unchanged = [&](const std::string& after) {
        for (int32_t i = 0; i < count; ++i)
            if (p.Param(i, 0, PF_GET) != start[size_t(i)]) Fail("parameter " + Num(i) + " changed after " + after);
    };
    for (int32_t flags = 0; flags < 0x40; ++flags) {
        for (int32_t index : indices)
            for (int32_t value : values) {
                const int32_t r = p.Param(index, value, flags);
                if (r != value)
                    Fail("AccessParam (" + Num(index) + ", " + Num(value) + ", 0x" + VPlug::Hex(flags) +
                         ") outside the range answered " + Num(r));
            }
        unchanged("out-of-range calls with flags 0x" + VPlug::Hex(flags));
    }
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t flags = 0; flags < 0x40; ++flags) {
            for (int32_t value : values) {
                const int32_t r = p.Param(i, value, flags);
                const int32_t now = p.Param(i, 0, PF_GET);
                if (flags & PF_SET) {
                    if (now != r)
                        Fail("PF_SET stored " + Num(now) + " but answered " + Num(r) + " (flags 0x" +
                             VPlug::Hex(flags) + ")");
                    if (!(flags & PF_FROM_FULL_RANGE) && r != value)
                        Fail("PF_SET of " + Num(value) + " answered " + Num(r));
                } else if (flags & PF_GET) {
                    if (r != now) Fail("PF_GET answered " + Num(r) + " but the value is " + Num(now));
                }
            }
        }
        // PF_FROM_FULL_RANGE: 0 and 65536 are the ends; the mapping grows.
        long long last = LLONG_MIN;
        for (int32_t full : {0, 8192, 16384, 32768, 32769, 49152, 65536, 131072, 1 << 30, INT32_MAX}) {
            const int32_t r = p.Param(i, full, PF_FROM_FULL_RANGE | PF_SET);
            if (r < last) Fail("PF_FROM_FULL_RANGE is not monotonic at " + Num(full));
            last = r;
        }
        const int32_t low = p.Param(i, 0, PF_FROM_FULL_RANGE), high = p.Param(i, 65536, PF_FROM_FULL_RANGE);
        if (low > high) Fail("PF_FROM_FULL_RANGE maps 0 above 65536");
        // Value text round trip: a value's text is the same each time, and
        // the two ends have different texts.
        host.hints.clear();
        for (int32_t v : {low, high, low, high}) p.Param(i, v, PF_SET | PF_HINT);
        if (i == 0) {
            if (host.hints.size() != 4)
                Fail("PF_HINT on parameter 0 posted " + Num(long(host.hints.size())) + " of 4 hints");
            if (host.hints[0].second != host.hints[2].second || host.hints[1].second != host.hints[3].second)
                Fail("the value text of a value changed between calls");
            if (low != high && host.hints[0].second == host.hints[1].second)
                Fail("different values have the same text \"" + host.hints[0].second + "\"");
        }
        p.Param(i, start[size_t(i)], PF_SET | PF_UPDATE_CONTROL);
    }
    host.CheckNoFaults("parameters");
}

void State(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    VPlug p(lib, host, ctx);
    ByteStream first, second;
    p.Transfer(first, true, "");
    p.Transfer(second, true, "");
    if (first.bytes != second.bytes) Fail("saving twice gives different bytes");
    if (first.bytes.empty()) Fail("saving wrote nothing");
    for (uint32_t c : first.writeCounts)
        if (c == 0) Fail("saving wrote an empty chunk");
    const int32_t saved = p.Param(0, 0, PF_GET);
    const int32_t other = saved ? 0 : 1;
    p.Param(0, other, PF_SET);
    ByteStream back(first.bytes);
    p.Transfer(back, false, "the saved state");
    if (p.Param(0, 0, PF_GET) != saved) Fail("loading the saved state did not restore the value " + Num(saved));
    ByteStream again;
    p.Transfer(again, true, "");
    if (again.bytes != first.bytes) Fail("re-saving after a load gives different bytes");

    // Streams that must not change the state, and streams whose value the
    // format allows to be taken.
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {{"an empty stream", {}}};
    for (size_t n = 1; n < first.bytes.size(); ++n)
        cases.push_back({"a " + Num(long(n)) + "-byte stream",
                         std::vector<uint8_t>(first.bytes.begin(), first.bytes.begin() + long(n))});
    std::vector<uint8_t> v2 = first.bytes;
    v2[0] = 2;
    for (size_t k = 4; k < v2.size(); ++k) v2[k] = uint8_t(~v2[k]);
    cases.push_back({"a version-2 stream", v2});
    std::vector<uint8_t> big(ctx.level >= 5 ? (1u << 20) : (1u << 16));
    for (auto& b : big) b = uint8_t(ctx.Pick(0, 255));
    cases.push_back({"a random " + Num(long(big.size())) + "-byte stream", big});
    const uint32_t primes[] = {1, 2, 3, 5, 7, 13, 4093};
    for (const Case& c : cases) {
        for (uint32_t chunk : primes) {
            if (chunk != 1 && c.bytes.size() < 8 && chunk > 3) continue;
            p.Param(0, saved, PF_SET);
            ByteStream s(c.bytes);
            s.chunk = chunk;
            const std::string what = c.name + " read in chunks of " + Num(chunk);
            ctx.Step("TransferState load of " + what);
            ctx.Log("TransferState load " + what);
            p.O()->Table->TransferState(p.O(), s.Stream(), 0);
            const int32_t now = p.Param(0, 0, PF_GET);
            int32_t version = 0, value = 0;
            if (c.bytes.size() >= 8) {
                std::memcpy(&version, c.bytes.data(), 4);
                std::memcpy(&value, c.bytes.data() + 4, 4);
            }
            // The format lets a load take the value only from a whole
            // version 0 or 1 stream.
            const bool mayTake = c.bytes.size() >= 8 && version <= 1;
            if (now != saved && !(mayTake && now == value))
                Fail("loading " + what + " changed the value to " + Num(now));
            if (c.name == "a version-2 stream" && now != saved) Fail("a version-2 stream changed the value");
        }
    }
    host.CheckNoFaults("state");
}

void Threads(CheckContext& ctx) {
    PluginLibrary lib(ctx.plugin);
    VHost host;
    VPlug p(lib, host, ctx);
    std::atomic<bool> stop{false}, bad{false};
    std::atomic<long> blocks{0};
    ctx.Step("ProcessBlock on an audio thread while AccessParam runs on the user-interface thread");
    std::thread audio([&] {
        std::vector<float> buf(2 * 512);
        long n = 0;
        while (!stop.load()) {
            for (size_t i = 0; i < buf.size(); ++i) buf[i] = 0.25f * float((i + size_t(n)) % 5) - 0.4f;
            p.ProcessQuiet(buf.data(), buf.data(), int32_t(1 + n % 512));
            for (float v : buf)
                if (!std::isfinite(v)) bad.store(true);
            blocks.store(++n);
        }
    });
    for (int round = 0; round < 500; ++round) {
        const int32_t flags = int32_t(ctx.Pick(0, 0x3F)) | PF_SET;
        p.O()->Table->AccessParam(p.O(), 0, int32_t(ctx.Pick(0, 1)), flags);
        ctx.Log("AccessParam 0 round " + Num(round) + " flags " + Num(flags));
        if (round % 25 == 0) {
            p.O()->Table->HandleMessage(p.O(), PM_RESET, 0, 0);
            p.O()->Table->HandleMessage(p.O(), PM_SAMPLE_RATE, 0, round % 50 ? 48000 : VP_INITIAL_SAMPLE_RATE);
        }
    }
    while (blocks.load() < 20) std::this_thread::yield();
    stop.store(true);
    audio.join();
    if (bad.load()) Fail("the audio thread saw a non-finite output");
    host.CheckNoFaults("threads");
}

void Realtime(CheckContext& ctx) {
    if (!AuditAvailable()) throw CheckSkipped("this velto-host cannot see allocations");
    PluginLibrary lib(ctx.plugin);
    VHost host;
    VPlug p(lib, host, ctx);
    AuditCounts total;
    std::string firstBad;
    ctx.Step("ProcessBlock on an audited audio thread");
    std::thread audio([&] {
        std::vector<float> in(2 * 4096, 0.3f), out(in.size());
        for (int32_t status : {1, 0}) {
            p.O()->Table->AccessParam(p.O(), 0, status, PF_SET);
            for (int frames : {1, 64, 512, 4096, 333}) {
                for (int round = 0; round < 4; ++round) {
                    for (bool inPlace : {false, true}) {
                        BeginAudit();
                        p.ProcessQuiet(inPlace ? out.data() : in.data(), out.data(), frames);
                        const AuditCounts c = EndAudit();
                        if ((c.allocations || c.locks) && firstBad.empty())
                            firstBad = Num(frames) + " frames, switch " + (status ? "on" : "off");
                        total.allocations += c.allocations;
                        total.locks += c.locks;
                    }
                }
            }
        }
    });
    audio.join();
    if (total.allocations)
        Fail("ProcessBlock allocated " + Num(total.allocations) + " times (first at " + firstBad + ")");
    if (total.locks) Fail("ProcessBlock took a lock " + Num(total.locks) + " times (first at " + firstBad + ")");
}

} // namespace

const std::vector<CheckDef>& AllChecks() {
    static const std::vector<CheckDef> checks = {
        {"open-cold", 1, OpenCold},    {"calling-order", 1, CallingOrder},
        {"descriptor", 1, Descriptor}, {"open-warm", 2, OpenWarm},
        {"audio", 2, Audio},           {"parameters", 2, Parameters},
        {"state", 2, State},           {"instances", 3, Instances},
        {"realtime", 3, Realtime},     {"threads", 4, Threads},
    };
    static const std::vector<CheckDef> all = [] {
        std::vector<CheckDef> v = checks;
        v.insert(v.end(), EditorChecks().begin(), EditorChecks().end());
        return v;
    }();
    return all;
}
