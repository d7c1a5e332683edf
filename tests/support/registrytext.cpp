/*
 * Reads and writes registry values as text through the wide-character API. setRegistryText stores
 * or deletes a REG_SZ, registryText reads a value's UTF-16 text and type, and registryValueText
 * renders a value for comparison, with "<missing>" as a placeholder.
 */
#include "tests/support/registrytext.h"

#include "platform/regkeyguard.h"

#include <vector>

namespace {

LPCWSTR wide(const QString &text)
{
    // The pointer is into text's own storage, so it is valid only while that QString lives
    // unchanged.
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

} // namespace

bool setRegistryText(HKEY root, const QString &keyPath, const QString &name, const QString &value)
{
    Platform::RegKeyGuard key;
    if (RegCreateKeyExW(root, wide(keyPath), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.receive(), nullptr)
        != ERROR_SUCCESS)
        return false;
    if (value.isEmpty()) {
        const LONG result = RegDeleteValueW(key.get(), wide(name));
        // A value that is already absent counts as deleted, so clearing twice succeeds.
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    // The size counts the terminator: "abc" is (3 + 1) * 2 = 8 bytes.
    return RegSetValueExW(key.get(), wide(name), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.utf16()),
                          DWORD((value.size() + 1) * sizeof(char16_t)))
        == ERROR_SUCCESS;
}

QString registryText(HKEY root, const QString &keyPath, const QString &name, DWORD *type)
{
    Platform::RegKeyGuard key;
    if (RegOpenKeyExW(root, wide(keyPath), 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return QString();
    DWORD valueType = 0;
    DWORD size = 0;
    QString text;
    if (RegQueryValueExW(key.get(), wide(name), nullptr, &valueType, nullptr, &size) == ERROR_SUCCESS) {
        // The first query only sized the data; two extra zero bytes end the text even when the
        // stored data has no terminator.
        std::vector<BYTE> data(size + 2, 0);
        if (RegQueryValueExW(key.get(), wide(name), nullptr, &valueType, data.data(), &size) == ERROR_SUCCESS)
            text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.data()));
    }
    // Once the key opens, type is always written, and it is 0 when the value query fails.
    if (type)
        *type = valueType;
    return text;
}

QString registryValueText(HKEY root, const QString &keyPath, const QString &name, REGSAM view)
{
    Platform::RegKeyGuard key;
    if (RegOpenKeyExW(root, wide(keyPath), 0, KEY_READ | view, key.receive()) != ERROR_SUCCESS)
        return QStringLiteral("<missing>");
    BYTE data[4096] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegQueryValueExW(key.get(), wide(name), nullptr, &type, data, &size) != ERROR_SUCCESS)
        return QStringLiteral("<missing>");
    if (type == REG_DWORD)
        return QString::number(*reinterpret_cast<const DWORD *>(data));
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(data));
}
