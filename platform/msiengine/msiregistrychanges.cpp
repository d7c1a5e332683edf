/*
 * Applies an installation's registry changes while recording, in the undo journal, how each
 * touched key looked before. Each key is recorded once per instance: the first noteKey() stores
 * its values, or the fact that it was missing. restore() later writes that record back or deletes
 * the key. write() first walks the key's path so that keys it creates are noted outermost first,
 * and every removal notes its key before deleting anything. Hive writes can be gathered into one
 * RegistryWriteBatch and ended by writeHives().
 */
#include "platform/msiengine/msiregistrychanges.h"
#include "platform/logescape.h"

#include "platform/msiengine/msiundojournal.h"
#include "platform/regkeyguard.h"
#include "platform/registrywritebatch.h"
#include "platform/winreg.h"

#include <string>

namespace Platform {

namespace {

HKEY rootOf(const MsiRegistryItem &item)
{
    // Any root other than "HKCU" goes to HKEY_LOCAL_MACHINE.
    return item.root == QLatin1String("HKCU") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

REGSAM viewOf(const MsiRegistryItem &item)
{
    // The 32-bit view is named explicitly when view64 is false, so the process's default view is
    // never used.
    return item.view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

std::u16string wide(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

LPCWSTR text(const std::u16string &wideText)
{
    // The pointer lives only as long as `wideText`. The callers pass a temporary from wide(),
    // which lasts to the end of the calling expression.
    return reinterpret_cast<LPCWSTR>(wideText.c_str());
}

bool keyExists(const MsiRegistryItem &key)
{
    HKEY opened = nullptr;
    // Any failure to open, access denied included, counts as a missing key.
    if (RegOpenKeyExW(rootOf(key), text(wide(key.key)), 0, KEY_READ | viewOf(key), &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

MsiRegistryItem keyOf(const MsiRegistryItem &item, const QString &path)
{
    return MsiRegistryItem{item.root, item.view64, path, QString()};
}

// The common causes in words, as Windows' message for the code says them.
QString causeOf(LONG status)
{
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
    return cause;
}

QString failure(const QString &what, const MsiRegistryItem &item, LONG status)
{
    // For example, failing to make HKLM key Software\A with status 5 gives "cannot make the key
    // HKLM\Software\A (error 5: access is denied)".
    return QStringLiteral("%1 %2\\%3 (error %4%5)").arg(what, item.root, item.key).arg(status).arg(causeOf(status));
}

} // namespace

MsiRegistryChanges::MsiRegistryChanges(MsiUndoJournal *journal)
    : m_journal(journal)
{
}

// False only when the key cannot be opened; noteKey() takes that to mean the key did not exist.
bool MsiRegistryChanges::readKey(const MsiRegistryItem &key, QList<MsiRegistryValueState> *values)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootOf(key), text(wide(key.key)), 0, KEY_READ | viewOf(key), &opened) != ERROR_SUCCESS)
        return false;
    RegKeyGuard guard(opened);
    for (DWORD index = 0;; ++index) {
        // 16384 characters covers the longest value name the registry allows. Both sizes are reset
        // for each value, because each call overwrites them.
        DWORD nameChars = 16384;
        std::u16string name(nameChars, u'\0');
        DWORD type = 0;
        DWORD size = 0;
        // No data buffer is passed, so this call only reports the name, the type and the data
        // size. Any failure, including running out of values, ends the list.
        if (RegEnumValueW(opened, index, reinterpret_cast<LPWSTR>(&name[0]), &nameChars, nullptr, &type, nullptr, &size)
            != ERROR_SUCCESS) {
            break;
        }
        name.resize(nameChars);
        QByteArray data(int(size), '\0');
        // Reads with the size just reported; a value that grew in between makes this fail, and the
        // list ends there.
        if (RegQueryValueExW(opened, text(name), nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size)
            != ERROR_SUCCESS) {
            break;
        }
        data.resize(int(size));
        values->append(MsiRegistryValueState{QString::fromStdU16String(name), type, data});
    }
    return true;
}

bool MsiRegistryChanges::noteKey(const MsiRegistryItem &key, QString *error)
{
    // Only the first note of a key is kept, because a later snapshot would hold values this call
    // has already changed.
    for (const MsiRegistryItem &noted : qAsConst(m_noted)) {
        if (noted.sameAs(key))
            return true;
    }
    MsiUndoStep step;
    step.kind = MsiUndoStep::Kind::RestoreKey;
    step.key.key = key;
    step.key.existed = readKey(key, &step.key.values);
    if (!m_journal->note(step, error))
        return false;
    // Remembered only after the journal accepted the step, so a failed note is tried again next
    // time.
    m_noted.append(key);
    return true;
}

bool MsiRegistryChanges::prepare(const MsiRegistryItem &key, QList<MsiRegistryItem> *madeKeys, QString *error)
{
    // Every missing key on the way is noted, outermost first, so that the undo removes
    // them innermost first.
    const QStringList parts = key.key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
        const MsiRegistryItem outer = keyOf(key, path);
        if (!keyExists(outer)) {
            if (!noteKey(outer, error))
                return false;
            if (madeKeys)
                madeKeys->append(outer);
        }
    }
    // For a key that already existed, this is where its current values are snapshotted.
    return noteKey(keyOf(key, key.key), error);
}

bool MsiRegistryChanges::write(const MsiPlannedValue &value, QList<MsiRegistryItem> *madeKeys, QString *error)
{
    if (!prepare(value.item, madeKeys, error))
        return false;
    HKEY opened = nullptr;
    const LONG created = RegCreateKeyExW(rootOf(value.item), text(wide(value.item.key)), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, KEY_WRITE | viewOf(value.item), nullptr, &opened,
                                         nullptr);
    if (created != ERROR_SUCCESS) {
        *error = failure(QStringLiteral("cannot make the key"), value.item, created);
        return false;
    }
    RegKeyGuard guard(opened);
    // A key-only item needs nothing more than the key created above.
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
    if (!noteKey(keyOf(item, item.key), error))
        return false;
    const LONG status = RegDeleteValueW(opened, text(wide(item.name)));
    // A value that is already gone counts as removed.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        *error = failure(QStringLiteral("cannot remove a value of"), item, status);
        return false;
    }
    return true;
}

bool MsiRegistryChanges::removeKeyIfEmpty(const MsiRegistryItem &key, QString *error)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootOf(key), text(wide(key.key)), 0, KEY_READ | viewOf(key), &opened) != ERROR_SUCCESS)
        return true;
    DWORD subKeys = 0;
    DWORD values = 0;
    const LONG status = RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    // A key with subkeys or values, or whose counts cannot be read, is left in place.
    if (status != ERROR_SUCCESS || subKeys != 0 || values != 0)
        return true;
    if (!noteKey(key, error))
        return false;
    // The result is ignored; a key that stays is no failure of the removal.
    RegDeleteKeyExW(rootOf(key), text(wide(key.key)), viewOf(key), 0);
    return true;
}

void MsiRegistryChanges::deferHiveWrites()
{
    // Nested callers share the batch already running instead of starting another.
    if (!RegistryWriteBatch::isActive())
        RegistryWriteBatch::begin();
}

void MsiRegistryChanges::clearHiveLeftovers()
{
    RegistryWriteBatch::clearLeftovers();
}

bool MsiRegistryChanges::writeHives(QString *error)
{
    QString hive;
    const LONG status = RegistryWriteBatch::end(&hive);
    if (status == ERROR_SUCCESS)
        return true;
    *error = QStringLiteral("Could not write the registry hive %1 (error %2%3)").arg(hive).arg(status).arg(causeOf(status));
    return false;
}

bool MsiRegistryChanges::restore(const MsiKeyState &state, QString *error)
{
    const HKEY root = rootOf(state.key);
    const REGSAM view = viewOf(state.key);
    // The key did not exist before, so taking the call back means deleting it, and a key already
    // gone is fine. Each key is deleted on its own, so keys inside it need to have gone first.
    if (!state.existed) {
        if (!keyExists(state.key))
            return true;
        const LONG status = RegDeleteKeyExW(root, text(wide(state.key.key)), view, 0);
        if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
            return true;
        *error = failure(QStringLiteral("cannot remove the key"), state.key, status);
        return false;
    }
    HKEY opened = nullptr;
    const LONG created = RegCreateKeyExW(root, text(wide(state.key.key)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS | view, nullptr, &opened, nullptr);
    if (created != ERROR_SUCCESS) {
        *error = failure(QStringLiteral("cannot open the key"), state.key, created);
        return false;
    }
    RegKeyGuard guard(opened);
    // The values come back in their old order: all of them are written again.
    QList<MsiRegistryValueState> now;
    // Every value present now is removed, and then the saved values are written back in their
    // saved order. Subkeys are left as they are.
    readKey(state.key, &now);
    for (const MsiRegistryValueState &value : qAsConst(now)) {
        const LONG status = RegDeleteValueW(opened, text(wide(value.name)));
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            *error = failure(QStringLiteral("cannot remove a value of"), state.key, status);
            return false;
        }
    }
    for (const MsiRegistryValueState &value : state.values) {
        const LONG status = RegSetValueExW(opened, text(wide(value.name)), 0, value.type,
                                           reinterpret_cast<const BYTE *>(value.data.constData()), DWORD(value.data.size()));
        if (status != ERROR_SUCCESS) {
            *error = failure(QStringLiteral("cannot write a value of"), state.key, status);
            return false;
        }
    }
    return true;
}

} // namespace Platform
