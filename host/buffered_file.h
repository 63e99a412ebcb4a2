// libsndfile's virtual I/O over a C stream with a large buffer of its own,
// so that reading and writing a file take a few large system calls (one per
// megabyte) instead of one per block libsndfile converts.
//
// Threads: one file is used by one thread at a time.
#pragma once

#include <sndfile.h>

#include <cstdio>
#include <memory>
#include <string>

class BufferedFile {
public:
    static constexpr size_t kBufferBytes = size_t(1) << 20, kMinBufferBytes = size_t(1) << 16;

    // Opens path with mode ("rb", or "r+b" for a file to be written in
    // place); ok() tells whether it opened (errno says why not). A file of
    // about expectedBytes (0: unknown) that is short gets a smaller buffer:
    // each new page of a buffer costs a page fault, a second system call
    // for a short file costs less.
    BufferedFile(const std::string& path, const char* mode, long long expectedBytes = 0);
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    bool ok() const { return file_ != nullptr; }
    // The callbacks for sf_open_virtual; user data is this object.
    static SF_VIRTUAL_IO* Io();
    // Flushes and closes; false when the last bytes could not be written.
    bool Close();

private:
    static sf_count_t Length(void* self);
    static sf_count_t Seek(sf_count_t offset, int whence, void* self);
    static sf_count_t Read(void* data, sf_count_t bytes, void* self);
    static sf_count_t Write(const void* data, sf_count_t bytes, void* self);
    static sf_count_t Tell(void* self);

    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // uninitialised: a short file touches little of it
};
