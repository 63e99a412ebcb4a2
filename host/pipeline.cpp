#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Chunk {
    // Interleaved, the file's channel count, filtered in place (one buffer
    // per chunk: half the memory to touch); left uninitialised (a short
    // file touches only what it reads).
    std::unique_ptr<float[]> samples;
    long long frames = 0;
};

// A queue of chunk pointers. The pool of chunks bounds it: no more chunks
// exist than it can hold, so Push never waits. Pop waits for a chunk; after
// Close it drains what is left, after Abort it returns null at once.
class ChunkQueue {
public:
    void Push(Chunk* c) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(c);
        }
        ready_.notify_one();
    }
    Chunk* Pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return aborted_ || closed_ || !items_.empty(); });
        if (aborted_ || items_.empty()) return nullptr;
        Chunk* c = items_.front();
        items_.pop_front();
        return c;
    }
    void Close() { Set(closed_); }
    void Abort() { Set(aborted_); }

private:
    void Set(bool& flag) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flag = true;
        }
        ready_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk*> items_;
    bool closed_ = false, aborted_ = false;
};

} // namespace

long long StreamThroughPlugin(AudioReader& reader, PluginInstance& plug, AudioWriter& writer, const PipelineOptions& o,
                              const std::function<void(long long)>& progress) {
    const int channels = reader.Channels();
    const long long block = std::max(1, o.block);
    // Whole blocks per chunk, so chunk edges never split a block. A file of
    // less than a few default chunks goes in eighths (of at least 4096
    // frames): read, filtered and written as one chunk, its three stages
    // would run one after the other.
    constexpr long long kDefaultChunk = 65536, kShortFileParts = 8, kMinShortChunk = 4096;
    long long wanted = o.chunk > 0 ? o.chunk : kDefaultChunk;
    if (o.chunk <= 0 && reader.Frames() > 0 && reader.Frames() < kShortFileParts * kDefaultChunk)
        wanted = std::max(kMinShortChunk, (reader.Frames() + kShortFileParts - 1) / kShortFileParts);
    if (reader.Frames() > 0) wanted = std::min(wanted, reader.Frames()); // a short file needs no more
    const long long chunkFrames = block * std::max(1LL, (wanted + block - 1) / block);
    const size_t samples = size_t(chunkFrames) * size_t(channels);

    std::vector<Chunk> pool(size_t(std::max(2, o.chunksInFlight)));
    ChunkQueue free, filled, processed;
    for (Chunk& c : pool) {
        c.samples.reset(new float[samples]);
        free.Push(&c);
    }
    std::mutex errorMutex;
    std::exception_ptr error;
    auto fail = [&](std::exception_ptr e) {
        {
            std::lock_guard<std::mutex> lock(errorMutex);
            if (!error) error = e;
        }
        free.Abort();
        filled.Abort();
        processed.Abort();
    };

    std::thread readerThread([&] {
        try {
            while (Chunk* c = free.Pop()) {
                c->frames = reader.Read(c->samples.get(), chunkFrames);
                if (c->frames <= 0) break;
                filled.Push(c);
                if (c->frames < chunkFrames) break; // the end of the file
            }
            filled.Close();
        } catch (...) { fail(std::current_exception()); }
    });

    // Stereo scratch for the plug-in; mono files are filtered on both
    // channels and written back from the left one.
    std::vector<float> stereoIn(size_t(block) * 2), stereoOut(size_t(block) * 2);
    std::thread audioThread([&] {
        try {
            while (Chunk* c = filled.Pop()) {
                for (long long at = 0; at < c->frames; at += block) {
                    const long long n = std::min(block, c->frames - at);
                    if (channels == 2) {
                        float* frames = c->samples.get() + at * 2;
                        plug.Process(frames, frames, int32_t(n));
                        continue;
                    }
                    float* mono = c->samples.get() + at;
                    for (long long i = 0; i < n; ++i) stereoIn[size_t(2 * i)] = stereoIn[size_t(2 * i + 1)] = mono[i];
                    plug.Process(stereoIn.data(), stereoOut.data(), int32_t(n));
                    for (long long i = 0; i < n; ++i) mono[i] = stereoOut[size_t(2 * i)];
                }
                processed.Push(c);
            }
            processed.Close();
        } catch (...) { fail(std::current_exception()); }
    });

    long long done = 0;
    try {
        while (Chunk* c = processed.Pop()) {
            writer.Write(c->samples.get(), c->frames);
            done += c->frames;
            if (progress) progress(done);
            free.Push(c);
        }
    } catch (...) { fail(std::current_exception()); }
    // The reader may be waiting for a chunk the writer no longer returns.
    free.Close();
    readerThread.join();
    audioThread.join();
    if (error) std::rethrow_exception(error);
    return done;
}
