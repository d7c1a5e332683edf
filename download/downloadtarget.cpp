/*
 * Builds targets from a held folder or from a host path whose folder it opens, and joins folder
 * path and name for messages.
 */
#include "download/downloadtarget.h"

#include "common/logtext.h"

#include <QDebug>
#include <QFileInfo>

namespace QtDownloader {

DownloadTarget::DownloadTarget(std::shared_ptr<const Platform::SecureFolder> folder, const QString &fileName)
    : m_folder(std::move(folder))
    , m_folderPath(m_folder ? m_folder->path() : QString())
    , m_fileName(fileName)
{
}

DownloadTarget DownloadTarget::forPath(const QString &path)
{
    DownloadTarget target;
    if (path.isEmpty())
        return target;
    const QFileInfo info(path);
    target.m_folderPath = info.absolutePath();
    target.m_fileName = info.fileName();
    auto folder = std::make_shared<Platform::SecureFolder>();
    QString error;
    // Any other walk result leaves m_folder null while path and name stay set for messages.
    if (folder->open(target.m_folderPath, QString(), &error) == Platform::SecureFolder::Walk::Opened)
        target.m_folder = std::move(folder);
    else
        qWarning().noquote() << LogText::escaped(error);
    return target;
}

QString DownloadTarget::path() const
{
    // A root such as "/" already ends in a slash, so "/" and "a" give "/a", not "//a".
    if (m_folderPath.isEmpty() || m_folderPath.endsWith(QLatin1Char('/')))
        return m_folderPath + m_fileName;
    return m_folderPath + QLatin1Char('/') + m_fileName;
}

} // namespace QtDownloader
