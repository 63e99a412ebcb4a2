#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

#if defined(_WIN32)

TEST(ProcessCalls, WindowsAnswersUnsupportedInsteadOfRunningUnguarded) {
    OsIsolatedRun run{};
    run.proc = [](void*, OsIsolatedChannel) -> int32_t { return 0; };
    OsProcessResult r{};
    r.outcome = -1;
    EXPECT_EQ(OS_PROCESS_UNSUPPORTED, OsRunIsolated(&run, &r));
    EXPECT_EQ(OS_PROCESS_UNSUPPORTED, r.outcome);
    const char* none[] = {nullptr};
    OsSpawnParams spawn{"velto-none.exe", none, nullptr, nullptr, 1000, 0};
    EXPECT_EQ(OS_PROCESS_UNSUPPORTED, OsSpawnAndWait(&spawn, &r));
}

#else

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

OsProcessResult Isolated(OsIsolatedProc proc, void* context = nullptr, uint32_t timeoutMs = 10000,
                         OsIsolatedSink sink = nullptr, void* sinkContext = nullptr) {
    OsIsolatedRun run{proc, context, sink, sinkContext, timeoutMs};
    OsProcessResult r{};
    r.outcome = -1;
    const int32_t answer = OsRunIsolated(&run, &r);
    EXPECT_EQ(answer, r.outcome);
    return r;
}

struct CrashCase {
    int signal;
    const char* name;
};

// The parent had handlers of its own for each (as a sanitizer has): the
// child must still end by the signal, not by what the handler does.
TEST(RunIsolated, CrashEndsTheChildWithItsSignalWhateverHandlerTheProcessHad) {
    for (const CrashCase c :
         {CrashCase{SIGSEGV, "SIGSEGV"}, CrashCase{SIGFPE, "SIGFPE"}, CrashCase{SIGILL, "SIGILL"}}) {
        auto previous = std::signal(c.signal, [](int) { std::_Exit(3); });
        int sig = c.signal;
        const OsProcessResult r = Isolated(
            [](void* s, OsIsolatedChannel) -> int32_t {
                std::raise(*static_cast<int*>(s));
                return 0;
            },
            &sig);
        std::signal(c.signal, previous);
        EXPECT_EQ(OS_PROCESS_SIGNALED, r.outcome) << c.name;
        EXPECT_EQ(c.signal, r.signal) << c.name;
        EXPECT_STREQ(c.name, r.signalName);
    }
}

TEST(RunIsolated, StallIsKilledAtTheTimeOut) {
    const OsProcessResult r = Isolated(
        [](void*, OsIsolatedChannel) -> int32_t {
            for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        nullptr, 300);
    EXPECT_EQ(OS_PROCESS_TIMED_OUT, r.outcome);
}

TEST(RunIsolated, ChildWritesReachSharedMemoryButNotTheParentsOwn) {
    struct Job {
        uint32_t* shared;
        uint32_t own;
    };
    auto* shared = static_cast<uint32_t*>(OsCreateSharedMemory(4096));
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(0u, shared[0]); // zero-filled
    Job job{shared, 5};
    const OsProcessResult r = Isolated(
        [](void* c, OsIsolatedChannel) -> int32_t {
            auto* j = static_cast<Job*>(c);
            j->shared[0] = 0xC0FFEE;
            j->shared[1023] = 77;
            j->own = 9;
            return 42;
        },
        &job);
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(42, r.exitCode);
    EXPECT_EQ(0xC0FFEEu, shared[0]);
    EXPECT_EQ(77u, shared[1023]);
    EXPECT_EQ(5u, job.own);
    OsFreeSharedMemory(shared, 4096);
}

// More than a pipe holds: the parent must read while the child writes.
TEST(RunIsolated, ChannelCarriesAMegabyteInOrder) {
    std::string got;
    const OsProcessResult r = Isolated(
        [](void*, OsIsolatedChannel ch) -> int32_t {
            std::string block(1 << 20, '\0');
            for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7 + (i >> 12));
            return OsIsolatedWrite(ch, block.data(), block.size()) ? 0 : 1;
        },
        nullptr, 10000,
        [](void* c, const void* d, size_t n) { static_cast<std::string*>(c)->append(static_cast<const char*>(d), n); },
        &got);
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(0, r.exitCode);
    ASSERT_EQ(size_t(1 << 20), got.size());
    size_t wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != char(i * 7 + (i >> 12));
    EXPECT_EQ(0u, wrong);
}

TEST(RunIsolated, NullRunIsRefused) {
    OsProcessResult r{};
    EXPECT_EQ(OS_PROCESS_FAILED, OsRunIsolated(nullptr, &r));
    OsIsolatedRun run{};
    EXPECT_EQ(OS_PROCESS_FAILED, OsRunIsolated(&run, &r));
    EXPECT_FALSE(OsIsolatedWrite(nullptr, "x", 1));
}

class Spawn : public ::testing::Test {
protected:
    OsProcessResult Run(const char* program, std::initializer_list<const char*> args, uint32_t timeoutMs = 10000,
                        uint32_t flags = 0) {
        std::vector<const char*> list(args);
        list.push_back(nullptr);
        const std::string out = dir_.Path() + "/out", err = dir_.Path() + "/err";
        OsSpawnParams p{program, list.data(), out.c_str(), err.c_str(), timeoutMs, flags};
        OsProcessResult r{};
        r.outcome = -1;
        EXPECT_EQ(OsSpawnAndWait(&p, &r), r.outcome);
        out_ = Slurp(out), err_ = Slurp(err);
        return r;
    }
    velto::test::TempDir dir_;
    std::string out_, err_;
};

// Arguments reach the program as they are: no shell splits or expands them.
TEST_F(Spawn, ArgumentsArriveVerbatimAndBothStreamsAreCaptured) {
    const OsProcessResult r = Run(
        "/bin/sh", {"-c", "printf '%s|' \"$@\"; printf 'to err' >&2; exit 3", "sh", "a b", "'q'", "$HOME", "", "*"});
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("a b|'q'|$HOME||*|", out_);
    EXPECT_EQ("to err", err_);
}

// With a terminal on standard error the program sees one there (and only
// there), and what it writes reaches the file all the same.
TEST_F(Spawn, TerminalOnStderrIsSeenAsOneAndItsTextIsCaptured) {
    const char* script = "[ -t 2 ] && printf 'tty ' >&2; [ -t 1 ] || printf 'file' >&2; printf out";
    const OsProcessResult r = Run("/bin/sh", {"-c", script}, 10000, OS_SPAWN_STDERR_TERMINAL);
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("tty file", err_);
    EXPECT_EQ("out", out_);
    EXPECT_EQ(OS_PROCESS_EXITED, Run("/bin/sh", {"-c", script}).outcome);
    EXPECT_EQ("file", err_);
}

TEST_F(Spawn, StallOnATerminalIsKilledAtTheTimeOut) {
    const OsProcessResult r = Run("/bin/sh", {"-c", "printf waiting >&2; sleep 30"}, 300, OS_SPAWN_STDERR_TERMINAL);
    EXPECT_EQ(OS_PROCESS_TIMED_OUT, r.outcome);
    EXPECT_EQ("waiting", err_);
}

TEST_F(Spawn, StallIsKilledAtTheTimeOut) {
    const OsProcessResult r = Run("/bin/sh", {"-c", "sleep 30"}, 300);
    EXPECT_EQ(OS_PROCESS_TIMED_OUT, r.outcome);
}

TEST_F(Spawn, ProgramEndedBySignalIsReportedWithItsName) {
    const OsProcessResult r = Run("/bin/sh", {"-c", "kill -SEGV $$"});
    EXPECT_EQ(OS_PROCESS_SIGNALED, r.outcome);
    EXPECT_STREQ("SIGSEGV", r.signalName);
}

TEST_F(Spawn, MissingProgramExitsWith127AsAShellSays) {
    const OsProcessResult r = Run((dir_.Path() + "/no-such-program").c_str(), {});
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(127, r.exitCode);
    OsProcessResult bad{};
    EXPECT_EQ(OS_PROCESS_FAILED, OsSpawnAndWait(nullptr, &bad));
}

// Output to a file is no terminal; a redirected child proves it whatever the
// test runner's own streams are.
TEST(StdStream, RedirectedStreamIsNoTerminal) {
    velto::test::TempDir dir;
    const std::string path = dir.Path() + "/redirected";
    auto* shared = static_cast<int32_t*>(OsCreateSharedMemory(64));
    ASSERT_NE(nullptr, shared);
    struct Job {
        const char* path;
        int32_t* shared;
    } job{path.c_str(), shared};
    shared[0] = -1;
    const OsProcessResult r = Isolated(
        [](void* c, OsIsolatedChannel) -> int32_t {
            auto* j = static_cast<Job*>(c);
            if (!std::freopen(j->path, "w", stderr)) return 1;
            j->shared[0] = OsStdStreamIsTerminal(OS_STD_ERROR) ? 1 : 0;
            return 0;
        },
        &job);
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(0, shared[0]);
    OsFreeSharedMemory(shared, 64);
    EXPECT_FALSE(OsStdStreamIsTerminal(3));
    EXPECT_FALSE(OsStdStreamIsTerminal(-1));
}

#endif

} // namespace
