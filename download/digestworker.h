// Computes the digest of a download on a thread of its own, so that the thread that receives
// the body only copies and writes it. The receiver fills blocks of a small fixed pool and
// hands them over in order; the worker hashes each and returns it to the pool. When every
// block waits for the worker, the receiver leaves the rest of the body in the network layer
// (which then stops reading the socket) until the worker frees a block.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QIODevice;

namespace QtDownloader {

class DigestWorker
{
public:
    struct Block
    {
        std::unique_ptr<char[]> data;
        qint64 capacity = 0;
        qint64 size = 0;
    };

    DigestWorker(QCryptographicHash::Algorithm algorithm, int blockCount, qint64 blockSize);
    // Hashes what was handed over, then ends the thread.
    ~DigestWorker();
    DigestWorker(const DigestWorker &) = delete;
    DigestWorker &operator=(const DigestWorker &) = delete;

    // A free block (its size 0), or null when every block waits for the worker.
    Block *takeFreeBlock();
    // Waits until a block is free.
    Block *waitForFreeBlock();
    // Queues a filled block for hashing; its bytes come after every block handed over before.
    void submit(Block *block);
    // Called on the worker's thread when a block frees after takeFreeBlock found none.
    void setBlockFreedHandler(std::function<void()> handler);

    // The calls below wait until every handed-over block is hashed.
    // Feeds the device from its start to its end (its position is left at the end).
    void addDevice(QIODevice &device);
    void reset();
    QByteArray result();

private:
    // With the lock held and a block free: takes it, emptied.
    Block *popFreeBlock();
    void run();
    void waitUntilIdle(std::unique_lock<std::mutex> &lock);

    QCryptographicHash m_hash;
    std::vector<Block> m_blocks;
    std::vector<Block *> m_free;
    std::deque<Block *> m_queue;
    bool m_busy = false;      // the worker is hashing a block taken from the queue
    bool m_starved = false;   // the receiver found no free block
    bool m_stopping = false;
    std::function<void()> m_blockFreed;
    std::mutex m_mutex;
    std::condition_variable m_wake;     // the worker: a block was queued, or stop
    std::condition_variable m_progress; // the receiver: a block was hashed
    std::thread m_thread;
};

} // namespace QtDownloader
