/*
 * Helpers for tests that run the built program as a child: where it lives, the environment it
 * gets, and reading back its session logs and other files.
 */
#include "tests/support/programprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace ProgramProcess {

QString builtProgram(const QString &name)
{
    // CTest names the folder; a test started by hand runs from it.
    return qEnvironmentVariable("CORRIMAND_TEST_BIN", QCoreApplication::applicationDirPath()) + QLatin1Char('/')
        + name;
}

QProcessEnvironment environment(const QString &temporaryFolder, const QString &machineRoot)
{
    // insert replaces any inherited value, so a child never sees the caller's own temporary folder
    // or display platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temporaryFolder);
    env.insert(QStringLiteral("CORRIMAND_MACHINE"), machineRoot);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QStringList sessionLogs(const QString &folder, const QString &version)
{
    const QDir dir(folder);
    QStringList paths;
    const QString pattern = QStringLiteral("ZeltoCorrimand_%1_*.log").arg(version);
    // QDir::Time sorts newest first; version "*" widens the pattern to logs of every version.
    for (const QString &name : dir.entryList({pattern}, QDir::Files, QDir::Time))
        paths.append(dir.filePath(name));
    return paths;
}

QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace ProgramProcess
