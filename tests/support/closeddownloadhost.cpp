#include "tests/support/closeddownloadhost.h"

#include "common/preferences.h"

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

bool ClosedDownloadHost::install()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return false;
    const std::wstring closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toStdWString();
    probe.close();
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    return store->SetString(L"Software/Quorvane/Corrimand/Overrides/test server", L"Key",
                            L"^https://downloads\\.quorvane\\.example")
        && store->SetString(L"Software/Quorvane/Corrimand/Overrides/test server", L"Value", closed);
}
