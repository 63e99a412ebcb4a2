// Named isolated entries: the child form every system runs, also one that
// starts this program afresh (Windows). The same cases run on each.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/process.h"

namespace {

// Faults made for real, not raised: the system must see the crash itself.
#if defined(__GNUC__)
#define NO_SANITIZE __attribute__((no_sanitize("address", "undefined")))
#else
#define NO_SANITIZE
#endif

// Runs named functions in a child process and checks how their end is reported: a crash, a stall,
// a normal exit or a refusal. The entries are registered while globals are initialised, before
// main, so a child that starts this program afresh knows the same names. Call fills in the
// request, runs one entry and collects what it writes. main lets the child form take over before
// the test framework starts.
volatile int g_zero = 0;
// The pointer itself is volatile, so it's loaded at run time and the compiler can't use its known
// value to drop the write.
int* volatile g_null = nullptr;

NO_SANITIZE int32_t WriteThroughNull(const void*, size_t, void*, OsIsolatedChannel) {
    *g_null = 1;
    return 0;
}
// The divisor is read from a volatile, so the division can't be worked out or removed at compile
// time.
NO_SANITIZE int32_t DivideByZero(const void*, size_t, void*, OsIsolatedChannel) { return 7 / g_zero; }
int32_t Abort(const void*, size_t, void*, OsIsolatedChannel) { std::abort(); }
int32_t Throw(const void*, size_t, void*, OsIsolatedChannel) { throw std::runtime_error("escaped"); }
// Never returns, so only the time-out can end it; sleeping keeps the wait from using up a
// processor.
int32_t Stall(const void*, size_t, void*, OsIsolatedChannel) {
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
// Echoes the arguments through the channel, writes their length into the
// shared block, and exits with the first byte.
int32_t Echo(const void* args, size_t bytes, void* shared, OsIsolatedChannel channel) {
    if (shared) std::memcpy(shared, &bytes, sizeof bytes);
    // 99 tells a failed write apart from the exit codes the tests expect, 0xC8 and 0.
    if (!OsIsolatedWrite(channel, args, bytes)) return 99;
    // Read as unsigned, so a first byte of 0xC8 gives 200 and not -56.
    return bytes ? static_cast<const unsigned char*>(args)[0] : 0;
}

const bool kRegistered = OsRegisterIsolatedEntry("test.null", WriteThroughNull) &&
                         OsRegisterIsolatedEntry("test.divide", DivideByZero) &&
                         OsRegisterIsolatedEntry("test.abort", Abort) && OsRegisterIsolatedEntry("test.throw", Throw) &&
                         OsRegisterIsolatedEntry("test.stall", Stall) && OsRegisterIsolatedEntry("test.echo", Echo);

OsProcessResult Call(const char* entry, const std::string& args = {}, uint32_t timeoutMs = 20000,
                     std::string* received = nullptr, void* shared = nullptr, size_t sharedBytes = 0) {
    OsIsolatedCall call{};
    call.entry = entry;
    call.args = args.data();
    call.argBytes = args.size();
    call.shared = shared;
    call.sharedBytes = sharedBytes;
    // A lambda without captures can serve as a plain function pointer, so the string travels as
    // the context. Appending allows the output to arrive in several pieces.
    call.sink = [](void* c, const void* d, size_t n) {
        static_cast<std::string*>(c)->append(static_cast<const char*>(d), n);
    };
    call.sinkContext = received;
    // Without a string to fill there's no sink at all, or the lambda would append through null.
    if (!received) call.sink = nullptr;
    call.timeoutMs = timeoutMs;
    OsProcessResult r{};
    r.outcome = -1;
    // The returned value and the stored outcome must agree; the -1 set above remains if nothing is
    // stored.
    EXPECT_EQ(OsRunIsolatedEntry(&call, &r), r.outcome);
    return r;
}

struct CrashCase {
    const char* entry;
    const char* name; // as this system names it
};
#if defined(_WIN32)
// An exception that escapes ends in std::terminate, which aborts, so it shares its name with the
// plain abort.
const CrashCase kCrashes[] = {{"test.null", "ACCESS_VIOLATION"},
                              {"test.divide", "INT_DIVIDE_BY_ZERO"},
                              {"test.abort", "ABORT"},
                              {"test.throw", "ABORT"}};
#else
const CrashCase kCrashes[] = {
    {"test.null", "SIGSEGV"}, {"test.divide", "SIGFPE"}, {"test.abort", "SIGABRT"}, {"test.throw", "SIGABRT"}};
#endif

TEST(IsolatedEntry, EachCrashIsReportedWithTheSystemsNameForIt) {
    ASSERT_TRUE(kRegistered);
    for (const CrashCase& c : kCrashes) {
        const OsProcessResult r = Call(c.entry);
        EXPECT_EQ(OS_PROCESS_SIGNALED, r.outcome) << c.entry;
        EXPECT_STREQ(c.name, r.signalName) << c.entry;
    }
}

TEST(IsolatedEntry, AStallIsKilledAtTheTimeOut) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OS_PROCESS_TIMED_OUT, Call("test.stall", {}, 500).outcome);
    // Well below the default limit of 20 seconds, so the 500 ms given here must have been obeyed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Every byte value, a zero first among them, and more than a command line
// or a pipe's buffer holds in one piece.
TEST(IsolatedEntry, ArgumentsArriveAsTheSameBytesAndTheChildsWritesComeBack) {
    std::string args;
    // 37 is odd, so any 256 steps in a row give each byte value once; 9000 bytes hold 35 full
    // rounds.
    for (int i = 0; i < 9000; ++i) args += char((i * 37 + 11) & 0xFF);
    args[0] = char(0xC8);
    // A zero this early would cut the arguments to one byte if they were passed as a C string
    // anywhere.
    args[1] = '\0';
    auto* shared = static_cast<size_t*>(OsCreateSharedMemory(4096));
    ASSERT_NE(nullptr, shared);
    // The block starts out zeroed, so the length found in it later was written by the child.
    EXPECT_EQ(0u, shared[0]);
    std::string received;
    const OsProcessResult r = Call("test.echo", args, 20000, &received, shared, 4096);
    EXPECT_EQ(OS_PROCESS_EXITED, r.outcome);
    EXPECT_EQ(0xC8, r.exitCode);
    // Compared inside EXPECT_TRUE so that a failure prints two lengths and not thousands of raw
    // bytes.
    EXPECT_TRUE(received == args) << received.size() << " bytes came back of " << args.size();
    EXPECT_EQ(args.size(), shared[0]);
    OsFreeSharedMemory(shared, 4096);
    // No arguments at all, no shared block.
    received.clear();
    EXPECT_EQ(OS_PROCESS_EXITED, Call("test.echo", {}, 20000, &received).outcome);
    EXPECT_TRUE(received.empty());
}

TEST(IsolatedEntry, UnknownEntriesAndBadNamesAreRefused) {
    EXPECT_EQ(OS_PROCESS_FAILED, Call("test.none").outcome);
    EXPECT_FALSE(OsRegisterIsolatedEntry("test.echo", Echo)); // taken
    // A name must not be empty or contain a space, a quote or a tab.
    for (const char* bad : {"", "two words", "quote\"d", "tab\tname"})
        EXPECT_FALSE(OsRegisterIsolatedEntry(bad, Echo)) << bad;
    EXPECT_FALSE(OsRegisterIsolatedEntry(nullptr, Echo));
    EXPECT_FALSE(OsRegisterIsolatedEntry("test.nothing", nullptr));
}

} // namespace

int main(int argc, char** argv) {
    // Has to come first: in a child this runs the entry and returns its exit code, and the child
    // must not go on to run the tests.
    if (int32_t childExit = 0; OsIsolatedChildMain(argc, argv, &childExit)) return childExit;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
