// Memory streams: the system's COM stream over global memory.
#include <objidl.h>
#include <windows.h>

#include "platform/stream.h"

namespace {
::IStream* Com(OsComStream s) { return reinterpret_cast<::IStream*>(s); }
} // namespace

OS_EXTERN_C OsComStream OsCreateMemoryStream(const void* data, uint32_t size) {
    ::IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)) || !s) return nullptr;
    if (size) {
        ULONG written = 0;
        LARGE_INTEGER start{};
        if (!data || FAILED(s->Write(data, size, &written)) || written != size ||
            FAILED(s->Seek(start, STREAM_SEEK_SET, nullptr))) {
            s->Release();
            return nullptr;
        }
    }
    return reinterpret_cast<OsComStream>(s);
}

OS_EXTERN_C uint32_t OsMemoryStreamBytes(OsComStream stream, void* buffer, uint32_t size) {
    ::IStream* s = Com(stream);
    if (!s) return 0;
    STATSTG stat{};
    if (FAILED(s->Stat(&stat, STATFLAG_NONAME))) return 0;
    const uint32_t total = stat.cbSize.HighPart ? 0xFFFFFFFFu : stat.cbSize.LowPart;
    if (!buffer || !size) return total;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER here{};
    if (FAILED(s->Seek(zero, STREAM_SEEK_CUR, &here))) return 0;
    ULONG got = 0;
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    s->Read(buffer, size < total ? size : total, &got);
    LARGE_INTEGER back;
    back.QuadPart = LONGLONG(here.QuadPart);
    s->Seek(back, STREAM_SEEK_SET, nullptr);
    return total;
}

OS_EXTERN_C void OsReleaseStream(OsComStream stream) {
    if (::IStream* s = Com(stream)) s->Release();
}
