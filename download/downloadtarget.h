// Where a file download lands: a name in a folder that was walked and is held open by
// whoever queued the download. The transfer writes, renames and removes the file and the
// files beside it relative to that folder only, so a folder swapped for a link after the
// walk leads nowhere else.
#pragma once

#include "platform/securefolder.h"

#include <QString>

#include <memory>

namespace QtDownloader {

class DownloadTarget
{
public:
    DownloadTarget() = default;
    // `fileName` in `folder`, which stays open as long as a copy of this target lives.
    DownloadTarget(std::shared_ptr<const Platform::SecureFolder> folder, const QString &fileName);

    // The target at `path`, a host path the caller names: its folder is taken as named and
    // held from now on. When that folder cannot be opened the target keeps the path for
    // messages, every use of it fails, and a warning says why.
    static DownloadTarget forPath(const QString &path);

    // False when no file was named at all.
    bool isNull() const { return m_fileName.isEmpty(); }
    // The held folder; null when it could not be opened.
    const Platform::SecureFolder *folder() const { return m_folder.get(); }
    // The same, shared with another target in that folder.
    std::shared_ptr<const Platform::SecureFolder> sharedFolder() const { return m_folder; }
    QString fileName() const { return m_fileName; }
    // The path the folder was walked by, with the name: for messages and the log only.
    QString path() const;

private:
    std::shared_ptr<const Platform::SecureFolder> m_folder;
    QString m_folderPath;
    QString m_fileName;
};

} // namespace QtDownloader
