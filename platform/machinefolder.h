// The folder that holds the stand-in machine's state: registry hives, drive C:,
// machine facts, the Windows Installer database and the journal.
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

class SecureFolder;

class MachineFolder
{
public:
    // $CORRIMAND_MACHINE, or ~/.local/share/corrimand/machine. The folder is created
    // with its default contents (machine.json, the state folders) the first time this
    // process uses it; later calls only look up what was resolved then.
    static QString root();

    // Absolute path of a file or folder inside the machine folder.
    static QString filePath(const QString &relativePath);

    // The machine folder itself, opened for calls relative to it.
    static bool open(SecureFolder *folder, QString *error);
    // Replaces the file `name` directly in the opened machine folder (machine.json): written
    // beside it as "<name>.new" and renamed over it, so that a link at its place is replaced,
    // never written through. The caller holds the lock "<name>.lock" of that folder.
    static bool replaceFile(const SecureFolder &folder, const QString &name, const QByteArray &contents,
                            QString *error);

private:
    static bool ensureDefaults(const QString &root);
};

} // namespace Platform
