#include "install/payloadcompressor.h"

#include <QFile>
#include <QThread>

#include <algorithm>

struct PayloadCompressor::Slot
{
    bool done = false;
    Result result;
};

PayloadCompressor::PayloadCompressor()
{
    const int workers = std::max(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(workers);
    // Small files are queued far ahead, so the workers compress them while the writer
    // copies the large files before them; each holds at most two chunks.
    m_maxQueued = std::max(16, workers * 8);
}

PayloadCompressor::~PayloadCompressor()
{
    m_pool.waitForDone();
}

void PayloadCompressor::submit(int key, const QString &path, qint64 size)
{
    auto slot = std::make_shared<Slot>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        slot->result.key = key;
        m_queue.push_back(slot);
    }
    m_pool.start(QRunnable::create([this, slot, key, path, size] {
        Result result;
        result.key = key;
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly)) {
            result.status = Status::OpenFailed;
        } else {
            // One byte more than expected shows a file that grew since its size was taken.
            result.contents.resize(int(size) + 1);
            const qint64 read = input.read(result.contents.data(), size + 1);
            if (read == size) {
                result.contents.truncate(int(size));
                result.block = qCompress(result.contents);
                result.status = Status::Ok;
            } else {
                result.contents = QByteArray();
                result.status = Status::ReadFailed;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->result = std::move(result);
            slot->done = true;
        }
        m_finished.notify_all();
    }));
}

bool PayloadCompressor::full() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_queue.size()) >= m_maxQueued;
}

int PayloadCompressor::oldestKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.empty() ? -1 : m_queue.front()->result.key;
}

bool PayloadCompressor::takeOldest(Result &result)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.empty())
        return false;
    m_finished.wait(lock, [this] { return m_queue.front()->done; });
    result = std::move(m_queue.front()->result);
    m_queue.pop_front();
    return true;
}
