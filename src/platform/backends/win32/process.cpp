// Child processes on Windows. An isolated run starts this program afresh
// (the system makes no copy of a process) with the entry's name, its
// arguments as hex bytes and the inherited handles of the channel and the
// shared mapping; a job object holds the child, so a time-out ends it and
// whatever it started. The fork form (OsRunIsolated) and starting other
// programs (OsSpawnAndWait) answer OS_PROCESS_UNSUPPORTED.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/headless/isolated_entries.h"
#include "platform/backends/win32/wide.h"
#include "platform/process.h"

struct OsIsolatedChannel_ {
    HANDLE pipe;
};

namespace {

constexpr char kChildFlag[] = "--velto-isolated";

int32_t Unsupported(OsProcessResult* r) {
    if (r) *r = OsProcessResult{}, r->outcome = OS_PROCESS_UNSUPPORTED;
    return OS_PROCESS_UNSUPPORTED;
}

// The mapping behind each shared block, to hand its handle to a child.
struct Mapping {
    void* address;
    HANDLE handle;
};
std::mutex g_mappingsLock;
std::vector<Mapping>* g_mappings = nullptr;

HANDLE MappingOf(void* address) {
    std::lock_guard<std::mutex> lock(g_mappingsLock);
    if (g_mappings)
        for (const Mapping& m : *g_mappings)
            if (m.address == address) return m.handle;
    return nullptr;
}

std::string Hex(const void* data, size_t bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned char b = static_cast<const unsigned char*>(data)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool Unhex(const char* text, std::vector<unsigned char>* out) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const size_t n = std::strlen(text);
    if (n % 2) return false;
    out->resize(n / 2);
    for (size_t i = 0; i < n / 2; ++i) {
        const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        (*out)[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

struct ExceptionName {
    DWORD code;
    const char* name;
};
constexpr DWORD kAbortCode = 0xC0000409; // the system's fail-fast status
const ExceptionName kExceptionNames[] = {
    {0xC0000005, "ACCESS_VIOLATION"},    {0xC0000094, "INT_DIVIDE_BY_ZERO"}, {0xC0000095, "INT_OVERFLOW"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"}, {0xC0000096, "PRIV_INSTRUCTION"},   {0xC00000FD, "STACK_OVERFLOW"},
    {0xC000008C, "ARRAY_BOUNDS"},        {0xC000008E, "FLT_DIVIDE_BY_ZERO"}, {0xC0000090, "FLT_INVALID"},
    {0xC0000006, "IN_PAGE_ERROR"},       {0x80000003, "BREAKPOINT"},         {kAbortCode, "ABORT"},
};

void FromExitCode(DWORD code, OsProcessResult* r) {
    // Exception and error statuses: the child ended by a crash.
    if (code >= 0xC0000000u || code == 0x80000003u) {
        r->outcome = OS_PROCESS_SIGNALED;
        r->signal = int32_t(code);
        std::snprintf(r->signalName, sizeof r->signalName, "0x%08lX", static_cast<unsigned long>(code));
        for (const ExceptionName& e : kExceptionNames)
            if (e.code == code) std::snprintf(r->signalName, sizeof r->signalName, "%s", e.name);
        return;
    }
    r->outcome = OS_PROCESS_EXITED;
    r->exitCode = int32_t(code);
}

// Child side: a crash ends the process at once with its exception code, no
// error box and no debugger; abort() (also std::terminate) ends it with
// the fail-fast status.
LONG WINAPI EndOnException(EXCEPTION_POINTERS* info) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}
void EndOnAbort(int) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), kAbortCode);
}

[[noreturn]] void EndChild(UINT code) {
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), code);
    for (;;) Sleep(INFINITE);
}

std::wstring QuotedProgramPath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) return L"\"" + std::wstring(path.data(), n) + L"\"";
        path.resize(path.size() * 2);
    }
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

} // namespace

OS_EXTERN_C void* OsCreateSharedMemory(size_t bytes) {
    if (bytes == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, DWORD(bytes), nullptr);
    if (!handle) return nullptr;
    // A fresh page-file mapping is zero-filled.
    void* address = MapViewOfFile(handle, FILE_MAP_ALL_ACCESS, 0, 0, bytes);
    if (!address) {
        CloseHandle(handle);
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> lock(g_mappingsLock);
        if (!g_mappings) g_mappings = new std::vector<Mapping>;
        g_mappings->push_back(Mapping{address, handle});
    } catch (...) {
        UnmapViewOfFile(address);
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return address;
}

OS_EXTERN_C void OsFreeSharedMemory(void* memory, size_t) {
    if (!memory) return;
    HANDLE handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mappingsLock);
        if (g_mappings)
            for (size_t i = 0; i < g_mappings->size(); ++i)
                if ((*g_mappings)[i].address == memory) {
                    handle = (*g_mappings)[i].handle;
                    g_mappings->erase(g_mappings->begin() + long(i));
                    break;
                }
    }
    if (!handle) return;
    UnmapViewOfFile(memory);
    CloseHandle(handle);
}

OS_EXTERN_C bool OsIsolatedWrite(OsIsolatedChannel channel, const void* data, size_t bytes) {
    if (!channel || (!data && bytes)) return false;
    const char* p = static_cast<const char*>(data);
    while (bytes) {
        DWORD wrote = 0;
        const DWORD chunk = bytes > (1u << 20) ? (1u << 20) : DWORD(bytes);
        if (!WriteFile(channel->pipe, p, chunk, &wrote, nullptr) || wrote == 0) return false;
        p += wrote, bytes -= wrote;
    }
    return true;
}

OS_EXTERN_C int32_t OsRunIsolated(const OsIsolatedRun*, OsProcessResult* result) { return Unsupported(result); }
OS_EXTERN_C int32_t OsSpawnAndWait(const OsSpawnParams*, OsProcessResult* result) { return Unsupported(result); }

OS_EXTERN_C int32_t OsRunIsolatedEntry(const OsIsolatedCall* call, OsProcessResult* result) {
    OsProcessResult local;
    OsProcessResult* r = result ? result : &local;
    *r = OsProcessResult{};
    if (!call || !os::FindIsolatedEntry(call->entry) || (!call->args && call->argBytes))
        return r->outcome = OS_PROCESS_FAILED;
    HANDLE mapping = nullptr;
    if (call->shared && !(mapping = MappingOf(call->shared))) return r->outcome = OS_PROCESS_FAILED;

    // The channel: the child inherits the write end only.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return r->outcome = OS_PROCESS_FAILED;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    char handles[96];
    std::snprintf(handles, sizeof handles, " %lx %lx %lu ", static_cast<unsigned long>(uintptr_t(writeEnd)),
                  static_cast<unsigned long>(uintptr_t(mapping)), static_cast<unsigned long>(call->sharedBytes));
    std::wstring line = QuotedProgramPath() + L" " + Widen(kChildFlag) + L" " + Widen(call->entry) + Widen(handles) +
                        L"x" + Widen(Hex(call->args, call->argBytes));
    std::fflush(nullptr);

    // The desktop window exists before any child runs: under Wine the first
    // process to ask for it starts the process that owns it, and one started
    // by a child would be inside the child's job and end with it, leaving
    // later children without a desktop to make windows on.
    static const HWND desktop = GetDesktopWindow();
    (void)desktop;

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = job && CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                               nullptr, &startup, &child);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        if (job) CloseHandle(job);
        return r->outcome = OS_PROCESS_FAILED;
    }
    if (!AssignProcessToJobObject(job, child.hProcess)) {
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        CloseHandle(readEnd);
        CloseHandle(job);
        return r->outcome = OS_PROCESS_FAILED;
    }
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);

    // The pipe is read on a thread of its own while this one keeps the
    // time; the bytes reach the sink here, in order, after the end.
    std::string received;
    std::thread reader([&] {
        char buf[65536];
        DWORD n = 0;
        while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) received.append(buf, n);
    });
    const DWORD waited = WaitForSingleObject(child.hProcess, call->timeoutMs ? call->timeoutMs : INFINITE);
    const bool timedOut = waited != WAIT_OBJECT_0;
    if (timedOut) {
        TerminateJobObject(job, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    // Ending the job closes every copy of the write end: the reader ends.
    TerminateJobObject(job, 1);
    reader.join();
    CloseHandle(readEnd);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(job);
    if (call->sink && !received.empty()) call->sink(call->sinkContext, received.data(), received.size());
    if (timedOut) return r->outcome = OS_PROCESS_TIMED_OUT;
    FromExitCode(code, r);
    return r->outcome;
}

OS_EXTERN_C bool OsIsolatedChildMain(int argc, char** argv, int32_t*) {
    if (argc < 7 || std::strcmp(argv[1], kChildFlag) != 0) return false;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnException);
    std::signal(SIGABRT, EndOnAbort);
    const OsIsolatedEntry entry = os::FindIsolatedEntry(argv[2]);
    char* end = nullptr;
    HANDLE pipe = reinterpret_cast<HANDLE>(uintptr_t(std::strtoul(argv[3], &end, 16)));
    HANDLE mapping = reinterpret_cast<HANDLE>(uintptr_t(std::strtoul(argv[4], &end, 16)));
    const size_t sharedBytes = std::strtoul(argv[5], &end, 10);
    std::vector<unsigned char> args;
    if (!entry || argv[6][0] != 'x' || !Unhex(argv[6] + 1, &args)) EndChild(125);
    void* shared = nullptr;
    if (mapping && !(shared = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sharedBytes))) EndChild(125);
    OsIsolatedChannel_ channel{pipe};
    const int32_t code = entry(args.data(), args.size(), shared, &channel);
    EndChild(UINT(code & 0xFF));
}
