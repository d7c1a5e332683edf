// Moves the decoded files of one batch onto their empty places on a thread of its own while
// the caller decodes the next batch: for a small file the rename onto its place costs about
// as much as writing it. One batch is under way at a time, and only moves onto places that
// were empty: replacing a file (setting the old one aside first) stays with the caller.
#pragma once

#include "platform/securefolder.h"

#include <QList>
#include <QString>

#include <condition_variable>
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

    // Starts moving `items` from `staging` into `target`, after waiting for the batch under
    // way. The thread keeps descriptors of its own of both folders (the staging folder's
    // until stop()), so the caller may close its own meanwhile. False, with the reason,
    // when the folders cannot be handed over or no thread can start; nothing moved then.
    bool start(const SecureFolder &staging, const SecureFolder &target, const QList<Item> &items, QString *error);
    // Waits for the batch under way: one result per item, in order, up to the first that
    // failed (those after it were not tried). Empty when no batch is under way.
    QList<Result> wait();
    // Waits, ends the thread and lets go of the folders.
    void stop();

private:
    void run();
    static QList<Result> move(const SecureFolder &staging, const SecureFolder &target, const QList<Item> &items);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::thread m_thread;
    // Set by the caller while no batch is under way, read by the thread while one is.
    SecureFolder m_staging;
    SecureFolder m_target;
    QList<Item> m_items;
    QList<Result> m_results;
    bool m_given = false;   // a batch was handed over and its results not yet taken
    bool m_pending = false; // the thread has not finished the batch handed over
    bool m_stopping = false;
};

} // namespace Platform
