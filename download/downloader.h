// One synchronous HTTP or HTTPS request through the system's Internet client, with the
// user's Internet settings and a simple fallback between connection methods. Made for
// short questions to a web service from a worker thread: the call blocks until the whole
// answer is in, and the answer is the response body as text.
#pragma once

#include "download/urlconnectioninfo.h"
#include "platform/wininet.h"

#include <memory>
#include <string>

class CDownloader
{
public:
    CDownloader();
    // With the caller's hooks and options.
    explicit CDownloader(std::unique_ptr<UrlConnectionInfo> connectionInfo);
    // Closes whatever is still open.
    virtual ~CDownloader();
    CDownloader(const CDownloader &) = delete;
    CDownloader &operator=(const CDownloader &) = delete;

    // The body of a successful (2xx) answer, decoded from the ANSI code page; empty on any
    // failure, including a body that breaks off before its end.
    std::wstring Get(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                     const std::wstring &objectName);
    // Sends formData percent-encoded (EncodeFormData) as a form.
    std::wstring Post(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                      const std::wstring &objectName, const std::wstring &formData);

    // Opens a connection and sends the request; on success the request stays open for
    // reading the body, on failure everything is closed.
    bool SendRequest(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                     const std::wstring &objectName, const std::wstring &data,
                     const std::wstring &verb);
    // A session (direct, through the system settings, or through proxyHost when given) and
    // a connection to the server with a connect time-out of 2 seconds.
    bool Open(const std::wstring &serverName, INTERNET_PORT port, bool direct,
              const std::wstring &proxyHost, int proxyPort, HINTERNET &internet,
              HINTERNET &connection, std::wstring &errorText);
    // The user's proxy server setting, split at its first ":".
    bool GetSystemProxy(std::wstring &host, int &port);
    bool CheckInternetExplorerVersion(std::wstring &errorText);
    void Close();
    // The text with unsafe characters and "%" percent-encoded.
    std::wstring EncodeFormData(const std::wstring &text);

    UrlConnectionInfo &ConnectionInfo() { return *m_connectionInfo; }

private:
    enum class SendResult { Answered, Failed, TryNextMethod };

    std::wstring request(bool secure, const std::wstring &serverName, INTERNET_PORT port,
                         const std::wstring &objectName, const std::wstring &data,
                         const std::wstring &verb);
    SendResult sendOnConnection(const std::wstring &serverName, INTERNET_PORT port,
                                const std::wstring &objectName, const std::wstring &verb,
                                DWORD flags, const std::u16string &header,
                                const std::string &body);
    void setCredentials(bool proxy, const std::wstring &userName, const std::wstring &password);
    bool readBody(std::string &body);

    HINTERNET m_internet = nullptr;
    HINTERNET m_connection = nullptr;
    HINTERNET m_request = nullptr;
    std::unique_ptr<UrlConnectionInfo> m_connectionInfo;
};
