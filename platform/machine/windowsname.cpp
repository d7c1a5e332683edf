#include "platform/windowsname.h"

namespace Platform {

QString WindowsName::key(const QString &name)
{
    QString upper = name;
    // One code unit at a time: a surrogate stays as it is, as it does on Windows.
    for (QChar &unit : upper)
        unit = unit.toUpper();
    return upper;
}

uint WindowsName::hash(const QString &name, uint seed)
{
    // Each unit upper-cased as key() does it, mixed as it comes: equal under same(), equal here.
    uint result = seed ^ uint(name.size());
    for (const QChar unit : name)
        result = (result << 5) - result + unit.toUpper().unicode();
    return result;
}

bool WindowsName::same(const QString &left, const QString &right)
{
    if (left.size() != right.size())
        return false;
    for (int i = 0; i < left.size(); ++i) {
        if (left.at(i) != right.at(i) && left.at(i).toUpper() != right.at(i).toUpper())
            return false;
    }
    return true;
}

bool WindowsName::contains(const QStringList &names, const QString &name)
{
    for (const QString &known : names) {
        if (same(known, name))
            return true;
    }
    return false;
}

} // namespace Platform
