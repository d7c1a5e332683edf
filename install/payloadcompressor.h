// Reads and compresses the payload writer's small files on worker threads, so the writer
// appends one entry while the next ones are compressed on the other cores. Results come
// back in the order the files were queued; at most a few files (each at most one chunk)
// are held at a time.
#pragma once

#include "common/orderedworkqueue.h"

#include <QByteArray>
#include <QString>

class PayloadCompressor
{
public:
    enum class Status { Ok, OpenFailed, ReadFailed };

    struct Result
    {
        int key = -1;
        Status status = Status::ReadFailed;
        QByteArray contents; // the file's bytes
        QByteArray block;    // the compressed block of them, as qCompress makes it
    };

    PayloadCompressor();
    PayloadCompressor(const PayloadCompressor &) = delete;
    PayloadCompressor &operator=(const PayloadCompressor &) = delete;

    // Queues the file at `path`, which must hold exactly `size` bytes, under `key`.
    void submit(int key, const QString &path, qint64 size);
    bool full() const { return m_queue.full(); }
    // The key of the oldest queued file, or -1.
    int oldestKey() const { return m_queue.oldestKey(); }
    // Waits for the oldest queued file; false when none is queued.
    bool takeOldest(Result &result) { return m_queue.takeOldest(result); }
    // Waits for every queued file and drops it.
    void clear() { m_queue.clear(); }

private:
    OrderedWorkQueue<Result> m_queue; // waits for every queued file when destroyed
};
