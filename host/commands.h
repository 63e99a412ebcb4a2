// velto-host's commands over parsed arguments.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host_error.h"

struct UsageError : HostError {
    using HostError::HostError;
};

struct Args {
    std::string command;
    std::string plugin;
    std::vector<std::string> positional;
    std::map<std::string, std::vector<std::string>> options; // each option's values in order

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    // The last value given for name, or fallback.
    std::string Get(const std::string& name, const std::string& fallback = {}) const {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second.back();
    }
};

// Parses a whole decimal number within [lo, hi]; UsageError otherwise.
long long ParseInteger(const std::string& option, const std::string& text, long long lo, long long hi);

int RunCommand(const Args& args);

int CmdLoad(const Args& args);
int CmdInfo(const Args& args);
int CmdProcess(const Args& args);
int CmdState(const Args& args);
int CmdDemo(const Args& args);
int CmdDiff(const Args& args);
int CmdValidate(const Args& args);
int CmdAnalyze(const Args& args);
int CmdSnapshot(const Args& args);
int CmdEditor(const Args& args);
