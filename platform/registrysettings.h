// Values in the registry as a settings object in native format sees them on Windows:
// a settings path such as "HKEY_CURRENT_USER\Software\Quorvane" and keys written
// "Group/Value" (the last piece names the value, the rest the subkey).
//
// A string list is stored as a multi-string when no entry is empty and none holds a
// NUL; otherwise as binary UTF-16 text in the "@Variant(...)" encoding, so that empty
// entries survive. Entries that begin with "@" are escaped as "@@" in a multi-string.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

class RegistrySettings
{
public:
    explicit RegistrySettings(const QString &path);

    // Missing, unreadable or of another type: an empty list.
    QStringList stringList(const QString &key) const;
    bool setStringList(const QString &key, const QStringList &list);
    // Removes a value, or a group with everything in it. Nothing there is success.
    bool remove(const QString &key);

    static QString encodeStringList(const QStringList &list);
    static QStringList decodeStringList(const QString &text, bool *ok);

private:
    QString m_rootName;
    QString m_basePath;
};

} // namespace Platform
