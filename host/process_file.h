// One audio file through one new plug-in instance, and many of them at
// once (velto-host process IN... --out-dir DIR -j N).
//
// Threads: an instance is made, set up and discarded on the main thread
// (the plug-in's user-interface thread); the streaming runs on any one
// thread, the plug-in's ProcessBlock on an audio thread of the pipeline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_io.h"
#include "interrupt_cleanup.h"
#include "plugin_session.h"

// A one-line bar on stderr, only when stderr is a terminal.
class ProgressBar {
public:
    ProgressBar(long long total, bool wanted);
    ~ProgressBar();
    void Update(long long done);

private:
    long long total_;
    bool on_;
    int last_ = -1;
};

struct ProcessOptions {
    int status = -1; // -1: as the instance starts (or the state says)
    int block = 512;
    Subtype subtype = Subtype::Default;
    const std::vector<uint8_t>* state = nullptr;
};

class FileJob {
public:
    // Main thread: opens in, makes and sets up the instance (state, switch,
    // sample rate) and the hidden partial output of out. HostError naming
    // what is wrong.
    FileJob(const PluginLibrary& library, const std::string& in, const std::string& out, const ProcessOptions& o);
    ~FileJob();
    FileJob(const FileJob&) = delete;
    FileJob& operator=(const FileJob&) = delete;

    long long Frames() const { return reader_->Frames(); }
    int SampleRate() const { return reader_->SampleRate(); }
    // Any one thread: streams the whole file and renames the output into
    // place; returns the frames written. HostError when it cannot.
    long long Run(const std::function<void(long long)>& progress);

private:
    std::unique_ptr<AudioReader> reader_;
    std::unique_ptr<PluginInstance> plug_;
    std::unique_ptr<AudioWriter> writer_;
    std::unique_ptr<InterruptCleanup> partial_;
    int block_;
};

// Runs in through a new instance into out; returns the frames processed.
long long ProcessFile(const std::string& pluginPath, const std::string& in, const std::string& out,
                      const ProcessOptions& o);

// Each input into folder/(its file name), at most jobs at a time, one
// instance each; a file that fails is reported (one line on stderr) and the
// others go on. Prints a line per file and one for the batch; returns 0
// when every file was processed, 1 when any failed.
int ProcessBatch(const std::string& pluginPath, const std::vector<std::string>& inputs, const std::string& folder,
                 int jobs, const ProcessOptions& o);
