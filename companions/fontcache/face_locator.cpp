#include "face_locator.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace fontcache {
namespace {

std::mutex g_lock;

// The companion's own fontconfig configuration, made on first use and
// destroyed when the library unloads, so it leaves nothing behind in a
// process that also uses fontconfig.
struct TConfig {
    FcConfig* Config = nullptr;
    ~TConfig() {
        if (Config) FcConfigDestroy(Config);
    }
    FcConfig* Get() {
        if (!Config) Config = FcInitLoadConfigAndFonts();
        return Config;
    }
} g_config;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string FileName(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string Stem(const std::string& path) {
    std::string name = FileName(path);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// File stems of the faces the toolkit names by file.
struct KnownStem {
    const char* Stem;
    const char* Family;
    const char* Style;
    const char* Generic;
};
const KnownStem kKnownStems[] = {
    {"arial", "Arial", "", "sans-serif"},
    {"arialbd", "Arial", "Bold", "sans-serif"},
    {"ariali", "Arial", "Italic", "sans-serif"},
    {"arialbi", "Arial", "Bold Italic", "sans-serif"},
    {"tahoma", "Tahoma", "", "sans-serif"},
    {"tahomabd", "Tahoma", "Bold", "sans-serif"},
    {"verdana", "Verdana", "", "sans-serif"},
    {"verdanab", "Verdana", "Bold", "sans-serif"},
    {"segoeui", "Segoe UI", "", "sans-serif"},
    {"segoeuib", "Segoe UI", "Bold", "sans-serif"},
    {"segoeuisl", "Segoe UI", "Semilight", "sans-serif"},
    {"times", "Times New Roman", "", "serif"},
    {"timesbd", "Times New Roman", "Bold", "serif"},
    {"cour", "Courier New", "", "monospace"},
    {"courbd", "Courier New", "Bold", "monospace"},
    {"consola", "Consolas", "", "monospace"},
    {"lucon", "Lucida Console", "", "monospace"},
};

// "OpenSansCondLight" -> "Open Sans Cond Light".
std::string SplitCamel(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '_' || c == ' ') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
            std::islower(static_cast<unsigned char>(s[i - 1])) && !out.empty() && out.back() != ' ')
            out += ' ';
        out += c;
    }
    return out;
}

std::string MatchByFileName(FcConfig* config, const std::string& wanted) {
    std::string lowered = Lower(wanted);
    std::string found;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont && found.empty(); ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
                std::string path = reinterpret_cast<const char*>(file);
                if (Lower(FileName(path)) == lowered) found = path;
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

TFaceLocation MatchFamily(FcConfig* config, const TFamilyGuess& guess) {
    TFaceLocation result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(guess.Family.c_str()));
    if (!guess.Generic.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(guess.Generic.c_str()));
    std::string style = Lower(guess.Style);
    if (style.find("bold") != std::string::npos) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (style.find("semibold") != std::string::npos) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_DEMIBOLD);
    if (style.find("semilight") != std::string::npos || style.find("light") != std::string::npos)
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_LIGHT);
    if (style.find("italic") != std::string::npos) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    if (style.find("cond") != std::string::npos) FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_CONDENSED);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    // The families fontconfig stands in for the wanted one (its metric
    // aliases) are bound strongly; the defaults it adds for any name are
    // weak. Without a generic in the guess only a face of the first kind is
    // taken, so an unknown symbol face never draws with a default text face.
    std::vector<std::string> acceptable;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            acceptable.push_back(Lower(reinterpret_cast<const char*>(value.u.s)));
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &res)) {
        FcChar8* file = nullptr;
        FcChar8* fam = nullptr;
        int index = 0;
        bool ok = guess.Generic.size() > 0;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
            ok = ok || std::find(acceptable.begin(), acceptable.end(), Lower(reinterpret_cast<const char*>(fam))) !=
                           acceptable.end();
        if (ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            result.Path = reinterpret_cast<const char*>(file);
        if (ok && FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.Index = index;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

} // namespace

TFamilyGuess GuessFamily(const std::string& requestedPath) {
    std::string stem = Stem(requestedPath);
    std::string lowered = Lower(stem);
    for (const auto& k : kKnownStems)
        if (lowered == k.Stem) return {k.Family, k.Style, k.Generic};
    TFamilyGuess guess;
    size_t dash = stem.find('-');
    guess.Family = SplitCamel(stem.substr(0, dash));
    if (dash != std::string::npos) {
        guess.Style = SplitCamel(stem.substr(dash + 1));
        if (Lower(guess.Style) == "regular") guess.Style.clear();
    }
    if (Lower(guess.Family).find("mono") != std::string::npos) guess.Generic = "monospace";
    return guess;
}

TFaceLocation LocateFace(const std::string& requestedPath) {
    std::lock_guard lock(g_lock);
    FcConfig* config = g_config.Get();
    if (!config) return {};
    std::string name = FileName(requestedPath);
    if (name.empty()) return {};
    if (std::string same = MatchByFileName(config, name); !same.empty()) return {same, 0};
    // Only a name that stands for a text face is matched by family: a
    // missing glyph font must not draw letters in place of its symbols.
    std::string ext = Lower(name.substr(name.rfind('.') == std::string::npos ? name.size() : name.rfind('.')));
    if (!ext.empty() && ext != ".ttf" && ext != ".ttc" && ext != ".otf") return {};
    TFamilyGuess guess = GuessFamily(requestedPath);
    if (guess.Family.empty()) return {};
    return MatchFamily(config, guess);
}

} // namespace fontcache
