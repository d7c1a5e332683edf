// The folder that holds the stand-in machine's state: registry hives, drive C:,
// machine facts, the Windows Installer database and the journal.
#pragma once

#include <QString>

namespace Platform {

class MachineFolder
{
public:
    // $CORRIMAND_MACHINE, or ~/.local/share/corrimand/machine. The folder is created
    // with its default contents (machine.json, drive folders) the first time it is used.
    static QString root();

    // Absolute path of a file or folder inside the machine folder.
    static QString filePath(const QString &relativePath);

private:
    static void ensureDefaults(const QString &root);
};

} // namespace Platform
