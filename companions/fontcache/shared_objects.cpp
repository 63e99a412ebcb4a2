#include "shared_objects.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/thread.h"

namespace fontcache {
namespace {

thread_local bool t_inBankTask = false;

// One set of workers. Stopping a crew only tells it to leave: nothing in
// the bank ever waits for a thread to end, because the last release and
// the library's unload may run under the loader's lock, which an ending
// thread needs. Each worker holds the library while it runs (a module
// thread), so its code stays mapped until it has left.
struct Crew {
    bool stop = false; // TBank::m_
};

class TBank : public TThreadBank {
public:
    TBank();
    // Never destroyed: a destructor would run at unload, under the loader's
    // lock (see Crew).

    void Acquire() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t ThreadCount() const { return int32_t(planned_) + 1; }
    void Run(TBankTask task, void* context, int32_t count);

private:
    struct Job {
        TBankTask task = nullptr;
        void* context = nullptr;
        int32_t count = 0;
    };
    struct Worker {
        TBank* bank;
        std::shared_ptr<Crew> crew;
        uint64_t seen; // the generation when the worker was started
    };
    static void VELTO_CALL WorkerMain(void* worker);
    void Work(const Job& job);
    void WorkerLoop(const Crew& crew, uint64_t seen);
    bool StartWorkers(); // jobLock_ held
    void Stop();
    void RunInline(TBankTask task, void* context, int32_t count);

    const unsigned planned_; // worker threads beside the caller
    std::atomic<int32_t> refs_{0};
    std::mutex jobLock_; // one job at a time over the workers
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::shared_ptr<Crew> crew_; // m_; null: no workers
    uint64_t generation_ = 0;    // m_ and jobLock_
    Job job_;
    bool open_ = false; // the job still takes workers
    unsigned busy_ = 0; // workers inside the job
    std::atomic<int32_t> next_{0};
};

const TThreadBankOps kBankOps = {
    [](TThreadBank* self) VELTO_CALL {
        if (self) static_cast<TBank*>(self)->Release();
    },
    [](TThreadBank* self) VELTO_CALL -> int32_t { return self ? static_cast<TBank*>(self)->ThreadCount() : 1; },
    [](TThreadBank* self, TBankTask task, void* context, int32_t count) VELTO_CALL {
        if (self) static_cast<TBank*>(self)->Run(task, context, count);
    },
};

TBank::TBank() : planned_(std::min(7u, std::max(1u, std::thread::hardware_concurrency()) - 1)) { Ops = &kBankOps; }

void TBank::Release() {
    int32_t n = refs_.load(std::memory_order_relaxed);
    while (n > 0 && !refs_.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {}
    // The last reference: the workers go. A job under way still finishes
    // (its workers leave after it), and later runs are inline.
    if (n == 1) Stop();
}

void TBank::Work(const Job& job) {
    const bool outer = t_inBankTask;
    t_inBankTask = true;
    for (int32_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < job.count;) {
        try {
            job.task(job.context, i);
        } catch (...) {}
    }
    t_inBankTask = outer;
}

void VELTO_CALL TBank::WorkerMain(void* worker) {
    Worker* w = static_cast<Worker*>(worker);
    w->bank->WorkerLoop(*w->crew, w->seen);
    delete w;
}

// A worker joins the jobs opened after it last looked, until its crew is
// told to stop. One that wakes after a job has closed waits for the next.
void TBank::WorkerLoop(const Crew& crew, uint64_t seen) {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        wake_.wait(lock, [&] { return crew.stop || (open_ && generation_ != seen); });
        if (crew.stop) return;
        seen = generation_;
        const Job job = job_;
        ++busy_;
        lock.unlock();
        Work(job);
        lock.lock();
        if (--busy_ == 0 && !open_) done_.notify_all();
    }
}

bool TBank::StartWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (crew_) return true;
    }
    if (planned_ == 0) return false;
    std::shared_ptr<Crew> crew;
    unsigned started = 0;
    try {
        crew = std::make_shared<Crew>();
        for (; started < planned_; ++started) {
            Worker* w = new Worker{this, crew, generation_};
            if (!OsStartModuleThread(WorkerMain, w)) {
                delete w;
                break; // no more threads: work with the ones that started
            }
        }
    } catch (...) {}
    if (started == 0) return false;
    std::lock_guard<std::mutex> lock(m_);
    crew_ = std::move(crew);
    return true;
}

void TBank::RunInline(TBankTask task, void* context, int32_t count) {
    const bool outer = t_inBankTask;
    t_inBankTask = true;
    for (int32_t i = 0; i < count; ++i) {
        try {
            task(context, i);
        } catch (...) {}
    }
    t_inBankTask = outer;
}

// The caller works through the job too, so it never depends on a worker
// having started (threads started under the loader's lock only run once
// it is free); it waits only for the workers that joined.
void TBank::Run(TBankTask task, void* context, int32_t count) {
    if (!task || count <= 0) return;
    std::unique_lock<std::mutex> job(jobLock_, std::defer_lock);
    // Without a reference nothing would ever stop workers started now.
    if (count == 1 || t_inBankTask || refs_.load(std::memory_order_acquire) <= 0 || !job.try_lock() || !StartWorkers())
        return RunInline(task, context, count);
    const Job j{task, context, count};
    {
        std::lock_guard<std::mutex> lock(m_);
        job_ = j;
        next_.store(0, std::memory_order_relaxed);
        open_ = true;
        ++generation_;
    }
    wake_.notify_all();
    Work(j);
    std::unique_lock<std::mutex> lock(m_);
    open_ = false;
    done_.wait(lock, [&] { return busy_ == 0; });
}

void TBank::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!crew_) return;
        crew_->stop = true;
        crew_.reset();
    }
    wake_.notify_all();
}

// Constructed in place on first use and never destroyed (see TBank).
alignas(TBank) unsigned char g_bankStorage[sizeof(TBank)];

TBank& Bank() {
    static TBank* const bank = new (g_bankStorage) TBank;
    return *bank;
}

} // namespace

TThreadBank* SharedThreadBank() {
    TBank& bank = Bank();
    bank.Acquire();
    return &bank;
}

} // namespace fontcache
