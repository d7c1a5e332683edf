/*
 * Starts the demo program in child processes whose environment points at one machine root and a
 * temporary folder, and keeps ownership of every QProcess. The constructor reads the machine
 * facts, and the object is valid only if they load. On destruction the owned processes go first.
 * Then repeated sweeps of /proc kill any process carrying this machine's variable whose parent is
 * now this process.
 */
#include "tests/support/demoruns.h"

#include "tests/support/programprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The parent's id of a process, from /proc/<pid>/stat ("pid (name) state ppid ..."); -1
// when the process is gone.
pid_t parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces, so fields are taken after the last ')'. For "12 (a
    // b) S 7 …", mid gives "S 7 …", and field 1 is 7.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields.at(1).toInt()) : -1;
}

bool hasVariable(const QString &pid, const QByteArray &variable)
{
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    // environ holds NUL-separated NAME=VALUE entries, and contains() needs a whole entry to match,
    // so a longer root sharing the same prefix does not count.
    return environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(variable);
}

} // namespace

DemoRuns::DemoRuns(const QString &demoFolder)
    : m_demoFolder(demoFolder)
{
    // A program a run starts detached, or a child of a run that was killed, comes to this
    // process instead of to init, so that the object can end it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QFile facts(m_demoFolder + QStringLiteral("/machine.json"));
    // Without the facts file or a usable temporary folder, m_valid stays false.
    if (!facts.open(QIODevice::ReadOnly) || !m_temp.isValid())
        return;
    m_machine.setFacts(QJsonDocument::fromJson(facts.readAll()).object());
    m_valid = true;
}

DemoRuns::~DemoRuns()
{
    m_processes.clear(); // a QProcess kills its process and waits for it
    endLeftPrograms();
}

void DemoRuns::endLeftPrograms()
{
    // Sweeps until one finds nothing, because killing a process can hand its own children to this
    // subreaper, and the next sweep catches them.
    for (bool found = true; found;) {
        found = false;
        for (const qint64 pid : processesOn(m_machine.root())) {
            // Processes on the same machine root whose parent is something else are left running.
            if (parentOf(QString::number(pid)) != ::getpid())
                continue;
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), nullptr, 0);
            found = true;
        }
    }
}

QList<qint64> DemoRuns::processesOn(const QString &machineRoot)
{
    const QByteArray variable = "CORRIMAND_MACHINE=" + QFile::encodeName(machineRoot);
    QList<qint64> found;
    // Numeric entries of /proc are processes; this process's own id is skipped.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString &pid : pids) {
        if (pid.toLongLong() != qint64(::getpid()) && hasVariable(pid, variable))
            found.append(pid.toLongLong());
    }
    return found;
}

QProcess *DemoRuns::start(const QStringList &arguments, const QString &program, const QString &temporaryFolder)
{
    // An empty folder means the object's shared temporary folder, which is also where logText
    // looks by default.
    const QString temp = temporaryFolder.isEmpty() ? m_temp.path() : temporaryFolder;
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(ProgramProcess::environment(temp, m_machine.root()));
    process->setWorkingDirectory(temp);
    process->start(program.isEmpty() ? m_demoFolder + QStringLiteral("/Corrimand") : program, arguments);
    m_processes.push_back(std::move(process));
    // The pointer stays valid until the object is destroyed.
    return m_processes.back().get();
}

int DemoRuns::run(const QStringList &arguments, const QString &program)
{
    QProcess *process = start(arguments, program);
    // Waits two minutes at most; a timeout kills the process and returns -1, as a crash does.
    if (!process->waitForFinished(120000)) {
        process->kill();
        process->waitForFinished();
        return -1;
    }
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QString DemoRuns::logText(const QString &temporaryFolder) const
{
    // Only the first session log found is read; the text is empty when there is none.
    const QStringList logs = ProgramProcess::sessionLogs(temporaryFolder.isEmpty() ? m_temp.path() : temporaryFolder);
    return logs.isEmpty() ? QString() : ProgramProcess::fileText(logs.first());
}

bool DemoRuns::layEarlierInstallation()
{
    QProcess earlier;
    earlier.setProcessEnvironment(ProgramProcess::environment(m_temp.path(), m_machine.root()));
    earlier.start(m_demoFolder + QStringLiteral("/corrimand-demo-machine"), QStringList());
    // True only when the helper finishes within a minute and exits normally with code 0.
    return earlier.waitForFinished(60000) && earlier.exitStatus() == QProcess::NormalExit && earlier.exitCode() == 0;
}
