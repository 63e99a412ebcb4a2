#include "controls/look_settings.h"

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace {
bool g_highVisibility = false;
} // namespace

bool HighVisibility() { return g_highVisibility; }
void SetHighVisibility(bool On) { g_highVisibility = On; }

void LoadHighVisibility() {
    OsHKey key = nullptr;
    if (OsRegOpenKeyRead(OS_HKEY_CURRENT_USER, u"Software\\Corvane\\Shared\\General", &key) != OS_ERROR_SUCCESS) return;
    uint32_t type = 0, size = 0;
    if (OsRegQueryValue(key, u"High Visibility", &type, nullptr, &size) == OS_ERROR_SUCCESS) {
        if (type == OS_REG_DWORD && size == 4) {
            uint32_t v = 0;
            if (OsRegQueryValue(key, u"High Visibility", &type, &v, &size) == OS_ERROR_SUCCESS)
                g_highVisibility = v != 0;
        } else if ((type == OS_REG_SZ || type == OS_REG_EXPAND_SZ) && size <= 64) {
            char16_t buf[32] = {};
            if (OsRegQueryValue(key, u"High Visibility", &type, buf, &size) == OS_ERROR_SUCCESS) {
                // A decimal integer; anything else keeps the current value.
                std::u16string s(buf, size / sizeof(char16_t));
                while (!s.empty() && s.back() == u'\0') s.pop_back();
                size_t i = (!s.empty() && (s[0] == u'-' || s[0] == u'+')) ? 1 : 0;
                bool digits = i < s.size();
                bool nonZero = false;
                for (; i < s.size(); ++i) {
                    if (s[i] < u'0' || s[i] > u'9')
                        digits = false;
                    else if (s[i] != u'0')
                        nonZero = true;
                }
                if (digits) g_highVisibility = nonZero;
            }
        }
    }
    OsRegCloseKey(key);
}
