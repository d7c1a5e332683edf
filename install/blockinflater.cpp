#include "install/blockinflater.h"

#include "install/compressedblock.h"

#include <QThread>

#include <algorithm>

struct BlockInflater::Slot
{
    bool done = false;
    Result result;
};

BlockInflater::BlockInflater()
{
    // A few workers keep ahead of the writing; more would only hold more blocks in memory.
    const int workers = std::clamp(QThread::idealThreadCount(), 1, 4);
    m_pool.setMaxThreadCount(workers);
    m_maxQueued = workers * 2;
}

BlockInflater::~BlockInflater()
{
    m_pool.waitForDone();
}

void BlockInflater::submit(int key, QByteArray block, qint64 size)
{
    auto slot = std::make_shared<Slot>();
    slot->result.key = key;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(slot);
    }
    m_pool.start(QRunnable::create([this, slot, key, block = std::move(block), size] {
        Result result;
        result.key = key;
        // The size comes from the checked entry: at most one chunk.
        result.data.reserve(int(size));
        QByteArray &data = result.data;
        result.ok = CompressedBlock::inflate(
            block, size,
            [&data](const char *piece, qint64 count) {
                data.append(piece, int(count));
                return true;
            },
            &result.reason);
        if (!result.ok)
            result.data = QByteArray();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->result = std::move(result);
            slot->done = true;
        }
        m_finished.notify_all();
    }));
}

bool BlockInflater::full() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_queue.size()) >= m_maxQueued;
}

int BlockInflater::oldestKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() ? -1 : m_queue.front()->result.key;
}

bool BlockInflater::takeOldest(Result &result)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.empty())
        return false;
    m_finished.wait(lock, [this] { return m_queue.front()->done; });
    result = std::move(m_queue.front()->result);
    m_queue.pop_front();
    return true;
}
