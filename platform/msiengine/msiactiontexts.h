// The descriptions with which the installer announces its standard actions ("Copying new
// files", ...). Windows Installer sends them in the machine's UI language; the stand-in
// does the same from its own table, and in English for a language the table does not
// hold. A description not in the table (a package's own) is sent as it stands.
#pragma once

#include <QString>

namespace Platform {

class MsiActionTexts
{
public:
    // The machine's UI language as a language id ("uiLanguage" of machine.json; 1033,
    // English (United States), when it gives none).
    static int machineLanguage();

    // The English description in the language (a language id; only its primary language
    // counts, so Austrian German speaks German).
    static QString inLanguage(const QString &description, int language);
};

} // namespace Platform
