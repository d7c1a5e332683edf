// Moves decoded files onto their empty places on a thread of its own while the caller
// decodes the next entries: for a small file the rename onto its place costs about as much
// as writing it. Only moves onto places that were empty go here; replacing a file (setting
// the old one aside first) stays with the caller. Batches are moved in the order they come,
// and their results are taken in that order.
#pragma once

#include "platform/securefolder.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Platform {

class MsiBackgroundMoves
{
public:
    struct Item
    {
        QString stagedName;  // in the staging folder
        QString name;        // at its place
        QString windowsPath; // for the reasons
        int stagedMode = -1;
    };
    struct Result
    {
        SecureFolder::Move move = SecureFolder::Move::Failed;
        QString error;
    };

    MsiBackgroundMoves() = default;
    MsiBackgroundMoves(const MsiBackgroundMoves &) = delete;
    MsiBackgroundMoves &operator=(const MsiBackgroundMoves &) = delete;
    ~MsiBackgroundMoves(); // stop()

    // Queues moving `items` from `staging` into `target`. The thread keeps a descriptor of
    // its own of the staging folder (until stop()); `target` is used as it is, so the caller
    // keeps it open, unchanged, until the batch's results are taken (or stop()): a descriptor
    // of its own per batch would cost two system calls per batch of a folder. False, with
    // the reason, when no thread can start; nothing is queued then.
    bool add(const SecureFolder &staging, const SecureFolder &target, const QList<Item> &items, QString *error);
    // Batches queued and not yet taken. Only the caller's thread adds and takes them, so it
    // may count them without the lock.
    int batches() const { return int(m_queue.size()); }
    // The files of those batches.
    int items() const;
    // Waits for the oldest batch not yet taken: one result per item, in order, up to the
    // first that failed (those after it were not tried). Empty when none is queued.
    QList<Result> takeOldest();
    // Waits for every batch, ends the thread and lets go of the folders; the results of
    // batches not taken are dropped.
    void stop();

private:
    struct Batch
    {
        const SecureFolder *target = nullptr;
        QList<Item> items;
        QList<Result> results;
        bool done = false;
    };

    void run();
    size_t firstNotDone() const; // under m_lock
    bool worthWaking() const;    // under m_lock
    static QList<Result> move(const SecureFolder &staging, const SecureFolder &target, const QList<Item> &items);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
    SecureFolder m_staging; // set before the thread starts
    std::deque<Batch> m_queue; // oldest first; the thread works on the first not done
    int m_waitingItems = 0; // in batches the thread has not begun (under m_lock)
    int m_waitingBatches = 0;
    bool m_asleep = false;
    bool m_stopping = false;
};

} // namespace Platform
