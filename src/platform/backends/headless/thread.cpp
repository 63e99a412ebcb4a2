// Module threads over pthreads and the dynamic loader's reference counts.
// This file is part of libvelto-os, a library of its own: the thread
// returns here after dropping the reference, never into the freed module.
// Nothing holds a loader lock across a thread's end here, so threads that
// have ended are joined (reaped) at the next start or count.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <vector>

#include "platform/library.h"
#include "platform/thread.h"

namespace {

struct Start {
    OsModuleThreadProc proc;
    void* context;
    void* module; // null: proc is in the main program
};

struct Threads {
    std::mutex m;
    int32_t running = 0; // started and not yet joined
    std::vector<pthread_t> ended;
};
// Never destroyed: threads may end during the process's exit.
Threads& Registry() {
    static Threads* const threads = new Threads;
    return *threads;
}

void Reap() {
    Threads& r = Registry();
    std::vector<pthread_t> ended;
    {
        std::lock_guard<std::mutex> lock(r.m);
        ended.swap(r.ended);
    }
    for (pthread_t t : ended) ::pthread_join(t, nullptr);
    std::lock_guard<std::mutex> lock(r.m);
    r.running -= int32_t(ended.size());
}

void* ModuleThread(void* p) {
    Start s = *static_cast<Start*>(p);
    delete static_cast<Start*>(p);
    s.proc(s.context);
    if (s.module) ::dlclose(s.module);
    Threads& r = Registry();
    std::lock_guard<std::mutex> lock(r.m);
    r.ended.push_back(::pthread_self());
    return nullptr;
}

} // namespace

OS_EXTERN_C bool OsStartModuleThread(OsModuleThreadProc proc, void* context) {
    if (!proc) {
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    Reap();
    void* module = nullptr;
    Dl_info info;
    if (::dladdr(reinterpret_cast<void*>(proc), &info) && info.dli_fname) {
        // The main program has no reference to take (and needs none).
        void* self = ::dlopen(nullptr, RTLD_NOW);
        void* found = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        if (found == self) {
            if (found) ::dlclose(found);
        } else {
            module = found;
        }
        if (self) ::dlclose(self);
    }
    Start* s = new (std::nothrow) Start{proc, context, module};
    Threads& r = Registry();
    bool started = false;
    if (s) {
        std::lock_guard<std::mutex> lock(r.m); // counted before the thread can end
        pthread_t thread;
        started = ::pthread_create(&thread, nullptr, ModuleThread, s) == 0;
        r.running += started;
    }
    if (!started) {
        delete s;
        if (module) ::dlclose(module);
        OsSetLastError(OS_ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

OS_EXTERN_C int32_t OsModuleThreadsRunning(void) {
    Reap();
    Threads& r = Registry();
    std::lock_guard<std::mutex> lock(r.m);
    return r.running;
}

OS_EXTERN_C void OsEndProcessNow(int32_t exitCode) { ::_exit(exitCode); }
