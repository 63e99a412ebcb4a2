// A file removed if the process is interrupted while this object lives: the
// hidden partial output of a command that has not finished it. Whichever
// thread writes the file, the removal is the signal handler's, and the
// process then ends as the signal says.
#pragma once

#include <string>

#include "platform/interrupt.h"

class InterruptCleanup {
public:
    explicit InterruptCleanup(const std::string& path) : token_(OsAddInterruptCleanup(path.c_str())) {}
    ~InterruptCleanup() { OsForgetInterruptCleanup(token_); }
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    int32_t token_;
};
