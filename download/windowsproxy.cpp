/*
 * Reads the proxy server list, the bypass list and the proxy flags of the default connection once,
 * in the constructor. Each server entry becomes an HTTP proxy keyed by scheme, and each bypass
 * entry becomes a (scheme, pattern) rule. IsBypassed later checks a URL against those rules in
 * list order, and GetProxyString gives an empty text.
 */
#include "download/windowsproxy.h"

#include "platform/winmemory.h"
#include "platform/wininet.h"

#include <QRegularExpression>
#include <QStringList>

namespace QtDownloader {

namespace {

// Splits at each semicolon and the blanks after it, dropping empty parts: "a; b;;c" gives a, b and
// c.
QStringList splitList(LPCWSTR text)
{
    if (!text)
        return QStringList();
    static const QRegularExpression separator(QStringLiteral(";\\s*"));
    return QString::fromUtf16(text).split(separator, Qt::SkipEmptyParts);
}

// A case-insensitive wildcard pattern ("*" any run, "?" any one character) that must
// match the whole host.
bool wildcardMatches(const QString &pattern, const QString &host)
{
    // Every other character is escaped, so "*.lan" becomes ".*\.lan", anchored at both ends: it
    // matches "pc.lan" but not "lan".
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(host).hasMatch();
}

bool patternMatches(const QString &pattern, const QString &host)
{
    // <local> matches any host without a dot, such as "intranet", and also the address 127.0.0.1.
    if (pattern.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0)
        return !host.contains(QLatin1Char('.')) || host == QLatin1String("127.0.0.1");
    return wildcardMatches(pattern, host);
}

} // namespace

WindowsProxy::WindowsProxy()
    : ProxyHandler(WindowsSettings)
{
    INTERNET_PER_CONN_OPTIONW options[3] = {};
    options[0].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].dwOption = INTERNET_PER_CONN_FLAGS;
    INTERNET_PER_CONN_OPTION_LISTW list = {};
    list.dwSize = sizeof(list);
    list.pszConnection = nullptr;
    list.dwOptionCount = 3;
    list.pOptions = options;
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return;

    // Both lists are copied before their buffers are released with GlobalFree, and the flag check
    // comes after the frees, so the buffers are released even when no manual proxy is switched on.
    const QStringList servers = splitList(options[0].Value.pszValue);
    const QStringList bypass = splitList(options[1].Value.pszValue);
    GlobalFree(options[0].Value.pszValue);
    GlobalFree(options[1].Value.pszValue);

    if (!(options[2].Value.dwValue & PROXY_TYPE_PROXY))
        return;
    for (const QString &entry : bypass)
        addBypass(entry);
    for (const QString &entry : servers)
        addServer(entry);
}

void WindowsProxy::addBypass(const QString &entry)
{
    const int separator = entry.indexOf(QLatin1String("://"));
    if (separator > 0)
        m_bypass.append(qMakePair(entry.left(separator), entry.mid(separator + 3)));
    else
        m_bypass.append(qMakePair(QString(), entry));
}

// "scheme=host:port" or "host:port" (for every scheme).
void WindowsProxy::addServer(const QString &entry)
{
    const int equals = entry.indexOf(QLatin1Char('='));
    const bool hasScheme = equals > 0;
    const QString scheme = hasScheme ? entry.left(equals) : QStringLiteral("all");
    const int restStart = hasScheme ? equals + 1 : 0;

    // The last colon after the scheme marks the port: "https=proxy:8080" gives scheme https, host
    // proxy, port 8080. A port that is not a number up to 65535 becomes 0, and with no colon the
    // whole rest is the host.
    const int colon = entry.lastIndexOf(QLatin1Char(':'));
    quint16 port = 0;
    QString host;
    if (colon >= restStart) {
        bool ok = false;
        const uint number = entry.mid(colon + 1).toUInt(&ok, 10);
        port = ok && number <= 65535 ? static_cast<quint16>(number) : 0;
        host = entry.mid(restStart, colon - restStart);
    } else {
        host = entry.mid(restStart);
    }
    m_proxies.insert(scheme, QNetworkProxy(QNetworkProxy::HttpProxy, host, port));
}

QString WindowsProxy::GetProxyString() const
{
    return QString();
}

bool WindowsProxy::IsBypassed(const QUrl &url) const
{
    const QString host = url.host();
    for (const QPair<QString, QString> &rule : m_bypass) {
        // A rule with a scheme applies only to URLs of that scheme, and with an empty pattern it
        // bypasses every host of that scheme.
        if (!rule.first.isEmpty()) {
            if (rule.first.compare(url.scheme(), Qt::CaseInsensitive) == 0
                && (rule.second.isEmpty() || patternMatches(rule.second, host)))
                return true;
        } else if (patternMatches(rule.second, host)) {
            return true;
        }
    }
    return false;
}

} // namespace QtDownloader
