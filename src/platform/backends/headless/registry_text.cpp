// Registry export text ("Windows Registry Editor Version 5.00") reading and
// writing for the file-backed stores.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/backends/headless/registry_store.h"
#include "platform/utf.h"

namespace os::headless {

std::u16string FoldName(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 32);
    }
    return out;
}

RegKey::~RegKey() {
    std::vector<std::unique_ptr<RegKey>> pending;
    for (auto& [folded, child] : subkeys) pending.push_back(std::move(child));
    subkeys.clear();
    while (!pending.empty()) {
        std::unique_ptr<RegKey> key = std::move(pending.back());
        pending.pop_back();
        for (auto& [folded, child] : key->subkeys) pending.push_back(std::move(child));
        key->subkeys.clear();
    } // each key goes with no children left, so its destructor does not descend
}

void RegKey::Compact() const {
    if (!gaps_) return;
    size_t to = 0;
    for (size_t from = 0; from < values_.size(); ++from) {
        if (!live_[from]) continue;
        if (to != from) values_[to] = std::move(values_[from]);
        index_[FoldName(values_[to].name)] = to;
        ++to;
    }
    values_.resize(to);
    live_.assign(to, true);
    gaps_ = 0;
}

const std::vector<RegValue>& RegKey::Values() const {
    Compact();
    return values_;
}

RegValue* RegKey::FindValue(std::u16string_view n) {
    auto it = index_.find(FoldName(n));
    return it == index_.end() ? nullptr : &values_[it->second];
}

void RegKey::SetValue(std::u16string_view n, uint32_t type, std::vector<uint8_t> data) {
    auto [it, added] = index_.try_emplace(FoldName(n), values_.size());
    if (!added) {
        RegValue& v = values_[it->second];
        v.type = type;
        v.data = std::move(data);
        return;
    }
    values_.push_back(RegValue{std::u16string(n), type, std::move(data)});
    live_.push_back(true);
}

bool RegKey::DeleteValue(std::u16string_view n) {
    auto it = index_.find(FoldName(n));
    if (it == index_.end()) return false;
    live_[it->second] = false;
    values_[it->second].data = {};
    index_.erase(it);
    ++gaps_;
    return true;
}

static std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool KeyPathFits(std::u16string_view path, const char** why) {
    auto parts = SplitPath(path);
    const char* fault = nullptr;
    if (parts.size() > kMaxKeyDepth) fault = "key deeper than 512 levels";
    for (auto part : parts)
        if (part.size() > kMaxKeyNameChars) fault = "key name longer than 255 characters";
    if (fault && why) *why = fault;
    return !fault;
}

RegKey* WalkKey(RegKey& root, std::u16string_view path, bool create) {
    if (create && !KeyPathFits(path)) return nullptr;
    RegKey* key = &root;
    for (auto part : SplitPath(path)) {
        auto folded = FoldName(part);
        auto it = key->subkeys.find(folded);
        if (it == key->subkeys.end()) {
            if (!create) return nullptr;
            auto child = std::make_unique<RegKey>();
            child->name = std::u16string(part);
            it = key->subkeys.emplace(folded, std::move(child)).first;
        }
        key = it->second.get();
    }
    return key;
}

bool DeleteKeyTree(RegKey& root, std::u16string_view path) {
    auto parts = SplitPath(path);
    if (parts.empty()) return false;
    RegKey* parent = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = parent->subkeys.find(FoldName(parts[i]));
        if (it == parent->subkeys.end()) return false;
        parent = it->second.get();
    }
    return parent->subkeys.erase(FoldName(parts.back())) > 0;
}

namespace {

std::u16string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) {
        std::u16string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        return out;
    }
    if (bytes.size() >= 3 && uint8_t(bytes[0]) == 0xEF && uint8_t(bytes[1]) == 0xBB && uint8_t(bytes[2]) == 0xBF)
        bytes.remove_prefix(3);
    return ToUtf16(bytes);
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && (s.front() == u' ' || s.front() == u'\t' || s.front() == u'\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == u' ' || s.back() == u'\t' || s.back() == u'\r')) s.remove_suffix(1);
    return s;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the quote.
bool ReadQuoted(std::u16string_view s, size_t& pos, std::u16string& out) {
    if (pos >= s.size() || s[pos] != u'"') return false;
    ++pos;
    while (pos < s.size()) {
        char16_t c = s[pos++];
        if (c == u'"') return true;
        if (c == u'\\') {
            if (pos >= s.size()) return false;
            c = s[pos++];
            if (c == u'n')
                c = u'\n';
            else if (c != u'\\' && c != u'"')
                return false;
        }
        out += c;
    }
    return false;
}

bool ReadHexBytes(std::u16string_view s, std::vector<uint8_t>& out) {
    s = Trim(s);
    if (s.empty()) return true;
    size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
        if (pos + 1 >= s.size() + 1) return false;
        int hi = pos < s.size() ? HexDigit(s[pos]) : -1;
        int lo = pos + 1 < s.size() ? HexDigit(s[pos + 1]) : -1;
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi * 16 + lo));
        pos += 2;
        while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
        if (pos == s.size()) break;
        if (s[pos] != u',') return false;
        ++pos;
    }
    return true;
}

std::vector<uint8_t> StringBytes(std::u16string_view s) {
    std::vector<uint8_t> bytes;
    bytes.reserve((s.size() + 1) * 2);
    for (char16_t c : s) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

bool MatchRoot(std::u16string_view first, std::u16string_view rootName) {
    auto f = FoldName(first);
    auto r = FoldName(rootName);
    if (f == r) return true;
    if (r == u"hkey_current_user") return f == u"hkcu";
    if (r == u"hkey_local_machine") return f == u"hklm";
    return false;
}

} // namespace

RegTextResult ImportRegText(RegKey& root, std::u16string_view rootName, std::string_view bytes, const char* origin) {
    RegTextResult result;
    const char* file = origin ? origin : "(text)";
    std::u16string text = DecodeText(bytes);
    auto warn = [&](int line, const char* why) {
        if (++result.malformed <= kMaxRegWarnings)
            std::fprintf(stderr, "velto-os: registry file %s line %d: %s; line ignored\n", file, line, why);
    };

    RegKey* current = nullptr;
    bool skipping = false; // values of a refused key go with it, unreported
    bool sawHeader = false;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        // One logical line: a trailing backslash continues hex data.
        std::u16string logical;
        bool hex = false;
        int firstLine = lineNo + 1;
        while (pos < text.size()) {
            size_t end = text.find(u'\n', pos);
            if (end == std::u16string::npos) end = text.size();
            std::u16string_view physical = Trim(std::u16string_view(text).substr(pos, end - pos));
            pos = end + 1;
            ++lineNo;
            // Only hex data continues on the next line; strings and keys never
            // do. The first line tells (looking once keeps long data linear).
            if (logical.empty() && !hex) hex = physical.find(u"=hex") != std::u16string_view::npos;
            if (hex && !physical.empty() && physical.back() == u'\\') {
                physical.remove_suffix(1);
                logical += physical;
                continue;
            }
            logical += physical;
            break;
        }
        std::u16string_view line = Trim(logical);
        if (!sawHeader) {
            if (line.empty()) continue;
            if (line == u"Windows Registry Editor Version 5.00" || line == u"REGEDIT4") {
                sawHeader = true;
                continue;
            }
            // Not an export file: nothing of it is taken, as the registry
            // editor refuses it.
            std::fprintf(stderr,
                         "velto-os: registry file %s: no \"Windows Registry Editor Version 5.00\" header line; "
                         "file ignored\n",
                         file);
            result.malformed = 1;
            return result;
        }
        if (line.empty() || line[0] == u';') continue;
        if (line[0] == u'[') {
            skipping = false;
            if (line.back() != u']') {
                warn(firstLine, "unterminated key name");
                current = nullptr;
                continue;
            }
            std::u16string_view path = line.substr(1, line.size() - 2);
            bool remove = !path.empty() && path[0] == u'-';
            if (remove) path.remove_prefix(1);
            size_t sep = path.find(u'\\');
            std::u16string_view first = path.substr(0, sep);
            std::u16string_view rest = sep == std::u16string_view::npos ? std::u16string_view() : path.substr(sep + 1);
            if (!MatchRoot(first, rootName)) {
                warn(firstLine, "key outside this store's root");
                current = nullptr;
                continue;
            }
            if (const char* why = nullptr; !KeyPathFits(rest, &why)) {
                warn(firstLine, why);
                current = nullptr;
                skipping = true;
                continue;
            }
            if (remove) {
                DeleteKeyTree(root, rest);
                current = nullptr;
            } else {
                current = WalkKey(root, rest, true);
            }
            continue;
        }
        if (skipping) continue;
        if (!current) {
            warn(firstLine, "value outside a key");
            continue;
        }
        size_t p = 0;
        std::u16string name;
        if (line[0] == u'@') {
            p = 1;
        } else if (!ReadQuoted(line, p, name)) {
            warn(firstLine, "bad value name");
            continue;
        }
        while (p < line.size() && (line[p] == u' ' || line[p] == u'\t')) ++p;
        if (p >= line.size() || line[p] != u'=') {
            warn(firstLine, "missing '='");
            continue;
        }
        ++p;
        std::u16string_view data = Trim(line.substr(p));
        if (data == u"-") {
            current->DeleteValue(name);
        } else if (!data.empty() && data[0] == u'"') {
            size_t q = 0;
            std::u16string str;
            if (!ReadQuoted(data, q, str) || !Trim(data.substr(q)).empty()) {
                warn(firstLine, "bad string value");
                continue;
            }
            current->SetValue(name, 1, StringBytes(str));
        } else if (data.substr(0, 6) == u"dword:") {
            auto digits = data.substr(6);
            uint32_t v = 0;
            bool ok = !digits.empty() && digits.size() <= 8;
            for (char16_t c : digits) {
                int d = HexDigit(c);
                if (d < 0) ok = false;
                v = v * 16 + uint32_t(d < 0 ? 0 : d);
            }
            if (!ok) {
                warn(firstLine, "bad dword value");
                continue;
            }
            current->SetValue(name, 4, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        } else if (data.substr(0, 3) == u"hex") {
            uint32_t type = 3;
            size_t q = 3;
            if (q < data.size() && data[q] == u'(') {
                size_t close = data.find(u')', q);
                if (close == std::u16string_view::npos || close == q + 1 || close > q + 9) {
                    warn(firstLine, "bad hex type");
                    continue;
                }
                type = 0;
                bool ok = true;
                for (size_t k = q + 1; k < close; ++k) {
                    int d = HexDigit(data[k]);
                    if (d < 0) ok = false;
                    type = type * 16 + uint32_t(d < 0 ? 0 : d);
                }
                if (!ok) {
                    warn(firstLine, "bad hex type");
                    continue;
                }
                q = close + 1;
            }
            if (q >= data.size() || data[q] != u':') {
                warn(firstLine, "missing ':' after hex");
                continue;
            }
            std::vector<uint8_t> bytesOut;
            if (!ReadHexBytes(data.substr(q + 1), bytesOut)) {
                warn(firstLine, "bad hex bytes");
                continue;
            }
            current->SetValue(name, type, std::move(bytesOut));
        } else {
            warn(firstLine, "unknown value format");
        }
    }
    if (result.malformed > kMaxRegWarnings)
        std::fprintf(stderr, "velto-os: registry file %s: %d more malformed lines ignored\n", file,
                     result.malformed - kMaxRegWarnings);
    return result;
}

namespace {

std::string Quote(std::u16string_view s) {
    std::string out = "\"";
    std::string utf8 = ToUtf8(s);
    for (char c : utf8) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

void ExportKey(const RegKey& key, const std::u16string& path, std::string& out) {
    if (!key.Values().empty() || key.subkeys.empty()) {
        // Appended piece by piece (a temporary "[" + path trips a false
        // overlap warning of the compiler's string inlining).
        out += '[';
        out += ToUtf8(path);
        out += "]\n";
        for (const auto& v : key.Values()) {
            out += v.name.empty() ? std::string("@") : Quote(v.name);
            out += '=';
            bool plainString = false;
            if (v.type == 1 && v.data.size() >= 2 && v.data.size() % 2 == 0 && v.data[v.data.size() - 1] == 0 &&
                v.data[v.data.size() - 2] == 0) {
                std::u16string s;
                for (size_t i = 0; i + 2 < v.data.size(); i += 2) s += char16_t(v.data[i] | (v.data[i + 1] << 8));
                if (s.find(u'\0') == std::u16string::npos && s.find(u'\n') == std::u16string::npos) {
                    out += Quote(s);
                    plainString = true;
                }
            }
            if (plainString) {
            } else if (v.type == 4 && v.data.size() == 4) {
                char buf[32];
                uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24);
                std::snprintf(buf, sizeof buf, "dword:%08x", d);
                out += buf;
            } else {
                char buf[32];
                if (v.type == 3)
                    std::snprintf(buf, sizeof buf, "hex:");
                else
                    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
                out += buf;
                for (size_t i = 0; i < v.data.size(); ++i) {
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
                    out += buf;
                }
            }
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& [folded, child] : key.subkeys) ExportKey(*child, path + u"\\" + child->name, out);
}

} // namespace

std::string ExportRegText(const RegKey& root, std::u16string_view rootName) {
    std::string out = "Windows Registry Editor Version 5.00\n\n";
    for (const auto& [folded, child] : root.subkeys)
        ExportKey(*child, std::u16string(rootName) + u"\\" + child->name, out);
    return out;
}

bool ReadRegFile(const char* path, std::string& text) {
    text.clear();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return false;
    const char* why = nullptr;
    if (!std::filesystem::is_regular_file(status))
        why = "not a regular file";
    else if (std::filesystem::file_size(path, ec) > kMaxRegFileBytes || ec)
        why = "larger than 8 MB";
    std::ifstream in;
    if (!why) {
        in.open(path, std::ios::binary);
        if (!in) why = "cannot be read";
    }
    if (!why) {
        // The size may grow after the look: read no more than the limit.
        text.resize(kMaxRegFileBytes + 1);
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(in.gcount()));
        if (text.size() > kMaxRegFileBytes) why = "larger than 8 MB";
    }
    if (!why) return true;
    text.clear();
    std::fprintf(stderr, "velto-os: registry file %s: %s; file ignored\n", path, why);
    return false;
}

} // namespace os::headless
