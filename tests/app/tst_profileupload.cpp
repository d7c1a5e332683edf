// The installation profile upload against a TLS test server: the filter request as the
// service receives it, what each filter answer leads to, the profile itself, and that every
// upload ends with exactly one profileUploadFinished.
#include "app/corrimand.h"
#include "tests/support/logcapture.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The filter request's path under the analytics base URL; each row of filterAnswers expects
// exactly one request here per upload.
const QString FilterPath = QStringLiteral("/api/v1/zwq/analytics/installer/filter");
// Where the profile goes when the filter answer carries "url" as a text or as false: the "url
// text" and "url false" rows expect this path even though a submiturl is given.
const QString DefaultSubmitPath = QStringLiteral("/api/v1/zwq/analytics/installer/submit");
// The path the answers' submiturl points to once %1 is replaced by the test server's address.
const QString CustomSubmitPath = QStringLiteral("/custom/submit");

} // namespace

// Each test function, and each data row, gets a fresh machine, TLS server and wizard from init,
// dropped again in cleanup.
class TestProfileUpload : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; a failure here stops the whole run.
    void initTestCase();
    void init();
    void cleanup();

    void filterRequestAsReceived();
    void filterAnswers_data();
    void filterAnswers();
    void silentFilterEndsWithTheTimeLimit();
    void profileBody();
    void tokenNeverLogged_data();
    void tokenNeverLogged();

private:
    // Starts an upload and waits for its end; false when it did not end within timeoutMs or
    // ended more than once (a second end is looked for a little while longer).
    bool upload(int timeoutMs = 10000);

    // Owned here and reset in cleanup in the reverse order of creation.
    std::unique_ptr<TestMachine> m_machine;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<CCorrimand> m_wizard;
};

void TestProfileUpload::initTestCase()
{
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    // Without trusting the test CA, the TLS handshake with the test server would fail and no
    // request would reach it.
    TestCertificates::instance().trustCaByDefault();
}

void TestProfileUpload::init()
{
    m_machine = std::make_unique<TestMachine>();
    // TLS, so every recorded request should report secure, as filterRequestAsReceived checks.
    m_server = std::make_unique<TestHttpServer>(TestHttpServer::Transport::Tls);
    QVERIFY2(m_server->isListening(), qPrintable(m_server->errorString()));
    // Created after the server so that its analytics base URL can be pointed at it right away.
    m_wizard = std::make_unique<CCorrimand>(QString(), QDir::temp(), QStringLiteral("en_US"), 5, false, false, false);
    // The window title is what the filter body and the profile report as "Product".
    m_wizard->setWindowTitle(QStringLiteral("Zelto Mellary"));
    // The base is the server root: the paths above are appended to it.
    m_wizard->setAnalyticsBaseUrl(m_server->url(QStringLiteral("/")));
}

void TestProfileUpload::cleanup()
{
    // The wizard goes first, while the server it talks to still exists.
    m_wizard.reset();
    m_server.reset();
    m_machine.reset();
}

bool TestProfileUpload::upload(int timeoutMs)
{
    // The spy exists before the call, so an end signalled during initiateProfileFilterCall itself
    // is counted.
    QSignalSpy finished(m_wizard.get(), &CCorrimand::profileUploadFinished);
    m_wizard->initiateProfileFilterCall();
    // An end that came synchronously leaves the spy non-empty, and no wait is needed.
    if (finished.isEmpty() && !finished.wait(timeoutMs))
        return false;
    // Late signals of the same upload would arrive from the event loop.
    QTest::qWait(200);
    // Zero means the upload never ended; two or more means it ended twice.
    return finished.count() == 1;
}

void TestProfileUpload::filterRequestAsReceived()
{
    // submit false ends the upload after the filter request, so it is the only request recorded.
    m_server->setResponse(FilterPath, TestHttpResponse::withStatus(200, "{\"submit\":false}"));
    QVERIFY(upload());

    const QList<TestHttpRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    const TestHttpRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, FilterPath);
    QVERIFY(request.secure);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // Compared byte for byte, so key order (OS, Product, Version), compact spacing and escaping
    // all matter.
    const QByteArray expected = QByteArrayLiteral("{\"OS\":\"") + m_wizard->osName().toUtf8()
        + QByteArrayLiteral("\",\"Product\":\"Zelto Mellary\",\"Version\":\"") + m_wizard->getProductVersion().toUtf8()
        + QByteArrayLiteral("\"}");
    QCOMPARE(request.body, expected);
}

void TestProfileUpload::filterAnswers_data()
{
    QTest::addColumn<int>("filterStatus");
    QTest::addColumn<QString>("answer");
    // Status of both submit paths, so a misrouted submit still gets an answer and is counted.
    QTest::addColumn<int>("submitStatus");
    // Empty means no submit request may be made at all.
    QTest::addColumn<QString>("submitPath");
    // Empty means the submit must carry no X-Auth-Token header.
    QTest::addColumn<QByteArray>("token");

    // %1 stands for the test server's address.
    QTest::newRow("submiturl and token") << 200
                                         << "{\"submit\":true,\"submiturl\":\"%1/custom/submit\",\"token\":\"t-1\"}"
                                         << 200 << CustomSubmitPath << QByteArray("t-1");
    // A null url counts as no url, so the submiturl is used.
    QTest::newRow("url null") << 200
                              << "{\"submit\":true,\"url\":null,\"submiturl\":\"%1/custom/submit\",\"token\":\"t-2\"}"
                              << 200 << CustomSubmitPath << QByteArray("t-2");
    // A url given as text sends the profile to the default path on the base URL, neither to that
    // text nor to the submiturl.
    QTest::newRow("url text") << 200
                              << "{\"submit\":true,\"url\":\"https://elsewhere.example/x\",\"submiturl\":"
                                 "\"%1/custom/submit\",\"token\":\"t-3\"}"
                              << 200 << DefaultSubmitPath << QByteArray("t-3");
    QTest::newRow("url false") << 200 << "{\"submit\":true,\"url\":false,\"token\":\"t-4\"}" << 200
                               << DefaultSubmitPath << QByteArray("t-4");
    // Without a token the submit still goes out, with no auth header.
    QTest::newRow("no token") << 200 << "{\"submit\":true,\"submiturl\":\"%1/custom/submit\"}" << 200
                              << CustomSubmitPath << QByteArray();
    QTest::newRow("neither url nor submiturl") << 200 << "{\"submit\":true,\"token\":\"t\"}" << 200 << QString()
                                               << QByteArray();
    // A submiturl that is not a string is not used, and there is no default path to fall back to.
    QTest::newRow("submiturl not a text") << 200 << "{\"submit\":true,\"submiturl\":7,\"token\":\"t\"}" << 200
                                          << QString() << QByteArray();
    QTest::newRow("submit false") << 200 << "{\"submit\":false,\"submiturl\":\"%1/custom/submit\",\"token\":\"t\"}"
                                  << 200 << QString() << QByteArray();
    // Only a JSON boolean true turns submitting on; the string "true" does not.
    QTest::newRow("submit as text") << 200 << "{\"submit\":\"true\",\"submiturl\":\"%1/custom/submit\"}" << 200
                                    << QString() << QByteArray();
    QTest::newRow("not JSON") << 200 << "<html>submit</html>" << 200 << QString() << QByteArray();
    QTest::newRow("JSON array") << 200 << "[{\"submit\":true}]" << 200 << QString() << QByteArray();
    // A failing status rules out submitting, however good its body.
    QTest::newRow("filter 500") << 500 << "{\"submit\":true,\"submiturl\":\"%1/custom/submit\",\"token\":\"t\"}"
                                << 200 << QString() << QByteArray();
    // %2 is the server's host and port: the same server over plain http is refused.
    QTest::newRow("http submiturl") << 200
                                    << "{\"submit\":true,\"submiturl\":\"http://%2/custom/submit\",\"token\":\"t\"}"
                                    << 200 << QString() << QByteArray();
    QTest::newRow("relative submiturl") << 200 << "{\"submit\":true,\"submiturl\":\"/custom/submit\",\"token\":\"t\"}"
                                        << 200 << QString() << QByteArray();
    // A failing submit is still exactly one submit request, and the upload still ends exactly
    // once.
    QTest::newRow("submit answers 500") << 200
                                        << "{\"submit\":true,\"submiturl\":\"%1/custom/submit\",\"token\":\"t-5\"}"
                                        << 500 << CustomSubmitPath << QByteArray("t-5");
}

void TestProfileUpload::filterAnswers()
{
    QFETCH(int, filterStatus);
    QFETCH(QString, answer);
    QFETCH(int, submitStatus);
    QFETCH(QString, submitPath);
    QFETCH(QByteArray, token);

    // The root URL without its slash, so "%1/custom/submit" yields exactly one slash before
    // "custom".
    const QString server = m_server->url(QString()).toString(QUrl::StripTrailingSlash);
    answer.replace(QStringLiteral("%1"), server).replace(QStringLiteral("%2"), QString::fromLatin1(m_server->authority()));
    m_server->setResponse(FilterPath, TestHttpResponse::withStatus(filterStatus, answer.toUtf8())
                                          .withHeader("Content-Type", "application/json"));
    // Both submit paths answer, so a submit sent to the wrong one shows up as a wrong count rather
    // than an unanswered request.
    m_server->setResponse(DefaultSubmitPath, TestHttpResponse::withStatus(submitStatus, "{}"));
    m_server->setResponse(CustomSubmitPath, TestHttpResponse::withStatus(submitStatus, "{}"));
    // Gives the profile content: the key "Zelto Mellary" reaches the profile as "Zelto_Mellary",
    // and 12 as the text "12".
    m_wizard->addAnalyticsEvent(QStringLiteral("Zelto Mellary"), QStringLiteral("FileExtraction"), 12);

    QVERIFY(upload());

    QCOMPARE(m_server->requestCount(FilterPath), 1);
    const int submits = m_server->requestCount(DefaultSubmitPath) + m_server->requestCount(CustomSubmitPath);
    if (submitPath.isEmpty()) {
        QCOMPARE(submits, 0);
        // The filter request is the only request of any path.
        QCOMPARE(m_server->requestCount(), 1);
        return;
    }
    QCOMPARE(submits, 1);
    QCOMPARE(m_server->requestCount(submitPath), 1);
    const TestHttpRequest request = m_server->requests(submitPath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // Qt sends no header for an empty value.
    QCOMPARE(request.hasHeader("X-Auth-Token"), !token.isEmpty());
    // An absent header reads as empty, which matches an empty token.
    QCOMPARE(request.header("X-Auth-Token"), token);
    const QJsonObject profile = QJsonDocument::fromJson(request.body).object();
    QCOMPARE(profile.value(QStringLiteral("Product")).toString(), QStringLiteral("Zelto Mellary"));
    QCOMPARE(profile.value(QStringLiteral("Zelto_Mellary")).toObject().value(QStringLiteral("FileExtraction")).toString(),
             QStringLiteral("12"));
}

void TestProfileUpload::silentFilterEndsWithTheTimeLimit()
{
    // A silent answer never responds, so only the time limit can end the upload.
    m_server->setResponse(FilterPath, TestHttpResponse::silent());
    m_wizard->setProfileUploadTimeLimit(500);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(upload(10000));
    // 450 rather than 500 leaves room for timer granularity.
    QVERIFY(timer.elapsed() >= 450);
    // Far below the 10000 ms wait, so the end came from the 500 ms limit and not from the spy's
    // timeout.
    QVERIFY(timer.elapsed() < 8000);
    // Nothing of the aborted upload comes later.
    QSignalSpy late(m_wizard.get(), &CCorrimand::profileUploadFinished);
    QTest::qWait(500);
    QCOMPARE(late.count(), 0);
}

void TestProfileUpload::profileBody()
{
    // Spaces in keys and texts become underscores: "Install Step Complete" becomes
    // "Install_Step_Complete" and "a b" becomes "a_b".
    m_wizard->addAnalyticsEvent(QStringLiteral("Install Step Complete"), QStringLiteral("Zelto Plumet"), 1200);
    m_wizard->addAnalyticsEvent(QStringLiteral("Downloads"), QStringLiteral("a b"), 5);
    m_wizard->addAnalyticsEvent(QStringLiteral("Downloads"), QStringLiteral("c"), -7);
    m_wizard->addAnalyticsEvent(QStringLiteral("Downloads"), QStringLiteral("a b"), 9);

    const AnalyticsEventMap events = m_wizard->analyticsEvents();
    // Keys come back in sorted order, not in the order they were added.
    QCOMPARE(events.keys(), QStringList({QStringLiteral("Downloads"), QStringLiteral("Install_Step_Complete")}));
    // The events list keeps all three Downloads entries, including "a_b" twice; only the profile
    // below merges them.
    QCOMPARE(events.value(QStringLiteral("Downloads")).size(), 3);
    QCOMPARE(events.value(QStringLiteral("Downloads")).at(2), qMakePair(QStringLiteral("a_b"), qint64(9)));

    // A second of slack on each side, because the timestamp only has whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QByteArray body = m_wizard->generateProfileForSubmit();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QJsonObject profile = QJsonDocument::fromJson(body).object();
    // The body equals its own compact re-serialization, so it is compact JSON whose keys are in
    // sorted order.
    QCOMPARE(QJsonDocument(profile).toJson(QJsonDocument::Compact), body);
    QCOMPARE(profile.keys(), QStringList({QStringLiteral("Downloads"), QStringLiteral("Install_Step_Complete"),
                                          QStringLiteral("OS"), QStringLiteral("Product"), QStringLiteral("Timestamp"),
                                          QStringLiteral("Version")}));
    QCOMPARE(profile.value(QStringLiteral("OS")).toString(), m_wizard->osName());
    QCOMPARE(profile.value(QStringLiteral("Version")).toString(), m_wizard->getProductVersion());
    const QString timestamp = profile.value(QStringLiteral("Timestamp")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(timestamp).hasMatch(),
             qPrintable(timestamp));
    // Parsed as local time, matching the local currentDateTime bounds.
    const QDateTime stamped = QDateTime::fromString(timestamp, QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    QVERIFY(stamped >= before && stamped <= after);
    // Two texts under one key are two members of one object; a text recorded twice keeps its last number.
    QCOMPARE(profile.value(QStringLiteral("Downloads")).toObject(),
             QJsonObject({{QStringLiteral("a_b"), QStringLiteral("9")}, {QStringLiteral("c"), QStringLiteral("-7")}}));
    QCOMPARE(profile.value(QStringLiteral("Install_Step_Complete")).toObject(),
             QJsonObject({{QStringLiteral("Zelto_Plumet"), QStringLiteral("1200")}}));
}

void TestProfileUpload::tokenNeverLogged_data()
{
    QTest::addColumn<int>("filterStatus");
    // The filter answers and the submit fails with 500, echoing the token in its body and a
    // header.
    QTest::newRow("the upload fails") << 200;
    // The filter fails, so no submit is made and the token is only ever in the filter answer.
    QTest::newRow("the filter request fails") << 500;
}

void TestProfileUpload::tokenNeverLogged()
{
    QFETCH(int, filterStatus);
    // A distinctive value, so any trace of it in the log is unmistakable.
    const QByteArray token = "tok-Xq93-never-logged";
    const QString server = m_server->url(QString()).toString(QUrl::StripTrailingSlash);
    m_server->setResponse(FilterPath,
                          TestHttpResponse::withStatus(filterStatus,
                                                       QStringLiteral("{\"submit\":true,\"submiturl\":\"%1/custom/"
                                                                      "submit\",\"token\":\"%2\"}")
                                                           .arg(server, QString::fromLatin1(token))
                                                           .toUtf8()));
    // The service's error answer repeats the token.
    m_server->setResponse(CustomSubmitPath, TestHttpResponse::withStatus(500, "bad token " + token)
                                                .withHeader("X-Echo-Token", token));
    // Created before the upload, so the capture covers every log line of the upload.
    LogCapture log;
    QVERIFY(upload());
    // Only a successful filter answer leads to a submit.
    QCOMPARE(m_server->requestCount(CustomSubmitPath), filterStatus == 200 ? 1 : 0);
    if (filterStatus == 200)
        QCOMPARE(m_server->requests(CustomSubmitPath).first().header("X-Auth-Token"), token);
    // Both rows log a network error, from the filter request or from the submit, so the token
    // check below is made against a logged failure.
    QVERIFY(LogCapture::count(QStringLiteral("NetworkError: ")) >= 1);
    // Neither the failure message nor any echoed body or header may bring the token into the log.
    QVERIFY(!LogCapture::text().contains(QString::fromLatin1(token)));
}

QTEST_MAIN(TestProfileUpload)
#include "tst_profileupload.moc"
