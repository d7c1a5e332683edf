// The wizard's connectivity check: the download server's host name resolves, or the answer
// is false, with the failure logged.
#include "app/corrimand.h"
#include "common/uilevel.h"
#include "common/preferences.h"
#include "tests/support/logcapture.h"
#include "tests/support/testmachine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

class ConnectivityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookup_data();
    void lookup();
};

void ConnectivityTest::initTestCase()
{
    Preference::InstallDefaultPreferences();
}

void ConnectivityTest::lookup_data()
{
    QTest::addColumn<QString>("downloadBase");
    QTest::addColumn<bool>("available");
    QTest::newRow("resolves") << "https://localhost/software/" << true;
    // The reserved top-level name never resolves; with no name server it runs into the
    // three-second limit, which answers false as well.
    QTest::newRow("does not resolve") << "https://downloads.corrimand-test.invalid/" << false;
    QTest::newRow("no host") << QString() << false;
}

void ConnectivityTest::lookup()
{
    QFETCH(QString, downloadBase);
    QFETCH(bool, available);
    TestMachine machine;
    CCorrimand wizard(QString(), QDir(QDir::tempPath()), QStringLiteral("en_US"), UiLevel::Full, false, true, true);
    wizard.setDownloadBaseUrl(downloadBase);
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(wizard.isInternetAvailable(), available);
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(LogCapture::linesStartingWith(QStringLiteral("CCorrimand::isInternetAvailable()")),
             QStringList{QStringLiteral("CCorrimand::isInternetAvailable() ") + (available ? "true" : "false")});
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(ConnectivityTest)
#include "tst_connectivity.moc"
