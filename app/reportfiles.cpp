/*
 * Chooses and reads the log files an error report carries. skipFor and skipForFile give how many
 * leading bytes to pass over so that at most the last MaxBytes are read. furtherLogs finds today's
 * extra logs beside the session log, and readFrom reads from the skip onward.
 */
#include "app/reportfiles.h"

#include "platform/plainname.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

qint64 ReportFiles::skipFor(qint64 size)
{
    // For example, a file of 12,000,000 bytes skips 2,000,000 and keeps its last 10,000,000; a
    // file at or below MaxBytes skips nothing.
    return size > MaxBytes ? size - MaxBytes : 0;
}

qint64 ReportFiles::skipForFile(const QString &localPath)
{
    const QFileInfo info(localPath);
    return info.exists() ? skipFor(info.size()) : 0;
}

QStringList ReportFiles::furtherLogs(const QString &sessionLogPath)
{
    const QFileInfo sessionLog(sessionLogPath);
    const QString baseName = sessionLog.fileName().endsWith(QLatin1String(".log"), Qt::CaseInsensitive)
                                 ? sessionLog.fileName().chopped(4)
                                 : sessionLog.fileName();
    // The session log's name is the product version and a time stamp: no wildcard characters.
    const QStringList patterns = {baseName + QLatin1String("_VSTO.log*"), QStringLiteral("dd_vstor*.txt")};
    const QDir folder(sessionLog.absolutePath());
    const QFileInfoList entries =
        folder.entryInfoList(patterns, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Time);

    const QDate today = QDate::currentDate();
    QStringList result;
    for (const QFileInfo &entry : entries) {
        // Checked before the other filters, so the list stops after MaxFurtherFiles accepted
        // files; QDir::Time sorting makes these the newest.
        if (result.size() >= MaxFurtherFiles)
            break;
        if (entry.isSymLink() || !entry.isFile() || !Platform::isPlainName(entry.fileName()))
            continue;
        // Compared by local date, so a log written just before midnight is left out of a report
        // made just after it.
        if (entry.lastModified().date() != today)
            continue;
        result.append(QDir::toNativeSeparators(entry.absoluteFilePath()));
    }
    return result;
}

bool ReportFiles::readFrom(const QString &localPath, qint64 skip, QByteArray *data)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a log file of the log folder, checked to be a regular file there
        return false;
    if (skip > 0 && !file.seek(skip))
        return false;
    *data = file.read(MaxBytes);
    return true;
}
