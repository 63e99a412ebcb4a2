// velto-host as a user runs it: a child process with the plug-in library
// and a signal library whose instance entries work, found through the
// registry's "Shared DLLs" folder.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "platform/process.h"
#include "support/dc_reference.h"
#include "support/png_golden.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using velto::test::DCReference;

// status holds the child's exit code, or -1 for an outcome other than a normal exit. A crash of
// velto-host therefore cannot pass for the 0, 1 or 2 that a test expects.
struct Result {
    int status;
    std::string out, err;
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, the same
// as an empty file, so a test that compares two outputs has to check that one of them is not
// empty.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One word of a command line, in single quotes (a quote itself as '\'').
std::string Quote(const std::string& s) {
    std::string q = "'";
    // A quote inside the word closes the quoted run, adds an escaped quote and opens a new run:
    // it's becomes 'it'\''s'. Words undoes this form, and /bin/sh reads it the same way in the
    // test that runs a script, so both readers depend on it.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The words of a command line written with Quote: blanks separate words,
// single quotes keep everything up to the next one, a backslash the next
// character.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // any means that a word has begun, even if it has no characters yet; without it the pair ''
    // would vanish instead of giving an empty argument. quoted means the scan is between two
    // single quotes, where blanks and backslashes are ordinary characters.
    bool any = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'')
                quoted = false;
            else
                word += c;
        } else if (c == '\'') {
            quoted = any = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            // The next character is taken as it stands and skipped by the loop. A backslash at the
            // very end of the line has no next character, so it falls through to the last branch
            // and is kept as itself.
            word += line[++i], any = true;
        } else if (c == ' ') {
            // A blank ends a word only if one has begun, so several blanks in a row, or blanks at
            // the start, add no empty arguments.
            if (any) words.push_back(word), word.clear(), any = false;
        } else {
            word += c, any = true;
        }
    }
    // The last word has no blank behind it to end it, so it is added here.
    if (any) words.push_back(word);
    return words;
}

// Runs velto-host with the words of line (no shell between), its output
// into files in folder; the status is -1 unless it exited.
Result RunHost(const std::string& line, const std::string& folder) {
    // Both names are the same for each run in one folder, so the texts are read into the Result
    // before returning; a later run reuses the files.
    const std::string out = folder + "/stdout", err = folder + "/stderr";
    const std::vector<std::string> words = Words(line);
    std::vector<const char*> args;
    // The pointers lead into the strings of words, which must stay unchanged until the spawn has
    // returned. The list holds the arguments without the program's name, which goes separately
    // into OsSpawnParams, and ends with a null pointer.
    for (const auto& w : words) args.push_back(w.c_str());
    args.push_back(nullptr);
    OsSpawnParams p{VELTO_HOST, args.data(), out.c_str(), err.c_str(), 600000, 0};
    OsProcessResult r{};
    OsSpawnAndWait(&p, &r);
    return {r.outcome == OS_PROCESS_EXITED ? r.exitCode : -1, Slurp(out), Slurp(err)};
}

// Fixture for runs of velto-host. GoogleTest builds a new one for each test, so each starts with
// its own registry file, library folder and empty work folder. The registry paths reach the child
// through environment variables, which is why a test can redirect it by rewriting user.reg or
// setting the variable again before a run. Captured output and libraries stay outside work_, so
// that ExpectFolder sees nothing but what the test and the commands put there.
class HostCli : public ::testing::Test {
protected:
    void SetUp() override {
        libs_ = dir_.Path() + "/libs";
        fs::create_directories(libs_);
        // The fake takes the file name under which the signal library is looked up. Tests of a
        // missing or damaged library remove or overwrite this copy.
        fs::copy_file(std::string(VELTO_FAKES_DIR) + "/fake_signal_audio.so", libs_ + "/dsp_ippv2.so");
        std::ofstream reg(dir_.Path() + "/user.reg");
        reg << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Shared\\Paths]\n"
            << "\"Shared DLLs\"=\"" << libs_ << "/\"\n";
        reg.close();
        ::setenv("VELTO_REGISTRY_USER", (dir_.Path() + "/user.reg").c_str(), 1);
        ::setenv("VELTO_REGISTRY_MACHINE", (dir_.Path() + "/none.reg").c_str(), 1);
        work_ = dir_.Path() + "/work";
        fs::create_directories(work_);
    }

    // args is one command line that Words will split, so paths in it must go through Quote. The
    // plug-in option comes last: a case that ends in a bare "--block" really has "--plugin" as the
    // next word. Tests that name another plug-in, or none, call RunHost themselves.
    Result Run(const std::string& args) { return RunHost(args + " --plugin " + Quote(VELTO_PLUGIN_PATH), dir_.Path()); }
    // The signal companion as built (FFT, vector renderer), for what draws.
    void UseBuiltSignalLibrary() {
        // Rewrites the file that VELTO_REGISTRY_USER already names, so the next run finds the
        // library in the plug-in's own folder without another setenv. The stream writes its text
        // out when it is destroyed at the end of this method; call it before the first run that
        // has to draw.
        std::ofstream reg(dir_.Path() + "/user.reg");
        reg << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\Shared\\Paths]\n"
            << "\"Shared DLLs\"=\"" << fs::path(VELTO_PLUGIN_PATH).parent_path().string() << "/\"\n";
    }

    // As Run, with stderr on a pseudo-terminal: what a user at a terminal
    // sees there.
    Result RunOnTerminal(const std::vector<std::string>& args) {
        const std::string out = dir_.Path() + "/stdout", err = dir_.Path() + "/stderr";
        std::vector<const char*> argv;
        // The arguments arrive as separate words here, so paths are passed plain; Quote would
        // leave its quote marks in the file names.
        for (const auto& a : args) argv.push_back(a.c_str());
        argv.push_back("--plugin");
        argv.push_back(VELTO_PLUGIN_PATH);
        argv.push_back(nullptr);
        OsSpawnParams p{VELTO_HOST, argv.data(), out.c_str(), err.c_str(), 600000, OS_SPAWN_STDERR_TERMINAL};
        OsProcessResult r{};
        OsSpawnAndWait(&p, &r);
        // out is returned empty although stdout went to a file, so callers can judge just the
        // status and what the terminal received.
        return {r.outcome == OS_PROCESS_EXITED ? r.exitCode : -1, "", Slurp(err)};
    }

    // Gives the plain path of a name in the work folder. It is not quoted: wrap it in Quote inside
    // a command line, and use it as it is for file functions and RunOnTerminal.
    std::string W(const std::string& name) const { return work_ + "/" + name; }

    // The folder holds exactly these names (no partial output left).
    void ExpectFolder(const std::vector<std::string>& names) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(work_)) found.push_back(e.path().filename().string());
        // A directory iterator promises no order, so both lists are sorted and callers may name
        // the files as they like. The iterator also returns names that begin with a dot, so a
        // hidden partial output counts as a surplus file. It does not go into subfolders.
        std::sort(found.begin(), found.end());
        std::vector<std::string> want = names;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, found);
    }

    velto::test::TempDir dir_;
    std::string libs_, work_;
};

// Writes interleaved samples. The default float subtype stores them unrounded, which the
// bit-for-bit comparisons depend on. A failed ASSERT here leaves this helper alone, not the test
// that called it; the test then goes on and fails at its own checks.
void WriteWav(const std::string& path, const std::vector<float>& data, int channels, int rate,
              int subtype = SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(nullptr, f) << sf_strerror(nullptr);
    // The library counts frames, not samples: 200 values in 2 channels are 100 frames. The size of
    // data should be a multiple of channels, as the division drops an incomplete last frame.
    sf_writef_float(f, data.data(), sf_count_t(data.size() / size_t(channels)));
    sf_close(f);
}

// Returns the interleaved samples as floats. If the file cannot be opened the result is empty and
// *channels and *format keep their old values, so callers start them at 0 to make a failed read
// show.
std::vector<float> ReadWav(const std::string& path, int* channels = nullptr, int* format = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> data(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    if (channels) *channels = info.channels;
    if (format) *format = info.format;
    return data;
}

// samples counts single values, so a stereo file needs twice its frames. The values lie between
// -0.25 and 0.75: the offset of 0.25 gives the filter a DC level to remove, and staying below full
// scale avoids clipping in PCM files. The same seed gives the same signal again.
std::vector<float> Noise(size_t samples, uint32_t seed = 3) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> v(samples);
    for (size_t i = 0; i < samples; ++i) v[i] = 0.25f + u(rng);
    return v;
}

// Coefficient A for a rate, computed as the contract says: the ratio
// 44100 / rate divided in extended precision and kept as a 64-bit float,
// times 4.567e-6, stored as a 32-bit float.
float CoefficientA(int rate) {
    // At 44100 Hz the ratio is 1 and the result 4.567e-6; at 48000 Hz it is 0.91875 and the result
    // about 4.196e-6. The roundings have to happen in this order, because one step in another
    // precision could end on a neighbouring float and break the bit-for-bit comparison with the
    // plug-in.
    const double ratio = double(44100.0L / (long double)rate);
    return float((long double)ratio * 4.567e-6L);
}

bool BitEqual(const std::vector<float>& a, const std::vector<float>& b) {
    // Comparing bytes is stricter than comparing values: +0 and -0 differ, while NaNs with the
    // same bits agree. The sizes are compared first so that memcmp stays inside both vectors. Two
    // empty vectors are equal, so the tests check the status of the run as well.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

TEST_F(HostCli, ProcessSwitchOnEqualsIndependentFilterForEveryBlockSize) {
    for (int rate : {44100, 48000}) {
        const std::vector<float> in = Noise(2 * 5000);
        WriteWav(W("in.wav"), in, 2, rate);
        // Of 5000 frames, blocks of 3, 512 and 4096 leave a short last block: 2, 392 and 904
        // frames. That covers the end of the file as well as the whole blocks.
        for (int block : {1, 3, 512, 4096}) {
            const Result r =
                Run("process " + Quote(W("in.wav")) + " " + Quote(W("out.wav")) + " --block " + std::to_string(block));
            ASSERT_EQ(0, r.status) << r.err;
            // A new reference for each run, because the filter carries its state from block to
            // block and the host's run also starts from a new process. It is given the same block
            // size as the host.
            DCReference ref(CoefficientA(rate), 0.96f);
            EXPECT_TRUE(BitEqual(ref.Run(in, block), ReadWav(W("out.wav")))) << rate << " Hz, block " << block;
        }
    }
}

// Long files go through in large chunks on three threads: every frame must
// arrive once and in order, and the plug-in must see the same blocks as a
// plain block-by-block loop (a block size that divides no chunk, and mono).
TEST_F(HostCli, LongFilesKeepOrderAndBlockEdgesAcrossChunks) {
    // 300007 frames leave a remainder with both sizes: 7 frames after blocks of 1000, and 20003
    // after four blocks of 70001. A dropped, repeated or swapped chunk would shift or change
    // samples and fail the comparison.
    const std::vector<float> in = Noise(2 * 300007, 9);
    WriteWav(W("long.wav"), in, 2, 44100);
    for (int block : {1000, 70001}) {
        const Result r =
            Run("process " + Quote(W("long.wav")) + " " + Quote(W("out.wav")) + " --block " + std::to_string(block));
        ASSERT_EQ(0, r.status) << r.err;
        DCReference ref(CoefficientA(44100), 0.96f);
        EXPECT_TRUE(BitEqual(ref.Run(in, block), ReadWav(W("out.wav")))) << "block " << block;
    }
    // The first 200003 floats serve as a mono signal just as they stand. The expected result comes
    // from feeding each value to both channels of the reference and keeping the even positions,
    // which are the left channel. Blocks of 333 leave a last block of 203 frames.
    std::vector<float> mono(in.begin(), in.begin() + 200003), stereo;
    for (float v : mono) stereo.insert(stereo.end(), {v, v});
    WriteWav(W("mono.wav"), mono, 1, 44100);
    const Result r = Run("process " + Quote(W("mono.wav")) + " " + Quote(W("out.wav")) + " --block 333");
    ASSERT_EQ(0, r.status) << r.err;
    DCReference ref(CoefficientA(44100), 0.96f);
    const std::vector<float> expected = ref.Run(stereo, 333);
    std::vector<float> left;
    for (size_t i = 0; i < expected.size(); i += 2) left.push_back(expected[i]);
    EXPECT_TRUE(BitEqual(left, ReadWav(W("out.wav"))));
}

TEST_F(HostCli, ProcessSwitchOffCopiesBitForBit) {
    std::vector<float> in = Noise(2 * 3000);
    // The smallest denormal, in frame 2 of the right channel. Arithmetic that flushes such values
    // to zero would lose it, so it shows that the samples are copied and not computed. Blocks of
    // 77 leave a last block of 74 frames.
    in[5] = std::numeric_limits<float>::denorm_min();
    WriteWav(W("in.wav"), in, 2, 96000);
    const Result r = Run("process " + Quote(W("in.wav")) + " " + Quote(W("out.wav")) + " --status off --block 77");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(BitEqual(in, ReadWav(W("out.wav"))));
}

TEST_F(HostCli, MonoIsFilteredOnBothChannelsAndWrittenBackMono) {
    const std::vector<float> mono = Noise(4000);
    std::vector<float> stereo;
    for (float v : mono) stereo.insert(stereo.end(), {v, v});
    WriteWav(W("mono.wav"), mono, 1, 44100);
    const Result r = Run("process " + Quote(W("mono.wav")) + " " + Quote(W("out.wav")));
    ASSERT_EQ(0, r.status) << r.err;
    int channels = 0;
    const std::vector<float> out = ReadWav(W("out.wav"), &channels);
    EXPECT_EQ(1, channels);
    DCReference ref(CoefficientA(44100), 0.96f);
    // The command gives no --block, so the reference uses 512, the default that the help of
    // process prints. Changing that default means changing this number.
    const std::vector<float> expected = ref.Run(stereo, 512);
    std::vector<float> left;
    for (size_t i = 0; i < expected.size(); i += 2) left.push_back(expected[i]);
    EXPECT_TRUE(BitEqual(left, out));
}

// Without --subtype the output keeps the input's sample format where the
// output's format can store it.
TEST_F(HostCli, SubtypeAndExtensionChooseTheOutputFormat) {
    WriteWav(W("in.wav"), Noise(2 * 100), 2, 44100);
    WriteWav(W("in16.wav"), Noise(2 * 100), 2, 44100, SF_FORMAT_PCM_16);
    WriteWav(W("in24.wav"), Noise(2 * 100), 2, 44100, SF_FORMAT_PCM_24);
    // format is libsndfile's code for the container combined with the one for the sample format,
    // compared as a whole. FLAC has no float samples, so the float input is expected as 24-bit in
    // d.flac, while the 16-bit input stays 16-bit in g.flac. In i.wav the option wins over the
    // 16-bit format of the input.
    struct Case {
        const char* in;
        const char* name;
        const char* extra;
        int format;
    } cases[] = {{"in.wav", "a.wav", "", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                 {"in.wav", "b.wav", " --subtype pcm16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                 {"in.wav", "c.wav", " --subtype pcm24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                 {"in.wav", "d.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                 {"in.wav", "e.aiff", " --subtype pcm16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                 {"in16.wav", "f.wav", "", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                 {"in16.wav", "g.flac", "", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                 {"in24.wav", "h.aiff", "", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                 {"in16.wav", "i.wav", " --subtype float", SF_FORMAT_WAV | SF_FORMAT_FLOAT}};
    for (const auto& c : cases) {
        const Result r = Run("process " + Quote(W(c.in)) + " " + Quote(W(c.name)) + c.extra);
        ASSERT_EQ(0, r.status) << c.name << ": " << r.err;
        int format = 0;
        ReadWav(W(c.name), nullptr, &format);
        EXPECT_EQ(c.format, format) << c.name;
    }
}

TEST_F(HostCli, BadInputGivesOneLineStatusTwoAndNoOutput) {
    WriteWav(W("in.wav"), Noise(2 * 100), 2, 44100);
    WriteWav(W("three.wav"), Noise(3 * 100), 3, 44100);
    std::ofstream(W("text.wav")) << "not audio at all";
    const std::string in = Quote(W("in.wav")), out = Quote(W("out.wav"));
    // The cases go through unusable inputs, output names without a known extension, bad or missing
    // option values, missing arguments, a folder that does not exist, a folder given as a state
    // file and unknown commands. They share one work folder, so a file left by an earlier case is
    // still there for the check at the end.
    const std::string cases[] = {
        "process " + Quote(W("missing.wav")) + " " + out,
        "process " + Quote(W("three.wav")) + " " + out,
        "process " + Quote(W("text.wav")) + " " + out,
        "process " + in + " " + Quote(W("out.xyz")),
        "process " + in + " " + Quote(W("noextension")),
        "process " + in + " " + out + " --block 0",
        "process " + in + " " + out + " --block 12abc",
        "process " + in + " " + out + " --status maybe",
        "process " + in + " " + out + " --subtype pcm8",
        "process " + in + " " + out + " --state " + Quote(W("missing.state")),
        "process " + in + " " + out + " --frobnicate 1",
        "process " + in,
        "process " + in + " " + out + " --block",
        "process " + in + " " + Quote(W("nofolder/out.wav")),
        "state load " + Quote(W("missing.state")),
        "state load " + Quote(work_),
        "state frob x",
        "info extra",
        "nonsense",
    };
    for (const auto& c : cases) {
        const Result r = Run(c);
        EXPECT_EQ(2, r.status) << c;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << c << ": " << r.err;
        // rfind with position 0 looks at the start of the text alone, so this asks whether the
        // line begins with the program's name.
        EXPECT_EQ(0u, r.err.rfind("velto-host: ", 0)) << r.err;
    }
    ExpectFolder({"in.wav", "three.wav", "text.wav"});
}

TEST_F(HostCli, EveryCommandHasItsOwnHelpWithDefaults) {
    // The second string is a piece of the help that belongs to that command, mostly an option with
    // its default, such as N=512 for --block. A changed default therefore has to be changed here
    // too.
    const std::pair<const char*, const char*> cases[] = {
        {"load", "--plugin PATH"},       {"info", "--plugin PATH"},
        {"process", "--block N=512"},    {"state save", "--status on|off"},
        {"state load", "FILE REQUIRED"}, {"demo", "--ppi N=192"},
        {"analyze", "--json"},           {"validate", "--timeout SECONDS=30"},
        {"diff", "--threshold DB"},
    };
    for (const auto& [command, shows] : cases) {
        // Run puts --plugin and its path behind --help, and that must not keep the help from being
        // printed with status 0.
        const Result r = Run(std::string(command) + " --help");
        EXPECT_EQ(0, r.status) << command;
        EXPECT_NE(std::string::npos, r.out.find(std::string("Usage: velto-host ") + command)) << r.out;
        EXPECT_NE(std::string::npos, r.out.find(shows)) << command << ":\n" << r.out;
    }
    const Result all = Run("--help");
    EXPECT_EQ(0, all.status);
    for (const char* command : {"process", "state", "demo", "analyze", "validate", "diff"})
        EXPECT_NE(std::string::npos, all.out.find(command)) << all.out;
}

TEST_F(HostCli, BadValuesAreNamedWithTheOptionAndTheCommandsHelp) {
    // This test creates neither a.wav nor b.wav. The expected messages speak of options and usage,
    // so they must come out without the files being there.
    const std::pair<std::string, std::string> cases[] = {
        {"process a.wav b.wav --block abc", "--block: takes a whole number from 1 to 1048576, not 'abc'"},
        {"process a.wav b.wav --status maybe", "--status: takes on or off, not 'maybe'"},
        {"validate --timeout 0", "--timeout: takes a whole number from 1 to 3600, not '0'"},
        {"diff a.wav b.wav --threshold loud", "--threshold: takes a level in dB, not 'loud'"},
        {"state frob x", "unknown command 'frob' (velto-host state --help)"},
        {"process a.wav", "usage: velto-host process IN OUT"},
        {"process a.wav b.wav -j 4", "-j runs files of a batch side by side: it needs --out-dir"},
    };
    for (const auto& [line, says] : cases) {
        const Result r = Run(line);
        EXPECT_EQ(2, r.status) << line;
        EXPECT_NE(std::string::npos, r.err.find(says)) << line << ": " << r.err;
    }
}

TEST_F(HostCli, BatchOfFiftyGivesTheSingleFileBytesAndReportsTheBrokenOneWithoutStopping) {
    fs::create_directories(W("in"));
    fs::create_directories(W("out"));
    std::vector<std::string> names;
    std::string line = "process";
    for (int i = 0; i < 50; ++i) {
        const std::string name = "f" + std::to_string(i) + ".wav";
        // The one bad file sits in the middle of the list, so there are good files both before and
        // after it that must still be processed.
        if (i == 17)
            std::ofstream(W("in/" + name)) << "not audio at all";
        else
            WriteWav(W("in/" + name), Noise(2 * (500 + 37 * i), uint32_t(i + 1)), 2, i % 2 ? 48000 : 44100);
        names.push_back(name);
        line += " " + Quote(W("in/" + name));
    }
    // Eight files are in work at a time. The lengths run from 500 to 2313 frames, the rates
    // alternate and each file has its own seed, so an output that got the samples or the
    // coefficient of another file would differ from its single run below.
    const Result r = Run(line + " --out-dir " + Quote(W("out")) + " -j 8 --status on");
    // Status 1 says that the batch ran but a file in it failed; the tests of bad arguments expect
    // 2.
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("f17.wav")) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("batch: 49 of 50 files processed, 1 failed")) << r.out;
    EXPECT_FALSE(fs::exists(W("out/f17.wav")));
    for (int i = 0; i < 50; ++i) {
        if (i == 17) continue;
        SCOPED_TRACE(names[size_t(i)]);
        ASSERT_EQ(0,
                  Run("process " + Quote(W("in/" + names[size_t(i)])) + " " + Quote(W("single.wav")) + " --status on")
                      .status);
        const std::string batch = Slurp(W("out/" + names[size_t(i)])), single = Slurp(W("single.wav"));
        // Slurp gives an empty string for a missing file, so without this two missing outputs
        // would compare as equal.
        ASSERT_FALSE(single.empty());
        // The comparison is made inside EXPECT_TRUE so that a failure prints the sentence and not
        // the bytes of two audio files.
        EXPECT_TRUE(batch == single) << "the batch output differs from the single-file output";
    }
    // Nothing hidden left behind, only the 49 outputs.
    size_t outputs = 0;
    for (const auto& e : fs::directory_iterator(W("out"))) outputs += e.path().filename().string()[0] == 'f';
    EXPECT_EQ(49u, outputs);
}

TEST_F(HostCli, BatchRefusesInputsThatWouldShareOrOverwriteAnOutput) {
    fs::create_directories(W("a"));
    fs::create_directories(W("b"));
    WriteWav(W("a/x.wav"), Noise(2 * 300), 2, 44100);
    WriteWav(W("b/x.wav"), Noise(2 * 300, 9), 2, 44100);
    // Both inputs would become x.wav in the output folder. The clash is a failure of the batch,
    // yet one x.wav is still written, as the check below asks.
    const Result twice =
        Run("process " + Quote(W("a/x.wav")) + " " + Quote(W("b/x.wav")) + " --out-dir " + Quote(work_));
    EXPECT_EQ(1, twice.status);
    EXPECT_NE(std::string::npos, twice.err.find("same name")) << twice.err;
    EXPECT_TRUE(fs::exists(W("x.wav")));
    // The output folder is the input's own, so the output path would be the input itself. The
    // bytes are kept before the run to show that the refusal came before anything was written over
    // them.
    const std::string before = Slurp(W("a/x.wav"));
    const Result self = Run("process " + Quote(W("a/x.wav")) + " --out-dir " + Quote(W("a")));
    EXPECT_EQ(1, self.status);
    EXPECT_NE(std::string::npos, self.err.find("own output")) << self.err;
    EXPECT_EQ(before, Slurp(W("a/x.wav")));
}

TEST_F(HostCli, ProgressBarOnlyOnATerminalAndOnlyForLongFiles) {
    WriteWav(W("long.wav"), Noise(2 * 44100 * 8), 2, 44100);  // 8 s
    WriteWav(W("short.wav"), Noise(2 * 44100 * 2), 2, 44100); // 2 s
    const Result longOnTerminal = RunOnTerminal({"process", W("long.wav"), W("a.wav")});
    ASSERT_EQ(0, longOnTerminal.status) << longOnTerminal.err;
    EXPECT_NE(std::string::npos, longOnTerminal.err.find("100%")) << longOnTerminal.err;
    EXPECT_NE(std::string::npos, longOnTerminal.err.find("[###")) << longOnTerminal.err;
    EXPECT_NE(std::string::npos, longOnTerminal.err.find('\r')) << "the bar redraws in place";
    const Result shortOnTerminal = RunOnTerminal({"process", W("short.wav"), W("b.wav")});
    ASSERT_EQ(0, shortOnTerminal.status) << shortOnTerminal.err;
    EXPECT_EQ(std::string::npos, shortOnTerminal.err.find('%')) << shortOnTerminal.err;
    // The same long file again with stderr going to a file. Its output must match that of the
    // terminal run, which shows that drawing the bar has no effect on the audio.
    const Result longToFile = Run("process " + Quote(W("long.wav")) + " " + Quote(W("c.wav")));
    ASSERT_EQ(0, longToFile.status) << longToFile.err;
    EXPECT_EQ("", longToFile.err); // no bar in a log file
    EXPECT_TRUE(BitEqual(ReadWav(W("a.wav")), ReadWav(W("c.wav"))));
}

TEST_F(HostCli, StateSaveWritesVersionOneAndValue) {
    for (auto [status, value] : {std::pair<const char*, uint8_t>{"on", 1}, {"off", 0}}) {
        const Result r = Run("state save " + Quote(W("s.state")) + " --status " + status);
        ASSERT_EQ(0, r.status) << r.err;
        // The state is two 32-bit words with the low byte first: version 1, then the value. The
        // list of characters keeps the zero bytes; a string made from a plain literal would end at
        // the first of them.
        EXPECT_EQ(std::string({1, 0, 0, 0, char(value), 0, 0, 0}), Slurp(W("s.state")));
        const Result back = Run("state load " + Quote(W("s.state")));
        ASSERT_EQ(0, back.status) << back.err;
        EXPECT_NE(std::string::npos, back.out.find(std::string("= ") + char('0' + value))) << back.out;
    }
}

TEST_F(HostCli, StateLoadOfVersionTwoShortOrForeignFileLeavesSwitchOnAndFails) {
    WriteWav(W("not-a-state.wav"), Noise(2 * 100), 2, 44100);
    std::ifstream wav(W("not-a-state.wav"), std::ios::binary);
    // The extra parentheses around the first iterator make this a variable; without them C++ would
    // read the line as the declaration of a function.
    const std::string wavBytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    // In "v2" and "short" the bytes present for the value are 0, so taking such a state would turn
    // the switch off and the output would not say "= 1 (on)". "short" has the whole version but
    // two bytes of the value. The WAV begins with RIFF, which read as a word is 0x46464952, far
    // above version 1.
    const std::pair<const char*, std::string> cases[] = {
        {"v2", std::string({2, 0, 0, 0, 0, 0, 0, 0})},
        {"short", std::string({1, 0, 0, 0, 0, 0})},
        {"empty", std::string()},
        {"wav", wavBytes},
    };
    for (const auto& [name, bytes] : cases) {
        std::ofstream(W(name), std::ios::binary) << bytes;
        const Result r = Run("state load " + Quote(W(name)));
        // Refused, and said so: one line, status 2, the switch as it was.
        EXPECT_EQ(2, r.status) << name << ": " << r.out;
        EXPECT_NE(std::string::npos, r.err.find("not a state as this plug-in saves it")) << name << ": " << r.err;
        EXPECT_NE(std::string::npos, r.out.find("= 1 (on)")) << name << ": " << r.out;
    }
    // Bytes after a whole state are not the plug-in's business: taken.
    std::ofstream(W("trailing"), std::ios::binary) << std::string({1, 0, 0, 0, 0, 0, 0, 0, 9});
    const Result r = Run("state load " + Quote(W("trailing")));
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("= 0 (off)")) << r.out;
}

TEST_F(HostCli, ProcessRefusesAStateThePlugInDoesNotTake) {
    WriteWav(W("in.wav"), Noise(2 * 100), 2, 44100);
    std::ofstream(W("v2.state"), std::ios::binary) << std::string({2, 0, 0, 0, 0, 0, 0, 0});
    const Result r =
        Run("process " + Quote(W("in.wav")) + " " + Quote(W("out.wav")) + " --state " + Quote(W("v2.state")));
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("not a state as this plug-in saves it")) << r.err;
    // The refusal must come before an output is left in place, so the caller cannot mistake a file
    // made with the default switch for the result.
    EXPECT_FALSE(std::filesystem::exists(W("out.wav")));
}

TEST_F(HostCli, ProcessLoadsStateFirst) {
    const std::vector<float> in = Noise(2 * 1000);
    WriteWav(W("in.wav"), in, 2, 44100);
    ASSERT_EQ(0, Run("state save " + Quote(W("off.state")) + " --status off").status);
    const Result r =
        Run("process " + Quote(W("in.wav")) + " " + Quote(W("out.wav")) + " --state " + Quote(W("off.state")));
    ASSERT_EQ(0, r.status) << r.err;
    // The switch is on by default, so an unchanged copy of the input shows that the saved "off"
    // reached the plug-in before the first block.
    EXPECT_TRUE(BitEqual(in, ReadWav(W("out.wav"))));
    // --status wins over the state it loaded
    const Result on = Run("process " + Quote(W("in.wav")) + " " + Quote(W("on.wav")) + " --state " +
                          Quote(W("off.state")) + " --status on");
    ASSERT_EQ(0, on.status) << on.err;
    EXPECT_FALSE(BitEqual(in, ReadWav(W("on.wav"))));
}

TEST_F(HostCli, InfoReportsNamesParametersAndState) {
    const Result r = Run("info");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("parameters  1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("0  ^b^aStatus = 1")) << r.out;
    // These are the eight bytes of the saved state: version 1 and value 1, the same that "state
    // save --status on" writes.
    EXPECT_NE(std::string::npos, r.out.find("01 00 00 00 01 00 00 00")) << r.out;
}

TEST_F(HostCli, DemoWritesBothFilesAndRemovesTheDc) {
    UseBuiltSignalLibrary();
    const Result r = Run("demo " + Quote(W("demo")));
    ASSERT_EQ(0, r.status) << r.err;
    int channels = 0;
    const std::vector<float> in = ReadWav(W("demo/demo-in.wav"), &channels);
    const std::vector<float> out = ReadWav(W("demo/demo-out.wav"));
    ASSERT_EQ(2, channels);
    ASSERT_EQ(in.size(), out.size());
    // Makes sure of more than three seconds of stereo. The measurement below takes the last
    // second, which must lie well after the filter's start, and the subtraction from in.size()
    // must not go below zero.
    ASSERT_GT(in.size(), 2u * 48000 * 3);
    double meanIn = 0, meanOut = 0;
    const size_t last = 2 * 48000;
    // last is one second of stereo, 96000 values. Steps of 2 visit the left channel, which gives
    // 48000 values, and the means below divide by that count.
    for (size_t i = in.size() - last; i < in.size(); i += 2) meanIn += in[i], meanOut += out[i];
    EXPECT_GT(std::fabs(meanIn / 48000), 0.2);
    EXPECT_LT(std::fabs(meanOut / 48000), 0.02);
    EXPECT_NE(std::string::npos, r.out.find("DC level")) << r.out;
}

TEST_F(HostCli, ProcessingTwiceGivesTheSameBytesEvenSecondsApart) {
    // A float file's peak chunk would carry the time of writing: runs a
    // second apart must still agree byte for byte, for every subtype.
    WriteWav(W("in.wav"), Noise(2 * 5000), 2, 48000);
    for (const char* subtype : {"float", "pcm16", "pcm24"}) {
        SCOPED_TRACE(subtype);
        const std::string s = std::string(" --subtype ") + subtype;
        ASSERT_EQ(0, Run("process " + Quote(W("in.wav")) + " " + Quote(W("a.wav")) + s).status);
        // Longer than one second, so a time of writing stored in whole seconds is sure to differ
        // between the two files.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        ASSERT_EQ(0, Run("process " + Quote(W("in.wav")) + " " + Quote(W("b.wav")) + s).status);
        const std::string a = Slurp(W("a.wav")), b = Slurp(W("b.wav"));
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "the two outputs differ";
    }
}

// The "dc" values of the JSON objects analyze prints, in order.
std::vector<double> DcValues(const std::string& json) {
    std::vector<double> v;
    // The searched text is 6 characters long, so at + 6 is where the number begins, and moving on
    // by 6 keeps the next search from finding the same place. strtod stops at the first character
    // that is not part of the number.
    for (size_t at = 0; (at = json.find("\"dc\": ", at)) != std::string::npos; at += 6)
        v.push_back(std::strtod(json.c_str() + at + 6, nullptr));
    return v;
}

TEST_F(HostCli, AnalyzeFindsTheOffsetsTheDemoMadeAndTheirRemoval) {
    UseBuiltSignalLibrary();
    // analyze reads the files that demo writes, so this run has to succeed first.
    ASSERT_EQ(0, Run("demo " + Quote(W("demo"))).status);
    const Result in = Run("analyze " + Quote(W("demo/demo-in.wav")) + " --json");
    ASSERT_EQ(0, in.status) << in.err;
    const std::vector<double> dcIn = DcValues(in.out);
    ASSERT_EQ(2u, dcIn.size()) << in.out;
    // Left: 0.30 with a drift of one whole period; right: -0.20 with a ramp
    // to +0.04, whose mean is +0.02.
    EXPECT_NEAR(0.30, dcIn[0], 1e-4);
    EXPECT_NEAR(-0.18, dcIn[1], 1e-4);
    // 192000 frames at 48000 Hz are the 4.000 s that the text form reports further down.
    EXPECT_NE(std::string::npos, in.out.find("\"sample_rate\": 48000, \"frames\": 192000")) << in.out;

    const Result out = Run("analyze " + Quote(W("demo/demo-out.wav")) + " --json");
    ASSERT_EQ(0, out.status) << out.err;
    const std::vector<double> dcOut = DcValues(out.out);
    ASSERT_EQ(2u, dcOut.size());
    for (double dc : dcOut) EXPECT_LT(std::fabs(dc), 0.02) << out.out;

    const Result text = Run("analyze " + Quote(W("demo/demo-in.wav")));
    EXPECT_NE(std::string::npos, text.out.find("2 channels at 48000 Hz, 192000 frames (4.000 s)")) << text.out;
    EXPECT_NE(std::string::npos, text.out.find("+0.300003")) << text.out;
}

TEST_F(HostCli, AnalyzeOfSilenceSaysMinusInfinityAndJsonNull) {
    WriteWav(W("silence.wav"), std::vector<float>(2 * 100, 0.0f), 2, 44100);
    const Result text = Run("analyze " + Quote(W("silence.wav")));
    ASSERT_EQ(0, text.status) << text.err;
    EXPECT_NE(std::string::npos, text.out.find("-inf")) << text.out;
    // The logarithm of a level of zero is minus infinity. JSON has no number for that, so the same
    // two levels appear as null there.
    const Result json = Run("analyze " + Quote(W("silence.wav")) + " --json");
    EXPECT_NE(std::string::npos, json.out.find("\"rms_dbfs\": null, \"peak_dbfs\": null")) << json.out;
}

TEST_F(HostCli, DemoPlotMatchesItsGoldenAtEachResolution) {
    UseBuiltSignalLibrary();
    for (int ppi : {96, 192}) {
        SCOPED_TRACE(ppi);
        const Result r = Run("demo " + Quote(W("demo")) + " --ppi " + std::to_string(ppi));
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.out.find("plot: " + W("demo") + "/plot.png")) << r.out;
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(velto::test::ReadGoldenPng(W("demo/plot.png"), &pixels, &w, &h));
        // The plot is 980 by 800 pixels at 96 PPI and 1960 by 1600 at 192. Multiplying before
        // dividing keeps the integer arithmetic exact. Both runs write to the same folder, so the
        // picture is read before the next run replaces it.
        EXPECT_EQ(980 * ppi / 96, w);
        EXPECT_EQ(800 * ppi / 96, h);
        EXPECT_EQ("", velto::test::MatchGolden("host-demo-plot-" + std::to_string(ppi), pixels, w, h));
    }
}

TEST_F(HostCli, DiffReportsLargestDifferenceAndThreshold) {
    std::vector<float> a = Noise(2 * 1000), b = a;
    WriteWav(W("a.wav"), a, 2, 44100);
    WriteWav(W("same.wav"), b, 2, 44100);
    // Index 1201 is frame 600, channel 1, which the report must name. A difference of 0.001 is
    // about -60 dB, so it lies below the threshold of -40 and above the one of -80 used further
    // down.
    b[2 * 600 + 1] += 0.001f;
    WriteWav(W("b.wav"), b, 2, 44100);
    WriteWav(W("mono.wav"), Noise(1000), 1, 44100);
    EXPECT_EQ(0, Run("diff " + Quote(W("a.wav")) + " " + Quote(W("same.wav"))).status);
    const Result r = Run("diff " + Quote(W("a.wav")) + " " + Quote(W("b.wav")));
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.out.find("at frame 600 channel 1")) << r.out;
    EXPECT_EQ(0, Run("diff " + Quote(W("a.wav")) + " " + Quote(W("b.wav")) + " --threshold -40").status);
    EXPECT_EQ(1, Run("diff " + Quote(W("a.wav")) + " " + Quote(W("b.wav")) + " --threshold -80").status);
    // Files that cannot be compared, because the channels do not match or one is missing, give
    // status 2. Status 1 is kept for files that were compared and differ.
    EXPECT_EQ(2, Run("diff " + Quote(W("a.wav")) + " " + Quote(W("mono.wav"))).status);
    EXPECT_EQ(2, Run("diff " + Quote(W("a.wav")) + " " + Quote(W("missing.wav"))).status);
}

TEST_F(HostCli, DiffTakesNaNAsEqualCountsNaNMismatchesAndTakesTheRmsOverEverySample) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> a(2 * 1000, 0.25f);
    // These are the two channels of frame 5. NaN is unequal to itself and infinity minus infinity
    // is NaN, so a plain subtraction would report a file as different from itself or spoil the
    // sums for the samples after it.
    a[10] = nan, a[11] = inf;
    std::vector<float> b = a;
    b[1500] = 0.75f; // after the NaN: the peak and the RMS must see it
    std::vector<float> c = a;
    // Index 20 is frame 10, channel 0. NaN stands in one file and 0.25 in the other, so this is
    // counted as a mismatch of its own and must not turn up as an infinite level.
    c[20] = nan;
    WriteWav(W("a.wav"), a, 2, 44100);
    WriteWav(W("b.wav"), b, 2, 44100);
    WriteWav(W("c.wav"), c, 2, 44100);
    const Result self = Run("diff " + Quote(W("a.wav")) + " " + Quote(W("a.wav")));
    EXPECT_EQ(0, self.status) << self.out;
    EXPECT_NE(std::string::npos, self.out.find("identical: 1000 frames")) << self.out;
    const Result later = Run("diff " + Quote(W("a.wav")) + " " + Quote(W("b.wav")));
    EXPECT_EQ(1, later.status);
    EXPECT_NE(std::string::npos, later.out.find("largest difference 0.5 ")) << later.out;
    EXPECT_NE(std::string::npos, later.out.find("at frame 750 channel 0")) << later.out;
    // One difference of 0.5 among 2000 samples: 20 log10(0.5 / sqrt(2000)).
    EXPECT_NE(std::string::npos, later.out.find("rms of the difference -39.03 dB")) << later.out;
    EXPECT_EQ(std::string::npos, later.out.find("NaN")) << later.out;
    const Result nanOnly = Run("diff " + Quote(W("a.wav")) + " " + Quote(W("c.wav")));
    EXPECT_EQ(1, nanOnly.status);
    EXPECT_NE(std::string::npos, nanOnly.out.find("NaN in one file only: 1 samples, the first at frame 10 channel 0"))
        << nanOnly.out;
    EXPECT_EQ(std::string::npos, nanOnly.out.find("inf")) << nanOnly.out;
}

TEST_F(HostCli, StateLoadOfAVersionZeroStateIsTakenAsThePlugInTakesIt) {
    // A version below 1 is taken too, and the value is kept as it is: 7 must come back as 7 and
    // not be reduced to 1. The fifth byte is the low byte of the value, which the loop turns into
    // the expected text.
    const std::pair<const char*, std::string> cases[] = {
        {"v0-off", std::string({0, 0, 0, 0, 0, 0, 0, 0})},
        {"v0-seven", std::string({0, 0, 0, 0, 7, 0, 0, 0})},
        {"v1-on", std::string({1, 0, 0, 0, 1, 0, 0, 0})},
    };
    for (const auto& [name, bytes] : cases) {
        std::ofstream(W(name), std::ios::binary) << bytes;
        const Result r = Run("state load " + Quote(W(name)));
        EXPECT_EQ(0, r.status) << name << ": " << r.out << r.err;
        EXPECT_EQ(0u, r.out.rfind("loaded ", 0)) << name << ": " << r.out;
        EXPECT_NE(std::string::npos, r.out.find("= " + std::to_string(int(bytes[4])) + " (")) << name << ": " << r.out;
        EXPECT_EQ("", r.err) << name;
    }
    WriteWav(W("in.wav"), Noise(2 * 500), 2, 44100);
    // Loading is not enough: the version 0 state must also act on the audio, so with its value 0
    // the output equals the input.
    const Result p =
        Run("process " + Quote(W("in.wav")) + " " + Quote(W("out.wav")) + " --state " + Quote(W("v0-off")));
    EXPECT_EQ(0, p.status) << p.err;
    EXPECT_TRUE(BitEqual(ReadWav(W("in.wav")), ReadWav(W("out.wav"))));
}

TEST_F(HostCli, AnInterruptedProcessRemovesItsPartialOutput) {
    // The input is a pipe that delivers a little audio and then waits, so
    // the run is surely under way, its partial output made, when the
    // signal comes. The signal waits a moment after the partial file
    // shows: on a loaded machine the file may show a few instructions
    // before its removal is armed.
    WriteWav(W("head.wav"), Noise(2 * 20000), 2, 44100);
    for (const char* sig : {"INT", "TERM", "HUP"}) {
        const std::string run = W(std::string("run-") + sig);
        // A folder for each signal, so that whatever is left in it comes from that one run.
        fs::create_directories(run);
        // One background job writes the head and then becomes sleep, which keeps the pipe open so
        // the host sees no end of input. The other looks for a partial file up to 1000 times,
        // about 20 seconds, then sends the signal and ends the writer. ls -A is needed because the
        // partial name begins with a dot. $$ is the shell's process number even in a background
        // job, and exec gives that process to velto-host, so the signal reaches the host itself.
        const std::string script = "mkfifo " + Quote(run + "/in.wav") + "; (cat " + Quote(W("head.wav")) +
                                   "; exec sleep 20) > " + Quote(run + "/in.wav") + " & w=$!; (i=0; until ls -A " +
                                   Quote(run) + " | grep -q partial || " +
                                   "[ $i -ge 1000 ]; do sleep 0.02; i=$((i+1)); done; sleep 0.3; kill -" + sig +
                                   " $$; kill $w) & exec " + Quote(VELTO_HOST) + " process " + Quote(run + "/in.wav") +
                                   " " + Quote(run + "/out.wav") + " --plugin " + Quote(VELTO_PLUGIN_PATH);
        const char* argv[] = {"-c", script.c_str(), nullptr};
        const std::string out = dir_.Path() + "/stdout", err = dir_.Path() + "/stderr";
        OsSpawnParams p{"/bin/sh", argv, out.c_str(), err.c_str(), 60000, 0};
        OsProcessResult r{};
        OsSpawnAndWait(&p, &r);
        // After removing its file the host must still end by the signal, not with an exit code, so
        // that whoever started it can see the interruption.
        EXPECT_EQ(OS_PROCESS_SIGNALED, r.outcome) << sig << ": " << Slurp(err);
        EXPECT_EQ(std::string("SIG") + sig, r.signalName);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(run)) left.push_back(e.path().filename().string());
        // The pipe made by the script is the one name allowed to remain; neither out.wav nor a
        // hidden partial file may be there.
        EXPECT_EQ(std::vector<std::string>{"in.wav"}, left) << sig;
    }
}

TEST_F(HostCli, HelpSaysWhereACrashMayLeaveAPartialOutput) {
    // Called without Run, so no --plugin is given: the general help has to work without one.
    const Result r = RunHost("--help", dir_.Path());
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find(".OUT.partial-XXXXXX beside OUT")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("after a crash")) << r.out;
}

TEST_F(HostCli, AHeaderOnlyWavSaysItHeldNoAudio) {
    // No samples give a valid header with 0 frames. Such an input is a success with an output of
    // its own, and the message tells the user why it is empty.
    WriteWav(W("empty.wav"), {}, 2, 44100);
    const Result r = Run("process " + Quote(W("empty.wav")) + " " + Quote(W("out.wav")));
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("processed 0 frames into " + W("out.wav") + " (the input holds no audio)"))
        << r.out;
    EXPECT_TRUE(fs::exists(W("out.wav")));
}

TEST_F(HostCli, MissingSignalEntryIsReportedNotCrashed) {
    // copy_file throws if the target exists, so the fake that SetUp placed has to go first. Its
    // replacement is a loadable library, and the error must name the entry ippsCopy_64s.
    fs::remove(libs_ + "/dsp_ippv2.so");
    fs::copy_file(std::string(VELTO_FAKES_DIR) + "/fake_signal_no_copy64s.so", libs_ + "/dsp_ippv2.so");
    const Result r = Run("info");
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("ippsCopy_64s")) << r.err;
}

TEST_F(HostCli, ACutEmptyOrJunkSignalLibraryIsRefusedInOneLineNamingIt) {
    const std::string bin = fs::path(VELTO_PLUGIN_PATH).parent_path().string();
    // Taken from the real library, so the first case begins like a proper library and merely stops
    // after 4096 bytes. A look at its first bytes alone would not tell it from a whole one.
    const std::string whole = Slurp(bin + "/dsp_ippv2.so");
    const std::pair<const char*, std::string> cases[] = {
        {"first 4 KB", whole.substr(0, 4096)},
        {"empty", ""},
        {"junk", "not a library\n"},
    };
    for (const auto& [name, bytes] : cases) {
        // Overwrites the copy in the folder that the registry names, so the damaged file is the
        // one found there. The three kinds of damage must lead to the same message.
        std::ofstream(libs_ + "/dsp_ippv2.so", std::ios::binary | std::ios::trunc) << bytes;
        const Result r = Run("info");
        EXPECT_EQ(2, r.status) << name;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << name << ": " << r.err;
        EXPECT_NE(std::string::npos,
                  r.err.find("signal library " + libs_ + "/dsp_ippv2.so not loadable: not a complete shared library"))
            << name << ": " << r.err;
    }
}

TEST_F(HostCli, AMissingSignalLibraryIsSaidFirstWithTheFoldersSearched) {
    // An installation of its own, so the program's folder holds no library.
    const std::string bin = fs::path(VELTO_PLUGIN_PATH).parent_path().string(), inst = dir_.Path() + "/inst";
    fs::create_directories(inst);
    for (const char* file : {"velto-host", "VeltoPlug.so", "libvelto-os.so", "DeridEzovUruza.so"})
        fs::copy_file(bin + "/" + file, inst + "/" + file);
    fs::remove(libs_ + "/dsp_ippv2.so");
    const std::string out = dir_.Path() + "/stdout", err = dir_.Path() + "/stderr", host = inst + "/velto-host";
    // No --plugin is given, so the command line does not lead back to the build folder, where the
    // library is present.
    const char* argv[] = {"info", nullptr};
    OsSpawnParams p{host.c_str(), argv, out.c_str(), err.c_str(), 600000, 0};
    OsProcessResult r{};
    OsSpawnAndWait(&p, &r);
    const std::string text = Slurp(err);
    EXPECT_EQ(2, r.exitCode) << text;
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
    // The order of the folders is part of the check: first the one from the registry, then the
    // program's own.
    const size_t said =
        text.find("signal library dsp_ippv2.so not found (folders searched: " + libs_ + "/, " + inst + "/)");
    EXPECT_NE(std::string::npos, said) << text;
    // The missing library is the cause and a missing entry its result, so the cause must stand
    // first in the line. If the second phrase is absent, find returns npos, the largest value, and
    // the comparison holds too.
    EXPECT_LT(said, text.find("entry missing")) << text;
}

TEST_F(HostCli, ADeviceOrFifoAsTheSettingsFileIsNamedOnceAndNotRead) {
    const std::string fifo = dir_.Path() + "/fifo.reg";
    const char* mk[] = {fifo.c_str(), nullptr};
    OsSpawnParams p{"/usr/bin/mkfifo", mk, nullptr, nullptr, 10000, 0};
    OsProcessResult made{};
    OsSpawnAndWait(&p, &made);
    ASSERT_EQ(0, made.exitCode);
    // /dev/zero supplies bytes without end, and opening the pipe for reading would wait for a
    // writer that does not exist. The host has to look at the kind of file before it opens or
    // reads it.
    for (const std::string& settings : {std::string("/dev/zero"), fifo}) {
        ::setenv("VELTO_REGISTRY_USER", settings.c_str(), 1);
        const std::string out = dir_.Path() + "/stdout", err = dir_.Path() + "/stderr";
        const std::string plugin = VELTO_PLUGIN_PATH;
        const char* argv[] = {"info", "--plugin", plugin.c_str(), nullptr};
        // A read of either would never end (or end at gigabytes).
        OsSpawnParams run{VELTO_HOST, argv, out.c_str(), err.c_str(), 60000, 0};
        OsProcessResult r{};
        OsSpawnAndWait(&run, &r);
        const std::string text = Slurp(err);
        // Checked before the exit code, which means something only if the host ended by itself and
        // did not hang on the settings file.
        ASSERT_EQ(OS_PROCESS_EXITED, r.outcome) << settings;
        EXPECT_EQ(0, r.exitCode) << settings << ": " << text; // the library beside the program serves
        EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
        EXPECT_NE(std::string::npos, text.find("registry file " + settings + ": not a regular file")) << text;
    }
}

TEST_F(HostCli, APlugInPathThatIsNotALoadableLibraryGivesOneLine) {
    std::ofstream(W("junk.so")) << "not a library";
    std::ofstream(W("cut.so"), std::ios::binary) << Slurp(VELTO_PLUGIN_PATH).substr(0, 4096);
    // A text file, the first 4096 bytes of the real plug-in and a folder count as incomplete
    // libraries, while a missing path has its own reason. RunHost is used directly because Run
    // would add the good plug-in.
    const std::pair<std::string, const char*> cases[] = {
        {W("junk.so"), "not a complete shared library"},
        {W("cut.so"), "not a complete shared library"},
        {W("missing.so"), "no such file"},
        {work_, "not a complete shared library"},
    };
    for (const auto& [path, why] : cases) {
        const Result r = RunHost("info --plugin " + Quote(path), dir_.Path());
        EXPECT_EQ(2, r.status) << path;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << path << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find("velto-host: cannot load the plug-in " + path + ": " + why)) << r.err;
    }
}

} // namespace

namespace {

// Returns the first line that begins with the name of the check and a blank. The blank keeps a
// short name from matching a longer one that starts the same way, such as editor-snapshot for
// "editor". If there is no such line the returned text says so, and the failed expectation prints
// it.
std::string Line(const std::string& out, const std::string& check) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(check + " ", 0) == 0) return line;
    return "<no line for " + check + ">";
}

// Adds runs of the validate command to the HostCli fixture, whose SetUp still provides the
// folders, the registry and the fake signal library.
class Validate : public HostCli {
protected:
    Result RunOn(const std::string& plugin, const std::string& args) {
        return RunHost("validate " + args + " --plugin " + Quote(plugin), dir_.Path());
    }
    // The test plug-in is built once for each fault into a library named after it; "none" is the
    // sound build.
    static std::string Broken(const char* fault) { return std::string(VELTO_BROKEN_DIR) + "/broken_" + fault + ".so"; }
};

TEST_F(Validate, OurPluginPassesLevelTen) {
    // The real companions beside the plug-in: the editor checks draw.
    std::ofstream(dir_.Path() + "/empty.reg") << "Windows Registry Editor Version 5.00\n";
    ::setenv("VELTO_REGISTRY_USER", (dir_.Path() + "/empty.reg").c_str(), 1);
    const Result r = RunOn(VELTO_PLUGIN_PATH, "--level 10");
    EXPECT_EQ(0, r.status) << r.out << r.err;
    // The number of checks is part of the expectation, so a check added at or below level 10 has
    // to be counted here.
    EXPECT_NE(std::string::npos, r.out.find("18 passed, 0 failed")) << r.out;
}

TEST_F(Validate, SoundSmallPluginPassesSoTheFaultsBelowAreTheirOwn) {
    // The sound build runs the same code as the faulty ones apart from the fault itself, so its
    // pass at level 10 shows that a failure below comes from the fault.
    const Result r = RunOn(Broken("none"), "--level 10");
    EXPECT_EQ(0, r.status) << r.out << r.err;
}

TEST_F(Validate, EachBrokenPluginFailsTheCheckThatNamesItsFault) {
    struct Case {
        const char* fault;
        const char* check;
        // 707406378 is 0x2A2A2A2A, which the test plug-in puts in its value before reading. With
        // state_overread it ignores the failed read of a short state and stores that number. With
        // discard_order a hint goes through the instance created last, so it carries the tag of an
        // instance that may already be discarded.
        const char* words;
    } cases[] = {
        {"crash_block1", "audio", "CRASHED: SIGSEGV during ProcessBlock (1 frames"},
        {"nan", "audio", "FAILED: output is NaN"},
        {"alloc", "realtime", "FAILED: ProcessBlock allocated"},
        {"lock", "realtime", "FAILED: ProcessBlock took a lock"},
        {"state_overread", "state", "changed the value to 707406378"},
        {"discard_order", "instances", "FAILED: PostHintText for discarded instance"},
    };
    for (const auto& c : cases) {
        const Result r = RunOn(Broken(c.fault), "--level 10 --seed 11");
        EXPECT_EQ(1, r.status) << c.fault << "\n" << r.out;
        const std::string line = Line(r.out, c.check);
        EXPECT_NE(std::string::npos, line.find(c.words)) << c.fault << ": " << line;
        // The line of a failed check must give the seed, so that the same calls can be made again
        // with --seed.
        EXPECT_NE(std::string::npos, line.find("(seed 11)")) << line;
        EXPECT_NE(std::string::npos, r.out.find(" failed")) << r.out;
    }
}

TEST_F(Validate, StallIsReportedAsTimeOutAndTheNextCheckRuns) {
    // This build sleeps forever in a block of 2 frames, so the audio check can end only by the
    // limit of 2 seconds. The parameters check comes after it and must still pass, which shows
    // that a stuck check does not end the run.
    const Result r = RunOn(Broken("hang"), "--timeout 2 --only audio --only parameters");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, Line(r.out, "audio").find("FAILED: timed out after 2 s during ProcessBlock (2 frames"))
        << r.out;
    EXPECT_NE(std::string::npos, Line(r.out, "parameters").find("PASSED")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("1 passed, 1 failed")) << r.out;
}

TEST_F(Validate, SameSeedGivesSameCalls) {
    // The JSON output lists the calls made to the plug-in, so equal text for equal seeds means
    // that the same calls were made in the same order.
    const Result a = RunOn(VELTO_PLUGIN_PATH, "--json --seed 5 --only audio --only state");
    const Result b = RunOn(VELTO_PLUGIN_PATH, "--json --seed 5 --only audio --only state");
    const Result c = RunOn(VELTO_PLUGIN_PATH, "--json --seed 6 --only audio --only state");
    ASSERT_EQ(0, a.status) << a.out << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out); // random block sizes differ
    EXPECT_NE(std::string::npos, a.out.find("\"calls\":[\"CreatePlugInstance")) << a.out.substr(0, 400);
}

TEST_F(Validate, SelectionAndBadOptions) {
    const Result only = RunOn(VELTO_PLUGIN_PATH, "--only descriptor");
    EXPECT_EQ(0, only.status);
    EXPECT_NE(std::string::npos, only.out.find("1 passed, 0 failed")) << only.out;
    // Looks for the name anywhere in the output: a skipped check must not be listed at all, not
    // even as skipped.
    const Result skip = RunOn(VELTO_PLUGIN_PATH, "--level 1 --skip descriptor");
    EXPECT_EQ(std::string::npos, skip.out.find("descriptor")) << skip.out;
    EXPECT_NE(std::string::npos, skip.out.find("2 passed, 0 failed")) << skip.out;
    // Levels 0 and 11 are the values just outside the accepted range. A wrong option gives status
    // 2, which keeps it apart from the 1 of a plug-in that failed a check.
    for (const char* bad : {"--level 0", "--level 11", "--seed x", "--repeat 0", "--only nosuchcheck", "extra"})
        EXPECT_EQ(2, RunOn(VELTO_PLUGIN_PATH, bad).status) << bad;
    const Result repeat = RunOn(VELTO_PLUGIN_PATH, "--only open-cold --repeat 3");
    EXPECT_NE(std::string::npos, repeat.out.find("open-cold [3/3]")) << repeat.out;
}

} // namespace
