// Which proxy a request takes: a proxy list and a bypass list in the system's notation.
//
// The proxy list holds "host:port" for every scheme, or per-scheme entries such as
// "http=http://host:port https=host:port", separated by spaces or ";". A port defaults
// to 80. The bypass list holds host patterns separated by spaces or ";": "<local>" (any
// host name without a dot) or a case-insensitive wildcard pattern ("*.example.test").
#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace Platform {

class ProxySettings
{
public:
    ProxySettings() = default; // every request goes direct
    ProxySettings(const QString &proxyList, const QString &bypassList);

    // "http://host:port" of the proxy for a request with this scheme ("http", "https")
    // to this host; empty when the request goes direct.
    QString proxyFor(const QString &scheme, const QString &host) const;

private:
    bool isBypassed(const QString &host) const;

    std::map<QString, QString> m_proxies; // by scheme; "" for every scheme
    QStringList m_bypass;
};

} // namespace Platform
