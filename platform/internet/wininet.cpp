/*
 * Implements a synchronous subset of the WinINet HTTP calls on top of registered handle objects.
 * InternetOpenW makes a session with its proxy settings, InternetConnectW makes a connection under
 * it, and HttpOpenRequestW makes a request under that; each is added to InternetHandles together
 * with its parent handle. HttpSendRequestW runs the exchange, and after that HttpQueryInfoW and
 * InternetReadFile read its status, headers and body. Each failure sets the thread's last error
 * and returns FALSE or a null handle. Options are limited to timeouts, credentials, the version
 * and per-connection proxy queries.
 */
#include "platform/wininet.h"

#include "platform/internet/httprequesthandle.h"
#include "platform/internet/internetconnection.h"
#include "platform/internet/internetexplorerversion.h"
#include "platform/internet/internethandles.h"
#include "platform/internet/internetsession.h"
#include "platform/internet/internetsettings.h"
#include "platform/internet/urlescaper.h"
#include "platform/winmemory.h"

#include <QString>

#include <cstring>

using namespace Platform;

namespace {

// Stands for "read up to the terminating NUL"; it is the value a caller produces by passing -1 as
// a DWORD length.
constexpr DWORD NulTerminated = 0xFFFFFFFFu;

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

HINTERNET failHandle(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// The handle as the kind a call needs; sets the error for an unknown handle or one of
// another kind.
template<typename T>
std::shared_ptr<T> handleAs(HINTERNET handle)
{
    // Two errors are kept apart: an unregistered handle gives ERROR_INVALID_HANDLE, while a
    // registered one of another class gives ERROR_INTERNET_INCORRECT_HANDLE_TYPE, as when a
    // session handle is passed to HttpSendRequestW.
    const std::shared_ptr<InternetHandle> found = InternetHandles::find(handle);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto wanted = std::dynamic_pointer_cast<T>(found);
    if (!wanted)
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return wanted;
}

QString text(LPCWSTR text, DWORD length = NulTerminated)
{
    if (!text)
        return QString();
    if (length == NulTerminated)
        return QString::fromUtf16(text);
    // With an explicit length, the copy stops early at a NUL inside it, so a length of 10 over
    // "ab" followed by a NUL yields "ab".
    DWORD size = 0;
    while (size < length && text[size])
        ++size;
    return QString::fromUtf16(text, int(size));
}


// Per-connection options are answered only for the null handle, and every requested option is
// filled from a single read of the settings.
BOOL queryPerConnectionOptions(HINTERNET handle, LPVOID buffer, LPDWORD bufferLength)
{
    if (handle)
        return fail(ERROR_INTERNET_INVALID_OPTION);
    // bufferLength is read without a null check because InternetQueryOptionW, the only caller, has
    // already refused a null pointer.
    if (!buffer || *bufferLength < sizeof(INTERNET_PER_CONN_OPTION_LISTW))
        return fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    auto *list = static_cast<INTERNET_PER_CONN_OPTION_LISTW *>(buffer);
    // The header must be exactly the structure's size and must name no connection, so only the
    // default connection is answered; a null option array is allowed only when the count is zero.
    if (list->dwSize != sizeof(INTERNET_PER_CONN_OPTION_LISTW) || list->pszConnection
        || (list->dwOptionCount > 0 && !list->pOptions))
        return fail(ERROR_INVALID_PARAMETER);

    InternetSettings settings;
    const LONG read = InternetSettings::read(&settings);
    if (read != ERROR_SUCCESS)
        return fail(DWORD(read));

    // Entries are filled in order, so when an unknown option is reached, only the entries before
    // it hold copies that must be undone.
    for (DWORD i = 0; i < list->dwOptionCount; ++i) {
        INTERNET_PER_CONN_OPTIONW &entry = list->pOptions[i];
        switch (entry.dwOption) {
        case INTERNET_PER_CONN_FLAGS:
            entry.Value.dwValue = settings.flags();
            break;
        case INTERNET_PER_CONN_PROXY_SERVER:
            entry.Value.pszValue = Platform::globalCopy(settings.proxyServer());
            break;
        case INTERNET_PER_CONN_PROXY_BYPASS:
            entry.Value.pszValue = Platform::globalCopy(settings.proxyBypass());
            break;
        case INTERNET_PER_CONN_AUTOCONFIG_URL:
            entry.Value.pszValue = Platform::globalCopy(settings.autoConfigUrl());
            break;
        default:
            // The texts handed out so far belong to nobody else: free them.
            for (DWORD j = 0; j < i; ++j) {
                // FLAGS entries hold a number, not a text, so only the other entries have anything
                // to free.
                if (list->pOptions[j].dwOption != INTERNET_PER_CONN_FLAGS) {
                    GlobalFree(list->pOptions[j].Value.pszValue);
                    list->pOptions[j].Value.pszValue = nullptr;
                }
            }
            // This tells the caller which entry was unknown: for the options FLAGS, PROXY_SERVER
            // and an unknown one it is 2, and the server text written into entry 1 has already
            // been freed.
            list->dwOptionError = i;
            return fail(ERROR_INVALID_PARAMETER);
        }
    }
    // On success the text copies stay with the caller, to be released with GlobalFree as the
    // failure path does.
    return TRUE;
}

BOOL queryVersion(LPVOID buffer, LPDWORD bufferLength)
{
    // The required size is reported back even when the buffer pointer is null, so a caller can ask
    // for the size first.
    if (!buffer || *bufferLength < sizeof(INTERNET_VERSION_INFO)) {
        *bufferLength = sizeof(INTERNET_VERSION_INFO);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    const QString version = InternetExplorerVersion::read();
    if (version.isEmpty())
        return fail(ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND);
    // The client library reports 1.2 since Internet Explorer 4, and 1.0 before.
    auto *info = static_cast<INTERNET_VERSION_INFO *>(buffer);
    info->dwMajorVersion = 1;
    // If majorVersion reports 11 the answer is 1.2; if it reports 3 the answer is 1.0.
    info->dwMinorVersion = InternetExplorerVersion::majorVersion(version) >= 4 ? 2 : 0;
    *bufferLength = sizeof(INTERNET_VERSION_INFO);
    return TRUE;
}

bool isTimeout(DWORD option)
{
    // The three timeouts are the only numeric options kept per handle and as process-wide
    // defaults.
    return option == INTERNET_OPTION_CONNECT_TIMEOUT || option == INTERNET_OPTION_SEND_TIMEOUT
           || option == INTERNET_OPTION_RECEIVE_TIMEOUT;
}

bool isCredential(DWORD option)
{
    return option == INTERNET_OPTION_USERNAME || option == INTERNET_OPTION_PASSWORD
           || option == INTERNET_OPTION_PROXY_USERNAME || option == INTERNET_OPTION_PROXY_PASSWORD;
}

// Header lines separated by CR LF (or a lone LF); empty lines are dropped.
QList<QByteArray> headerLines(const QString &headers)
{
    QList<QByteArray> lines;
    // Splitting on LF and trimming also removes the CR: "A: 1\r\nB: 2\r\n" gives "A: 1" and "B:
    // 2". Trimming also strips any spaces at the start and end of each line.
    for (const QString &line : headers.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed.toUtf8());
    }
    return lines;
}

// What HttpQueryInfoW answers for a query level; found false when the answer has none.
DWORD queryValue(const HttpExchange &exchange, DWORD level, QByteArray *value)
{
    // found starts true, so status code, status text and raw headers always succeed; only the
    // header lookups can clear it.
    bool found = true;
    switch (level) {
    case HTTP_QUERY_STATUS_CODE:
        *value = QByteArray::number(exchange.statusCode());
        break;
    case HTTP_QUERY_STATUS_TEXT:
        *value = exchange.statusText();
        break;
    case HTTP_QUERY_CONTENT_LENGTH:
        *value = exchange.header("Content-Length", &found);
        break;
    case HTTP_QUERY_CONTENT_TYPE:
        *value = exchange.header("Content-Type", &found);
        break;
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        *value = exchange.rawHeaders();
        break;
    default:
        // An unknown level returns at once and never reaches the found check.
        return ERROR_HTTP_INVALID_QUERY_REQUEST;
    }
    return found ? ERROR_SUCCESS : ERROR_HTTP_HEADER_NOT_FOUND;
}

} // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags)
{
    // Asynchronous sessions are refused before any settings are read.
    if (flags & INTERNET_FLAG_ASYNC)
        return failHandle(ERROR_INVALID_PARAMETER);
    // A default ProxySettings sends every request direct, which is what the DIRECT access type and
    // a disabled system proxy keep.
    ProxySettings proxies;
    switch (accessType) {
    case INTERNET_OPEN_TYPE_DIRECT:
        break;
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_PRECONFIG_WITH_NO_AUTOPROXY: {
        // A configuration script is not run here: only the manual proxy applies.
        InternetSettings settings;
        const LONG read = InternetSettings::read(&settings);
        if (read != ERROR_SUCCESS)
            return failHandle(DWORD(read));
        if (settings.proxyEnabled())
            proxies = ProxySettings(settings.proxyServer(), settings.proxyBypass());
        break;
    }
    case INTERNET_OPEN_TYPE_PROXY:
        // An explicit proxy list that is null or only whitespace is refused, while the bypass list
        // may be empty or null.
        if (text(proxy).trimmed().isEmpty())
            return failHandle(ERROR_INVALID_PARAMETER);
        proxies = ProxySettings(text(proxy), text(proxyBypass));
        break;
    default:
        return failHandle(ERROR_INVALID_PARAMETER);
    }
    auto session = std::make_shared<InternetSession>(text(agent).toUtf8(), proxies);
    // A session has no parent, hence the null second argument.
    return InternetHandles::add(std::move(session), nullptr);
}

HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort,
                           LPCWSTR user, LPCWSTR password, DWORD service, DWORD, DWORD_PTR)
{
    // handleAs has already set the error when the handle is not a session.
    auto parent = handleAs<InternetSession>(session);
    if (!parent)
        return nullptr;
    const QString server = text(serverName).trimmed();
    // Only the HTTP service is accepted, and a server name that is blank after trimming is
    // refused.
    if (service != INTERNET_SERVICE_HTTP || server.isEmpty())
        return failHandle(ERROR_INVALID_PARAMETER);
    auto connection = std::make_shared<InternetConnection>(std::move(parent), server, serverPort);
    // A null user or password leaves that credential unset, while an empty string sets it to empty
    // text; both go through the same setText that InternetSetOptionW uses.
    if (user)
        connection->setText(INTERNET_OPTION_USERNAME, text(user));
    if (password)
        connection->setText(INTERNET_OPTION_PASSWORD, text(password));
    return InternetHandles::add(std::move(connection), session);
}

HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName,
                           LPCWSTR version, LPCWSTR referrer, LPCWSTR *acceptTypes, DWORD flags,
                           DWORD_PTR)
{
    auto parent = handleAs<InternetConnection>(connection);
    if (!parent)
        return nullptr;
    // A null or empty verb, object name or version leaves the value HttpRequestLine starts with.
    HttpRequestLine line;
    if (!text(verb).isEmpty())
        line.verb = text(verb).toUtf8();
    if (!text(objectName).isEmpty())
        line.objectName = text(objectName).toUtf8();
    if (!text(version).isEmpty())
        line.version = text(version).toUtf8();
    // Whatever version results, from the caller or the default, must be exactly "HTTP/1.1" or
    // "HTTP/1.0", so "HTTP/2" is refused.
    if (line.version != "HTTP/1.1" && line.version != "HTTP/1.0")
        return failHandle(ERROR_INVALID_PARAMETER);
    if (!text(referrer).isEmpty())
        line.headers.append("Referer: " + text(referrer).toUtf8());
    QStringList accepted;
    for (LPCWSTR *type = acceptTypes; type && *type; ++type)
        accepted.append(text(*type));
    if (!accepted.isEmpty())
        line.headers.append("Accept: " + accepted.join(QLatin1String(", ")).toUtf8());
    line.flags = flags;
    auto request = std::make_shared<HttpRequestHandle>(std::move(parent), line);
    return InternetHandles::add(std::move(request), connection);
}

BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength)
{
    auto handle = handleAs<HttpRequestHandle>(request);
    if (!handle)
        return FALSE;
    // A length with no body pointer is an error, while a pointer with length zero simply sends no
    // body.
    if (optionalLength > 0 && !optional)
        return fail(ERROR_INVALID_PARAMETER);
    const QByteArray body = optionalLength > 0
                                ? QByteArray(static_cast<const char *>(optional), int(optionalLength))
                                : QByteArray();
    // A headersLength of -1 reads the headers up to their NUL. send returns a Windows error code,
    // which goes straight to SetLastError on failure.
    const DWORD result = handle->send(headerLines(text(headers, headersLength)), body);
    return result == ERROR_SUCCESS ? TRUE : fail(result);
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength,
                    LPDWORD index)
{
    auto handle = handleAs<HttpRequestHandle>(request);
    if (!handle)
        return FALSE;
    if (!bufferLength)
        return fail(ERROR_INVALID_PARAMETER);
    // A request with no exchange yet is reported as being in the wrong state.
    const std::shared_ptr<HttpExchange> exchange = handle->exchange();
    if (!exchange)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    // The level sits in the low 16 bits; only HTTP_QUERY_FLAG_NUMBER may be set above them, so any
    // other modifier flag is refused.
    if (infoLevel & ~(HTTP_QUERY_FLAG_NUMBER | 0xFFFFu))
        return fail(ERROR_HTTP_INVALID_QUERY_REQUEST);
    // Only the first occurrence of a header is known.
    if (index && *index != 0)
        return fail(ERROR_HTTP_HEADER_NOT_FOUND);

    QByteArray value;
    const DWORD found = queryValue(*exchange, infoLevel & 0xFFFFu, &value);
    if (found != ERROR_SUCCESS)
        return fail(found);

    if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
        bool ok = false;
        // The text is trimmed before parsing, so a Content-Length of " 1234 " gives 1234. Text
        // such as "abc" fails, and because parsing comes first, it fails before any buffer check.
        const DWORD number = value.trimmed().toUInt(&ok);
        if (!ok)
            return fail(ERROR_HTTP_INVALID_HEADER);
        if (!buffer || *bufferLength < sizeof(DWORD)) {
            *bufferLength = sizeof(DWORD);
            return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(buffer, &number, sizeof(DWORD));
        *bufferLength = sizeof(DWORD);
    } else {
        // Each header byte is widened as Latin-1 to one UTF-16 unit, so every byte value maps to a
        // character.
        const QString answer = QString::fromLatin1(value);
        // The needed size is in bytes and includes the NUL: "OK" needs 6. On success the length
        // written back leaves the NUL out, so it becomes 4.
        const DWORD needed = DWORD(answer.size() + 1) * sizeof(WCHAR);
        if (!buffer || *bufferLength < needed) {
            *bufferLength = needed;
            return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::memcpy(buffer, answer.utf16(), needed);
        *bufferLength = needed - sizeof(WCHAR);
    }
    // index moves past the first occurrence, so a repeat call with the same index fails as not
    // found.
    if (index)
        *index = 1;
    return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead)
{
    // *bytesRead is zeroed before the handle is checked, so every later failure reports nothing
    // read.
    if (!bytesRead || (!buffer && bytesToRead > 0))
        return fail(ERROR_INVALID_PARAMETER);
    *bytesRead = 0;
    auto handle = handleAs<HttpRequestHandle>(file);
    if (!handle)
        return FALSE;
    const std::shared_ptr<HttpExchange> exchange = handle->exchange();
    if (!exchange)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    const DWORD result = exchange->read(static_cast<char *>(buffer), bytesToRead, bytesRead);
    return result == ERROR_SUCCESS ? TRUE : fail(result);
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    // Version and per-connection options can be queried but not set, and they get their own error
    // ahead of the general unknown-option one.
    if (option == INTERNET_OPTION_VERSION || option == INTERNET_OPTION_PER_CONNECTION_OPTION)
        return fail(ERROR_INTERNET_OPTION_NOT_SETTABLE);
    if (!isTimeout(option) && !isCredential(option))
        return fail(ERROR_INTERNET_INVALID_OPTION);
    if (!buffer)
        return fail(ERROR_INVALID_PARAMETER);

    std::shared_ptr<InternetHandle> target;
    // A null handle addresses the process-wide timeout defaults instead of a handle; for
    // credentials it is refused below.
    if (handle) {
        target = InternetHandles::find(handle);
        if (!target)
            return fail(ERROR_INVALID_HANDLE);
    }

    if (isTimeout(option)) {
        // Only the first four bytes are read, so a longer buffer is accepted.
        if (bufferLength < sizeof(DWORD))
            return fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
        DWORD value = 0;
        std::memcpy(&value, buffer, sizeof(DWORD));
        // Defaults set here are what InternetQueryOptionW returns when it is given the null
        // handle.
        if (target)
            target->setNumber(option, value);
        else
            InternetHandle::setDefaultNumber(option, value);
        return TRUE;
    }

    // Credentials belong to a connection or a request.
    if (!target || target->kind() == InternetHandle::Kind::Session)
        return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    // text() takes bufferLength as a count of UTF-16 units and stops early at a NUL; a length of
    // -1 reads up to the NUL.
    target->setText(option, text(static_cast<LPCWSTR>(buffer), bufferLength));
    return TRUE;
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    // This is checked first because both special queries below dereference bufferLength.
    if (!bufferLength)
        return fail(ERROR_INVALID_PARAMETER);
    if (option == INTERNET_OPTION_PER_CONNECTION_OPTION)
        return queryPerConnectionOptions(handle, buffer, bufferLength);
    if (option == INTERNET_OPTION_VERSION)
        return queryVersion(buffer, bufferLength);
    // Apart from the two special options, only timeouts can be read; credentials cannot be queried
    // back.
    if (!isTimeout(option))
        return fail(ERROR_INTERNET_INVALID_OPTION);

    DWORD value = 0;
    if (handle) {
        const std::shared_ptr<InternetHandle> found = InternetHandles::find(handle);
        if (!found)
            return fail(ERROR_INVALID_HANDLE);
        value = found->number(option);
    } else {
        value = InternetHandle::defaultNumber(option);
    }
    // The handle lookup comes before the size check, so an unknown handle fails as invalid even
    // when no buffer is given.
    if (!buffer || *bufferLength < sizeof(DWORD)) {
        *bufferLength = sizeof(DWORD);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, &value, sizeof(DWORD));
    *bufferLength = sizeof(DWORD);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    // Every handle kind is closed through the same table; ERROR_INVALID_HANDLE is set whenever
    // InternetHandles::close reports false.
    return InternetHandles::close(handle) ? TRUE : fail(ERROR_INVALID_HANDLE);
}

BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD bufferLength, DWORD flags)
{
    // Only ICU_ENCODE_PERCENT and ICU_NO_META are accepted. ICU_NO_META changes nothing here
    // because escapeUnsafe only adds escapes and never decodes them.
    if (!url || !bufferLength || (flags & ~(ICU_ENCODE_PERCENT | ICU_NO_META)))
        return fail(ERROR_INVALID_PARAMETER);
    const QString result = UrlEscaper::escapeUnsafe(text(url), flags & ICU_ENCODE_PERCENT);
    // These lengths count characters, not bytes: "a b" becomes "a%20b", which needs 6 including
    // the NUL, and 5 is written back on success.
    const DWORD needed = DWORD(result.size()) + 1;
    if (!buffer || *bufferLength < needed) {
        *bufferLength = needed;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, result.utf16(), needed * sizeof(WCHAR));
    *bufferLength = needed - 1;
    return TRUE;
}
