// Process environment, module and system folder calls of the stand-in.
#pragma once

#include "platform/windefs.h"

// Expands %NAME% from the stand-in's Windows environment (variables matched without
// regard to case; unknown names are left as written). Returns the characters needed,
// the terminating NUL included; 0 on failure.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// The running program's path as a Windows path (module null only).
DWORD GetModuleFileNameW(HANDLE module, LPWSTR fileName, DWORD size);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

namespace Platform {
// The Windows environment of the stand-in: built-in variables (SystemRoot, ProgramFiles,
// TEMP, APPDATA, ...) that machine.json's "environment" object can add to or override.
QString environmentVariable(const QString &name);
QString expandEnvironment(const QString &text);
} // namespace Platform

// Restart registration with the system's restart manager. The stand-in records the call
// in the journal; nothing here ever restarts the program.
constexpr DWORD RESTART_NO_CRASH = 1;
constexpr DWORD RESTART_NO_HANG = 2;
constexpr DWORD RESTART_NO_PATCH = 4;
constexpr DWORD RESTART_NO_REBOOT = 8;
HRESULT RegisterApplicationRestart(LPCWSTR commandLine, DWORD flags);

// Lets another process bring its window to the front. Windows only; a no-op here.
constexpr DWORD ASFW_ANY = 0xFFFFFFFFu;
BOOL AllowSetForegroundWindow(DWORD processId);
