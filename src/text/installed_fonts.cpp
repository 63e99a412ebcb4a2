#include "text/installed_fonts.h"

#include <bit>

#include "platform/registry.h"

namespace {

std::vector<TInstalledFont>* g_fonts = nullptr; // freed by ClearInstalledFonts
bool g_scanPending = false;                     // ScanInstalledFontsOnFirstUse

std::vector<TInstalledFont>& Table() {
    if (!g_fonts) g_fonts = new std::vector<TInstalledFont>;
    return *g_fonts;
}

// The table for readers: scanned first when a scan is pending.
std::vector<TInstalledFont>& Fonts() {
    if (g_scanPending) ScanInstalledFonts();
    return Table();
}

constexpr const char16_t* kFontsKey = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr uint32_t kMaxChars = 32767;

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

std::u16string Lower(std::u16string s) {
    for (char16_t& c : s) c = LowerAscii(c);
    return s;
}

bool IsSpace(char16_t c) { return c <= u' '; }

std::u16string Trim(const std::u16string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Removes the first occurrence of what; true when there was one.
bool RemoveFirst(std::u16string& s, std::u16string_view what) {
    size_t at = s.find(what);
    if (at == std::u16string::npos) return false;
    s.erase(at, what.size());
    return true;
}

std::u16string ExtensionOf(const std::u16string& file) {
    size_t dot = file.rfind(u'.');
    size_t slash = file.find_last_of(u"\\/");
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
    return file.substr(dot);
}

// A string value's text, cut at its first terminator.
std::u16string StringOf(const std::vector<uint8_t>& data) {
    std::u16string s(data.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    size_t end = s.find(u'\0');
    return end == std::u16string::npos ? s : s.substr(0, end);
}

int BoldItalicBits(uint8_t style) { return std::popcount(unsigned(style & (FS_Bold | FS_Italic))); }

} // namespace

bool IsAcceptedFontExtension(const std::u16string& extension) {
    std::u16string e = Lower(extension);
    return e == u".ttf" || e == u".ttc" || e == u".otf";
}

const std::vector<TInstalledFont>& InstalledFonts() { return Fonts(); }

void ClearInstalledFonts() {
    delete g_fonts;
    g_fonts = nullptr;
    g_scanPending = false;
}

void ScanInstalledFontsOnFirstUse() {
    Table().clear();
    g_scanPending = true;
}

void ScanInstalledFonts() {
    g_scanPending = false;
    Table().clear();
    OsHKey key = nullptr;
    if (OsRegOpenKeyRead(OS_HKEY_LOCAL_MACHINE, kFontsKey, &key) != OS_ERROR_SUCCESS) return;
    std::vector<char16_t> name(kMaxChars + 1);
    std::vector<uint8_t> data;
    for (uint32_t index = 0;; ++index) {
        uint32_t nameChars = uint32_t(name.size()), type = 0, size = 0;
        int32_t rc = OsRegEnumValue(key, index, name.data(), &nameChars, &type, nullptr, &size);
        if (rc == OS_ERROR_NO_MORE_ITEMS) break;
        if (rc != OS_ERROR_SUCCESS && rc != OS_ERROR_MORE_DATA) break;
        std::u16string valueName(name.data(), std::min<size_t>(nameChars, name.size() - 1));
        if (auto z = valueName.find(u'\0'); z != std::u16string::npos) valueName.resize(z);
        if ((type != OS_REG_SZ && type != OS_REG_EXPAND_SZ) || size > (kMaxChars + 1) * 2) continue;
        data.assign(size, 0);
        uint32_t have = size;
        if (OsRegQueryValue(key, valueName.c_str(), &type, data.data(), &have) != OS_ERROR_SUCCESS) continue;
        data.resize(have);
        std::u16string file = StringOf(data);
        if (!IsAcceptedFontExtension(ExtensionOf(file))) continue;
        if (!RemoveFirst(valueName, u"(TrueType)") && !RemoveFirst(valueName, u"(OpenType)")) continue;
        // "Cambria & Cambria Math": one record per face.
        size_t start = 0;
        while (true) {
            size_t amp = valueName.find(u'&', start);
            std::u16string face = Trim(valueName.substr(start, amp == std::u16string::npos ? amp : amp - start));
            uint8_t style = 0;
            if (RemoveFirst(face, u" Bold")) style |= FS_Bold;
            if (RemoveFirst(face, u" Italic")) style |= FS_Italic;
            if (RemoveFirst(face, u" Underline")) style |= FS_Underline;
            if (RemoveFirst(face, u" Strikeout")) style |= FS_Strikeout;
            face = Trim(face);
            if (!face.empty()) Table().push_back({face, file, style});
            if (amp == std::u16string::npos) break;
            start = amp + 1;
        }
    }
    OsRegCloseKey(key);
}

int FindFontFile(const std::u16string& face, uint8_t style, std::u16string& fileName, uint8_t& foundStyle) {
    fileName.clear();
    foundStyle = 0;
    const TInstalledFont* nearest = nullptr;
    const TInstalledFont* plain = nullptr;
    int nearestDistance = 1 << 30;
    const int wanted = BoldItalicBits(style);
    for (const TInstalledFont& f : Fonts()) {
        if (f.FaceName != face) continue;
        if (f.Style == style) {
            fileName = f.FileName;
            foundStyle = f.Style;
            return 1;
        }
        int distance = std::abs(BoldItalicBits(f.Style) - wanted);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &f;
        }
        if ((f.Style & (FS_Bold | FS_Italic)) == 0) plain = &f; // the last plain one
    }
    if (!nearest) return 0;
    if (nearestDistance > 0 && plain) nearest = plain;
    fileName = nearest->FileName;
    foundStyle = nearest->Style;
    return 2;
}
