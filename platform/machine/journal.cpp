/*
 * Appends timestamped one-line entries to journal.log in the machine folder and reads them back
 * without their timestamps. A process-wide mutex serializes threads and a lock file beside the
 * journal serializes processes, so lines from different writers do not interleave.
 */
#include "platform/journal.h"

#include "platform/lockfile.h"
#include "platform/machinefolder.h"
#include "platform/securefile.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace Platform {

namespace {
QString journalPath()
{
    return MachineFolder::filePath(QStringLiteral("journal.log"));
}
} // namespace

void Journal::append(const QString &line)
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    const QString path = journalPath();
    LockFile lock(path + QStringLiteral(".lock"));
    lock.lock();
    // Declared after the lock, so it is destroyed first: the line is flushed and the file closed
    // before the lock is let go.
    QFile file;
    QString error;
    if (!SecureFile::openForWriting(file, path, SecureFile::WriteMode::Append, &error)) {
        qWarning("Cannot append to the journal %s: %s", qPrintable(path), qPrintable(error));
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    QString text = line;
    // Only LF is replaced; each entry then ends with exactly one newline, which entries() splits
    // on.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    file.write((stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
}

QStringList Journal::entries()
{
    QFile file(journalPath());
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: the journal's lines for a report; every write goes through the walk
        return lines;
    const QList<QByteArray> rawLines = file.readAll().split('\n');
    for (const QByteArray &raw : rawLines) {
        if (raw.isEmpty())
            continue;
        const QString text = QString::fromUtf8(raw);
        const int space = text.indexOf(QLatin1Char(' '));
        // The ISO timestamp holds no space, so everything after the first space is the logged
        // text.
        lines.append(space < 0 ? text : text.mid(space + 1));
    }
    return lines;
}

} // namespace Platform
