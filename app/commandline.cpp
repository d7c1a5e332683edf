/*
 * Turns the program's argument list into settings on a CStartupState. apply walks the arguments
 * once, from the second on, and tests each against the switch rules in a fixed order, so the first
 * rule that fits wins. Value switches consume the argument after them, NAME=VALUE pairs go to
 * applyProperty, "/v" arguments go to applyInnerCommandLine, and anything else is recorded as
 * ignored. asksForHelp is a separate pass that uses takesValue to step over switch values, so both
 * must agree on which switches take a value.
 */
#include "app/commandline.h"
#include "common/logtext.h"

#include "common/propertymask.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

// REBOOT takes its value by the first letter, in either case, as the Windows Installer does.
QString normalisedRebootValue(const QString &value)
{
    // An empty value stays empty. Otherwise only the first character counts: "force", "F" and "Fx"
    // all give "Force", and "r" gives "ReallySuppress". A value starting with any other letter,
    // such as "Yes", is kept unchanged.
    if (value.isEmpty())
        return value;
    switch (value.at(0).toUpper().unicode()) {
    case 'F':
        return QStringLiteral("Force");
    case 'R':
        return QStringLiteral("ReallySuppress");
    case 'S':
        return QStringLiteral("Suppress");
    default:
        return value;
    }
}

} // namespace

bool CommandLine::apply(const QStringList &arguments, CStartupState &state)
{
    // Becomes false once any value switch lacks its value. The loop still reads the remaining
    // arguments, so every problem is logged before the caller ends the run.
    bool complete = true;
    const int count = arguments.size();
    // i is also advanced inside takeValue and the --locale branch; that is how a value is consumed
    // and never tested as a switch of its own.
    for (int i = 1; i < count; ++i) {
        const QString &argument = arguments.at(i);
        const bool hasNext = i + 1 < count;

        // A value switch at the end has nothing to take. Running on with the default
        // would do something else than was asked (extract every entry instead of one, run
        // without the admin file), so the command line is refused.
        auto takeValue = [&](QString &target) {
            if (!hasNext) {
                qCritical().noquote() << QStringLiteral("Invalid command line: the switch %1 has no value.")
                                             .arg(LogText::escaped(argument));
                complete = false;
                return false;
            }
            // Pre-increment moves i onto the value, and the loop's ++i then steps past it. For
            // "prog --infile a.bin --list", i goes from 1 to 2 here and to 3 in the next round.
            target = arguments.at(++i);
            return true;
        };

        if (argument == QLatin1String("--list")) {
            state.listMode = true;
        } else if (argument == QLatin1String("--infile")) {
            takeValue(state.archivePath);
        } else if (argument == QLatin1String("--adminfile")) {
            takeValue(state.adminFilePath);
        } else if (argument == QLatin1String("--outfile")) {
            takeValue(state.outputFile);
        } else if (argument == QLatin1String("--extract")
                   || argument.compare(QLatin1String("/a"), Qt::CaseInsensitive) == 0) {
            state.extractMode = true;
        } else if (argument == QLatin1String("--outdir")) {
            // outdirGiven is set only when a folder was actually taken, so a trailing "--outdir"
            // leaves the payload folder marked as not chosen.
            if (takeValue(state.payloadFolder))
                state.outdirGiven = true;
        } else if (argument == QLatin1String("--resume")) {
            state.propertyMap.insert(QStringLiteral("MSIFASTINSTALL"), QStringLiteral("1"));
            state.resume = true;
        } else if (argument == QLatin1String("--file")) {
            QString fileName;
            if (takeValue(fileName))
                state.fileNames.append(fileName);
        } else if (argument.startsWith(QLatin1String("/v"))) {
            // Tested before the "/q" rule and before the '=' rule. So "/vTARGETDIR=C:\X /qn" is
            // read as an inner command line, not as a property named "/vTARGETDIR".
            applyInnerCommandLine(argument, state);
        } else if (argument.startsWith(QLatin1String("/q"))) {
            // Any argument beginning with "/q" is taken, however it continues. The level comes
            // from uiLevelFromSwitch, and the raw text is kept in uiSwitch.
            state.uiLevel = uiLevelFromSwitch(argument);
            state.uiSwitch = argument;
        } else if (argument == QLatin1String("--locale") && hasNext) {
            // A trailing "--locale" gets no value check. It fails the hasNext test, falls through
            // the rules below, and ends up ignored with a warning.
            state.language = arguments.at(++i);
        } else if (argument == QLatin1String("--dry-run")) {
            qDebug() << "***** Dry Run Mode is On *******";
            state.dryRun = true;
        } else if (argument == QLatin1String("--debug-error-report")) {
            state.debugErrorReport = true;
        } else if (argument == QLatin1String("/norestart")) {
            // Written straight into the map, so whichever of "/norestart" and a REBOOT=VALUE
            // argument comes last decides REBOOT.
            state.propertyMap.insert(QStringLiteral("REBOOT"), QStringLiteral("ReallySuppress"));
            qDebug() << "FIELD:" << "REBOOT" << ":" << "ReallySuppress";
        } else if (argument.contains(QLatin1Char('='))) {
            // Checked only after every named switch. A value containing '=' that belongs to a
            // value switch was already consumed above and never reaches this rule.
            applyProperty(argument, state);
        } else if (isHelpRequest(argument)) {
            // Answered before the command line is read: a run that asks for help installs nothing.
        } else {
            // Both logged and collected, so the caller can repeat the ignored arguments on the
            // console.
            state.ignoredArguments.append(argument);
            qWarning().noquote() << ignoredArgumentMessage(argument);
        }
    }
    return complete;
}

bool CommandLine::isHelpRequest(const QString &argument)
{
    static const QStringList requests{QStringLiteral("/?"),    QStringLiteral("-?"),    QStringLiteral("/h"),
                                      QStringLiteral("-h"),    QStringLiteral("/help"), QStringLiteral("--help")};
    // Case-insensitive, so "/HELP" and "-H" are help requests too.
    return requests.contains(argument, Qt::CaseInsensitive);
}

bool CommandLine::takesValue(const QString &argument, bool hasNext)
{
    // Must name the same switches that call takeValue in apply. A switch missing here would let
    // asksForHelp read its value as a help request.
    static const QStringList valueSwitches{QStringLiteral("--infile"), QStringLiteral("--adminfile"),
                                           QStringLiteral("--outfile"), QStringLiteral("--outdir"),
                                           QStringLiteral("--file")};
    return valueSwitches.contains(argument) || (argument == QLatin1String("--locale") && hasNext);
}

bool CommandLine::asksForHelp(const QStringList &arguments)
{
    // Only where a switch may stand: "--outdir /help" names a folder, "--locale -h" a language.
    for (int i = 1; i < arguments.size(); ++i) {
        // For "prog /?" the check fires at i = 1. A switch name such as "--outdir" is never a help
        // request itself.
        if (isHelpRequest(arguments.at(i)))
            return true;
        // Steps over a value. For "prog --locale -h": at i = 1 takesValue is true, i becomes 2,
        // and the loop's increment passes "-h", so false is returned.
        if (takesValue(arguments.at(i), i + 1 < arguments.size()))
            ++i;
    }
    return false;
}

QString CommandLine::helpText(const QString &programName)
{
    const QStringList lines{
        QStringLiteral("Usage: %1 [switches] [NAME=VALUE ...]").arg(programName),
        QStringLiteral("  /qn                 install without any window (unattended)"),
        QStringLiteral("  /qb                 install with a basic progress window "
                       "(/qb! without Cancel, /qb+ with an end dialog, /qb- progress only)"),
        QStringLiteral("  /qr                 install with a reduced window (/qr+ with an end dialog)"),
        QStringLiteral("  /qf                 the full wizard (the default)"),
        QStringLiteral("  /norestart          never restart the computer (REBOOT=ReallySuppress)"),
        QStringLiteral("  NAME=VALUE          set an installer property, for example INSTALL_INK=1"),
        QStringLiteral("  /v\"...\"             an inner command line: TARGETDIR=FOLDER for the packages, a /q switch"),
        QStringLiteral("  --locale CODE       the language of the window, for example de or he"),
        QStringLiteral("  --adminfile FILE    take properties from an admin file"),
        QStringLiteral("  --infile FILE       take the packages from FILE instead of this program"),
        QStringLiteral("  --list              list the packages this program carries"),
        QStringLiteral("  --extract, /a       extract the packages into the payload folder"),
        QStringLiteral("  --file NAME         with --extract: extract only this package (may be repeated)"),
        QStringLiteral("  --outdir FOLDER     the folder the packages are extracted to"),
        QStringLiteral("  --outfile FILE      accepted and not used"),
        QStringLiteral("  --resume            continue an installation after a restart"),
        QStringLiteral("  --dry-run           log what would be installed, install nothing"),
        QStringLiteral("  --debug-error-report  show an error report with a test message"),
        QStringLiteral("  /?, -h, --help      show this help"),
        QStringLiteral("Switches are compared exactly, in lower case as shown (/a in any case). An argument that "
                       "begins with /q is a UI switch read by its third letter: n, b, r or f as above, and any "
                       "other (/quiet, /qx) or none (/q) means no window; /qnn is /qn. An argument that begins "
                       "with /v is an inner command line (/verbose too), one that contains = is a property; any "
                       "other argument (/Qn, -qn, /passive) is ignored with a warning."),
    };
    return lines.join(QLatin1Char('\n'));
}

QString CommandLine::ignoredArgumentMessage(const QString &argument)
{
    // The argument is escaped before it goes into the message, so its control characters cannot
    // break the log line.
    return QStringLiteral("Ignoring the unknown argument \"%1\".").arg(LogText::escaped(argument));
}

void CommandLine::applyProperty(const QString &assignment, CStartupState &state)
{
    // Splits at the first '=': "A=B=C" gives name "A" and value "B=C", and "=X" gives an empty
    // name. apply calls this only when an '=' is present, so equals is never -1.
    const int equals = assignment.indexOf(QLatin1Char('='));
    const QString name = assignment.left(equals);
    QString value = assignment.mid(equals + 1);
    // The comparison is case-sensitive: "reboot=f" is stored as given, without normalising.
    if (name == QLatin1String("REBOOT"))
        value = normalisedRebootValue(value);

    state.propertyMap.insert(name, value);
    // Masking applies to the log only; the map keeps the real value.
    qDebug().noquote() << "FIELD:" << LogText::quoted(name) << ":" << LogText::quoted(maskedPropertyValue(name, value));
}

void CommandLine::applyInnerCommandLine(const QString &argument, CStartupState &state)
{
    // The leading greedy ".*" makes the last TARGETDIR= of the argument count.
    static const QRegularExpression quotedTargetDir(QStringLiteral(".*TARGETDIR=\"([^\"]+).*"),
                                                    QRegularExpression::DotMatchesEverythingOption);
    // Tried only when the quoted form does not match. \S+ stops at the first space, so
    // "TARGETDIR=C:\My Dir" gives "C:\My".
    static const QRegularExpression bareTargetDir(QStringLiteral(".*TARGETDIR=(\\S+)"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    // Unanchored: it takes the first "/q" run anywhere in the argument, up to the next white
    // space.
    static const QRegularExpression uiSwitch(QStringLiteral("(/q\\S*)"));

    // For TARGETDIR="C:\Program Files\X" /qn, the quoted pattern captures C:\Program Files\X, the
    // text between the two quotes.
    QRegularExpressionMatch match = quotedTargetDir.match(argument);
    if (!match.hasMatch())
        match = bareTargetDir.match(argument);
    if (match.hasMatch()) {
        state.payloadFolder = match.captured(1);
        state.outdirGiven = true;
    }

    const QRegularExpressionMatch uiMatch = uiSwitch.match(argument);
    if (uiMatch.hasMatch()) {
        state.uiLevel = uiLevelFromSwitch(uiMatch.captured(1));
        state.uiSwitch = uiMatch.captured(1);
    }
}
