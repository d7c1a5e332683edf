/*
 * Lists and ends processes for the Windows-style process calls, mixing rows of the machine facts
 * with real processes read from /proc. snapshot gives the simulated rows of machine.json, then
 * this program, then its living children; a real entry with a row's pid hides that row. find looks
 * there first, then for a process using a file below the drive's root. terminate refuses this
 * program and on-drive processes. It removes a simulated row from machine.json under its lock
 * file, and sends SIGKILL to a started child once that child's identity is checked again. Each
 * success is journaled.
 */
#include "platform/processtable.h"

#include "platform/fileusers.h"
#include "platform/journal.h"
#include "platform/lockfile.h"
#include "platform/machinefacts.h"
#include "platform/machinefolder.h"
#include "platform/securefile.h"
#include "platform/securefolder.h"
#include "platform/windowspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace Platform {

namespace {

const QString ProcessesKey = QStringLiteral("processes");

struct KernelProcess
{
    DWORD processId = 0;
    DWORD parentProcessId = 0;
    char state = 0;
    quint64 startTime = 0;
    QString command; // the kernel's short name, a fallback for the file name
};

// /proc/<pid>/stat: "pid (comm) state ppid ... starttime ..."; comm may hold spaces and
// parentheses, so the fields are counted from the last ')'.
bool readKernelProcess(DWORD processId, KernelProcess *process)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a file of /proc
        return false;
    const QByteArray line = file.readAll();
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    // Skipping ") " after the last parenthesis puts the state at index 0, the parent id at 1, and
    // the start time, stat's field 22, at 19.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    constexpr int StateField = 0;
    constexpr int ParentField = 1;
    constexpr int StartTimeField = 19;
    // A line cut short, or one with an empty state field, is treated as unreadable, the same as a
    // process that ended before its stat file was read.
    if (fields.size() <= StartTimeField || fields.at(StateField).isEmpty())
        return false;
    process->processId = processId;
    process->state = fields.at(StateField).at(0);
    process->parentProcessId = fields.at(ParentField).toUInt();
    process->startTime = fields.at(StartTimeField).toULongLong();
    // The name between the first '(' and the last ')' keeps any parentheses it contains.
    process->command = QString::fromLocal8Bit(line.mid(open + 1, close - open - 1));
    return true;
}

// The executable's file name, as a process snapshot gives it.
QString exeFileOf(const KernelProcess &process)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process.processId));
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    // When the exe link cannot be read, the target is empty and the kernel's short name stands in
    // for it.
    return target.isEmpty() ? process.command : QFileInfo(target).fileName();
}

ProcessInfo realProcessInfo(const KernelProcess &process, ProcessInfo::Kind kind)
{
    ProcessInfo info;
    info.processId = process.processId;
    info.parentProcessId = process.parentProcessId;
    info.exeFile = exeFileOf(process);
    info.kind = kind;
    info.startTime = process.startTime;
    return info;
}

// Rows of machine.json. A row that names no process id or file is passed over.
QList<ProcessInfo> simulatedProcesses(DWORD *parentOfThisProgram)
{
    QList<ProcessInfo> rows;
    const QJsonArray array = MachineFacts::value(ProcessesKey).toArray();
    for (const QJsonValue &value : array) {
        const QJsonObject row = value.toObject();
        ProcessInfo info;
        // Numbers come as JSON doubles. A missing "pid" reads as 0, and like a missing "exeFile"
        // it gets the row skipped.
        info.processId = DWORD(row.value(QStringLiteral("pid")).toDouble());
        info.parentProcessId = DWORD(row.value(QStringLiteral("parentPid")).toDouble());
        info.exeFile = row.value(QStringLiteral("exeFile")).toString();
        if (info.processId == 0 || info.exeFile.isEmpty()) {
            qWarning("machine.json: a \"processes\" row needs \"pid\" and \"exeFile\"; row skipped");
            continue;
        }
        // A flagged row replaces the real parent of this program; with several flagged rows, the
        // last one wins.
        if (row.value(QStringLiteral("startedThisProgram")).toBool())
            *parentOfThisProgram = info.processId;
        rows.append(info);
    }
    return rows;
}

QList<ProcessInfo> startedProcesses()
{
    QList<ProcessInfo> children;
    const DWORD self = DWORD(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const DWORD processId = entry.toUInt(&numeric);
        KernelProcess process;
        // Directories that are not numbers are passed over, and so are processes gone before their
        // stat file is read.
        if (!numeric || !readKernelProcess(processId, &process))
            continue;
        // A child that has ended but is not reaped yet is no longer running.
        if (process.parentProcessId == self && process.state != 'Z')
            children.append(realProcessInfo(process, ProcessInfo::Kind::Started));
    }
    // The result is sorted numerically, because the /proc names come in text order, where "10"
    // sorts before "9".
    std::sort(children.begin(), children.end(),
              [](const ProcessInfo &a, const ProcessInfo &b) { return a.processId < b.processId; });
    return children;
}

DWORD removeSimulatedProcess(const ProcessInfo &process)
{
    const QString name = QStringLiteral("machine.json");
    SecureFolder machine;
    QString error;
    if (!MachineFolder::open(&machine, &error)) {
        qWarning("Cannot open the machine folder: %s", qPrintable(error));
        return ERROR_ACCESS_DENIED;
    }
    // Holding machine.json.lock from the read to the replace keeps another holder of the lock from
    // writing in between and losing this edit.
    LockFile lock(machine, name + QStringLiteral(".lock"));
    if (!lock.lock())
        return ERROR_ACCESS_DENIED;

    // The facts are read where they are (a link to a facts file elsewhere is read through);
    // they are written back beside it and renamed over it, never through a link.
    QFile file;
    // The path goes through the open folder's descriptor, so the file read is the one in the
    // folder opened above, even if that folder's path has changed since.
    if (!SecureFile::openForReading(file, QStringLiteral("/proc/self/fd/%1/%2").arg(machine.descriptor()).arg(name),
                                    nullptr))
        return ERROR_ACCESS_DENIED;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    // A damaged file is left exactly as it is.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return ERROR_INVALID_DATA;

    QJsonObject facts = document.object();
    QJsonArray rows = facts.value(ProcessesKey).toArray();
    // A row must match both pid and exeFile, and only the first match is removed.
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows.at(i).toObject();
        if (DWORD(row.value(QStringLiteral("pid")).toDouble()) != process.processId
            || row.value(QStringLiteral("exeFile")).toString() != process.exeFile)
            continue;
        rows.removeAt(i);
        facts.insert(ProcessesKey, rows);
        if (!MachineFolder::replaceFile(machine, name, QJsonDocument(facts).toJson(), &error)) {
            qWarning("Cannot write the machine facts: %s", qPrintable(error));
            return ERROR_ACCESS_DENIED;
        }
        return ERROR_SUCCESS;
    }
    // Ended already.
    return ERROR_ACCESS_DENIED;
}

DWORD killStartedProcess(const ProcessInfo &process)
{
    KernelProcess now;
    // The process is read again. It must still be this program's child, not a zombie, and have the
    // snapshot's start time, so a pid reused since is not killed. For example, if child 4242 ended
    // and its pid went to another process, the start times differ and the call is refused.
    if (!readKernelProcess(process.processId, &now) || now.parentProcessId != DWORD(::getpid())
        || now.startTime != process.startTime || now.state == 'Z')
        return ERROR_ACCESS_DENIED;
    // TerminateProcess gives the process no chance to clean up.
    if (::kill(pid_t(process.processId), SIGKILL) != 0)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

} // namespace

QList<ProcessInfo> ProcessTable::snapshot()
{
    // Unless a row in machine.json is flagged, this program's parent is the real one.
    DWORD parentOfThisProgram = DWORD(::getppid());
    const QList<ProcessInfo> rows = simulatedProcesses(&parentOfThisProgram);

    QList<ProcessInfo> real;
    KernelProcess self;
    if (readKernelProcess(DWORD(::getpid()), &self)) {
        ProcessInfo info = realProcessInfo(self, ProcessInfo::Kind::ThisProgram);
        info.parentProcessId = parentOfThisProgram;
        real.append(info);
    }
    real += startedProcesses();

    QList<ProcessInfo> table;
    for (const ProcessInfo &row : rows) {
        // A simulated row whose pid belongs to a real process is dropped, so no pid is listed as
        // both a row and a real process.
        const bool taken = std::any_of(real.cbegin(), real.cend(),
                                       [&row](const ProcessInfo &p) { return p.processId == row.processId; });
        if (!taken)
            table.append(row);
    }
    // The order is simulated rows, then this program, then its children sorted by pid.
    return table + real;
}

bool ProcessTable::find(DWORD processId, ProcessInfo *info)
{
    const QList<ProcessInfo> table = snapshot();
    for (const ProcessInfo &process : table) {
        if (process.processId == processId) {
            *info = process;
            return true;
        }
    }
    // A process the installer found using a file of the drive, by the same rule.
    FileUser user;
    KernelProcess process;
    // The fallback asks FileUsers for a process holding a file below the local folder of C:\. It
    // then takes the name FileUsers found rather than the exe link's.
    if (!FileUsers::findBelow(int(processId), WindowsPath::toLocal(QStringLiteral("C:\\")), &user)
        || !readKernelProcess(processId, &process) || process.state == 'Z')
        return false;
    *info = realProcessInfo(process, ProcessInfo::Kind::OnDrive);
    info->exeFile = user.name;
    return true;
}

DWORD ProcessTable::terminate(const ProcessInfo &process, UINT exitCode)
{
    DWORD result = ERROR_ACCESS_DENIED;
    QString kind;
    switch (process.kind) {
    case ProcessInfo::Kind::ThisProgram:
    case ProcessInfo::Kind::OnDrive:
        // This program and processes found on the drive are never ended.
        return ERROR_ACCESS_DENIED;
    case ProcessInfo::Kind::Simulated:
        result = removeSimulatedProcess(process);
        kind = QStringLiteral("simulated");
        break;
    case ProcessInfo::Kind::Started:
        result = killStartedProcess(process);
        kind = QStringLiteral("started");
        break;
    }
    // Only a success is journaled, together with the exit code passed in.
    if (result == ERROR_SUCCESS) {
        Journal::append(QStringLiteral("TerminateProcess pid=%1 exeFile=\"%2\" exitCode=%3 process=%4")
                            .arg(process.processId)
                            .arg(process.exeFile)
                            .arg(exitCode)
                            .arg(kind));
    }
    return result;
}

} // namespace Platform
