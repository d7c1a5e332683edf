// The resumable download's decisions on what a server and the download folder hand it: the
// state file beside a download, the Content-Range and Content-Length of an answer, its
// status, and a redirection's Location. The input holds them as NUL-separated fields.
// No request header carries a line break, a range follows the part file exactly, and a
// redirection never leaves the web, never drops from HTTPS to HTTP and never takes
// credentials to another host.

#include "fuzzsupport.h"

#include "download/resumerules.h"

using namespace QtDownloader::ResumeRules;

namespace {

QByteArray field(const QList<QByteArray> &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialise();
    const QList<QByteArray> fields = FuzzSupport::bytes(data, size).split('\0');

    // The state file and the request it leads to.
    const StoredState stored = parseState(field(fields, 0));
    const QByteArray partField = field(fields, 1);
    const qint64 partSize = partField.isEmpty() ? 0 : qint64(quint8(partField.at(0))) << (partField.size() % 40);
    const bool targetExists = partField.size() % 2 == 1;
    const HeaderList headers = requestHeaders(stored, targetExists, partSize);
    for (const auto &header : headers) {
        for (const char c : header.second)
            FUZZ_CHECK(c != '\r' && c != '\n' && c != '\0');
        if (header.first == "Range")
            FUZZ_CHECK(!targetExists && header.second == "bytes=" + QByteArray::number(partSize) + '-');
    }
    if (!targetExists && partSize <= 0)
        FUZZ_CHECK(headers.isEmpty());
    // What the state file keeps of an answer reads back as that answer.
    const StoredState again = parseState(stateText(stored.eTag, stored.url.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')),
                                                   QByteArray::number(stored.size), stored.lastModified));
    FUZZ_CHECK(again.eTag == stored.eTag && again.lastModified == stored.lastModified && again.size == stored.size);

    // An answer's headers.
    const QByteArray contentRange = field(fields, 2);
    const qint64 first = rangeStart(contentRange);
    FUZZ_CHECK(first >= -1);
    if (continuesPart(contentRange, partSize))
        FUZZ_CHECK(first == partSize);
    if (first >= 0)
        FUZZ_CHECK(continuesPart(contentRange, first));
    FUZZ_CHECK(contentLength(field(fields, 3)) >= -1);
    const QByteArray statusField = field(fields, 4);
    const int status = statusField.size() >= 2 ? (quint8(statusField.at(0)) << 8 | quint8(statusField.at(1))) % 1000 : 200;
    const Answer answer = classify(status);
    FUZZ_CHECK((answer == Answer::Part) == (status == 206));

    // A redirection.
    const QUrl from(QString::fromUtf8(field(fields, 5)));
    const QUrl location(QString::fromUtf8(field(fields, 6)));
    const QUrl target = redirectionTarget(from, location);
    if (!target.isEmpty()) {
        const QString scheme = target.scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            FUZZ_CHECK(scheme == QLatin1String("https"));
        if (target.host().compare(from.host(), Qt::CaseInsensitive) != 0 || target.port() != from.port())
            FUZZ_CHECK(target.userInfo().isEmpty());
    }
    return 0;
}
