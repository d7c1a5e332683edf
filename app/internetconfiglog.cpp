/*
 * Logs the proxy settings WinHTTP reads for the current user, between SECTION_START and
 * SECTION_END markers, with the elapsed milliseconds in the end marker. ProxyConfig owns the
 * WinHTTP structure, so its three strings are handed to GlobalFree whichever branch write() takes.
 */
#include "app/internetconfiglog.h"

#include "common/logtext.h"
#include "platform/winhttp.h"
#include "platform/winsysinfo.h"

#include <QDebug>
#include <QString>

#include <cstring>

namespace {

// Frees the texts that WinHTTP handed over, on every path out.
class ProxyConfig
{
public:
    // Zeroed so the destructor sees null pointers when the query fills nothing in.
    ProxyConfig() { std::memset(&m_config, 0, sizeof(m_config)); }
    ~ProxyConfig()
    {
        GlobalFree(m_config.lpszAutoConfigUrl);
        GlobalFree(m_config.lpszProxy);
        GlobalFree(m_config.lpszProxyBypass);
    }
    // A copy would hand the same strings to GlobalFree twice.
    ProxyConfig(const ProxyConfig &) = delete;
    ProxyConfig &operator=(const ProxyConfig &) = delete;

    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG *get() { return &m_config; }

private:
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG m_config;
};

// The registry's texts as they may be logged: without line breaks, and without the user
// information an address in them may carry.
QString textOrNull(LPCWSTR text)
{
    // An unset value prints as "<null>", which keeps it apart from an empty text.
    return text ? LogText::address(QString::fromUtf16(text)) : QStringLiteral("<null>");
}

} // namespace

void InternetConfigLog::write()
{
    qDebug() << "SECTION_START: logInternetConfig";
    const quint64 start = GetTickCount64();

    ProxyConfig config;
    if (WinHttpGetIEProxyConfigForCurrentUser(config.get())) {
        qDebug() << "config.fAutoDetect:" << config.get()->fAutoDetect;
        qDebug().noquote() << "config.lpszAutoConfigUrl:" << textOrNull(config.get()->lpszAutoConfigUrl);
        qDebug().noquote() << "config.lpszProxy:" << textOrNull(config.get()->lpszProxy);
        qDebug().noquote() << "config.lpszProxyBypass:" << textOrNull(config.get()->lpszProxyBypass);
    } else {
        // Read at once, before any logging call can change the thread's last error.
        const DWORD error = GetLastError();
        qDebug() << "WinHttpGetIEProxyConfigForCurrentUser() failed with GetLastError()==" << error;
    }

    // A start at 1000 ms and an end at 1015 ms give "|logInternetConfig||15|ms|".
    qDebug().noquote() << "SECTION_END:"
                       << QStringLiteral("|logInternetConfig||%1|ms|").arg(GetTickCount64() - start);
}
