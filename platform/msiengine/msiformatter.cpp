/*
 * Expands the bracketed names in a package's formatted text from three tables the caller fills
 * (properties, file paths and component folders), falling back to system properties and
 * environment variables. scan() splits the text into plain runs and bracket contents. format()
 * resolves each content through resolve(), while addReferences() only collects the file and
 * component names, so the caller can fill just those.
 */
#include "platform/msiengine/msiformatter.h"

#include "platform/msiengine/msisystemproperties.h"
#include "platform/winbase.h"

namespace Platform {

QString MsiFormatter::resolve(const QString &name) const
{
    // "[~]" yields a single NUL, which planValue() splits a multi-string on.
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
    // A property that was set wins over the system property, even when it was set to empty.
    const auto property = m_properties.constFind(name);
    return property != m_properties.constEnd() ? *property : MsiSystemProperties::value(name);
}

namespace {

// Walks a formatted text: `plain` gets the text between bracket pairs (a bracket without its
// pair is plain text), `named` the name inside each pair.
template <typename Plain, typename Named>
void scan(const QString &text, Plain plain, Named named)
{
    int position = 0;
    while (position < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), position);
        if (open < 0) {
            plain(text.mid(position));
            break;
        }
        // "[\]]" holds a closing bracket as its escaped character.
        const int searchFrom = text.mid(open + 1, 1) == QLatin1String("\\") ? open + 3 : open + 1;
        const int close = text.indexOf(QLatin1Char(']'), searchFrom);
        if (close < 0) {
            // For an unclosed bracket, the rest of the text, bracket included, is plain.
            plain(text.mid(position));
            break;
        }
        plain(text.mid(position, open - position));
        named(text.mid(open + 1, close - open - 1));
        position = close + 1;
    }
}

} // namespace

QString MsiFormatter::format(const QString &text) const
{
    QString result;
    scan(
        text, [&result](const QString &plain) { result += plain; },
        // A bracket pair that names nothing stays as it is.
        [this, &result](const QString &name) { result += name.isEmpty() ? QStringLiteral("[]") : resolve(name); });
    return result;
}

void MsiFormatter::addReferences(const QString &text, QSet<QString> *files, QSet<QString> *components)
{
    scan(
        text, [](const QString &) {},
        [files, components](const QString &name) {
            if (name.startsWith(QLatin1Char('#')) || name.startsWith(QLatin1Char('!')))
                files->insert(name.mid(1));
            else if (name.startsWith(QLatin1Char('$')))
                components->insert(name.mid(1));
        });
}

} // namespace Platform
