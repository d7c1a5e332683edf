// Closes one application for Restart Manager. A real process this program started is asked
// to end (SIGTERM) and, when the shutdown is forced and it has not ended within the wait,
// killed; it is checked to be the same child before each signal. A simulated application
// only counts as closed: its machine.json row stays for the restart to find.
#pragma once

#include "platform/restartmanager/rmapplication.h"

namespace Platform {

class RmApplicationCloser
{
public:
    // The application's new status: RmStatusStopped, RmStatusStoppedOther when it had ended
    // already, or RmStatusErrorOnStop when it is still running.
    static DWORD close(const RmApplication &application, bool force);

    // How long a started process gets to end after it was asked to.
    static const int EndWaitMs = 3000;

private:
    static bool isRunningChild(const ProcessInfo &process);
    static bool waitForEnd(const ProcessInfo &process, int milliseconds);
};

} // namespace Platform
