// The scripted test server against QNetworkAccessManager, so that download tests can
// rely on what it sends.
#include "tests/support/nginxserver.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpformat.h"
#include "tests/support/testhttpserver.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

// These metatype declarations let QTest::addColumn and QFETCH carry these types in the data-driven
// tests.
Q_DECLARE_METATYPE(TestHttpResponse)
Q_DECLARE_METATYPE(TestHttpServer::Transport)

namespace {

// This is the upper bound on each wait in finish(), so a reply that never ends fails the test
// instead of blocking it.
constexpr int ReplyTimeoutMs = 5000;

// Fills the buffer with a position-dependent letter sequence, so a body taken from the wrong
// offset differs from the expected slice. For example, i=0 gives 'a', i=1 gives 'h' and i=26 gives
// (182+1)%26=1, or 'b'. The i/26 term shifts each 26-byte run, so the sequence does not repeat
// every 26 bytes.
QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + (i * 7 + i / 26) % 26);
    return data;
}

// Holds what a reply left behind, copied out before the reply is deleted. finished stays false
// only when the wait timed out and the reply was aborted.
struct Outcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    bool finished = false;

    // Matches the name case-insensitively and returns the first match. An absent header and an
    // empty one both give an empty array, so tests can compare against QByteArray() for "not
    // sent".
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &pair : headers) {
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return pair.second;
        }
        return QByteArray();
    }
};

// Waits for the reply (bounded) and collects what it brought.
Outcome finish(QNetworkReply *reply)
{
    Outcome outcome;
    // Read as bytes arrive: an aborted reply discards what it still buffers.
    QObject::connect(reply, &QIODevice::readyRead, reply, [&outcome, reply] { outcome.body += reply->readAll(); });
    // The spy exists before the isFinished check, so a finish that happens during the wait is
    // caught.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // isFinished is checked first because a reply that has already finished will not emit finished
    // again.
    outcome.finished = reply->isFinished() || finished.wait(ReplyTimeoutMs);
    if (!outcome.finished)
        reply->abort();
    outcome.error = reply->error();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After abort the device is closed, so only a reply that is still open is read.
    if (reply->isOpen())
        outcome.body += reply->readAll();
    outcome.headers = reply->rawHeaderPairs();
    // The reply is deleted on a later event-loop turn. The Outcome keeps its own copies of status,
    // headers and body.
    reply->deleteLater();
    return outcome;
}

// Raw bytes: no automatic gzip (it would hide Content-Length and byte ranges).
QNetworkRequest rawRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QSslConfiguration trustingTestCa()
{
    // Starts from the default configuration and replaces only the CA list, so the test CA becomes
    // the sole trusted root.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({TestCertificates::instance().caCertificate()});
    return configuration;
}

} // namespace

class TestHttpServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void ranges_data();
    void ranges();
    void validators_data();
    void validators();
    void head();
    void scriptedSequence();
    void redirectChain();
    void redirectLoop();
    void basicAuth_data();
    void basicAuth();
    void postIsRecordedAndRedirected();
    void brokenBodies_data();
    void brokenBodies();
    void stallTimesOut();
    void rateLimit();
    void gzipBody();
    void fileResourceStreams();
    void keepAlive_data();
    void keepAlive();
    void forwardProxyWithAuth();
    void connectTunnelToTls();
    void proxyRefusesWrongCredentials();
    void tlsTrust_data();
    void tlsTrust();
    void ipv6();
    void nginxServesRanges();
};

void TestHttpServerTest::initTestCase()
{
    // Every TLS case depends on the generated test certificates, so the whole run fails early when
    // they are missing.
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    QVERIFY(QFile::exists(TestCertificates::instance().caFilePath()));
}

void TestHttpServerTest::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QByteArray>("ifRange");   // "ETAG" / "DATE": the resource's current ones
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("contentRange");

    QTest::newRow("no range") << QByteArray() << QByteArray() << 200 << 0 << 1000 << QByteArray();
    QTest::newRow("open") << QByteArray("bytes=100-") << QByteArray() << 206 << 100 << 900
                          << QByteArray("bytes 100-999/1000");
    QTest::newRow("closed") << QByteArray("bytes=10-19") << QByteArray() << 206 << 10 << 10
                            << QByteArray("bytes 10-19/1000");
    // A suffix range counts from the end: bytes=-50 on 1000 bytes gives first 950 and length 50.
    QTest::newRow("suffix") << QByteArray("bytes=-50") << QByteArray() << 206 << 950 << 50
                            << QByteArray("bytes 950-999/1000");
    // An end past the resource is cut to the last byte: 990-5000 becomes 990-999, which is 10
    // bytes.
    QTest::newRow("end clamped") << QByteArray("bytes=990-5000") << QByteArray() << 206 << 990 << 10
                                 << QByteArray("bytes 990-999/1000");
    QTest::newRow("unsatisfiable") << QByteArray("bytes=1000-") << QByteArray() << 416 << 0 << 0
                                   << QByteArray("bytes */1000");
    // A Range that cannot be parsed is ignored, and the whole resource comes back with 200.
    QTest::newRow("malformed ignored") << QByteArray("bytes=abc") << QByteArray() << 200 << 0 << 1000
                                       << QByteArray();
    QTest::newRow("if-range etag") << QByteArray("bytes=500-") << QByteArray("ETAG") << 206 << 500 << 500
                                   << QByteArray("bytes 500-999/1000");
    // An If-Range validator that does not match the resource's current one turns the range request
    // into a full 200 answer.
    QTest::newRow("if-range old etag") << QByteArray("bytes=500-") << QByteArray("\"old\"") << 200 << 0
                                       << 1000 << QByteArray();
    QTest::newRow("if-range date") << QByteArray("bytes=500-") << QByteArray("DATE") << 206 << 500 << 500
                                   << QByteArray("bytes 500-999/1000");
    QTest::newRow("if-range old date") << QByteArray("bytes=500-")
                                       << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << 200 << 0 << 1000
                                       << QByteArray();
}

void TestHttpServerTest::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(QByteArray, ifRange);
    QFETCH(int, status);
    QFETCH(int, first);
    QFETCH(int, length);
    QFETCH(QByteArray, contentRange);

    TestHttpServer server;
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    const QByteArray data = pattern(1000);
    server.addResource(QStringLiteral("/file.bin"), data);
    // The placeholders are swapped for the ETag and Last-Modified values the server holds for the
    // resource right after addResource.
    if (ifRange == "ETAG")
        ifRange = server.eTag(QStringLiteral("/file.bin"));
    else if (ifRange == "DATE")
        ifRange = TestHttpFormat::httpDate(server.lastModified(QStringLiteral("/file.bin")));

    QNetworkAccessManager manager;
    QNetworkRequest request = rawRequest(server.url(QStringLiteral("/file.bin")));
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    if (!ifRange.isEmpty())
        request.setRawHeader("If-Range", ifRange);
    const Outcome outcome = finish(manager.get(request));

    QVERIFY(outcome.finished);
    QCOMPARE(outcome.status, status);
    // A 416 answer is expected to carry no body, so only its headers are checked.
    if (status != 416)
        QCOMPARE(outcome.body, data.mid(first, length));
    QCOMPARE(outcome.header("Content-Range"), contentRange);
    QCOMPARE(outcome.header("Accept-Ranges"), QByteArray("bytes"));
    QCOMPARE(outcome.header("Content-Length").toInt(), status == 416 ? 0 : length);
    // Exactly one request is logged, which shows the client did not retry.
    QCOMPARE(server.requestCount(QStringLiteral("/file.bin")), 1);
    // The lookup name is lowercase and the header was sent capitalised, so the lookup is
    // case-insensitive. With no Range row, the empty expected value matches a header that was
    // never sent.
    QCOMPARE(server.lastRequest().header("range"), range);
}

void TestHttpServerTest::validators_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");   // "ETAG" / "DATE": the resource's current ones
    QTest::addColumn<bool>("changeETag");
    QTest::addColumn<int>("status");

    QTest::newRow("if-none-match current") << QByteArray("If-None-Match") << QByteArray("ETAG") << false << 304;
    // A weak W/ prefix on the sent tag still counts as a match for If-None-Match.
    QTest::newRow("if-none-match weak") << QByteArray("If-None-Match") << QByteArray("W/ETAG") << false << 304;
    QTest::newRow("if-none-match list") << QByteArray("If-None-Match") << QByteArray("\"x\", ETAG") << false
                                        << 304;
    QTest::newRow("if-none-match other") << QByteArray("If-None-Match") << QByteArray("\"other\"") << false
                                         << 200;
    // The ETag changes after the request value is built, so the client sends the old tag and gets
    // 200 with the new one.
    QTest::newRow("etag changed") << QByteArray("If-None-Match") << QByteArray("ETAG") << true << 200;
    QTest::newRow("if-modified-since same") << QByteArray("If-Modified-Since") << QByteArray("DATE") << false
                                            << 304;
    QTest::newRow("if-modified-since older") << QByteArray("If-Modified-Since")
                                             << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << false << 200;
    // A date that cannot be parsed is ignored, so the full body is sent.
    QTest::newRow("if-modified-since unparsable") << QByteArray("If-Modified-Since") << QByteArray("yesterday")
                                                  << false << 200;
}

void TestHttpServerTest::validators()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(bool, changeETag);
    QFETCH(int, status);

    TestHttpServer server;
    const QString path = QStringLiteral("/v.bin");
    server.addResource(path, pattern(300));
    // A fixed Last-Modified lets the DATE placeholder below be a literal string.
    server.setLastModified(path, QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30), Qt::UTC));
    const QByteArray eTag = server.eTag(path);
    // The server's ETag must be quoted, so that "W/ETAG" becomes W/ followed by the quoted tag
    // after the replace.
    QVERIFY(eTag.startsWith('"'));
    value.replace("ETAG", eTag);
    value.replace("DATE", "Sun, 17 May 2020 10:20:30 GMT");
    if (changeETag)
        server.setETag(path, "\"v2\"");

    QNetworkAccessManager manager;
    QNetworkRequest request = rawRequest(server.url(path));
    request.setRawHeader(header, value);
    const Outcome outcome = finish(manager.get(request));

    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.header("ETag"), changeETag ? QByteArray("\"v2\"") : eTag);
    QCOMPARE(outcome.header("Last-Modified"), QByteArray("Sun, 17 May 2020 10:20:30 GMT"));
    // A 304 answer carries no body.
    QCOMPARE(outcome.body.size(), status == 304 ? 0 : 300);
}

void TestHttpServerTest::head()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/h.bin"), pattern(1234));
    QNetworkAccessManager manager;
    const Outcome outcome = finish(manager.head(rawRequest(server.url(QStringLiteral("/h.bin")))));
    QCOMPARE(outcome.status, 200);
    QCOMPARE(outcome.header("Content-Length"), QByteArray("1234"));
    QVERIFY(outcome.body.isEmpty());
    // The connection stays usable after a body-less answer.
    const Outcome next = finish(manager.get(rawRequest(server.url(QStringLiteral("/h.bin")))));
    QCOMPARE(next.body, pattern(1234));
    // One connection for both requests shows the HEAD answer left it reusable.
    QCOMPARE(server.connectionCount(), 1);
    // The log keeps arrival order, so index 0 is the HEAD request.
    QCOMPARE(server.requests().at(0).method, QByteArray("HEAD"));
}

void TestHttpServerTest::scriptedSequence()
{
    TestHttpServer server;
    const QString path = QStringLiteral("/seq.bin");
    server.addResource(path, pattern(100));
    // Three scripted answers serve four requests. The fourth repeats the last one, which serves
    // the resource, so the statuses are 416, 503, 200, 200.
    server.setResponses(path, {TestHttpResponse::withStatus(416).withHeader("Content-Range", "bytes */100"),
                               TestHttpResponse::withStatus(503, "busy"), TestHttpResponse::resource()});
    QNetworkAccessManager manager;
    QList<int> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.append(finish(manager.get(rawRequest(server.url(path)))).status);
    QCOMPARE(statuses, (QList<int>{416, 503, 200, 200}));
    QCOMPARE(server.requests(path).at(0).responseStatus, 416);
    // header() reads the logged request's headers, not the scripted answer's. The Content-Range
    // sent back is therefore not found, whatever the case of the name.
    QCOMPARE(server.requests(path).at(0).header("CONTENT-RANGE"), QByteArray());

    // Once the script is cleared the resource is served plainly. A path without a resource answers
    // 404. Because the log was cleared, only these two requests are counted.
    server.clearResponses(path);
    server.clearRequests();
    QCOMPARE(finish(manager.get(rawRequest(server.url(path)))).status, 200);
    QCOMPARE(finish(manager.get(rawRequest(server.url(QStringLiteral("/missing"))))).status, 404);
    QCOMPARE(server.requestCount(), 2);
}

void TestHttpServerTest::redirectChain()
{
    TestHttpServer server;
    // The chain mixes an absolute, a relative and a parent-relative Location. "b" resolved against
    // /dir/a gives /dir/b, and "../final%20file" against /dir/b gives /final%20file.
    server.setResponse(QStringLiteral("/start"),
                       TestHttpResponse::redirect(301, server.url(QStringLiteral("/dir/a")).toEncoded()));
    server.setResponse(QStringLiteral("/dir/a"), TestHttpResponse::redirect(302, "b"));
    server.setResponse(QStringLiteral("/dir/b"), TestHttpResponse::redirect(307, "../final%20file"));
    server.addResource(QStringLiteral("/final file"), "done");

    // Followed by hand, as the program's downloads do.
    QNetworkAccessManager manager;
    QUrl url = server.url(QStringLiteral("/start"));
    QList<int> statuses;
    Outcome outcome;
    // The loop is capped at five hops and stops at the first answer without a Location.
    for (int hop = 0; hop < 5; ++hop) {
        outcome = finish(manager.get(rawRequest(url)));
        statuses.append(outcome.status);
        // A missing Location gives an empty QUrl, which ends the loop.
        const QUrl next = QUrl::fromEncoded(outcome.header("Location"));
        if (next.isEmpty())
            break;
        url = url.resolved(next);
    }

    QCOMPARE(statuses, (QList<int>{301, 302, 307, 200}));
    QCOMPARE(outcome.body, QByteArray("done"));
    QStringList paths;
    for (const TestHttpRequest &logged : server.requests())
        paths.append(logged.path);
    // Logged paths are percent-decoded, so the last one reads "/final file". The raw target below
    // keeps "%20".
    QCOMPARE(paths, (QStringList{"/start", "/dir/a", "/dir/b", "/final file"}));
    QCOMPARE(server.requests().last().target, QByteArray("/final%20file"));
}

void TestHttpServerTest::redirectLoop()
{
    TestHttpServer server;
    server.setResponse(QStringLiteral("/x"), TestHttpResponse::redirect(302, "/y"));
    server.setResponse(QStringLiteral("/y"), TestHttpResponse::redirect(302, "/x"));
    QNetworkAccessManager manager;
    QUrl url = server.url(QStringLiteral("/x"));
    QStringList visited;
    // The server never ends the loop itself, so the test stops after a fixed four hops.
    for (int hop = 0; hop < 4; ++hop) {
        const Outcome outcome = finish(manager.get(rawRequest(url)));
        QCOMPARE(outcome.status, 302);
        visited.append(url.path());
        url = url.resolved(QUrl::fromEncoded(outcome.header("Location")));
    }
    QCOMPARE(visited, (QStringList{"/x", "/y", "/x", "/y"}));
    QCOMPARE(server.requestCount(), 4);
}

void TestHttpServerTest::basicAuth_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::newRow("right") << QStringLiteral("s3cret") << 200;
    QTest::newRow("wrong") << QStringLiteral("guess") << 401;
}

void TestHttpServerTest::basicAuth()
{
    QFETCH(QString, password);
    QFETCH(int, status);

    TestHttpServer server;
    const QString path = QStringLiteral("/private.bin");
    server.addResource(path, "inside");
    server.requireBasicAuth(path, QStringLiteral("Staff area"), QStringLiteral("anna"), QStringLiteral("s3cret"));

    QNetworkAccessManager manager;
    QStringList realms;
    // Credentials are supplied only on the first request for them. When the server rejects them,
    // the second request gets none, so Qt stops asking and returns the 401 instead of repeating.
    connect(&manager, &QNetworkAccessManager::authenticationRequired, this,
            [&](QNetworkReply *, QAuthenticator *authenticator) {
                realms.append(authenticator->realm());
                if (realms.size() == 1) {
                    authenticator->setUser(QStringLiteral("anna"));
                    authenticator->setPassword(password);
                }
            });
    const Outcome outcome = finish(manager.get(rawRequest(server.url(path))));

    QCOMPARE(outcome.status, status);
    QCOMPARE(realms.value(0), QStringLiteral("Staff area"));
    const QList<TestHttpRequest> logged = server.requests(path);
    // The first logged request is the unauthenticated one that drew the challenge, and the second
    // carries the credentials.
    QVERIFY(logged.size() >= 2);
    QCOMPARE(logged.at(0).responseStatus, 401);
    QVERIFY(!logged.at(0).hasHeader("Authorization"));
    // A Basic header is the base64 of "user:password".
    QCOMPARE(logged.at(1).header("Authorization"),
             "Basic " + QByteArray("anna:" + password.toUtf8()).toBase64());
    if (status == 200)
        QCOMPARE(outcome.body, QByteArray("inside"));
}

void TestHttpServerTest::postIsRecordedAndRedirected()
{
    TestHttpServer server;
    server.setResponse(QStringLiteral("/submit"), TestHttpResponse::redirect(307, "/upload"));
    server.setResponse(QStringLiteral("/upload"), TestHttpResponse::withStatus(200, "thanks"));
    QNetworkAccessManager manager;
    const QByteArray body("{\"os\":\"10\"}");
    QUrl url = server.url(QStringLiteral("/submit"));
    QList<int> statuses;
    // The POST is followed by hand. A 307 keeps the method and the body, so each hop posts the
    // same body again to the resolved Location, up to three hops.
    for (int hop = 0; hop < 3; ++hop) {
        QNetworkRequest request = rawRequest(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const Outcome outcome = finish(manager.post(request, body));
        statuses.append(outcome.status);
        if (outcome.status != 307) {
            QCOMPARE(outcome.body, QByteArray("thanks"));
            break;
        }
        url = url.resolved(QUrl::fromEncoded(outcome.header("Location")));
    }

    QCOMPARE(statuses, (QList<int>{307, 200}));
    const QList<TestHttpRequest> logged = server.requests();
    QCOMPARE(logged.size(), 2);
    // Both hops must arrive as POSTs with the same body and content type.
    for (const TestHttpRequest &request : logged) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body);
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    }
    QCOMPARE(logged.at(1).path, QStringLiteral("/upload"));
}

void TestHttpServerTest::brokenBodies_data()
{
    QTest::addColumn<TestHttpServer::Transport>("transport");
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<int>("received");
    const auto plain = TestHttpServer::Transport::Plain;
    // The answer claims 2000 bytes but the resource has 1000, so the client gets all 1000 and then
    // sees the connection close early.
    QTest::newRow("lying content-length") << plain << TestHttpResponse::resource().announceLength(2000) << 1000;
    // closeAfter cuts the connection after that many body bytes. With zero it closes before any
    // body byte is sent.
    QTest::newRow("closed after 300 bytes") << plain << TestHttpResponse::resource().closeAfter(300) << 300;
    QTest::newRow("closed before the body") << plain << TestHttpResponse::resource().closeAfter(0) << 0;
    QTest::newRow("closed after 300 bytes, TLS") << TestHttpServer::Transport::Tls
                                                 << TestHttpResponse::resource().closeAfter(300) << 300;
}

void TestHttpServerTest::brokenBodies()
{
    QFETCH(TestHttpServer::Transport, transport);
    QFETCH(TestHttpResponse, response);
    QFETCH(int, received);

    TestHttpServer server(transport);
    server.addResource(QStringLiteral("/cut.bin"), pattern(1000));
    server.setResponse(QStringLiteral("/cut.bin"), response);
    QNetworkAccessManager manager;
    QNetworkRequest request = rawRequest(server.url(QStringLiteral("/cut.bin")));
    // The TLS configuration is set for every row. It has no effect on the plain-HTTP ones.
    request.setSslConfiguration(trustingTestCa());
    const Outcome outcome = finish(manager.get(request));

    QVERIFY(outcome.finished);
    // Every row, TLS included, ends with the client reporting that the remote host closed the
    // connection.
    QCOMPARE(outcome.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(outcome.body, pattern(1000).left(received));
}

void TestHttpServerTest::stallTimesOut()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/slow.bin"), pattern(1000));
    // The server sends 10 bytes and then goes silent. The 300 ms transfer timeout makes Qt cancel
    // the reply, so the error is OperationCanceledError and the body holds those 10 bytes.
    server.setResponse(QStringLiteral("/slow.bin"), TestHttpResponse::resource().stallAfter(10));
    QNetworkAccessManager manager;
    QNetworkRequest request = rawRequest(server.url(QStringLiteral("/slow.bin")));
    request.setTransferTimeout(300);
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = finish(manager.get(request));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, QNetworkReply::OperationCanceledError);
    QCOMPARE(outcome.body, pattern(10));
    // The lower bound sits below 300 ms to allow for timer slack.
    QVERIFY(clock.elapsed() >= 250);
}

void TestHttpServerTest::rateLimit()
{
    TestHttpServer server;
    server.addResource(QStringLiteral("/rate.bin"), pattern(20000));
    server.setResponse(QStringLiteral("/rate.bin"), TestHttpResponse::resource().limitRate(50000));
    QNetworkAccessManager manager;
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = finish(manager.get(rawRequest(server.url(QStringLiteral("/rate.bin")))));
    QCOMPARE(outcome.body, pattern(20000));
    // On failure, the message shows how long the throttled transfer took.
    QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
}

void TestHttpServerTest::gzipBody()
{
    TestHttpServer server;
    const QByteArray text = QByteArray("compressible text ").repeated(200);
    // The answer is scripted as gzip, so it is compressed even though the raw request asks for
    // identity.
    server.setResponse(QStringLiteral("/z"), TestHttpResponse::withStatus(200, text).gzip());
    QNetworkAccessManager manager;

    const Outcome raw = finish(manager.get(rawRequest(server.url(QStringLiteral("/z")))));
    QCOMPARE(raw.header("Content-Encoding"), QByteArray("gzip"));
    QVERIFY(raw.body.startsWith("\x1f\x8b"));
    // Content-Length counts the compressed bytes actually sent, not the length of the text.
    QCOMPARE(raw.header("Content-Length").toInt(), raw.body.size());
    QVERIFY(raw.body.size() < text.size());

    // Qt decodes gzip when it chose the Accept-Encoding itself.
    const Outcome decoded = finish(manager.get(QNetworkRequest(server.url(QStringLiteral("/z")))));
    QCOMPARE(decoded.body, text);
}

void TestHttpServerTest::fileResourceStreams()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString filePath = folder.filePath(QStringLiteral("big.bin"));
    // The block is 1 MiB (1 << 20). Three writes make a 3 MiB file.
    const QByteArray block = pattern(1 << 20);
    {
        QFile file(filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
    }
    TestHttpServer server;
    server.addFileResource(QStringLiteral("/big.bin"), filePath);
    QNetworkAccessManager manager;

    const Outcome whole = finish(manager.get(rawRequest(server.url(QStringLiteral("/big.bin")))));
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body.size(), 3 << 20);
    // Comparing SHA-256 digests checks all 3 MiB while keeping a failure message short.
    QCOMPARE(QCryptographicHash::hash(whole.body, QCryptographicHash::Sha256),
             QCryptographicHash::hash(block.repeated(3), QCryptographicHash::Sha256));
    QVERIFY(!whole.header("ETag").isEmpty());

    QNetworkRequest request = rawRequest(server.url(QStringLiteral("/big.bin")));
    // 1048570 is 1 MiB minus 6, so the tail is the last 6 bytes of the first block followed by the
    // two other blocks.
    request.setRawHeader("Range", "bytes=1048570-");
    // Sending the current ETag as If-Range makes the server honour the range.
    request.setRawHeader("If-Range", whole.header("ETag"));
    const Outcome tail = finish(manager.get(request));
    QCOMPARE(tail.status, 206);
    QCOMPARE(tail.body, block.right(6) + block + block);
}

void TestHttpServerTest::keepAlive_data()
{
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<int>("connections");
    QTest::newRow("kept") << true << 1;
    // With keep-alive off, each of the three requests opens a new connection.
    QTest::newRow("closed") << false << 3;
}

void TestHttpServerTest::keepAlive()
{
    QFETCH(bool, keepAlive);
    QFETCH(int, connections);
    TestHttpServer server;
    server.setKeepAlive(keepAlive);
    server.addResource(QStringLiteral("/k"), "k");
    QNetworkAccessManager manager;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(finish(manager.get(rawRequest(server.url(QStringLiteral("/k"))))).body, QByteArray("k"));
    QCOMPARE(server.connectionCount(), connections);
    // Connection ids are the running count, so the last request's id equals the total.
    QCOMPARE(server.requests().last().connectionId, connections);
}

void TestHttpServerTest::forwardProxyWithAuth()
{
    TestHttpServer origin;
    origin.addResource(QStringLiteral("/via.bin"), pattern(500));
    TestHttpServer proxy;
    // The proxy server first answers without credentials with 407. Qt asks the handler for
    // credentials and resends with Proxy-Authorization, which gives the two logged requests.
    proxy.setProxyEnabled(true);
    proxy.requireProxyAuth(QStringLiteral("Gateway"), QStringLiteral("pat"), QStringLiteral("pw"));

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    QString realm;
    connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [&](const QNetworkProxy &, QAuthenticator *authenticator) {
                realm = authenticator->realm();
                authenticator->setUser(QStringLiteral("pat"));
                authenticator->setPassword(QStringLiteral("pw"));
            });
    const Outcome outcome = finish(manager.get(rawRequest(origin.url(QStringLiteral("/via.bin")))));

    QCOMPARE(outcome.status, 200);
    QCOMPARE(outcome.body, pattern(500));
    QCOMPARE(realm, QStringLiteral("Gateway"));
    const QList<TestHttpRequest> atProxy = proxy.requests();
    QCOMPARE(atProxy.size(), 2);
    QCOMPARE(atProxy.at(0).responseStatus, 407);
    // A forwarded request names the absolute URL as its target.
    QCOMPARE(atProxy.at(1).target, origin.url(QStringLiteral("/via.bin")).toEncoded());
    QCOMPARE(atProxy.at(1).header("Proxy-Authorization"), "Basic " + QByteArray("pat:pw").toBase64());
    const QList<TestHttpRequest> atOrigin = origin.requests();
    QCOMPARE(atOrigin.size(), 1);
    QVERIFY(atOrigin.at(0).forwarded);
    QVERIFY(!atOrigin.at(0).tunnelled);
    // The origin receives the path-only target and no Proxy-Authorization, so the proxy rewrote
    // the request and dropped that header.
    QCOMPARE(atOrigin.at(0).target, QByteArray("/via.bin"));
    QVERIFY(!atOrigin.at(0).hasHeader("Proxy-Authorization"));
}

void TestHttpServerTest::connectTunnelToTls()
{
    TestHttpServer origin(TestHttpServer::Transport::Tls);
    QVERIFY2(origin.isListening(), qPrintable(origin.errorString()));
    origin.addResource(QStringLiteral("/secure.bin"), pattern(700));
    TestHttpServer proxy;
    proxy.setProxyEnabled(true);
    proxy.requireProxyAuth(QStringLiteral("Gateway"), QStringLiteral("pat"), QStringLiteral("pw"));

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    int asked = 0;
    connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [&](const QNetworkProxy &, QAuthenticator *authenticator) {
                ++asked;
                authenticator->setUser(QStringLiteral("pat"));
                authenticator->setPassword(QStringLiteral("pw"));
            });
    // An https URL through an HTTP proxy makes Qt open a CONNECT tunnel to the origin's authority.
    // TLS then runs inside the tunnel.
    QNetworkRequest request = rawRequest(origin.url(QStringLiteral("/secure.bin")));
    request.setSslConfiguration(trustingTestCa());
    const Outcome outcome = finish(manager.get(request));

    QCOMPARE(outcome.error, QNetworkReply::NoError);
    QCOMPARE(outcome.body, pattern(700));
    // Credentials are requested once, for the CONNECT. The tunnelled requests do not trigger
    // another request.
    QCOMPARE(asked, 1);
    const QList<TestHttpRequest> atProxy = proxy.requests();
    QCOMPARE(atProxy.size(), 2);
    QCOMPARE(atProxy.at(0).responseStatus, 407);
    QCOMPARE(atProxy.at(1).method, QByteArray("CONNECT"));
    QCOMPARE(atProxy.at(1).target, origin.authority());
    QCOMPARE(atProxy.at(1).responseStatus, 200);
    const TestHttpRequest atOrigin = origin.lastRequest();
    QVERIFY(atOrigin.secure);
    QVERIFY(atOrigin.tunnelled);
    QCOMPARE(atOrigin.path, QStringLiteral("/secure.bin"));
}

void TestHttpServerTest::proxyRefusesWrongCredentials()
{
    TestHttpServer origin;
    origin.addResource(QStringLiteral("/x"), "x");
    TestHttpServer proxy;
    proxy.setProxyEnabled(true);
    proxy.requireProxyAuth(QStringLiteral("Gateway"), QStringLiteral("pat"), QStringLiteral("pw"));
    QNetworkAccessManager manager;
    // The credentials are carried in the proxy object and no authentication handler is connected.
    // After the 407, Qt therefore fails with ProxyAuthenticationRequiredError instead of retrying
    // with new credentials.
    manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                   QStringLiteral("pat"), QStringLiteral("nope")));
    const Outcome outcome = finish(manager.get(rawRequest(origin.url(QStringLiteral("/x")))));
    QCOMPARE(outcome.error, QNetworkReply::ProxyAuthenticationRequiredError);
    // The origin is never reached.
    QCOMPARE(origin.requestCount(), 0);
    // Qt may resend the stored credentials, so only the minimum number of proxy requests is fixed.
    QVERIFY(proxy.requestCount() >= 1);
    QCOMPARE(proxy.lastRequest().responseStatus, 407);
}

void TestHttpServerTest::tlsTrust_data()
{
    QTest::addColumn<TestHttpServer::Transport>("transport");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::newRow("trusted") << TestHttpServer::Transport::Tls << true << QNetworkReply::NoError;
    QTest::newRow("CA not trusted") << TestHttpServer::Transport::Tls << false
                                    << QNetworkReply::SslHandshakeFailedError;
    // TlsUntrusted presents a certificate the test CA did not sign, so the handshake fails even
    // when that CA is trusted.
    QTest::newRow("self-signed") << TestHttpServer::Transport::TlsUntrusted << true
                                 << QNetworkReply::SslHandshakeFailedError;
}

void TestHttpServerTest::tlsTrust()
{
    QFETCH(TestHttpServer::Transport, transport);
    QFETCH(bool, trustCa);
    QFETCH(QNetworkReply::NetworkError, error);

    TestHttpServer server(transport);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.addResource(QStringLiteral("/t"), "tls");
    QCOMPARE(server.url(QStringLiteral("/t")).scheme(), QStringLiteral("https"));

    QNetworkAccessManager manager;
    QNetworkRequest request = rawRequest(server.url(QStringLiteral("/t")));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // An empty list leaves no trusted root at all, so the test CA's certificate is rejected.
    configuration.setCaCertificates(trustCa ? QList<QSslCertificate>{TestCertificates::instance().caCertificate()}
                                            : QList<QSslCertificate>{});
    request.setSslConfiguration(configuration);
    const Outcome outcome = finish(manager.get(request));
    QCOMPARE(outcome.error, error);
    QCOMPARE(outcome.body, error == QNetworkReply::NoError ? QByteArray("tls") : QByteArray());
    if (error == QNetworkReply::NoError)
        QVERIFY(server.lastRequest().secure);
    else
        QCOMPARE(server.requestCount(), 0);
}

void TestHttpServerTest::ipv6()
{
    TestHttpServer server(TestHttpServer::Transport::Plain, TestHttpServer::Address::IPv6);
    // The test is skipped when the server cannot bind the IPv6 loopback address.
    if (!server.isListening())
        QSKIP("no IPv6 loopback here");
    server.addResource(QStringLiteral("/six"), "six");
    // QUrl::host() returns the IPv6 address without brackets.
    QCOMPARE(server.url(QStringLiteral("/six")).host(), QStringLiteral("::1"));
    QNetworkAccessManager manager;
    QCOMPARE(finish(manager.get(rawRequest(server.url(QStringLiteral("/six"))))).body, QByteArray("six"));
}

void TestHttpServerTest::nginxServesRanges()
{
    // The test is skipped when the external server's binary is not installed. Otherwise it checks
    // that a real server answers a range in the same Content-Range form the tests above expect.
    if (!NginxServer::isAvailable())
        QSKIP("nginx is not installed");
    NginxServer nginx;
    QVERIFY(nginx.writeFile(QStringLiteral("dir/n.bin"), pattern(2000)));
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    QVERIFY(nginx.isRunning());

    QNetworkAccessManager manager;
    QNetworkRequest request = rawRequest(nginx.url(QStringLiteral("/dir/n.bin")));
    request.setRawHeader("Range", "bytes=1500-");
    const Outcome outcome = finish(manager.get(request));
    QCOMPARE(outcome.status, 206);
    QCOMPARE(outcome.body, pattern(2000).mid(1500));
    QCOMPARE(outcome.header("Content-Range"), QByteArray("bytes 1500-1999/2000"));

    nginx.stop();
    QVERIFY(!nginx.isRunning());
}

// No GUI is created, but QCoreApplication's event loop still drives the signal spies and the
// network replies.
QTEST_GUILESS_MAIN(TestHttpServerTest)
#include "tst_httpserver.moc"
