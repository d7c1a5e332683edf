// Where the installer's requests find their proxy: the base of the three kinds of
// proxy source, and the factory that picks one by type number.
#pragma once

#include <QMap>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <memory>

namespace QtDownloader {

class ProxyHandler
{
public:
    // A plain integer: the dialog stores any value it is given.
    using eProxyType = int;
    // The user's Internet Explorer (WinINet) settings.
    static constexpr eProxyType WindowsSettings = 1;
    // The proxy stored in the installer's preferences.
    static constexpr eProxyType StoredProxy = 2;
    static constexpr eProxyType NoProxy = 4;
    // The stored proxy when a host is stored, else the Windows settings.
    static constexpr eProxyType StoredOrWindowsSettings = 5;

    // 1: WindowsProxy; 2: PreferencesProxy; 5: PreferencesProxy when it found a stored
    // host, else WindowsProxy; any other value: EmptyProxy.
    static std::shared_ptr<ProxyHandler> Create(int type);

    virtual ~ProxyHandler();
    ProxyHandler(const ProxyHandler &) = delete;
    ProxyHandler &operator=(const ProxyHandler &) = delete;

    // A text form of the configured proxy; empty when there is none.
    virtual QString GetProxyString() const = 0;
    // True when requests to this URL must not use a proxy.
    virtual bool IsBypassed(const QUrl &url) const = 0;

    // NoProxy for type 4; else the entry of the URL's scheme, else the "all" entry,
    // else NoProxy.
    QNetworkProxy GetProxy(const QUrl &url) const;
    // Every entry whose proxy has exactly this host and port gets the credentials.
    void SetCredentials(const QString &host, int port, const QString &user,
                        const QString &password);

    eProxyType Type() const { return m_type; }
    // Scheme ("http", "https", ..., or "all") to proxy.
    QMap<QString, QNetworkProxy> Proxies() const { return m_proxies; }

protected:
    explicit ProxyHandler(eProxyType type);

    QMap<QString, QNetworkProxy> m_proxies;
    eProxyType m_type;
};

using ProxyHandlerPtr = std::shared_ptr<ProxyHandler>;

} // namespace QtDownloader
