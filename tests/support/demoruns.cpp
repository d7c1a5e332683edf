#include "tests/support/demoruns.h"

#include "tests/support/programprocess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

DemoRuns::DemoRuns(const QString &demoFolder)
    : m_demoFolder(demoFolder)
{
    QFile facts(m_demoFolder + QStringLiteral("/machine.json"));
    if (!facts.open(QIODevice::ReadOnly) || !m_temp.isValid())
        return;
    m_machine.setFacts(QJsonDocument::fromJson(facts.readAll()).object());
    m_valid = true;
}

QProcess *DemoRuns::start(const QStringList &arguments, const QString &program, const QString &temporaryFolder)
{
    const QString temp = temporaryFolder.isEmpty() ? m_temp.path() : temporaryFolder;
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(ProgramProcess::environment(temp, m_machine.root()));
    process->setWorkingDirectory(temp);
    process->start(program.isEmpty() ? m_demoFolder + QStringLiteral("/Corrimand") : program, arguments);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

int DemoRuns::run(const QStringList &arguments, const QString &program)
{
    QProcess *process = start(arguments, program);
    if (!process->waitForFinished(120000)) {
        process->kill();
        process->waitForFinished();
        return -1;
    }
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QString DemoRuns::logText(const QString &temporaryFolder) const
{
    const QStringList logs = ProgramProcess::sessionLogs(temporaryFolder.isEmpty() ? m_temp.path() : temporaryFolder);
    return logs.isEmpty() ? QString() : ProgramProcess::fileText(logs.first());
}

bool DemoRuns::layEarlierInstallation()
{
    QProcess earlier;
    earlier.setProcessEnvironment(ProgramProcess::environment(m_temp.path(), m_machine.root()));
    earlier.start(m_demoFolder + QStringLiteral("/corrimand-demo-machine"), QStringList());
    return earlier.waitForFinished(60000) && earlier.exitStatus() == QProcess::NormalExit && earlier.exitCode() == 0;
}
