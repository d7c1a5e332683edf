// The running processes that hold any of many files: the processes are read once, when the
// first file is added; each file is then looked up as it comes, and only the files some
// process holds are kept. A call may replace tens of thousands of files, and most
// processes hold a few dozen.
#pragma once

#include "platform/fileusers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Platform {

class FileUserSearch
{
public:
    // A local path of a file (links are resolved before comparing).
    void add(const QString &localPath);
    // The processes that hold files added, in the order of /proc, as FileUsers::find gives them.
    QList<FileUser> users() const;

private:
    struct Process
    {
        int processId = 0;
        QString folder; // "/proc/<id>"
        QString executable;
        QStringList openFiles;
    };
    void readProcesses();

    bool m_read = false;
    QList<Process> m_processes;
    QSet<QString> m_targets;                    // every file a process runs from or holds open
    QHash<QString, QString> m_canonicalFolders; // a folder of the files added -> its canonical path
    QHash<QString, QString> m_held;             // a held file's canonical path -> the path added
};

} // namespace Platform
