// Inflates compressed payload blocks on worker threads into memory, so the extractor can
// read ahead and have the next entries inflated while it writes the current one. Results
// come back in the order the blocks were queued.
//
// Small blocks are handed to the workers in batches of a few hundred kilobytes: one
// wake-up of a worker per batch instead of one per entry. Each batch inflates into an
// output buffer of one chunk taken from a small pool and given back when the batch has
// been consumed, so no buffer is allocated per block. At most a few batches are held at a
// time, so memory stays bounded whatever the payload's size.
#pragma once

#include "common/orderedworkqueue.h"

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class BlockInflater
{
public:
    struct Result
    {
        int key = -1;
        bool ok = false;
        QString reason;  // why the block could not be inflated
        QByteArray data; // the inflated bytes; valid until the next takeOldest or clear
    };

    BlockInflater();
    ~BlockInflater();
    BlockInflater(const BlockInflater &) = delete;
    BlockInflater &operator=(const BlockInflater &) = delete;

    // Queues `block`, which must inflate to exactly `size` bytes (at most one chunk), under
    // the caller's `key`. It joins the batch being filled; a full batch goes to the workers.
    void submit(int key, QByteArray block, qint64 size);
    // Hands the batch being filled to the workers now.
    void flush();
    // As many batches are queued as may be held at once.
    bool full() const { return m_queue.full(); }
    // The key of the oldest queued block, or -1.
    int oldestKey() const;
    // Waits for the oldest queued block; false when none is queued. Its data points into a
    // pooled buffer and is valid until the next call of takeOldest or clear.
    bool takeOldest(Result &result);
    // Waits for every queued block and drops it.
    void clear();

private:
    struct Block
    {
        int key;
        QByteArray data;
        qint64 size;
    };
    struct Batch
    {
        int key = -1; // the key of its first block
        std::vector<Result> results;
        std::unique_ptr<char[]> output;
    };

    std::unique_ptr<char[]> takeBuffer();
    void giveBack(std::unique_ptr<char[]> buffer);
    void releaseCurrent();

    // Output buffers of one chunk each, kept for the next batches.
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<char[]>> m_pool;

    // The batch being filled, and what it holds.
    std::vector<Block> m_pending;
    qint64 m_pendingInput = 0;
    qint64 m_pendingOutput = 0;

    // The batch being consumed: its results not yet taken, and the buffer they point into.
    Batch m_current;
    std::deque<Result> m_ready;
    // Batches handed to the queue and not taken back yet: the queue's keys may be -1.
    int m_queuedBatches = 0;

    OrderedWorkQueue<Batch> m_queue; // last: waits for every queued batch when destroyed
};
