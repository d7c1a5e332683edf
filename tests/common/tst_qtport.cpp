/*
 * Tests the QtPort helpers against a fresh TestMachine for each test function. WaitWithQtEvents is
 * checked with each kind of condition: an atomic flag passed by reference or pointer, a predicate
 * that keeps the wait going while it returns true, and the next emission of a signal. The tests
 * cover prompt wake-ups from events, time-outs and conditions that can never be met.
 * QThreadWithLoop is checked for calling its function once inside its event loop, for keeping the
 * result and for being interrupted when it is destroyed. Qtfier is checked for calling its
 * function in the thread that owns it. Timing checks compare against PromptMs for event wake-ups
 * and StepAndSlackMs for one periodic step.
 */
#include "common/qtport.h"
#include "tests/support/testmachine.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using QtPort::QThreadWithLoop;
using QtPort::Qtfier;
using QtPort::WaitWithQtEvents;

namespace {

// The periodic wake-up is 500 ms; anything clearly below it was woken by an event.
constexpr qint64 PromptMs = 400;
// Slack for a loaded machine on top of one 500 ms step.
constexpr qint64 StepAndSlackMs = 500 + 600;

// Two signals, so a wait on ping can be shown to ignore other.
class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping();
    void other();
};

// Selects which WaitWithQtEvents constructor a flag test uses: the atomic by reference or its
// address.
enum class FlagForm { ByReference, ByPointer };

// untilTrue is the value the flag must hold for the wait to end; both forms are returned the same
// way so tests share one call site.
std::unique_ptr<WaitWithQtEvents> makeFlagWait(FlagForm form, std::atomic<bool> &flag, bool untilTrue)
{
    if (form == FlagForm::ByReference)
        return std::make_unique<WaitWithQtEvents>(flag, untilTrue);
    return std::make_unique<WaitWithQtEvents>(&flag, untilTrue);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry the enum in data rows.
Q_DECLARE_METATYPE(FlagForm)

class TestQtPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void flagAlreadyAwaitedReturnsWithoutEvents_data();
    void flagAlreadyAwaitedReturnsWithoutEvents();
    void nullFlagEndsAtOnce();
    void workerWaitsForFlagSetByMainThread_data();
    void workerWaitsForFlagSetByMainThread();
    void queuedAnswerRunsInsideWait();
    void signalNextEmission_data();
    void signalNextEmission();
    void signalFromOtherThread();
    void signalThatCannotComeEndsTheWait_data();
    void signalThatCannotComeEndsTheWait();
    void emptyPredicateEndsAtOnce();
    void predicateEndsWhenItTurnsFalse();
    void timeOut_data();
    void timeOut();

    void threadRunsFunctionOnceInItsLoop();
    void threadWithEmptyFunction();
    void waitOnThreadEndsWhenItFinishes();
    void threadStoppedWhenOwnerGoesAway();

    void qtfierRunsInOwnerThread_data();
    void qtfierRunsInOwnerThread();
    void qtfierWithoutFunctionThrows();

private:
    // Created by init() and dropped by cleanup(), so no test function sees a TestMachine left over
    // from another.
    std::unique_ptr<TestMachine> m_machine;
};

void TestQtPort::init()
{
    m_machine = std::make_unique<TestMachine>();
}

void TestQtPort::cleanup()
{
    m_machine.reset();
}

void TestQtPort::flagAlreadyAwaitedReturnsWithoutEvents_data()
{
    QTest::addColumn<FlagForm>("form");
    QTest::addColumn<bool>("untilTrue");
    QTest::newRow("reference, until true") << FlagForm::ByReference << true;
    QTest::newRow("reference, until false") << FlagForm::ByReference << false;
    QTest::newRow("pointer, until true") << FlagForm::ByPointer << true;
    QTest::newRow("pointer, until false") << FlagForm::ByPointer << false;
}

void TestQtPort::flagAlreadyAwaitedReturnsWithoutEvents()
{
    QFETCH(FlagForm, form);
    QFETCH(bool, untilTrue);

    // The flag already holds the awaited value before the wait is built.
    std::atomic<bool> flag{untilTrue};
    bool probeRan = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { probeRan = true; }, Qt::QueuedConnection);

    // 0 serves as no time-out here; waitOnThreadEndsWhenItFinishes expects Wait(0) to last about
    // 100 ms.
    QVERIFY(makeFlagWait(form, flag, untilTrue)->Wait(0));
    // The posted probe is still pending, which shows the flag was checked before any events were
    // processed.
    QVERIFY2(!probeRan, "the wait processed events although the flag was already set");

    // Delivers the probe to show it was only deferred, not lost.
    QCoreApplication::sendPostedEvents();
    QVERIFY(probeRan);
}

void TestQtPort::nullFlagEndsAtOnce()
{
    // Also fails the test if this warning is not printed.
    QTest::ignoreMessage(QtWarningMsg, "QtPort::WaitWithQtEvents: no flag to wait for");
    // The cast selects the flag-pointer constructor.
    WaitWithQtEvents wait(static_cast<std::atomic<bool> *>(nullptr), true);
    QElapsedTimer clock;
    clock.start();
    // With no flag, Wait reports success at once instead of spending its 2000 ms.
    QVERIFY(wait.Wait(2000));
    QVERIFY(clock.elapsed() < PromptMs);
}

void TestQtPort::workerWaitsForFlagSetByMainThread_data()
{
    QTest::addColumn<FlagForm>("form");
    QTest::addColumn<bool>("untilTrue");
    QTest::newRow("reference, until true") << FlagForm::ByReference << true;
    QTest::newRow("pointer, until false") << FlagForm::ByPointer << false;
}

// A worker asks the main thread, which writes the answer flag from a queued
// slot of its own: no event reaches the worker, its periodic wake-up notices.
void TestQtPort::workerWaitsForFlagSetByMainThread()
{
    QFETCH(FlagForm, form);
    QFETCH(bool, untilTrue);

    // Starts opposite to untilTrue, so the wait has to block.
    std::atomic<bool> flag{!untilTrue};
    std::atomic<bool> cleared{false};
    std::atomic<qint64> waitedMs{-1};
    std::atomic<QThread *> answeredIn{nullptr};
    QObject mainSide;

    std::unique_ptr<QThread> worker(QThread::create([&] {
        auto wait = makeFlagWait(form, flag, untilTrue);
        // mainSide lives in the main thread, so this runs there once QTRY_VERIFY below processes
        // events.
        QMetaObject::invokeMethod(&mainSide, [&] {
            answeredIn = QThread::currentThread();
            flag.store(untilTrue, std::memory_order_release);
        }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        cleared = wait->Wait(5000);
        waitedMs = clock.elapsed();
    }));
    // Joins the worker even when a failing check returns early, so the captured locals outlive the
    // thread.
    auto join = qScopeGuard([&] { worker->wait(); });
    worker->start();

    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 8000);
    QVERIFY(cleared);
    QCOMPARE(answeredIn.load(), QThread::currentThread());
    // The flag write sends no event to the worker, so only a periodic wake-up ends the wait: at
    // most 500 + 600 = 1100 ms.
    QVERIFY2(waitedMs < StepAndSlackMs, qPrintable(QString::number(waitedMs)));
}

// The answer travels back to the waiting thread as a queued call: it runs
// inside the wait and ends it at once.
void TestQtPort::queuedAnswerRunsInsideWait()
{
    std::atomic<bool> answered{false};
    std::atomic<bool> cleared{false};
    std::atomic<qint64> waitedMs{-1};
    std::atomic<QThread *> answerRanIn{nullptr};
    QObject mainSide;

    std::unique_ptr<QThread> worker(QThread::create([&] {
        // Created in the worker, so queued calls to it run only when that thread processes events,
        // which here means inside Wait.
        QObject receiver;
        WaitWithQtEvents wait(answered, true);
        // Two hops: the main thread receives the request, then posts the answer back to receiver
        // in the worker.
        QMetaObject::invokeMethod(&mainSide, [&] {
            QMetaObject::invokeMethod(&receiver, [&] {
                answerRanIn = QThread::currentThread();
                answered.store(true, std::memory_order_release);
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        cleared = wait.Wait(5000);
        waitedMs = clock.elapsed();
    }));
    auto join = qScopeGuard([&] { worker->wait(); });
    worker->start();

    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 8000);
    QVERIFY(cleared);
    // worker.get() is the worker's QThread, so the answer was dispatched by the wait in that
    // thread.
    QCOMPARE(answerRanIn.load(), worker.get());
    // Under 400 ms means the queued event ended the wait, not the 500 ms wake-up.
    QVERIFY2(waitedMs < PromptMs, qPrintable(QString::number(waitedMs)));
}

// When ping is emitted relative to building the wait and calling Wait; the last case emits only
// other.
enum class Emission { BeforeConstruction, BeforeWait, DuringWait, OtherSignalDuringWait };
Q_DECLARE_METATYPE(Emission)

void TestQtPort::signalNextEmission_data()
{
    QTest::addColumn<Emission>("emission");
    QTest::addColumn<bool>("expected");
    // Only emissions after the wait is built count; one between construction and Wait is still
    // caught, so listening starts in the constructor.
    QTest::newRow("emitted before construction") << Emission::BeforeConstruction << false;
    QTest::newRow("emitted before the wait") << Emission::BeforeWait << true;
    QTest::newRow("emitted during the wait") << Emission::DuringWait << true;
    QTest::newRow("another signal emitted") << Emission::OtherSignalDuringWait << false;
}

void TestQtPort::signalNextEmission()
{
    QFETCH(Emission, emission);
    QFETCH(bool, expected);
    // Rows expecting false must use the whole 400 ms budget.
    const int timeoutMs = 400;

    Emitter emitter;
    if (emission == Emission::BeforeConstruction)
        Q_EMIT emitter.ping();
    WaitWithQtEvents wait(&emitter, SIGNAL(ping()));
    if (emission == Emission::BeforeWait)
        Q_EMIT emitter.ping();
    if (emission == Emission::DuringWait)
        QTimer::singleShot(50, &emitter, &Emitter::ping);
    if (emission == Emission::OtherSignalDuringWait)
        QTimer::singleShot(50, &emitter, &Emitter::other);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(wait.Wait(timeoutMs), expected);
    // A caught emission ends the wait promptly; a missed one leaves Wait to run until its
    // time-out.
    if (expected)
        QVERIFY2(clock.elapsed() < PromptMs, qPrintable(QString::number(clock.elapsed())));
    else
        QVERIFY(clock.elapsed() >= timeoutMs);
}

void TestQtPort::signalThatCannotComeEndsTheWait_data()
{
    QTest::addColumn<bool>("misspelled");
    QTest::newRow("signal that does not exist") << true;
    QTest::newRow("sender destroyed before it emits") << false;
}

// A wait must not go on for a signal that can never arrive.
void TestQtPort::signalThatCannotComeEndsTheWait()
{
    QFETCH(bool, misspelled);
    // On the heap because one row has it deleted by deleteLater during the wait; in the other row
    // it is deleted at the end.
    auto *emitter = new Emitter;
    if (!misspelled)
        QTimer::singleShot(50, emitter, &QObject::deleteLater);
    // SIGNAL() yields a string, so the nonexistent pong compiles and can only fail once the wait
    // tries to connect.
    WaitWithQtEvents wait(emitter, misspelled ? SIGNAL(pong()) : SIGNAL(ping()));

    QElapsedTimer clock;
    clock.start();
    // Bounded here only so that a wait that would hang fails the test instead.
    QVERIFY(!wait.Wait(5000));
    // Whether the signal is unknown or the sender goes at 50 ms, the wait must end within one step
    // plus slack.
    QVERIFY2(clock.elapsed() < StepAndSlackMs, qPrintable(QString::number(clock.elapsed())));
    if (misspelled)
        delete emitter;
}

void TestQtPort::signalFromOtherThread()
{
    Emitter emitter;
    // Built before the thread starts, so the emission 50 ms later cannot come before the
    // connection.
    WaitWithQtEvents wait(&emitter, SIGNAL(ping()));
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QThread::msleep(50);
        // Emitted in the worker while emitter belongs to the main thread; the wait must still see
        // it within PromptMs.
        Q_EMIT emitter.ping();
    }));
    auto join = qScopeGuard([&] { worker->wait(); });
    worker->start();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(wait.Wait(5000));
    QVERIFY2(clock.elapsed() < PromptMs, qPrintable(QString::number(clock.elapsed())));
}

void TestQtPort::emptyPredicateEndsAtOnce()
{
    bool probeRan = false;
    QObject context;
    QMetaObject::invokeMethod(&context, [&] { probeRan = true; }, Qt::QueuedConnection);

    // An empty predicate ends the wait with success and without processing events, so the probe
    // does not run.
    WaitWithQtEvents wait{std::function<bool()>()};
    QVERIFY(wait.Wait(2000));
    QVERIFY(!probeRan);
    QCoreApplication::sendPostedEvents();
}

void TestQtPort::predicateEndsWhenItTurnsFalse()
{
    bool done = false;
    int evaluations = 0;
    QTimer::singleShot(50, this, [&] { done = true; });
    // The wait goes on while this returns true and ends once the timer sets done.
    WaitWithQtEvents wait([&] {
        ++evaluations;
        return !done;
    });

    QElapsedTimer clock;
    clock.start();
    QVERIFY(wait.Wait(5000));
    QVERIFY2(clock.elapsed() < PromptMs, qPrintable(QString::number(clock.elapsed())));
    // At least two calls show that the predicate was checked again after events were processed,
    // not just once at entry.
    QVERIFY(evaluations >= 2);
}

// The three kinds of condition whose time-out is checked.
enum class Condition { Flag, Predicate, Signal };
Q_DECLARE_METATYPE(Condition)

void TestQtPort::timeOut_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("flag never set") << Condition::Flag << 700;
    QTest::newRow("predicate always true") << Condition::Predicate << 700;
    QTest::newRow("signal never emitted") << Condition::Signal << 1500;
}

// No event arrives: only the periodic wake-up lets the wait see its time-out.
void TestQtPort::timeOut()
{
    QFETCH(Condition, condition);
    QFETCH(int, timeoutMs);

    std::atomic<bool> flag{false};
    Emitter emitter;
    std::unique_ptr<WaitWithQtEvents> wait;
    switch (condition) {
    case Condition::Flag:
        wait = std::make_unique<WaitWithQtEvents>(flag, true);
        break;
    case Condition::Predicate:
        wait = std::make_unique<WaitWithQtEvents>([] { return true; });
        break;
    case Condition::Signal:
        wait = std::make_unique<WaitWithQtEvents>(&emitter, SIGNAL(ping()));
        break;
    }

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!wait->Wait(timeoutMs));
    const qint64 elapsed = clock.elapsed();
    // Each row's limit is both the argument and the lower bound: the 700 ms rows must end between
    // 700 and 1800 ms.
    QVERIFY2(elapsed >= timeoutMs, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < timeoutMs + StepAndSlackMs, qPrintable(QString::number(elapsed)));
}

void TestQtPort::threadRunsFunctionOnceInItsLoop()
{
    std::atomic<int> calls{0};
    std::atomic<QThread *> ranIn{nullptr};
    std::atomic<int> loopLevel{-1};
    QThreadWithLoop<int> thread([&] {
        ++calls;
        ranIn = QThread::currentThread();
        // Level 1 shows the function ran inside the thread's own event loop.
        loopLevel = QThread::currentThread()->loopLevel();
        return 42;
    });

    thread.start();
    // The predicate stays true while the thread runs, so this waits for it to end.
    QVERIFY(WaitWithQtEvents([&] { return thread.isRunning(); }).Wait(5000));
    QCOMPARE(thread.result(), 42);
    QCOMPARE(calls.load(), 1);
    QCOMPARE(ranIn.load(), &thread);
    QCOMPARE(loopLevel.load(), 1);

    // Starting it again ends the thread without a second call.
    thread.start();
    QVERIFY(WaitWithQtEvents([&] { return thread.isRunning(); }).Wait(5000));
    QVERIFY(thread.isFinished());
    // A second start does not call the function again, and the earlier result is kept.
    QCOMPARE(calls.load(), 1);
    QCOMPARE(thread.result(), 42);
}

void TestQtPort::threadWithEmptyFunction()
{
    // An empty function still lets the thread start and finish; result() is expected to be 0.
    QThreadWithLoop<int> thread{std::function<int()>()};
    thread.start();
    QVERIFY(WaitWithQtEvents([&] { return thread.isRunning(); }).Wait(5000));
    QVERIFY(thread.isFinished());
    QCOMPARE(thread.result(), 0);
}

void TestQtPort::waitOnThreadEndsWhenItFinishes()
{
    QThreadWithLoop<int> thread([] {
        QThread::msleep(100);
        return 7;
    });

    QElapsedTimer clock;
    clock.start();
    thread.start();
    WaitWithQtEvents wait([&] { return thread.isRunning(); });
    QVERIFY(wait.Wait(0));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(thread.result(), 7);
    // At least the function's 100 ms sleep, yet under 400 ms, so the wait ended when the thread
    // finished rather than on a later wake-up.
    QVERIFY2(elapsed >= 100, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < PromptMs, qPrintable(QString::number(elapsed)));
}

void TestQtPort::threadStoppedWhenOwnerGoesAway()
{
    std::atomic<bool> started{false};
    std::atomic<bool> sawInterruption{false};
    // Declared outside the block so it can time the thread's destruction at the closing brace.
    QElapsedTimer clock;
    {
        QThreadWithLoop<int> thread([&] {
            started = true;
            QElapsedTimer limit;
            limit.start();
            // The 5000 ms cap keeps the test from hanging; if the cap were what ended the loop,
            // the 2000 ms check would fail.
            while (!QThread::currentThread()->isInterruptionRequested() && limit.elapsed() < 5000)
                QThread::msleep(5);
            sawInterruption = QThread::currentThread()->isInterruptionRequested();
            return 1;
        });
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(started, 5000);
        clock.start();
    }
    // Destroying the thread requested interruption and waited for the function to return, within
    // 2000 ms.
    QVERIFY(sawInterruption);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestQtPort::qtfierRunsInOwnerThread_data()
{
    QTest::addColumn<bool>("ownedByWorker");
    QTest::newRow("owned by the main thread, emitted by a worker") << false;
    QTest::newRow("owned by a worker, emitted by the main thread") << true;
}

void TestQtPort::qtfierRunsInOwnerThread()
{
    QFETCH(bool, ownedByWorker);

    std::atomic<QThread *> ranIn{nullptr};
    Emitter emitter;
    // Slot calls the stored function in whatever thread proxy belongs to.
    Qtfier proxy([&] { ranIn = QThread::currentThread(); });
    // With the default connection type, an emission from another thread is queued to proxy's
    // thread.
    connect(&emitter, &Emitter::ping, &proxy, &Qtfier::Slot);

    QThread worker;
    // Quits and joins the worker in both rows; in the main-owned row it was never started.
    auto join = qScopeGuard([&] {
        worker.quit();
        worker.wait();
    });
    QThread *owner = QThread::currentThread();
    if (ownedByWorker) {
        worker.start(); // its default run() processes events
        // Moved after start, so the worker's event loop delivers the queued call.
        proxy.moveToThread(&worker);
        owner = &worker;
        Q_EMIT emitter.ping();
    } else {
        std::unique_ptr<QThread> emitting(QThread::create([&] { Q_EMIT emitter.ping(); }));
        emitting->start();
        emitting->wait();
    }

    // QTRY processes main-thread events, which is what delivers the call in the main-owned row.
    QTRY_COMPARE_WITH_TIMEOUT(ranIn.load(), owner, 5000);
}

void TestQtPort::qtfierWithoutFunctionThrows()
{
    Qtfier proxy{std::function<void()>()};
    // An empty function makes Slot throw std::bad_function_call.
    QVERIFY_EXCEPTION_THROWN(proxy.Slot(), std::bad_function_call);
}

QTEST_GUILESS_MAIN(TestQtPort)
#include "tst_qtport.moc"
