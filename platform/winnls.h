// Code page conversions of the stand-in. The ANSI code page follows the user's locale
// ("lcid" in machine.json): 1252 for Western European languages, 1251 for Cyrillic,
// 932 for Japanese and so on.
#pragma once

#include "platform/windefs.h"

using CHAR = char;
using LPSTR = char *;
using LPCSTR = const char *;
using LPBOOL = BOOL *;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

// The ANSI code page of the machine.
UINT GetACP();

// The Windows contracts: a length of -1 takes the text up to and including its NUL; an
// output size of 0 asks for the size needed; a buffer that is too small fails with
// ERROR_INSUFFICIENT_BUFFER. Characters the code page cannot hold become defaultChar
// ("?" when null), and *usedDefaultChar tells whether that happened. flags must be 0.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength,
                        LPWSTR wide, int wideLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                        LPSTR multiByte, int multiByteLength, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar);
