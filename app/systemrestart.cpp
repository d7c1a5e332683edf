/*
 * Restarts the computer in steps: open the process token, look up the shutdown privilege and
 * enable it, then request the restart. The privilege is turned off again only after Windows has
 * accepted the request. Each failing step logs its error code and stops the sequence, returning
 * false.
 */
#include "app/systemrestart.h"

#include "platform/handleguard.h"
#include "platform/winprocess.h"
#include "platform/winshutdown.h"
#include "platform/winsync.h"
#include "platform/wintoken.h"

#include <QDebug>

namespace {

// This program's access token, closed when it goes out of scope.
class ProcessToken
{
public:
    ProcessToken()
    {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, m_handle.receive()))
            m_handle.release();
    }

    bool isOpen() const { return bool(m_handle); }

    // Whether the privilege is now in the state asked for; a privilege that the token
    // does not hold is reported by the call as "not all assigned".
    bool setPrivilege(const LUID &privilege, bool enabled)
    {
        TOKEN_PRIVILEGES state{};
        state.PrivilegeCount = 1;
        state.Privileges[0].Luid = privilege;
        state.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
        // The call can report success without changing anything, so the last error must also be
        // ERROR_SUCCESS before the privilege counts as set.
        return AdjustTokenPrivileges(m_handle.get(), FALSE, &state, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
    }

private:
    Platform::HandleGuard m_handle;
};

} // namespace

bool SystemRestart::initiate()
{
    ProcessToken token;
    if (!token.isOpen()) {
        qWarning() << "Error initiating system restart: the process token cannot be opened:" << GetLastError();
        return false;
    }
    // The privilege's locally unique id is looked up on this computer (null system name) before
    // the token can be adjusted.
    LUID shutdownPrivilege{};
    if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &shutdownPrivilege)) {
        qWarning() << "Error initiating system restart: the shutdown privilege is unknown:" << GetLastError();
        return false;
    }
    if (!token.setPrivilege(shutdownPrivilege, true)) {
        qWarning() << "Error initiating system restart: the shutdown privilege is not granted:" << GetLastError();
        return false;
    }

    // No grace period is given. Applications registered for restart are started again, and the
    // reason code records a planned restart by an application installation.
    const DWORD result = InitiateShutdownW(nullptr, nullptr, 0, SHUTDOWN_RESTART | SHUTDOWN_RESTARTAPPS,
                                           SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION
                                               | SHTDN_REASON_MINOR_INSTALLATION);
    if (result != ERROR_SUCCESS) {
        qWarning() << "Error initiating system restart:" << result;
        return false;
    }
    // No previous state was saved, so this switches the privilege off whatever it was before. The
    // result is ignored because the restart is already accepted.
    token.setPrivilege(shutdownPrivilege, false);
    return true;
}
