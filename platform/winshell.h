// Special folders, as SHGetFolderPathW reports them to a 32-bit program, and starting a
// file through the shell (ShellExecuteW).
#pragma once

#include "platform/windefs.h"

#include <cstdint>

struct HWND__;
using HWND = HWND__ *;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__ *;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_WINDOWS = 0x0024;
constexpr int CSIDL_SYSTEM = 0x0025;
constexpr int CSIDL_PROGRAM_FILES = 0x0026;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_PROGRAM_FILESX86 = 0x002a;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002b;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;


// path receives at most MAX_PATH characters.
HRESULT SHGetFolderPathW(HANDLE owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// Opens a file as the shell would, here only programs: a program that can run here (see
// program.h) is started detached in directory (its own folder when null) with parameters
// split as Windows splits a command line. operation null or "open"; window and show are
// accepted and not used. Every call is journalled as `ShellExecute: "<file>" <parameters>
// (started|not runnable here|failed to start|file not found)`. The result is above 32 on
// success; 2 (ERROR_FILE_NOT_FOUND) for a missing file; 31 (no association) for another
// operation, or a file that cannot run here or does not start.
HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show);
