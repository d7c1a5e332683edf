/*
 * Processes Qt events on the calling thread until m_predicate turns false, a timeout passes or a
 * watched signal can no longer come. Flag and signal modes build m_predicate from flagsDiffer,
 * which compares a watched atomic boolean with one holding the awaited value. Signal mode connects
 * the signal to a Qtfier made from a lambda that sets m_ownA, and the sender's destroyed() to
 * another that sets m_hopeless.
 */
#include "common/waitwithqtevents.h"

#include "common/qtfier.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimerEvent>
#include <QtDebug>

#include <utility>

namespace QtPort {

namespace {
constexpr int WakeIntervalMs = 500;
}

// Example: with untilTrue true and the flag false, the two differ, so the wait goes on until
// another thread stores true.
WaitWithQtEvents::WaitWithQtEvents(std::atomic<bool> &flag, bool untilTrue)
    : QObject(nullptr)
    , m_flagA(&flag)
    , m_flagB(&m_ownB)
    , m_ownB(untilTrue)
    , m_predicate([this] { return flagsDiffer(); })
{
}

// Here the roles swap and A is owned. A null flag leaves m_predicate empty, so mustGoOn() is false
// and Wait() returns true.
WaitWithQtEvents::WaitWithQtEvents(std::atomic<bool> *flag, bool untilTrue)
    : QObject(nullptr)
    , m_flagA(&m_ownA)
    , m_flagB(flag)
    , m_ownA(untilTrue)
{
    if (flag)
        m_predicate = [this] { return flagsDiffer(); };
    else
        qWarning("QtPort::WaitWithQtEvents: no flag to wait for");
}

WaitWithQtEvents::WaitWithQtEvents(const QObject *sender, const char *signal)
    : QObject(nullptr)
    , m_flagA(&m_ownA)
    , m_flagB(&m_ownB)
    , m_ownA(false)
    , m_ownB(true)
    , m_predicate([this] { return flagsDiffer(); })
    , m_proxy(std::make_shared<Qtfier>([this] { m_ownA.store(true, std::memory_order_release); }))
    , m_senderGone(std::make_shared<Qtfier>([this] { m_hopeless.store(true, std::memory_order_release); }))
{
    // signal + 1 skips the type character that SIGNAL() puts before the signature.
    if (!QObject::connect(sender, signal, m_proxy.get(), SLOT(Slot()))) {
        qWarning("QtPort::WaitWithQtEvents: cannot watch signal %s; the wait ends at once",
                 signal ? signal + 1 : "(none)");
        m_hopeless.store(true, std::memory_order_release);
        return;
    }
    QObject::connect(sender, SIGNAL(destroyed()), m_senderGone.get(), SLOT(Slot()));
}

WaitWithQtEvents::WaitWithQtEvents(std::function<bool()> predicate)
    : QObject(nullptr)
    , m_predicate(std::move(predicate))
{
}

WaitWithQtEvents::~WaitWithQtEvents() = default;

bool WaitWithQtEvents::Wait(int timeoutMs)
{
    // The loop comes first: it gives a thread not started by QThread the
    // event dispatcher that the timer needs.
    QEventLoop loop;
    m_wakeTimer.start(WakeIntervalMs, Qt::CoarseTimer, this);
    QElapsedTimer clock;
    clock.start();

    // A cleared condition is tested first, so it wins over hopelessness or a timeout seen in the
    // same pass. A timeoutMs of 0 or less never times out.
    bool cleared = false;
    for (;;) {
        if (!mustGoOn()) {
            cleared = true;
            break;
        }
        if (m_hopeless.load(std::memory_order_acquire))
            break;
        if (timeoutMs > 0 && clock.elapsed() >= timeoutMs)
            break;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }

    m_wakeTimer.stop();
    return cleared;
}

void WaitWithQtEvents::timerEvent(QTimerEvent *event)
{
    // The timer only wakes the waiting event processing; Wait() tests again.
    if (event->timerId() != m_wakeTimer.timerId())
        QObject::timerEvent(event);
}

bool WaitWithQtEvents::flagsDiffer() const
{
    return m_flagA->load(std::memory_order_acquire) != m_flagB->load(std::memory_order_acquire);
}

bool WaitWithQtEvents::mustGoOn() const
{
    return m_predicate && m_predicate();
}

} // namespace QtPort
