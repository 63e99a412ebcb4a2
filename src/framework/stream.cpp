#include "framework/stream.h"

#include <algorithm>
#include <cstring>

#include "framework/exceptions.h"
#include "platform/utf.h"

int64_t TStream::Size() {
    int64_t here = Seek(0, TSeekOrigin::soCurrent);
    int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(Count, 1 << 16)));
    int64_t done = 0;
    while (done < Count) {
        int64_t n = std::min<int64_t>(Count - done, int64_t(buffer.size()));
        Source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        done += n;
    }
    return done;
}

void TCustomMemoryStream::SetPointer(void* Memory, int64_t Size) {
    memory_ = static_cast<uint8_t*>(Memory);
    size_ = Size;
}

int64_t TCustomMemoryStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0 || position_ >= size_) return 0;
    int64_t n = std::min(Count, size_ - position_);
    std::memcpy(Buffer, memory_ + position_, size_t(n));
    position_ += n;
    return n;
}

int64_t TCustomMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || position_ >= size_) return 0;
    int64_t n = std::min(Count, size_ - position_);
    std::memcpy(memory_ + position_, Buffer, size_t(n));
    position_ += n;
    return n;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? position_ : size_;
    position_ = std::max<int64_t>(0, base + Offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    data_.resize(size_t(std::max<int64_t>(0, NewSize)));
    SetPointer(data_.data(), int64_t(data_.size()));
    position_ = std::min(position_, size_);
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    if (position_ + Count > size_) {
        int64_t keep = position_;
        SetSize(position_ + Count);
        position_ = keep;
    }
    std::memcpy(memory_ + position_, Buffer, size_t(Count));
    position_ += Count;
    return Count;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
    Stream.SetPosition(0);
    int64_t n = Stream.Size();
    SetSize(n);
    position_ = 0;
    Stream.ReadBuffer(memory_, n);
}

void TMemoryStream::LoadFromFile(const std::u16string& FileName) {
    TFileStream file(FileName, fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::u16string& FileName) {
    TFileStream file(FileName, fmCreate);
    file.WriteBuffer(memory_, size_);
}

TFileStream::TFileStream(const std::u16string& FileName, uint32_t Mode) {
    std::string name = os::ToUtf8(FileName);
    const char* how = Mode == fmCreate ? "w+b" : (Mode & 3) == fmOpenRead ? "rb" : "r+b";
    file_ = std::fopen(name.c_str(), how);
    if (!file_) {
        if (Mode == fmCreate) throw EFCreateError(u"Cannot create file \"" + FileName + u"\"");
        throw EFOpenError(u"Cannot open file \"" + FileName + u"\"");
    }
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
    return Count <= 0 ? 0 : int64_t(std::fread(Buffer, 1, size_t(Count), file_));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
    return Count <= 0 ? 0 : int64_t(std::fwrite(Buffer, 1, size_t(Count), file_));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int how = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    if (std::fseek(file_, long(Offset), how) != 0) return -1;
    return int64_t(std::ftell(file_));
}
