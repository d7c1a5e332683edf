// Version resources of executable files: PE files are parsed for real (the
// VS_VERSIONINFO block of the resource section). The running program reports the
// version of the build.
#pragma once

#include "platform/windefs.h"

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;        // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

inline WORD HIWORD(DWORD value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline WORD LOWORD(DWORD value) { return static_cast<WORD>(value & 0xFFFF); }

// File names are Windows paths (mapped to the machine's drive) or local paths.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID *buffer, UINT *length);
