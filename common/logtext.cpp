#include "common/logtext.h"

#include "platform/logescape.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace LogText {

QString escaped(const QString &text)
{
    return Platform::LogEscape::escaped(text);
}

QString quoted(const QString &text)
{
    return Platform::LogEscape::quoted(text);
}

QString quotedList(const QStringList &texts)
{
    QStringList items;
    items.reserve(texts.size());
    for (const QString &text : texts)
        items.append(quoted(text));
    return QLatin1Char('(') + items.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString address(const QString &text)
{
    // User information sits right after "scheme://", or at the start of an entry of a list
    // ("http=user:password@proxy:8080;https=..."), and ends at the first "@" before any
    // character that ends the authority.
    static const QRegularExpression userInformation(
        QStringLiteral("((?:^|[\\s;=,])(?:[A-Za-z][A-Za-z0-9+.-]*://)?)[^\\s/?#@;=,]*@"));
    QString result = text;
    result.replace(userInformation, QStringLiteral("\\1"));
    return escaped(result);
}

QString address(const QUrl &url)
{
    return escaped(url.toDisplayString(QUrl::RemoveUserInfo));
}

} // namespace LogText
