// The error report: what it gathers, the archive it sends, and the two-step upload against
// a local HTTPS server (redirection targets, pinned certificates, silent and failing peers).
#include "app/corrimand.h"
#include "app/errorcontroller.h"
#include "app/reportfiles.h"
#include "app/secretmask.h"
#include "common/preferences.h"
#include "download/proxydialog.h"
#include "products/baseproduct.h"
#include "tests/app/reportfixture.h"
#include "tests/support/modalresponder.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Path of the first, GET step of the upload, taken from the fixture; the local servers below set
// their answers for it and count the requests that reach it.
const QString StepOnePath = ReportFixture::stepOnePath();

// Runs one of the zip tools on the archive; the standard output.
QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    // Runs the program and waits up to 60 s for it to end; on a time-out or a failed start it
    // returns an empty array and leaves the exit code untouched, so a caller that starts it at -1
    // sees the failure.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QByteArray();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

// Smallest product a bundle can be made of: detection does nothing and the abbreviation is "ZWQ",
// the value bundleMakesController expects as the report's first pair.
class TestProduct : public CBaseProduct
{
public:
    TestProduct(CCorrimand *wizard, const QString &sourceFolder)
        : CBaseProduct(sourceFolder, wizard)
    {
    }
    void detect() override {}
    QString getProductAbbreviation() override { return QStringLiteral("ZWQ"); }
};

} // namespace

class TestErrorReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void secretMask_data();
    void secretMask();
    void gathersFactsAndFiles();
    void gatheringTwiceKeepsOneReport();
    void bundleMakesController();
    void uploadsArchive();
    void redirectionTargets_data();
    void redirectionTargets();
    void pinnedCertificates_data();
    void pinnedCertificates();
    void failedPeers_data();
    void failedPeers();
    void cancelAbortsUpload();
    void proxyAsksForCredentials();
    void unwritableReportFolder();
    void linkAtArchiveIsNotFollowed_data();
    void linkAtArchiveIsNotFollowed();
    void linkPlantedAfterWritingIsNotSent();
};

void TestErrorReport::initTestCase()
{
    Preference::InstallDefaultPreferences();
    // Stops the whole run, with the generator's error, if the test certificates could not be made,
    // since every TLS server below needs them.
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    // Trusts the test certificate authority by default, so servers of Transport::Tls pass
    // verification unless a test pins other certificates.
    TestCertificates::instance().trustCaByDefault();
}

// Each match of a secret value becomes exactly eight asterisks, whatever its length: "K3y9" has
// four characters and "pässwörd" has eight characters but ten UTF-8 bytes, and both give eight
// stars. A three-character value stays, as does the value of a name such as COMPANYNAME.
void TestErrorReport::secretMask_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("password") << "PROXYPASSWORD" << "hunter22" << QByteArray("a hunter22 b hunter22")
                              << QByteArray("a ******** b ********");
    QTest::newRow("key, four characters") << "LicenseKey" << "K3y9" << QByteArray("[K3y9]") << QByteArray("[********]");
    QTest::newRow("three characters stay") << "PIN_KEY" << "abc" << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("ordinary name") << "COMPANYNAME" << "Quorvane" << QByteArray("Quorvane") << QByteArray("Quorvane");
    QTest::newRow("non-ASCII secret") << "DB_PWD" << QString::fromUtf8("pässwörd") << QString::fromUtf8("x pässwörd").toUtf8()
                                      << QByteArray("x ********");
}

void TestErrorReport::secretMask()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);

    SecretMask mask;
    mask.addProperty(name, value);
    // The byte and the text forms of the mask must give the same result for the same input.
    QCOMPARE(mask.apply(text), expected);
    QCOMPARE(mask.applyToText(QString::fromUtf8(text)), QString::fromUtf8(expected));
}

void TestErrorReport::gathersFactsAndFiles()
{
    ReportFixture fixture;
    fixture.writeLogs();
    // Writes a CBS log 100 bytes over ReportFiles::MaxBytes, so the report must shorten it.
    fixture.writeCbsLog(ReportFiles::MaxBytes + 100);
    // The fixture's writers report failures as test failures, which do not leave this function, so
    // it stops here itself.
    if (QTest::currentTestFailed())
        return;
    auto controller = fixture.makeController();
    // The message has <, > and &, and ends in the raw secret; the expected XML shows them as &lt;,
    // &gt;, &amp; and eight asterisks.
    controller->setMessage(QStringLiteral("Setup of <Plumet> failed & stopped: ") + QString::fromLatin1(ReportFixture::secret()));
    controller->gatherReport();

    CCorrimand &wizard = *fixture.wizard;
    // Six pairs in a fixed order, Product, Product Version, File Version, Windows Version, CPU and
    // Message; in the XML the keys end in a colon, while pairs() below holds them without it.
    const QString expectedInfo =
        QStringLiteral("<?xml version=\"1.0\"?><pairs><pair k=\"Product:\">ZWQ</pair>"
                       "<pair k=\"Product Version:\">%1</pair><pair k=\"File Version:\">%2</pair>"
                       "<pair k=\"Windows Version:\">%3</pair><pair k=\"CPU:\">%4</pair>"
                       "<pair k=\"Message:\">Setup of &lt;Plumet&gt; failed &amp; stopped: ********</pair></pairs>\n")
            .arg(wizard.getProductVersion(), wizard.getFileVersion(), wizard.osName(), wizard.getBitness());
    QVERIFY2(controller->reportInfo() == expectedInfo, qPrintable(controller->reportInfo().mid(200)));

    const QList<ErrorContents::Pair> pairs = controller->contents()->pairs();
    QCOMPARE(pairs.size(), 6);
    QCOMPARE(pairs.at(0), qMakePair(QStringLiteral("Product"), QStringLiteral("ZWQ")));
    QCOMPARE(pairs.at(5).first, QStringLiteral("Message"));
    QVERIFY(!pairs.at(5).second.contains(QString::fromLatin1(ReportFixture::secret())));

    const QList<ErrorContents::File> files = controller->contents()->files();
    QStringList names;
    for (const ErrorContents::File &file : files)
        names << QFileInfo(file.first).fileName();
    // The CBS log and the base-named log come first in that order; the other two files are sorted
    // before the comparison, so their order is not checked.
    QCOMPARE(names.mid(0, 2), QStringList({QStringLiteral("CBS.log"), fixture.baseName() + QStringLiteral(".log")}));
    QCOMPARE(files.size(), 4);
    // The second value is 100 for the CBS log, the bytes it has over MaxBytes, and 0 for the
    // wrapper log, which is under the limit.
    QCOMPARE(files.at(0).second, qint64(100));
    QCOMPARE(files.at(1).second, qint64(0));
    QStringList further = names.mid(2);
    further.sort();
    QCOMPARE(further, QStringList({fixture.baseName() + QStringLiteral("_VSTO.log"),
                                   QStringLiteral("dd_vstor_20261213.txt")}));
    QCOMPARE(controller->cbsLogPath(), QStringLiteral("C:\\Windows\\Logs\\CBS\\CBS.log"));

    // A secret that contains another is masked whole.
    fixture.wizard->setField(QStringLiteral("ADMIN_TOKEN"), QString::fromLatin1(ReportFixture::secret() + "-long"));
    // The mask is built from the wizard's fields; with the longer value among them, "secret-long"
    // is masked as one run of eight stars rather than stars followed by "-long", while "abc" and
    // "Quorvane" stay.
    const SecretMask mask = SecretMask::fromWizard(fixture.wizard.get());
    QCOMPARE(mask.apply("a " + ReportFixture::secret() + "-long b " + ReportFixture::secret() + " abc Quorvane"),
             QByteArray("a ******** b ******** abc Quorvane"));
}

// A second gathering replaces the first report rather than adding to it: still six pairs, three
// files and only the newer message, while the string taken after the first gathering keeps the old
// one.
void TestErrorReport::gatheringTwiceKeepsOneReport()
{
    ReportFixture fixture;
    // writeLogs returns false when it fails; the test ends there rather than checking a report
    // without its logs.
    if (!fixture.writeLogs())
        return;
    auto controller = fixture.makeController();
    controller->setMessage(QStringLiteral("hallo!"));
    controller->gatherReport();
    const QString firstInfo = controller->reportInfo();
    controller->setMessage(QStringLiteral("Product failed"));
    controller->gatherReport();
    QCOMPARE(controller->contents()->pairs().size(), 6);
    QStringList listed;
    for (const ErrorContents::File &file : controller->contents()->files())
        listed << QFileInfo(file.first).fileName();
    QVERIFY2(listed.size() == 3, qPrintable(listed.join(QLatin1Char('|'))));   // no CBS log on this machine
    QCOMPARE(controller->reportInfo().count(QStringLiteral("<pair ")), 6);
    QVERIFY(controller->reportInfo().contains(QStringLiteral(">Product failed</pair>")));
    QVERIFY(!controller->reportInfo().contains(QStringLiteral("hallo!")));
    QVERIFY(firstInfo.contains(QStringLiteral(">hallo!</pair>")));
}

// The wizard has no error controller until a bundle is set; setting one makes a controller without
// a parent, whose first pair is the product's abbreviation.
void TestErrorReport::bundleMakesController()
{
    ReportFixture fixture;
    QVERIFY(!fixture.wizard->getErrorController());
    auto *bundle = new TestProduct(fixture.wizard.get(), QStringLiteral("C:\\Temp\\Wrapper"));
    fixture.wizard->setBundle(bundle, 100);
    ErrorController *controller = fixture.wizard->getErrorController();
    QVERIFY(controller);
    QVERIFY(!controller->parent());
    controller->gatherReport();
    QCOMPARE(controller->contents()->pairs().at(0).second, QStringLiteral("ZWQ"));
    // With no server of the test set, the base address is the product's own report server.
    QCOMPARE(controller->baseAddress(), QStringLiteral("https://errorreports.quorvane.example"));
    // The program carries the report server's two certificates.
    QCOMPARE(ErrorController::builtInServerCertificates().size(), 2);
}

// The two steps: the GET at StepOnePath is answered by a 302 whose Location names the upload
// address, and the archive is then POSTed there.
void TestErrorReport::uploadsArchive()
{
    ReportFixture fixture;
    fixture.writeLogs();
    const QByteArray cbsLog = fixture.writeCbsLog(ReportFiles::MaxBytes + 100);
    if (QTest::currentTestFailed())
        return;

    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponse(StepOnePath, TestHttpResponse::redirect(302, "/upload/r1?id=7"));
    server.setResponse(QStringLiteral("/upload/r1"), TestHttpResponse::withStatus(200, "thanks"));

    auto controller = fixture.makeController(server);
    controller->setMessage(QStringLiteral("Install failed"));
    controller->gatherReport();
    QVERIFY(controller->uploadReport());

    const QList<TestHttpRequest> gets = server.requests(StepOnePath);
    QCOMPARE(gets.size(), 1);
    QCOMPARE(gets.at(0).method, QByteArray("GET"));
    // Both requests carry the product's abbreviation and version in headers.
    QCOMPARE(gets.at(0).header("X-ZELTO-Product"), QByteArray("ZWQ"));
    QCOMPARE(gets.at(0).header("X-ZELTO-ProductVersion"), fixture.wizard->getProductVersion().toUtf8());
    const QList<TestHttpRequest> posts = server.requests(QStringLiteral("/upload/r1"));
    QCOMPARE(posts.size(), 1);
    const TestHttpRequest post = posts.at(0);
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.target, QByteArray("/upload/r1?id=7"));
    QCOMPARE(post.header("X-ZELTO-Product"), QByteArray("ZWQ"));
    QCOMPARE(post.header("X-ZELTO-ProductVersion"), fixture.wizard->getProductVersion().toUtf8());
    QCOMPARE(post.header("Content-Type"), QByteArray("application/octet-stream"));
    // The declared length must match the body the server read.
    QCOMPARE(post.header("Content-Length"), QByteArray::number(post.body.size()));
    // Exactly two requests: no retries and no request beyond the two steps.
    QCOMPARE(server.requestCount(), 2);

    // The archive as the server received it, and as it was left in the report folder.
    const QString received = fixture.tempPath(QStringLiteral("received.zip"));
    // Saves the posted body as a file so unzip and zipinfo can read it.
    ReportFixture::writeFile(received, post.body, QDateTime::currentDateTime());
    QFile written(QDir(fixture.reportFolder).filePath(QStringLiteral("errorReport.zip")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The archive left in the report folder is byte for byte the one sent.
    QCOMPARE(written.readAll(), post.body);

    int exitCode = -1;
    // unzip -tq tests each entry; exit code 0 means the archive is whole.
    runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), received}, &exitCode);
    QCOMPARE(exitCode, 0);
    // zipinfo -1 prints one entry name per line.
    const QStringList entries =
        QString::fromUtf8(runTool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), received})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Five entries: info.xml first, the wrapper log renamed "wrapper.log", two further logs in
    // either order, and the CBS log last, renamed "cbs.log".
    QVERIFY2(entries.size() == 5, qPrintable(entries.join(QLatin1Char('|'))));
    QCOMPARE(entries.at(0), QStringLiteral("info.xml"));
    QCOMPARE(entries.at(1), QStringLiteral("wrapper.log"));
    QCOMPARE(entries.at(4), QStringLiteral("cbs.log"));
    QStringList further = entries.mid(2, 2);
    further.sort();
    QCOMPARE(further, QStringList({fixture.baseName() + QStringLiteral("_VSTO.log"),
                                   QStringLiteral("dd_vstor_20261213.txt")}));

    // info.xml holds the report info exactly, encoded in UTF-8.
    QCOMPARE(runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), received, QStringLiteral("info.xml")}),
             controller->reportInfo().toUtf8());
    const QByteArray sentCbs = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), received, QStringLiteral("cbs.log")});
    // Only the last MaxBytes bytes of the CBS log are sent, so the log written 100 bytes over the
    // limit loses its first 100 bytes.
    QCOMPARE(sentCbs.size(), int(ReportFiles::MaxBytes));
    QVERIFY(sentCbs == cbsLog.right(int(ReportFiles::MaxBytes)));
    const QByteArray wrapperLog = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), received, QStringLiteral("wrapper.log")});
    // The proxy password in the wrapper log is masked inside the archive too.
    QVERIFY(wrapperLog.contains("PROXYPASSWORD given as ********"));

    // The secret, planted raw in two logs, is nowhere in what was sent.
    const QByteArray everything = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), received});
    QVERIFY(everything.size() > int(ReportFiles::MaxBytes));
    QVERIFY(!everything.contains(ReportFixture::secret()));
    // The raw body is checked as well as its unpacked entries.
    QVERIFY(!post.body.contains(ReportFixture::secret()));
}

// Ways the GET may name the upload: a full https address on the same server; a path with a leading
// slash, taken from the server's root; a path without one, resolved against the step-one address
// to give /installerlogs/up/load; a plain http address, which is refused; or no redirection at
// all. An empty postPath means the upload must fail.
void TestErrorReport::redirectionTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("postPath");

    QTest::newRow("absolute https") << "absolute" << QByteArray("/abs/upload") << "/abs/upload";
    QTest::newRow("relative with slash") << "relative" << QByteArray("/rel/upload") << "/rel/upload";
    QTest::newRow("relative without slash") << "relative" << QByteArray("up/load") << "/installerlogs/up/load";
    QTest::newRow("http") << "http" << QByteArray("/plain/upload") << QString();
    QTest::newRow("none") << "none" << QByteArray() << QString();
}

void TestErrorReport::redirectionTargets()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, location);
    QFETCH(QString, postPath);

    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    QByteArray target = location;
    // For "absolute" the Location becomes the server's full https URL; for "http" it keeps the
    // server's host and port but uses the plain scheme.
    if (kind == QLatin1String("absolute"))
        target = server.url(QString::fromLatin1(location)).toEncoded();
    else if (kind == QLatin1String("http"))
        target = "http://" + server.authority() + location;
    server.setResponse(StepOnePath, kind == QLatin1String("none") ? TestHttpResponse::withStatus(200, "no address")
                                                                  : TestHttpResponse::redirect(302, target));
    // The 201 answer is set where a followed redirection would land; in the refused rows it is
    // never asked for, and the row with an answer shows 201 counts as success.
    server.setResponse(QString::fromLatin1(location.startsWith('/') ? location : "/installerlogs/" + location),
                       TestHttpResponse::withStatus(201, "taken"));

    auto controller = fixture.makeController(server);
    controller->gatherReport();
    QCOMPARE(controller->uploadReport(), !postPath.isEmpty());
    QCOMPARE(server.requestCount(StepOnePath), 1);
    if (postPath.isEmpty()) {
        // Only the GET reached the server.
        QCOMPARE(server.requestCount(), 1);   // nothing was posted anywhere
    } else {
        QCOMPARE(server.requestCount(postPath), 1);
        QCOMPARE(server.requests(postPath).at(0).method, QByteArray("POST"));
    }
}

void TestErrorReport::pinnedCertificates_data()
{
    QTest::addColumn<bool>("pinServerCertificate");
    QTest::newRow("the server's self-signed certificate") << true;
    QTest::newRow("another self-signed certificate") << false;
}

// The TlsUntrusted server's certificate is not from the trusted authority; the upload works only
// when exactly that certificate is pinned.
void TestErrorReport::pinnedCertificates()
{
    QFETCH(bool, pinServerCertificate);

    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::TlsUntrusted);
    QVERIFY(server.isListening());
    ReportFixture::acceptUploads(server);

    auto controller = fixture.makeController(server);
    if (pinServerCertificate)
        controller->setServerCertificates({TestCertificates::instance().untrustedCertificate()});
    // Otherwise the program's own two certificates are pinned, which this server does not have.
    controller->gatherReport();
    QCOMPARE(controller->uploadReport(), pinServerCertificate);
    QCOMPARE(server.requestCount(QStringLiteral("/upload")), pinServerCertificate ? 1 : 0);
    // With the program's own pins not even the GET is counted, so the connection fails before any
    // request is read.
    QCOMPARE(server.requestCount(StepOnePath), pinServerCertificate ? 1 : 0);
}

// In every row the upload fails; posted tells whether the POST still reached /upload. A silent
// peer accepts the connection and never answers.
void TestErrorReport::failedPeers_data()
{
    QTest::addColumn<int>("stepOne");   // 0 silent, else the status
    QTest::addColumn<int>("upload");    // 0 silent, else the status
    QTest::addColumn<bool>("posted");

    QTest::newRow("silent GET") << 0 << 200 << false;
    QTest::newRow("GET 500") << 500 << 200 << false;
    QTest::newRow("silent POST") << 302 << 0 << true;
    QTest::newRow("POST 500") << 302 << 500 << true;
}

void TestErrorReport::failedPeers()
{
    QFETCH(int, stepOne);
    QFETCH(int, upload);
    QFETCH(bool, posted);

    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    // 302 answers with a redirection to /upload; any other nonzero value is sent as a status with
    // the body "failed".
    server.setResponse(StepOnePath, stepOne == 0     ? TestHttpResponse::silent()
                                    : stepOne == 302 ? TestHttpResponse::redirect(302, "/upload")
                                                     : TestHttpResponse::withStatus(stepOne, "failed"));
    server.setResponse(QStringLiteral("/upload"),
                       upload == 0 ? TestHttpResponse::silent() : TestHttpResponse::withStatus(upload, "failed"));

    auto controller = fixture.makeController(server);
    // Half a second for each step and no pause after the POST, so the silent rows end quickly.
    ErrorController::Timeouts timeouts;
    timeouts.stepOne = 500;
    timeouts.post = 500;
    timeouts.pauseAfterPost = 0;
    controller->setTimeouts(timeouts);
    controller->gatherReport();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!controller->uploadReport());
    // The 5000 ms bound shows the short time-outs are used.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.requestCount(QStringLiteral("/upload")), posted ? 1 : 0);
}

void TestErrorReport::cancelAbortsUpload()
{
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    server.setResponse(StepOnePath, TestHttpResponse::silent());

    auto controller = fixture.makeController(server);
    ErrorController::Timeouts timeouts;
    // A 60 s limit for the unanswered GET: ending well within the 10 s bound below can only come
    // from the cancel.
    timeouts.stepOne = 60000;
    controller->setTimeouts(timeouts);
    controller->gatherReport();

    // Cancel once the GET has been sent: the wait ends at once, long before the time-out.
    ModalResponder responder;
    // Answers the one progress dialog by arming a timer in it instead of closing it, so the upload
    // keeps running.
    responder.expect(QStringLiteral("QProgressDialog"), {ModalResponder::inspect([&server](QWidget *dialog) {
                         // The first push button in the progress dialog is its cancel button.
                         auto *cancel = dialog->findChild<QPushButton *>();
                         QVERIFY(cancel);
                         // The timer is a child of the dialog and is deleted with it; it fires
                         // while the dialog's modal event loop runs.
                         auto *timer = new QTimer(dialog);
                         QObject::connect(timer, &QTimer::timeout, dialog, [&server, cancel, timer] {
                             // Waiting for the GET to be counted makes the cancel interrupt a
                             // request already sent rather than prevent it.
                             if (server.requestCount(StepOnePath) > 0) {
                                 timer->stop();
                                 cancel->click();
                             }
                         });
                         timer->start(20);
                     })});
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!controller->uploadReport());
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(responder.answeredCount(), 1);
    QCOMPARE(server.requestCount(StepOnePath), 1);
    // Nothing was posted after the cancel.
    QCOMPARE(server.requestCount(), 1);
}

void TestErrorReport::proxyAsksForCredentials()
{
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    ReportFixture::acceptUploads(server);
    // A second local server acting as a proxy that wants the user name ann and password pw1, for
    // the realm "Corp".
    TestHttpServer proxy;
    QVERIFY(proxy.isListening());
    proxy.setProxyEnabled(true);
    proxy.requireProxyAuth(QStringLiteral("Corp"), QStringLiteral("ann"), QStringLiteral("pw1"));

    // The system's proxy: the user's Internet settings.
    const wchar_t *const internetSettings = L"Software/Microsoft/Windows/CurrentVersion/Internet Settings";
    const Preference::PreferencePtr store = Preference::GetPreference(4);
    // Turns on the system proxy and points it at the local proxy's port, in the store the program
    // reads its Internet settings from.
    QVERIFY(store->SetInt(internetSettings, L"ProxyEnable", 1));
    QVERIFY(store->SetString(internetSettings, L"ProxyServer",
                             QStringLiteral("127.0.0.1:%1").arg(proxy.port()).toStdWString()));

    auto controller = fixture.makeController(server);
    controller->gatherReport();
    // The progress dialog may or may not be seen before the proxy's question: every modal
    // window gets the same answer, which fills in the proxy dialog only.
    ModalResponder responder;
    int proxyDialogs = 0;
    // Dialogs other than the proxy dialog are left alone; the proxy dialog gets the user name and
    // password in its fields, found by object name, and is accepted with OK.
    const ModalResponder::Action answer = [&proxyDialogs](QWidget *dialog) {
        if (!qobject_cast<QtDownloader::ProxyDialog *>(dialog))
            return;
        ++proxyDialogs;
        ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::UserName"), QStringLiteral("ann"))(dialog);
        ModalResponder::setText(QStringLiteral("ProxyDialog::LineEdit::Password"), QStringLiteral("pw1"))(dialog);
        ModalResponder::click(QStringLiteral("ProxyDialog::Button::OK"))(dialog);
    };
    // Room for up to three modal windows; any beyond them are listed by unexpected().
    for (int i = 0; i < 3; ++i)
        responder.expect(QString(), {answer});
    const bool sent = controller->uploadReport();
    // Turns the proxy off before any check, since a failing check returns at once and would leave
    // the proxy on for the following tests.
    store->SetInt(internetSettings, L"ProxyEnable", 0);
    QVERIFY2(responder.unexpected().isEmpty(), qPrintable(responder.unexpected().join(',')));
    // The credentials were asked for once and then accepted.
    QCOMPARE(proxyDialogs, 1);
    QVERIFY(sent);
    QCOMPARE(server.requestCount(QStringLiteral("/upload")), 1);
    // The POST went through a tunnel opened by the proxy.
    QVERIFY(server.requests(QStringLiteral("/upload")).at(0).tunnelled);
    bool authenticated = false;
    // Any CONNECT with a Proxy-Authorization header counts, not just the first one.
    for (const TestHttpRequest &request : proxy.requests())
        authenticated = authenticated || (request.method == "CONNECT" && request.hasHeader("Proxy-Authorization"));
    QVERIFY(authenticated);
}

void TestErrorReport::unwritableReportFolder()
{
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    // A folder below a regular file can never be created, even by root.
    const QString blocker = fixture.tempPath(QStringLiteral("blocker"));
    // Makes the report folder's parent a regular file, so creating the folder fails.
    ReportFixture::writeFile(blocker, "file", QDateTime::currentDateTime());
    // Made directly rather than through the fixture, so it can be given the report folder below
    // the file.
    auto controller = std::make_unique<ErrorController>(QStringLiteral("ZWQ"), QStringLiteral("Zelto Setup"),
                                                        blocker + QStringLiteral("/sub"), fixture.wizard.get());
    controller->setBaseAddress(server.origin());
    controller->gatherReport();
    QVERIFY(!controller->uploadReport());
    // No archive could be written.
    QVERIFY(!controller->isArchiveReady());
    // Not even the GET is sent when the archive could not be written.
    QCOMPARE(server.requestCount(), 0);
}

void TestErrorReport::linkAtArchiveIsNotFollowed_data()
{
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("link to another file") << true;
    QTest::newRow("link to a missing file") << false;
}

// The report folder may be writable by others (a folder named on the command line, a layout
// share): a link planted at the archive's name must not redirect the archive elsewhere.
void TestErrorReport::linkAtArchiveIsNotFollowed()
{
    // In both rows the upload succeeds, but by a regular file written at the archive's name, never
    // through the link.
    QFETCH(bool, targetExists);

    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    const QString elsewhere = fixture.tempPath(QStringLiteral("elsewhere.txt"));
    const QByteArray original = "somebody else's file\n";
    if (targetExists)
        ReportFixture::writeFile(elsewhere, original, QDateTime::currentDateTime());
    const QString archivePath = QDir(fixture.reportFolder).filePath(QStringLiteral("errorReport.zip"));
    // Replaces the archive's name with a symbolic link before the controller writes there.
    QVERIFY(QFile::link(elsewhere, archivePath));

    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    ReportFixture::acceptUploads(server);
    auto controller = fixture.makeController(server);
    controller->gatherReport();
    QVERIFY(controller->uploadReport());

    if (targetExists) {
        QFile target(elsewhere);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), original);
    } else {
        // Writing through a dangling link would have created the missing target.
        QVERIFY(!QFileInfo::exists(elsewhere));
    }
    const QFileInfo archive(archivePath);
    QVERIFY(!archive.isSymLink());
    QVERIFY(archive.isFile());
    const QList<TestHttpRequest> posts = server.requests(QStringLiteral("/upload"));
    QCOMPARE(posts.size(), 1);
    QFile written(archivePath);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), posts.first().body);
    // "PK" is the signature a zip archive's local entries start with.
    QVERIFY(posts.first().body.startsWith("PK"));
}

QTEST_MAIN(TestErrorReport)
// Between the archive's write and its upload a link may replace it: the upload reads the
// archive through its folder and sends nothing rather than the file the link points to.
void TestErrorReport::linkPlantedAfterWritingIsNotSent()
{
    ReportFixture fixture;
    if (!fixture.writeLogs())
        return;
    const QString elsewhere = fixture.tempPath(QStringLiteral("elsewhere.txt"));
    const QByteArray secret = "a file of this machine that no report may carry\n";
    ReportFixture::writeFile(elsewhere, secret, QDateTime::currentDateTime());
    const QString archivePath = QDir(fixture.reportFolder).filePath(QStringLiteral("errorReport.zip"));

    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY(server.isListening());
    ReportFixture::acceptUploads(server);
    auto controller = fixture.makeController(server);
    bool planted = false;
    // With this test as the context, in the same thread, the slot runs directly inside the
    // signal's emission, so the link is in place before the controller goes on to send.
    connect(controller.get(), &ErrorController::filePrepared, this, [&] {
        planted = QFile::remove(archivePath) && QFile::link(elsewhere, archivePath);
    });
    controller->gatherReport();
    QVERIFY(!controller->uploadReport());
    // The swap did happen, so the failed upload is due to the link and not to something else.
    QVERIFY(planted);

    // Checked before the count, so a leaked file is reported as such and not only as an extra
    // request.
    for (const TestHttpRequest &post : server.requests(QStringLiteral("/upload")))
        QVERIFY(!post.body.contains(secret));
    QCOMPARE(server.requests(QStringLiteral("/upload")).size(), 0);
}

#include "tst_errorreport.moc"
