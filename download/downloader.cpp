/*
 * Sends one blocking HTTP request through WinInet and returns the response body as text. Get and
 * Post go through request, which calls SendRequest, then readBody on the request handle left open,
 * then Close. SendRequest walks the connection methods named by UrlConnectionInfo: it opens a
 * session and connection with Open, then hands them to sendOnConnection. sendOnConnection sends
 * the request, answers 401 and 407 challenges with credentials, and decides whether to succeed,
 * fail or try the next method. The three handles live in members between these calls, and Close
 * releases whichever are open.
 */
#include "download/downloader.h"

#include "platform/winmemory.h"
#include "platform/winnls.h"

#include <vector>

namespace {

// Milliseconds; Open sets this as the connect time-out of each connection.
constexpr DWORD ConnectTimeout = 2000;
// Bytes asked for per InternetReadFile call.
constexpr DWORD ReadBlock = 1024;
// Characters tried first when percent-encoding; a longer result costs a second call.
constexpr DWORD FirstEncodeBuffer = 256;
// Challenges answered with credentials on one connection. Sending the same credentials
// again and again would never end when the server keeps refusing them.
constexpr int MaxCredentialRounds = 3;

std::u16string utf16(const std::wstring &text)
{
    return Platform::toUtf16(text);
}

std::string toAnsi(const std::wstring &text)
{
    if (text.empty())
        return std::string();
    const std::u16string wide = utf16(text);
    // The first call, with no buffer, returns the byte count needed, and the second fills a buffer
    // of exactly that size. A count of 0 means the text could not be converted, and the result is
    // then empty.
    const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), int(wide.size()), nullptr,
                                         0, nullptr, nullptr);
    std::string converted(std::size_t(size), '\0');
    if (size == 0
        || WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), int(wide.size()), &converted[0],
                               size, nullptr, nullptr)
            != size)
        return std::string();
    return converted;
}

std::wstring fromAnsi(const std::string &bytes)
{
    if (bytes.empty())
        return std::wstring();
    // Uses the same two-pass sizing as toAnsi in the other direction; the thread's ANSI code page
    // is also what decodes the response body.
    const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string converted(std::size_t(size), u'\0');
    if (size == 0
        || MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), int(bytes.size()), &converted[0], size)
            != size)
        return std::wstring();
    return Platform::toWide(converted);
}

// Nulls the handle after closing it, so Close can run repeatedly without closing a handle twice.
void closeHandle(HINTERNET &handle)
{
    if (handle) {
        InternetCloseHandle(handle);
        handle = nullptr;
    }
}

} // namespace

CDownloader::CDownloader()
    : CDownloader(std::make_unique<UrlConnectionInfo>())
{
}

CDownloader::CDownloader(std::unique_ptr<UrlConnectionInfo> connectionInfo)
    : m_connectionInfo(connectionInfo ? std::move(connectionInfo) : std::make_unique<UrlConnectionInfo>())
{
}

CDownloader::~CDownloader()
{
    Close();
}

std::wstring CDownloader::Get(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                              const std::wstring &objectName)
{
    return request(secure, serverName, port, objectName, std::wstring(), L"GET");
}

std::wstring CDownloader::Post(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                               const std::wstring &objectName, const std::wstring &formData)
{
    return request(secure, serverName, port, objectName, formData, L"POST");
}

std::wstring CDownloader::request(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                                  const std::wstring &objectName, const std::wstring &data,
                                  const std::wstring &verb)
{
    // On success m_request stays open for readBody.
    if (!SendRequest(secure, serverName, port, objectName, data, verb))
        return std::wstring();
    std::string body;
    const bool complete = readBody(body);
    // Releases all three handles whether or not the body was read to its end.
    Close();
    // A body that broke off is no answer: the caller would take the part for the whole.
    return complete ? fromAnsi(body) : std::wstring();
}

bool CDownloader::readBody(std::string &body)
{
    char block[ReadBlock];
    for (;;) {
        DWORD read = 0;
        // A read error returns false with the bytes read so far left in body; request then
        // discards them.
        if (!InternetReadFile(m_request, block, ReadBlock, &read))
            return false;
        // Zero bytes with a successful call marks the end of the body.
        if (read == 0)
            return true;
        body.append(block, read);
    }
}

bool CDownloader::SendRequest(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                              const std::wstring &objectName, const std::wstring &data,
                              const std::wstring &verb)
{
    // Drops handles left by an earlier request, since Open overwrites the members.
    Close();

    std::u16string header;
    std::string body;
    // Only POST carries a header and a body: the form data, percent-encoded and converted to the
    // ANSI code page. GET sends neither.
    if (verb == L"POST") {
        header = u"Content-Type: application/x-www-form-urlencoded";
        body = toAnsi(EncodeFormData(data));
    }

    std::wstring errorText;
    if (!CheckInternetExplorerVersion(errorText)) {
        m_connectionInfo->ReportError(errorText);
        return false;
    }

    // Responses are not written to the cache, and keep-alive is requested.
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
    if (secure)
        flags |= INTERNET_FLAG_SECURE;

    // The loop moves through the methods. DirectConnection falls back to SystemSettings when
    // sendOnConnection asks for the next method. SystemSettings and ConfiguredProxy fall back to
    // NoMoreMethods, which the default branch reports as an error with empty text.
    int method = m_connectionInfo->GetConnectionMethod();
    for (;;) {
        int next = UrlConnectionInfo::NoMoreMethods;
        bool opened = false;
        switch (method) {
        case UrlConnectionInfo::DirectConnection:
            opened = Open(serverName, port, true, std::wstring(), 0, m_internet, m_connection, errorText);
            next = UrlConnectionInfo::SystemSettings;
            break;
        case UrlConnectionInfo::SystemSettings:
            opened = Open(serverName, port, false, std::wstring(), 0, m_internet, m_connection, errorText);
            next = UrlConnectionInfo::NoMoreMethods;
            break;
        case UrlConnectionInfo::ConfiguredProxy:
            next = UrlConnectionInfo::NoMoreMethods;
            // With no proxy host there is nothing to open, so the loop goes straight to
            // NoMoreMethods and then to the error branch.
            if (m_connectionInfo->ProxyHost().empty()) {
                method = next;
                continue;
            }
            opened = Open(serverName, port, false, m_connectionInfo->ProxyHost(),
                          m_connectionInfo->ProxyPort(), m_internet, m_connection, errorText);
            break;
        default:
            m_connectionInfo->ReportError(std::wstring());
            return false;
        }
        // Open assigns the members only on success, and they were closed before, so nothing is
        // left open here.
        if (!opened) {
            m_connectionInfo->ReportError(errorText);
            return false;
        }

        switch (sendOnConnection(serverName, port, objectName, verb, flags, header, body)) {
        case SendResult::Answered:
            return true;
        case SendResult::Failed:
            return false;
        // sendOnConnection has already closed the handles, so the next Open starts clean.
        case SendResult::TryNextMethod:
            method = next;
            break;
        }
    }
}

CDownloader::SendResult CDownloader::sendOnConnection(const std::wstring &serverName,
                                                      INTERNET_PORT port,
                                                      const std::wstring &objectName,
                                                      const std::wstring &verb, DWORD flags,
                                                      const std::u16string &header,
                                                      const std::string &body)
{
    const std::u16string verbText = utf16(verb);
    const std::u16string objectText = utf16(objectName);
    int credentialRounds = 0;
    for (;;) {
        // A new request handle is opened each round; a credential round closes the previous one
        // first.
        m_request = HttpOpenRequestW(m_connection, verbText.c_str(), objectText.c_str(), u"HTTP/1.1",
                                     nullptr, nullptr, flags, 0);
        if (!m_request) {
            m_connectionInfo->ReportError(L"Failed to open a WinInet request");
            Close();
            return SendResult::Failed;
        }
        std::string sent = body; // the call takes a writable buffer
        // The header length is given in characters; an empty header or body is passed as null.
        if (!HttpSendRequestW(m_request, header.empty() ? nullptr : header.c_str(), DWORD(header.size()),
                              sent.empty() ? nullptr : &sent[0], DWORD(sent.size()))) {
            m_connectionInfo->ReportError(L"Send request failed");
            Close();
            return SendResult::Failed;
        }

        DWORD status = 0;
        DWORD size = sizeof(status);
        // Reads the status code as a number; if it cannot be read, the request fails.
        if (!HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &size, nullptr)) {
            Close();
            return SendResult::Failed;
        }

        // 401 is a challenge from the server and 407 one from the proxy; the status decides which
        // pair of credential options setCredentials writes.
        if (status == 401 || status == 407) {
            const bool proxy = status == 407;
            // Rounds 1 to 3 are answered, and a fourth challenge on this connection fails the
            // request.
            if (++credentialRounds > MaxCredentialRounds) {
                Close();
                return SendResult::Failed;
            }
            std::wstring userName = m_connectionInfo->UserName();
            std::wstring password = m_connectionInfo->Password();
            // Stored credentials are reused without asking; only an empty user name leads to the
            // prompt.
            if (userName.empty()) {
                if (!m_connectionInfo->AskForCredentials()) {
                    Close();
                    // The user is not to be asked, so this method is given up and SendRequest
                    // moves to the next one.
                    return SendResult::TryNextMethod;
                }
                // Whoever asks is named: the proxy for a 407, the server for a 401.
                std::wstring host = serverName;
                int hostPort = port;
                // The proxy host from the user's settings replaces the server name; when the
                // setting has no colon, hostPort keeps the server's port.
                if (proxy)
                    GetSystemProxy(host, hostPort);
                if (!m_connectionInfo->RequestCredentials(host, hostPort, userName, password)) {
                    // Declining ends the request, and no other connection method is tried.
                    m_connectionInfo->OnCredentialsDeclined();
                    Close();
                    return SendResult::Failed;
                }
            }
            // The credentials are set on the connection handle, so the request reopened on it in
            // the next round sends them.
            setCredentials(proxy, userName, password);
            closeHandle(m_request);
            continue;
        }

        // Integer division: 200 and 204 give 2 and succeed, as does any 1xx; 302 gives 3 and 404
        // gives 4, and both fail with the handles closed.
        if (status / 100 <= 2)
            return SendResult::Answered;
        Close();
        return SendResult::Failed;
    }
}

void CDownloader::setCredentials(bool proxy, const std::wstring &userName, const std::wstring &password)
{
    std::u16string user = utf16(userName);
    std::u16string secret = utf16(password);
    // Sizes are in characters and count the terminating null after the text.
    InternetSetOptionW(m_connection, proxy ? INTERNET_OPTION_PROXY_USERNAME : INTERNET_OPTION_USERNAME,
                       &user[0], DWORD(user.size() + 1));
    InternetSetOptionW(m_connection, proxy ? INTERNET_OPTION_PROXY_PASSWORD : INTERNET_OPTION_PASSWORD,
                       &secret[0], DWORD(secret.size() + 1));
}

bool CDownloader::Open(const std::wstring &serverName, INTERNET_PORT port, bool direct,
                       const std::wstring &proxyHost, int proxyPort, HINTERNET &internet,
                       HINTERNET &connection, std::wstring &errorText)
{
    HINTERNET session = nullptr;
    if (!proxyHost.empty()) {
        const std::wstring address = proxyHost + L":" + std::to_wstring(proxyPort);
        const std::u16string proxyList = utf16(L"http=http://" + address + L" https=http://" + address);
        session = InternetOpenW(u"", INTERNET_OPEN_TYPE_PROXY, proxyList.c_str(), nullptr, 0);
    } else {
        // direct ignores the user's proxy settings; otherwise the preconfigured settings apply.
        session = InternetOpenW(u"", direct ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PRECONFIG,
                                nullptr, nullptr, 0);
    }
    if (!session) {
        errorText = L"Failed to initialize WinInet";
        return false;
    }

    const std::u16string server = utf16(serverName);
    HINTERNET opened = InternetConnectW(session, server.c_str(), port, nullptr, nullptr,
                                        INTERNET_SERVICE_HTTP, 0, 0);
    if (!opened) {
        errorText = L"Failed to establish a WinInet session";
        // Closed here because the session is not yet stored in the members.
        InternetCloseHandle(session);
        return false;
    }

    // Only the connect time-out is set; sends and reads keep WinInet's own limits.
    DWORD timeout = ConnectTimeout;
    InternetSetOptionW(opened, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    // Stored only after both handles exist, so a failure never leaves one member set without the
    // other.
    internet = session;
    connection = opened;
    return true;
}

bool CDownloader::GetSystemProxy(std::wstring &host, int &port)
{
    INTERNET_PER_CONN_OPTIONW option = {};
    option.dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    INTERNET_PER_CONN_OPTION_LISTW list = {};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;
    list.dwOptionCount = 1;
    list.pOptions = &option;
    DWORD size = sizeof(list);
    // A null handle with a null pszConnection queries the user's settings for the default
    // connection.
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return false;

    const std::wstring text = Platform::toWide(option.Value.pszValue);
    if (!text.empty()) {
        // Split at the first colon: proxy:8080 gives host proxy and port 8080, proxy:80x gives
        // port 80, and proxy: gives port 0. Without a colon only host changes.
        const std::size_t colon = text.find(L':');
        if (colon == std::wstring::npos) {
            host = text;
        } else {
            host = text.substr(0, colon);
            int number = 0;
            for (std::size_t i = colon + 1; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
                number = number * 10 + int(text[i] - L'0');
            port = number;
        }
    }
    GlobalFree(option.Value.pszValue);
    return true;
}

bool CDownloader::CheckInternetExplorerVersion(std::wstring &errorText)
{
    INTERNET_VERSION_INFO version = {};
    DWORD size = sizeof(version);
    // Succeeds unless the query fails or reports version 1.0.
    if (InternetQueryOptionW(nullptr, INTERNET_OPTION_VERSION, &version, &size)
        && !(version.dwMajorVersion == 1 && version.dwMinorVersion == 0))
        return true;
    errorText = L"Minimum Internet Explorer version required is 4.0";
    return false;
}

void CDownloader::Close()
{
    closeHandle(m_internet);
    closeHandle(m_connection);
    closeHandle(m_request);
}

std::wstring CDownloader::EncodeFormData(const std::wstring &text)
{
    const std::u16string source = utf16(text);
    // The first try uses 256 characters. On ERROR_INSUFFICIENT_BUFFER, length holds the size
    // needed and a second call uses a buffer of that size.
    std::vector<WCHAR> buffer(FirstEncodeBuffer);
    DWORD length = DWORD(buffer.size());
    if (!InternetCanonicalizeUrlW(source.c_str(), buffer.data(), &length, ICU_ENCODE_PERCENT)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::wstring();
        buffer.resize(length);
        if (!InternetCanonicalizeUrlW(source.c_str(), buffer.data(), &length, ICU_ENCODE_PERCENT))
            return std::wstring();
    }
    // After success, length is the encoded text's length without the terminating null.
    return Platform::toWide(std::u16string(buffer.data(), length));
}
