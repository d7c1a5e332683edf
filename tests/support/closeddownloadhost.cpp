#include "tests/support/closeddownloadhost.h"

#include "common/preferences.h"

#include <QHostAddress>
#include <QTcpServer>

QString ClosedDownloadHost::pattern()
{
    return QStringLiteral("^https://downloads\\.quorvane\\.example");
}

QString ClosedDownloadHost::closedAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QString();
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

bool ClosedDownloadHost::install()
{
    const QString closed = closedAddress();
    return !closed.isEmpty() && pointAt(closed);
}

bool ClosedDownloadHost::pointAt(const QString &address)
{
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    return store->SetString(L"Software/Quorvane/Corrimand/Overrides/test server", L"Key", pattern().toStdWString())
        && store->SetString(L"Software/Quorvane/Corrimand/Overrides/test server", L"Value", address.toStdWString());
}
