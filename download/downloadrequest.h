// One queued download of the download queue.
#pragma once

#include "download/downloadid.h"
#include "download/downloadtarget.h"

#include <QString>
#include <QUrl>

#include <memory>

class QBuffer;
class QNetworkReply;

namespace QtDownloader {

class QHttpWithResume;

struct DownloadRequest
{
    DownloadID id = 0;
    // The running request, kept current across redirections; null while queued.
    QNetworkReply *reply = nullptr;
    QHttpWithResume *transfer = nullptr;
    // Null for an in-memory download.
    DownloadTarget target;
    // The buffer of an in-memory download; null for a file download.
    std::shared_ptr<QBuffer> device;
    // As left by the overrideUrl receivers.
    QUrl url;
    int hashType = 0;
};

} // namespace QtDownloader
