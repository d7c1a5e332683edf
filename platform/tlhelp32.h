// Process snapshots of the stand-in: the processes of Platform::ProcessTable (machine.json's
// simulated rows, this program and the processes it started), frozen when the snapshot is
// taken. Close a snapshot with CloseHandle (winsync.h).
#pragma once

#include "platform/windefs.h"

#include <cstdint>

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;

constexpr LONG ERROR_NO_MORE_FILES = 18;
constexpr LONG ERROR_BAD_LENGTH = 24;

// The failure value of CreateToolhelp32Snapshot.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

struct PROCESSENTRY32W
{
    DWORD dwSize; // set by the caller to sizeof(PROCESSENTRY32W)
    DWORD cntUsage;
    DWORD th32ProcessID;
    std::uintptr_t th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH]; // the executable's file name, NUL-terminated
};

// Only process snapshots exist here: flags without TH32CS_SNAPPROCESS fail with
// ERROR_INVALID_PARAMETER. The process id argument is not used for process snapshots.
// machine.json's "processFaults" {"snapshot": error} makes every snapshot fail with that
// Win32 error (INVALID_HANDLE_VALUE).
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// FALSE with ERROR_BAD_LENGTH when entry->dwSize is too small, with ERROR_NO_MORE_FILES
// after the last process.
BOOL Process32FirstW(HANDLE snapshot, PROCESSENTRY32W *entry);
BOOL Process32NextW(HANDLE snapshot, PROCESSENTRY32W *entry);
