/*
 * Helpers for the server's wire text. Dates are formatted and parsed through the C locale, so
 * weekday and month names stay English, and both directions share one pattern. The file also maps
 * status codes to fixed reason phrases, gzip-compresses data in one zlib call, and parses strict
 * unsigned decimals. The functions are independent of each other.
 */
#include "tests/support/testhttpformat.h"

#include <QLocale>

#include <zlib.h>

namespace TestHttpFormat {

namespace {
// 'GMT' is literal text. Because formatting and parsing share this pattern, a date written by
// httpDate reads back through parseHttpDate.
const QString DateFormat = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'");
}

QByteArray httpDate(const QDateTime &time)
{
    // Converting to UTC first keeps the trailing GMT label true, whatever time spec the caller
    // passed.
    return QLocale::c().toString(time.toUTC(), DateFormat).toLatin1();
}

QDateTime parseHttpDate(const QByteArray &text)
{
    // Surrounding whitespace is trimmed first, so a header value with spaces around it still
    // parses.
    QDateTime time = QLocale::c().toDateTime(QString::fromLatin1(text.trimmed()), DateFormat);
    if (!time.isValid())
        return QDateTime();
    // setTimeSpec keeps the parsed date and time fields and only relabels them as UTC, matching
    // the GMT in the text; it does not shift them.
    time.setTimeSpec(Qt::UTC);
    return time;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any unlisted code still gets a non-empty phrase, so the status line stays well-formed.
    default: return "Status";
    }
}

QByteArray gzip(const QByteArray &data)
{
    z_stream stream{};
    // windowBits 15 + 16 asks zlib for a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the worst-case output size for this stream's settings, so one Z_FINISH
    // call can finish without a second buffer.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    // Any result other than Z_STREAM_END gives an empty array rather than a truncated gzip member.
    return result == Z_STREAM_END ? out : QByteArray();
}

qint64 parseDecimal(const QByteArray &text)
{
    // At most 18 digits keeps the value below 10^18, well inside qint64, so toLongLong cannot
    // overflow. Empty text, a sign or spaces give -1. For example, "0123" gives 123 and "+5" gives
    // -1.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    return text.toLongLong();
}

} // namespace TestHttpFormat
