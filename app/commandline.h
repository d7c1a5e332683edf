// Reads the program's arguments: the Windows Installer conventions ("/q" switches,
// NAME=VALUE properties, "/norestart", a "/v" inner command line) and the program's
// own switches for the batch modes, the payload and diagnostics.
#pragma once

#include "app/startupstate.h"

#include <QStringList>

class CommandLine
{
public:
    // Changes the state as the arguments say. The first argument is the program and is
    // skipped; unknown arguments are ignored. A value switch without its value (the last
    // argument) is logged as critical and gives false: the run cannot be the one that was
    // asked for, so the caller ends it. "--locale" at the end is only ignored.
    //
    // An argument that matches no rule is ignored, but never silently: a mistyped switch
    // ("/Qn", "-qn") would otherwise turn an unattended run into an interactive one without
    // a word. Each is logged as a warning (ignoredArgumentMessage) and listed in
    // state.ignoredArguments for the console.
    Q_REQUIRED_RESULT static bool apply(const QStringList &arguments, CStartupState &state);

    // Whether an argument after the program asks for help ("/?", "-?", "/h", "-h", "/help",
    // "--help", in any letter case) where a switch may stand, not as the value of a switch.
    // Such a run only prints helpText.
    static bool asksForHelp(const QStringList &arguments);
    // The usual switches, one line each, for a console.
    static QString helpText(const QString &programName);
    // The line that reports an ignored argument, with its control characters escaped.
    static QString ignoredArgumentMessage(const QString &argument);

private:
    static bool isHelpRequest(const QString &argument);
    // Whether argument is a switch that takes the next argument as its value.
    static bool takesValue(const QString &argument, bool hasNext);
    // NAME=VALUE: REBOOT values are normalised, and the assignment is logged.
    static void applyProperty(const QString &assignment, CStartupState &state);
    // "/v...": the payload folder from TARGETDIR and the UI level from a "/q" switch inside.
    static void applyInnerCommandLine(const QString &argument, CStartupState &state);
};
