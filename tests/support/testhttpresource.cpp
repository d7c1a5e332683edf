/*
 * Answers GET and HEAD for one resource, held in memory or as a file path, the way a static file
 * server would. answer() checks the method and the file first, then the conditional headers
 * through noneMatch or If-Modified-Since, then Range, guarded by rangeStillValid. Every branch
 * builds its reply through body(), which adds the validators and Accept-Ranges. A file's size is
 * read again on each request, while its ETag and Last-Modified stay as they were when the resource
 * was made.
 */
#include "tests/support/testhttpresource.h"

#include "tests/support/testhttpformat.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

QDateTime wholeSeconds(const QDateTime &time)
{
    // Times are cut to whole seconds because HTTP dates carry none smaller. Otherwise a client
    // echoing Last-Modified in If-Modified-Since would compare earlier than the stored time.
    return time.isValid() ? QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC) : QDateTime();
}

QByteArray opaqueTag(const QByteArray &eTag)
{
    // Weak comparison: W/"a" and "a" both reduce to "a".
    return eTag.startsWith("W/") ? eTag.mid(2) : eTag;
}

struct ByteRange
{
    // Ignored means the header is disregarded and the full 200 follows.
    enum Kind { Ignored, Unsatisfiable, Satisfiable } kind = Ignored;
    qint64 first = 0;
    qint64 last = 0;
};

// One "bytes=" range against a representation of size bytes.
ByteRange parseRange(const QByteArray &value, qint64 size)
{
    ByteRange range;
    const QByteArray text = value.trimmed();
    // Only one range is handled; a list of ranges is Ignored and the client gets the whole body.
    if (!text.toLower().startsWith("bytes=") || text.contains(','))
        return range;
    const QByteArray rangeSet = text.mid(6).trimmed();
    const int dash = rangeSet.indexOf('-');
    if (dash < 0)
        return range;
    const QByteArray firstText = rangeSet.left(dash).trimmed();
    const QByteArray lastText = rangeSet.mid(dash + 1).trimmed();
    // Suffix form "-S" asks for the last S bytes. For example, with size 100, "bytes=-30" gives
    // 70-99, and "bytes=-500" clamps first to 0.
    if (firstText.isEmpty()) {
        const qint64 suffix = TestHttpFormat::parseDecimal(lastText);
        if (suffix < 0)
            return range;
        // A zero suffix or an empty representation leaves no bytes to send.
        if (suffix == 0 || size == 0) {
            range.kind = ByteRange::Unsatisfiable;
            return range;
        }
        range.kind = ByteRange::Satisfiable;
        range.first = qMax<qint64>(0, size - suffix);
        range.last = size - 1;
        return range;
    }
    const qint64 first = TestHttpFormat::parseDecimal(firstText);
    // An open end "N-" runs to the last byte, and a larger end is clamped below. For example, with
    // size 100, "bytes=90-200" gives 90-99, and "bytes=100-" is Unsatisfiable.
    const qint64 last = lastText.isEmpty() ? size - 1 : TestHttpFormat::parseDecimal(lastText);
    // A reversed range such as "5-3" counts as malformed, so it is Ignored rather than
    // Unsatisfiable.
    if (first < 0 || (!lastText.isEmpty() && (last < 0 || last < first)))
        return range;
    if (first >= size) {
        range.kind = ByteRange::Unsatisfiable;
        return range;
    }
    range.kind = ByteRange::Satisfiable;
    range.first = first;
    range.last = qMin(last, size - 1);
    return range;
}

} // namespace

TestHttpResource TestHttpResource::fromData(const QByteArray &data)
{
    TestHttpResource resource;
    resource.m_data = data;
    // The tag is the first 16 hex digits of the data's SHA-1, quoted, so equal content gives equal
    // tags.
    resource.m_eTag = '"' + QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(16) + '"';
    resource.m_lastModified = wholeSeconds(QDateTime::currentDateTimeUtc());
    return resource;
}

TestHttpResource TestHttpResource::fromFile(const QString &filePath)
{
    TestHttpResource resource;
    resource.m_filePath = filePath;
    const QFileInfo info(filePath);
    // Size and modification seconds in hex, joined by '-' and computed once here. Later changes to
    // the file do not update the tag.
    resource.m_lastModified = wholeSeconds(info.lastModified());
    resource.m_eTag = '"' + QByteArray::number(info.size(), 16) + '-'
        + QByteArray::number(resource.m_lastModified.toSecsSinceEpoch(), 16) + '"';
    return resource;
}

void TestHttpResource::setLastModified(const QDateTime &time)
{
    m_lastModified = wholeSeconds(time);
}

TestHttpAnswer TestHttpResource::answer(const TestHttpRequest &request) const
{
    if (request.method != "GET" && request.method != "HEAD") {
        TestHttpAnswer answer = TestHttpAnswer::fixed(405);
        answer.setHeader("Allow", "GET, HEAD");
        return answer;
    }
    qint64 size = m_data.size();
    // The file is checked on every request, so a deleted file yields 404 and a resized one its new
    // size.
    if (!m_filePath.isEmpty()) {
        const QFileInfo info(m_filePath);
        if (!info.isFile())
            return TestHttpAnswer::fixed(404);
        size = info.size();
    }

    const QByteArray ifNoneMatch = request.header("If-None-Match");
    bool notModified = false;
    // When If-None-Match is present, it alone decides; If-Modified-Since is only consulted without
    // it.
    if (request.hasHeader("If-None-Match")) {
        notModified = !noneMatch(ifNoneMatch);
    } else if (request.hasHeader("If-Modified-Since") && m_lastModified.isValid()) {
        const QDateTime since = TestHttpFormat::parseHttpDate(request.header("If-Modified-Since"));
        // Not modified when the stored time is at or before the client's date. An unparsable date
        // never counts.
        notModified = since.isValid() && m_lastModified <= since;
    }
    if (notModified)
        return body(304, 0, 0);

    // Ranges apply only to GET, so a HEAD with Range gets the full 200 head. A failing If-Range or
    // an Ignored range also falls through to 200.
    if (m_acceptRanges && request.method == "GET" && request.hasHeader("Range")
        && (!request.hasHeader("If-Range") || rangeStillValid(request.header("If-Range")))) {
        const ByteRange range = parseRange(request.header("Range"), size);
        if (range.kind == ByteRange::Unsatisfiable) {
            TestHttpAnswer answer = body(416, 0, 0);
            answer.setHeader("Content-Range", "bytes */" + QByteArray::number(size));
            return answer;
        }
        if (range.kind == ByteRange::Satisfiable) {
            TestHttpAnswer answer = body(206, range.first, range.last - range.first + 1);
            answer.setHeader("Content-Range", "bytes " + QByteArray::number(range.first) + '-'
                                 + QByteArray::number(range.last) + '/' + QByteArray::number(size));
            return answer;
        }
    }
    TestHttpAnswer answer = body(200, 0, size);
    // Only the 200 path needs this, since the other answers carry no body beyond what they are
    // built with.
    answer.setHeadOnly(request.method == "HEAD");
    return answer;
}

bool TestHttpResource::noneMatch(const QByteArray &ifNoneMatch) const
{
    const QByteArray own = opaqueTag(m_eTag);
    for (const QByteArray &candidate : ifNoneMatch.split(',')) {
        const QByteArray tag = candidate.trimmed();
        // "*" matches any resource that has an ETag.
        if (tag == "*" && !m_eTag.isEmpty())
            return false;
        if (!own.isEmpty() && opaqueTag(tag) == own)
            return false;
    }
    return true;
}

bool TestHttpResource::rangeStillValid(const QByteArray &ifRange) const
{
    const QByteArray value = ifRange.trimmed();
    // A value starting with a quote or W/ is an entity tag and needs strong comparison, so a weak
    // tag on either side fails. Any other text is read as a date.
    if (value.startsWith('"') || value.startsWith("W/"))
        return !value.startsWith("W/") && !m_eTag.startsWith("W/") && value == m_eTag;
    const QDateTime date = TestHttpFormat::parseHttpDate(value);
    return date.isValid() && m_lastModified.isValid() && date == m_lastModified;
}

TestHttpAnswer TestHttpResource::body(int status, qint64 offset, qint64 length) const
{
    // 304 and 416 carry no body. Memory data is sliced by offset and length, and a file gets the
    // same window; for example, the 206 for 90-99 passes offset 90 and length 10.
    TestHttpAnswer answer = status == 304 || status == 416 ? TestHttpAnswer::fixed(status)
        : m_filePath.isEmpty() ? TestHttpAnswer::fixed(status, m_data.mid(int(offset), int(length)))
                               : TestHttpAnswer::fromFile(status, m_filePath, offset, length);
    // A 416 omits the validators but still advertises Accept-Ranges.
    if (status != 416) {
        if (!m_eTag.isEmpty())
            answer.setHeader("ETag", m_eTag);
        if (m_lastModified.isValid())
            answer.setHeader("Last-Modified", TestHttpFormat::httpDate(m_lastModified));
    }
    if (m_acceptRanges)
        answer.setHeader("Accept-Ranges", "bytes");
    return answer;
}
