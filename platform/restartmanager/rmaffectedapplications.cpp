/*
 * Finds which processes use a session's resources and describes each one as an RmApplication.
 * find() walks a snapshot of the process table and joins each process with its machine-facts
 * application row by id. A process counts as affected when its unique key was registered, or its
 * row names a registered file or service. A process that is not simulated also counts when /proc
 * shows it running or holding a registered file. After that, find() adds outside processes that
 * FileUsers reports as holding a registered file, and registered processes the table finds only by
 * id. describe() derives name, type and restartability, and rebootReasons() flags running entries
 * that are this program or critical.
 */
#include "platform/restartmanager/rmaffectedapplications.h"

#include "platform/fileusers.h"
#include "platform/kernel/processfiles.h"
#include "platform/processcreationtime.h"
#include "platform/windowsname.h"
#include "platform/windowspath.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace Platform {

namespace {

// Service names compare case-insensitively.
bool containsText(const QStringList &list, const QString &text)
{
    return std::any_of(list.cbegin(), list.cend(), [&text](const QString &entry) {
        return entry.compare(text, Qt::CaseInsensitive) == 0;
    });
}

// File names compare as Windows compares them, so two names it keeps apart stay apart.
bool namesRegisteredFile(const RmApplicationRow &row, const QStringList &registeredFiles)
{
    // Row files are turned into backslash paths and matched with WindowsName::contains against the
    // registered paths.
    return std::any_of(row.files.cbegin(), row.files.cend(), [&registeredFiles](const QString &file) {
        return WindowsName::contains(registeredFiles, WindowsPath::toBackslashes(file));
    });
}

// The registered files that exist on the drive, as the kernel names them (symbolic links
// resolved), to compare with what /proc shows of a process.
QSet<QString> localFiles(const QStringList &windowsPaths)
{
    // A path with no local counterpart is skipped, and so is a missing file, since
    // canonicalFilePath gives an empty string for it.
    QSet<QString> files;
    for (const QString &path : windowsPaths) {
        const QString local = WindowsPath::toLocal(path);
        if (local.isEmpty())
            continue;
        const QString canonical = QFileInfo(local).canonicalFilePath();
        if (!canonical.isEmpty())
            files.insert(canonical);
    }
    return files;
}

// Whether a real process runs one of the files or has one open.
bool realProcessUses(const ProcessInfo &process, const QSet<QString> &files)
{
    // With no local file there is nothing to match, so /proc is not read.
    if (files.isEmpty())
        return false;
    const QString folder = QStringLiteral("/proc/%1").arg(process.processId);
    // The executable and the open files both come from the process's /proc folder and are compared
    // with the canonical paths.
    if (files.contains(ProcessFiles::executable(folder)))
        return true;
    const QStringList openFiles = ProcessFiles::openFiles(folder);
    return std::any_of(openFiles.cbegin(), openFiles.cend(), [&](const QString &file) { return files.contains(file); });
}

} // namespace

QList<RmApplication> RmAffectedApplications::find(const RmResources &resources)
{
    // Rows are keyed by process id, so when two rows share an id the later one replaces the
    // earlier.
    QHash<DWORD, RmApplicationRow> rows;
    const QList<RmApplicationRow> rowList = RmMachineFacts::applications();
    for (const RmApplicationRow &row : rowList)
        rows.insert(row.processId, row);

    QStringList registeredFiles;
    for (const QString &file : resources.files)
        registeredFiles.append(WindowsPath::toBackslashes(file));
    const QSet<QString> registeredLocalFiles = localFiles(registeredFiles);

    QList<RmApplication> affected;
    const QList<ProcessInfo> processes = ProcessTable::snapshot();
    for (const ProcessInfo &process : processes) {
        const auto row = rows.constFind(process.processId);
        const RmApplicationRow *rowOfProcess = row == rows.cend() ? nullptr : &row.value();
        const RmApplication application = describe(process, rowOfProcess);

        // A registered key matches only when both id and creation time agree, so a process that
        // reused the id is not counted.
        bool uses = resources.processes.contains(application.key);
        if (!uses && rowOfProcess) {
            uses = namesRegisteredFile(*rowOfProcess, registeredFiles)
                || (!rowOfProcess->service.isEmpty() && containsText(resources.services, rowOfProcess->service));
        }
        // Simulated processes are matched only through their key or their row.
        if (!uses && process.kind != ProcessInfo::Kind::Simulated)
            uses = realProcessUses(process, registeredLocalFiles);
        if (uses)
            affected.append(application);
    }

    // Any other process of this computer that holds a registered file.
    const auto foreign = [](const ProcessInfo &process) {
        RmApplication application = describe(process, nullptr);
        application.appType = RmUnknownApp;
        application.foreign = true;
        return application;
    };
    const QList<FileUser> users = FileUsers::find(QStringList(registeredLocalFiles.cbegin(), registeredLocalFiles.cend()));
    for (const FileUser &user : users) {
        // Users that appear in the snapshot as non-simulated processes were already checked above.
        // A simulated process with the same id does not hide a real one.
        const bool listed = std::any_of(processes.cbegin(), processes.cend(), [&user](const ProcessInfo &process) {
            return process.kind != ProcessInfo::Kind::Simulated && process.processId == DWORD(user.processId);
        });
        if (listed)
            continue;
        ProcessInfo process;
        process.processId = DWORD(user.processId);
        process.exeFile = user.name;
        process.kind = ProcessInfo::Kind::OnDrive;
        process.startTime = user.startTime;
        affected.append(foreign(process));
    }
    // A registered process that the table finds only by its id, as it finds any that holds a
    // file of the drive (the installer names such processes as using its files).
    for (const RmProcessKey &key : resources.processes) {
        const bool listed = std::any_of(affected.cbegin(), affected.cend(),
                                        [&key](const RmApplication &application) { return application.key == key; });
        ProcessInfo process;
        // Only OnDrive processes are added here; the snapshot loop has already checked the other
        // kinds.
        if (listed || !ProcessTable::find(key.processId, &process) || process.kind != ProcessInfo::Kind::OnDrive)
            continue;
        const RmApplication application = foreign(process);
        if (application.key == key) // not another process that took the id since
            affected.append(application);
    }
    return affected;
}

DWORD RmAffectedApplications::rebootReasons(const QList<RmApplication> &applications)
{
    DWORD reasons = RmRebootReasonNone;
    for (const RmApplication &application : applications) {
        // Only running or failed-to-stop applications give reasons; stopped or restarted ones are
        // ignored.
        if (application.status != RmStatusRunning && application.status != RmStatusErrorOnStop)
            continue;
        if (application.isThisProgram())
            reasons |= RmRebootReasonDetectedSelf;
        if (application.appType == RmCritical)
            reasons |= RmRebootReasonCriticalProcess;
    }
    return reasons;
}

RmApplication RmAffectedApplications::describe(const ProcessInfo &process, const RmApplicationRow *row)
{
    RmApplication application;
    application.process = process;
    // The key pairs the id with the process's creation time, the same pair callers register
    // through RM_UNIQUE_PROCESS.
    application.key = RmProcessKey{process.processId, ProcessCreationTime::of(process)};
    application.appName = process.exeFile;
    if (process.kind == ProcessInfo::Kind::Started)
        application.appType = RmConsole;
    else if (process.kind == ProcessInfo::Kind::ThisProgram)
        application.appType = RmMainWindow;

    // Without a row, nothing registered the application for a restart.
    if (row) {
        if (!row->appName.isEmpty())
            application.appName = row->appName;
        application.serviceShortName = row->service;
        // A negative row appType means the row gives none. A service name then makes the
        // application RmService, otherwise RmMainWindow.
        if (row->appType >= 0)
            application.appType = RM_APP_TYPE(row->appType);
        else if (!row->service.isEmpty())
            application.appType = RmService;
        else
            application.appType = RmMainWindow;
        application.restartable = row->restartable;
    }
    // Services are always restartable and in terminal session 0, whatever the row says. Critical
    // applications are never restartable.
    if (application.appType == RmService) {
        application.restartable = true;
        application.terminalSessionId = 0;
    }
    if (application.appType == RmCritical)
        application.restartable = false;
    return application;
}

} // namespace Platform
