// Video codecs, as the Video for Windows codec manager lists them: a codec of a type
// ("vidc") and handler ("tscc") is installed when the program's view of HKEY_LOCAL_MACHINE
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Drivers32" (the 32-bit view on a 64-bit
// machine) has the value "<type>.<handler>", names compared without regard to case.
#pragma once

#include "platform/windefs.h"

// A four-character code: the first character in the lowest byte.
constexpr DWORD mmioFOURCC(char first, char second, char third, char fourth)
{
    return DWORD(BYTE(first)) | (DWORD(BYTE(second)) << 8) | (DWORD(BYTE(third)) << 16)
        | (DWORD(BYTE(fourth)) << 24);
}

constexpr DWORD ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');

struct ICINFO
{
    DWORD dwSize;
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwVersion;
    DWORD dwVersionICM;
    WCHAR szName[16];
    WCHAR szDescription[128];
    WCHAR szDriver[128];
};

// TRUE, with info filled (fccType, fccHandler as asked, szDriver the registered driver file,
// the rest zero), when a codec of that type and handler is registered; FALSE otherwise.
// A null info is allowed for the test alone.
BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO *info);
