// Inflates compressed payload blocks on worker threads into memory, so the extractor can
// read ahead and have the next entries inflated while it writes the current one. Results
// come back in the order the blocks were queued, and at most a few blocks (each at most
// one chunk, inflating to at most one chunk) are held at a time, so memory stays bounded
// whatever the payload's size.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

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
    // Waits for every queued block.
    ~BlockInflater();
    BlockInflater(const BlockInflater &) = delete;
    BlockInflater &operator=(const BlockInflater &) = delete;

    // Queues `block`, which must inflate to exactly `size` bytes, under the caller's `key`.
    void submit(int key, QByteArray block, qint64 size);
    bool full() const;
    // The key of the oldest queued block, or -1.
    int oldestKey() const;
    // Waits for the oldest queued block; false when none is queued.
    bool takeOldest(Result &result);

private:
    struct Slot;

    QThreadPool m_pool;
    int m_maxQueued;
    std::deque<std::shared_ptr<Slot>> m_queue;
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
};
