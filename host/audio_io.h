// Audio files through libsndfile: reading any format it reads, writing the
// format an output file's extension names, always through a temporary file
// in the output's folder that is renamed into place only when complete.
#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

#include "buffered_file.h"

// What --subtype asks for; Default keeps the input's sample format where the
// output's format stores it (as audio tools do: a 16-bit file stays 16-bit),
// else 32-bit float where the format allows it, else the best integer width
// it takes.
enum class Subtype { Default, Pcm16, Pcm24, Float };
// Throws HostError for an unknown name.
Subtype ParseSubtype(const std::string& name);

class AudioReader {
public:
    // Throws HostError when path cannot be read or has more than 2 channels.
    explicit AudioReader(const std::string& path);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    int Channels() const { return info_.channels; }
    int SampleRate() const { return info_.samplerate; }
    long long Frames() const { return info_.frames; }
    // The libsndfile subformat of the samples (SF_FORMAT_PCM_16, ...).
    int Subformat() const { return info_.format & SF_FORMAT_SUBMASK; }
    // Reads up to frames frames as interleaved floats of Channels() each;
    // returns the frames read (0 at the end).
    long long Read(float* data, long long frames);

private:
    std::unique_ptr<BufferedFile> stream_;
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

class AudioWriter {
public:
    // Checks the format before anything is created; throws HostError for
    // an unknown extension or a subtype the format cannot store. inputSubformat
    // is what Default keeps (0: none); expectedFrames sizes the write buffer
    // (0: unknown).
    AudioWriter(const std::string& path, int channels, int sampleRate, Subtype subtype, int inputSubformat = 0,
                long long expectedFrames = 0);
    // An uncommitted writer removes its temporary file.
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void Write(const float* data, long long frames);
    // Closes the file and renames it to path.
    void Commit();
    // The hidden file being written until Commit (empty after it).
    const std::string& TempPath() const { return temp_; }

private:
    std::string path_, temp_;
    std::unique_ptr<BufferedFile> stream_;
    SNDFILE* file_ = nullptr;
};

// The libsndfile major format for a file name's extension, or 0.
int MajorFormatForPath(const std::string& path);

// Reads a whole file as interleaved floats.
std::vector<float> ReadAll(const std::string& path, int* channels, int* sampleRate);

// Writes bytes to path through a temporary file and a rename.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// Reads a whole file; throws HostError when it cannot.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
