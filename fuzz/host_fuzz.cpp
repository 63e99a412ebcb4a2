// velto-host's outside files on the paths of `process --state` and `state
// load`: a state file handed to the plug-in, then an audio file streamed
// through it and written back, with the pieces the commands use (the state
// load, the reader, the pipeline, the writer). Input: byte 0 is the state's length (0: no state
// file), then the state, then the audio file's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio_io.h"
#include "host_error.h"
#include "pipeline.h"
#include "plugin_session.h"

namespace {

std::string g_dir;

void Put(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

PluginLibrary* g_library = nullptr;
PluginInstance* g_plug = nullptr;

PluginInstance& Plug() {
    // One library and instance for the run, as a host keeps them; loading
    // the plug-in per input would leave no time for the inputs.
    if (!g_plug) {
        g_library = new PluginLibrary(DefaultPluginPath());
        g_plug = new PluginInstance(*g_library);
        // Unloaded before exit destroys the statics made while loading: the
        // handler runs ahead of the plug-in's own exit handlers, which were
        // registered before it, as a host unloads before it ends.
        std::atexit([] {
            delete g_plug;
            delete g_library;
        });
    }
    return *g_plug;
}

} // namespace

// Leaks are looked for after every input (libFuzzer's -detect_leaks). The
// check at exit is left out: the plug-in is unloaded from an exit handler
// there, after exit has run the handlers registered later, and what that
// unload leaves is the plug-in's lifetime at exit, not this input's doing.
extern "C" const char* __asan_default_options() { return "leak_check_at_exit=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No settings of the machine or the user: the companions are found in
    // the program's folder, beside the plug-in.
    std::error_code ec;
    const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path(ec);
    g_dir = (base / ("velto_host_fuzz_" + std::to_string(std::random_device{}() % 1000000000u))).string();
    std::filesystem::create_directories(g_dir, ec);
    ::setenv("VELTO_REGISTRY_USER", (g_dir + "/none-user.reg").c_str(), 1);
    ::setenv("VELTO_REGISTRY_MACHINE", (g_dir + "/none-machine.reg").c_str(), 1);
    std::atexit([] {
        std::error_code e;
        std::filesystem::remove_all(g_dir, e);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t stateSize = std::min<size_t>(data[0], size - 1);
    const std::string state = g_dir + "/in.state", in = g_dir + "/in.wav", out = g_dir + "/out.wav";
    Put(state, data + 1, stateSize);
    Put(in, data + 1 + stateSize, size - 1 - stateSize);
    PluginInstance& plug = Plug();
    plug.Param(0, 1, PF_SET | PF_UPDATE_CONTROL);
    try {
        if (stateSize) {
            const std::vector<uint8_t> bytes = ReadFileBytes(state);
            const bool taken = plug.LoadState(bytes);
            // A refused state leaves the instance as it was.
            if (!taken && plug.Param(0, 0, PF_GET) != 1) std::abort();
        }
        AudioReader reader(in);
        if (reader.SampleRate() != 44100) plug.Message(PM_SAMPLE_RATE, 0, reader.SampleRate());
        AudioWriter writer(out, reader.Channels(), reader.SampleRate(), Subtype::Default, reader.Subformat());
        // Small chunks, so a few kilobytes of input already take the
        // pipeline through several chunks and a short last block.
        PipelineOptions stream;
        stream.block = 100;
        stream.chunk = 256;
        StreamThroughPlugin(reader, plug, writer, stream, [](long long) {});
        writer.Commit();
    } catch (const HostError&) {}
    plug.Message(PM_SAMPLE_RATE, 0, 44100);
    return 0;
}
