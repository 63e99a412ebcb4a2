#include "audio_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <random>

#include "host_error.h"
#include "interrupt_cleanup.h"
#include "platform/library.h"

namespace {

std::string Lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The last folder delimiter of a path, as the platform counts them.
size_t LastSlash(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (OsIsPathDelimiter(char16_t(static_cast<unsigned char>(path[i - 1])))) return i - 1;
    return std::string::npos;
}

std::string Extension(const std::string& path) {
    const auto slash = LastSlash(path);
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot + 1));
}

std::string Folder(const std::string& path) {
    const auto slash = LastSlash(path);
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = LastSlash(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A unique empty file beside path; its name starts with a dot so that no
// one takes it for the finished output. It is made exclusively (a name that
// exists, a link even, is never opened) with the usual file mode.
std::string MakeTemp(const std::string& path) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 pick((uint64_t(seed()) << 32) ^ seed());
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = Folder(path) + "/." + BaseName(path) + ".partial-";
        for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
        // "x" opens exclusively where the C library knows it (glibc); the
        // look first covers a C library that ignores it (msvcrt).
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) continue;
        errno = 0;
        if (FILE* f = std::fopen(name.c_str(), "wbx")) {
            std::fclose(f);
            return name;
        }
        error = errno;
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) break; // not a clash: a real failure
    }
    throw HostError("cannot write in the folder of " + path + ": " + std::strerror(error ? error : EEXIST));
}

// Renames from over to; the C library's rename refuses an existing target
// on Windows, the file system library's replaces it on both systems.
bool ReplaceFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) errno = ec.value();
    return !ec;
}

bool Usable(int format, int channels, int rate) {
    SF_INFO probe{};
    probe.format = format;
    probe.channels = channels;
    probe.samplerate = rate;
    return sf_format_check(&probe) != 0;
}

} // namespace

Subtype ParseSubtype(const std::string& name) {
    if (name == "pcm16") return Subtype::Pcm16;
    if (name == "pcm24") return Subtype::Pcm24;
    if (name == "float") return Subtype::Float;
    throw HostError("unknown --subtype '" + name + "' (pcm16, pcm24 or float)");
}

int MajorFormatForPath(const std::string& path) {
    const std::string ext = Extension(path);
    if (ext.empty()) return 0;
    // libsndfile's own table of major formats and their extensions, plus
    // the usual spellings it does not list.
    if (ext == "aiff" || ext == "aif") return SF_FORMAT_AIFF;
    if (ext == "ogg" || ext == "oga") return SF_FORMAT_OGG;
    if (ext == "wave") return SF_FORMAT_WAV;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        info.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 || !info.extension) continue;
        if (Lower(info.extension) == ext) return info.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

AudioReader::AudioReader(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw HostError("cannot read " + path + ": " + std::strerror(EISDIR));
    if (std::filesystem::is_regular_file(path, ec)) {
        stream_ = std::make_unique<BufferedFile>(path, "rb", (long long)std::filesystem::file_size(path, ec));
        if (!stream_->ok()) throw HostError("cannot read " + path + ": " + std::strerror(errno));
        file_ = sf_open_virtual(BufferedFile::Io(), SFM_READ, &info_, stream_.get());
    } else {
        // A pipe or a device cannot seek, which the buffered stream needs:
        // libsndfile reads it on its own, as far as the format allows.
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
    }
    if (!file_) throw HostError("cannot read " + path + ": " + sf_strerror(nullptr));
    if (info_.channels < 1 || info_.channels > 2) {
        const int channels = info_.channels;
        sf_close(file_);
        file_ = nullptr;
        throw HostError(path + " has " + std::to_string(channels) + " channels; mono or stereo only");
    }
    if (info_.samplerate <= 0) {
        sf_close(file_);
        file_ = nullptr;
        throw HostError(path + " has no valid sample rate");
    }
}

AudioReader::~AudioReader() {
    if (file_) sf_close(file_);
}

long long AudioReader::Read(float* data, long long frames) { return sf_readf_float(file_, data, frames); }

AudioWriter::AudioWriter(const std::string& path, int channels, int sampleRate, Subtype subtype, int inputSubformat,
                         long long expectedFrames)
    : path_(path) {
    const int major = MajorFormatForPath(path);
    if (!major) throw HostError("unknown output extension of " + path);
    int format = 0;
    // Plain sample formats are kept; a compressed or companded input is
    // written as the output format's default instead.
    const bool plain = inputSubformat == SF_FORMAT_PCM_16 || inputSubformat == SF_FORMAT_PCM_24 ||
                       inputSubformat == SF_FORMAT_PCM_32 || inputSubformat == SF_FORMAT_PCM_S8 ||
                       inputSubformat == SF_FORMAT_PCM_U8 || inputSubformat == SF_FORMAT_FLOAT ||
                       inputSubformat == SF_FORMAT_DOUBLE;
    if (subtype == Subtype::Default && plain && Usable(major | inputSubformat, channels, sampleRate))
        format = major | inputSubformat;
    const int wanted[] = {subtype == Subtype::Pcm16   ? SF_FORMAT_PCM_16
                          : subtype == Subtype::Pcm24 ? SF_FORMAT_PCM_24
                                                      : SF_FORMAT_FLOAT};
    if (format) {
    } else if (Usable(major | wanted[0], channels, sampleRate)) {
        format = major | wanted[0];
    } else if (subtype == Subtype::Default) {
        for (int s :
             {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_VORBIS, SF_FORMAT_OPUS, SF_FORMAT_PCM_S8, SF_FORMAT_ULAW})
            if (Usable(major | s, channels, sampleRate)) {
                format = major | s;
                break;
            }
    }
    if (!format)
        throw HostError("the format of " + path + " cannot store this audio" +
                        (subtype == Subtype::Default ? std::string() : " with the requested --subtype"));
    temp_ = MakeTemp(path);
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    stream_ = std::make_unique<BufferedFile>(temp_, "r+b", expectedFrames * channels * 4); // float at most
    if (stream_->ok()) file_ = sf_open_virtual(BufferedFile::Io(), SFM_WRITE, &info, stream_.get());
    if (!file_) {
        const std::string why = stream_->ok() ? sf_strerror(nullptr) : std::strerror(errno);
        stream_.reset();
        std::remove(temp_.c_str());
        throw HostError("cannot write " + path + ": " + why);
    }
    // Integer formats clip instead of wrapping around.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The peak chunk carries the time of writing: without it the same
    // input gives the same bytes on every run and every system.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
    if (file_) sf_close(file_);
    stream_.reset();
    if (!temp_.empty()) std::remove(temp_.c_str());
}

void AudioWriter::Write(const float* data, long long frames) {
    if (sf_writef_float(file_, data, frames) != frames)
        throw HostError("cannot write " + path_ + ": " + sf_strerror(file_));
}

void AudioWriter::Commit() {
    const int closed = sf_close(file_);
    file_ = nullptr;
    const bool flushed = stream_->Close();
    if (closed != 0 || !flushed)
        throw HostError("cannot finish " + path_ + (flushed ? "" : ": the last bytes were not written"));
    if (!ReplaceFile(temp_, path_))
        throw HostError("cannot rename the output into " + path_ + ": " + std::strerror(errno));
    temp_.clear();
}

std::vector<float> ReadAll(const std::string& path, int* channels, int* sampleRate) {
    AudioReader reader(path);
    std::vector<float> all;
    std::vector<float> block(size_t(4096) * size_t(reader.Channels()));
    for (long long n; (n = reader.Read(block.data(), 4096)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + n * reader.Channels());
    if (channels) *channels = reader.Channels();
    if (sampleRate) *sampleRate = reader.SampleRate();
    return all;
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = MakeTemp(path);
    const InterruptCleanup partial(temp);
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok || !ReplaceFile(temp, path)) {
        std::remove(temp.c_str());
        throw HostError("cannot write " + path);
    }
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw HostError("cannot read " + path + ": not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
