/*
 * Turns the state file beside a download into validators and back, builds the conditional and
 * Range headers of the next request, and reads an answer's status, Content-Range, Content-Length
 * and redirection target. stateText writes four newline-ended lines in the order parseState reads
 * them by index: ETag, URL, size, Last-Modified.
 */
#include "download/resumerules.h"

namespace QtDownloader {
namespace ResumeRules {

namespace {

// Removes any run of trailing CR and LF, so "abc\r\n" gives "abc"; line breaks inside the value
// stay for fitsHeader to catch.
QByteArray chomped(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// A header value goes out as it is: a line break or another control character in it
// would end the header early or make the request ambiguous.
bool fitsHeader(const QByteArray &value)
{
    for (const char c : value) {
        const uchar u = uchar(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

QByteArray validator(const QByteArray &line)
{
    const QByteArray value = chomped(line);
    // An unsendable validator becomes empty, which requestHeaders treats as no validator.
    return fitsHeader(value) ? value : QByteArray();
}

} // namespace

StoredState parseState(const QByteArray &text)
{
    StoredState state;
    // An index past the last line yields an empty array, so a short or truncated file still
    // parses, with empty fields.
    const QList<QByteArray> lines = text.left(int(MaxStateFileSize)).split('\n');
    const auto line = [&lines](int index) { return index < lines.size() ? lines.at(index) : QByteArray(); };
    state.eTag = validator(line(0));
    state.url = QString::fromUtf8(chomped(line(1)));
    bool ok = false;
    // A size that is not a base-10 number, or a missing line, counts as 0.
    state.size = QString::fromUtf8(chomped(line(2))).toLongLong(&ok, 10);
    if (!ok)
        state.size = 0;
    state.lastModified = validator(line(3));
    return state;
}

QByteArray stateText(const QByteArray &eTag, const QString &url, const QByteArray &contentLength,
                     const QByteArray &lastModified)
{
    return eTag + '\n' + url.toUtf8() + '\n' + contentLength + '\n' + lastModified + '\n';
}

HeaderList requestHeaders(const StoredState &stored, bool targetExists, qint64 partSize)
{
    HeaderList headers;
    if (targetExists) {
        // A complete target is revalidated, with the ETag preferred over the date; with neither,
        // no header goes out.
        if (!stored.eTag.isEmpty())
            headers.append({QByteArrayLiteral("If-None-Match"), stored.eTag});
        else if (!stored.lastModified.isEmpty())
            headers.append({QByteArrayLiteral("If-Modified-Since"), stored.lastModified});
    } else if (partSize > 0) {
        // A part file of 1000 bytes asks for "bytes=1000-". With neither a target nor a part file,
        // the list stays empty.
        headers.append({QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=") + QByteArray::number(partSize) + '-'});
        if (!stored.eTag.isEmpty())
            headers.append({QByteArrayLiteral("If-Range"), stored.eTag});
        else if (!stored.lastModified.isEmpty())
            headers.append({QByteArrayLiteral("If-Range"), stored.lastModified});
    }
    return headers;
}

Answer classify(int status)
{
    // 206 is tested before the general 2xx test, which would otherwise take it as Whole.
    if (status == 206)
        return Answer::Part;
    if (status >= 200 && status < 300)
        return Answer::Whole;
    if (status == 301 || status == 302 || status == 303 || status == 307)
        return Answer::Redirection;
    if (status == 304)
        return Answer::NotModified;
    if (status == 416)
        return Answer::RangeNotSatisfiable;
    return Answer::Other;
}

qint64 rangeStart(const QByteArray &contentRange)
{
    const QByteArray value = contentRange.trimmed();
    if (!value.startsWith("bytes "))
        return -1;
    const int dash = value.indexOf('-');
    if (dash <= 6)
        return -1;
    bool ok = false;
    const qint64 first = value.mid(6, dash - 6).trimmed().toLongLong(&ok);
    return ok && first >= 0 ? first : -1;
}

bool continuesPart(const QByteArray &contentRange, qint64 partSize)
{
    const qint64 first = rangeStart(contentRange);
    return first >= 0 && first == partSize;
}

qint64 contentLength(const QByteArray &value)
{
    bool ok = false;
    const qint64 length = value.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QUrl redirectionTarget(const QUrl &from, const QUrl &location)
{
    if (location.isEmpty())
        return QUrl();
    QUrl target = from.resolved(location);
    // A server may send the download elsewhere on the web, never to a local file or
    // another kind of address.
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme == QLatin1String("http"))
        return QUrl();
    // Credentials belong to the host they were given for.
    if (target.host().compare(from.host(), Qt::CaseInsensitive) != 0 || target.port() != from.port())
        target.setUserInfo(QString());
    return target;
}

} // namespace ResumeRules
} // namespace QtDownloader
