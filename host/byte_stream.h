// A COM-shaped stream over bytes in memory, for the plug-in's state.
// Read answers S_OK (0) when it read the whole count and S_FALSE (1) when
// the bytes ran out first, as the system's memory streams do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plug/plug_contract.h"

class ByteStream {
public:
    explicit ByteStream(std::vector<uint8_t> data = {}) : bytes(std::move(data)) {
        impl_.base.Table = &kTable;
        impl_.self = this;
    }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    IStream* Stream() { return &impl_.base; }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    // At most this many bytes per Read (a stream that delivers in chunks).
    size_t chunk = SIZE_MAX;
    // Every Read and Write in call order, with its count, for the validator.
    std::vector<uint32_t> readCounts, writeCounts;

private:
    struct Impl {
        IStream base;
        ByteStream* self;
    };
    static ByteStream* Self(IStream* s) { return reinterpret_cast<Impl*>(s)->self; }
    static int32_t VELTO_CALL Query(IStream*, const void*, void** out) {
        if (out) *out = nullptr;
        return int32_t(0x80004002u); // E_NOINTERFACE
    }
    static uint32_t VELTO_CALL AddRef(IStream*) { return 1; }
    static uint32_t VELTO_CALL Release(IStream*) { return 1; }
    static int32_t VELTO_CALL Read(IStream* s, void* data, uint32_t count, uint32_t* done) {
        ByteStream* b = Self(s);
        b->readCounts.push_back(count);
        const size_t n = std::min<size_t>({size_t(count), b->bytes.size() - b->position, b->chunk});
        if (n && data) std::memcpy(data, b->bytes.data() + b->position, n);
        b->position += n;
        if (done) *done = uint32_t(n);
        return n == count ? 0 : 1;
    }
    static int32_t VELTO_CALL Write(IStream* s, const void* data, uint32_t count, uint32_t* done) {
        ByteStream* b = Self(s);
        b->writeCounts.push_back(count);
        if (!data && count) return int32_t(0x80030009u); // STG_E_INVALIDPOINTER
        const auto* p = static_cast<const uint8_t*>(data);
        if (count) b->bytes.insert(b->bytes.end(), p, p + count);
        if (done) *done = count;
        return 0;
    }
    static constexpr IStreamTable kTable = {Query, AddRef, Release, Read, Write};
    Impl impl_{};
};
