#include "userproxy.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"

#include <string>

namespace {

std::u16string utf16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

bool setText(HKEY key, const char16_t *name, const QString &value)
{
    if (value.isEmpty()) {
        const LONG result = RegDeleteValueW(key, name);
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    const std::u16string data = utf16(value);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                          DWORD((data.size() + 1) * sizeof(char16_t)))
        == ERROR_SUCCESS;
}

} // namespace

bool setUserProxy(const QString &server, const QString &bypass)
{
    Platform::RegKeyGuard key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, key.receive(), nullptr)
        != ERROR_SUCCESS)
        return false;
    const DWORD enable = 1;
    return RegSetValueExW(key.get(), u"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&enable),
                          sizeof(enable))
            == ERROR_SUCCESS
        && setText(key.get(), u"ProxyServer", server) && setText(key.get(), u"ProxyOverride", bypass);
}
