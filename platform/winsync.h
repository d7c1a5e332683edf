// Named mutexes of the stand-in ("Global\_MSIExecute", ...), shared across processes
// through lock files in the machine folder.
#pragma once

#include "platform/windefs.h"

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;

// A named mutex exists while some handle to it is open, in any process.
// CreateMutexW sets ERROR_ALREADY_EXISTS when it opened an existing one.
HANDLE CreateMutexW(void *securityAttributes, BOOL initialOwner, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no process holds the mutex open.
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE handle);
BOOL CloseHandle(HANDLE handle);
