// The whole unattended road over a payload that only describes one of its packages: the
// page extracts the payload, downloads the missing package and its ".md5sum.txt" from a
// loopback server, verifies it and installs both products. A wrong sum stops the road
// before anything is installed; a download that breaks off keeps its partial file, and the
// next run over the same payload folder resumes it and finishes.
#include "common/uilevel.h"
#include "download/progresslimit.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"
#include "tests/wizard/progressfixtures.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

using ProgressFixtures::CodeA;
using ProgressFixtures::CodeB;
using ProgressFixtures::PackageA;
using ProgressFixtures::PackageB;
using ProgressFixtures::Timeout;
const QString RemotePackage = QStringLiteral("/suite/progress-b.msi");
const QString RemoteSum = QStringLiteral("/suite/progress-b.msi.md5sum.txt");

QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixturePackage(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Product B of the road: its package comes from the server.
class RemoteMsiProduct : public PageMsiProduct
{
public:
    RemoteMsiProduct(IProductContext *wizard, const QString &sourceFolder, const QString &address)
        : PageMsiProduct(wizard, sourceFolder, PackageB, QStringLiteral("Product B"))
    {
        setDownloadUrl(address);
    }
};

// One unattended run of the installer over run's payload: a wizard with product A from
// the payload and product B from the server, started as the pre-flight checks start it.
struct RoadResult
{
    int exitCode = -1;
    int accepted = 0;
    bool keepPayloadFiles = false;
    QStringList unexpectedDialogs;
};

RoadResult runRoad(InstallRun &run, const TestHttpServer &server)
{
    RoadResult result;
    auto wizard = run.makeWizard(UiLevel::None);
    run.addMsiProduct(wizard.get(), PackageA, QStringLiteral("Product A"), 2);
    auto *remote = new RemoteMsiProduct(wizard.get(), run.payloadFolder(), server.url(RemotePackage).toString());
    wizard->addProduct(remote, 1);
    remote->setInstallProduct(true);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy accepted(wizard.get(), &QDialog::accepted);
    ModalResponder responder;

    page->initializePage();

    if (!QTest::qWaitFor([page] { return page->isComplete(); }, Timeout))
        return result;
    // Cancelled queue items and late signals of the failed roads arrive now, if at all.
    QTest::qWait(200);
    result.exitCode = wizard->getExitCode();
    result.accepted = accepted.size();
    result.keepPayloadFiles = wizard->isKeepPayloadFiles();
    result.unexpectedDialogs = responder.unexpected();
    return result;
}

} // namespace

class DownloadRoadTest : public QObject
{
    Q_OBJECT

private slots:
    void missingPackageRoad_data();
    void missingPackageRoad();
    void brokenOffDownloadResumesInTheNextRun();
    void badDownloadIsFetchedAgainInTheNextRun_data();
    void badDownloadIsFetchedAgainInTheNextRun();
    void drippingServerEndsTheRun();
};

void DownloadRoadTest::missingPackageRoad_data()
{
    QTest::addColumn<bool>("rightSum");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("downloaded, verified and installed") << true << 0;
    QTest::newRow("a wrong sum installs nothing") << false << 1603;
}

void DownloadRoadTest::missingPackageRoad()
{
    QFETCH(bool, rightSum);
    QFETCH(int, exitCode);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray package = fixtureBytes(QStringLiteral("progress-b.msi"));
    QVERIFY(!package.isEmpty());
    server.addResource(RemotePackage, package);
    server.addResource(RemoteSum, rightSum ? md5SumLine(package, "progress-b.msi") : md5SumLine(package + "changed", "progress-b.msi"));

    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addVirtualMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());

    const RoadResult road = runRoad(run, server);

    QCOMPARE(road.exitCode, exitCode);
    QCOMPARE(road.accepted, 1); // the unattended run ends by itself either way
    QCOMPARE(road.unexpectedDialogs, QStringList());
    QCOMPARE(server.requestCount(RemotePackage), 1);
    QCOMPARE(server.requestCount(RemoteSum), 1);
    QCOMPARE(isProductInstalled(CodeA), rightSum);
    QCOMPARE(isProductInstalled(CodeB), rightSum);
    // The downloads are deleted once installed, with the transfer's state files that name
    // where they came from; a download that failed its check is deleted as well.
    const QString downloaded = run.payloadFolder() + QStringLiteral("/B/progress-b.msi");
    const QString sum = downloaded + QStringLiteral(".md5sum.txt");
    for (const QString &path : {downloaded, downloaded + QStringLiteral(".st"), sum, sum + QStringLiteral(".st")})
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(QDir(run.payloadFolder() + QStringLiteral("/B")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void DownloadRoadTest::brokenOffDownloadResumesInTheNextRun()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray package = fixtureBytes(QStringLiteral("progress-b.msi"));
    QVERIFY(package.size() > 4096);
    const qint64 firstPart = package.size() / 2;
    server.addResource(RemotePackage, package);
    server.addResource(RemoteSum, md5SumLine(package, "progress-b.msi"));
    server.setResponse(RemotePackage, TestHttpResponse::resource().closeAfter(firstPart));

    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addVirtualMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());

    const RoadResult first = runRoad(run, server);

    QCOMPARE(first.exitCode, 1603);
    QCOMPARE(first.unexpectedDialogs, QStringList());
    QVERIFY(first.keepPayloadFiles);
    QVERIFY(!isProductInstalled(CodeA));
    QVERIFY(!isProductInstalled(CodeB));
    const QString target = run.payloadFolder() + QStringLiteral("/B/progress-b.msi");
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QFileInfo(target + QStringLiteral(".part")).size(), firstPart);
    // The queue stopped at the first failure: the sum file was never asked for.
    QCOMPARE(server.requestCount(RemoteSum), 0);

    // The connection is back; the next run starts over the same payload folder.
    server.clearResponses(RemotePackage);
    server.clearRequests();
    const RoadResult second = runRoad(run, server);

    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.unexpectedDialogs, QStringList());
    const QList<TestHttpRequest> requests = server.requests(RemotePackage);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().header("Range"), QByteArray("bytes=") + QByteArray::number(firstPart) + '-');
    QCOMPARE(requests.first().responseStatus, 206);
    QVERIFY(isProductInstalled(CodeA));
    QVERIFY(isProductInstalled(CodeB));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".part")));
}

void DownloadRoadTest::badDownloadIsFetchedAgainInTheNextRun_data()
{
    QTest::addColumn<QString>("fault");

    QTest::newRow("wrong sum file") << "sum";
    QTest::newRow("body cut short with a matching length") << "cut";
    QTest::newRow("gzip-encoded body") << "gzip";
}

// A download that fails its check must not stay to be taken as present by every later run:
// once the server is mended, the next run fetches the package and its sum file again.
void DownloadRoadTest::badDownloadIsFetchedAgainInTheNextRun()
{
    QFETCH(QString, fault);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray package = fixtureBytes(QStringLiteral("progress-b.msi"));
    QVERIFY(package.size() > 4096);
    server.addResource(RemotePackage, package);
    server.addResource(RemoteSum, md5SumLine(package, "progress-b.msi"));
    if (fault == QLatin1String("sum"))
        server.setResponse(RemoteSum, TestHttpResponse::withStatus(200, md5SumLine(package + "changed", "progress-b.msi")));
    else if (fault == QLatin1String("cut"))
        server.setResponse(RemotePackage, TestHttpResponse::withStatus(200, package.left(package.size() / 2)));
    else
        server.setResponse(RemotePackage, TestHttpResponse::resource().gzip());

    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addVirtualMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());

    LogCapture log;
    const RoadResult first = runRoad(run, server);
    QCOMPARE(first.exitCode, 1603);
    QCOMPARE(first.unexpectedDialogs, QStringList());
    QVERIFY(!isProductInstalled(CodeB));
    QCOMPARE(server.requestCount(RemotePackage), 1);
    QCOMPARE(server.requestCount(RemoteSum), 1);
    const QString target = run.payloadFolder() + QStringLiteral("/B/progress-b.msi");
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral(".md5sum.txt")));
    QCOMPARE(LogCapture::count(QStringLiteral("The downloaded file ") + target
                               + QStringLiteral(" failed verification; it is removed with the other files downloaded "
                                                "for Product B, so that the next run downloads them again.")),
             1);

    // The server is mended; the next run over the same payload folder.
    server.clearResponses(RemotePackage);
    server.clearResponses(RemoteSum);
    server.clearRequests();
    LogCapture::clear();
    const RoadResult second = runRoad(run, server);

    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.unexpectedDialogs, QStringList());
    QCOMPARE(server.requestCount(RemotePackage), 1);
    QCOMPARE(server.requestCount(RemoteSum), 1);
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Locally present: false")));
    QVERIFY(isProductInstalled(CodeA));
    QVERIFY(isProductInstalled(CodeB));
}

// A server that sends a byte now and then never trips the inactivity time-out: the run still
// ends, with the reason in the log, instead of waiting for ever.
void DownloadRoadTest::drippingServerEndsTheRun()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray package = fixtureBytes(QStringLiteral("progress-b.msi"));
    server.addResource(RemotePackage, package);
    server.addResource(RemoteSum, md5SumLine(package, "progress-b.msi"));
    server.setResponse(RemotePackage, TestHttpResponse::resource().limitRate(2));

    InstallRun run;
    QVERIFY(run.addMsi(PackageA, QStringLiteral("progress-a.msi")));
    QVERIFY(run.addVirtualMsi(PackageB, QStringLiteral("progress-b.msi")));
    QVERIFY(run.writePayload());

    LogCapture log;
    qputenv(QtDownloader::ProgressLimit::TestVariable, "2:100");
    const RoadResult road = runRoad(run, server);
    qunsetenv(QtDownloader::ProgressLimit::TestVariable);

    QCOMPARE(road.exitCode, 1603);
    QCOMPARE(road.unexpectedDialogs, QStringList());
    QVERIFY(!isProductInstalled(CodeA));
    QVERIFY(!isProductInstalled(CodeB));
    QCOMPARE(LogCapture::count(QStringLiteral("Reason: The download timed out: ")), 1);
}

QTEST_MAIN(DownloadRoadTest)
#include "tst_downloadroad.moc"
