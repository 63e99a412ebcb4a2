#include "buffered_file.h"

#include <algorithm>
#include <cerrno>

namespace {

#if defined(_WIN32)
int SeekTo(FILE* f, sf_count_t offset, int whence) { return _fseeki64(f, offset, whence); }
sf_count_t Position(FILE* f) { return _ftelli64(f); }
#else
int SeekTo(FILE* f, sf_count_t offset, int whence) { return fseeko(f, off_t(offset), whence); }
sf_count_t Position(FILE* f) { return sf_count_t(ftello(f)); }
#endif

} // namespace

BufferedFile::BufferedFile(const std::string& path, const char* mode, long long expectedBytes) {
    file_ = std::fopen(path.c_str(), mode);
    if (!file_) return;
    // A quarter of the file, within the two bounds.
    size_t bytes = kBufferBytes;
    if (expectedBytes > 0)
        bytes = std::clamp(size_t(std::min<long long>(expectedBytes / 4, kBufferBytes)), kMinBufferBytes, kBufferBytes);
    buffer_.reset(new char[bytes]);
    std::setvbuf(file_, buffer_.get(), _IOFBF, bytes);
}

BufferedFile::~BufferedFile() { Close(); }

bool BufferedFile::Close() {
    if (!file_) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

SF_VIRTUAL_IO* BufferedFile::Io() {
    static SF_VIRTUAL_IO io = {&Length, &Seek, &Read, &Write, &Tell};
    return &io;
}

sf_count_t BufferedFile::Length(void* self) {
    FILE* f = static_cast<BufferedFile*>(self)->file_;
    const sf_count_t here = Position(f);
    if (here < 0 || SeekTo(f, 0, SEEK_END) != 0) return -1;
    const sf_count_t end = Position(f);
    SeekTo(f, here, SEEK_SET);
    return end;
}

sf_count_t BufferedFile::Seek(sf_count_t offset, int whence, void* self) {
    FILE* f = static_cast<BufferedFile*>(self)->file_;
    if (SeekTo(f, offset, whence) != 0) return -1;
    return Position(f);
}

sf_count_t BufferedFile::Read(void* data, sf_count_t bytes, void* self) {
    return sf_count_t(std::fread(data, 1, size_t(bytes), static_cast<BufferedFile*>(self)->file_));
}

sf_count_t BufferedFile::Write(const void* data, sf_count_t bytes, void* self) {
    return sf_count_t(std::fwrite(data, 1, size_t(bytes), static_cast<BufferedFile*>(self)->file_));
}

sf_count_t BufferedFile::Tell(void* self) { return Position(static_cast<BufferedFile*>(self)->file_); }
