#include "validate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "host_error.h"
#include "platform/process.h"

namespace {

// Shared with the child: the step under way.
constexpr size_t kStepSize = 512;
char* g_step = nullptr;

uint64_t Fnv(const std::string& s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string JsonText(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            o += '\\', o += char(c);
        else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else
            o += char(c);
    }
    return o + "\"";
}

struct Outcome {
    std::string verdict; // PASSED, FAILED, SKIPPED, CRASHED
    std::string why;
    std::vector<std::string> calls;
};

// What the parent and the child share of a check: one function makes the
// context from it, rng seeding included, on both sides.
struct CheckJob {
    std::string check, plugin;
    int32_t level = 0;
    uint64_t seed = 0;
    bool logCalls = false;
};

CheckContext MakeContext(const CheckJob& job) {
    CheckContext ctx;
    ctx.plugin = job.plugin;
    ctx.level = job.level;
    ctx.seed = job.seed;
    ctx.rng.seed(Fnv(job.check, ctx.seed * 0x9E3779B97F4A7C15ull + 1));
    ctx.logCalls = job.logCalls;
    return ctx;
}

// The job as bytes for a child started afresh: fixed fields, then each
// text with its length.
std::string EncodeJob(const CheckJob& job) {
    std::string out;
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    const uint8_t log = job.logCalls ? 1 : 0;
    put(&job.level, sizeof job.level);
    put(&job.seed, sizeof job.seed);
    put(&log, 1);
    for (const std::string* text : {&job.check, &job.plugin}) {
        const uint32_t n = uint32_t(text->size());
        put(&n, sizeof n);
        put(text->data(), n);
    }
    return out;
}

bool DecodeJob(const void* data, size_t bytes, CheckJob* job) {
    const char* p = static_cast<const char*>(data);
    const char* end = p + bytes;
    auto take = [&](void* to, size_t n) {
        if (size_t(end - p) < n) return false;
        std::memcpy(to, p, n);
        p += n;
        return true;
    };
    uint8_t log = 0;
    if (!take(&job->level, sizeof job->level) || !take(&job->seed, sizeof job->seed) || !take(&log, 1)) return false;
    job->logCalls = log != 0;
    for (std::string* text : {&job->check, &job->plugin}) {
        uint32_t n = 0;
        if (!take(&n, sizeof n) || size_t(end - p) < n) return false;
        text->assign(p, n);
        p += n;
    }
    return p == end;
}

// Child: runs the check and writes "verdict\twhy\n" then one call a line.
int32_t RunChild(const void* args, size_t argBytes, void* shared, OsIsolatedChannel channel) {
    char localStep[kStepSize] = {};
    g_step = shared ? static_cast<char*>(shared) : localStep;
    CheckJob job;
    const CheckDef* check = nullptr;
    if (DecodeJob(args, argBytes, &job))
        for (const CheckDef& c : AllChecks())
            if (job.check == c.name) check = &c;
    if (!check) return 125;
    CheckContext ctx = MakeContext(job);
    std::string verdict = "PASSED", why;
    try {
        check->run(ctx);
    } catch (const CheckFailed& e) { verdict = "FAILED", why = e.what(); } catch (const CheckSkipped& e) {
        verdict = "SKIPPED", why = e.what();
    } catch (const std::exception& e) { verdict = "FAILED", why = std::string("the check stopped: ") + e.what(); }
    for (auto& c : why)
        if (c == '\n' || c == '\t') c = ' ';
    std::string out = verdict + "\t" + why + "\n";
    for (const auto& c : ctx.calls) out += c + "\n";
    OsIsolatedWrite(channel, out.data(), out.size());
    // No destructors, no unload: the plug-in's state dies with the process.
    return 0;
}

// Registered before main, whose first act may be this child's dispatch.
const bool kChildRegistered = OsRegisterIsolatedEntry("velto-host.validate-check", RunChild);

void Collect(void* context, const void* data, size_t bytes) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), bytes);
}

Outcome RunIsolated(const CheckJob& job, bool sharedStep, int timeoutSeconds) {
    std::snprintf(g_step, kStepSize, "starting");
    const std::string args = EncodeJob(job);
    std::string data;
    OsIsolatedCall call{};
    call.entry = "velto-host.validate-check";
    call.args = args.data();
    call.argBytes = args.size();
    call.shared = sharedStep ? g_step : nullptr;
    call.sharedBytes = sharedStep ? kStepSize : 0;
    call.sink = Collect;
    call.sinkContext = &data;
    call.timeoutMs = uint32_t(timeoutSeconds) * 1000u;
    OsProcessResult r;
    const int32_t outcome = kChildRegistered ? OsRunIsolatedEntry(&call, &r) : int32_t(OS_PROCESS_FAILED);
    Outcome o;
    const std::string step = g_step;
    if (outcome == OS_PROCESS_UNSUPPORTED) {
        o.verdict = "SKIPPED";
        o.why = "this system cannot run a check in a child process of its own yet";
        return o;
    }
    if (outcome == OS_PROCESS_FAILED) throw HostError("cannot start a process for the check");
    if (outcome == OS_PROCESS_TIMED_OUT) {
        o.verdict = "FAILED";
        o.why = "timed out after " + std::to_string(timeoutSeconds) + " s during " + step;
        return o;
    }
    if (outcome == OS_PROCESS_SIGNALED) {
        o.verdict = "CRASHED";
        o.why = std::string(r.signalName) + " during " + step;
        return o;
    }
    const auto tab = data.find('\t'), nl = data.find('\n');
    if (tab == std::string::npos || nl == std::string::npos || tab > nl) {
        o.verdict = "CRASHED";
        o.why = "exit status " + std::to_string(r.exitCode) + " during " + step;
        return o;
    }
    o.verdict = data.substr(0, tab);
    o.why = data.substr(tab + 1, nl - tab - 1);
    for (size_t at = nl + 1; at < data.size();) {
        const size_t end = data.find('\n', at);
        o.calls.push_back(data.substr(at, end - at));
        at = end == std::string::npos ? data.size() : end + 1;
    }
    return o;
}

bool Selected(const ValidateOptions& o, const std::string& name) {
    if (!o.only.empty() && std::find(o.only.begin(), o.only.end(), name) == o.only.end()) return false;
    return std::find(o.skip.begin(), o.skip.end(), name) == o.skip.end();
}

} // namespace

void CheckContext::Step(const std::string& what) {
    if (g_step) std::snprintf(g_step, kStepSize, "%s", what.c_str());
}

int RunValidation(const ValidateOptions& options) {
    for (const auto& name : options.only) {
        const auto& all = AllChecks();
        if (std::none_of(all.begin(), all.end(), [&](const CheckDef& c) { return name == c.name; }))
            throw HostError("no check named " + name);
    }
    // Where the system shares no memory with children, the step stays in
    // this process (no child runs there anyway).
    char localStep[kStepSize] = {};
    void* shared = OsCreateSharedMemory(kStepSize);
    g_step = shared ? static_cast<char*>(shared) : localStep;

    int passed = 0, failed = 0, skipped = 0;
    if (options.json)
        std::printf("{\"plugin\":%s,\"level\":%d,\"seed\":%llu,\"checks\":[", JsonText(options.plugin).c_str(),
                    options.level, (unsigned long long)options.seed);
    bool first = true;
    for (const CheckDef& check : AllChecks()) {
        if (check.level > options.level || !Selected(options, check.name)) continue;
        for (int round = 0; round < options.repeat; ++round) {
            CheckJob job{check.name, options.plugin, options.level, options.seed + uint64_t(round), options.json};
            const Outcome o = RunIsolated(job, shared != nullptr, options.timeoutSeconds);
            const bool bad = o.verdict == "FAILED" || o.verdict == "CRASHED";
            passed += o.verdict == "PASSED";
            failed += bad;
            skipped += o.verdict == "SKIPPED";
            std::string name = check.name;
            if (options.repeat > 1)
                name += " [" + std::to_string(round + 1) + "/" + std::to_string(options.repeat) + "]";
            std::string line = o.verdict;
            if (o.verdict != "PASSED") line += ": " + o.why;
            if (bad) line += " (seed " + std::to_string(job.seed) + ")";
            if (options.json) {
                uint64_t h = 1469598103934665603ull;
                std::string calls;
                for (const auto& c : o.calls) {
                    h = Fnv(c + "\n", h);
                    calls += (calls.empty() ? "" : ",") + JsonText(c);
                }
                char hash[24];
                std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)h);
                std::printf("%s\n{\"check\":%s,\"round\":%d,\"seed\":%llu,\"result\":%s,\"why\":%s,\"call_count\":%zu,"
                            "\"call_hash\":\"%s\",\"calls\":[%s]}",
                            first ? "" : ",", JsonText(check.name).c_str(), round + 1, (unsigned long long)job.seed,
                            JsonText(o.verdict).c_str(), JsonText(o.why).c_str(), o.calls.size(), hash, calls.c_str());
                first = false;
            } else {
                std::printf("%-22s %s\n", name.c_str(), line.c_str());
            }
            std::fflush(stdout);
        }
    }
    if (options.json)
        std::printf("\n],\"passed\":%d,\"failed\":%d,\"skipped\":%d}\n", passed, failed, skipped);
    else
        std::printf("%d passed, %d failed%s\n", passed, failed,
                    skipped ? (" (" + std::to_string(skipped) + " skipped)").c_str() : "");
    OsFreeSharedMemory(shared, kStepSize);
    g_step = nullptr;
    return failed ? 1 : 0;
}
