// Host name look-ups answered from machine.json's "dns" facts.
#include "platform/hostlookup.h"
#include "tests/support/testmachine.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Collects each QHostInfo delivered to its slot, in arrival order, so tests can count answers and
// inspect them.
class Receiver : public QObject
{
    Q_OBJECT

public slots:
    void lookedUp(const QHostInfo &info) { answers.append(info); }

public:
    QList<QHostInfo> answers;
};

} // namespace

class HostLookupTest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void answerComesLaterAndOnlyToALiveReceiver();
    void unknownSlot();
};

void HostLookupTest::answers_data()
{
    QTest::addColumn<QJsonObject>("dns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("delayMs");

    // A plain string value answers that name with the address at once; an object may give an
    // address, an error name and delayMs; "*" answers every name not listed.
    const QJsonObject table{{"downloads.quorvane.example", "192.0.2.10"},
                            {"slow.quorvane.example", QJsonObject{{"delayMs", 700}, {"address", "192.0.2.20"}}},
                            {"gone.quorvane.example", QJsonObject{{"error", "HostNotFound"}}},
                            {"odd.quorvane.example", QJsonObject{{"error", "Timeout"}}},
                            {"*", QJsonObject{{"error", "HostNotFound"}, {"delayMs", 50}}}};
    QTest::newRow("no dns facts: every name resolves")
        << QJsonObject() << "anything.example" << int(QHostInfo::NoError) << "192.0.2.1" << 0;
    QTest::newRow("by name, without regard to case")
        << table << "DOWNLOADS.Quorvane.example" << int(QHostInfo::NoError) << "192.0.2.10" << 0;
    QTest::newRow("delayed answer") << table << "slow.quorvane.example" << int(QHostInfo::NoError) << "192.0.2.20"
                                    << 700;
    QTest::newRow("not found") << table << "gone.quorvane.example" << int(QHostInfo::HostNotFound) << "" << 0;
    // An error name other than HostNotFound, here "Timeout", is expected to come back as
    // UnknownError.
    QTest::newRow("another error") << table << "odd.quorvane.example" << int(QHostInfo::UnknownError) << "" << 0;
    // "elsewhere.example" matches no key, so the "*" entry answers: HostNotFound after 50 ms.
    QTest::newRow("every other name") << table << "elsewhere.example" << int(QHostInfo::HostNotFound) << "" << 50;
    // Unlike the first row, an empty name fails even without dns facts.
    QTest::newRow("empty name") << QJsonObject() << "" << int(QHostInfo::HostNotFound) << "" << 0;
}

void HostLookupTest::answers()
{
    QFETCH(QJsonObject, dns);
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(QString, address);
    QFETCH(int, delayMs);

    TestMachine machine;
    // Facts are set only when the row gives a table.
    if (!dns.isEmpty())
        machine.setFacts({{"dns", dns}});

    // Starting at -1 proves hostAnswer wrote the delay, even when it is 0.
    int delay = -1;
    const QHostInfo info = Platform::hostAnswer(name, &delay);
    QCOMPARE(int(info.error()), error);
    // The answer names the host exactly as asked, case included, even when the table matched it
    // without regard to case.
    QCOMPARE(info.hostName(), name);
    QCOMPARE(delay, delayMs);
    if (address.isEmpty()) {
        QVERIFY(info.addresses().isEmpty());
        QVERIFY(!info.errorString().isEmpty());
    } else {
        QCOMPARE(info.addresses(), QList<QHostAddress>{QHostAddress(address)});
    }
}

void HostLookupTest::answerComesLaterAndOnlyToALiveReceiver()
{
    TestMachine machine;
    // fast.example is not listed and there is no "*" entry, yet it still resolves without error.
    machine.setFacts({{"dns", QJsonObject{{"slow.example", QJsonObject{{"delayMs", 300}}}}}});

    Receiver receiver;
    const int id = Platform::lookupHost(QStringLiteral("fast.example"), &receiver, SLOT(lookedUp(QHostInfo)));
    QVERIFY(id > 0);
    // Even a known answer waits for the event loop, as a real look-up does.
    QVERIFY(receiver.answers.isEmpty());
    // QTRY_COMPARE runs the event loop until the queued answer arrives.
    QTRY_COMPARE(receiver.answers.size(), 1);
    QCOMPARE(receiver.answers.first().lookupId(), id);
    QCOMPARE(receiver.answers.first().error(), QHostInfo::NoError);

    QElapsedTimer clock;
    clock.start();
    // Each new look-up gets a larger id than the one before.
    QVERIFY(Platform::lookupHost(QStringLiteral("slow.example"), &receiver, SLOT(lookedUp(QHostInfo))) > id);
    QTRY_COMPARE(receiver.answers.size(), 2);
    // The answer waited out the 300 ms delay; 290 leaves room for timer granularity.
    QVERIFY(clock.elapsed() >= 290);

    // A receiver that is gone gets nothing, and nothing breaks.
    auto *shortLived = new Receiver;
    QVERIFY(Platform::lookupHost(QStringLiteral("slow.example"), shortLived, SLOT(lookedUp(QHostInfo))) > 0);
    // The 500 ms wait outlasts the 300 ms delay, so any delivery to the deleted receiver would
    // happen inside this test.
    delete shortLived;
    QTest::qWait(500);
}

void HostLookupTest::unknownSlot()
{
    TestMachine machine;
    Receiver receiver;
    // A slot the receiver lacks, or a null receiver, is refused with -1; the 50 ms wait then gives
    // any stray answer time to arrive before the check.
    QCOMPARE(Platform::lookupHost(QStringLiteral("a.example"), &receiver, SLOT(missing(QHostInfo))), -1);
    QCOMPARE(Platform::lookupHost(QStringLiteral("a.example"), nullptr, SLOT(lookedUp(QHostInfo))), -1);
    QTest::qWait(50);
    QVERIFY(receiver.answers.isEmpty());
}

QTEST_MAIN(HostLookupTest)
#include "tst_hostlookup.moc"
