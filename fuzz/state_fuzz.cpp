// The effect's state load (TransferState) on outside bytes: the first byte
// chooses how many bytes each Read delivers, the rest is the stream. A load
// either leaves the switch as it was or takes bytes 4..7 of a whole stream
// whose version is 1 or less; then a save writes exactly version 1 and the
// value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/signal_table.h"
#include "effect/create_instance.h"
#include "plug/plug_helper.h"

namespace {

IppStatus VELTO_CALL Copy64s(const Ipp64s* s, Ipp64s* d, int n) {
    std::memcpy(d, s, size_t(n) * 8);
    return ippStsNoErr;
}
IppStatus VELTO_CALL Move8u(const Ipp8u* s, Ipp8u* d, int n) {
    std::memmove(d, s, size_t(n));
    return ippStsNoErr;
}
IppStatus VELTO_CALL Zero8u(Ipp8u* d, int n) {
    std::memset(d, 0, size_t(n));
    return ippStsNoErr;
}

VpWord VELTO_CALL Answer(THostLink*, VpWord, int32_t, int32_t, VpWord) { return 0; }
const THostLinkTable kHostTable = {Answer, nullptr, nullptr};
THostLink g_host = {&kHostTable, 0, 0, 0};

struct Stream {
    IStream base;
    const uint8_t* data;
    size_t size, at, chunk;
    std::vector<uint8_t> written;
};
int32_t VELTO_CALL Query(IStream*, const void*, void**) { return int32_t(0x80004002u); }
uint32_t VELTO_CALL Ref(IStream*) { return 1; }
int32_t VELTO_CALL Read(IStream* s, void* out, uint32_t count, uint32_t* done) {
    auto* st = reinterpret_cast<Stream*>(s);
    const size_t n = std::min({size_t(count), st->size - st->at, st->chunk});
    if (n) std::memcpy(out, st->data + st->at, n);
    st->at += n;
    if (done) *done = uint32_t(n);
    return n == count ? 0 : 1;
}
int32_t VELTO_CALL Write(IStream* s, const void* in, uint32_t count, uint32_t*) {
    auto* st = reinterpret_cast<Stream*>(s);
    st->written.insert(st->written.end(), static_cast<const uint8_t*>(in), static_cast<const uint8_t*>(in) + count);
    return 0;
}
const IStreamTable kStreamTable = {Query, Ref, Ref, Read, Write};

TVeltoPlugObject* Instance() {
    static TVeltoPlugObject* o = [] {
        Signal.ippsCopy_64s = Copy64s;
        Signal.ippsMove_8u = Move8u;
        Signal.ippsZero_8u = Zero8u;
        CreatePlugHelper();
        return CreatePlugInstance(&g_host, 1);
    }();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TVeltoPlugObject* o = Instance();
    if (!o || size < 1) return 0;
    const int32_t before = int32_t(data[0] & 0x80 ? 1 : 0);
    o->Table->AccessParam(o, 0, before, PF_SET);
    Stream s{{&kStreamTable}, data + 1, size - 1, 0, size_t(data[0] & 0x7F) + 1, {}};
    o->Table->TransferState(o, &s.base, 0);
    const int32_t after = o->Table->AccessParam(o, 0, 0, PF_GET);
    if (after != before) {
        int32_t version = 0, value = 0;
        if (s.size < 8) std::abort();
        std::memcpy(&version, s.data, 4);
        std::memcpy(&value, s.data + 4, 4);
        if (version > 1 || value != after) std::abort();
    }
    Stream out{{&kStreamTable}, nullptr, 0, 0, 0, {}};
    o->Table->TransferState(o, &out.base, 1);
    const uint8_t expected[8] = {
        1, 0, 0, 0, uint8_t(after), uint8_t(after >> 8), uint8_t(after >> 16), uint8_t(after >> 24)};
    if (out.written.size() != 8 || std::memcmp(out.written.data(), expected, 8) != 0) std::abort();
    return 0;
}
