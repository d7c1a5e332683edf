/*
 * Parses a command-line text of NAME=value pairs separated by blanks into an ordered property
 * list. A value is either unquoted, running to the next blank and holding no quote, or quoted,
 * where a doubled quote stands for one quote. A name given twice keeps its first position and
 * takes the last value. Lookups are linear and case-sensitive.
 */
#include "platform/msicommandline.h"

namespace Platform {

namespace {

// Space, tab, CR and LF separate pairs.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

bool MsiCommandLine::parse(const QString &text, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    // After a failed parse, the pairs read before the error stay in the list.
    m_properties.clear();
    const QChar quote = QLatin1Char('"');
    int pos = 0;
    const int size = text.size();
    while (pos < size) {
        if (isBlank(text.at(pos))) {
            ++pos;
            continue;
        }

        const int nameStart = pos;
        while (pos < size && text.at(pos) != QLatin1Char('=') && !isBlank(text.at(pos)) && text.at(pos) != quote)
            ++pos;
        // The quoted text includes the character that stopped the name: "FOO bar" reports "FOO ".
        if (pos >= size || text.at(pos) != QLatin1Char('='))
            return fail(QStringLiteral("\"%1\" is not of the form NAME=value").arg(text.mid(nameStart, pos - nameStart + 1)));
        const QString name = text.mid(nameStart, pos - nameStart);
        // Text such as "=x" has no name.
        if (name.isEmpty())
            return fail(QStringLiteral("a value without a property name at character %1").arg(pos + 1));
        ++pos; // the "="

        QString value;
        if (pos < size && text.at(pos) == quote) {
            ++pos;
            bool closed = false;
            while (pos < size) {
                if (text.at(pos) == quote) {
                    // The value "say ""hi""" reads as: say "hi".
                    if (pos + 1 < size && text.at(pos + 1) == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                value += text.at(pos++);
            }
            if (!closed)
                return fail(QStringLiteral("the quoted value of %1 is not closed").arg(name));
            // Only a blank or the end may follow the closing quote, so A="x"y fails.
            if (pos < size && !isBlank(text.at(pos)))
                return fail(QStringLiteral("text follows the closing quote of %1").arg(name));
        } else {
            const int valueStart = pos;
            while (pos < size && !isBlank(text.at(pos))) {
                if (text.at(pos) == quote)
                    return fail(QStringLiteral("a quote inside the unquoted value of %1").arg(name));
                ++pos;
            }
            // "A= B=1" gives A an empty value.
            value = text.mid(valueStart, pos - valueStart);
        }
        set(name, value);
    }
    return true;
}

bool MsiCommandLine::contains(const QString &name) const
{
    for (const auto &property : m_properties) {
        if (property.first == name)
            return true;
    }
    return false;
}

QString MsiCommandLine::value(const QString &name) const
{
    for (const auto &property : m_properties) {
        if (property.first == name)
            return property.second;
    }
    // A missing name gives a null string, so contains() is needed to tell it from an empty value.
    return QString();
}

void MsiCommandLine::set(const QString &name, const QString &value)
{
    for (auto &property : m_properties) {
        if (property.first == name) {
            property.second = value;
            return;
        }
    }
    m_properties.append(qMakePair(name, value));
}

} // namespace Platform
