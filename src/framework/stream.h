// Byte streams: the abstract stream, memory streams and file streams.
//
// Threads: a stream is used by one thread at a time. Reads and writes may
// allocate (memory streams grow); file streams block on the file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/object.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // Reads up to Count bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    // Bytes left between the position and the end.
    int64_t Remaining() { return Size() - Position(); }
    // Exactly Count bytes or EReadError "Stream read error".
    void ReadBuffer(void* Buffer, int64_t Count);
    // Exactly Count bytes or EWriteError "Stream write error".
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source (all of it from the start when 0).
    int64_t CopyFrom(TStream& Source, int64_t Count);
};

// A stream over memory it does not own (read and overwrite only).
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return size_; }
    const void* Memory() const { return memory_; }

protected:
    void SetPointer(void* Memory, int64_t Size);
    uint8_t* memory_ = nullptr;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// A growable stream in owned memory.
class TMemoryStream : public TCustomMemoryStream {
public:
    int64_t Write(const void* Buffer, int64_t Count) override;
    void SetSize(int64_t NewSize);
    void Clear() { SetSize(0); }
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const std::u16string& FileName);
    void SaveToFile(const std::u16string& FileName);
    std::vector<uint8_t>& Bytes() { return data_; }

private:
    std::vector<uint8_t> data_;
};

enum : uint32_t { fmOpenRead = 0, fmOpenWrite = 1, fmOpenReadWrite = 2, fmCreate = 0xFF00 };

class TFileStream : public TStream {
public:
    // EFOpenError / EFCreateError when the file cannot be opened.
    TFileStream(const std::u16string& FileName, uint32_t Mode);
    ~TFileStream() override;
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

private:
    std::FILE* file_ = nullptr;
};
