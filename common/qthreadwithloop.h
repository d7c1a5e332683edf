// Runs one function inside a new thread's event loop and keeps its result.
#pragma once

#include "common/qtfier.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <utility>

namespace QtPort {

// Start it with QThread::start(); the function runs once, on the new thread,
// inside that thread's event loop, so objects it creates can use queued
// signals and timers. Its result is valid once the thread no longer runs;
// until then, and for an empty function, it is value-initialised.
//
// The owner waits for the end, for example with WaitWithQtEvents and a
// predicate on isRunning(); the thread posts to its owner's thread when it
// ends, so that such a wait returns at once rather than at its next periodic
// check.
//
// Destroying the object while the thread runs asks the function to stop
// (QThread::isInterruptionRequested) and waits until it has.
template <typename Result>
class QThreadWithLoop : public QThread
{
public:
    explicit QThreadWithLoop(std::function<Result()> function)
        : QThread(nullptr)
        , m_function(std::move(function))
    {
        // The queued call, posted to the owner's thread, is what wakes a wait there.
        connect(this, &QThread::finished, this, [] {}, Qt::QueuedConnection);
    }

    ~QThreadWithLoop() override
    {
        requestInterruption();
        quit();
        wait();
    }

    Result result() const { return m_result; }

protected:
    void run() override
    {
        QTimer timer;
        timer.setInterval(0);
        timer.setSingleShot(true);
        Qtfier proxy([this] { step(); });
        connect(&timer, SIGNAL(timeout()), &proxy, SLOT(Slot()));
        timer.start();
        exec();
    }

private:
    void step()
    {
        // A restarted thread does not call the function a second time.
        if (!m_called.exchange(true, std::memory_order_acq_rel) && m_function)
            m_result = m_function();
        exit(0);
    }

    std::function<Result()> m_function;
    Result m_result{};
    std::atomic<bool> m_called{false};
};

extern template class QThreadWithLoop<int>;

} // namespace QtPort
