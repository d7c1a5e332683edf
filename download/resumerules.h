// The decisions of the resumable transfer that depend on text alone: what the state file
// beside a download holds, which validators and range the next request carries, what an
// answer's status and Content-Range mean for the part file, and where a redirection may
// lead. Everything here comes from a server or from a file in the download folder, so
// none of it trusts its input.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace QtDownloader {
namespace ResumeRules {

// The validators of an earlier answer, as the state file keeps them.
struct StoredState
{
    QByteArray eTag;
    QString url;
    qint64 size = 0; // files may exceed 2 GiB
    QByteArray lastModified;
};

// Four short lines (ETag, URL, size, date); a larger file is no state file of ours.
constexpr qint64 MaxStateFileSize = 128 * 1024;

// The state file's contents. A validator that a request header cannot carry as it is (a
// control character) is dropped, so that the download starts afresh rather than send it.
StoredState parseState(const QByteArray &text);
// The contents of the state file for an answer with these headers.
QByteArray stateText(const QByteArray &eTag, const QString &url, const QByteArray &contentLength,
                     const QByteArray &lastModified);

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
// The conditional headers of the next request: revalidation of a complete target, else a
// range after the part file's partSize bytes with the validator that must still hold.
HeaderList requestHeaders(const StoredState &stored, bool targetExists, qint64 partSize);

// What an answer's status means for the part file.
enum class Answer {
    Whole,       // 2xx but 206: the whole body follows, the part file starts over
    Part,        // 206: a range follows
    Redirection, // 301, 302, 303, 307
    NotModified, // 304
    RangeNotSatisfiable, // 416
    Other,
};
Answer classify(int status);

// The first byte of a "Content-Range: bytes first-last/size" header; -1 when there is none.
qint64 rangeStart(const QByteArray &contentRange);
// Whether a 206 answer with this Content-Range continues a part file of partSize bytes.
bool continuesPart(const QByteArray &contentRange, qint64 partSize);
// A Content-Length value; -1 when it is no length.
qint64 contentLength(const QByteArray &value);

// Where a redirection from `from` to `location` (perhaps relative) leads; an empty URL when
// it is refused: a scheme other than http or https, or from HTTPS to HTTP. User
// information is kept only on the same host and port.
QUrl redirectionTarget(const QUrl &from, const QUrl &location);

} // namespace ResumeRules
} // namespace QtDownloader
