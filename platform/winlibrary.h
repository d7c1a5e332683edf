// Loading of libraries at run time. Windows programs reach some system services through
// libraries they load and functions they look up by name; here the stand-in modules of this
// layer answer for the system libraries it knows: "kernel32.dll" (IsWow64Process, always
// there) and "srclient.dll" (SRSetRestorePointW, when System Restore is). Any other library
// named by a full path is that file, loaded for real (journalled); a bare name of a library
// this layer does not know, or a library the machine does not have, fails as a missing file
// would.
#pragma once

#include "platform/windefs.h"

struct ModuleInstance;
using HMODULE = ModuleInstance *;
// Cast to the function's own type before calling; every stand-in export is a real function.
using FARPROC = void (*)();

constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_BAD_EXE_FORMAT = 193;

// The name may carry a folder; ".dll" is assumed when it has no extension. Names of the known
// system libraries are compared without regard to case. Any other name with a folder (a
// Windows path "C:\..." or a local one) loads exactly that file: no other file name is tried,
// so a missing file is a failed load. Every successful load counts one reference; the same
// library gives the same handle. Null with ERROR_MOD_NOT_FOUND when the library is absent,
// ERROR_BAD_EXE_FORMAT when the file is there but cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR fileName);
// Null with ERROR_PROC_NOT_FOUND for a name the library does not export, with
// ERROR_INVALID_HANDLE for a handle that is not loaded.
FARPROC GetProcAddress(HMODULE module, const char *procName);
// Drops one reference; a loaded file is unloaded with its last one. FALSE with
// ERROR_INVALID_HANDLE for a handle that is not loaded.
BOOL FreeLibrary(HMODULE module);
