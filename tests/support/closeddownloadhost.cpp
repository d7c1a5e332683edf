/*
 * Finds a loopback port with nothing listening by letting a throwaway server take one and then
 * closing it. It then writes one override rule under a single preference key: the download
 * server's pattern as Key and that address as Value.
 */
#include "tests/support/closeddownloadhost.h"

#include "common/preferences.h"

#include <QHostAddress>
#include <QTcpServer>

QString ClosedDownloadHost::pattern()
{
    return QStringLiteral("^https://downloads\\.quorvane\\.example");
}

quint16 ClosedDownloadHost::closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port; once the probe closes, nothing listens there.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QString ClosedDownloadHost::closedAddress()
{
    const quint16 port = closedPort();
    return port ? QStringLiteral("http://127.0.0.1:%1").arg(port) : QString();
}

bool ClosedDownloadHost::install()
{
    const QString closed = closedAddress();
    return !closed.isEmpty() && pointAt(closed);
}

bool ClosedDownloadHost::pointAt(const QString &address)
{
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    // The second write happens only after the first succeeds, so a failed Key write never leaves a
    // Value alone.
    return store->SetString(L"Software/Quorvane/Corrimand/Overrides/test server", L"Key", pattern().toStdWString())
        && store->SetString(L"Software/Quorvane/Corrimand/Overrides/test server", L"Value", address.toStdWString());
}
