// Child processes over fork, posix_spawn, poll and waitpid.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backends/headless/isolated_entries.h"
#include "platform/process.h"

extern char** environ;

struct OsIsolatedChannel_ {
    int fd;
};

namespace {

using Clock = std::chrono::steady_clock;

void Clear(OsProcessResult* r) { *r = OsProcessResult{}; }

// Fills the result from a waitpid status.
void FromStatus(int status, OsProcessResult* r) {
    if (WIFSIGNALED(status)) {
        r->outcome = OS_PROCESS_SIGNALED;
        r->signal = WTERMSIG(status);
        const char* abbrev = sigabbrev_np(r->signal);
        if (abbrev)
            std::snprintf(r->signalName, sizeof r->signalName, "SIG%s", abbrev);
        else
            std::snprintf(r->signalName, sizeof r->signalName, "signal %d", int(r->signal));
    } else {
        r->outcome = OS_PROCESS_EXITED;
        r->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
}

void Reap(pid_t pid, int* status) {
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {}
}

int MillisecondsLeft(Clock::time_point deadline, int most) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, most));
}

// noexcept: an exception escaping the child's procedure ends it through
// std::terminate (SIGABRT) instead of unwinding into the copy of the
// parent's own stack, which would carry on as a second parent.
int32_t CallChildProc(const OsIsolatedRun* run, OsIsolatedChannel channel) noexcept {
    return run->proc(run->procContext, channel);
}

[[noreturn]] void RunChild(const OsIsolatedRun* run, int fd) {
    // A crash ends the child with its signal, for the parent to name.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(sig, SIG_DFL);
    OsIsolatedChannel_ channel{fd};
    const int32_t code = CallChildProc(run, &channel);
    ::close(fd);
    ::_exit(code & 0xFF);
}

} // namespace

OS_EXTERN_C void* OsCreateSharedMemory(size_t bytes) {
    if (bytes == 0) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        OsSetLastError(OS_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return p;
}

OS_EXTERN_C void OsFreeSharedMemory(void* memory, size_t bytes) {
    if (memory && bytes) ::munmap(memory, bytes);
}

OS_EXTERN_C bool OsIsolatedWrite(OsIsolatedChannel channel, const void* data, size_t bytes) {
    if (!channel || (!data && bytes)) return false;
    const char* p = static_cast<const char*>(data);
    while (bytes) {
        const ssize_t n = ::write(channel->fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n, bytes -= size_t(n);
    }
    return true;
}

OS_EXTERN_C int32_t OsRunIsolated(const OsIsolatedRun* run, OsProcessResult* result) {
    OsProcessResult local;
    OsProcessResult* r = result ? result : &local;
    Clear(r);
    if (!run || !run->proc) return r->outcome = OS_PROCESS_FAILED;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r->outcome = OS_PROCESS_FAILED;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return r->outcome = OS_PROCESS_FAILED;
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(run, fds[1]);
    }
    ::close(fds[1]);
    const auto deadline = Clock::now() + std::chrono::milliseconds(run->timeoutMs);
    bool timedOut = false;
    for (;;) {
        const int wait = run->timeoutMs ? MillisecondsLeft(deadline, 1000) : 1000;
        if (run->timeoutMs && wait <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready <= 0) continue; // time passed, or a signal
        char buf[65536];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the child closed its end: it has ended
        if (run->sink) run->sink(run->sinkContext, buf, size_t(n));
    }
    ::close(fds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    Reap(pid, &status);
    if (timedOut) return r->outcome = OS_PROCESS_TIMED_OUT;
    FromStatus(status, r);
    return r->outcome;
}

namespace {

struct EntryRun {
    OsIsolatedEntry entry;
    const OsIsolatedCall* call;
};

// The child is a copy of this process: the arguments and the shared
// mapping are already there, at the same addresses.
int32_t RunEntry(void* context, OsIsolatedChannel channel) {
    const auto* run = static_cast<const EntryRun*>(context);
    return run->entry(run->call->args, run->call->argBytes, run->call->shared, channel);
}

} // namespace

OS_EXTERN_C int32_t OsRunIsolatedEntry(const OsIsolatedCall* call, OsProcessResult* result) {
    OsProcessResult local;
    OsProcessResult* r = result ? result : &local;
    Clear(r);
    const OsIsolatedEntry entry = call ? os::FindIsolatedEntry(call->entry) : nullptr;
    if (!entry || (!call->args && call->argBytes)) return r->outcome = OS_PROCESS_FAILED;
    EntryRun run{entry, call};
    const OsIsolatedRun fork{RunEntry, &run, call->sink, call->sinkContext, call->timeoutMs};
    return OsRunIsolated(&fork, r);
}

// Children here are copies made by fork, never programs started afresh.
OS_EXTERN_C bool OsIsolatedChildMain(int, char**, int32_t*) { return false; }

namespace {

// The master side of a pseudo-terminal and its slave's path.
struct Terminal {
    int master = -1;
    std::string slave;
    ~Terminal() {
        if (master >= 0) ::close(master);
    }
    bool Open() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        char name[128];
        if (::ptsname_r(master, name, sizeof name) != 0) return false;
        slave = name;
        return true;
    }
};

// Waits for the child, reading the terminal (when there is one) into text
// until every holder of its slave side has gone. False at the time-out.
bool WaitFor(pid_t pid, int* status, Terminal* terminal, std::string* text, uint32_t timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool reading = terminal && terminal->master >= 0;
    long pauseUs = 100;
    for (;;) {
        if (timeoutMs && Clock::now() >= deadline) return false;
        if (reading) {
            pollfd p{terminal->master, POLLIN, 0};
            const int wait = timeoutMs ? MillisecondsLeft(deadline, 1000) : 1000;
            if (::poll(&p, 1, std::max(wait, 1)) > 0) {
                char buf[4096];
                const ssize_t n = ::read(terminal->master, buf, sizeof buf);
                if (n > 0)
                    text->append(buf, size_t(n));
                else if (n == 0 || errno != EINTR)
                    reading = false; // EIO: the slave side is closed
            }
            continue;
        }
        const pid_t done = ::waitpid(pid, status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) {
            *status = 0;
            return true;
        }
        // No handle to poll for a child's end: look again a little later
        // each time (at most 20 ms) so that short runs end quickly.
        timespec pause{0, pauseUs * 1000};
        ::nanosleep(&pause, nullptr);
        pauseUs = std::min(pauseUs * 2, 20000L);
    }
}

} // namespace

OS_EXTERN_C int32_t OsSpawnAndWait(const OsSpawnParams* params, OsProcessResult* result) {
    OsProcessResult local;
    OsProcessResult* r = result ? result : &local;
    Clear(r);
    if (!params || !params->program || !*params->program) return r->outcome = OS_PROCESS_FAILED;
    const bool onTerminal = (params->flags & OS_SPAWN_STDERR_TERMINAL) != 0;
    if (onTerminal && !params->stderrPath) return r->outcome = OS_PROCESS_FAILED;
    std::vector<char*> argv{const_cast<char*>(params->program)};
    if (params->arguments)
        for (const char* const* a = params->arguments; *a; ++a) argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);

    Terminal terminal;
    if (onTerminal && !terminal.Open()) return r->outcome = OS_PROCESS_FAILED;
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return r->outcome = OS_PROCESS_FAILED;
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return r->outcome = OS_PROCESS_FAILED;
    }
    // A group of its own, so that a time-out ends what the program started too.
    bool ok = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
              ::posix_spawnattr_setpgroup(&attributes, 0) == 0;
    const int create = O_WRONLY | O_CREAT | O_TRUNC;
    if (params->stdoutPath)
        ok = ok && ::posix_spawn_file_actions_addopen(&actions, 1, params->stdoutPath, create, 0666) == 0;
    if (onTerminal)
        ok = ok && ::posix_spawn_file_actions_addopen(&actions, 2, terminal.slave.c_str(), O_RDWR | O_NOCTTY, 0) == 0;
    else if (params->stderrPath)
        ok = ok && ::posix_spawn_file_actions_addopen(&actions, 2, params->stderrPath, create, 0666) == 0;
    pid_t pid = -1;
    std::fflush(nullptr);
    const int spawned = ok ? ::posix_spawn(&pid, params->program, &actions, &attributes, argv.data(), environ) : EINVAL;
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (spawned == ENOENT || spawned == EACCES || spawned == ENOEXEC || spawned == ENOTDIR) {
        r->outcome = OS_PROCESS_EXITED;
        r->exitCode = 127;
        return r->outcome;
    }
    if (spawned != 0) return r->outcome = OS_PROCESS_FAILED;

    std::string text;
    int status = 0;
    const bool ended = WaitFor(pid, &status, onTerminal ? &terminal : nullptr, &text, params->timeoutMs);
    if (!ended) {
        ::kill(-pid, SIGKILL);
        Reap(pid, &status);
    }
    if (onTerminal) {
        // What reached the terminal, the terminal's line endings included.
        if (FILE* f = std::fopen(params->stderrPath, "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    if (!ended) return r->outcome = OS_PROCESS_TIMED_OUT;
    FromStatus(status, r);
    return r->outcome;
}
