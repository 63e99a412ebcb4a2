// velto-host's command line: every command, its arguments and options with
// their help, checked values and defaults, parsed into Args.
//
// Threads: the main thread, once, before any command runs.
#pragma once

#include "commands.h"

// Parses argv into args. Returns -1 when a command is to run; otherwise
// the exit status (0 after --help, printed on stdout; 2 after a bad command
// line, reported as one line on stderr).
int ParseCommandLine(int argc, char** argv, Args& args);
