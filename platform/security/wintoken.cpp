/*
 * Emulates process-token handles and privilege adjustment, for the current process only.
 * OpenProcessToken registers a TokenObject that remembers the requested access in the handle
 * table. AdjustTokenPrivileges finds that object, checks for TOKEN_ADJUST_PRIVILEGES, and edits
 * one enabled-privilege set under tokenLock; every handle shares that set. isPrivilegeEnabled
 * reads the same set for other emulated calls such as InitiateShutdownW, and administrator-only
 * privileges count only when the user is an administrator.
 */
#include "platform/wintoken.h"

#include "platform/kernel/handletable.h"
#include "platform/machinefacts.h"
#include "platform/winprocess.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>

using Platform::HandleTable;

namespace {

struct PrivilegeName
{
    const char *name;
    DWORD luid;
    bool administratorOnly;
};

// Windows' own identifiers; the first five are in every user's token, the others only in
// an administrator's.
const PrivilegeName KnownPrivileges[] = {
    {"SeShutdownPrivilege", 19, false},
    {"SeChangeNotifyPrivilege", 23, false},
    {"SeUndockPrivilege", 25, false},
    {"SeIncreaseWorkingSetPrivilege", 33, false},
    {"SeTimeZonePrivilege", 34, false},
    {"SeBackupPrivilege", 17, true},
    {"SeRestorePrivilege", 18, true},
    {"SeDebugPrivilege", 20, true},
};
// This must equal the SeChangeNotifyPrivilege entry above, since that is the one privilege enabled
// from the start.
constexpr DWORD ChangeNotifyLuid = 23;

const PrivilegeName *privilegeByName(const QString &name)
{
    for (const PrivilegeName &privilege : KnownPrivileges) {
        // Names match case-insensitively, so seshutdownprivilege finds identifier 19.
        if (name.compare(QLatin1String(privilege.name), Qt::CaseInsensitive) == 0)
            return &privilege;
    }
    return nullptr;
}

const PrivilegeName *privilegeByLuid(const LUID &luid)
{
    // Every known identifier fits in the low part, so a nonzero high part never matches.
    if (luid.HighPart != 0)
        return nullptr;
    for (const PrivilegeName &privilege : KnownPrivileges) {
        if (privilege.luid == luid.LowPart)
            return &privilege;
    }
    return nullptr;
}

bool tokenHolds(const PrivilegeName &privilege)
{
    return !privilege.administratorOnly || Platform::MachineFacts::isAdministrator();
}

// The enabled privileges of this program's token, shared by all its handles.
QMutex tokenLock;
QSet<DWORD> &enabledPrivileges()
{
    // The set starts with only SeChangeNotifyPrivilege enabled, so SeShutdownPrivilege reads as
    // disabled until AdjustTokenPrivileges enables it. Callers hold tokenLock while using the set.
    static QSet<DWORD> enabled{ChangeNotifyLuid};
    return enabled;
}

class TokenObject : public Platform::KernelObject
{
public:
    explicit TokenObject(DWORD access)
        : access(access)
    {
    }

    const DWORD access;
};

} // namespace

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE *token)
{
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = nullptr;
    // Both the current-process pseudo-handle and any handle whose process ID is this process's are
    // accepted.
    if (process != GetCurrentProcess() && GetProcessId(process) != GetCurrentProcessId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *token = HandleTable::add(std::make_shared<TokenObject>(desiredAccess));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid)
{
    if (!name || !luid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (systemName && systemName[0] != 0) {
        SetLastError(ERROR_BAD_NETPATH);
        return FALSE;
    }
    const PrivilegeName *privilege = privilegeByName(Platform::toQString(name));
    if (!privilege) {
        SetLastError(ERROR_NO_SUCH_PRIVILEGE);
        return FALSE;
    }
    luid->LowPart = privilege->luid;
    luid->HighPart = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, PTOKEN_PRIVILEGES newState, DWORD,
                           PTOKEN_PRIVILEGES previousState, LPDWORD returnLength)
{
    const std::shared_ptr<TokenObject> object = HandleTable::findAs<TokenObject>(token);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The access requested at OpenProcessToken decides this check.
    if (!(object->access & TOKEN_ADJUST_PRIVILEGES)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Reporting the previous state is not supported, so a request for it fails.
    if (previousState || returnLength || (!disableAllPrivileges && !newState)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    QMutexLocker locker(&tokenLock);
    QSet<DWORD> &enabled = enabledPrivileges();
    // Disabling all privileges clears SeChangeNotifyPrivilege too.
    if (disableAllPrivileges) {
        enabled.clear();
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    bool allAssigned = true;
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES &change = newState->Privileges[i];
        const PrivilegeName *privilege = privilegeByLuid(change.Luid);
        // Unknown or unheld privileges are skipped without stopping the rest. For example, asking
        // for SeDebugPrivilege as a non-administrator still applies the other changes and returns
        // TRUE with ERROR_NOT_ALL_ASSIGNED, so callers must check GetLastError.
        if (!privilege || !tokenHolds(*privilege)) {
            allAssigned = false;
            continue;
        }
        if (change.Attributes & SE_PRIVILEGE_ENABLED)
            enabled.insert(privilege->luid);
        else
            enabled.remove(privilege->luid);
    }
    SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    return TRUE;
}

namespace Platform {

bool isPrivilegeEnabled(const QString &name)
{
    const PrivilegeName *privilege = privilegeByName(name);
    // An administrator-only privilege reads as disabled whenever the user is not an administrator.
    if (!privilege || !tokenHolds(*privilege))
        return false;
    QMutexLocker locker(&tokenLock);
    return enabledPrivileges().contains(privilege->luid);
}

} // namespace Platform
