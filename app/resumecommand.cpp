/*
 * Builds the command that restarts the installer after a reboot. It holds the quoted program path,
 * a --locale only for a language made of letters and "_", the UI switch of the run's level, and
 * --resume --outdir with the payload folder quoted by Windows rules. Each value is refused,
 * filtered or escaped so that none can add arguments.
 */
#include "app/resumecommand.h"
#include "common/logtext.h"

#include "common/uilevel.h"

#include <QDebug>

QString ResumeCommand::build(const QString &programPath, const QString &language, int uiLevel,
                             const QString &payloadFolder)
{
    if (programPath.contains(QLatin1Char('"'))) {
        qWarning().noquote() << "No resume command: the program path holds a double quote:"
                             << LogText::escaped(programPath);
        return QString();
    }

    QString command = QLatin1Char('"') + programPath + QLatin1Char('"');
    if (isSafeLanguage(language))
        command += QStringLiteral(" --locale \"%1\"").arg(language);
    else
        qWarning() << "Leaving the language out of the resume command; it is not a language code:" << language;
    command += uiSwitch(uiLevel);
    command += QStringLiteral(" --resume --outdir ") + quotedArgument(payloadFolder);
    return command;
}

QString ResumeCommand::uiSwitch(int uiLevel)
{
    // EndDialog is a flag on top of the base level; it only appends "+" to the switch.
    const bool endDialog = uiLevel & UiLevel::EndDialog;
    switch (UiLevel::base(uiLevel)) {
    case UiLevel::None:
        return endDialog ? QStringLiteral(" /qn+") : QStringLiteral(" /qn");
    // Flags are appended in a fixed order: basic with HideCancel, EndDialog and ProgressOnly gives
    // " /qb!+-".
    case UiLevel::Basic: {
        QString uiSwitch = QStringLiteral(" /qb");
        if (uiLevel & UiLevel::HideCancel)
            uiSwitch += QLatin1Char('!');
        if (endDialog)
            uiSwitch += QLatin1Char('+');
        if (uiLevel & UiLevel::ProgressOnly)
            uiSwitch += QLatin1Char('-');
        return uiSwitch;
    }
    case UiLevel::Reduced:
        return endDialog ? QStringLiteral(" /qr+") : QStringLiteral(" /qr");
    default:
        // A run with the full wizard resumes with basic UI and the end dialog.
        return QStringLiteral(" /qb+");
    }
}

bool ResumeCommand::isSafeLanguage(const QString &language)
{
    if (language.isEmpty())
        return false;
    for (const QChar c : language) {
        // Digits and "-" are refused too, so for example "en-US" is left out of the command.
        const bool asciiLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!asciiLetter && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

QString ResumeCommand::quotedArgument(const QString &argument)
{
    QString quoted(QLatin1Char('"'));
    // Backslashes are only counted at first, because whether they must be doubled depends on
    // whether a quote follows them.
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // For a\" the one pending backslash becomes three, followed by the quote, so the quote
        // reads back as a literal and the backslash stays.
        if (c == QLatin1Char('"')) {
            quoted += QString(2 * backslashes + 1, QLatin1Char('\\'));
        } else {
            quoted += QString(backslashes, QLatin1Char('\\'));
        }
        quoted += c;
        backslashes = 0;
    }
    quoted += QString(2 * backslashes, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}
