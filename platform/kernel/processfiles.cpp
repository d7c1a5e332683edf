#include "platform/kernel/processfiles.h"

#include <QDir>
#include <QFile>

namespace Platform::ProcessFiles {

QString linkTarget(const QString &link)
{
    QString target = QFile::symLinkTarget(link);
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

QString executable(const QString &processFolder)
{
    return linkTarget(processFolder + QStringLiteral("/exe"));
}

QStringList openFiles(const QString &processFolder)
{
    const QDir descriptors(processFolder + QStringLiteral("/fd"));
    const QStringList entries = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QStringList files;
    files.reserve(entries.size());
    for (const QString &entry : entries)
        files.append(linkTarget(descriptors.filePath(entry)));
    return files;
}

} // namespace Platform::ProcessFiles
