// Empty in-memory registry stores for both roots, and helpers to set the
// string values a test needs.
//
// Threads: the test's thread; the stores are process-wide, so one test at a
// time.
#pragma once

#include <string>

#include "platform/registry.h"

namespace velto::test {

inline void ResetRegistry() {
    OsRegUseMemoryStore(OS_HKEY_CURRENT_USER);
    OsRegUseMemoryStore(OS_HKEY_LOCAL_MACHINE);
}

inline void SetRegString(OsRegRoot root, const char16_t* key, const char16_t* name, const std::u16string& value) {
    OsRegSetValue(root, key, name, OS_REG_SZ, value.c_str(), uint32_t((value.size() + 1) * sizeof(char16_t)));
}

constexpr const char16_t* kPathsKey = u"Software\\Corvane\\Shared\\Paths";

} // namespace velto::test
