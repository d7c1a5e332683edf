#include "download/preferencesproxy.h"

#include "common/preferences.h"

#include <string>

namespace QtDownloader {

namespace {

const int PreferenceScope = 4;
const wchar_t *const ProxyKey = L"Software/Quorvane/ProxyInformation";
const int DefaultPort = 8080;

} // namespace

PreferencesProxy::PreferencesProxy()
    : ProxyHandler(StoredProxy)
{
    const Preference::PreferencePtr store = Preference::GetPreference(PreferenceScope);
    std::wstring host;
    if (store)
        store->GetString(ProxyKey, L"HttpProxyHost", host, std::wstring());
    if (host.empty()) {
        m_type = NoProxy;
        return;
    }
    int port = DefaultPort;
    try {
        store->GetInt(ProxyKey, L"HttpProxyPort", port, DefaultPort);
    } catch (const std::exception &) {
        // A port that is not a number is as good as none.
        port = DefaultPort;
    }
    // Nor is one that no TCP port can be: it must not wrap around to another port.
    if (port < 1 || port > 65535)
        port = DefaultPort;
    m_proxies.insert(QStringLiteral("all"),
                     QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdWString(host),
                                   static_cast<quint16>(port)));
}

QString PreferencesProxy::GetProxyString() const
{
    const auto all = m_proxies.constFind(QStringLiteral("all"));
    if (all == m_proxies.constEnd())
        return QString();
    return QStringLiteral("%1:%2").arg(all->hostName()).arg(all->port());
}

bool PreferencesProxy::IsBypassed(const QUrl &) const
{
    return false;
}

} // namespace QtDownloader
