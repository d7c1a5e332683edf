/*
 * Hashes download blocks on a thread of its own. The receiver takes empty blocks from a fixed
 * pool, fills them and submits them to a queue; run hashes each one in queue order outside the
 * lock, then returns it to the pool. One mutex guards the pool, the queue and the flags. m_wake
 * wakes the worker, and m_progress wakes callers waiting for a free block or an idle worker.
 */
#include "download/digestworker.h"

#include <QIODevice>

namespace QtDownloader {

DigestWorker::DigestWorker(QCryptographicHash::Algorithm algorithm, int blockCount, qint64 blockSize)
    : m_hash(algorithm)
{
    // The vector is sized once, here; m_free and m_queue hold pointers into m_blocks, so it must
    // never grow afterwards.
    m_blocks.resize(blockCount);
    for (Block &block : m_blocks) {
        block.data.reset(new char[blockSize]);
        block.capacity = blockSize;
        m_free.push_back(&block);
    }
    // The thread is started last, after the pool and the hash are set up, because run uses them at
    // once.
    m_thread = std::thread([this] { run(); });
}

DigestWorker::~DigestWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    // run returns only once the queue is empty, so every block already submitted is hashed before
    // join returns.
    m_wake.notify_one();
    m_thread.join();
}

DigestWorker::Block *DigestWorker::popFreeBlock()
{
    Block *block = m_free.back();
    m_free.pop_back();
    block->size = 0;
    return block;
}

DigestWorker::Block *DigestWorker::takeFreeBlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty()) {
        // Remembered so that run calls the block-freed handler when the next block comes back to
        // the pool.
        m_starved = true;
        return nullptr;
    }
    return popFreeBlock();
}

DigestWorker::Block *DigestWorker::waitForFreeBlock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_progress.wait(lock, [this] { return !m_free.empty(); });
    return popFreeBlock();
}

void DigestWorker::submit(Block *block)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(block);
    }
    m_wake.notify_one();
}

void DigestWorker::setBlockFreedHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blockFreed = std::move(handler);
}

void DigestWorker::waitUntilIdle(std::unique_lock<std::mutex> &lock)
{
    m_progress.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void DigestWorker::addDevice(QIODevice &device)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitUntilIdle(lock);
    device.seek(0);
    // The part file is unbuffered: large reads, not the hash's own small ones.
    QByteArray buffer(int(m_blocks.empty() ? 65536 : m_blocks.front().capacity), Qt::Uninitialized);
    qint64 length = 0;
    while ((length = device.read(buffer.data(), buffer.size())) > 0)
        m_hash.addData(buffer.constData(), int(length));
}

void DigestWorker::reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitUntilIdle(lock);
    m_hash.reset();
}

QByteArray DigestWorker::result()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitUntilIdle(lock);
    return m_hash.result();
}

void DigestWorker::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything handed over is hashed
        Block *block = m_queue.front();
        m_queue.pop_front();
        // Keeps waitUntilIdle waiting while a block that has left the queue is hashed outside the
        // lock.
        m_busy = true;
        lock.unlock();
        // Only this thread touches the hash while a block is out of the queue.
        m_hash.addData(block->data.get(), int(block->size));
        lock.lock();
        m_busy = false;
        m_free.push_back(block);
        const bool wakeReceiver = m_starved;
        m_starved = false;
        // The handler is copied under the lock and called without it, so it may call takeFreeBlock
        // or submit on this worker without deadlocking.
        const std::function<void()> handler = wakeReceiver ? m_blockFreed : std::function<void()>();
        m_progress.notify_all();
        if (handler) {
            lock.unlock();
            handler();
            lock.lock();
        }
    }
}

} // namespace QtDownloader
