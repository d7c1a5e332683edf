// Access tokens and privileges of the stand-in. This program's token holds the privileges
// an ordinary Windows user has on a workstation, all disabled at first except the change
// notification privilege; a privilege enabled here stays enabled for the rest of the
// process, as on Windows. Other processes' tokens cannot be opened.
// Close token handles with CloseHandle (winsync.h).
#pragma once

#include "platform/windefs.h"

constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;

constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 0x00000001;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
constexpr DWORD SE_PRIVILEGE_REMOVED = 0x00000004;

constexpr LONG ERROR_BAD_NETPATH = 53;
constexpr LONG ERROR_NOT_ALL_ASSIGNED = 1300;
constexpr LONG ERROR_NO_SUCH_PRIVILEGE = 1313;

#define SE_SHUTDOWN_NAME u"SeShutdownPrivilege"
#define SE_CHANGE_NOTIFY_NAME u"SeChangeNotifyPrivilege"

struct LUID
{
    DWORD LowPart;
    LONG HighPart;
};
using PLUID = LUID *;

struct LUID_AND_ATTRIBUTES
{
    LUID Luid;
    DWORD Attributes;
};

// PrivilegeCount entries; callers with more than one allocate room for them after the first.
struct TOKEN_PRIVILEGES
{
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};
using PTOKEN_PRIVILEGES = TOKEN_PRIVILEGES *;

// Only this program's token (GetCurrentProcess()); any other handle fails with
// ERROR_ACCESS_DENIED.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE *token);

// The local identifier of a privilege name (case-insensitive) on this machine (systemName
// null or empty; another machine fails with ERROR_BAD_NETPATH). An unknown name fails with
// ERROR_NO_SUCH_PRIVILEGE.
BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid);

// Enables or disables the listed privileges (or disables all). Returns TRUE when the call
// ran; GetLastError then tells ERROR_SUCCESS, or ERROR_NOT_ALL_ASSIGNED when the token
// lacks one of the privileges (the others are still changed). The token needs
// TOKEN_ADJUST_PRIVILEGES access. The stand-in keeps no previous state: previousState and
// returnLength must be null.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, LPDWORD returnLength);

namespace Platform {
// Whether this program's token has the privilege (by name) enabled at the moment.
bool isPrivilegeEnabled(const QString &name);
} // namespace Platform
