#include "platform/backends/headless/isolated_entries.h"

#include <cstring>
#include <mutex>

namespace {

struct Named {
    char name[64];
    OsIsolatedEntry entry;
};
constexpr int kEntries = 32;
// Constant-initialised, so registrations from static constructors find it.
Named g_entries[kEntries];
int g_count = 0;
std::mutex g_lock;

} // namespace

namespace os {

bool ValidIsolatedEntryName(const char* name) {
    if (!name || !*name || std::strlen(name) >= sizeof(Named::name)) return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' ||
              *c == '_' || *c == '.'))
            return false;
    return true;
}

OsIsolatedEntry FindIsolatedEntry(const char* name) {
    if (!ValidIsolatedEntryName(name)) return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    for (int i = 0; i < g_count; ++i)
        if (std::strcmp(g_entries[i].name, name) == 0) return g_entries[i].entry;
    return nullptr;
}

} // namespace os

OS_EXTERN_C bool OsRegisterIsolatedEntry(const char* name, OsIsolatedEntry entry) {
    if (!entry || !os::ValidIsolatedEntryName(name) || os::FindIsolatedEntry(name)) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_count == kEntries) return false;
    std::strcpy(g_entries[g_count].name, name);
    g_entries[g_count].entry = entry;
    ++g_count;
    return true;
}
