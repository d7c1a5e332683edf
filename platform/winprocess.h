// Process calls of the stand-in over Platform::ProcessTable: a process opened here is one of
// machine.json's simulated rows, this program, or a real process this program started.
// Ending a simulated process removes its row from machine.json; ending a started one kills
// it. Both are journalled. No other process of this computer can be opened or signalled.
// Close process handles with CloseHandle (winsync.h).
#pragma once

#include "platform/windefs.h"

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

DWORD GetCurrentProcessId();
// A pseudo handle that stands for this program in the calls below; it needs no closing.
HANDLE GetCurrentProcess();

// Null with ERROR_INVALID_PARAMETER when no such process is listed.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// The id of an opened process; 0 with ERROR_INVALID_HANDLE for anything else.
DWORD GetProcessId(HANDLE process);
// FALSE with ERROR_ACCESS_DENIED without PROCESS_TERMINATE access, for this program
// itself, and for a process that has ended since it was opened.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// Whether the process runs as a 32-bit program on 64-bit Windows. The stand-in knows
// the bitness of this program only (a 32-bit program; machine.json "is64Bit" tells the
// system's); other handles fail with ERROR_INVALID_HANDLE.
BOOL IsWow64Process(HANDLE process, BOOL *wow64Process);

// Creation time of an opened process (Platform::ProcessCreationTime); the stand-in keeps no
// exit, kernel or user times: those are zero. Needs PROCESS_QUERY_INFORMATION or
// PROCESS_QUERY_LIMITED_INFORMATION access (ERROR_ACCESS_DENIED otherwise).
BOOL GetProcessTimes(HANDLE process, FILETIME *creationTime, FILETIME *exitTime, FILETIME *kernelTime,
                     FILETIME *userTime);

// The Windows path of the process image: for real processes their executable's path, for
// simulated rows a path in the program folder ending in the row's file name. *size holds
// the buffer's characters and receives the length without the NUL; a buffer too small
// gives ERROR_INSUFFICIENT_BUFFER. flags are 0 (Win32 form). Access as GetProcessTimes.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, WCHAR *exeName, DWORD *size);
