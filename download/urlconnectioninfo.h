// The connection options of a CDownloader request and the hooks through which a caller
// may hear of errors and supply credentials. The defaults drop errors and decline every
// credentials request, so that a request never asks anybody anything.
#pragma once

#include <string>

class UrlConnectionInfo
{
public:
    // Where CDownloader's connection loop starts.
    enum ConnectionMethod {
        DirectConnection = 0,     // no proxy; then the system settings
        SystemSettings = 1,       // the user's Internet settings
        ConfiguredProxy = 2,      // the proxy host and port of this info
        NoMoreMethods = 3,
    };

    UrlConnectionInfo() = default;
    virtual ~UrlConnectionInfo();
    UrlConnectionInfo(const UrlConnectionInfo &) = delete;
    UrlConnectionInfo &operator=(const UrlConnectionInfo &) = delete;

    // A failure's description; the default does nothing.
    virtual void ReportError(const std::wstring &message);
    // Called when RequestCredentials declined; the default does nothing.
    virtual void OnCredentialsDeclined();
    // Asked when a proxy or server wants credentials and none are stored: host and port
    // name who asks. True with the user name and password filled in to send them; the
    // default declines without asking.
    virtual bool RequestCredentials(const std::wstring &host, int port, std::wstring &userName,
                                    std::wstring &password);

    // Credentials sent when a proxy or server asks for them.
    const std::wstring &UserName() const { return m_userName; }
    void SetUserName(const std::wstring &userName) { m_userName = userName; }
    const std::wstring &Password() const { return m_password; }
    void SetPassword(const std::wstring &password) { m_password = password; }

    const std::wstring &ProxyHost() const { return m_proxyHost; }
    void SetProxyHost(const std::wstring &host) { m_proxyHost = host; }
    int ProxyPort() const { return m_proxyPort; }
    void SetProxyPort(int port) { m_proxyPort = port; }

    int GetConnectionMethod() const { return m_connectionMethod; }
    void SetConnectionMethod(int method) { m_connectionMethod = method; }

    bool AskForCredentials() const { return m_askForCredentials; }
    void SetAskForCredentials(bool ask) { m_askForCredentials = ask; }

private:
    std::wstring m_userName;
    std::wstring m_password;
    std::wstring m_proxyHost;
    int m_proxyPort = 0;
    int m_connectionMethod = SystemSettings;
    bool m_askForCredentials = true;
};
