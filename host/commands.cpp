#include "commands.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "audio_io.h"
#include "interrupt_cleanup.h"
#include "platform/console.h"
#include "platform/debug.h"
#include "platform/library.h"
#include "platform/utf.h"
#include "plot.h"
#include "plugin_session.h"
#include "process_file.h"
#include "validate.h"

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02x", bytes[i]);
        if (i) s += ' ';
        s += b;
    }
    return s;
}

int ParseStatus(const Args& a) {
    if (!a.Has("--status")) return -1;
    const std::string v = a.Get("--status");
    if (v == "on") return 1;
    if (v == "off") return 0;
    throw UsageError("--status takes on or off, not '" + v + "'");
}

void NeedPositional(const Args& a, size_t lo, size_t hi, const char* what) {
    if (a.positional.size() < lo || a.positional.size() > hi) throw UsageError(std::string("usage: ") + what);
}

std::vector<double> MeanOfLast(const std::vector<float>& data, int channels, long long frames) {
    const long long total = (long long)(data.size()) / channels;
    const long long from = std::max(0LL, total - frames);
    std::vector<double> mean(size_t(channels), 0.0);
    for (long long i = from; i < total; ++i)
        for (int c = 0; c < channels; ++c) mean[size_t(c)] += data[size_t(i * channels + c)];
    for (auto& m : mean) m /= double(std::max(1LL, total - from));
    return mean;
}

} // namespace

long long ParseInteger(const std::string& option, const std::string& text, long long lo, long long hi) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || v < lo || v > hi)
        throw UsageError(option + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                         ", not '" + text + "'");
    return v;
}

int RunCommand(const Args& a) {
    if (a.command == "load") return CmdLoad(a);
    if (a.command == "info") return CmdInfo(a);
    if (a.command == "process") return CmdProcess(a);
    if (a.command == "state") return CmdState(a);
    if (a.command == "demo") return CmdDemo(a);
    if (a.command == "diff") return CmdDiff(a);
    if (a.command == "validate") return CmdValidate(a);
    if (a.command == "analyze") return CmdAnalyze(a);
    if (a.command == "snapshot") return CmdSnapshot(a);
    if (a.command == "editor") return CmdEditor(a);
    throw UsageError("unknown command '" + a.command + "'");
}

int CmdLoad(const Args& a) {
    NeedPositional(a, 0, 0, "velto-host load [--plugin PATH]");
    PluginLibrary library(a.plugin);
    std::printf("loaded %s\n", library.Path().c_str());
    for (const auto& line : library.LoadLines()) std::printf("  %s\n", line.c_str());
    std::printf("%s: exported\n", VP_ENTRY_POINT_NAME);
    return 0;
}

int CmdInfo(const Args& a) {
    NeedPositional(a, 0, 0, "velto-host info [--plugin PATH]");
    PluginLibrary library(a.plugin);
    PluginInstance plug(library);
    const TPlugDescriptor& d = plug.Descriptor();
    std::printf("plugin      %s\n", library.Path().c_str());
    std::printf("name        %s\n", d.DisplayName ? d.DisplayName : "");
    std::printf("short name  %s\n", d.CompactName ? d.CompactName : "");
    std::printf("parameters  %d\n", d.ParamCount);
    for (int32_t i = 0; i < d.ParamCount && i < 4096; ++i)
        std::printf("  %d  %s = %d\n", i, plug.ParamName(i).c_str(), plug.Param(i, 0, PF_GET));
    std::printf("state       %s\n", Hex(plug.SaveState()).c_str());
    return 0;
}

int CmdProcess(const Args& a) {
    const bool batch = a.Has("--out-dir");
    if (batch)
        NeedPositional(a, 1, size_t(-1), "velto-host process IN... --out-dir DIR [-j N] [OPTIONS]");
    else
        NeedPositional(a, 2, 2,
                       "velto-host process IN OUT [--status on|off] [--block N] [--state FILE] "
                       "[--subtype pcm16|pcm24|float] (or IN... --out-dir DIR)");
    if (a.Has("-j") && !batch) throw UsageError("-j runs files of a batch side by side: it needs --out-dir");
    ProcessOptions o;
    o.status = ParseStatus(a);
    if (a.Has("--block")) o.block = int(ParseInteger("--block", a.Get("--block"), 1, 1 << 20));
    if (a.Has("--subtype")) o.subtype = ParseSubtype(a.Get("--subtype"));
    std::vector<uint8_t> state;
    if (a.Has("--state")) {
        state = ReadFileBytes(a.Get("--state"));
        o.state = &state;
    }
    if (batch) {
        const int jobs = int(ParseInteger("-j", a.Get("-j", "1"), 1, 256));
        return ProcessBatch(a.plugin, a.positional, a.Get("--out-dir"), jobs, o);
    }
    const long long frames = ProcessFile(a.plugin, a.positional[0], a.positional[1], o);
    std::printf("processed %lld frames into %s%s\n", frames, a.positional[1].c_str(),
                frames ? "" : " (the input holds no audio)");
    return 0;
}

int CmdState(const Args& a) {
    if (a.positional.empty()) throw UsageError("usage: velto-host state save|load FILE");
    const std::string verb = a.positional[0];
    if (verb == "save") {
        NeedPositional(a, 2, 2, "velto-host state save FILE [--status on|off]");
        const int status = ParseStatus(a);
        PluginLibrary library(a.plugin);
        PluginInstance plug(library);
        if (status >= 0) plug.Param(0, status, PF_SET | PF_UPDATE_CONTROL);
        const std::vector<uint8_t> bytes = plug.SaveState();
        WriteFileAtomically(a.positional[1], bytes);
        std::printf("saved %s: %s\n", a.positional[1].c_str(), Hex(bytes).c_str());
        return 0;
    }
    if (verb == "load") {
        NeedPositional(a, 2, 2, "velto-host state load FILE");
        if (a.Has("--status")) throw UsageError("state load takes no --status");
        const std::vector<uint8_t> bytes = ReadFileBytes(a.positional[1]);
        PluginLibrary library(a.plugin);
        PluginInstance plug(library);
        const bool taken = plug.LoadState(bytes);
        const int32_t value = plug.Param(0, 0, PF_GET);
        std::printf("%s %s: %s = %d (%s)\n", taken ? "loaded" : "kept", a.positional[1].c_str(),
                    plug.ParamName(0).c_str(), value, value ? "on" : "off");
        // A refused state is bad input, not a load: say so and fail.
        if (!taken) throw HostError(a.positional[1] + ": not a state as this plug-in saves it");
        return 0;
    }
    throw UsageError("state takes save or load, not '" + verb + "'");
}

int CmdDemo(const Args& a) {
    NeedPositional(a, 0, 1, "velto-host demo [DIR] [--ppi N]");
    const std::string dir = a.positional.empty() ? "demo-out" : a.positional[0];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) throw HostError("cannot make the folder " + dir);

    // Four seconds at 48 kHz (so the sample-rate message is exercised): a
    // tone per channel on a DC offset, with a slow drift on top, and a
    // faint noise floor (-40 dBFS peak) whose spectrum shows that nothing
    // above the cut-off is touched. The noise is a fixed sequence: the
    // demo's files are the same on every run.
    constexpr int kRate = 48000, kSeconds = 4;
    constexpr double kPi = 3.14159265358979323846;
    const long long frames = (long long)kRate * kSeconds;
    std::vector<float> input(size_t(frames) * 2);
    uint32_t noise = 0x2545F491u;
    auto next = [&noise] { // xorshift32, uniform in [-1, 1)
        noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
        return double(noise) / 2147483648.0 - 1.0;
    };
    for (long long i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        input[2 * size_t(i)] =
            float(0.25 * std::sin(2 * kPi * 440 * t) + 0.30 + 0.05 * std::sin(2 * kPi * 0.25 * t) + 0.01 * next());
        input[2 * size_t(i) + 1] =
            float(0.25 * std::sin(2 * kPi * 660 * t) - 0.20 + 0.04 * t / kSeconds + 0.01 * next());
    }
    const std::string inPath = dir + "/demo-in.wav", outPath = dir + "/demo-out.wav";
    {
        AudioWriter writer(inPath, 2, kRate, Subtype::Float);
        writer.Write(input.data(), frames);
        writer.Commit();
    }
    ProcessOptions o;
    o.status = 1;
    ProcessFile(a.plugin, inPath, outPath, o);

    int channels = 0, rate = 0;
    const std::vector<float> output = ReadAll(outPath, &channels, &rate);
    if (channels != 2 || output.size() != input.size()) throw HostError("the demo output is not what was processed");
    const auto before = MeanOfLast(input, 2, kRate), after = MeanOfLast(output, 2, kRate);
    std::printf(
        "demo: %d s of stereo at %d Hz, 440 Hz and 660 Hz tones on DC offsets with a slow drift and faint noise\n",
        kSeconds, kRate);
    std::printf("wrote %s (input) and %s (switch on)\n", inPath.c_str(), outPath.c_str());
    std::printf("DC level over the last second    left       right\n");
    std::printf("  before                     %+9.6f  %+9.6f\n", before[0], before[1]);
    std::printf("  after                      %+9.6f  %+9.6f\n", after[0], after[1]);
    // The picture of it: both files overlaid, at 2x for sharp screens.
    const std::string plotPath = dir + "/plot.png";
    WritePlot(plotPath, {{"demo-in.wav (input)", input, 2, kRate}, {"demo-out.wav (switch on)", output, 2, kRate}},
              int(ParseInteger("--ppi", a.Get("--ppi", "192"), 48, 480)));
    std::printf("plot: %s\n", plotPath.c_str());
    return 0;
}

int CmdDiff(const Args& a) {
    NeedPositional(a, 2, 2, "velto-host diff A B [--threshold DB]");
    double threshold = -INFINITY;
    if (a.Has("--threshold")) {
        const std::string t = a.Get("--threshold");
        char* end = nullptr;
        threshold = std::strtod(t.c_str(), &end);
        if (t.empty() || *end || std::isnan(threshold))
            throw UsageError("--threshold takes a level in dB, not '" + t + "'");
    }
    int ca = 0, cb = 0, ra = 0, rb = 0;
    const std::vector<float> x = ReadAll(a.positional[0], &ca, &ra);
    const std::vector<float> y = ReadAll(a.positional[1], &cb, &rb);
    if (ca != cb) throw HostError("the files have " + std::to_string(ca) + " and " + std::to_string(cb) + " channels");
    if (ra != rb) throw HostError("the files run at " + std::to_string(ra) + " Hz and " + std::to_string(rb) + " Hz");
    const size_t n = std::max(x.size(), y.size());
    // NaN matches NaN; a NaN against a number is counted on its own and
    // left out of the peak and the RMS, which cover every other sample.
    double peak = 0, sum = 0;
    size_t where = 0, nanMismatches = 0, firstNan = 0;
    for (size_t i = 0; i < n; ++i) {
        // Past the end of the shorter file its samples count as silence.
        const float u = i < x.size() ? x[i] : 0.0f, v = i < y.size() ? y[i] : 0.0f;
        if (std::isnan(u) || std::isnan(v)) {
            if (std::isnan(u) != std::isnan(v) && nanMismatches++ == 0) firstNan = i;
            continue;
        }
        const double d = u == v ? 0.0 : std::fabs(double(u) - double(v)); // inf equals inf
        if (d > peak) peak = d, where = i;
        sum += d * d;
    }
    const double rms = n ? std::sqrt(sum / double(n)) : 0.0;
    const double peakDb = 20 * std::log10(peak), rmsDb = 20 * std::log10(rms);
    const size_t frameOf = size_t(ca);
    if (x.size() != y.size())
        std::printf("lengths differ: %zu and %zu frames\n", x.size() / frameOf, y.size() / frameOf);
    if (peak == 0 && nanMismatches == 0) {
        std::printf("identical: %zu frames of %d channels\n", n / frameOf, ca);
        return 0;
    }
    if (nanMismatches)
        std::printf("NaN in one file only: %zu samples, the first at frame %zu channel %zu (%.6f s)\n", nanMismatches,
                    firstNan / frameOf, firstNan % frameOf, double(firstNan / frameOf) / ra);
    if (peak > 0) {
        std::printf("largest difference %.9g (%.2f dB) at frame %zu channel %zu (%.6f s)\n", peak, peakDb,
                    where / frameOf, where % frameOf, double(where / frameOf) / ra);
        std::printf("rms of the difference %.2f dB\n", rmsDb);
    }
    return nanMismatches || peakDb > threshold ? 1 : 0;
}

int CmdValidate(const Args& a) {
    NeedPositional(a, 0, 0,
                   "velto-host validate [--level 1..10] [--seed N] [--repeat N] [--json] [--only NAME] [--skip NAME]");
    ValidateOptions o;
    o.plugin = a.plugin;
    if (a.Has("--level")) o.level = int(ParseInteger("--level", a.Get("--level"), 1, 10));
    if (a.Has("--seed")) o.seed = uint64_t(ParseInteger("--seed", a.Get("--seed"), 0, LLONG_MAX));
    if (a.Has("--repeat")) o.repeat = int(ParseInteger("--repeat", a.Get("--repeat"), 1, 1000));
    if (a.Has("--timeout")) o.timeoutSeconds = int(ParseInteger("--timeout", a.Get("--timeout"), 1, 3600));
    o.json = a.Has("--json");
    if (a.Has("--only")) o.only = a.options.at("--only");
    if (a.Has("--skip")) o.skip = a.options.at("--skip");
    return RunValidation(o);
}
