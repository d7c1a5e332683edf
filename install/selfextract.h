// The process-wide reader and extractor of the payload appended to the program file. It
// lists the payload's table, extracts one entry or all of them into a folder, and writes
// payloads. As a thread it extracts everything while the user interface stays live and
// reports through its signals.
#pragma once

#include "install/payloadfileentry.h"
#include "install/payloadsource.h"

#include <QDir>
#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

class QFile;

class CSelfExtract : public QThread
{
    Q_OBJECT

public:
    using FileEntry = PayloadFileEntry;
    using PayloadSource = ::PayloadSource;

    // Replaces any existing instance by a new one reading programPath.
    static CSelfExtract *createInstance(const QString &programPath, QObject *parent = nullptr);
    static CSelfExtract *instance();
    static void destroyInstance();

    explicit CSelfExtract(const QString &programPath, QObject *parent = nullptr);
    // Cancels a running extraction and waits for the thread.
    ~CSelfExtract() override;

    // Reads the table once per instance and copies it out. A program without a payload
    // succeeds and leaves files untouched; a damaged table fails the first time only.
    bool readFileList(QList<FileEntry> &files);
    // Writes every non-virtual entry under destination, keeping its relative path. Fails
    // when the file cannot be opened or its table is damaged.
    bool extractAll(const QDir &destination);
    // Writes the first non-virtual entry whose name ends with name, and drops it from the
    // table when that succeeds.
    bool extractFileByName(const QString &name, const QDir &destination, bool keepPath);
    // Runs extractAll(destination) on this object's thread.
    void startExtraction(const QDir &destination);
    // Runs compress(sources, outputPath) on this object's thread.
    void startCompression(const QList<PayloadSource> &sources, const QString &outputPath);
    // Every file that extraction has written, in order.
    QStringList getFileList() const;
    // An entry's name as a path below the destination, with "/" separators (a "\" counts as
    // one); empty when the name would leave the destination or names no file. What the
    // extractor writes and what the clean-up removes follow this one rule.
    static QString relativeEntryPath(const QString &entryName);

    // Writes a payload of sources after a copy of the program at outputPath, or appended to
    // the program itself when outputPath is empty.
    bool compress(const QList<PayloadSource> &sources, const QString &outputPath);
    bool writePayload(const QList<PayloadSource> &sources, const QList<PayloadSource> &virtualSources,
                      const QString &outputPath);
    // The message of the writer's last failure.
    QString lastError() const;
    // Why the last extraction that failed could not write its file (a folder that cannot be
    // made, a file that cannot be opened, a full disk); empty when it failed for another
    // reason (a damaged payload, a cancel) or did not fail.
    QString lastWriteError() const;

public slots:
    // Stops the extraction running on this object's thread after the current chunk; the
    // thread then emits extractCancelled instead of a result.
    void cancelExtraction();

signals:
    void compressFailed();
    void compressSucceeded();
    void extractFailed(const QString &sErrMsg, const QString &sErrMsg_originalEnglish);
    void extractSucceeded();
    void extractCancelled();
    void ammountExtracted(qint64 iDone);
    void extractFileStarted(const QString &file, qint64 size);
    void extractFileFinished(const QString &file);

protected:
    void run() override;

private:
    // What one extracting call shares between its entries: the program file, opened once,
    // the copier and the workers that inflate compressed blocks ahead.
    struct ExtractionRun;

    bool readTable();
    // `key` is the entry's index in the table when extractAll read its block ahead, else -1.
    bool extractFile(ExtractionRun &run, const FileEntry &entry, const QDir &destination, bool keepPath,
                     int key = -1);
    bool extractStored(ExtractionRun &run, const FileEntry &entry, QFile &output, const QString &targetPath);
    bool extractCompressed(ExtractionRun &run, const FileEntry &entry, QFile &output, const QString &targetPath,
                           int key);
    // Reads the compressed blocks of the entries from `index` on and queues them for
    // inflating, as far as the workers take them.
    void readAhead(ExtractionRun &run, int index);
    bool isCancelled() const;
    static QString fileErrorText(int code);

    static CSelfExtract *s_instance;

    QStringList m_extractedFiles;
    mutable QMutex m_extractedFilesLock;
    QList<PayloadSource> m_compressSources;
    QString m_programPath;
    QString m_compressOutput;
    QDir m_destination;
    bool m_compressMode = false;
    QList<FileEntry> m_table;
    bool m_tableRead = false;
    // The table read failed, part-way or because the file could not be opened: its
    // entries cannot be trusted for extraction.
    bool m_tableUnusable = false;
    QString m_lastError;
    QString m_lastWriteError;
    std::atomic<bool> m_cancelRequested{false};
    mutable QRecursiveMutex m_lock;
};
