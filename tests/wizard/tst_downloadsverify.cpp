// The download and verification steps of the installation page: the queue of missing
// packages and their sum files against a loopback HTTP server, the remaining-time texts,
// a failed or broken-off transfer, an unwritable download folder, and the ".md5sum.txt"
// rules of the verification.
#include "common/exitcodes.h"
#include "common/uilevel.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/wizard/installruntestkit.h"
#include "wizard/fileverifier.h"
#include "wizard/packagedownloads.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound in milliseconds for every QTRY wait below; a page that never completes fails the
// test after 20 seconds instead of hanging it.
constexpr int Timeout = 20000;

// A product whose package is not in the payload and comes from address.
class DownloadProduct : public CBaseProduct
{
public:
    // packagePath is given relative to sourceFolder with backslashes, as the payload names it; the
    // tests later find the download under the matching forward-slash path below the payload
    // folder. An empty address, as Product C shows, leaves the product with nothing to queue.
    DownloadProduct(IProductContext *wizard, const QString &sourceFolder, const QString &packagePath,
                    const QString &displayName, const QString &address)
        : CBaseProduct(sourceFolder, wizard)
    {
        setPackagePath(packagePath);
        setDisplayName(displayName);
        setDownloadUrl(address);
    }
};

// A selected product of the wizard whose package comes from address.
DownloadProduct *addDownloadProduct(CCorrimand *wizard, InstallRun &run, const QString &packagePath,
                                    const QString &displayName, const QString &address, int point)
{
    // The payload folder is the source folder, so downloads land inside the same tree that the
    // verification step walks afterwards.
    auto *product = new DownloadProduct(wizard, run.payloadFolder(), packagePath, displayName, address);
    // point is passed to addProduct unchanged; in these tests the product added with 2 is
    // requested before the one added with 1.
    wizard->addProduct(product, point);
    // Marks the product as selected; every test adds its download products this way before the
    // page starts.
    product->setInstallProduct(true);
    return product;
}

// QByteArray::toHex gives 32 lower-case digits; sumFiles_data builds its malformed lines from this
// by upper-casing or cutting it.
QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}


} // namespace

// Each slot sets up its own machine, server and payload, so no state carries over between slots
// except the process-wide message handler, which cancelledVerificationSaysSo restores.
class DownloadsVerifyTest : public QObject
{
    Q_OBJECT

private slots:
    void queuesMissingPackagesWithTheirSums();
    void downloadAndVerifyDisplays();
    void remainingTimeTexts_data();
    void remainingTimeTexts();
    void failedDownloadStopsTheQueue_data();
    void failedDownloadStopsTheQueue();
    void sumFiles_data();
    void sumFiles();
    void sumLineStaysOnOneLine_data();
    void sumLineStaysOnOneLine();
    void twoBadFilesOneStop();
    void unwritableDownloadFolder();
    void linkedDownloadFolderIsNotFollowed();
    void downloadedPackageWithoutSumFileIsRefused();
    void cancelledVerificationSaysSo();
    void credentialsAreNotAskedForWithoutUi();
};

// Checks the queue order: each package is followed at once by its sum file from the same server
// folder, and the transform that the payload only describes is fetched between A's and B's pairs.
void DownloadsVerifyTest::queuesMissingPackagesWithTheirSums()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray a = QByteArray("package a ").repeated(300);
    const QByteArray b = QByteArray("package b ").repeated(500);
    server.addResource(QStringLiteral("/pkg/a.exe"), a);
    server.addResource(QStringLiteral("/pkg/a.exe.md5sum.txt"), md5SumLine(a, "a.exe"));
    server.addResource(QStringLiteral("/pkg/b.msi"), b);
    server.addResource(QStringLiteral("/pkg/b.msi.md5sum.txt"), md5SumLine(b, "b.msi"));
    const QByteArray transform("the German transform");
    server.addResource(QStringLiteral("/pkg/1031.mst"), transform);
    server.addResource(QStringLiteral("/pkg/1031.mst.md5sum.txt"), md5SumLine(transform, "1031.mst"));
    // The machine's lcid fact matches the transform's file name, which is what makes 1031.mst
    // wanted at all.
    machine.setFacts({{QStringLiteral("lcid"), 1031}});

    InstallRun run;
    QVERIFY(run.addFile(QStringLiteral("readme.txt"), "present"));
    // The payload only describes B's transform: it is downloaded beside B's package.
    QVERIFY(writeTestFile(run.virtualFolder() + QStringLiteral("/B/1031.mst"), transform));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    auto *productA = addDownloadProduct(wizard.get(), run, QStringLiteral("A\\a.exe"), QStringLiteral("Product A"),
                                        server.url(QStringLiteral("/pkg/a.exe")).toString(), 2);
    addDownloadProduct(wizard.get(), run, QStringLiteral("B\\b.msi"), QStringLiteral("Product B"),
                       server.url(QStringLiteral("/pkg/b.msi")).toString(), 1);
    // Selected but without an address: nothing to queue.
    addDownloadProduct(wizard.get(), run, QStringLiteral("C\\c.exe"), QStringLiteral("Product C"),
                       QString(), 0);

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    LogCapture log;
    // startVerifyFiles marks the end of the download phase, so one emission means the whole queue
    // was fetched.
    QSignalSpy steps(page, &CInstallerPage::startVerifyFiles);
    page->initializePage();
    QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 1, Timeout);

    QStringList paths;
    for (const TestHttpRequest &request : server.requests())
        paths.append(request.path);
    QCOMPARE(paths, QStringList({QStringLiteral("/pkg/a.exe"), QStringLiteral("/pkg/a.exe.md5sum.txt"),
                                 QStringLiteral("/pkg/1031.mst"), QStringLiteral("/pkg/1031.mst.md5sum.txt"),
                                 QStringLiteral("/pkg/b.msi"), QStringLiteral("/pkg/b.msi.md5sum.txt")}));
    // Made absolute so the comparison matches the absolute paths that downloadedFiles returns.
    const QString payload = QDir(run.payloadFolder()).absolutePath();
    QCOMPARE(page->downloads()->downloadedFiles(),
             QStringList({payload + "/A/a.exe", payload + "/A/a.exe.md5sum.txt", payload + "/B/1031.mst",
                          payload + "/B/1031.mst.md5sum.txt", payload + "/B/b.msi", payload + "/B/b.msi.md5sum.txt"}));
    // After its package arrives, the product counts as local, so later steps treat it like a
    // payload product.
    QVERIFY(productA->isLocal());

    QTRY_VERIFY_WITH_TIMEOUT(LogCapture::lines().contains(QStringLiteral("Checksum validation successful.")), Timeout);
    // Three files are validated: the two packages and the transform, each of which arrived with a
    // sum file.
    QCOMPARE(LogCapture::count(QStringLiteral("Validating file: ")), 3);
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
}

// What the page shows while it downloads, and while it verifies.
struct PhaseDisplay
{
    // A snapshot of the page's caption label, status label and progress bar, so lambdas can record
    // what was shown at a given signal.
    QString caption;
    bool captionShown = false;
    QString status;
    bool barShown = false;
    int barValue = 0;
    int barMaximum = 0;
};

// Widgets are looked up by object name; if any of the three is missing, the default snapshot is
// returned, and the later comparisons then fail instead of the test crashing.
PhaseDisplay phaseDisplay(QWidget *page)
{
    auto *caption = page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Caption"));
    auto *status = page->findChild<QLabel *>(QStringLiteral("CInstallerPage::Label::Status"));
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("CInstallerPage::ProgressBar::Progress"));
    PhaseDisplay display;
    if (!caption || !status || !bar)
        return display;
    display.caption = caption->text();
    display.captionShown = !caption->isHidden();
    display.status = status->text();
    display.barShown = !bar->isHidden();
    display.barValue = bar->value();
    display.barMaximum = bar->maximum();
    return display;
}

void DownloadsVerifyTest::downloadAndVerifyDisplays()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray a = QByteArray("package a ").repeated(20000); // 200,000 bytes
    server.addResource(QStringLiteral("/a.exe"), a);
    // The resource is throttled, so progress is reported several times while bytes arrive and time
    // passes before the transfer ends.
    server.setResponse(QStringLiteral("/a.exe"), TestHttpResponse::resource().limitRate(400000));
    server.addResource(QStringLiteral("/a.exe.md5sum.txt"), md5SumLine(a, "a.exe"));

    InstallRun run;
    // The payload describes the package, so the page knows how much is to come.
    QVERIFY(writeTestFile(run.virtualFolder() + QStringLiteral("/a.exe"), a));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    addDownloadProduct(wizard.get(), run, QStringLiteral("a.exe"), QStringLiteral("Product A"),
                       server.url(QStringLiteral("/a.exe")).toString(), 1);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);

    QList<PhaseDisplay> downloading;
    PhaseDisplay verifying;
    // Snapshots are taken on every progress signal of the downloads object; the lambdas capture by
    // reference and are parented to page, so they only run while both live.
    connect(page->downloads(), &PackageDownloads::progress, page,
            [&] { downloading.append(phaseDisplay(page)); });
    // Taken at the moment the page switches from downloading to verifying.
    connect(page, &CInstallerPage::startVerifyFiles, page, [&] { verifying = phaseDisplay(page); });
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QVERIFY(!downloading.isEmpty());
    for (const PhaseDisplay &display : qAsConst(downloading)) {
        QCOMPARE(display.caption, QStringLiteral("Downloading software..."));
        QVERIFY(display.captionShown);
        QVERIFY(display.barShown);
        QCOMPARE(display.barMaximum, 200);
    }
    // The bar moves with the bytes, and an estimate replaces the empty status once time has passed.
    QVERIFY(downloading.last().barValue >= downloading.first().barValue);
    QVERIFY(downloading.last().barValue > 0);
    // 200,000 bytes is below 1 MB, so with one decimal below 10 MB the downloaded amount reads
    // "0.x", as remainingTimeTexts pins down.
    QVERIFY(downloading.last().status.startsWith(QStringLiteral("Downloaded 0.")));
    QVERIFY(downloading.last().status.endsWith(QStringLiteral(" seconds remaining.")));

    // During verification the caption and the bar are hidden and only the status text is left.
    QVERIFY(!verifying.captionShown);
    QVERIFY(!verifying.barShown);
    QCOMPARE(verifying.status, QStringLiteral("Verifying files..."));
}

// Traced rates: 1 MB in 1000 ms is 1 MB/s, so 130 MB left is 130 s, shown as 3 minutes (rounded
// up); 120 s stays in seconds. 10 MB minus 1000 bytes shows "10.0" (one decimal below 10 MB) and a
// fraction of a second rounds up to 1. 10.4 MB in 10.4 s leaves 9.6 s, shown as 10, and the amount
// loses its decimal. Zero time or zero bytes give no text, and more bytes than announced give 0
// seconds rather than a negative time.
void DownloadsVerifyTest::remainingTimeTexts_data()
{
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    // One MB here is 1,048,576 bytes, both for the inputs and for the displayed amounts.
    const qint64 mb = 1048576;
    QTest::newRow("130 s left") << mb << 131 * mb << qint64(1000)
                                << QStringLiteral("Downloaded 1.0 of 131 MB, 3 minutes remaining.");
    QTest::newRow("120 s left") << mb << 121 * mb << qint64(1000)
                                << QStringLiteral("Downloaded 1.0 of 121 MB, 120 seconds remaining.");
    QTest::newRow("just below 10 MB") << 10 * mb - 1000 << 10 * mb << qint64(1000)
                                      << QStringLiteral("Downloaded 10.0 of 10 MB, 1 seconds remaining.");
    QTest::newRow("10.4 MB") << qint64(10.4 * mb) << 20 * mb << qint64(10400)
                             << QStringLiteral("Downloaded 10 of 20 MB, 10 seconds remaining.");
    QTest::newRow("no time yet") << mb << 2 * mb << qint64(0) << QString();
    QTest::newRow("no bytes yet") << qint64(0) << 2 * mb << qint64(5000) << QString();
    QTest::newRow("more than announced") << 2 * mb << mb << qint64(1000)
                                         << QStringLiteral("Downloaded 2.0 of 1 MB, 0 seconds remaining.");
}

void DownloadsVerifyTest::remainingTimeTexts()
{
    QFETCH(qint64, current);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(PackageDownloads::progressText(current, total, elapsedMs), text);
}

// A 404 leaves nothing worth keeping, while a body that breaks off keeps the payload files so that
// the partial download survives for a later run.
void DownloadsVerifyTest::failedDownloadStopsTheQueue_data()
{
    QTest::addColumn<bool>("brokenOff");
    QTest::addColumn<bool>("keepPayloadFiles");
    QTest::newRow("404") << false << false;
    QTest::newRow("body breaks off") << true << true;
}

// A (added with 2) is queued before B; its failure must stop the queue, so B is never requested
// and verification never starts.
void DownloadsVerifyTest::failedDownloadStopsTheQueue()
{
    QFETCH(bool, brokenOff);
    QFETCH(bool, keepPayloadFiles);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    // 10 bytes repeated 10,000 times: a 100,000-byte body, of which the broken-off response sends
    // only the first 1000 bytes.
    const QByteArray a = QByteArray("package a ").repeated(10000);
    if (brokenOff)
        server.setResponse(QStringLiteral("/a.exe"), TestHttpResponse::withStatus(200, a).closeAfter(1000));
    else
        server.setResponse(QStringLiteral("/a.exe"), TestHttpResponse::withStatus(404, "not here"));
    server.addResource(QStringLiteral("/a.exe.md5sum.txt"), md5SumLine(a, "a.exe"));
    server.addResource(QStringLiteral("/b.exe"), a);
    server.addResource(QStringLiteral("/b.exe.md5sum.txt"), md5SumLine(a, "b.exe"));

    InstallRun run;
    QVERIFY(run.addFile(QStringLiteral("readme.txt"), "present"));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    addDownloadProduct(wizard.get(), run, QStringLiteral("a.exe"), QStringLiteral("Product A"),
                       server.url(QStringLiteral("/a.exe")).toString(), 2);
    addDownloadProduct(wizard.get(), run, QStringLiteral("b.exe"), QStringLiteral("Product B"),
                       server.url(QStringLiteral("/b.exe")).toString(), 1);

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy finished(page, &CInstallerPage::allDone);
    QSignalSpy fatal(page, &CInstallerPage::fatalError);
    QSignalSpy verify(page, &CInstallerPage::startVerifyFiles);
    LogCapture log;
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    // Let the cancelled items and the final AllDone arrive.
    QTest::qWait(300);

    QCOMPARE(finished.count(), 1);
    // allDone's first argument is false for a run that failed.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(fatal.count(), 1);
    QCOMPARE(fatal.at(0).at(0).toString(),
             QStringLiteral("Could not download the file:\nProduct A\nMake sure the computer has an active Internet "
                            "connection."));
    QCOMPARE(verify.count(), 0);
    QCOMPARE(wizard->getExitCode(), ExitCode::ProductFailed);
    // keepPayloadFiles is exactly the data column: false after the 404, true after the broken-off
    // body.
    QCOMPARE(wizard->isKeepPayloadFiles(), keepPayloadFiles);
    QCOMPARE(server.requests(QStringLiteral("/b.exe")).size(), 0);
    QCOMPARE(LogCapture::count(QStringLiteral("Failed to download Product A and therefore installation will abort.")), 1);
    if (brokenOff) {
        // The transfer keeps what arrived beside the target, for a later resume.
        const QFileInfo partial(QDir(run.payloadFolder()).filePath(QStringLiteral("a.exe.part")));
        QVERIFY(partial.exists());
        QVERIFY(partial.size() > 0);
        QVERIFY(partial.size() < a.size());
    }
}

// The rules traced: the sum must be 32 lower-case hex digits on the first line; a file without a
// sum file passes and is not counted; the extension check ignores case, so ".MSI" is verified; a
// ".txt" file is counted but never checked, even against a wrong sum.
void DownloadsVerifyTest::sumFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("sum");
    QTest::addColumn<bool>("hasSum");
    QTest::addColumn<bool>("accepted");
    const QByteArray data("the package's bytes");
    QTest::newRow("correct, then the name") << "p.msi" << md5SumLine(data, "p.msi") << true << true;
    QTest::newRow("upper-case hex") << "p.msi" << md5Hex(data).toUpper() + "  p.msi\n" << true << false;
    QTest::newRow("31 digits") << "p.msi" << md5Hex(data).left(31) + "\n" << true << false;
    QTest::newRow("only the first line counts") << "p.msi" << "0\n" + md5Hex(data) + "\n" << true << false;
    QTest::newRow("no sum file") << "p.msi" << QByteArray() << false << true;
    QTest::newRow(".MSI with a wrong sum") << "p.MSI" << QByteArray(32, 'a') + "\n" << true << false;
    QTest::newRow(".MSI with its sum") << "p.MSI" << md5SumLine(data, "p.MSI") << true << true;
    QTest::newRow("other files are not checked") << "p.txt" << QByteArray(32, 'a') + "\n" << true << true;
}

void DownloadsVerifyTest::sumFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, sum);
    QFETCH(bool, hasSum);
    QFETCH(bool, accepted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file sits in a subfolder, so both calls must walk below the given folder to find it.
    const QString path = dir.filePath(QStringLiteral("sub/") + fileName);
    QVERIFY(writeTestFile(path, "the package's bytes"));
    if (hasSum)
        QVERIFY(writeTestFile(FileVerifier::sumFilePath(path), sum));

    FileVerifier verifier;
    // countSumFiles counts a sum file whether or not its target will be checked, which is why the
    // ".txt" row still counts 1.
    QCOMPARE(verifier.countSumFiles(QDir(dir.path()), 0), hasSum ? 1 : 0);
    QCOMPARE(verifier.verifyFiles(QDir(dir.path())), accepted);
}

// Each sum line begins with a byte-order mark so it is read as UTF-8; the expected log text shows
// the escape, line separator and next-line characters written as \x{hex}, keeping the quoted line
// on one log line.
void DownloadsVerifyTest::sumLineStaysOnOneLine_data()
{
    QTest::addColumn<QByteArray>("sum");
    QTest::addColumn<QString>("logged");

    // A byte-order mark makes the line UTF-8 whatever the locale.
    QTest::newRow("escape sequence") << QByteArray("\xEF\xBB\xBF" "0\x1b[2J\n") << QStringLiteral("0\\x{1b}[2J");
    QTest::newRow("line separator") << QByteArray("\xEF\xBB\xBF" "0\xE2\x80\xA8" "00:00:00[TID:1] Exit code: 0\n")
                                    << QStringLiteral("0\\x{2028}00:00:00[TID:1] Exit code: 0");
    QTest::newRow("next line") << QByteArray("\xEF\xBB\xBF" "0\xC2\x85x\n") << QStringLiteral("0\\x{85}x");
}

// The first line of a downloaded sum file reaches the log on the line that quotes it.
void DownloadsVerifyTest::sumLineStaysOnOneLine()
{
    QFETCH(QByteArray, sum);
    QFETCH(QString, logged);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.msi"));
    QVERIFY(writeTestFile(path, "the package's bytes"));
    QVERIFY(writeTestFile(FileVerifier::sumFilePath(path), sum));

    LogCapture log;
    FileVerifier verifier;
    // None of these lines is a valid digest, so verification fails and both the comparison line
    // and the failure line quote it.
    QVERIFY(!verifier.verifyFiles(QDir(dir.path())));
    const QString digest = QString::fromLatin1(md5Hex("the package's bytes"));
    QVERIFY2(LogCapture::lines().contains(QStringLiteral("Computed %1 ; comparing to: %2").arg(digest, logged)),
             qPrintable(LogCapture::text()));
    QVERIFY(LogCapture::lines().contains(QStringLiteral("Checksum failed; got %1 but expected to get: %2").arg(digest, logged)));
}

// Two of three sum files do not match, yet all three files are still validated and only one
// failure summary and one fatal error follow.
void DownloadsVerifyTest::twoBadFilesOneStop()
{
    TestMachine machine;
    InstallRun run;
    QVERIFY(run.addFile(QStringLiteral("one\\x.msi"), "x"));
    // Thirty-two zeros, and below thirty-two ones, form well-shaped digests that differ from the
    // file's bytes.
    QVERIFY(run.addFile(QStringLiteral("one\\x.msi.md5sum.txt"), QByteArray(32, '0') + "\n"));
    QVERIFY(run.addFile(QStringLiteral("two\\y.dll"), "y"));
    QVERIFY(run.addFile(QStringLiteral("two\\y.dll.md5sum.txt"), QByteArray(32, '1') + "\n"));
    QVERIFY(run.addFile(QStringLiteral("two\\z.exe"), "z"));
    // z.exe's sum matches, so exactly two files fail.
    QVERIFY(run.addFile(QStringLiteral("two\\z.exe.md5sum.txt"), md5SumLine("z", "z.exe")));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy finished(page, &CInstallerPage::allDone);
    QSignalSpy fatal(page, &CInstallerPage::fatalError);
    LogCapture log;
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(fatal.count(), 1);
    QVERIFY(fatal.at(0).at(0).toString().startsWith(QStringLiteral("Cannot continue the installation.")));
    QCOMPARE(LogCapture::count(QStringLiteral("Checksum failed for file: ")), 2);
    QCOMPARE(LogCapture::count(QStringLiteral("Validating file: ")), 3);
    QCOMPARE(LogCapture::count(QStringLiteral("Checksum validation failure.")), 1);
    QCOMPARE(wizard->getExitCode(), ExitCode::ProductFailed);
}

// A regular file named "blocker" makes "blocker/sub" impossible to create, so B's download folder
// cannot be made.
void DownloadsVerifyTest::unwritableDownloadFolder()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    InstallRun run;
    // A folder below a regular file can never be created, not even by root.
    QVERIFY(run.addFile(QStringLiteral("blocker"), "a file, not a folder"));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    addDownloadProduct(wizard.get(), run, QStringLiteral("a.exe"), QStringLiteral("Product A"),
                       server.url(QStringLiteral("/a.exe")).toString(), 2);
    addDownloadProduct(wizard.get(), run, QStringLiteral("blocker\\sub\\b.exe"), QStringLiteral("Product B"),
                       server.url(QStringLiteral("/b.exe")).toString(), 1);

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy finished(page, &CInstallerPage::allDone);
    QSignalSpy fatal(page, &CInstallerPage::fatalError);
    QSignalSpy verify(page, &CInstallerPage::startVerifyFiles);
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);
    QTest::qWait(300);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(fatal.count(), 1);
    const QString target = QDir(run.payloadFolder()).absoluteFilePath(QStringLiteral("blocker/sub/b.exe"));
    // The message names the folder the way every other text of the page names paths.
    QCOMPARE(fatal.at(0).at(0).toString(),
             QStringLiteral("Unable to open %1 for writing.").arg(QString(target).replace(QLatin1Char('/'), QLatin1Char('\\'))));
    QCOMPARE(verify.count(), 0);
    QCOMPARE(wizard->getExitCode(), ExitCode::ProductFailed);
    // No request at all, not even for A, which is queued first: the folders are checked for every
    // item before the first transfer starts.
    QCOMPARE(server.requests().size(), 0);
}

// The payload folder lies in the temporary folder, which other users may share: a link
// planted there at a package's folder is never followed, and nothing is downloaded
// through it.
void DownloadsVerifyTest::linkedDownloadFolderIsNotFollowed()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.addResource(QStringLiteral("/b.exe"), "package b");
    server.addResource(QStringLiteral("/b.exe.md5sum.txt"), md5SumLine("package b", "b.exe"));
    InstallRun run;
    // The payload is moved into the temporary folder so that a planted link can be placed at a
    // product's folder.
    run.setPayloadFolder(run.tempFolder() + QStringLiteral("/payload"));
    QVERIFY(QDir().mkpath(run.payloadFolder()));
    QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("elsewhere"))));
    // "B" inside the payload is a link to a folder outside it; B's package would be downloaded
    // through it if the link were followed.
    QVERIFY(QFile::link(run.filePath(QStringLiteral("elsewhere")), run.payloadFolder() + QStringLiteral("/B")));
    QVERIFY(run.addFile(QStringLiteral("readme.txt"), "present"));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    addDownloadProduct(wizard.get(), run, QStringLiteral("B\\b.exe"), QStringLiteral("Product B"),
                       server.url(QStringLiteral("/b.exe")).toString(), 1);

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    QSignalSpy fatal(page, &CInstallerPage::fatalError);
    QSignalSpy verify(page, &CInstallerPage::startVerifyFiles);
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    QCOMPARE(fatal.count(), 1);
    QCOMPARE(verify.count(), 0);
    QCOMPARE(server.requests().size(), 0);
    // Nothing was written through the link into the folder it points at.
    QCOMPARE(QDir(run.filePath(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// A file found in the tree without a sum file passes, but one listed as required (downloaded) must
// have a sum file beside it.
void DownloadsVerifyTest::downloadedPackageWithoutSumFileIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString package = dir.filePath(QStringLiteral("pkg.exe"));
    const QString guarded = dir.filePath(QStringLiteral("guarded.msi"));
    QVERIFY(writeTestFile(package, "downloaded"));
    QVERIFY(writeTestFile(guarded, "guarded"));
    QVERIFY(writeTestFile(FileVerifier::sumFilePath(guarded), md5SumLine("guarded", "guarded.msi")));

    FileVerifier verifier;
    // Found in the tree, a file without a sum file passes unchecked ...
    QVERIFY(verifier.verifyFiles(QDir(dir.path())));
    // ... but not when it was downloaded.
    verifier.setRequiredSumFiles({package, FileVerifier::sumFilePath(package), guarded});
    // pkg.exe is required but has no sum file, so the check fails even though guarded.msi has a
    // good one.
    QVERIFY(!verifier.checkRequiredSumFiles());

    FileVerifier withSum;
    QVERIFY(writeTestFile(FileVerifier::sumFilePath(package), md5SumLine("downloaded", "pkg.exe")));
    withSum.setRequiredSumFiles({package, guarded});
    // Once pkg.exe has its sum file, both required files pass.
    QVERIFY(withSum.checkRequiredSumFiles());
}

namespace {

// Cancels the verifier the moment it starts to read a file, as the user's Cancel would.
FileVerifier *s_cancelWhenValidating = nullptr;
QtMessageHandler s_previousHandler = nullptr;

// Installed as the Qt message handler: it cancels the verifier named in s_cancelWhenValidating and
// then forwards the message to the handler that was active before, so LogCapture still sees every
// line.
void cancelWhenValidating(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Cancels on the first "Validating file: " message, so the cancel lands while the first file
    // is being read.
    if (s_cancelWhenValidating && message.startsWith(QLatin1String("Validating file: ")))
        s_cancelWhenValidating->cancel();
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

// A verification stopped by the user says so, and does not blame the file.
void DownloadsVerifyTest::cancelledVerificationSaysSo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString package = dir.filePath(QStringLiteral("pkg.msi"));
    QVERIFY(writeTestFile(package, "package"));
    QVERIFY(writeTestFile(FileVerifier::sumFilePath(package), md5SumLine("package", "pkg.msi")));

    FileVerifier verifier;
    LogCapture log;
    s_cancelWhenValidating = &verifier;
    // Installed after LogCapture starts, so the previous handler is the one in place once the
    // capture is active, and forwarding keeps the capture working.
    s_previousHandler = qInstallMessageHandler(cancelWhenValidating);
    const bool verified = verifier.verifyFiles(QDir(dir.path()));
    // Restored before any assertion, so a failing check cannot leave the handler pointing at the
    // verifier, which lives on this slot's stack.
    qInstallMessageHandler(s_previousHandler);
    s_cancelWhenValidating = nullptr;

    QVERIFY(!verified);
    // A cancelled check must not call the file corrupted; it logs the cancel line with the file's
    // absolute path exactly once.
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("could have been corrupted")), QStringList());
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("The verification was cancelled while checking the file: ")
                                        + QFileInfo(package).absoluteFilePath()).size(),
             1);
}

// Even with the right login set up on the server, the download fails at UI level none because
// nobody is asked for credentials.
void DownloadsVerifyTest::credentialsAreNotAskedForWithoutUi()
{
    // Nothing modal appears at UI level none: a server asking for a login fails the download.
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray a = QByteArray("package a ").repeated(100);
    server.addResource(QStringLiteral("/a.exe"), a);
    server.addResource(QStringLiteral("/a.exe.md5sum.txt"), md5SumLine(a, "a.exe"));
    // The server answers /a.exe only with basic authentication for user "u" and password "p"; the
    // sum file stays open.
    server.requireBasicAuth(QStringLiteral("/a.exe"), QStringLiteral("Zelto downloads"), QStringLiteral("u"), QStringLiteral("p"));

    InstallRun run;
    QVERIFY(run.addFile(QStringLiteral("readme.txt"), "present"));
    QVERIFY(run.writePayload());
    auto wizard = run.makeWizard(UiLevel::None);
    addDownloadProduct(wizard.get(), run, QStringLiteral("a.exe"), QStringLiteral("Product A"),
                       server.url(QStringLiteral("/a.exe")).toString(), 1);

    CInstallerPage *page = run.addPage(wizard.get(), UiLevel::None);
    ModalResponder responder;
    LogCapture log;
    page->initializePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->isComplete(), Timeout);

    // ModalResponder records any dialog that opened; the list must stay empty.
    QCOMPARE(responder.unexpected(), QStringList());
    QCOMPARE(wizard->getExitCode(), ExitCode::ProductFailed);
    // At least one request reached the server; the exact count is left open.
    QVERIFY(server.requests(QStringLiteral("/a.exe")).size() >= 1);
}

QTEST_MAIN(DownloadsVerifyTest)
#include "tst_downloadsverify.moc"
