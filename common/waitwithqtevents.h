// Waits for a condition while the calling thread keeps processing Qt events.
#pragma once

#include <QBasicTimer>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace QtPort {

class Qtfier;

// Create it on the waiting thread's stack, call Wait() once, let it go.
//
// The wait processes the waiting thread's events, so slots queued to that
// thread (answers sent back by other threads, timers, network replies) run
// inside it. That includes slots of the object that is waiting: anything such
// a slot changes may have changed when Wait() returns, and a slot must not
// start a second wait on the same state it is waiting for.
//
// A condition that changes without an event reaching the waiting thread (a
// flag written by another thread) is noticed at the latest after 500 ms, when
// the wait wakes by itself to test it again.
class WaitWithQtEvents : public QObject
{
    Q_OBJECT

public:
    // Waits while the flag differs from untilTrue. The flag may be written by
    // any thread and must outlive this object.
    WaitWithQtEvents(std::atomic<bool> &flag, bool untilTrue);
    // The same, for a flag held by pointer. A null pointer leaves nothing to
    // wait for: Wait() returns at once.
    WaitWithQtEvents(std::atomic<bool> *flag, bool untilTrue);
    // Waits for the next emission of the signal (given as SIGNAL(name(args))),
    // counting emissions from construction on, also those before Wait(). A signal
    // that cannot be watched, or a sender destroyed before it emitted, ends the
    // wait at once as not cleared: nothing could clear it any more.
    WaitWithQtEvents(const QObject *sender, const char *signal);
    // Waits while the predicate returns true; an empty one ends the wait at once.
    explicit WaitWithQtEvents(std::function<bool()> predicate);
    ~WaitWithQtEvents() override;

    // Processes events until the condition clears (true) or, when timeoutMs
    // is greater than 0, until that many milliseconds have passed (false).
    bool Wait(int timeoutMs = 0);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    bool flagsDiffer() const;
    bool mustGoOn() const;

    // In flag and signal mode the wait goes on while these two differ: one
    // points at the watched flag, the other at the awaited value kept below.
    std::atomic<bool> *m_flagA = nullptr;
    std::atomic<bool> *m_flagB = nullptr;
    std::atomic<bool> m_ownA{false};
    std::atomic<bool> m_ownB{false};
    std::function<bool()> m_predicate;
    // Signal mode: the awaited emission can no longer come.
    std::atomic<bool> m_hopeless{false};
    QBasicTimer m_wakeTimer;
    // Declared last so that it goes first, disconnecting the watched signal
    // before the flag it sets.
    std::shared_ptr<Qtfier> m_proxy;
    std::shared_ptr<Qtfier> m_senderGone;
};

} // namespace QtPort
