// Runs jobs on a pool of worker threads and hands their results back in the order the jobs
// were queued, so a reader can keep a few pieces of work ahead of the one it consumes.
// The owner bounds the memory held by asking full() before it queues more.
//
// Result is a value type with an `int key` member: the queue sets it to the key the job
// was queued under.
#pragma once

#include <QRunnable>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

template <typename Result>
class OrderedWorkQueue
{
public:
    OrderedWorkQueue(int workers, int maxQueued)
        : m_maxQueued(maxQueued)
    {
        m_pool.setMaxThreadCount(workers);
    }
    // Waits for every queued job.
    ~OrderedWorkQueue() { m_pool.waitForDone(); }
    OrderedWorkQueue(const OrderedWorkQueue &) = delete;
    OrderedWorkQueue &operator=(const OrderedWorkQueue &) = delete;

    // Queues `job`, run on a worker thread, under the caller's `key`.
    void submit(int key, std::function<Result()> job)
    {
        auto slot = std::make_shared<Slot>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot->result.key = key;
            m_queue.push_back(slot);
        }
        m_pool.start(QRunnable::create([this, slot, key, job = std::move(job)] {
            Result result = job();
            result.key = key;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                slot->result = std::move(result);
                slot->done = true;
            }
            m_finished.notify_all();
        }));
    }

    bool full() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int(m_queue.size()) >= m_maxQueued;
    }

    // The key of the oldest queued job, or -1.
    int oldestKey() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.empty() ? -1 : m_queue.front()->result.key;
    }

    // Waits for the oldest queued job; false when none is queued.
    bool takeOldest(Result &result)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_queue.empty())
            return false;
        m_finished.wait(lock, [this] { return m_queue.front()->done; });
        result = std::move(m_queue.front()->result);
        m_queue.pop_front();
        return true;
    }

    // Waits for every queued job and drops its result.
    void clear()
    {
        Result dropped;
        while (takeOldest(dropped)) {
        }
    }

private:
    struct Slot
    {
        bool done = false;
        Result result;
    };

    int m_maxQueued;
    std::deque<std::shared_ptr<Slot>> m_queue;
    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    // Last, so it is destroyed first: its workers finish before the queue they fill goes.
    QThreadPool m_pool;
};
