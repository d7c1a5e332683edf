// System message texts of Windows error codes (FormatMessageW from the system table). The
// stand-in's table holds the English texts of the codes the program shows to its users.
#pragma once

#include "platform/windefs.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr DWORD MAKELANGID(WORD primary, WORD sub)
{
    return (DWORD(sub) << 10) | primary;
}

constexpr LONG ERROR_MR_MID_NOT_FOUND = 317;

// Only FORMAT_MESSAGE_FROM_SYSTEM (with or without FORMAT_MESSAGE_IGNORE_INSERTS) into a
// caller's buffer: the text, ending with "\r\n" as Windows writes it, and its length
// without the NUL. 0 on failure: ERROR_MR_MID_NOT_FOUND for a code the table does not
// hold, ERROR_INSUFFICIENT_BUFFER when it does not fit, ERROR_INVALID_PARAMETER for other
// flags.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void *arguments);
