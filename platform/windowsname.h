// File and folder names as Windows compares them: each UTF-16 character upper-cased by its
// own simple mapping, and nothing folded beyond that. Unicode case folding would take the
// Kelvin sign for "K" and "ß" for "ss"; Windows keeps such names apart, and so must any
// code that decides which file on the drive a name means.
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

class WindowsName
{
public:
    // The form two names share exactly when Windows takes them for the same name; for
    // keys of a QHash or QSet.
    static QString key(const QString &name);
    static bool same(const QString &left, const QString &right);
    // Whether `names` holds a name Windows takes for `name`.
    static bool contains(const QStringList &names, const QString &name);
};

} // namespace Platform
