/*
 * Moves staged files onto their places on one worker thread that the first add() starts. The
 * caller's thread queues batches with add() and collects them oldest first with takeOldest(). The
 * worker sleeps until enough items or batches wait, moves every batch not yet done, marks each
 * done and notifies. m_lock guards the counters, the flags and each batch's done and results. Only
 * the caller's thread pushes and pops m_queue. takeOldest() forces a wake when the caller needs a
 * result, and stop() drains the queue before it ends the thread.
 */
#include "platform/msiengine/msibackgroundmoves.h"

#include "platform/msiengine/msifilechanges.h"

#include <system_error>
#include <utility>

namespace Platform {

namespace {

// The thread is woken once this many files, or batches, wait, not for each small batch:
// waking it costs about as much as a few moves.
const int WakeAtItems = 128;
// Three batches of 50 items wake the thread at the third (150 ≥ 128); eight batches of one item
// wake it at the eighth.
const int WakeAtBatches = 8;

} // namespace

MsiBackgroundMoves::~MsiBackgroundMoves()
{
    stop();
}

bool MsiBackgroundMoves::add(const SecureFolder &staging, const SecureFolder &target, const QList<Item> &items,
                             QString *error)
{
    // Only the first add, or the first after stop(), starts the thread; the staging folder given
    // to later calls is not used.
    if (!m_thread.joinable()) {
        m_staging = staging.duplicate();
        if (!m_staging.isOpen()) {
            *error = QStringLiteral("no descriptor is left to lay the files with");
            return false;
        }
        try {
            m_thread = std::thread(&MsiBackgroundMoves::run, this);
        } catch (const std::system_error &failure) {
            // The duplicate descriptor is dropped so that the next add tries again from scratch.
            m_staging = SecureFolder();
            *error = QStringLiteral("no thread can be started to lay the files: %1").arg(QString::fromLocal8Bit(failure.what()));
            return false;
        }
    }
    Batch batch;
    // Only a pointer is kept: the caller's folder must stay open until the batch is taken.
    batch.target = &target;
    batch.items = items;
    bool wakeNow = false;
    {
        const std::lock_guard<std::mutex> locked(m_lock);
        m_queue.push_back(std::move(batch));
        m_waitingItems += items.size();
        ++m_waitingBatches;
        // A thread that is already awake picks the new batch up on its own, because it looks for
        // the first batch not done after each one.
        wakeNow = m_asleep && worthWaking();
    }
    // Notifying after the lock is released lets the woken thread take it at once.
    if (wakeNow)
        m_changed.notify_all();
    return true;
}

bool MsiBackgroundMoves::worthWaking() const
{
    return m_waitingBatches > 0 && (m_waitingItems >= WakeAtItems || m_waitingBatches >= WakeAtBatches);
}

QList<MsiBackgroundMoves::Result> MsiBackgroundMoves::takeOldest()
{
    // Checking without the lock is enough, since only this thread pushes and pops the queue.
    if (m_queue.empty())
        return {};
    std::unique_lock<std::mutex> locked(m_lock);
    if (!m_queue.front().done) {
        // Whatever waits is worth the thread now.
        m_waitingItems = qMax(m_waitingItems, WakeAtItems);
        if (m_asleep)
            m_changed.notify_all();
        // The worker sets done and notifies under the same lock, so the wake cannot be missed.
        m_changed.wait(locked, [this] { return m_queue.front().done; });
    }
    QList<Result> results = std::move(m_queue.front().results);
    m_queue.pop_front();
    return results;
}

int MsiBackgroundMoves::items() const
{
    // The thread only reads a batch's items: counting them needs no lock either.
    int count = 0;
    for (const Batch &batch : m_queue)
        count += batch.items.size();
    return count;
}

void MsiBackgroundMoves::stop()
{
    // Taking every batch makes the thread finish all the queued moves before it is told to stop;
    // their results are dropped.
    while (!m_queue.empty())
        takeOldest();
    if (m_thread.joinable()) {
        {
            const std::lock_guard<std::mutex> locked(m_lock);
            // Set under the lock so the worker's wait predicate sees it.
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
        // Reset so a later add() can start a new thread.
        m_stopping = false;
    }
    m_staging = SecureFolder();
}

void MsiBackgroundMoves::run()
{
    std::unique_lock<std::mutex> locked(m_lock);
    for (;;) {
        m_asleep = true;
        // The predicate guards against spurious wakeups and against a notify sent before the wait
        // began.
        m_changed.wait(locked, [this] { return m_stopping || worthWaking(); });
        m_asleep = false;
        // Once awake, every batch queued is moved before the thread sleeps again.
        for (size_t next = firstNotDone(); next < m_queue.size(); next = firstNotDone()) {
            Batch &batch = m_queue[next]; // a deque keeps its elements in place as it grows
            m_waitingItems -= batch.items.size();
            --m_waitingBatches;
            // The items are copied so the moves run without the lock. The batch reference stays
            // valid because the caller pops only batches that are done.
            const QList<Item> items = batch.items;
            locked.unlock();
            QList<Result> results = move(m_staging, *batch.target, items);
            locked.lock();
            batch.results = std::move(results);
            batch.done = true;
            m_changed.notify_all();
        }
        // The lock has been held since the last firstNotDone(), so every queued batch is done;
        // this also clears the raise made by takeOldest().
        m_waitingItems = 0;
        m_waitingBatches = 0;
        // Stopping is checked only after the queue is drained.
        if (m_stopping)
            return;
    }
}

size_t MsiBackgroundMoves::firstNotDone() const
{
    size_t first = 0;
    while (first < m_queue.size() && m_queue[first].done)
        ++first;
    return first;
}

QList<MsiBackgroundMoves::Result> MsiBackgroundMoves::move(const SecureFolder &staging, const SecureFolder &target,
                                                         const QList<Item> &items)
{
    QList<Result> results;
    results.reserve(items.size());
    for (const Item &item : items) {
        Result result;
        result.move = staging.moveToEmptyPlace(item.stagedName, target, item.name, &result.error);
        // The mode is settled only after a move succeeds; if that fails, the item counts as
        // Failed.
        if (result.move == SecureFolder::Move::Moved
            && !MsiFileChanges::settleMode(target, item.name, -1, item.stagedMode, item.windowsPath, &result.error)) {
            result.move = SecureFolder::Move::Failed;
        }
        results.append(result);
        // Later items are not tried, so the results can be fewer than the items.
        if (result.move == SecureFolder::Move::Failed)
            break;
    }
    return results;
}

} // namespace Platform
