// velto-host: loads the plug-in library by path, as a third-party host
// would, and drives it through the contract: report, process audio files,
// save and load state, run the demo.
//
// Exit status: 0 done, 2 bad input or a plug-in that cannot run (one line
// on stderr), other values as a command says.
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "host_error.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    // A validation check's own process, where the system starts children
    // afresh: it runs the check and ends inside this call.
    if (int32_t childExit = 0; OsIsolatedChildMain(argc, argv, &childExit)) return childExit;
    try {
        Args args;
        if (const int status = ParseCommandLine(argc, argv, args); status >= 0) return status;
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
