// Files and folders an engine call lays or removes on drive C:, each change noted so that
// a failed or cancelled call can take it back: laid files removed, replaced and removed
// files written back with their modes, made folders removed, removed folders made again.
// Files are written through the safe file-creation calls (no link followed, every name
// inside the drive).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/windowspath.h"

namespace Platform {

class MsiFileChanges
{
public:
    // Makes the folder and those above it that are missing; appends the ones made
    // (Windows paths, outermost first) to `made`.
    bool makeFolder(const QString &windowsFolder, QStringList *made, QString *error);
    // Writes the file, replacing what stands there (its folder must exist). A program
    // (".exe") gets the execute bits, as an extracted one does.
    bool write(const QString &windowsPath, const QByteArray &data, QString *error);
    // Moves a file staged in the machine folder (same file system) over the file at
    // `windowsPath` by a rename, keeping what stood there for a rollback; a program gets
    // the execute bits as with write().
    bool lay(const QString &windowsPath, const QString &stagedLocalFile, QString *error);
    // Removes the file; a missing file is no error.
    bool remove(const QString &windowsPath, QString *error);
    // Removes the folder when nothing is in it.
    void removeFolderIfEmpty(const QString &windowsFolder);

    // Takes every change back, last first.
    void rollback();

    // The local path of a Windows path on drive C:; empty for any other path. `names`, when
    // given, keeps the folders' names between calls (see WindowsPathNames).
    static QString localPath(const QString &windowsPath, WindowsPathNames *names = nullptr);

private:
    struct Undo
    {
        enum class Kind { RemoveFile, RestoreFile, RemoveFolder, MakeFolder };
        Kind kind;
        QString local;
        QByteArray data;
        int permissions = 0;
    };

    bool backUp(const QString &local, QString *error);

    QList<Undo> m_undo;
    WindowsPathNames m_names; // this call's view of the drive's folders
};

} // namespace Platform
