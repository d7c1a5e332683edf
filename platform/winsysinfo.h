// System information calls of the stand-in: the time since the system started, and the
// Windows version test over machine.json's "osVersion".
#pragma once

#include "platform/windefs.h"

// Milliseconds since this computer started.
ULONGLONG GetTickCount64();

struct OSVERSIONINFOEXW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

// Type bits of VerifyVersionInfoW and VerSetConditionMask.
constexpr DWORD VER_MINORVERSION = 0x01;
constexpr DWORD VER_MAJORVERSION = 0x02;
constexpr DWORD VER_BUILDNUMBER = 0x04;
constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;
constexpr DWORD VER_PRODUCT_TYPE = 0x80;

// Conditions.
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;

constexpr LONG ERROR_OLD_WIN_VERSION = 1150;

// Records the condition for every type bit of typeMask.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// Compares the running system with the requested version. Major, minor and service-pack
// numbers are compared as one version (10.0 is above 6.1), with the condition of the
// highest part asked; the build number and the product type are compared on their own.
// FALSE with ERROR_OLD_WIN_VERSION when the system does not match, with
// ERROR_INVALID_PARAMETER for an empty type mask, a type without a condition or a type
// the stand-in does not know.
BOOL VerifyVersionInfoW(OSVERSIONINFOEXW *versionInfo, DWORD typeMask, ULONGLONG conditionMask);

// True when the running system is at least major.minor with at least the given service pack,
// compared as a whole (10.0 is above 6.1). Built on VerifyVersionInfoW, as on Windows.
bool IsWindowsVersionOrGreater(WORD major, WORD minor, WORD servicePackMajor);
