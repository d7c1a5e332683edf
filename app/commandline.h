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
    Q_REQUIRED_RESULT static bool apply(const QStringList &arguments, CStartupState &state);

private:
    // NAME=VALUE: REBOOT values are normalised, and the assignment is logged.
    static void applyProperty(const QString &assignment, CStartupState &state);
    // "/v...": the payload folder from TARGETDIR and the UI level from a "/q" switch inside.
    static void applyInnerCommandLine(const QString &argument, CStartupState &state);
};
