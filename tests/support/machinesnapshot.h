// What the stand-in machine (or any folder) holds, path by path, so that a test can show a
// call left it exactly as it was, and name what differs when it did not.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class MachineSnapshot
{
public:
    // Relative path -> "<folder>", "<link TARGET>" or the file's bytes (with "|mode=N").
    using State = QMap<QString, QByteArray>;

    enum Record {
        Bytes = 0,        // a file by its bytes; a link like what it points at
        Modes = 1,        // a file's permissions too
        LinksAsLinks = 2, // a link by its target, never followed
    };
    enum Detail {
        NamesOnly,    // "gone: ", "changed: ", "new: " and the path
        ChangedLines, // and below a changed file the lines that came ("  + ") or went ("  - ")
    };

    // Every folder and file below root, keyed by its path relative to root.
    static State folder(const QString &root, int record);
    // The given top folders of the machine folder ("drive", "registry", "installer"),
    // keyed by paths relative to the machine folder; lock files and the packages staged in
    // "C:\Packages" are left out.
    static State machine(const QStringList &tops, int record);
    // What an engine call changes: drive C:, the hives and the product records.
    static State engine(int record);
    // What differs between two states, for a readable failure: gone, changed, then new paths.
    static QStringList differences(const State &before, const State &after, Detail detail = NamesOnly);
};
