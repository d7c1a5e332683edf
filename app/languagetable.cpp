/*
 * Loads language codes from an XML table and maps a locale name to one of them by substring
 * search. When nothing matches it shortens the name at its last separator and searches again,
 * falling back to a default at the end. load() fills the codes that find() searches, and find()
 * records in m_matched whether its answer came from the table. languageFromLocaleName answers "C"
 * directly, renames "no_NO", then looks the name up in a resource table built with "_" and
 * "en_US".
 */
#include "app/languagetable.h"
#include "common/boundedxml.h"
#include "common/logtext.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QLocale>

LanguageTable::LanguageTable(QChar separator, const QString &defaultCode)
    : m_separator(separator)
    , m_defaultCode(defaultCode)
{
}

bool LanguageTable::load(const QString &path)
{
    // Cleared first, so a failed load leaves no codes from an earlier one.
    m_codes.clear();

    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the table compiled in as a resource
        return false;

    // Compiled in, but read as any outside document is: within the reader's bounds.
    QDomDocument document;
    BoundedXml::Error error;
    if (!BoundedXml::setContent(&document, &file, true, &error)) {
        // Only the parser's position and escaped reason are logged; the codes stay empty.
        qDebug().noquote() << QStringLiteral("Parser error at line %1, column %2:\n%3")
                                  .arg(error.line)
                                  .arg(error.column)
                                  .arg(LogText::escaped(error.reason));
        return false;
    }

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("LanguagePacks"))
        return false;

    // Every child counts, so that positions in the list follow the document.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling())
        m_codes.append(node.toElement().attribute(QStringLiteral("Code")));
    return true;
}

QString LanguageTable::find(const QString &localeName)
{
    // With no codes, not even the default is given, which lets callers tell a failed load apart.
    if (m_codes.isEmpty())
        return QString();

    QString name = localeName;
    for (;;) {
        const QString *best = nullptr;
        for (const QString &code : qAsConst(m_codes)) {
            // The strict "<" keeps the first of equally short codes: with "de_DE" before "de_AT",
            // the name "de" gives "de_DE".
            if (code.contains(name, Qt::CaseSensitive) && (!best || code.size() < best->size()))
                best = &code;
        }
        if (best) {
            m_matched = true;
            return *best;
        }

        // When no code contains "de_CH", it is cut to "de" and searched again.
        const int separatorAt = name.lastIndexOf(m_separator);
        if (separatorAt < 0) {
            m_matched = false;
            // With an empty default the name itself is returned, by now cut before its first
            // separator: "xx_YY" gives "xx".
            return m_defaultCode.isEmpty() ? name : m_defaultCode;
        }
        name.truncate(separatorAt);
    }
}

QStringList LanguageTable::codes() const
{
    return m_codes;
}

bool LanguageTable::matched() const
{
    return m_matched;
}

bool languageFromLocaleName(const QString &localeName, QString &code)
{
    // The neutral locale has no language of its own; show the source texts.
    if (localeName == QLatin1String("C")) {
        code = QStringLiteral("en_CA");
        return true;
    }

    // "no" is the older name of Norwegian Bokmal.
    const QString name = localeName == QLatin1String("no_NO") ? QStringLiteral("nb_NO") : localeName;

    LanguageTable table(QLatin1Char('_'), QStringLiteral("en_US"));
    table.load(QStringLiteral(":/res/languages.xml"));
    const QString found = table.find(name);
    // find() returns empty only when no codes were loaded, since the default "en_US" covers every
    // miss.
    if (found.isEmpty())
        return false;

    code = found;
    qDebug("system locale: %s", qPrintable(LogText::escaped(code)));
    return true;
}

bool languageFromSystemLocale(QString &code)
{
    return languageFromLocaleName(QLocale::system().name(), code);
}
