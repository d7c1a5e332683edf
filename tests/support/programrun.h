// Running the real program as a child process in a test: its environment and exit status.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace ProgramRun {

// The test's environment with the program's temporary folder (TMPDIR), its machine folder
// and the offscreen platform.
QProcessEnvironment environment(const QString &temporaryFolder, const QString &machineRoot);

// A process exit status keeps the low 8 bits of the installer's exit code.
inline int exitStatusOf(int installerExitCode)
{
    return installerExitCode & 0xFF;
}

} // namespace ProgramRun
