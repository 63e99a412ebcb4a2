// Registry calls over the two headless stores.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string_view>

#include "platform/backends/headless/installed_fonts.h"
#include "platform/backends/headless/registry_store.h"
#include "platform/registry.h"
#include "platform/utf.h"

using os::headless::RegKey;

namespace {

struct Store {
    std::unique_ptr<RegKey> root;
    std::string path; // empty: in memory only
    bool loaded = false;
    // The machine store's installed-fonts key is answered from fontconfig,
    // which takes milliseconds to start: it is filled when a call first
    // reaches that key (or the whole store), not when the store loads.
    bool fontsPending = false;
};

std::mutex g_lock;
Store g_stores[2];

// Open handles point into the store; a handle remembers its store's
// generation so a handle outliving a store swap reads nothing.
struct OpenKey {
    int store;
    uint64_t generation;
    RegKey* key;
};
uint64_t g_generation[2] = {1, 1};

const char16_t* RootName(int index) { return index == 0 ? u"HKEY_CURRENT_USER" : u"HKEY_LOCAL_MACHINE"; }

int StoreIndex(OsRegRoot root) {
    if (root == OS_HKEY_CURRENT_USER) return 0;
    if (root == OS_HKEY_LOCAL_MACHINE) return 1;
    return -1;
}

std::string DefaultPath(int index) {
    if (index == 0) {
        if (const char* p = std::getenv("VELTO_REGISTRY_USER"); p && *p) return p;
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/velto/user.reg";
        if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/velto/user.reg";
        return {};
    }
    if (const char* p = std::getenv("VELTO_REGISTRY_MACHINE"); p && *p) return p;
    return "/etc/velto/machine.reg";
}

int ImportFile(Store& store, int index, const std::string& path) {
    std::string text;
    if (!os::headless::ReadRegFile(path.c_str(), text)) return 0;
    return os::headless::ImportRegText(*store.root, RootName(index), text, path.c_str()).malformed;
}

// Called with g_lock held.
Store& Ensure(int index) {
    Store& s = g_stores[index];
    if (!s.loaded) {
        s.loaded = true;
        s.root = std::make_unique<RegKey>();
        s.path = DefaultPath(index);
        if (!s.path.empty()) ImportFile(s, index, s.path);
        s.fontsPending = index == 1;
    }
    return s;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// True when subkey is the installed-fonts key, one of its ancestors or one
// of its descendants (backslashes at either end ignored, case ignored).
bool ReachesFonts(const char16_t* subkey) {
    std::u16string_view path = subkey ? subkey : u"";
    while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    const std::u16string_view fonts = os::headless::kInstalledFontsKey;
    const size_t n = std::min(path.size(), fonts.size());
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(path[i]) != LowerAscii(fonts[i])) return false;
    if (path.size() == fonts.size() || path.empty()) return true;
    return path.size() < fonts.size() ? fonts[n] == u'\\' : path[n] == u'\\';
}

// Called with g_lock held, after Ensure.
Store& FillFonts(Store& s, const char16_t* subkey = nullptr, bool whole = true) {
    if (s.fontsPending && (whole || ReachesFonts(subkey))) {
        s.fontsPending = false;
        os::headless::AddInstalledFonts(*s.root);
    }
    return s;
}

void Reset(int index, std::string path) {
    Store& s = g_stores[index];
    s.root = std::make_unique<RegKey>();
    s.path = std::move(path);
    s.loaded = true;
    s.fontsPending = false;
    ++g_generation[index];
}

RegKey* Resolve(OsHKey handle) {
    auto* open = reinterpret_cast<OpenKey*>(handle);
    if (!open || open->store < 0 || open->store > 1) return nullptr;
    if (open->generation != g_generation[open->store]) return nullptr;
    return open->key;
}

std::u16string Text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

} // namespace

OS_EXTERN_C int32_t OsRegOpenKeyRead(OsRegRoot root, const char16_t* subkey, OsHKey* key) {
    if (!key) return OS_ERROR_INVALID_PARAMETER;
    *key = nullptr;
    int index = StoreIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_lock);
    Store& s = FillFonts(Ensure(index), subkey, false);
    RegKey* found = os::headless::WalkKey(*s.root, Text(subkey), false);
    if (!found) return OS_ERROR_FILE_NOT_FOUND;
    *key = reinterpret_cast<OsHKey>(new OpenKey{index, g_generation[index], found});
    return OS_ERROR_SUCCESS;
}

OS_EXTERN_C int32_t OsRegCloseKey(OsHKey key) {
    if (!key) return OS_ERROR_INVALID_HANDLE;
    delete reinterpret_cast<OpenKey*>(key);
    return OS_ERROR_SUCCESS;
}

static int32_t CopyData(const std::vector<uint8_t>& src, uint32_t valueType, uint32_t* type, void* data,
                        uint32_t* size) {
    if (type) *type = valueType;
    if (!size) return data ? OS_ERROR_INVALID_PARAMETER : OS_ERROR_SUCCESS;
    uint32_t have = *size;
    *size = uint32_t(src.size());
    if (!data) return OS_ERROR_SUCCESS;
    if (have < src.size()) return OS_ERROR_MORE_DATA;
    if (!src.empty()) std::memcpy(data, src.data(), src.size());
    return OS_ERROR_SUCCESS;
}

OS_EXTERN_C int32_t OsRegQueryValue(OsHKey key, const char16_t* name, uint32_t* type, void* data, uint32_t* size) {
    std::lock_guard lock(g_lock);
    RegKey* k = Resolve(key);
    if (!k) return OS_ERROR_INVALID_HANDLE;
    auto* v = k->FindValue(Text(name));
    if (!v) return OS_ERROR_FILE_NOT_FOUND;
    return CopyData(v->data, v->type, type, data, size);
}

OS_EXTERN_C int32_t OsRegEnumValue(OsHKey key, uint32_t index, char16_t* name, uint32_t* nameChars, uint32_t* type,
                                   void* data, uint32_t* size) {
    std::lock_guard lock(g_lock);
    RegKey* k = Resolve(key);
    if (!k) return OS_ERROR_INVALID_HANDLE;
    const auto& values = k->Values();
    if (index >= values.size()) return OS_ERROR_NO_MORE_ITEMS;
    const auto& v = values[index];
    if (!name || !nameChars) return OS_ERROR_INVALID_PARAMETER;
    if (*nameChars < v.name.size() + 1) {
        *nameChars = uint32_t(v.name.size() + 1);
        return OS_ERROR_MORE_DATA;
    }
    std::memcpy(name, v.name.c_str(), (v.name.size() + 1) * sizeof(char16_t));
    *nameChars = uint32_t(v.name.size());
    return CopyData(v.data, v.type, type, data, size);
}

OS_EXTERN_C int32_t OsRegSetValue(OsRegRoot root, const char16_t* subkey, const char16_t* name, uint32_t type,
                                  const void* data, uint32_t size) {
    int index = StoreIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    if (!data && size) return OS_ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_lock);
    Store& s = FillFonts(Ensure(index), subkey, false);
    RegKey* k = os::headless::WalkKey(*s.root, Text(subkey), true);
    if (!k) return OS_ERROR_INVALID_PARAMETER; // deeper or longer than a key may be
    const auto* bytes = static_cast<const uint8_t*>(data);
    k->SetValue(Text(name), type, std::vector<uint8_t>(bytes, bytes + size));
    return OS_ERROR_SUCCESS;
}

OS_EXTERN_C int32_t OsRegDeleteValue(OsRegRoot root, const char16_t* subkey, const char16_t* name) {
    int index = StoreIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_lock);
    Store& s = FillFonts(Ensure(index), subkey, false);
    RegKey* k = os::headless::WalkKey(*s.root, Text(subkey), false);
    if (!k || !k->DeleteValue(Text(name))) return OS_ERROR_FILE_NOT_FOUND;
    return OS_ERROR_SUCCESS;
}

OS_EXTERN_C int32_t OsRegFlush(OsRegRoot root) {
    int index = StoreIndex(root);
    if (index < 0) return OS_ERROR_INVALID_HANDLE;
    std::lock_guard lock(g_lock);
    Store& s = FillFonts(Ensure(index));
    if (s.path.empty()) return OS_ERROR_SUCCESS;
    std::string text = os::headless::ExportRegText(*s.root, RootName(index));
    // Write beside the file and rename, so a crash never leaves half a store.
    auto slash = s.path.rfind('/');
    if (slash != std::string::npos) {
        std::string dir = s.path.substr(0, slash);
        for (size_t p = 1; p <= dir.size(); ++p)
            if (p == dir.size() || dir[p] == '/') ::mkdir(dir.substr(0, p).c_str(), 0755);
    }
    std::string tmp = s.path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return OS_ERROR_ACCESS_DENIED;
        out << text;
        if (!out.flush()) return OS_ERROR_ACCESS_DENIED;
    }
    if (std::rename(tmp.c_str(), s.path.c_str()) != 0) return OS_ERROR_ACCESS_DENIED;
    return OS_ERROR_SUCCESS;
}

OS_EXTERN_C void OsRegUseMemoryStore(OsRegRoot root) {
    int index = StoreIndex(root);
    if (index < 0) return;
    std::lock_guard lock(g_lock);
    Reset(index, {});
}

OS_EXTERN_C int32_t OsRegLoadFile(OsRegRoot root, const char* path) {
    int index = StoreIndex(root);
    if (index < 0 || !path) return -1;
    std::lock_guard lock(g_lock);
    Reset(index, path);
    int malformed = ImportFile(g_stores[index], index, path);
    g_stores[index].fontsPending = index == 1;
    return malformed;
}

OS_EXTERN_C int32_t OsRegImportText(OsRegRoot root, const char* text, size_t length, const char* origin) {
    int index = StoreIndex(root);
    if (index < 0 || (!text && length)) return -1;
    std::lock_guard lock(g_lock);
    Store& s = FillFonts(Ensure(index));
    return os::headless::ImportRegText(*s.root, RootName(index), std::string_view(text ? text : "", length), origin)
        .malformed;
}
