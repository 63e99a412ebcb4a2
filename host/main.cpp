// velto-host: loads the plug-in library by path, as a third-party host
// would, and drives it through the contract: report, process audio files,
// save and load state, run the demo.
//
// Exit status: 0 done, 2 bad input or a plug-in that cannot run (one line
// on stderr), other values as a command says.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "host_error.h"
#include "platform/process.h"
#include "plugin_session.h"

namespace {

const char kUsage[] =
    "usage: velto-host COMMAND [ARGS] [--plugin PATH]\n"
    "  load                              load the plug-in library, report what it bound\n"
    "  info                              names, parameters and state of a new instance\n"
    "  process IN OUT [--status on|off] [--block N] [--state FILE] [--subtype pcm16|pcm24|float]\n"
    "  state save FILE [--status on|off]\n"
    "  state load FILE\n"
    "  demo [DIR] [--ppi N]              process a test signal of its own into DIR (./demo-out), with plot.png\n"
    "  analyze IN [OUT] [--plot FILE.png] [--ppi N] [--json]\n"
    "                                    DC offset, RMS and peak per channel; the plot of one file or two overlaid\n"
    "  validate [--level 1..10] [--seed N] [--repeat N] [--json] [--only NAME] [--skip NAME]\n"
    "                                    checks of the plug-in contract, each in a child process\n"
    "  diff A B [--threshold DB]         largest difference (exit 1 above DB, default any), RMS in dB\n"
    "  snapshot OUT.png [--status on|off] [--state FILE] [--ppi N]\n"
    "                                    the editor as the plug-in draws it for the host\n"
    "  editor SCRIPT [--capture-dir DIR] plays a script of input on the editor (see the README)\n";

// Options each command takes (all take --plugin); a flag has no value.
const std::map<std::string, std::set<std::string>> kOptions = {
    {"load", {}},
    {"info", {}},
    {"process", {"--status", "--block", "--state", "--subtype"}},
    {"state", {"--status"}},
    {"demo", {"--ppi"}},
    {"analyze", {"--plot", "--ppi", "--json"}},
    {"validate", {"--level", "--seed", "--repeat", "--json", "--only", "--skip", "--timeout"}},
    {"diff", {"--threshold"}},
    {"snapshot", {"--status", "--state", "--ppi"}},
    {"editor", {"--capture-dir"}},
};
const std::set<std::string> kFlags = {"--json"};

Args Parse(int argc, char** argv) {
    Args a;
    a.command = argv[1];
    const auto known = kOptions.find(a.command);
    if (known == kOptions.end()) throw UsageError("unknown command '" + a.command + "'");
    a.plugin = DefaultPluginPath();
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            a.positional.push_back(arg);
            continue;
        }
        if (arg != "--plugin" && !known->second.count(arg))
            throw UsageError("unknown option " + arg + " for " + a.command);
        if (kFlags.count(arg)) {
            a.options[arg].push_back("1");
            continue;
        }
        if (i + 1 >= argc) throw UsageError("option " + arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--plugin")
            a.plugin = value;
        else
            a.options[arg].push_back(value);
    }
    return a;
}

} // namespace

int main(int argc, char** argv) {
    // A validation check's own process, where the system starts children
    // afresh: it runs the check and ends inside this call.
    if (int32_t childExit = 0; OsIsolatedChildMain(argc, argv, &childExit)) return childExit;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    try {
        const Args args = Parse(argc, argv);
        return RunCommand(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "velto-host: %s (velto-host --help)\n", e.what());
        return 2;
    } catch (const HostError& e) {
        std::fprintf(stderr, "velto-host: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velto-host: %s\n", e.what());
        return 2;
    }
}
