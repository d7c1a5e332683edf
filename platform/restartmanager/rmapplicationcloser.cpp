/*
 * Closes one application for close(): foreign, this program's own and on-drive processes are
 * refused, a simulated one counts as stopped at once, and only a started child is ever signalled.
 * Before each signal, isRunningChild() looks the pid up again in the process table and compares
 * its start time, so a pid reused by another process is not signalled; waitForEnd() polls the same
 * check.
 */
#include "platform/restartmanager/rmapplicationcloser.h"

#include <QElapsedTimer>
#include <QThread>

#include <signal.h>

namespace Platform {

DWORD RmApplicationCloser::close(const RmApplication &application, bool force)
{
    const ProcessInfo &process = application.process;
    if (application.foreign)
        return RmStatusErrorOnStop;
    switch (process.kind) {
    case ProcessInfo::Kind::Simulated:
        return RmStatusStopped;
    case ProcessInfo::Kind::ThisProgram:
    case ProcessInfo::Kind::OnDrive:
        return RmStatusErrorOnStop;
    case ProcessInfo::Kind::Started:
        break;
    }

    // It has ended already, or its pid now names a different process.
    if (!isRunningChild(process))
        return RmStatusStoppedOther;
    if (::kill(pid_t(process.processId), SIGTERM) != 0)
        return RmStatusErrorOnStop;
    if (waitForEnd(process, EndWaitMs))
        return RmStatusStopped;
    // Without force, when it ended between the checks, or when SIGKILL fails, one last check
    // decides between stopped and still running.
    if (!force || !isRunningChild(process) || ::kill(pid_t(process.processId), SIGKILL) != 0)
        return isRunningChild(process) ? RmStatusErrorOnStop : RmStatusStopped;
    return waitForEnd(process, EndWaitMs) ? RmStatusStopped : RmStatusErrorOnStop;
}

bool RmApplicationCloser::isRunningChild(const ProcessInfo &process)
{
    ProcessInfo now;
    // The table lists started processes only while they run (not as zombies).
    return ProcessTable::find(process.processId, &now) && now.kind == ProcessInfo::Kind::Started
        && now.startTime == process.startTime;
}

bool RmApplicationCloser::waitForEnd(const ProcessInfo &process, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (isRunningChild(process)) {
        if (timer.elapsed() >= milliseconds)
            return false;
        // Polls every 20 ms, so the wait overshoots EndWaitMs by at most about one poll.
        QThread::msleep(20);
    }
    return true;
}

} // namespace Platform
