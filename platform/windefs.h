// Basic Windows types, error codes and text helpers of the stand-in platform layer.
//
// Text at this boundary is UTF-16 (WCHAR is 16-bit as on Windows), so byte sizes
// follow the Windows rules: an empty REG_SZ value is 2 bytes, not 4.
#pragma once

#include <cstdint>
#include <string>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using LSTATUS = LONG;
using UINT = unsigned int;
using BOOL = int;
using HRESULT = std::int32_t;
using QWORD = std::uint64_t;
using ULONGLONG = std::uint64_t;
using WCHAR = char16_t;
using LPWSTR = WCHAR *;
using LPCWSTR = const WCHAR *;
using LPBYTE = BYTE *;
using LPDWORD = DWORD *;
using LPVOID = void *;
using LPCVOID = const void *;
using HANDLE = void *;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr DWORD MAX_PATH = 260;

// Standard access rights shared by every kind of object.
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD READ_CONTROL = 0x00020000;
constexpr DWORD SYNCHRONIZE = 0x00100000;

// Win32 error codes used by the stand-ins.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_BAD_FORMAT = 11;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_NOT_OWNER = 288;
constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_SERVICE_DISABLED = 1058;
constexpr LONG ERROR_IO_DEVICE = 1117;
constexpr LONG ERROR_INSTALL_ALREADY_RUNNING = 1618;
constexpr LONG ERROR_SUCCESS_REBOOT_INITIATED = 1641;
constexpr LONG ERROR_SUCCESS_REBOOT_REQUIRED = 3010;

// 100-nanosecond intervals since 1601-01-01 (UTC).
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Common HRESULTs.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Thread-local last error, as GetLastError/SetLastError.
DWORD GetLastError();
void SetLastError(DWORD error);

class QString;

// Conversions between the layer's UTF-16 text and the wide strings and QStrings of callers.
namespace Platform {
std::u16string toUtf16(const std::wstring &text);
std::wstring toWide(const std::u16string &text);
std::wstring toWide(LPCWSTR text);
std::u16string toUtf16(LPCWSTR text); // null gives an empty text
QString toQString(LPCWSTR text);      // null gives an empty text
// Copies text with its terminating NUL into buffer when it fits (buffer may be null for a
// size query). Returns the characters the text needs, the NUL included.
DWORD copyText(const QString &text, LPWSTR buffer, DWORD bufferChars);
// The installer's text results: *bufferChars is the capacity in and the length without the
// NUL out; a null buffer asks for the length; too small a buffer gives 234 and, where the
// call does so on Windows, what fits (record strings leave the buffer untouched).
enum class TooSmallBuffer { GetsWhatFits, StaysUntouched };
UINT copyTextResult(const QString &text, LPWSTR buffer, LPDWORD bufferChars,
                    TooSmallBuffer tooSmall = TooSmallBuffer::GetsWhatFits);
} // namespace Platform
