// A package's Directory table, resolved the way the installer resolves it when no
// property overrides a folder: the standard folders (ProgramFilesFolder, ...) are those of
// the machine, TARGETDIR is the root of drive C:, and every other folder is its parent
// followed by the long target name of its DefaultDir ("short|long:source").
#pragma once

#include <QHash>
#include <QString>

namespace Platform {

class MsiDirectoryTable
{
public:
    void addRow(const QString &directory, const QString &parent, const QString &defaultDir);
    bool contains(const QString &directory) const { return m_rows.contains(directory); }

    // The Windows path of a folder, ending in "\"; empty for a folder the table does not
    // know or whose parents form a loop.
    QString resolve(const QString &directory) const;

private:
    struct Row
    {
        QString parent;
        QString defaultDir;
    };

    QString resolve(const QString &directory, int depth) const;
    static QString standardFolder(const QString &directory);
    static QString targetName(const QString &defaultDir);

    QHash<QString, Row> m_rows;
};

} // namespace Platform
