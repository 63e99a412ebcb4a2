// Streaming a file through a plug-in instance: a reader thread reads large
// chunks, the plug-in processes them in place on an audio thread of its own
// in blocks of the requested size, and the calling thread writes the chunks, so that
// reading, filtering and writing overlap. Bounded queues (a fixed pool of
// chunks) hold at most a few chunks in flight; chunks are written in the
// order they were read, and the plug-in sees exactly the blocks a plain
// block-by-block loop would give it (all of `block` frames but the last).
//
// Threads: call from the thread that made the instance; it is the writer.
// The audio thread allocates nothing once it runs. An error on any of the
// three stops the others and is rethrown here after they have ended.
#pragma once

#include <functional>

#include "audio_io.h"
#include "plugin_session.h"

struct PipelineOptions {
    int block = 512;     // frames per plug-in call
    long long chunk = 0; // frames per read and write (0: 64 Ki frames, less for a short file)
    int chunksInFlight = 4;
};

// Returns the frames written; progress gets the running total after each
// chunk is written.
long long StreamThroughPlugin(AudioReader& reader, PluginInstance& plug, AudioWriter& writer, const PipelineOptions& o,
                              const std::function<void(long long)>& progress);
