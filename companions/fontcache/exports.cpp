// The companion's exports: font acquisition with the registry of live font
// objects and loaded files, clean-up and statistics, the shared thread bank
// and the shared animation timer's entry.
//
// Threads: acquisition, release, clean-up and statistics are serialised by
// one lock; drawing with a font object takes no lock (one thread per font).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "anim_timer.h"
#include "face_locator.h"
#include "font.h"
#include "platform/debug.h"
#include "platform/utf.h"
#include "shared_objects.h"

#if defined(_WIN32)
#define FONTCACHE_EXPORT extern "C" __declspec(dllexport)
#else
#define FONTCACHE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace fontcache {
namespace {

// Plain pointers: created on first use, freed when the last font goes.
std::mutex g_lock;
FT_Library g_library = nullptr;
std::map<std::string, TFont*>* g_fonts = nullptr;
std::map<std::string, std::weak_ptr<TFontFile>>* g_files = nullptr;
std::set<std::string>* g_reported = nullptr;

constexpr size_t kMaxFontFileBytes = 256u << 20;

// Called with g_lock held.
bool EnsureState() {
    if (!g_library && FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        return false;
    }
    if (!g_fonts) g_fonts = new std::map<std::string, TFont*>;
    if (!g_files) g_files = new std::map<std::string, std::weak_ptr<TFontFile>>;
    if (!g_reported) g_reported = new std::set<std::string>;
    return true;
}

// Once per file name: a bad font is reported on the first acquisition only.
void ReportOnce(const std::string& name, const std::string& why) {
    if (!g_reported || !g_reported->insert(name).second) return;
    std::string line = "DeridEzovUruza: cannot load font \"" + name + "\": " + why;
    OsOutputDebugString(os::ToUtf16(line).c_str());
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    std::streamoff size = in.tellg();
    if (size < 0 || size_t(size) > kMaxFontFileBytes) return false;
    bytes.resize(size_t(size));
    in.seekg(0);
    return size == 0 || bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool Exists(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bool(in);
}

// The file's bytes, shared with fonts already holding them; fontconfig
// finds a face when the path does not exist.
std::shared_ptr<TFontFile> OpenFile(const std::string& requested, std::string& why) {
    std::string path = requested;
    int index = 0;
    if (!Exists(path)) {
        TFaceLocation found = LocateFace(requested);
        if (found.Path.empty()) {
            why = "file not found";
            return nullptr;
        }
        path = found.Path;
        index = found.Index;
    }
    std::string fileKey = path + "#" + std::to_string(index);
    if (auto it = g_files->find(fileKey); it != g_files->end())
        if (auto live = it->second.lock()) return live;
    auto file = std::make_shared<TFontFile>();
    file->Path = path;
    file->Index = index;
    if (!ReadFile(path, file->Bytes)) {
        why = "file cannot be read";
        return nullptr;
    }
    if (file->Bytes.empty()) {
        why = "file is empty";
        return nullptr;
    }
    (*g_files)[fileKey] = file;
    return file;
}

FT_Face OpenFace(const TFontFile& file, const TFontCacheParams& params, std::string& why) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(g_library, file.Bytes.data(), FT_Long(file.Bytes.size()), file.Index, &face) != 0) {
        why = "not a font FreeType can read";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face) || face->num_glyphs <= 0) {
        why = "no scalable outlines";
        FT_Done_Face(face);
        return nullptr;
    }
    if (!face->charmap) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // params are sanitised: Height and Aspect are finite and in range.
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(params.Height * params.Aspect * 64)),
                         FT_F26Dot6(std::lround(params.Height * 64)), 72, 72) != 0) {
        why = "the face cannot be sized";
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

std::string FontKey(const std::string& name, const TFontCacheParams& p) {
    std::string key = name;
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&p), sizeof p);
    return key;
}

// Called with g_lock held; frees the library when nothing uses it.
void FreeIdleState() {
    if (g_fonts && g_fonts->empty()) {
        delete g_fonts;
        g_fonts = nullptr;
        delete g_files;
        g_files = nullptr;
        if (g_library) FT_Done_FreeType(g_library);
        g_library = nullptr;
    }
}

TFontObject* Acquire(const char* fileName, const TFontCacheParams* params) {
    TFontCacheParams p{};
    if (params)
        std::memcpy(&p, params, sizeof p); // copied, never kept
    else
        p.Height = 16, p.Aspect = 1, p.Sharpness = 1, p.Filter = QFF_Default, p.Hinting = QFH_Default;
    p.Reserved = 0;
    p = SanitizeParams(p);
    std::string name = fileName ? fileName : "";
    std::lock_guard lock(g_lock);
    if (!EnsureState()) return nullptr;
    std::string key = FontKey(name, p);
    if (auto it = g_fonts->find(key); it != g_fonts->end()) {
        it->second->RefCount.fetch_add(1);
        return it->second;
    }
    std::string why;
    std::shared_ptr<TFontFile> file = name.empty() ? nullptr : OpenFile(name, why);
    if (name.empty()) why = "no file name";
    FT_Face face = file ? OpenFace(*file, p, why) : nullptr;
    if (!face) {
        ReportOnce(name, why);
        file.reset();
    }
    auto* font = new TFont(key, p, std::move(file), face);
    (*g_fonts)[key] = font;
    return font;
}

} // namespace

void ReleaseFont(TFont* font) {
    std::lock_guard lock(g_lock);
    if (font->RefCount.fetch_sub(1) != 1) return;
    if (g_fonts) g_fonts->erase(font->Key());
    delete font;
    FreeIdleState();
}

} // namespace fontcache

using namespace fontcache;

// Returns a font object for the file and parameters (never null unless
// memory runs out): a file that cannot be loaded gives an object that draws
// nothing and measures zero. The caller owns one reference (slot 0 drops it).
FONTCACHE_EXPORT TFontObject* VELTO_CALL FontCache_AcquireFont(const char* fileName, const TFontCacheParams* params) {
    try {
        return Acquire(fileName, params);
    } catch (...) { return nullptr; }
}

// Frees every cached glyph image and forgets which bad files were reported;
// returns the number of images freed.
FONTCACHE_EXPORT int32_t VELTO_CALL FontCache_CleanUp(void) {
    std::lock_guard lock(g_lock);
    size_t freed = 0;
    if (g_fonts)
        for (auto& [key, font] : *g_fonts) freed += font->DropGlyphs();
    if (g_reported) g_reported->clear();
    return int32_t(freed);
}

// Fills the statistics; returns 0 when stats is null or too small.
FONTCACHE_EXPORT int32_t VELTO_CALL FontCache_GetStats(TFontCacheStats* stats) {
    if (!stats || stats->Size < sizeof(TFontCacheStats)) return 0;
    std::lock_guard lock(g_lock);
    TFontCacheStats s{};
    s.Size = sizeof s;
    if (g_fonts) {
        s.Fonts = uint32_t(g_fonts->size());
        for (auto& [key, font] : *g_fonts) {
            s.Glyphs += uint32_t(font->GlyphCount());
            s.GlyphBytes += font->GlyphBytes();
        }
    }
    if (g_files)
        for (auto& [key, file] : *g_files) s.Files += !file.expired();
    s.GlyphHits = GlyphHits.load();
    s.GlyphMisses = GlyphMisses.load();
    *stats = s;
    return 1;
}

FONTCACHE_EXPORT TThreadBank* VELTO_CALL AcquireSharedThreadBank(void) { return SharedThreadBank(); }

FONTCACHE_EXPORT TAnimTimer* VELTO_CALL AcquireSharedAnimTimer(void) { return SharedAnimTimer(); }
