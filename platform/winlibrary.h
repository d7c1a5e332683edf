// Loading of system libraries by name. Windows programs reach some system services through
// libraries they load at run time and functions they look up by name; here the stand-in
// modules of this layer answer for the libraries it knows: "kernel32.dll" (IsWow64Process,
// always there) and "srclient.dll" (SRSetRestorePointW, when System Restore is). A library the
// machine does not have, or any other name, fails as a missing file would.
#pragma once

#include "platform/windefs.h"

struct ModuleInstance;
using HMODULE = ModuleInstance *;
// Cast to the function's own type before calling; every stand-in export is a real function.
using FARPROC = void (*)();

constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;

// The name may carry a folder; ".dll" is assumed when it has no extension. Names are
// compared without regard to case. Every successful load counts one reference; the same
// library gives the same handle. Null with ERROR_MOD_NOT_FOUND when the library is absent.
HMODULE LoadLibraryW(LPCWSTR fileName);
// Null with ERROR_PROC_NOT_FOUND for a name the library does not export, with
// ERROR_INVALID_HANDLE for a handle that is not loaded.
FARPROC GetProcAddress(HMODULE module, const char *procName);
// Drops one reference; FALSE with ERROR_INVALID_HANDLE for a handle that is not loaded.
BOOL FreeLibrary(HMODULE module);
