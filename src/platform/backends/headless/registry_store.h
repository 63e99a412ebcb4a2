// In-process registry store shared by the registry calls and the export-text
// reader and writer. Internal to the headless backend.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace os::headless {

struct RegValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegKey {
    std::u16string name;
    // Sub-keys by folded name; values in the order they were stored.
    std::map<std::u16string, std::unique_ptr<RegKey>> subkeys;
    std::vector<RegValue> values;

    RegValue* FindValue(std::u16string_view name);
    void SetValue(std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
    bool DeleteValue(std::u16string_view name);
};

// Case-insensitive comparison key (ASCII and Latin-1 letters folded).
std::u16string FoldName(std::u16string_view s);

// Splits "A\B\C" and walks or creates the path; null when absent and !create.
RegKey* WalkKey(RegKey& root, std::u16string_view path, bool create);
bool DeleteKeyTree(RegKey& root, std::u16string_view path);

// Export text: reading reports each malformed line through warn (file and
// line in the text) and keeps the rest; writing produces UTF-8 text that the
// reader takes back unchanged.
struct RegTextResult {
    int malformed = 0;
};
RegTextResult ImportRegText(RegKey& root, std::u16string_view rootName, std::string_view text, const char* origin);
std::string ExportRegText(const RegKey& root, std::u16string_view rootName);

} // namespace os::headless
