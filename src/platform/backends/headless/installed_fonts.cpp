#include "platform/backends/headless/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fonts.h"
#include "platform/utf.h"

namespace os::headless {
namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension(const std::string& path) {
    size_t slash = path.rfind('/'), dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot));
}

std::string Get(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace

void AddInstalledFonts(RegKey& machineRoot) {
    if (WalkKey(machineRoot, kInstalledFontsKey, false)) return;
    RegKey* key = WalkKey(machineRoot, kInstalledFontsKey, true);
    // A private configuration, destroyed here: nothing stays behind.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_SCALABLE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcBool scalable = FcFalse;
            int index = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable || index != 0) continue;
            std::string file = Get(font, FC_FILE), family = Get(font, FC_FAMILY), style = Get(font, FC_STYLE);
            std::string ext = Extension(file);
            if (family.empty() || (ext != ".ttf" && ext != ".ttc" && ext != ".otf")) continue;
            std::string name = family;
            std::string lowered = Lower(style);
            if (!style.empty() && lowered != "regular" && lowered != "book" && lowered != "normal" &&
                lowered != "roman")
                name += " " + style;
            name += ext == ".otf" ? " (OpenType)" : " (TrueType)";
            std::u16string value = ToUtf16(file);
            std::vector<uint8_t> data((value.size() + 1) * sizeof(char16_t), 0);
            std::memcpy(data.data(), value.data(), value.size() * sizeof(char16_t));
            std::u16string valueName = ToUtf16(name);
            if (!key->FindValue(valueName)) key->SetValue(valueName, 1 /* REG_SZ */, std::move(data));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

} // namespace os::headless

OS_EXTERN_C uint32_t OsGetFontsFolder(char16_t* buffer, uint32_t chars) {
    std::string folder = "/usr/share/fonts/";
    if (const char* env = std::getenv("VELTO_FONTS_DIR"); env && *env) {
        folder = env;
        if (folder.back() != '/') folder += '/';
    }
    std::u16string text = os::ToUtf16(folder);
    if (!buffer || chars < text.size() + 1) return uint32_t(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return uint32_t(text.size());
}
