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
    // The hash of key(name), computed without making it.
    static uint hash(const QString &name, uint seed = 0);
};

// A name that hashes and compares as Windows compares names, for a QSet or QHash that holds
// thousands of names: it keeps the name as it is given (shared, not copied) and makes no
// upper-cased copy of it, where a key() per entry would double what the set holds.
struct WindowsNameKey
{
    QString name;
};

inline bool operator==(const WindowsNameKey &left, const WindowsNameKey &right)
{
    return WindowsName::same(left.name, right.name);
}

inline uint qHash(const WindowsNameKey &key, uint seed = 0)
{
    return WindowsName::hash(key.name, seed);
}

} // namespace Platform
