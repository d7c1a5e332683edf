// This program's bitness comes from the kernel library's answer for the machine.
#include "common/processbitness.h"
#include "tests/support/testmachine.h"

#include <QJsonObject>
#include <QtTest>

class TestProcessBitness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isWow64_data();
    void isWow64();
};

void TestProcessBitness::isWow64_data()
{
    // Each row sets whether the simulated machine is 64-bit.
    QTest::addColumn<bool>("is64Bit");
    QTest::newRow("64-bit system") << true;
    QTest::newRow("32-bit system") << false;
}

void TestProcessBitness::isWow64()
{
    QFETCH(bool, is64Bit);
    TestMachine machine;
    // The machine's is64Bit fact is the only input here.
    machine.setFacts({{QStringLiteral("is64Bit"), is64Bit}});
    // isWow64 must mirror the fact: true on the 64-bit row, false on the 32-bit row.
    QCOMPARE(ProcessBitness::isWow64(), is64Bit);
}

QTEST_GUILESS_MAIN(TestProcessBitness)
#include "tst_processbitness.moc"
