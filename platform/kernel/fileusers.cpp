#include "platform/fileusers.h"

#include "platform/kernel/processfiles.h"
#include "platform/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace Platform {

namespace {

QString commandName(const QString &processFolder)
{
    QFile file(processFolder + QStringLiteral("/comm"));
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a file of /proc
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

quint64 startTime(const QString &processFolder)
{
    QFile file(processFolder + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly)) // file-call(QFile::open): read-only: a file of /proc
        return 0;
    // The command name may hold blanks and parentheses: the fields follow the last ")".
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the line is the 20th after the command name.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

// The program's name for a process that holds `user.heldFiles`: the executable's file name
// when it is one of them, else a held program file's, else the kernel's command name.
void nameUser(const QString &processFolder, const QString &executable, bool executableHeld, FileUser *user)
{
    if (executableHeld) {
        user->name = QFileInfo(executable).fileName();
    } else {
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

} // namespace

QList<FileUser> FileUsers::find(const QStringList &localPaths)
{
    // Canonical path -> the caller's path. Each folder is resolved once, not once per file
    // in it; a file that is not there is held by no process, and matches none.
    QHash<QString, QString> wanted;
    QHash<QString, QString> canonicalFolders;
    for (const QString &path : localPaths) {
        const QFileInfo info(path);
        const QString folder = info.absolutePath();
        auto canonicalFolder = canonicalFolders.constFind(folder);
        if (canonicalFolder == canonicalFolders.constEnd())
            canonicalFolder = canonicalFolders.insert(folder, QFileInfo(folder).canonicalFilePath());
        if (!canonicalFolder->isEmpty())
            wanted.insert(*canonicalFolder + QLatin1Char('/') + info.fileName(), path);
    }
    QList<FileUser> users;
    if (wanted.isEmpty())
        return users;

    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric || pid == self)
            continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        FileUser user;
        user.processId = pid;
        const QString executable = ProcessFiles::executable(folder);
        if (wanted.contains(executable))
            user.heldFiles.append(wanted.value(executable));
        const QStringList openFiles = ProcessFiles::openFiles(folder);
        for (const QString &target : openFiles) {
            if (wanted.contains(target) && !user.heldFiles.contains(wanted.value(target)))
                user.heldFiles.append(wanted.value(target));
        }
        if (user.heldFiles.isEmpty())
            continue;
        nameUser(folder, executable, wanted.contains(executable), &user);
        users.append(user);
    }
    return users;
}

bool FileUsers::findBelow(int processId, const QString &localFolder, FileUser *user)
{
    const QString canonical = QFileInfo(localFolder).canonicalFilePath();
    if (processId <= 0 || canonical.isEmpty() || processId == QCoreApplication::applicationPid())
        return false;
    const QString prefix = canonical + QLatin1Char('/');
    const QString folder = QStringLiteral("/proc/") + QString::number(processId);
    FileUser found;
    found.processId = processId;
    const QString executable = ProcessFiles::executable(folder);
    const bool executableHeld = executable.startsWith(prefix);
    if (executableHeld)
        found.heldFiles.append(executable);
    const QStringList openFiles = ProcessFiles::openFiles(folder);
    for (const QString &target : openFiles) {
        if (target.startsWith(prefix) && !found.heldFiles.contains(target))
            found.heldFiles.append(target);
    }
    if (found.heldFiles.isEmpty())
        return false;
    nameUser(folder, executable, executableHeld, &found);
    *user = found;
    return true;
}

} // namespace Platform
