// In-process registry store shared by the registry calls and the export-text
// reader and writer. Internal to the headless backend.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace os::headless {

// The system's own limits: a key name of at most 255 characters, at most
// 512 levels of keys below a root. Deeper or longer keys are refused.
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxKeyDepth = 512;
// Far beyond any settings file; a larger "file" is a device or a mistake.
constexpr size_t kMaxRegFileBytes = 8u << 20;
// Malformed lines reported one by one; the rest are counted in one line.
constexpr int kMaxRegWarnings = 10;

struct RegValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegKey {
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    // Frees the tree below without recursion, so no depth overflows the stack.
    ~RegKey();

    std::u16string name;
    // Sub-keys by folded name.
    std::map<std::u16string, std::unique_ptr<RegKey>> subkeys;

    // Values in the order they were stored. Lookup, storing and deleting
    // take constant time on average, so importing n values is linear.
    const std::vector<RegValue>& Values() const;
    RegValue* FindValue(std::u16string_view name);
    void SetValue(std::u16string_view name, uint32_t type, std::vector<uint8_t> data);
    bool DeleteValue(std::u16string_view name);

private:
    // A deleted value leaves a gap (an entry missing from index_) that the
    // next ordered read closes, so a run of deletions costs one pass.
    void Compact() const;
    mutable std::vector<RegValue> values_;
    mutable std::vector<bool> live_;
    mutable std::unordered_map<std::u16string, size_t> index_; // folded name -> slot
    mutable size_t gaps_ = 0;
};

// Case-insensitive comparison key (ASCII and Latin-1 letters folded).
std::u16string FoldName(std::u16string_view s);

// False, with why set, when the path has a name longer than kMaxKeyNameChars
// or more than kMaxKeyDepth levels.
bool KeyPathFits(std::u16string_view path, const char** why = nullptr);
// Splits "A\B\C" and walks or creates the path; null when absent and !create,
// and when creating a path that does not fit.
RegKey* WalkKey(RegKey& root, std::u16string_view path, bool create);
bool DeleteKeyTree(RegKey& root, std::u16string_view path);

// Export text: reading reports malformed lines through stderr (file and line
// in the text; the first kMaxRegWarnings, then a count) and keeps the rest;
// a text without the export header line is refused whole with one warning.
// Writing produces UTF-8 text that the reader takes back unchanged.
struct RegTextResult {
    int malformed = 0;
};
RegTextResult ImportRegText(RegKey& root, std::u16string_view rootName, std::string_view text, const char* origin);
std::string ExportRegText(const RegKey& root, std::u16string_view rootName);

// Reads a registry file for import: only a regular file of at most
// kMaxRegFileBytes (a device, a FIFO or a folder is never opened). False,
// with one warning naming the file, when it exists but is not such a file;
// false and silent when it does not exist.
bool ReadRegFile(const char* path, std::string& text);

} // namespace os::headless
