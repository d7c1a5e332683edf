// Inflates compressed payload blocks on worker threads into memory, so the extractor can
// read ahead and have the next entries inflated while it writes the current one. Results
// come back in the order the blocks were queued, and at most a few blocks (each at most
// one chunk, inflating to at most one chunk) are held at a time, so memory stays bounded
// whatever the payload's size.
#pragma once

#include "common/orderedworkqueue.h"

#include <QByteArray>
#include <QString>

class BlockInflater
{
public:
    struct Result
    {
        int key = -1;
        bool ok = false;
        QString reason;  // why the block could not be inflated
        QByteArray data; // the inflated bytes
    };

    BlockInflater();
    BlockInflater(const BlockInflater &) = delete;
    BlockInflater &operator=(const BlockInflater &) = delete;

    // Queues `block`, which must inflate to exactly `size` bytes, under the caller's `key`.
    void submit(int key, QByteArray block, qint64 size);
    bool full() const { return m_queue.full(); }
    // The key of the oldest queued block, or -1.
    int oldestKey() const { return m_queue.oldestKey(); }
    // Waits for the oldest queued block; false when none is queued.
    bool takeOldest(Result &result) { return m_queue.takeOldest(result); }
    // Waits for every queued block and drops it.
    void clear() { m_queue.clear(); }

private:
    OrderedWorkQueue<Result> m_queue; // waits for every queued block when destroyed
};
