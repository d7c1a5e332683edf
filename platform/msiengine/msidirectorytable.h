// A package's Directory table, resolved the way the installer resolves it when no
// property overrides a folder: the standard folders (ProgramFilesFolder, ...) are those of
// the machine, TARGETDIR is the root of drive C:, and every other folder is its parent
// followed by the long target name of its DefaultDir ("short|long:source").
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace Platform {

class MsiDirectoryTable
{
public:
    void addRow(const QString &directory, const QString &parent, const QString &defaultDir);
    bool contains(const QString &directory) const { return m_rows.contains(directory); }
    // The folder's path given by a property (the command line's INSTALLDIR): it and the
    // folders below it resolve from there.
    void setOverride(const QString &directory, const QString &windowsPath);
    QStringList directories() const { return m_rows.keys(); }
    // The folder and the folders above it that the package names itself (not the standard
    // folders, not the root, nothing above a folder given by a property), outermost first:
    // the folders an uninstallation removes when they are empty.
    QStringList ownFolders(const QString &directory) const;

    // The Windows path of a folder, ending in "\"; empty for a folder the table does not
    // know or whose parents form a loop.
    QString resolve(const QString &directory) const;
    // What is wrong with the folder's chain of parents (a parent the table does not hold,
    // a loop), in words; empty when the chain ends at the root or a standard folder.
    QString brokenParents(const QString &directory) const;
    // The name the folder adds to its parent's path (its long target name); empty for the
    // root, a standard folder, a folder given by a property and a "." folder.
    QString ownName(const QString &directory) const;

    // The Windows path of a standard folder the installer knows by name
    // ("ProgramFilesFolder", "DesktopFolder", ...), without making it; empty for other names.
    static QString standardFolder(const QString &directory);

private:
    struct Row
    {
        QString parent;
        QString defaultDir;
    };

    QString resolve(const QString &directory, int depth) const;
    static QString targetName(const QString &defaultDir);

    QHash<QString, Row> m_rows;
    QHash<QString, QString> m_overrides;
};

} // namespace Platform
