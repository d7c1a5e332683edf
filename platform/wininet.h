// Internet client stand-in: synchronous HTTP and HTTPS requests through a tree of
// handles (session -> connection -> request), carried out by libcurl.
//
// The calls keep the Windows contracts: FALSE or a null handle on failure with the
// reason in GetLastError() (the ERROR_INTERNET_* codes below, ERROR_INVALID_HANDLE,
// ERROR_INSUFFICIENT_BUFFER with the needed size), options inherited from the parent
// handle, and closing a handle closes every handle opened below it. A call blocked on
// the network ends with ERROR_INTERNET_OPERATION_CANCELLED when another thread closes
// its handle.
//
// Differences a caller may notice: redirections are not followed (the 3xx status is the
// answer), credentials are sent as Basic authentication, and TLS peers are always
// verified (see platform/README.md for the test CA).
#pragma once

#include "platform/windefs.h"

using HINTERNET = void *;
using INTERNET_PORT = WORD;
using DWORD_PTR = std::uintptr_t;

// InternetOpenW access types.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY = 4;

// InternetConnectW.
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0; // the scheme's default port
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;

// Request flags (HttpOpenRequestW). The cache and connection flags are accepted; the
// stand-in keeps no cache.
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000u;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000u;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100u;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200u;
constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000u; // not supported: InternetOpenW fails

// HttpQueryInfoW: one of the queries, optionally combined with HTTP_QUERY_FLAG_NUMBER
// (the value as a DWORD instead of text).
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000u;

// Options (InternetSetOptionW, InternetQueryOptionW).
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;   // DWORD, milliseconds
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;      // DWORD, milliseconds
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;   // DWORD, milliseconds
constexpr DWORD INTERNET_OPTION_USERNAME = 28;         // text, server credentials (set only)
constexpr DWORD INTERNET_OPTION_PASSWORD = 29;         // text (set only)
constexpr DWORD INTERNET_OPTION_VERSION = 40;          // INTERNET_VERSION_INFO (query only)
constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;   // text, proxy credentials (set only)
constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;   // text (set only)
constexpr DWORD INTERNET_OPTION_PER_CONNECTION_OPTION = 75; // INTERNET_PER_CONN_OPTION_LISTW

struct INTERNET_VERSION_INFO
{
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
};

// Per-connection options: the user's proxy settings, kept in HKEY_CURRENT_USER under
// "Software\Microsoft\Windows\CurrentVersion\Internet Settings".
constexpr DWORD INTERNET_PER_CONN_FLAGS = 1;
constexpr DWORD INTERNET_PER_CONN_PROXY_SERVER = 2;
constexpr DWORD INTERNET_PER_CONN_PROXY_BYPASS = 3;
constexpr DWORD INTERNET_PER_CONN_AUTOCONFIG_URL = 4;

constexpr DWORD PROXY_TYPE_DIRECT = 0x1;
constexpr DWORD PROXY_TYPE_PROXY = 0x2;
constexpr DWORD PROXY_TYPE_AUTO_PROXY_URL = 0x4;
constexpr DWORD PROXY_TYPE_AUTO_DETECT = 0x8;

struct INTERNET_PER_CONN_OPTIONW
{
    DWORD dwOption;
    union {
        DWORD dwValue;
        LPWSTR pszValue; // allocated with GlobalAlloc; free it with GlobalFree (null: empty)
        FILETIME ftValue;
    } Value;
};

struct INTERNET_PER_CONN_OPTION_LISTW
{
    DWORD dwSize;              // sizeof(INTERNET_PER_CONN_OPTION_LISTW)
    LPWSTR pszConnection;      // null: the LAN settings (the stand-in has no others)
    DWORD dwOptionCount;
    DWORD dwOptionError;       // index of the option that failed
    INTERNET_PER_CONN_OPTIONW *pOptions;
};

// InternetCanonicalizeUrlW flags. Unsafe characters are always percent-encoded; "." and
// ".." segments are never removed.
constexpr DWORD ICU_NO_META = 0x08000000u;
constexpr DWORD ICU_ENCODE_PERCENT = 0x00001000u;

// Error codes.
constexpr DWORD INTERNET_ERROR_BASE = 12000;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
constexpr DWORD ERROR_INTERNET_OPTION_NOT_SETTABLE = 12011;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND = 12021;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_HEADER = 12153;
constexpr DWORD ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_INTERNET_SEC_INVALID_CERT = 12169;

// agent may be null or empty (no User-Agent header). proxy is the proxy list of
// INTERNET_OPEN_TYPE_PROXY: "host:port" for every scheme, or entries such as
// "http=http://host:port https=http://host:port" separated by spaces or ";". proxyBypass
// lists host patterns ("*.example.test", "<local>") that go direct. PRECONFIG reads the
// user's settings from the registry when the session is opened.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags);
// Connects nothing yet: the connection is made when a request is sent. user and password,
// when given, answer the server's authentication.
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort,
                           LPCWSTR user, LPCWSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context);
// verb null: "GET". version null: "HTTP/1.1". acceptTypes: null-terminated list or null.
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName,
                           LPCWSTR version, LPCWSTR referrer, LPCWSTR *acceptTypes,
                           DWORD flags, DWORD_PTR context);
// Sends the request and waits for the answer's status and headers. headers are extra
// request header lines separated by "\r\n"; headersLength is in characters, or
// (DWORD)-1 for a NUL-terminated text. optional is the request body. Sending again on
// the same request handle starts a new exchange.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength,
                      LPVOID optional, DWORD optionalLength);
// bufferLength is in bytes. HTTP_QUERY_FLAG_NUMBER gives a DWORD.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index);
// Reads the next bytes of the answer's body; TRUE with 0 bytes at its end. A body that
// breaks off fails once the bytes received before have been read.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);
// handle null sets the process-wide default of a time-out. Texts are counted in
// characters (the NUL need not be included).
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength);
// Closes the handle and every handle opened below it.
BOOL InternetCloseHandle(HINTERNET handle);
// bufferLength in characters: on success the length of the result without its NUL; on
// ERROR_INSUFFICIENT_BUFFER the characters needed, the NUL included.
BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD bufferLength, DWORD flags);
