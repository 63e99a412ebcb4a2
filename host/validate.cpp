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

struct ChildJob {
    const CheckDef* check;
    CheckContext* ctx;
};

// Child: runs the check and writes "verdict\twhy\n" then one call a line.
int32_t RunChild(void* context, OsIsolatedChannel channel) {
    auto& job = *static_cast<ChildJob*>(context);
    std::string verdict = "PASSED", why;
    try {
        job.check->run(*job.ctx);
    } catch (const CheckFailed& e) { verdict = "FAILED", why = e.what(); } catch (const CheckSkipped& e) {
        verdict = "SKIPPED", why = e.what();
    } catch (const std::exception& e) { verdict = "FAILED", why = std::string("the check stopped: ") + e.what(); }
    for (auto& c : why)
        if (c == '\n' || c == '\t') c = ' ';
    std::string out = verdict + "\t" + why + "\n";
    for (const auto& c : job.ctx->calls) out += c + "\n";
    OsIsolatedWrite(channel, out.data(), out.size());
    // No destructors, no unload: the plug-in's state dies with the process.
    return 0;
}

void Collect(void* context, const void* data, size_t bytes) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), bytes);
}

Outcome RunIsolated(const CheckDef& check, CheckContext& ctx, int timeoutSeconds) {
    std::snprintf(g_step, kStepSize, "starting");
    ChildJob job{&check, &ctx};
    std::string data;
    OsIsolatedRun run{};
    run.proc = RunChild;
    run.procContext = &job;
    run.sink = Collect;
    run.sinkContext = &data;
    run.timeoutMs = uint32_t(timeoutSeconds) * 1000u;
    OsProcessResult r;
    const int32_t outcome = OsRunIsolated(&run, &r);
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
            CheckContext ctx;
            ctx.plugin = options.plugin;
            ctx.level = options.level;
            ctx.seed = options.seed + uint64_t(round);
            ctx.rng.seed(Fnv(check.name, ctx.seed * 0x9E3779B97F4A7C15ull + 1));
            ctx.logCalls = options.json;
            const Outcome o = RunIsolated(check, ctx, options.timeoutSeconds);
            const bool bad = o.verdict == "FAILED" || o.verdict == "CRASHED";
            passed += o.verdict == "PASSED";
            failed += bad;
            skipped += o.verdict == "SKIPPED";
            std::string name = check.name;
            if (options.repeat > 1)
                name += " [" + std::to_string(round + 1) + "/" + std::to_string(options.repeat) + "]";
            std::string line = o.verdict;
            if (o.verdict != "PASSED") line += ": " + o.why;
            if (bad) line += " (seed " + std::to_string(ctx.seed) + ")";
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
                            first ? "" : ",", JsonText(check.name).c_str(), round + 1, (unsigned long long)ctx.seed,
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
