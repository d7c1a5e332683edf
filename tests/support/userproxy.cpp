/*
 * Enables a proxy for the current user: creates or opens Internet Settings under
 * HKEY_CURRENT_USER, sets ProxyEnable to the DWORD 1, then writes ProxyServer and ProxyOverride as
 * text through setRegistryText.
 */
#include "userproxy.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"
#include "tests/support/registrytext.h"

namespace {

const QString InternetSettings = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

} // namespace

bool setUserProxy(const QString &server, const QString &bypass)
{
    Platform::RegKeyGuard key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(InternetSettings.utf16()), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, key.receive(), nullptr)
        != ERROR_SUCCESS)
        return false;
    const DWORD enable = 1;
    // The && chain stops at the first failed write, so a false result can still leave ProxyEnable
    // set to 1.
    return RegSetValueExW(key.get(), u"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&enable),
                          sizeof(enable))
            == ERROR_SUCCESS
        && setRegistryText(HKEY_CURRENT_USER, InternetSettings, QStringLiteral("ProxyServer"), server)
        && setRegistryText(HKEY_CURRENT_USER, InternetSettings, QStringLiteral("ProxyOverride"), bypass);
}
