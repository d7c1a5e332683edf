// Which log files an error report may carry, and how much of each: only regular files that
// lie directly in the log folder, and of each at most its last MaxBytes bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class ReportFiles
{
public:
    // The most any one file gives to a report; the bytes before are skipped.
    static constexpr qint64 MaxBytes = 10000000;
    // The most files that the name patterns add besides the session and system logs.
    static constexpr int MaxFurtherFiles = 10;

    // The number of leading bytes skipped of a file of this size.
    static qint64 skipFor(qint64 size);
    // The skip for the file at this local path; 0 when it does not exist.
    static qint64 skipForFile(const QString &localPath);

    // The logs of today (local date) in the session log's folder whose names match
    // "<session log name without .log>_VSTO.log*" or "dd_vstor*.txt", newest first, at most
    // MaxFurtherFiles. Symbolic links, other kinds of entries and names that are not plain
    // names (Platform::isPlainName) are passed over.
    static QStringList furtherLogs(const QString &sessionLogPath);

    // The file's bytes from skip on (at most MaxBytes of them); false when it cannot be read.
    static bool readFrom(const QString &localPath, qint64 skip, QByteArray *data);
};
