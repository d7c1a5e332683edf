/*
 * Implements the Restart Manager entry points over a table of sessions. Each call first fetches a
 * copy of its session from RmSessionTable by handle and checks its arguments. It then asks
 * RmMachineFacts whether a configured fault of that step's name should fail it. RmGetList and
 * RmShutdown list the applications that use the session's resources together with those the
 * session already handled. RmShutdown records each application it tried through recordHandled, and
 * RmRestart returns ERROR_REQUEST_OUT_OF_SEQUENCE until the session is marked shut down. Progress
 * goes to the optional callback as a percentage, or as a single 100 when there is nothing to do.
 */
#include "platform/restartmanager.h"

#include "platform/journal.h"
#include "platform/restartmanager/rmaffectedapplications.h"
#include "platform/restartmanager/rmapplicationcloser.h"
#include "platform/restartmanager/rmmachinefacts.h"
#include "platform/restartmanager/rmsessiontable.h"

#include <algorithm>
#include <cstring>

using Platform::ProcessInfo;
using Platform::RmAffectedApplications;
using Platform::RmApplication;
using Platform::RmApplicationCloser;
using Platform::RmMachineFacts;
using Platform::RmProcessKey;
using Platform::RmResources;
using Platform::RmSession;
using Platform::RmSessionTable;

namespace {

// FILETIME keeps a 64-bit count in two halves. A high half of 0x1 and a low half of 0x2 give
// 0x100000002, and toFileTime splits it back the same way.
quint64 fromFileTime(const FILETIME &time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME toFileTime(quint64 value)
{
    return FILETIME{DWORD(value & 0xFFFFFFFFu), DWORD(value >> 32)};
}

// Copies as much of the text as fits, always NUL-terminated.
void copyTruncated(const QString &text, WCHAR *buffer, int capacity)
{
    // capacity counts the NUL. With capacity 33 and a 40-character text, 32 characters are copied
    // and the last slot gets the NUL.
    const int length = std::min(int(text.size()), capacity - 1);
    std::memcpy(buffer, text.utf16(), size_t(length) * sizeof(WCHAR));
    buffer[length] = 0;
}

// Gives the process label for the journal. Found holders of a file are "other", processes this
// program started are "started", and every other kind is "simulated".
QString kindName(const RmApplication &application)
{
    if (application.foreign)
        return QStringLiteral("other");
    const ProcessInfo &process = application.process;
    return process.kind == ProcessInfo::Kind::Started ? QStringLiteral("started") : QStringLiteral("simulated");
}

// An application that failed to stop still runs, so RmStatusErrorOnStop counts as running and a
// later RmShutdown tries it again.
bool isRunning(const RmApplication &application)
{
    return application.status == RmStatusRunning || application.status == RmStatusErrorOnStop;
}

// The applications that use the session's resources now, each with the status this session
// gave it, then those it closed that no longer run.
QList<RmApplication> applicationsOf(const RmSession &session)
{
    QList<RmApplication> applications = RmAffectedApplications::find(session.resources);
    for (RmApplication &application : applications) {
        for (const RmApplication &handled : session.handled) {
            if (handled.key == application.key)
                application.status = handled.status;
        }
    }
    for (const RmApplication &handled : session.handled) {
        const bool listed = std::any_of(applications.cbegin(), applications.cend(),
                                        [&handled](const RmApplication &a) { return a.key == handled.key; });
        if (!listed)
            applications.append(handled);
    }
    return applications;
}

// The percentage is an integer: 1 of 3 gives 33, and 3 of 3 gives 100. A total of 0 reports 100
// directly instead of dividing by zero.
void reportProgress(RM_WRITE_STATUS_CALLBACK callback, int done, int total)
{
    if (callback)
        callback(total == 0 ? 100u : UINT(done * 100 / total));
}

} // namespace

DWORD RmStartSession(DWORD *sessionHandle, DWORD sessionFlags, WCHAR sessionKey[])
{
    if (!sessionHandle || !sessionKey || sessionFlags != 0)
        return ERROR_BAD_ARGUMENTS;
    // A configured "start" fault is returned before any session is created.
    if (const DWORD fault = RmMachineFacts::fault("start"))
        return fault;
    DWORD handle = 0;
    QString key;
    const DWORD result = RmSessionTable::start(&handle, &key);
    if (result != ERROR_SUCCESS)
        return result;
    *sessionHandle = handle;
    // Room for 32 characters plus the NUL, the buffer size the header requires of the caller.
    copyTruncated(key, sessionKey, int(CCH_RM_SESSION_KEY + 1));
    return ERROR_SUCCESS;
}

DWORD RmRegisterResources(DWORD sessionHandle, UINT nFiles, LPCWSTR fileNames[], UINT nApplications,
                          RM_UNIQUE_PROCESS applications[], UINT nServices, LPCWSTR serviceNames[])
{
    // The copy is fetched only to check the handle; the resources are added through the table.
    RmSession session;
    if (!RmSessionTable::get(sessionHandle, &session))
        return ERROR_INVALID_HANDLE;
    if ((nFiles > 0 && !fileNames) || (nApplications > 0 && !applications) || (nServices > 0 && !serviceNames))
        return ERROR_BAD_ARGUMENTS;

    // All names are gathered and checked first, so a null entry anywhere adds nothing to the
    // session.
    RmResources resources;
    for (UINT i = 0; i < nFiles; ++i) {
        if (!fileNames[i])
            return ERROR_BAD_ARGUMENTS;
        resources.files.append(Platform::toQString(fileNames[i]));
    }
    for (UINT i = 0; i < nServices; ++i) {
        if (!serviceNames[i])
            return ERROR_BAD_ARGUMENTS;
        resources.services.append(Platform::toQString(serviceNames[i]));
    }
    for (UINT i = 0; i < nApplications; ++i)
        resources.processes.append(RmProcessKey{applications[i].dwProcessId, fromFileTime(applications[i].ProcessStartTime)});

    // The fault comes after the argument checks, so bad arguments are reported even when a
    // "register" fault is configured.
    if (const DWORD fault = RmMachineFacts::fault("register"))
        return fault;
    return RmSessionTable::addResources(sessionHandle, resources) ? ERROR_SUCCESS : DWORD(ERROR_INVALID_HANDLE);
}

DWORD RmGetList(DWORD sessionHandle, UINT *procInfoNeeded, UINT *procInfo, RM_PROCESS_INFO affectedApps[],
                LPDWORD rebootReasons)
{
    RmSession session;
    if (!RmSessionTable::get(sessionHandle, &session))
        return ERROR_INVALID_HANDLE;
    // The array may be null when *procInfo is 0, which lets a caller ask for the count first.
    if (!procInfoNeeded || !procInfo || !rebootReasons || (*procInfo > 0 && !affectedApps))
        return ERROR_BAD_ARGUMENTS;
    if (const DWORD fault = RmMachineFacts::fault("getList"))
        return fault;

    const QList<RmApplication> applications = applicationsOf(session);
    const UINT count = UINT(applications.size());
    *procInfoNeeded = count;
    *rebootReasons = RmAffectedApplications::rebootReasons(applications);
    if (count > *procInfo) {
        *procInfo = 0;
        return ERROR_MORE_DATA;
    }
    for (UINT i = 0; i < count; ++i) {
        const RmApplication &application = applications.at(int(i));
        RM_PROCESS_INFO &info = affectedApps[i];
        // Each entry is zeroed first, so fields not set below and the unused tails of the strings
        // read as zero.
        std::memset(&info, 0, sizeof(info));
        info.Process.dwProcessId = application.key.processId;
        info.Process.ProcessStartTime = toFileTime(application.key.creationTime);
        copyTruncated(application.appName, info.strAppName, int(CCH_RM_MAX_APP_NAME + 1));
        copyTruncated(application.serviceShortName, info.strServiceShortName, int(CCH_RM_MAX_SVC_NAME + 1));
        info.ApplicationType = application.appType;
        info.AppStatus = application.status;
        info.TSSessionId = application.terminalSessionId;
        info.bRestartable = application.restartable ? TRUE : FALSE;
    }
    *procInfo = count;
    return ERROR_SUCCESS;
}

DWORD RmShutdown(DWORD sessionHandle, DWORD actionFlags, RM_WRITE_STATUS_CALLBACK statusCallback)
{
    RmSession session;
    if (!RmSessionTable::get(sessionHandle, &session))
        return ERROR_INVALID_HANDLE;
    // Only the two RM_SHUTDOWN_TYPE bits are allowed; any other bit gives ERROR_BAD_ARGUMENTS.
    if (actionFlags & ~DWORD(RmForceShutdown | RmShutdownOnlyRegistered))
        return ERROR_BAD_ARGUMENTS;
    if (const DWORD fault = RmMachineFacts::fault("shutdown"))
        return fault;

    QList<RmApplication> running = applicationsOf(session);
    // Applications this session already stopped keep their stopped status and drop out here, so a
    // second RmShutdown does not close them again.
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](const RmApplication &application) { return !isRunning(application); }),
                  running.end());
    // Both refusals come before any application is closed, so ERROR_FAIL_NOACTION_REBOOT means
    // nothing was changed.
    if (RmAffectedApplications::rebootReasons(running) != RmRebootReasonNone)
        return ERROR_FAIL_NOACTION_REBOOT;
    const bool onlyRestartable = actionFlags & RmShutdownOnlyRegistered;
    if (onlyRestartable && std::any_of(running.cbegin(), running.cend(),
                                       [](const RmApplication &application) { return !application.restartable; }))
        return ERROR_FAIL_NOACTION_REBOOT;

    DWORD result = ERROR_SUCCESS;
    const bool force = actionFlags & RmForceShutdown;
    for (int i = 0; i < running.size(); ++i) {
        RmApplication &application = running[i];
        // close returns the new status. Only RmStatusStopped is journalled. A failure sets
        // ERROR_FAIL_SHUTDOWN but the loop still goes on to the rest.
        application.status = RmApplicationCloser::close(application, force);
        if (application.status == RmStatusStopped) {
            Platform::Journal::append(
                QStringLiteral("Restart Manager shutdown: session=%1 flags=0x%2 pid=%3 app=\"%4\" process=%5")
                    .arg(sessionHandle)
                    .arg(actionFlags, 0, 16)
                    .arg(application.key.processId)
                    .arg(application.appName, kindName(application)));
        } else if (application.status == RmStatusErrorOnStop) {
            result = ERROR_FAIL_SHUTDOWN;
        }
        reportProgress(statusCallback, i + 1, running.size());
    }
    if (running.isEmpty())
        reportProgress(statusCallback, 0, 0);
    // Every application tried is recorded, stopped or failed, so applicationsOf reports those
    // statuses from now on.
    RmSessionTable::recordHandled(sessionHandle, running, true);
    return result;
}

DWORD RmRestart(DWORD sessionHandle, DWORD restartFlags, RM_WRITE_STATUS_CALLBACK statusCallback)
{
    RmSession session;
    if (!RmSessionTable::get(sessionHandle, &session))
        return ERROR_INVALID_HANDLE;
    if (restartFlags != 0)
        return ERROR_BAD_ARGUMENTS;
    if (const DWORD fault = RmMachineFacts::fault("restart"))
        return fault;
    // This check comes after the fault check, so a configured "restart" fault is returned even
    // before any shutdown.
    if (!session.shutDown)
        return ERROR_REQUEST_OUT_OF_SEQUENCE;

    QList<RmApplication> restarted;
    // Only applications this session stopped that are also restartable are taken. Failed stops and
    // applications that cannot be restarted keep their status.
    for (const RmApplication &application : qAsConst(session.handled)) {
        if (application.status == RmStatusStopped && application.restartable)
            restarted.append(application);
    }
    for (int i = 0; i < restarted.size(); ++i) {
        RmApplication &application = restarted[i];
        // The status changes only in the table and the journal; no process is started.
        application.status = RmStatusRestarted;
        Platform::Journal::append(QStringLiteral("Restart Manager restart: session=%1 pid=%2 app=\"%3\" process=%4")
                                      .arg(sessionHandle)
                                      .arg(application.key.processId)
                                      .arg(application.appName, kindName(application)));
        reportProgress(statusCallback, i + 1, restarted.size());
    }
    if (restarted.isEmpty())
        reportProgress(statusCallback, 0, 0);
    RmSessionTable::recordHandled(sessionHandle, restarted, false);
    return ERROR_SUCCESS;
}

DWORD RmEndSession(DWORD sessionHandle)
{
    RmSession session;
    if (!RmSessionTable::get(sessionHandle, &session))
        return ERROR_INVALID_HANDLE;
    if (const DWORD fault = RmMachineFacts::fault("end"))
        return fault;
    // The handle was valid at get(), but end() can still report it invalid, and that is passed on.
    return RmSessionTable::end(sessionHandle) ? ERROR_SUCCESS : DWORD(ERROR_INVALID_HANDLE);
}
