#include "platform/msiengine/msiregistrychanges.h"
#include "platform/logescape.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"

#include <string>

namespace Platform {

namespace {

HKEY rootOf(const MsiRegistryItem &item)
{
    return item.root == QLatin1String("HKCU") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

REGSAM viewOf(const MsiRegistryItem &item)
{
    return item.view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

std::u16string wide(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

LPCWSTR text(const std::u16string &wideText)
{
    return reinterpret_cast<LPCWSTR>(wideText.c_str());
}

bool keyExists(const MsiRegistryItem &key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootOf(key), text(wide(key.key)), 0, KEY_READ | viewOf(key), &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

MsiRegistryItem keyOf(const MsiRegistryItem &item, const QString &path)
{
    return MsiRegistryItem{item.root, item.view64, path, QString()};
}

QString failure(const QString &what, const MsiRegistryItem &item, LONG status)
{
    // The common causes in words, as Windows' message for the code says them.
    QString cause;
    switch (status) {
    case ERROR_DISK_FULL:
        cause = QStringLiteral(": there is not enough space on the disk");
        break;
    case ERROR_ACCESS_DENIED:
        cause = QStringLiteral(": access is denied");
        break;
    case ERROR_BADDB:
        cause = QStringLiteral(": the registry hive is damaged");
        break;
    default:
        break;
    }
    return QStringLiteral("%1 %2\\%3 (error %4%5)").arg(what, item.root, item.key).arg(status).arg(cause);
}

} // namespace

bool MsiRegistryChanges::readKey(const MsiRegistryItem &key, QList<Value> *values)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootOf(key), text(wide(key.key)), 0, KEY_READ | viewOf(key), &opened) != ERROR_SUCCESS)
        return false;
    RegKeyGuard guard(opened);
    for (DWORD index = 0;; ++index) {
        DWORD nameChars = 16384;
        std::u16string name(nameChars, u'\0');
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(opened, index, reinterpret_cast<LPWSTR>(&name[0]), &nameChars, nullptr, &type, nullptr, &size)
            != ERROR_SUCCESS) {
            break;
        }
        name.resize(nameChars);
        QByteArray data(int(size), '\0');
        if (RegQueryValueExW(opened, text(name), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size)
            != ERROR_SUCCESS) {
            break;
        }
        data.resize(int(size));
        values->append(Value{QString::fromStdU16String(name), type, data});
    }
    return true;
}

void MsiRegistryChanges::noteKey(const MsiRegistryItem &key)
{
    for (const KeyState &state : qAsConst(m_keys)) {
        if (state.key.sameAs(key))
            return;
    }
    KeyState state;
    state.key = key;
    state.existed = readKey(key, &state.values);
    m_keys.append(state);
}

bool MsiRegistryChanges::write(const MsiPlannedValue &value, QList<MsiRegistryItem> *madeKeys, QString *error)
{
    // Every missing key on the way is noted, outermost first, so that the undo removes
    // them innermost first.
    const QStringList parts = value.item.key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
        const MsiRegistryItem key = keyOf(value.item, path);
        if (!keyExists(key)) {
            noteKey(key);
            madeKeys->append(key);
        }
    }
    noteKey(keyOf(value.item, value.item.key));
    HKEY opened = nullptr;
    const LONG created = RegCreateKeyExW(rootOf(value.item), text(wide(value.item.key)), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_WRITE | viewOf(value.item), nullptr, &opened,
                                         nullptr);
    if (created != ERROR_SUCCESS) {
        *error = failure(QStringLiteral("cannot make the key"), value.item, created);
        return false;
    }
    RegKeyGuard guard(opened);
    if (value.keyOnly)
        return true;
    const LONG set = RegSetValueExW(opened, text(wide(value.item.name)), 0, value.type,
                                    reinterpret_cast<const BYTE *>(value.data.constData()), DWORD(value.data.size()));
    if (set != ERROR_SUCCESS) {
        *error = failure(QStringLiteral("cannot write a value of"), value.item, set);
        return false;
    }
    return true;
}

bool MsiRegistryChanges::removeValue(const MsiRegistryItem &item, QString *error)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootOf(item), text(wide(item.key)), 0, KEY_ALL_ACCESS | viewOf(item), &opened) != ERROR_SUCCESS)
        return true;
    RegKeyGuard guard(opened);
    noteKey(keyOf(item, item.key));
    const LONG status = RegDeleteValueW(opened, text(wide(item.name)));
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        *error = failure(QStringLiteral("cannot remove a value of"), item, status);
        return false;
    }
    return true;
}

void MsiRegistryChanges::removeKeyIfEmpty(const MsiRegistryItem &key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootOf(key), text(wide(key.key)), 0, KEY_READ | viewOf(key), &opened) != ERROR_SUCCESS)
        return;
    DWORD subKeys = 0;
    DWORD values = 0;
    const LONG status = RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS || subKeys != 0 || values != 0)
        return;
    noteKey(key);
    RegDeleteKeyExW(rootOf(key), text(wide(key.key)), viewOf(key), 0);
}

void MsiRegistryChanges::restore(const KeyState &state)
{
    const HKEY root = rootOf(state.key);
    const REGSAM view = viewOf(state.key);
    if (!state.existed) {
        RegDeleteKeyExW(root, text(wide(state.key.key)), view, 0);
        return;
    }
    HKEY opened = nullptr;
    if (RegCreateKeyExW(root, text(wide(state.key.key)), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | view,
                        nullptr, &opened, nullptr)
        != ERROR_SUCCESS) {
        qWarning("Windows Installer stand-in: rollback cannot restore the key %s\\%s", qPrintable(state.key.root),
                 qPrintable(LogEscape::escaped(state.key.key)));
        return;
    }
    RegKeyGuard guard(opened);
    // The values come back in their old order: all of them are written again.
    QList<Value> now;
    readKey(state.key, &now);
    for (const Value &value : qAsConst(now))
        RegDeleteValueW(opened, text(wide(value.name)));
    for (const Value &value : state.values) {
        RegSetValueExW(opened, text(wide(value.name)), 0, value.type,
                       reinterpret_cast<const BYTE *>(value.data.constData()), DWORD(value.data.size()));
    }
}

void MsiRegistryChanges::rollback()
{
    for (auto state = m_keys.crbegin(); state != m_keys.crend(); ++state)
        restore(*state);
    m_keys.clear();
}

} // namespace Platform
