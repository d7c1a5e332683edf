// The table of UI languages (":/res/languages.xml") and the choice of a language
// code for a locale name.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class LanguageTable
{
public:
    explicit LanguageTable(QChar separator = QLatin1Char('_'),
                           const QString &defaultCode = QStringLiteral("en_US"));

    // Reads the "Code" attribute of every child of the "LanguagePacks" element, in
    // document order. False when the file is missing, does not parse or is not a
    // language table; the codes are then empty.
    bool load(const QString &path);

    // The code for a locale name: the shortest code that contains the name (the first
    // of equally short ones); failing that, the same search with the name cut before
    // its last separator; failing everything, the default code. Empty when the table
    // holds no codes.
    QString find(const QString &localeName);

    QStringList codes() const;
    // Whether the last find() found a code in the table rather than the default.
    bool matched() const;

private:
    QStringList m_codes;
    QChar m_separator;
    QString m_defaultCode;
    bool m_matched = false;
};

// Sets code to the UI language of a locale name such as "de_AT", looked up in the
// language table of the resources. The locale "C" gives "en_CA". Returns false and
// leaves code alone when the table cannot be read.
bool languageFromLocaleName(const QString &localeName, QString &code);

// languageFromLocaleName for the system locale.
bool languageFromSystemLocale(QString &code);
