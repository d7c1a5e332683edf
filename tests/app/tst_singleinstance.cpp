#include "app/singleinstance.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace {

// Ids of their own per test and process, so that parallel runs never meet.
QString uniqueId()
{
    static int counter = 0;
    return QStringLiteral("CorrimandTest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString peerProgram()
{
    return ProgramProcess::builtProgram(QStringLiteral("singleinstancepeer"));
}

// Runs "singleinstancepeer send <id> <text>" while this process keeps handling events.
int sendFromOtherProcess(const QString &id, const QString &text)
{
    QProcess sender;
    sender.start(peerProgram(), {QStringLiteral("send"), id, text});
    if (!sender.waitForStarted(10000))
        return -1;
    QElapsedTimer timer;
    timer.start();
    while (sender.state() != QProcess::NotRunning && timer.elapsed() < 15000)
        QTest::qWait(10);
    if (sender.state() != QProcess::NotRunning) {
        sender.kill();
        sender.waitForFinished();
        return -1;
    }
    return sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -1;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sameIdIsRunningOtherIdIsNot();
    void messageReachesFirstInstance();
    void messageActivatesWindow();
    void killedInstanceDoesNotBlock();

private:
    std::unique_ptr<TestMachine> m_machine;
};

void TestSingleInstance::init()
{
    m_machine = std::make_unique<TestMachine>();
}

void TestSingleInstance::cleanup()
{
    m_machine.reset();
}

void TestSingleInstance::sameIdIsRunningOtherIdIsNot()
{
    const QString id = uniqueId();
    auto first = std::make_unique<SingleInstance>(id);
    QCOMPARE(first->id(), id);
    QVERIFY(!first->isRunning());
    // The first instance has nobody to send to.
    QVERIFY(!first->sendMessage(QStringLiteral("bump"), 500));

    SingleInstance second(id);
    QVERIFY(second.isRunning());

    SingleInstance other(uniqueId());
    QVERIFY(!other.isRunning());

    // Once the first is gone, the id is free again.
    first.reset();
    SingleInstance third(id);
    QVERIFY(!third.isRunning());
}

void TestSingleInstance::messageReachesFirstInstance()
{
    const QString id = uniqueId();
    SingleInstance first(id);
    QVERIFY(!first.isRunning());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    QCOMPARE(sendFromOtherProcess(id, QStringLiteral("bump")), 0);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("bump"));

    // A text beyond Latin-1 arrives unchanged.
    const QString text = QStringLiteral("bump \u00e9\u2713");
    QCOMPARE(sendFromOtherProcess(id, text), 0);
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(1).at(0).toString(), text);

    // An id nobody holds: the sender is the only instance and delivers nothing.
    QCOMPARE(sendFromOtherProcess(uniqueId(), QStringLiteral("bump")), 2);
    QCOMPARE(received.count(), 2);
}

void TestSingleInstance::messageActivatesWindow()
{
    const QString id = uniqueId();
    SingleInstance first(id);

    QWidget wizard;
    wizard.setWindowTitle(QStringLiteral("wizard"));
    QWidget otherWindow;
    otherWindow.setWindowTitle(QStringLiteral("other"));
    wizard.show();
    otherWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    wizard.setWindowState(Qt::WindowMinimized);
    otherWindow.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &otherWindow);

    first.setActivationWindow(&wizard, true);
    QCOMPARE(first.activationWindow(), &wizard);
    QCOMPARE(sendFromOtherProcess(id, QStringLiteral("bump")), 0);
    QTRY_COMPARE(QApplication::activeWindow(), &wizard);
    QVERIFY(!(wizard.windowState() & Qt::WindowMinimized));

    // Without activation on message the window stays where it is.
    otherWindow.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &otherWindow);
    first.setActivationWindow(&wizard, false);
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QCOMPARE(sendFromOtherProcess(id, QStringLiteral("bump")), 0);
    QTRY_COMPARE(received.count(), 1);
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &otherWindow);
}

void TestSingleInstance::killedInstanceDoesNotBlock()
{
    const QString id = uniqueId();
    QProcess holder;
    holder.start(peerProgram(), {QStringLiteral("hold"), id});
    QVERIFY(holder.waitForStarted(10000));
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));

    {
        SingleInstance second(id);
        QVERIFY(second.isRunning());
        QVERIFY(second.sendMessage(QStringLiteral("bump"), 5000));
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("bump"));
    }

    // A crash leaves the lock file and the socket behind.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));

    SingleInstance successor(id);
    QVERIFY(!successor.isRunning());
    QSignalSpy received(&successor, &SingleInstance::messageReceived);
    QCOMPARE(sendFromOtherProcess(id, QStringLiteral("bump")), 0);
    QTRY_COMPARE(received.count(), 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
