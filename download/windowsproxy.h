// The user's Internet Explorer (WinINet) proxy settings, read once at construction
// from the per-connection options of the default connection.
#pragma once

#include "download/proxyhandler.h"

#include <QList>
#include <QPair>
#include <QString>

namespace QtDownloader {

class WindowsProxy : public ProxyHandler
{
public:
    // Type 1. Entries and bypass rules are taken only when a manual proxy is switched
    // on; a failed query leaves both empty.
    WindowsProxy();

    QString GetProxyString() const override;
    // True at the first bypass rule that matches the URL.
    bool IsBypassed(const QUrl &url) const override;

    // (scheme, host pattern); the scheme is empty for a rule of every scheme.
    QList<QPair<QString, QString>> BypassList() const { return m_bypass; }

private:
    void addServer(const QString &entry);
    void addBypass(const QString &entry);

    QList<QPair<QString, QString>> m_bypass;
};

} // namespace QtDownloader
