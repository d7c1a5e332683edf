// The System Restore client library ("srclient.dll") of the stand-in. Programs load it by
// name (LoadLibraryW) and look up SRSetRestorePointW, which begins and ends restore points.
//
// machine.json "systemRestore" sets what the machine does (see README.md): whether the
// library is there, the status every call ends with, the first sequence number handed out
// and how long beginning a restore point takes. Begun and ended restore points go to the
// journal; nothing else on this computer changes.
#pragma once

#include "platform/windefs.h"

using INT64 = std::int64_t;

// Event types.
constexpr DWORD BEGIN_SYSTEM_CHANGE = 100;
constexpr DWORD END_SYSTEM_CHANGE = 101;
constexpr DWORD BEGIN_NESTED_SYSTEM_CHANGE = 102;
constexpr DWORD END_NESTED_SYSTEM_CHANGE = 103;

// Restore-point types.
constexpr DWORD APPLICATION_INSTALL = 0;
constexpr DWORD APPLICATION_UNINSTALL = 1;
constexpr DWORD DEVICE_DRIVER_INSTALL = 10;
constexpr DWORD MODIFY_SETTINGS = 12;
constexpr DWORD CANCELLED_OPERATION = 13;

// Description sizes in characters, the terminating zero included: what System Restore keeps,
// and the size of the field.
constexpr int MAX_DESC = 64;
constexpr int MAX_DESC_W = 256;

struct RESTOREPOINTINFOW
{
    DWORD dwEventType;
    DWORD dwRestorePtType;
    INT64 llSequenceNumber;
    WCHAR szDescription[MAX_DESC_W];
};
using PRESTOREPOINTINFOW = RESTOREPOINTINFOW *;

struct STATEMGRSTATUS
{
    DWORD nStatus;
    INT64 llSequenceNumber;
};
using PSTATEMGRSTATUS = STATEMGRSTATUS *;

// The type of SRSetRestorePointW as GetProcAddress hands it out.
using SRSetRestorePointWFunction = BOOL (*)(PRESTOREPOINTINFOW, PSTATEMGRSTATUS);

// Exported by "srclient.dll"; reach it through LoadLibraryW and GetProcAddress.
//
// Begin (100, 102): status 0 and a new sequence number. End (101, 103): the sequence number
// of a restore point of the same kind that is still open, else ERROR_INVALID_DATA. A
// machine.json status other than 0 fails every call with that status (1058: the service is
// disabled). Any other event type gives ERROR_INVALID_PARAMETER. FALSE on failure, with the
// status also as the thread's last error.
BOOL SRSetRestorePointW(PRESTOREPOINTINFOW restorePointInfo, PSTATEMGRSTATUS status);

namespace Platform {

// Whether this machine has the System Restore client library.
bool isSystemRestorePresent();

} // namespace Platform
