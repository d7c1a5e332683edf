// The command that Windows runs at the next logon (the RunOnce entry) to start the
// installer again after a restart, with the run's language, UI level and payload folder:
//     "<program>" --locale "<language>" /qb+ --resume --outdir "<payload folder>"
#pragma once

#include <QString>

class ResumeCommand
{
public:
    // The whole command. A language that is not made of letters and "_" only is left out
    // (with a warning), so that it cannot add arguments. Empty, with a warning, when the
    // program path holds a double quote: Windows reads the program name up to the next
    // quote, so such a path cannot be written safely (nor can it exist on Windows).
    static QString build(const QString &programPath, const QString &language, int uiLevel,
                         const QString &payloadFolder);

    // The UI switch of the level, with a leading space: " /qn", " /qb!+", " /qr", " /qb+", ...
    static QString uiSwitch(int uiLevel);

    // A language code such as "en_US": ASCII letters and "_", at least one character.
    static bool isSafeLanguage(const QString &language);

    // The argument in double quotes by the Windows command-line rules: a quote inside is
    // escaped with a backslash, and backslashes before a quote or the closing quote are
    // doubled, so that the argument reads back exactly and ends where it should.
    static QString quotedArgument(const QString &argument);
};
