// Running the real program as a child process in a test: its environment and exit status.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ProgramProcess {

// The path of a program built beside the tests (in the build's bin folder).
QString builtProgram(const QString &name);

// The test's environment with the program's temporary folder (TMPDIR), its machine folder
// and the offscreen platform.
QProcessEnvironment environment(const QString &temporaryFolder, const QString &machineRoot);

// The session logs of the program's `version` (any when "*") in `folder`, as paths, the
// newest first.
QStringList sessionLogs(const QString &folder, const QString &version = QStringLiteral("*"));
// A file's whole text (UTF-8); empty when it cannot be read.
QString fileText(const QString &path);

// A process exit status keeps the low 8 bits of the installer's exit code.
inline int exitStatusOf(int installerExitCode)
{
    return installerExitCode & 0xFF;
}

} // namespace ProgramProcess
