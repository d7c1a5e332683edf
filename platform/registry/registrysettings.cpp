/*
 * Stores and reads string lists as registry values below a root and base path, given together as
 * one path such as HKEY_CURRENT_USER\Software\Example. A key such as "Group/Value" is split into a
 * subkey below the base path and a value name. A list that fits is written as REG_MULTI_SZ, and
 * any other list is serialised with QDataStream into an "@Variant(...)" text stored as REG_BINARY.
 * Each call opens and closes its own registry key through RegKeyGuard, and an unknown root name
 * makes every call return false or an empty list.
 */
#include "platform/registrysettings.h"

#include "platform/regkeyguard.h"
#include "platform/winreg.h"

#include <QDataStream>
#include <QVariant>

#include <vector>

namespace Platform {

namespace {

HKEY rootKey(const QString &name)
{
    // Only the two hive names are known, in any case; any other name gives null.
    if (name.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0)
        return HKEY_CURRENT_USER;
    if (name.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0)
        return HKEY_LOCAL_MACHINE;
    return nullptr;
}

std::u16string utf16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

QString joinPath(const QString &base, const QString &relative)
{
    // Joins with one backslash, leaving it out when either side is empty, e.g. "Software\Example"
    // and "Group" give "Software\Example\Group".
    QString path = base;
    if (!relative.isEmpty())
        path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + relative;
    return path;
}

// Splits "Group/Sub/Value" into the subkey "Group\Sub" and the value name "Value".
void splitKey(const QString &key, QString &subKey, QString &valueName)
{
    // Both kinds of slash count as separators: "Group\Sub/Value" gives subKey "Group\Sub" and
    // valueName "Value", and a key with no slash has an empty subKey.
    QString normalised = key;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = normalised.lastIndexOf(QLatin1Char('/'));
    subKey = slash < 0 ? QString() : normalised.left(slash).replace(QLatin1Char('/'), QLatin1Char('\\'));
    valueName = normalised.mid(slash + 1);
}

QString escapeEntry(const QString &entry)
{
    // A leading '@' is doubled on writing and one is removed on reading, which keeps plain entries
    // apart from the "@Variant(" encoding.
    return entry.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + entry : entry;
}

QString unescapeEntry(const QString &entry)
{
    return entry.startsWith(QLatin1String("@@")) ? entry.mid(1) : entry;
}

} // namespace

RegistrySettings::RegistrySettings(const QString &path)
{
    // E.g. "HKEY_CURRENT_USER/Software/Example" gives the root name HKEY_CURRENT_USER and the base
    // path Software\Example; a path with no separator is only a root name.
    QString normalised = path;
    normalised.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const int separator = normalised.indexOf(QLatin1Char('\\'));
    m_rootName = separator < 0 ? normalised : normalised.left(separator);
    m_basePath = separator < 0 ? QString() : normalised.mid(separator + 1);
}

QString RegistrySettings::encodeStringList(const QStringList &list)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // A fixed stream version keeps the encoded bytes the same for writing and reading.
        stream.setVersion(QDataStream::Qt_4_0);
        stream << QVariant(list);
    }
    // Latin-1 maps each byte to one character and back, so the bytes survive the trip through
    // QString.
    return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

QStringList RegistrySettings::decodeStringList(const QString &text, bool *ok)
{
    *ok = false;
    if (!text.startsWith(QLatin1String("@Variant(")) || !text.endsWith(QLatin1Char(')')))
        return {};
    // Strips the 9-character "@Variant(" prefix and the final ')'.
    QByteArray bytes = text.mid(9, text.size() - 10).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    QVariant value;
    stream >> value;
    // A stream error or a variant of any other type counts as not encoded.
    if (stream.status() != QDataStream::Ok || value.userType() != QMetaType::QStringList)
        return {};
    *ok = true;
    return value.toStringList();
}

QStringList RegistrySettings::stringList(const QString &key) const
{
    const HKEY root = rootKey(m_rootName);
    if (!root)
        return {};
    QString subKey, valueName;
    splitKey(key, subKey, valueName);

    RegKeyGuard holder;
    if (RegOpenKeyExW(root, utf16(joinPath(m_basePath, subKey)).c_str(), 0, KEY_READ, holder.receive()) != ERROR_SUCCESS)
        return {};
    const std::u16string name = utf16(valueName);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(holder.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    // The first query gave the size; the data goes into a buffer two zero bytes longer, and the
    // text takes size / 2 UTF-16 units.
    std::vector<BYTE> data(size + 2, 0);
    if (RegQueryValueExW(holder.get(), name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return {};
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.data()), int(size / 2));

    if (type == REG_MULTI_SZ) {
        QStringList entries;
        // Entries are separated by NULs, and empty parts, including those left by the final double
        // NUL, are skipped.
        for (const QString &entry : text.split(QChar(u'\0'), Qt::SkipEmptyParts))
            entries.append(unescapeEntry(entry));
        return entries;
    }
    if (type == REG_BINARY || type == REG_SZ) {
        bool ok = false;
        const QStringList entries = decodeStringList(text, &ok);
        if (ok)
            return entries;
        // A plain string reads as a one-entry list, as the settings class does.
        return type == REG_SZ ? QStringList(unescapeEntry(QString(text).remove(QChar(u'\0')))) : QStringList();
    }
    return {};
}

bool RegistrySettings::setStringList(const QString &key, const QStringList &list)
{
    const HKEY root = rootKey(m_rootName);
    if (!root)
        return false;
    QString subKey, valueName;
    splitKey(key, subKey, valueName);

    // REG_MULTI_SZ is used only when every entry is non-empty and free of NULs, since other
    // entries would be lost or split on reading; an empty list also takes the encoded form.
    bool multiString = !list.isEmpty();
    for (const QString &entry : list) {
        if (entry.isEmpty() || entry.contains(QChar(u'\0')))
            multiString = false;
    }
    QString text;
    DWORD type = REG_BINARY;
    if (multiString) {
        type = REG_MULTI_SZ;
        for (const QString &entry : list)
            text += escapeEntry(entry) + QChar(u'\0');
        text += QChar(u'\0');
    } else {
        text = encodeStringList(list);
    }

    RegKeyGuard holder;
    if (RegCreateKeyExW(root, utf16(joinPath(m_basePath, subKey)).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, holder.receive(), nullptr) != ERROR_SUCCESS)
        return false;
    // The data is the UTF-16 text at two bytes per unit, including the NULs added above.
    return RegSetValueExW(holder.get(), utf16(valueName).c_str(), 0, type,
                          reinterpret_cast<const BYTE *>(text.utf16()), DWORD(text.size() * 2)) == ERROR_SUCCESS;
}

bool RegistrySettings::remove(const QString &key)
{
    const HKEY root = rootKey(m_rootName);
    if (!root)
        return false;
    QString subKey, valueName;
    splitKey(key, subKey, valueName);

    // A group: the subkey of that name with everything in it.
    const LONG treeResult = SHDeleteKeyW(root, utf16(joinPath(m_basePath, joinPath(subKey, valueName))).c_str());
    // A missing group is fine; the same name is then tried as a value of the parent subkey.
    if (treeResult != ERROR_SUCCESS && treeResult != ERROR_FILE_NOT_FOUND)
        return false;

    RegKeyGuard holder;
    const LONG openResult = RegOpenKeyExW(root, utf16(joinPath(m_basePath, subKey)).c_str(), 0, KEY_SET_VALUE, holder.receive());
    // With no parent subkey there is no such value, which counts as removed.
    if (openResult == ERROR_FILE_NOT_FOUND)
        return true;
    if (openResult != ERROR_SUCCESS)
        return false;
    const LONG valueResult = RegDeleteValueW(holder.get(), utf16(valueName).c_str());
    return valueResult == ERROR_SUCCESS || valueResult == ERROR_FILE_NOT_FOUND;
}

} // namespace Platform
