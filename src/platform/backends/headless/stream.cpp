// Memory streams shaped as the system's COM stream (first five slots).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/stream.h"

// The COM interface's own name: a caller calls the slots through pointers
// typed with it, and a function called through a pointer of another type is
// undefined behaviour, so the slots take an IStream* and cast inside.
struct IStream;

namespace {

struct MemoryStream;

struct StreamTable {
    int32_t(VELTO_CALL* QueryInterface)(IStream*, const void*, void**);
    uint32_t(VELTO_CALL* AddRef)(IStream*);
    uint32_t(VELTO_CALL* Release)(IStream*);
    int32_t(VELTO_CALL* Read)(IStream*, void*, uint32_t, uint32_t*);
    int32_t(VELTO_CALL* Write)(IStream*, const void*, uint32_t, uint32_t*);
};

constexpr int32_t kOk = 0;
constexpr int32_t kNoInterface = int32_t(0x80004002u);
constexpr int32_t kInvalidPointer = int32_t(0x80030009u);
constexpr int32_t kMediumFull = int32_t(0x80030070u);

struct MemoryStream {
    const StreamTable* table;
    std::atomic<uint32_t> references{1};
    std::vector<uint8_t> bytes;
    size_t position = 0;

    static MemoryStream* Self(IStream* s) { return reinterpret_cast<MemoryStream*>(s); }
    static int32_t VELTO_CALL QueryInterface(IStream*, const void*, void** out) {
        if (out) *out = nullptr;
        return kNoInterface;
    }
    static uint32_t VELTO_CALL AddRef(IStream* s) { return ++Self(s)->references; }
    static uint32_t VELTO_CALL Release(IStream* com) {
        MemoryStream* s = Self(com);
        uint32_t left = --s->references;
        if (!left) delete s;
        return left;
    }
    static int32_t VELTO_CALL Read(IStream* com, void* data, uint32_t count, uint32_t* done) {
        MemoryStream* s = Self(com);
        if (done) *done = 0;
        if (!data && count) return kInvalidPointer;
        size_t n = std::min<size_t>(count, s->bytes.size() - std::min(s->position, s->bytes.size()));
        if (n) std::memcpy(data, s->bytes.data() + s->position, n);
        s->position += n;
        if (done) *done = uint32_t(n);
        // As the system's memory stream: S_OK, the count tells a short read.
        return kOk;
    }
    static int32_t VELTO_CALL Write(IStream* com, const void* data, uint32_t count, uint32_t* done) {
        MemoryStream* s = Self(com);
        if (done) *done = 0;
        if (!data && count) return kInvalidPointer;
        if (!count) return kOk;
        // 32-bit sizes, as the system's streams report them.
        if (s->position + count > 0xFFFFFFFFu) return kMediumFull;
        try {
            if (s->bytes.size() < s->position + count) s->bytes.resize(s->position + count);
        } catch (const std::bad_alloc&) { return kMediumFull; }
        std::memcpy(s->bytes.data() + s->position, data, count);
        s->position += count;
        if (done) *done = count;
        return kOk;
    }
};

const StreamTable kTable = {MemoryStream::QueryInterface, MemoryStream::AddRef, MemoryStream::Release,
                            MemoryStream::Read, MemoryStream::Write};

MemoryStream* Of(OsComStream s) { return reinterpret_cast<MemoryStream*>(s); }

} // namespace

OS_EXTERN_C OsComStream OsCreateMemoryStream(const void* data, uint32_t size) {
    if (size && !data) return nullptr;
    auto* s = new (std::nothrow) MemoryStream;
    if (!s) return nullptr;
    s->table = &kTable;
    try {
        if (size) s->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } catch (const std::bad_alloc&) {
        delete s;
        return nullptr;
    }
    return reinterpret_cast<OsComStream>(s);
}

OS_EXTERN_C uint32_t OsMemoryStreamBytes(OsComStream stream, void* buffer, uint32_t size) {
    MemoryStream* s = Of(stream);
    if (!s) return 0;
    if (buffer && size) std::memcpy(buffer, s->bytes.data(), std::min<size_t>(size, s->bytes.size()));
    return uint32_t(s->bytes.size());
}

OS_EXTERN_C void OsReleaseStream(OsComStream stream) {
    if (MemoryStream* s = Of(stream)) s->table->Release(reinterpret_cast<IStream*>(s));
}
