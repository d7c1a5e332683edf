// Writes a payload: copies the program to the output file (or appends to the program
// itself when no output is given), then the header, every source file's record and data,
// and the trailer that points back at the header.
#pragma once

#include "install/payloadfileentry.h"
#include "install/payloadsource.h"

#include <QFileInfo>
#include <QList>
#include <QString>

class QFile;

class PayloadWriter
{
public:
    explicit PayloadWriter(const QString &programPath);

    // Sources are stored with their data, virtual sources by their description only.
    // False on failure, with lastError() saying what went wrong; the output copy made for
    // this write is then removed, and a program appended to gets back its former length.
    bool write(const QList<PayloadSource> &sources, const QList<PayloadSource> &virtualSources,
               const QString &outputPath);

    QString lastError() const { return m_lastError; }

private:
    struct PendingEntry
    {
        QFileInfo source;
        PayloadFileEntry entry;
    };

    bool copyProgramInto(QFile &output);
    bool appendPayload(QFile &output, qint64 start, const QList<PayloadSource> &sources,
                       const QList<PayloadSource> &virtualSources);
    void discardPartialOutput(QFile &output, qint64 originalSize, bool isCopy);
    bool isOwnInput(const QString &outputPath, const QList<PayloadSource> &sources,
                    const QList<PayloadSource> &virtualSources) const;
    void collectEntries(const QFileInfo &source, const QString &folder, bool isVirtual,
                        QList<PendingEntry> &entries) const;
    void addFile(const QFileInfo &file, const QString &folder, bool isVirtual, QList<PendingEntry> &entries) const;
    PayloadFileEntry makeEntry(const QFileInfo &file, const QString &name, bool isVirtual) const;
    bool writeEntry(QFile &output, PendingEntry &pending, QByteArray &buffer);
    bool writeBytes(QFile &output, const char *data, qint64 count);
    bool fail(const QString &error);

    QString m_programPath;
    // The file the payload is written to: the program or its copy.
    QString m_targetPath;
    QString m_lastError;
};
