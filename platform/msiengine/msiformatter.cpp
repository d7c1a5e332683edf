#include "platform/msiengine/msiformatter.h"

#include "platform/msiengine/msisystemproperties.h"
#include "platform/winbase.h"

namespace Platform {

QString MsiFormatter::resolve(const QString &name) const
{
    if (name == QLatin1String("~"))
        return QString(QChar(0));
    if (name.size() == 2 && name.at(0) == QLatin1Char('\\'))
        return name.mid(1);
    if (name.startsWith(QLatin1Char('#')) || name.startsWith(QLatin1Char('!')))
        return m_files.value(name.mid(1));
    if (name.startsWith(QLatin1Char('$')))
        return m_components.value(name.mid(1));
    if (name.startsWith(QLatin1Char('%')))
        return environmentVariable(name.mid(1));
    const auto property = m_properties.constFind(name);
    return property != m_properties.constEnd() ? *property : MsiSystemProperties::value(name);
}

QString MsiFormatter::format(const QString &text) const
{
    QString result;
    int position = 0;
    while (position < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), position);
        if (open < 0) {
            result += text.mid(position);
            break;
        }
        // "[\]]" holds a closing bracket as its escaped character.
        const int searchFrom = text.mid(open + 1, 1) == QLatin1String("\\") ? open + 3 : open + 1;
        const int close = text.indexOf(QLatin1Char(']'), searchFrom);
        if (close < 0) {
            result += text.mid(position);
            break;
        }
        result += text.mid(position, open - position);
        const QString name = text.mid(open + 1, close - open - 1);
        // A bracket pair that names nothing stays as it is.
        result += name.isEmpty() ? QStringLiteral("[]") : resolve(name);
        position = close + 1;
    }
    return result;
}

} // namespace Platform
