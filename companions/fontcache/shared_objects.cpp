#include "shared_objects.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace fontcache {
namespace {

thread_local bool t_inBankTask = false;

class TBank : public TThreadBank {
public:
    TBank();
    ~TBank() { Stop(); }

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
    void Work(const Job& job);
    void WorkerLoop(uint64_t seen);
    bool StartWorkers(); // jobLock_ held
    void Stop();

    const unsigned planned_; // worker threads beside the caller
    std::atomic<int32_t> refs_{0};
    std::mutex jobLock_; // one job at a time over the workers
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
    uint64_t generation_ = 0;
    Job job_;
    std::atomic<int32_t> next_{0};
    unsigned active_ = 0; // workers not yet done with the job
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
    // The last reference: the threads go (a later Run starts them again);
    // not from inside a task, whose Run holds the bank.
    if (n == 1 && !t_inBankTask) Stop();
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

// seen: the generation when the worker was started; it joins every job
// after it.
void TBank::WorkerLoop(uint64_t seen) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            job = job_;
        }
        Work(job);
        std::lock_guard<std::mutex> lock(m_);
        if (--active_ == 0) done_.notify_all();
    }
}

bool TBank::StartWorkers() {
    if (!workers_.empty()) return true;
    if (planned_ == 0) return false;
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = false;
    }
    try {
        // generation_ changes only under jobLock_, which the caller holds.
        const uint64_t start = generation_;
        for (unsigned i = 0; i < planned_; ++i) workers_.emplace_back([this, start] { WorkerLoop(start); });
    } catch (...) {
        // No more threads: work with the ones that started.
    }
    return !workers_.empty();
}

void TBank::Run(TBankTask task, void* context, int32_t count) {
    if (!task || count <= 0) return;
    std::unique_lock<std::mutex> job(jobLock_, std::defer_lock);
    if (count == 1 || t_inBankTask || !job.try_lock() || !StartWorkers()) {
        const bool outer = t_inBankTask;
        t_inBankTask = true;
        for (int32_t i = 0; i < count; ++i) {
            try {
                task(context, i);
            } catch (...) {}
        }
        t_inBankTask = outer;
        return;
    }
    const Job j{task, context, count};
    {
        std::lock_guard<std::mutex> lock(m_);
        job_ = j;
        next_.store(0, std::memory_order_relaxed);
        active_ = unsigned(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    Work(j);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return active_ == 0; });
}

void TBank::Stop() {
    std::lock_guard<std::mutex> job(jobLock_); // waits for a job under way
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

TBank g_bank;

} // namespace

TThreadBank* SharedThreadBank() {
    g_bank.Acquire();
    return &g_bank;
}

} // namespace fontcache
