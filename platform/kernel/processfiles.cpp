/*
 * Reads a process's entries under /proc/<pid>: the targets of its exe and fd links, and its comm
 * and stat files. nameUser combines these to fill a FileUser. It reads user->heldFiles, which must
 * already be filled, and writes only the name and the start time.
 */
#include "platform/kernel/processfiles.h"

#include "platform/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString commandName(const QString &processFolder)
{
    QFile file(processFolder + QStringLiteral("/comm"));
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a file of /proc
        return QString();
    // The kernel ends comm with a newline, which trimmed() drops. An unreadable file gives an
    // empty name.
    return QString::fromUtf8(file.readAll()).trimmed();
}

quint64 startTime(const QString &processFolder)
{
    QFile file(processFolder + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a file of /proc
        return 0;
    // The command name may hold blanks and parentheses: the fields follow the last ")".
    const QByteArray stat = file.readAll();
    // Skipping the ") " after the name puts stat's third field, the state, at index 0, so field n
    // lands at index n - 3.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the line is the 20th after the command name.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

} // namespace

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
    // QDir::System is needed to list broken links. The fd entries of pipes and sockets are such
    // links, since they name no file on disk.
    const QStringList entries = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QStringList files;
    files.reserve(entries.size());
    for (const QString &entry : entries)
        files.append(linkTarget(descriptors.filePath(entry)));
    return files;
}

void nameUser(const QString &processFolder, const QString &executable, bool executableHeld, FileUser *user)
{
    if (executableHeld) {
        user->name = QFileInfo(executable).fileName();
    } else {
        // The first held file with a program name wins.
        for (const QString &held : qAsConst(user->heldFiles)) {
            if (Program::isProgramName(QFileInfo(held).fileName())) {
                user->name = QFileInfo(held).fileName();
                break;
            }
        }
    }
    if (user->name.isEmpty())
        user->name = commandName(processFolder);
    user->startTime = startTime(processFolder);
}

} // namespace Platform::ProcessFiles
