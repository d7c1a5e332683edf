/*
 * Maps a Windows file path to its local path by walking its folders through MsiHeldFolders,
 * remembering folders that could not be walked. Each prefix of the path is checked against that
 * memory first. When a walk fails, the folder where it stopped (or, failing that, the whole folder
 * path) is recorded, so later files below it return empty without another walk.
 */
#include "platform/msiengine/msiplacesondrive.h"

#include "platform/windowsname.h"

namespace Platform {

bool MsiPlacesOnDrive::reachable(const QStringList &parts) const
{
    QString key;
    for (const QString &part : parts) {
        // Builds the prefixes "a", "a\b", … in WindowsName key form, so a remembered ancestor
        // blocks every path below it.
        key += (key.isEmpty() ? QString() : QStringLiteral("\\")) + WindowsName::key(part);
        if (m_unreachable.contains(key))
            return false;
    }
    return true;
}

QString MsiPlacesOnDrive::existingFile(const QString &windowsPath)
{
    QStringList parts;
    if (!MsiHeldFolders::split(windowsPath, &parts) || parts.isEmpty())
        return QString();
    const QString name = parts.takeLast();
    if (!reachable(parts))
        return QString();
    MsiHeldFolders::Folder *folder = nullptr;
    QString stoppedAt;
    QString error;
    if (m_lookup.open(parts, false, {}, &folder, &stoppedAt, &error) != SecureFolder::Walk::Opened) {
        QStringList stopped;
        const bool named = MsiHeldFolders::split(stoppedAt, &stopped) && !stopped.isEmpty();
        // The stopped-at folder is preferred because it also covers its siblings' paths; if it
        // cannot be split, the full folder path is recorded.
        m_unreachable.insert(WindowsName::key((named ? stopped : parts).join(QLatin1Char('\\'))));
        return QString();
    }
    // A name the folder does not hold is no file a process could use.
    const QString onDrive = m_lookup.existingName(folder, name);
    // existingName gives the name as it is on the drive, which is used in the result.
    if (onDrive.isEmpty())
        return QString();
    return m_lookup.machineRoot() + QLatin1Char('/') + folder->relative + QLatin1Char('/') + onDrive;
}

} // namespace Platform
