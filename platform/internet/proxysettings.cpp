/*
 * Parses a proxy list and a bypass list in the registry's text form, and answers which HTTP proxy,
 * if any, a request to a given scheme and host uses. The constructor keys each proxy URL by its
 * lower-case scheme prefix, or by an empty scheme for an entry without one. proxyFor() looks up
 * the scheme, falls back to the empty key, then checks the host against the bypass patterns.
 */
#include "platform/internet/proxysettings.h"

#include <QRegularExpression>

namespace Platform {

namespace {

QStringList splitList(const QString &text)
{
    // Semicolons and whitespace both separate entries, and runs of them produce no empty entries.
    static const QRegularExpression separator(QStringLiteral("[;\\s]+"));
    return text.split(separator, Qt::SkipEmptyParts);
}

// "http://host:port", "host:port" or "host" as "http://host:port"; empty for a proxy of
// another kind (socks, ...), which the client does not use.
QString proxyUrl(QString address)
{
    const int schemeEnd = address.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0) {
        if (address.left(schemeEnd).compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
            return QString();
        address = address.mid(schemeEnd + 3);
    }
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    if (address.isEmpty())
        return QString();
    const int bracket = address.lastIndexOf(QLatin1Char(']'));
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    // A colon after the last ']' is a port. "[::1]" has none and gets ":80", while "proxy:8080"
    // keeps its port.
    if (colon < 0 || colon < bracket)
        address += QLatin1String(":80");
    return QLatin1String("http://") + address;
}

bool wildcardMatches(const QString &pattern, const QString &host)
{
    // The pattern is compiled on every call and matched against the whole host, so "*.corp"
    // matches "a.corp" but not "corp".
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(pattern),
        QRegularExpression::CaseInsensitiveOption);
    return expression.match(host).hasMatch();
}

} // namespace

ProxySettings::ProxySettings(const QString &proxyList, const QString &bypassList)
    : m_bypass(splitList(bypassList))
{
    for (const QString &entry : splitList(proxyList)) {
        const int equals = entry.indexOf(QLatin1Char('='));
        // "http=proxy:3128" is keyed "http". A bare "proxy:3128", or an entry starting with '=',
        // is keyed by the empty scheme.
        const QString scheme = equals > 0 ? entry.left(equals).toLower() : QString();
        const QString url = proxyUrl(equals > 0 ? entry.mid(equals + 1) : entry);
        // The first entry for a scheme wins. Later duplicates and non-HTTP proxies are dropped.
        if (!url.isEmpty() && m_proxies.find(scheme) == m_proxies.end())
            m_proxies.emplace(scheme, url);
    }
}

QString ProxySettings::proxyFor(const QString &scheme, const QString &host) const
{
    auto proxy = m_proxies.find(scheme.toLower());
    if (proxy == m_proxies.end())
        proxy = m_proxies.find(QString());
    if (proxy == m_proxies.end() || isBypassed(host))
        return QString();
    return proxy->second;
}

bool ProxySettings::isBypassed(const QString &host) const
{
    for (const QString &pattern : m_bypass) {
        if (pattern.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0) {
            if (!host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char(':')))
                return true;
        } else if (wildcardMatches(pattern, host)) {
            return true;
        }
    }
    return false;
}

} // namespace Platform
