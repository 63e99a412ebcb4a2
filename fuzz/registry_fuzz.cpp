// Registry export text from a file a user or a tool wrote. Nothing is
// silenced here: scripts/fuzz runs the target with -close_fd_mask=2, which
// drops the importer's warnings and keeps libFuzzer's statistics and any
// sanitizer report.
#include <cstdint>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
    OsRegImportText(OS_HKEY_CURRENT_USER, reinterpret_cast<const char*>(data), size, "fuzz");
    OsHKey key = nullptr;
    if (OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"K", &key) == OS_ERROR_SUCCESS) {
        char16_t name[64];
        uint8_t buf[64];
        for (uint32_t i = 0;; ++i) {
            uint32_t chars = 64, type = 0, bytes = sizeof buf;
            int32_t rc = OsRegEnumValue(key, i, name, &chars, &type, buf, &bytes);
            if (rc == OS_ERROR_NO_MORE_ITEMS || rc == OS_ERROR_INVALID_HANDLE) break;
        }
        OsRegCloseKey(key);
    }
    return 0;
}
