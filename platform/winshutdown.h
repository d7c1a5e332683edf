// Shutting down and restarting the system. The stand-in never stops this computer: a
// shutdown or restart that Windows would start is written to the journal as
// "System restart initiated: ..." or "System shutdown initiated: ...".
#pragma once

#include "platform/windefs.h"
#include "platform/wintoken.h"

constexpr DWORD SHUTDOWN_FORCE_OTHERS = 0x00000001;
constexpr DWORD SHUTDOWN_FORCE_SELF = 0x00000002;
constexpr DWORD SHUTDOWN_RESTART = 0x00000004;
constexpr DWORD SHUTDOWN_POWEROFF = 0x00000008;
constexpr DWORD SHUTDOWN_NOREBOOT = 0x00000010;
constexpr DWORD SHUTDOWN_GRACE_OVERRIDE = 0x00000020;
constexpr DWORD SHUTDOWN_INSTALL_UPDATES = 0x00000040;
constexpr DWORD SHUTDOWN_RESTARTAPPS = 0x00000080;
constexpr DWORD SHUTDOWN_HYBRID = 0x00000200;

constexpr DWORD SHTDN_REASON_FLAG_PLANNED = 0x80000000;
constexpr DWORD SHTDN_REASON_MAJOR_APPLICATION = 0x00040000;
constexpr DWORD SHTDN_REASON_MINOR_INSTALLATION = 0x00000002;

// Starts a shutdown or restart of the local machine (machineName null or empty) after the
// grace period. Returns ERROR_SUCCESS, ERROR_ACCESS_DENIED when this program has not
// enabled the shutdown privilege, ERROR_BAD_NETPATH for another machine, and
// ERROR_INVALID_PARAMETER for contradicting flags.
DWORD InitiateShutdownW(LPWSTR machineName, LPWSTR message, DWORD gracePeriod, DWORD shutdownFlags, DWORD reason);
