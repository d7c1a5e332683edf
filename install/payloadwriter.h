// Writes a payload: copies the program to the output file (or appends to the program
// itself when no output is given), then the header, every source file's record and data,
// and the trailer that points back at the header.
#pragma once

#include "install/payloadfileentry.h"
#include "install/payloadsource.h"

#include <QFileInfo>
#include <QList>
#include <QString>

#include <memory>

class PayloadCompressor;
class QFile;

namespace Platform {
class FileCopier;
}

class PayloadWriter
{
public:
    explicit PayloadWriter(const QString &programPath);
    ~PayloadWriter();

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
    bool writeEntry(QFile &output, PendingEntry &pending, int index, PayloadCompressor &compressor);
    bool writeCompressible(PendingEntry &pending, int index, PayloadCompressor &compressor);
    bool copyStored(QFile &output, PendingEntry &pending);
    // Queues the small files from the next unqueued entry on, as far as the workers take them.
    void queueCompressible(QList<PendingEntry> &entries, PayloadCompressor &compressor);
    bool appendRecord(const PayloadFileEntry &entry);
    // Records and small blocks gather here and go out in large writes.
    void append(const char *data, qint64 count);
    bool flushPending(QFile &output);
    bool fail(const QString &error);

    QString m_programPath;
    // The file the payload is written to: the program or its copy.
    QString m_targetPath;
    QString m_lastError;

    QByteArray m_pending;
    // The output's length, counting what is still pending.
    qint64 m_written = 0;
    int m_nextToQueue = 0;
    std::unique_ptr<Platform::FileCopier> m_copier;
};
