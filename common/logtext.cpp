#include "common/logtext.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace LogText {

namespace {

bool needsEscape(QChar c)
{
    const ushort code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

} // namespace

QString escaped(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            result += c;
            continue;
        }
        switch (c.unicode()) {
        case '\r':
            result += QLatin1String("\\r");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        default:
            result += QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
            break;
        }
    }
    return result;
}

QString quoted(const QString &text)
{
    // A "\" of the text itself is doubled first, so that a text "\r" stays apart from an
    // escaped CR.
    QString result = text;
    result.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped(result) + QLatin1Char('"');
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
