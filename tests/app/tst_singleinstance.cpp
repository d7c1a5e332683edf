#include "app/singleinstance.h"
#include "tests/support/programprocess.h"
#include "tests/support/testmachine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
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
    void swappedFolderLeavesTheNewPlaceAlone_data();
    void swappedFolderLeavesTheNewPlaceAlone();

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

void TestSingleInstance::swappedFolderLeavesTheNewPlaceAlone_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("a link to a folder elsewhere") << true;
    QTest::newRow("another folder") << false;
}

// The private folder is renamed away while the instance runs, and a link (or a folder)
// holding files of the lock's and the socket's names takes its place: the instance lets go
// of its lock and socket in the folder it made, and the files at the new place stay.
void TestSingleInstance::swappedFolderLeavesTheNewPlaceAlone()
{
    QFETCH(bool, link);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray previousTemp = qgetenv("TMPDIR");
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const auto restoreTemp = qScopeGuard([&] {
        if (hadTemp)
            qputenv("TMPDIR", previousTemp);
        else
            qunsetenv("TMPDIR");
    });
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    const QString id = uniqueId();
    auto first = std::make_unique<SingleInstance>(id);
    QVERIFY2(first->problems().isEmpty(), qPrintable(first->problems().join(QLatin1Char('\n'))));
    QVERIFY(!first->isRunning());

    const QStringList folders = QDir(temp.path()).entryList({QStringLiteral("Corrimand-u*")}, QDir::Dirs);
    QCOMPARE(folders.size(), 1);
    const QString folder = temp.filePath(folders.first());
    const QString moved = temp.filePath(QStringLiteral("moved"));
    const QStringList made = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(made.size(), 2); // the socket and its lock

    QVERIFY(QDir().rename(folder, moved));
    const QString other = link ? temp.filePath(QStringLiteral("elsewhere")) : folder;
    QVERIFY(QDir().mkdir(other));
    for (const QString &name : made) {
        QFile planted(QDir(other).filePath(name));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        QVERIFY(planted.write("not the instance's") > 0);
    }
    if (link)
        QVERIFY(QFile::link(other, folder));

    first.reset();

    for (const QString &name : made) {
        QFile planted(QDir(other).filePath(name));
        QVERIFY2(planted.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(planted.readAll(), QByteArray("not the instance's"));
    }
    // What the instance made went from the folder it made.
    QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
