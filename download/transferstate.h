// The bookkeeping of one running reply of the resumable transfer.
#pragma once

#include "download/contentdecoder.h"
#include "download/downloadtarget.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QBuffer;
class QFile;
class QIODevice;

namespace QtDownloader {

class BodySink;

struct TransferState
{
    // Receives the body: the part file, or the caller's buffer.
    std::shared_ptr<QIODevice> output;
    // The target's name followed by ".part" in its held folder (file downloads only).
    std::shared_ptr<QFile> partFile;
    // Null for buffer downloads.
    DownloadTarget target;
    std::shared_ptr<QBuffer> buffer;
    // Fully encoded URL at which the request must be repeated; empty otherwise.
    QString redirectTarget;
    QUrl url;
    // How many times a 416 answer restarted the download (0 or 1).
    int rangeRetryCount = 0;
    // Redirection targets followed so far in this chain.
    QStringList visited;
    // The server answered 304: the complete target is still current.
    bool notModified = false;
    // The answer's body belongs in the output: always for a buffer; for a file only
    // for a successful answer, so that an error page never lands in the part file.
    bool writesBody = false;
    // A 206 whose range does not start where the part file ends: appending it would
    // corrupt the file, so nothing is written and the download fails.
    bool rangeMismatch = false;
    ContentDecoderList decoders;
    int hashType = 0;
    // Writes the body to the output and computes the digest, when one was asked for. Once
    // a write failed (sink->failed()), the rest of the body is discarded and the download fails.
    std::shared_ptr<BodySink> sink;
};

} // namespace QtDownloader
