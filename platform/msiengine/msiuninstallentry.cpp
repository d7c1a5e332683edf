/*
 * Writes and removes a product's entry under the Uninstall key of HKEY_LOCAL_MACHINE, always in
 * the 32-bit registry view. write first calls remove, so the key is made fresh, then creates it
 * and sets each value from the product record. remove opens the parent Uninstall key and deletes
 * the product's subkey with everything below it. Both return the registry status, and a parent or
 * entry that is missing counts as success.
 */
#include "platform/msiengine/msiuninstallentry.h"

#include "platform/msiengine/msiproductversion.h"
#include "platform/regkeyguard.h"
#include "platform/winreg.h"

#include <QString>

namespace Platform {

namespace {

LPCWSTR wide(const QString &text)
{
    // The pointer lives only as long as the QString it came from, so it must be passed straight
    // into the call that reads it.
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

LONG setText(HKEY key, const char16_t *name, const QString &value)
{
    // REG_SZ data counts its terminating NUL: "1.2" is 3 characters, plus 1, times 2 bytes, giving
    // 8.
    const DWORD bytes = DWORD(value.size() + 1) * sizeof(WCHAR);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.utf16()), bytes);
}

LONG setNumber(HKEY key, const char16_t *name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

QString entryPath(const QString &productCode)
{
    // For example "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\" followed by the product
    // code.
    return QString::fromUtf16(MsiUninstallEntry::keyPath) + QLatin1Char('\\') + productCode;
}

} // namespace

LONG MsiUninstallEntry::write(const MsiProductRecord &record)
{
    // A fresh key, so that no value of an earlier version stays behind.
    LONG status = remove(record.productCode);
    if (status != ERROR_SUCCESS)
        return status;

    RegKeyGuard key;
    status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(entryPath(record.productCode)), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_WOW64_32KEY, nullptr, key.receive(), nullptr);
    if (status != ERROR_SUCCESS)
        return status;

    const MsiProductVersion version(record.version);
    // The product code is appended directly after the switch, e.g. "MsiExec.exe /X" followed by
    // the code.
    const QString uninstall = QStringLiteral("MsiExec.exe /X") + record.productCode;
    const QString modify = QStringLiteral("MsiExec.exe /I") + record.productCode;
    // Every value is set before any result is checked, so later values are still tried after one
    // fails. The first failing status in this order is returned, and the key keeps whatever values
    // were written.
    const LONG results[] = {
        setText(key.get(), u"DisplayName", record.name),
        setText(key.get(), u"DisplayVersion", record.version),
        setText(key.get(), u"Publisher", record.publisher),
        setText(key.get(), u"InstallDate", record.installDate),
        setText(key.get(), u"InstallLocation", record.installLocation),
        setText(key.get(), u"InstallSource", record.installSource),
        setText(key.get(), u"ModifyPath", modify),
        setText(key.get(), u"UninstallString", uninstall),
        setNumber(key.get(), u"Language", DWORD(record.language)),
        setNumber(key.get(), u"Version", version.packed()),
        setNumber(key.get(), u"VersionMajor", DWORD(version.majorVersion())),
        setNumber(key.get(), u"VersionMinor", DWORD(version.minorVersion())),
        setNumber(key.get(), u"WindowsInstaller", 1),
    };
    for (const LONG result : results) {
        if (result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

LONG MsiUninstallEntry::remove(const QString &productCode)
{
    RegKeyGuard parent;
    // A missing Uninstall key means no entry exists, so it is treated as already removed.
    LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | KEY_WRITE | KEY_WOW64_32KEY, parent.receive());
    if (status == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return status;
    // SHDeleteKeyW removes the subkey together with all its subkeys and values.
    status = SHDeleteKeyW(parent.get(), wide(productCode));
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

} // namespace Platform
