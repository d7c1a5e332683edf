#include "platform/msiengine/msifilechanges.h"
#include "platform/logescape.h"

#include "platform/machinefolder.h"
#include "platform/program.h"
#include "platform/securefile.h"
#include "platform/windowspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace Platform {

namespace {

QString driveRoot()
{
    return MachineFolder::filePath(QStringLiteral("drive"));
}

// The path below the drive, or empty when the local path is not inside it.
QString relativeToDrive(const QString &local)
{
    const QString relative = QDir(driveRoot()).relativeFilePath(local);
    if (relative.isEmpty() || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))
        || QDir::isAbsolutePath(relative)) {
        return QString();
    }
    return relative;
}

} // namespace

QString MsiFileChanges::localPath(const QString &windowsPath, WindowsPathNames *names)
{
    const bool onDriveC = windowsPath.size() >= 3 && windowsPath.at(0).toUpper() == QLatin1Char('C')
                          && windowsPath.at(1) == QLatin1Char(':') && windowsPath.at(2) == QLatin1Char('\\');
    if (!onDriveC)
        return QString();
    const QString local = WindowsPath::toLocal(windowsPath, names);
    return relativeToDrive(local).isEmpty() ? QString() : local;
}

bool MsiFileChanges::makeFolder(const QString &windowsFolder, QStringList *made, QString *error)
{
    const QString local = localPath(windowsFolder, &m_names);
    if (local.isEmpty()) {
        *error = QStringLiteral("the folder \"%1\" is not on drive C:").arg(windowsFolder);
        return false;
    }
    QStringList missing;
    for (QString folder = local; !QFileInfo::exists(folder) && !relativeToDrive(folder).isEmpty();) {
        missing.prepend(folder);
        // Qt 5 hands very long paths back unchanged: stop unless the climb got shorter.
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent.size() >= folder.size())
            break;
        folder = parent;
    }
    if (!SecureFile::makeFolders(driveRoot(), relativeToDrive(local), SecureFile::FolderAccess::Shared, error))
        return false;
    for (const QString &folder : qAsConst(missing)) {
        m_undo.append(Undo{Undo::Kind::RemoveFolder, folder, QByteArray(), 0});
        const QString windowsPath = WindowsPath::fromLocal(folder) + QLatin1Char('\\');
        if (!made->contains(windowsPath, Qt::CaseInsensitive))
            made->append(windowsPath);
    }
    return true;
}

bool MsiFileChanges::backUp(const QString &local, QString *error)
{
    const QFileInfo info(local);
    if (!info.exists() && !info.isSymLink()) {
        m_undo.append(Undo{Undo::Kind::RemoveFile, local, QByteArray(), 0});
        return true;
    }
    QString reason;
    if (info.isSymLink() || !SecureFile::isRegularFile(local, &reason)) {
        *error = QStringLiteral("\"%1\" is not a plain file").arg(WindowsPath::fromLocal(local));
        return false;
    }
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("\"%1\" cannot be read to keep it: %2").arg(WindowsPath::fromLocal(local), file.errorString());
        return false;
    }
    m_undo.append(Undo{Undo::Kind::RestoreFile, local, file.readAll(), int(file.permissions())});
    return true;
}

bool MsiFileChanges::write(const QString &windowsPath, const QByteArray &data, QString *error)
{
    const QString local = localPath(windowsPath, &m_names);
    if (local.isEmpty()) {
        *error = QStringLiteral("the file \"%1\" is not on drive C:").arg(windowsPath);
        return false;
    }
    if (!backUp(local, error))
        return false;
    // Written beside and renamed over: a program running from the old file keeps reading it.
    if (!SecureFile::replaceContents(local, data, error))
        return false;
    if (Program::isProgramName(QFileInfo(local).fileName()) && !Program::allowToRun(local)) {
        *error = QStringLiteral("\"%1\" cannot be made a program").arg(windowsPath);
        return false;
    }
    return true;
}

bool MsiFileChanges::lay(const QString &windowsPath, const QString &stagedLocalFile, QString *error)
{
    const QString local = localPath(windowsPath, &m_names);
    if (local.isEmpty()) {
        *error = QStringLiteral("the file \"%1\" is not on drive C:").arg(windowsPath);
        return false;
    }
    if (!backUp(local, error))
        return false;
    // A rename replaces a link at the name itself, never writes through it.
    if (::rename(QFile::encodeName(stagedLocalFile).constData(), QFile::encodeName(local).constData()) != 0) {
        *error = SecureFile::errorText(errno);
        return false;
    }
    if (Program::isProgramName(QFileInfo(local).fileName()) && !Program::allowToRun(local)) {
        *error = QStringLiteral("\"%1\" cannot be made a program").arg(windowsPath);
        return false;
    }
    return true;
}

bool MsiFileChanges::remove(const QString &windowsPath, QString *error)
{
    const QString local = localPath(windowsPath, &m_names);
    if (local.isEmpty())
        return true;
    const QFileInfo info(local);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!backUp(local, error))
        return false;
    if (!QFile::remove(local)) {
        m_undo.removeLast();
        *error = QStringLiteral("\"%1\" cannot be removed").arg(windowsPath);
        return false;
    }
    return true;
}

void MsiFileChanges::removeFolderIfEmpty(const QString &windowsFolder)
{
    const QString local = localPath(windowsFolder, &m_names);
    if (local.isEmpty() || !QFileInfo(local).isDir() || QFileInfo(local).isSymLink())
        return;
    if (QDir().rmdir(local))
        m_undo.append(Undo{Undo::Kind::MakeFolder, local, QByteArray(), 0});
}

void MsiFileChanges::rollback()
{
    for (auto undo = m_undo.crbegin(); undo != m_undo.crend(); ++undo) {
        QString error;
        switch (undo->kind) {
        case Undo::Kind::RemoveFile:
            QFile::remove(undo->local);
            break;
        case Undo::Kind::RestoreFile:
            if (!SecureFile::replaceContents(undo->local, undo->data, &error)
                || !QFile::setPermissions(undo->local, QFile::Permissions(undo->permissions))) {
                qWarning("Windows Installer stand-in: rollback cannot restore %s: %s", qPrintable(LogEscape::escaped(undo->local)),
                         qPrintable(LogEscape::escaped(error)));
            }
            break;
        case Undo::Kind::RemoveFolder:
            QDir().rmdir(undo->local);
            break;
        case Undo::Kind::MakeFolder:
            QDir().mkdir(undo->local);
            break;
        }
    }
    m_undo.clear();
}

} // namespace Platform
