#include "text/font_cache.h"

#include "dsp/library_location.h"
#include "platform/debug.h"
#include "platform/utf.h"

namespace {

TFontCacheBinding g_binding; // plain data: no constructor runs at load
bool g_tried = false;

template <typename T> T Entry(const char* name) {
    return reinterpret_cast<T>(OsGetProcAddress(g_binding.Library, name));
}

} // namespace

void BindFontCache(const std::u16string& name) {
    if (g_tried) return;
    g_tried = true;
    g_binding.Library = LoadSharedLibrary(name, true);
    if (!g_binding.Library) {
        OsMessageBox(nullptr, u"DeridEzovUruza DLL not found!", u"Failed to load DeridEzovUruza", OS_MB_OK);
        return;
    }
    g_binding.AcquireFont = Entry<TFontCacheAcquireFont>("FontCache_AcquireFont");
    g_binding.CleanUp = Entry<TFontCacheCleanUp>("FontCache_CleanUp");
    g_binding.GetStats = Entry<TFontCacheGetStats>("FontCache_GetStats");
    g_binding.AcquireSharedThreadBank = Entry<TAcquireSharedThreadBank>("AcquireSharedThreadBank");
    g_binding.AcquireSharedAnimTimer = Entry<TAcquireSharedAnimTimer>("AcquireSharedAnimTimer");
}

void UnbindFontCache() {
    if (g_binding.Library) OsFreeLibrary(g_binding.Library);
    g_binding = {};
    g_tried = false;
}

const TFontCacheBinding& FontCache() { return g_binding; }

std::u16string FontCacheFolder() {
    if (!g_binding.Library) return {};
    char16_t path[1024];
    uint32_t n = OsGetModuleFileName(g_binding.Library, path, 1024);
    if (n == 0 || n >= 1024) return {};
    return ExtractFilePath(std::u16string(path, n));
}

TFontObject* AcquireFont(const std::u16string& fileName, const TFontCacheParams& params) {
    if (!g_binding.AcquireFont) return nullptr;
    std::string file = os::ToUtf8(fileName);
    return g_binding.AcquireFont(file.c_str(), &params);
}
