#include "process_file.h"

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "host_error.h"
#include "pipeline.h"
#include "platform/console.h"

ProgressBar::ProgressBar(long long total, bool wanted)
    : total_(total), on_(wanted && total > 0 && OsStdStreamIsTerminal(OS_STD_ERROR)) {}

ProgressBar::~ProgressBar() {
    if (on_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Update(long long done) {
    if (!on_) return;
    const int percent = int(done * 100 / total_);
    if (percent == last_) return;
    last_ = percent;
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "##############################", 30 - filled, "", percent);
    std::fflush(stderr);
}

FileJob::FileJob(const PluginLibrary& library, const std::string& in, const std::string& out, const ProcessOptions& o)
    : block_(o.block) {
    reader_ = std::make_unique<AudioReader>(in);
    if (!MajorFormatForPath(out)) throw HostError("unknown output extension of " + out);
    plug_ = std::make_unique<PluginInstance>(library);
    if (o.state && !plug_->LoadState(*o.state)) throw HostError("--state file is not a state as this plug-in saves it");
    if (o.status >= 0) plug_->Param(0, o.status, PF_SET | PF_UPDATE_CONTROL);
    if (reader_->SampleRate() != VP_INITIAL_SAMPLE_RATE) plug_->Message(PM_SAMPLE_RATE, 0, reader_->SampleRate());
    writer_ = std::make_unique<AudioWriter>(out, reader_->Channels(), reader_->SampleRate(), o.subtype,
                                            reader_->Subformat(), reader_->Frames());
    partial_ = std::make_unique<InterruptCleanup>(writer_->TempPath());
}

// The writer (and its partial file) goes before the instance, the instance
// on the thread that made it.
FileJob::~FileJob() {
    partial_.reset();
    writer_.reset();
    plug_.reset();
}

long long FileJob::Run(const std::function<void(long long)>& progress) {
    PipelineOptions stream;
    stream.block = block_;
    const long long done = StreamThroughPlugin(*reader_, *plug_, *writer_, stream, progress);
    writer_->Commit();
    return done;
}

long long ProcessFile(const std::string& pluginPath, const std::string& in, const std::string& out,
                      const ProcessOptions& o) {
    PluginLibrary library(pluginPath);
    FileJob job(library, in, out, o);
    ProgressBar bar(job.Frames(), job.Frames() > 5LL * job.SampleRate());
    return job.Run([&](long long n) { bar.Update(n); });
}

namespace {

std::string Said(long long frames) {
    return std::to_string(frames) + " frames" + (frames ? "" : " (the input holds no audio)");
}

} // namespace

int ProcessBatch(const std::string& pluginPath, const std::vector<std::string>& inputs, const std::string& folder,
                 int jobs, const ProcessOptions& o) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw HostError("--out-dir " + folder + " is not a folder");
    PluginLibrary library(pluginPath);

    // Outputs named after their inputs: two inputs of one name, or an input
    // that is its own output, would lose a file; they fail before anything runs.
    std::vector<std::string> outputs(inputs.size()), refused(inputs.size());
    std::map<std::string, size_t> firstOfName;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const fs::path name = fs::path(inputs[i]).filename();
        outputs[i] = (fs::path(folder) / name).string();
        if (name.empty()) {
            refused[i] = "names no file";
        } else if (auto [it, fresh] = firstOfName.emplace(name.string(), i); !fresh) {
            refused[i] = "has the same name as " + inputs[it->second] + " (one output each)";
        } else if (fs::exists(inputs[i], ec) && fs::equivalent(inputs[i], outputs[i], ec)) {
            refused[i] = "would be overwritten by its own output";
        }
    }

    struct Running {
        std::unique_ptr<FileJob> job;
        std::thread thread;
        long long frames = 0;
        std::string error;
        bool finished = false;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::map<size_t, Running> running;
    size_t next = 0, failed = 0, done = 0;
    ProgressBar bar(static_cast<long long>(inputs.size()), true);
    const auto report = [&](size_t i, const std::string& error, long long frames) {
        if (error.empty()) {
            std::printf("processed %s: %s -> %s\n", Said(frames).c_str(), inputs[i].c_str(), outputs[i].c_str());
        } else {
            std::fprintf(stderr, "velto-host: %s: %s\n", inputs[i].c_str(), error.c_str());
            ++failed;
        }
        std::fflush(stdout);
        bar.Update(static_cast<long long>(++done));
    };

    std::unique_lock<std::mutex> held(lock);
    while (done < inputs.size()) {
        // Start files while there is room; set-up runs here, on the main thread.
        while (next < inputs.size() && running.size() < size_t(jobs)) {
            const size_t i = next++;
            if (!refused[i].empty()) {
                report(i, refused[i], 0);
                continue;
            }
            std::unique_ptr<FileJob> job;
            try {
                held.unlock();
                job = std::make_unique<FileJob>(library, inputs[i], outputs[i], o);
                held.lock();
            } catch (const std::exception& e) {
                held.lock();
                report(i, e.what(), 0);
                continue;
            }
            // A map's elements stay in place while others come and go: the
            // worker keeps its own, touched only under the lock.
            Running* r = &running[i];
            r->job = std::move(job);
            r->thread = std::thread([&lock, &changed, r, job = r->job.get()] {
                long long frames = 0;
                std::string error;
                try {
                    frames = job->Run([](long long) {});
                } catch (const std::exception& e) { error = e.what(); }
                std::lock_guard<std::mutex> g(lock);
                r->frames = frames;
                r->error = error;
                r->finished = true;
                changed.notify_all();
            });
        }
        if (running.empty()) continue;
        changed.wait(held, [&] {
            for (auto& [i, r] : running)
                if (r.finished) return true;
            return false;
        });
        for (auto it = running.begin(); it != running.end();) {
            if (!it->second.finished) {
                ++it;
                continue;
            }
            Running finished = std::move(it->second);
            const size_t i = it->first;
            it = running.erase(it);
            held.unlock();
            finished.thread.join();
            finished.job.reset(); // the instance goes on the thread that made it
            held.lock();
            report(i, finished.error, finished.frames);
        }
    }
    held.unlock();
    std::printf("batch: %zu of %zu files processed%s\n", inputs.size() - failed, inputs.size(),
                failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
    return failed ? 1 : 0;
}
