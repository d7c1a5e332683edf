// The id of one queued download, handed out by the download queue.
#pragma once

#include <QMetaType>

namespace QtDownloader {

// Each queue counts its ids from 1 and never reuses one.
using DownloadID = qint32;

} // namespace QtDownloader
