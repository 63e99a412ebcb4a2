// velto-host validate: checks of the plug-in contract, each run in a child
// process of its own so that a crash or a stall fails only that check.
//
// A check throws CheckFailed (why) or CheckSkipped (why), or returns to
// pass. Before each call that may crash or hang it names what it does with
// Step, which the parent reports with a crash or a time-out. Every random
// choice comes from rng, seeded from the run's seed and the check's name.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

struct CheckFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct CheckSkipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CheckContext {
    std::string plugin;
    int level = 5;
    uint64_t seed = 0;
    std::mt19937_64 rng;
    bool logCalls = false;
    std::vector<std::string> calls; // the calls made, in order (with --json)

    // Names the step under way (shown with a crash or a time-out).
    void Step(const std::string& what);
    void Log(const std::string& call) {
        if (logCalls) calls.push_back(call);
    }
    // A uniform whole number in [lo, hi].
    long long Pick(long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); }
};

struct CheckDef {
    const char* name;
    int level; // the lowest --level that runs it
    void (*run)(CheckContext&);
};

// The checks, in running order: the contract's, then the editor's.
const std::vector<CheckDef>& AllChecks();
// The editor checks (editor_checks.cpp).
const std::vector<CheckDef>& EditorChecks();

struct ValidateOptions {
    std::string plugin;
    int level = 5;
    uint64_t seed = 0;
    int repeat = 1;
    bool json = false;
    std::vector<std::string> only, skip;
    int timeoutSeconds = 30;
};

// Runs the selected checks; answers the exit status (0 only when nothing
// failed or crashed).
int RunValidation(const ValidateOptions& options);
