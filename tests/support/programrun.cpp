/*
 * Gives a child run of the program the test's environment, with TMPDIR, the machine folder and the
 * offscreen platform overriding inherited values.
 */
#include "tests/support/programrun.h"

namespace ProgramRun {

QProcessEnvironment environment(const QString &temporaryFolder, const QString &machineRoot)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporaryFolder);
    env.insert(QStringLiteral("CORRIMAND_MACHINE"), machineRoot);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace ProgramRun
