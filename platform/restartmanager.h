// Restart Manager of the stand-in: sessions that collect resources (files, processes,
// services), list the applications that use them, close those applications and restart
// them afterwards.
//
// The applications come from the process table (platform/processtable.h): machine.json's
// simulated processes, described further by "restartManager" "applications" rows, and the
// real processes this program started, which use a file when it is their executable or
// one of their open files. Closing a started process sends it SIGTERM (SIGKILL after the
// wait when the shutdown is forced); a simulated application is only marked closed. No
// other process of this computer is ever signalled. Closed and restarted applications are
// journalled. machine.json "restartManager" "faults" makes any call fail with a chosen code
// (see README.md).
#pragma once

#include "platform/windefs.h"

constexpr DWORD CCH_RM_SESSION_KEY = 32; // a GUID as hex digits, without the NUL
constexpr DWORD CCH_RM_MAX_APP_NAME = 255;
constexpr DWORD CCH_RM_MAX_SVC_NAME = 63;
// Sessions one program may hold at a time.
constexpr DWORD RM_MAX_SESSIONS = 64;

// Result codes of the Restart Manager calls, besides those of windefs.h.
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_SEM_TIMEOUT = 121;
constexpr LONG ERROR_BAD_ARGUMENTS = 160;
constexpr LONG ERROR_FAIL_NOACTION_REBOOT = 350;
constexpr LONG ERROR_FAIL_SHUTDOWN = 351;
constexpr LONG ERROR_FAIL_RESTART = 352;
constexpr LONG ERROR_MAX_SESSIONS_REACHED = 353;
constexpr LONG ERROR_REQUEST_OUT_OF_SEQUENCE = 776;
constexpr LONG ERROR_CANCELLED = 1223;

enum RM_APP_TYPE {
    RmUnknownApp = 0,
    RmMainWindow = 1,
    RmOtherWindow = 2,
    RmService = 3,
    RmExplorer = 4,
    RmConsole = 5,
    RmCritical = 1000,
};

enum RM_APP_STATUS {
    RmStatusUnknown = 0x0,
    RmStatusRunning = 0x1,
    RmStatusStopped = 0x2,
    RmStatusStoppedOther = 0x4,
    RmStatusRestarted = 0x8,
    RmStatusErrorOnStop = 0x10,
    RmStatusErrorOnRestart = 0x20,
    RmStatusShutdownMasked = 0x40,
    RmStatusRestartMasked = 0x80,
};

enum RM_REBOOT_REASON {
    RmRebootReasonNone = 0x0,
    RmRebootReasonPermissionDenied = 0x1,
    RmRebootReasonSessionMismatch = 0x2,
    RmRebootReasonCriticalProcess = 0x4,
    RmRebootReasonCriticalService = 0x8,
    RmRebootReasonDetectedSelf = 0x10,
};

enum RM_SHUTDOWN_TYPE {
    RmForceShutdown = 0x1,
    RmShutdownOnlyRegistered = 0x10,
};

// A process as Restart Manager tells processes apart: a reused id has another start time.
struct RM_UNIQUE_PROCESS
{
    DWORD dwProcessId;
    FILETIME ProcessStartTime; // as GetProcessTimes gives the creation time
};

struct RM_PROCESS_INFO
{
    RM_UNIQUE_PROCESS Process;
    WCHAR strAppName[CCH_RM_MAX_APP_NAME + 1];
    WCHAR strServiceShortName[CCH_RM_MAX_SVC_NAME + 1];
    RM_APP_TYPE ApplicationType;
    DWORD AppStatus; // RM_APP_STATUS bits
    DWORD TSSessionId;
    BOOL bRestartable;
};

// Called with the percentage done while applications are closed or restarted.
using RM_WRITE_STATUS_CALLBACK = void (*)(UINT nPercentComplete);

// Opens a session. sessionKey must hold CCH_RM_SESSION_KEY + 1 characters; it receives the
// session's key. flags are reserved (0). ERROR_BAD_ARGUMENTS for a null argument or other
// flags, ERROR_MAX_SESSIONS_REACHED when RM_MAX_SESSIONS sessions are open.
DWORD RmStartSession(DWORD *sessionHandle, DWORD sessionFlags, WCHAR sessionKey[]);

// Adds resources to the session; calls add up. A count above 0 with a null array, or a
// null name, gives ERROR_BAD_ARGUMENTS. A process that is not running (or runs with
// another start time) is accepted and simply affects nothing.
DWORD RmRegisterResources(DWORD sessionHandle, UINT nFiles, LPCWSTR fileNames[], UINT nApplications,
                          RM_UNIQUE_PROCESS applications[], UINT nServices, LPCWSTR serviceNames[]);

// The applications that use the session's resources, with the applications that this
// session has closed. *procInfoNeeded receives their number and *rebootReasons why only a
// restart of the system would free the resources. When *procInfo is smaller than the
// number, nothing is filled, *procInfo becomes 0 and the result is ERROR_MORE_DATA.
// Otherwise *procInfo receives the number of entries filled.
DWORD RmGetList(DWORD sessionHandle, UINT *procInfoNeeded, UINT *procInfo, RM_PROCESS_INFO affectedApps[],
                LPDWORD rebootReasons);

// Closes the applications of RmGetList that still run. Nothing is closed, with
// ERROR_FAIL_NOACTION_REBOOT, when one of them is this program or a critical process, or,
// with RmShutdownOnlyRegistered, when one of them is not restartable. A started process
// that does not end within the wait is killed with RmForceShutdown; without it the result
// is ERROR_FAIL_SHUTDOWN and its status RmStatusErrorOnStop. statusCallback may be null.
DWORD RmShutdown(DWORD sessionHandle, DWORD actionFlags, RM_WRITE_STATUS_CALLBACK statusCallback);

// Restarts the restartable applications that RmShutdown closed in this session (the
// journal records them; nothing is started here). ERROR_REQUEST_OUT_OF_SEQUENCE before
// RmShutdown. restartFlags are reserved (0).
DWORD RmRestart(DWORD sessionHandle, DWORD restartFlags, RM_WRITE_STATUS_CALLBACK statusCallback);

// Ends the session. Closed applications that were not restarted stay closed.
DWORD RmEndSession(DWORD sessionHandle);
