// The two-step filtered POST against the scripted test server: its four signal
// sequences, redirections of both POSTs (body sent again in full, at most 10 URLs, never
// from HTTPS to HTTP, credential headers kept from other servers), and Abort.
#include "download/postwithfilter.h"

#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using QtDownloader::PostWithFilter;
using QtDownloader::RawHeaderList;

// Lets TestHttpResponse serve as a column type in sequences_data.
Q_DECLARE_METATYPE(TestHttpResponse)

namespace {

// Upper bound on every wait for a sequence or a request. silentServiceTimesOut also uses it to
// show that the 300 ms time-out ended the sequence well before this bound.
constexpr int SignalTimeoutMs = 10000;
// Sent by every first POST; the server-side checks compare request bodies with it.
const QByteArray FilterBody = R"({"OS":"Windows 10","Product":"Board","Version":"1.0"})";
// Default upload body that the callback hands over; the tests look for it at the upload URL.
const QByteArray ProfileBody = R"({"Timestamp":"2024.01.02 03:04:05","Install_Step":{"Done":"1"}})";

// What the filter callback is told to answer, and what it was given.
struct FilterScript
{
    // When false, the callback returns false before touching url, headers or body; the tests
    // expect FilterBlocked and no upload.
    bool accept = true;
    // Left empty, the poster is given no upload URL; the "accepted without url" row expects
    // FilterPassed and Finished with no request to /submit.
    QUrl uploadUrl;
    RawHeaderList uploadHeaders;
    QByteArray uploadBody = ProfileBody;

    // Number of callback runs. It stays 0 when the first POST fails, is destroyed or is cut short.
    int calls = 0;
    // Body of the first POST's answer as handed to the callback; it stays empty when no first POST
    // is sent.
    QByteArray answer;
};

// Every signal of one poster, in order: "NetworkError", "FilterBlocked", "FilterPassed",
// "Finished" (and "Aborted").
struct SignalLog
{
    QStringList events;
    QByteArray finishedData;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    // Counts signals whose sender argument is not the attached poster; the tests expect 0.
    int wrongSender = 0;

    void attach(PostWithFilter *poster)
    {
        auto check = [this, poster](PostWithFilter *sender) {
            if (sender != poster)
                ++wrongSender;
        };
        // Using poster as the context object ties each connection's lifetime to the poster.
        QObject::connect(poster, &PostWithFilter::NetworkError, poster,
                         [this, check](PostWithFilter *sender, QNetworkReply *reply) {
                             check(sender);
                             // A null reply is recorded as UnknownNetworkError, so it still counts
                             // as an error.
                             networkError = reply ? reply->error() : QNetworkReply::UnknownNetworkError;
                             events << QStringLiteral("NetworkError");
                         });
        QObject::connect(poster, &PostWithFilter::FilterBlocked, poster, [this, check](PostWithFilter *sender) {
            check(sender);
            events << QStringLiteral("FilterBlocked");
        });
        QObject::connect(poster, &PostWithFilter::FilterPassed, poster, [this, check](PostWithFilter *sender) {
            check(sender);
            events << QStringLiteral("FilterPassed");
        });
        QObject::connect(poster, &PostWithFilter::Finished, poster,
                         [this, check](PostWithFilter *sender, const QByteArray &data) {
                             check(sender);
                             finishedData = data;
                             events << QStringLiteral("Finished");
                         });
        QObject::connect(poster, &PostWithFilter::Aborted, poster, [this, check](PostWithFilter *sender) {
            check(sender);
            events << QStringLiteral("Aborted");
        });
    }

    // FilterBlocked ends only the refusal path. After a NetworkError it is followed by Finished,
    // so {"NetworkError","FilterBlocked"} keeps waiting, while {"FilterBlocked"} alone has ended.
    bool ended() const
    {
        return events.contains(QStringLiteral("Finished"))
               || (events.contains(QStringLiteral("FilterBlocked"))
                   && !events.contains(QStringLiteral("NetworkError")));
    }
};

// A poster on the test's manager whose callback follows the script, as the profile upload
// does: the body is a buffer owned by the poster.
std::unique_ptr<PostWithFilter> makePoster(QNetworkAccessManager *manager, FilterScript *script)
{
    // The callback records its call and the answer, then fills url, headers and body only when the
    // script accepts. The upload buffer is a child of sender, so it is freed together with the
    // poster.
    return std::make_unique<PostWithFilter>(
        nullptr, manager,
        [script](PostWithFilter *sender, const QByteArray &answer, QUrl &url, RawHeaderList &headers,
                 QIODevice **body) {
            ++script->calls;
            script->answer = answer;
            if (!script->accept)
                return false;
            url = script->uploadUrl;
            headers = script->uploadHeaders;
            auto *buffer = new QBuffer(sender);
            buffer->setData(script->uploadBody);
            *body = buffer;
            return true;
        });
}

// First-POST body, opened for reading and owned by parent; the tests pass the poster as parent.
QBuffer *filterData(QObject *parent)
{
    auto *buffer = new QBuffer(parent);
    buffer->setData(FilterBody);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

const RawHeaderList JsonHeaders{{"Content-Type", "application/json"}};

// Waits (bounded) for the end of the sequence, then a little longer, so that a signal
// after the end would show.
void waitForEnd(const SignalLog &log)
{
    // The extra 100 ms lets a stray later signal reach the log before the test compares it.
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), SignalTimeoutMs);
    QTest::qWait(100);
}

} // namespace

class TestPostWithFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sequences_data();
    void sequences();
    void unreachableFilterService();
    void silentServiceTimesOut_data();
    void silentServiceTimesOut();
    void emptyFilterUrlSkipsTheFirstPost();
    void redirectedPostSendsTheBodyAgain_data();
    void redirectedPostSendsTheBodyAgain();
    void endlessRedirectionsStopAfterTenPosts();
    void redirectionToTheSameUrlIsNotFollowed();
    void credentialHeadersStayWithTheirServer_data();
    void credentialHeadersStayWithTheirServer();
    void redirectionFromHttpsToHttpIsRefused();
    void abort_data();
    void abort();
    void destroyedWhileRunningEmitsNothing();

private:
    QNetworkAccessManager *m_manager = nullptr;
};

// The certificate authority is trusted before the shared manager is created; the TLS server in the
// HTTPS test depends on it. The manager is parented to the test object and reused by every case.
void TestPostWithFilter::initTestCase()
{
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    TestCertificates::instance().trustCaByDefault();
    m_manager = new QNetworkAccessManager(this);
}

// Each row gives the filter answer, whether the callback accepts, whether it supplies an upload
// URL, the upload answer, then the expected signals, the Finished data and the number of uploads.
// For example, "upload fails": the 503 yields FilterPassed, NetworkError, Finished, and the error
// body "try later" still arrives in Finished.
void TestPostWithFilter::sequences_data()
{
    QTest::addColumn<TestHttpResponse>("filterAnswer");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("withUploadUrl");
    QTest::addColumn<TestHttpResponse>("uploadAnswer");
    QTest::addColumn<QStringList>("expectedEvents");
    QTest::addColumn<QByteArray>("expectedData");
    QTest::addColumn<int>("expectedUploads");

    const TestHttpResponse submit = TestHttpResponse::withStatus(200, R"({"submit":true})");
    const TestHttpResponse stored = TestHttpResponse::withStatus(200, "stored");
    QTest::newRow("filter request fails")
        << TestHttpResponse::withStatus(500, "broken") << true << true << stored
        << QStringList{"NetworkError", "FilterBlocked", "Finished"} << QByteArray() << 0;
    QTest::newRow("callback refuses")
        << submit << false << true << stored << QStringList{"FilterBlocked"} << QByteArray() << 0;
    QTest::newRow("accepted without url")
        << submit << true << false << stored << QStringList{"FilterPassed", "Finished"} << QByteArray() << 0;
    QTest::newRow("accepted with url")
        << submit << true << true << stored << QStringList{"FilterPassed", "Finished"}
        << QByteArray("stored") << 1;
    QTest::newRow("upload fails")
        << submit << true << true << TestHttpResponse::withStatus(503, "try later")
        << QStringList{"FilterPassed", "NetworkError", "Finished"} << QByteArray("try later") << 1;
    QTest::newRow("upload answers empty")
        << submit << true << true << TestHttpResponse::withStatus(204)
        << QStringList{"FilterPassed", "Finished"} << QByteArray() << 1;
}

void TestPostWithFilter::sequences()
{
    QFETCH(TestHttpResponse, filterAnswer);
    QFETCH(bool, accept);
    QFETCH(bool, withUploadUrl);
    QFETCH(TestHttpResponse, uploadAnswer);
    QFETCH(QStringList, expectedEvents);
    QFETCH(QByteArray, expectedData);
    QFETCH(int, expectedUploads);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.setResponse(QStringLiteral("/filter"), filterAnswer);
    server.setResponse(QStringLiteral("/submit"), uploadAnswer);

    FilterScript script;
    script.accept = accept;
    if (withUploadUrl)
        script.uploadUrl = server.url(QStringLiteral("/submit"));
    // The upload must carry the token to /submit unchanged, as checked at the end.
    script.uploadHeaders = {{"Content-Type", "application/json"}, {"X-Auth-Token", "t0k3n"}};
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());

    poster->Send(server.url(QStringLiteral("/filter")), JsonHeaders, filterData(poster.get()));
    waitForEnd(log);

    QCOMPARE(log.events, expectedEvents);
    QCOMPARE(log.finishedData, expectedData);
    QCOMPARE(log.wrongSender, 0);

    QCOMPARE(server.requestCount(QStringLiteral("/filter")), 1);
    const TestHttpRequest filter = server.requests(QStringLiteral("/filter")).first();
    QCOMPARE(filter.method, QByteArray("POST"));
    QCOMPARE(filter.body, FilterBody);
    QCOMPARE(filter.header("Content-Type"), QByteArray("application/json"));
    // The callback runs only after a 200 filter answer: the 500 row expects 0 calls and no upload.
    QCOMPARE(script.calls, filterAnswer.status() == 200 ? 1 : 0);
    if (script.calls)
        QCOMPARE(script.answer, filterAnswer.body());

    QCOMPARE(server.requestCount(QStringLiteral("/submit")), expectedUploads);
    if (expectedUploads) {
        const TestHttpRequest upload = server.requests(QStringLiteral("/submit")).first();
        QCOMPARE(upload.method, QByteArray("POST"));
        QCOMPARE(upload.body, ProfileBody);
        QCOMPARE(upload.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(upload.header("X-Auth-Token"), QByteArray("t0k3n"));
    }
}

void TestPostWithFilter::unreachableFilterService()
{
    TestMachine machine;
    QTcpServer closed;
    // Binds to find a free port, then closes the listener so that the connection is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();

    FilterScript script;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    QUrl url(QStringLiteral("http://127.0.0.1/filter"));
    url.setPort(port);
    poster->Send(url, JsonHeaders, filterData(poster.get()));
    waitForEnd(log);

    QCOMPARE(log.events, (QStringList{"NetworkError", "FilterBlocked", "Finished"}));
    // The refused connection takes the same path as a failed filter request: NetworkError,
    // FilterBlocked, Finished.
    QCOMPARE(log.networkError, QNetworkReply::ConnectionRefusedError);
    QCOMPARE(script.calls, 0);
}

void TestPostWithFilter::silentServiceTimesOut_data()
{
    QTest::addColumn<bool>("duringUpload");
    QTest::addColumn<QStringList>("expectedEvents");
    QTest::newRow("filter request") << false << QStringList{"NetworkError", "FilterBlocked", "Finished"};
    QTest::newRow("upload") << true << QStringList{"FilterPassed", "NetworkError", "Finished"};
}

// A service that takes the request and never answers ends the sequence after the transfer
// time-out instead of keeping its owner waiting.
void TestPostWithFilter::silentServiceTimesOut()
{
    QFETCH(bool, duringUpload);
    QFETCH(QStringList, expectedEvents);
    TestMachine machine;
    TestHttpServer server;
    server.setResponse(QStringLiteral("/silent"), TestHttpResponse::silent());

    FilterScript script;
    script.uploadUrl = server.url(QStringLiteral("/silent"));
    auto poster = makePoster(m_manager, &script);
    // 300 ms for the silent server to stay quiet before the transfer is ended.
    poster->SetTransferTimeout(300);
    SignalLog log;
    log.attach(poster.get());
    QElapsedTimer timer;
    timer.start();
    // An empty filter URL skips the first POST, so the callback goes straight to the silent upload
    // URL.
    if (duringUpload)
        poster->Send(QUrl(), RawHeaderList(), nullptr);
    else
        poster->Send(server.url(QStringLiteral("/silent")), JsonHeaders, filterData(poster.get()));
    waitForEnd(log);

    QCOMPARE(log.events, expectedEvents);
    QVERIFY(log.networkError != QNetworkReply::NoError);
    QVERIFY(log.finishedData.isEmpty());
    // Well below the 10-second bound, so the 300 ms transfer time-out ended the sequence.
    QVERIFY(timer.elapsed() < SignalTimeoutMs);
}

void TestPostWithFilter::emptyFilterUrlSkipsTheFirstPost()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse(QStringLiteral("/submit"), TestHttpResponse::withStatus(200, "ok"));

    FilterScript script;
    script.uploadUrl = server.url(QStringLiteral("/submit"));
    script.uploadHeaders = JsonHeaders;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(QUrl(), JsonHeaders, filterData(poster.get()));
    waitForEnd(log);

    // The callback still runs once with an empty answer, and only the upload reaches the server.
    QCOMPARE(script.calls, 1);
    QVERIFY(script.answer.isEmpty());
    QCOMPARE(log.events, (QStringList{"FilterPassed", "Finished"}));
    QCOMPARE(log.finishedData, QByteArray("ok"));
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(server.lastRequest().path, QStringLiteral("/submit"));
}

void TestPostWithFilter::redirectedPostSendsTheBodyAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("relative");

    // Five redirect statuses, each with an absolute and a relative Location, give ten rows.
    for (const int status : {301, 302, 303, 307, 308}) {
        QTest::addRow("%d absolute", status) << status << false;
        QTest::addRow("%d relative", status) << status << true;
    }
}

void TestPostWithFilter::redirectedPostSendsTheBodyAgain()
{
    QFETCH(int, status);
    QFETCH(bool, relative);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    // "moved/filter" resolved against /v2/filter gives /v2/moved/filter, the same target as the
    // absolute form.
    const QByteArray location = relative ? QByteArray("moved/filter")
                                         : server.url(QStringLiteral("/v2/moved/filter")).toEncoded();
    server.setResponse(QStringLiteral("/v2/filter"), TestHttpResponse::redirect(status, location));
    server.setResponse(QStringLiteral("/v2/moved/filter"), TestHttpResponse::withStatus(200, "final answer"));

    FilterScript script;
    // Refusing ends the sequence at FilterBlocked, so only the redirected first POST is exercised.
    script.accept = false;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(server.url(QStringLiteral("/v2/filter")), JsonHeaders, filterData(poster.get()));
    waitForEnd(log);

    QCOMPARE(script.calls, 1);
    // The callback sees the final target's answer and not the redirect response.
    QCOMPARE(script.answer, QByteArray("final answer"));
    QCOMPARE(log.events, QStringList{"FilterBlocked"});
    const QList<TestHttpRequest> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    for (const TestHttpRequest &request : requests) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, FilterBody);
        // Method, body, Content-Length and Content-Type match on both requests, for all five
        // statuses, so the body is sent again in full.
        QCOMPARE(request.header("Content-Length"), QByteArray::number(FilterBody.size()));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }
    QCOMPARE(requests.at(1).path, QStringLiteral("/v2/moved/filter"));
}

void TestPostWithFilter::endlessRedirectionsStopAfterTenPosts()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    // Routes /loop/1 to /loop/12, each redirecting to the next, so the chain does not end on its
    // own.
    for (int i = 1; i <= 12; ++i) {
        server.setResponse(QStringLiteral("/loop/%1").arg(i),
                           TestHttpResponse::redirect(307, "/loop/" + QByteArray::number(i + 1))
                               .withHeader("Content-Type", "text/plain"));
    }

    FilterScript script;
    script.uploadUrl = server.url(QStringLiteral("/loop/1"));
    script.uploadHeaders = JsonHeaders;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(QUrl(), RawHeaderList(), nullptr);
    waitForEnd(log);

    QCOMPARE(log.events, (QStringList{"FilterPassed", "Finished"}));
    const QList<TestHttpRequest> requests = server.requests();
    // Exactly /loop/1 to /loop/10 are posted. The sequence still ends as FilterPassed then
    // Finished, with no NetworkError.
    QCOMPARE(requests.size(), 10);
    for (int i = 0; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).path, QStringLiteral("/loop/%1").arg(i + 1));
        QCOMPARE(requests.at(i).method, QByteArray("POST"));
        QCOMPARE(requests.at(i).body, ProfileBody);
    }
}

void TestPostWithFilter::redirectionToTheSameUrlIsNotFollowed()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse(QStringLiteral("/self"),
                       TestHttpResponse::redirect(302, server.url(QStringLiteral("/self")).toEncoded()));

    FilterScript script;
    script.uploadUrl = server.url(QStringLiteral("/self"));
    script.uploadHeaders = JsonHeaders;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(QUrl(), RawHeaderList(), nullptr);
    waitForEnd(log);

    // A Location equal to the request URL is not requested again: one request, and the sequence
    // ends without NetworkError.
    QCOMPARE(log.events, (QStringList{"FilterPassed", "Finished"}));
    QCOMPARE(server.requestCount(), 1);
}

void TestPostWithFilter::credentialHeadersStayWithTheirServer_data()
{
    QTest::addColumn<bool>("otherServer");

    QTest::newRow("same server") << false;
    QTest::newRow("other server") << true;
}

void TestPostWithFilter::credentialHeadersStayWithTheirServer()
{
    QFETCH(bool, otherServer);

    TestMachine machine;
    TestHttpServer first;
    TestHttpServer second;
    QVERIFY(first.isListening());
    QVERIFY(second.isListening());
    // Chooses where /submit redirects: back to first, or over to second.
    TestHttpServer &target = otherServer ? second : first;
    first.setResponse(QStringLiteral("/submit"),
                      TestHttpResponse::redirect(307, target.url(QStringLiteral("/stored")).toEncoded()));
    target.setResponse(QStringLiteral("/stored"), TestHttpResponse::withStatus(200, "thanks"));

    FilterScript script;
    script.uploadUrl = first.url(QStringLiteral("/submit"));
    script.uploadHeaders = {{"Content-Type", "application/json"},
                            {"X-Auth-Token", "t0k3n"},
                            {"Authorization", "Bearer abc"}};
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(QUrl(), RawHeaderList(), nullptr);
    waitForEnd(log);

    QCOMPARE(log.events, (QStringList{"FilterPassed", "Finished"}));
    QCOMPARE(log.finishedData, QByteArray("thanks"));
    // The first server always receives the token.
    const TestHttpRequest submitted = first.requests(QStringLiteral("/submit")).value(0);
    QCOMPARE(submitted.header("X-Auth-Token"), QByteArray("t0k3n"));
    QCOMPARE(target.requestCount(QStringLiteral("/stored")), 1);
    const TestHttpRequest stored = target.requests(QStringLiteral("/stored")).first();
    QCOMPARE(stored.body, ProfileBody);
    QCOMPARE(stored.header("Content-Type"), QByteArray("application/json"));
    // Both credential headers reach /stored only when it is on the same server; Content-Type goes
    // either way.
    QCOMPARE(stored.hasHeader("X-Auth-Token"), !otherServer);
    QCOMPARE(stored.hasHeader("Authorization"), !otherServer);
}

void TestPostWithFilter::redirectionFromHttpsToHttpIsRefused()
{
    TestMachine machine;
    TestHttpServer secure(TestHttpServer::Transport::Tls);
    TestHttpServer plain;
    QVERIFY2(secure.isListening(), qPrintable(secure.errorString()));
    QVERIFY(plain.isListening());
    secure.setResponse(QStringLiteral("/submit"),
                       TestHttpResponse::redirect(302, plain.url(QStringLiteral("/stored")).toEncoded()));
    plain.setResponse(QStringLiteral("/stored"), TestHttpResponse::withStatus(200, "thanks"));

    FilterScript script;
    script.uploadUrl = secure.url(QStringLiteral("/submit"));
    script.uploadHeaders = {{"Content-Type", "application/json"}, {"X-Auth-Token", "t0k3n"}};
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(QUrl(), RawHeaderList(), nullptr);
    waitForEnd(log);

    // The HTTPS server is reached once and the plain server never.
    QCOMPARE(secure.requestCount(QStringLiteral("/submit")), 1);
    QCOMPARE(plain.requestCount(), 0);
    // Nothing reached the service: the upload failed, and Finished carries no answer.
    QCOMPARE(log.events, (QStringList{"FilterPassed", "NetworkError", "Finished"}));
    QVERIFY(log.finishedData.isEmpty());
}

void TestPostWithFilter::abort_data()
{
    QTest::addColumn<bool>("duringUpload");
    QTest::addColumn<QStringList>("expectedEvents");

    QTest::newRow("during the filter request")
        << false << QStringList{"NetworkError", "FilterBlocked", "Finished"};
    QTest::newRow("during the upload") << true << QStringList{"FilterPassed", "NetworkError", "Finished"};
}

void TestPostWithFilter::abort()
{
    QFETCH(bool, duringUpload);
    QFETCH(QStringList, expectedEvents);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    // In the upload row the filter answers "{}", so the callback accepts and the upload stalls on
    // the silent /submit.
    server.setResponse(QStringLiteral("/filter"),
                       duringUpload ? TestHttpResponse::withStatus(200, "{}") : TestHttpResponse::silent());
    server.setResponse(QStringLiteral("/submit"), TestHttpResponse::silent());

    FilterScript script;
    script.uploadUrl = server.url(QStringLiteral("/submit"));
    script.uploadHeaders = JsonHeaders;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(server.url(QStringLiteral("/filter")), JsonHeaders, filterData(poster.get()));
    const QString stalled = duringUpload ? QStringLiteral("/submit") : QStringLiteral("/filter");
    // Abort is called only once the stalled request has reached the server.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(stalled), 1, SignalTimeoutMs);

    poster->Abort();
    waitForEnd(log);

    // removeAll returns how many were removed: exactly one Aborted. Removing it lets the rest be
    // compared in order, wherever Aborted fell.
    QCOMPARE(log.events.removeAll(QStringLiteral("Aborted")), 1);
    QCOMPARE(log.events, expectedEvents);
    // Abort shows up as OperationCanceledError on the pending reply, with no data in Finished.
    QCOMPARE(log.networkError, QNetworkReply::OperationCanceledError);
    QVERIFY(log.finishedData.isEmpty());
    // An abort during the filter request leaves no upload behind.
    QCOMPARE(server.requestCount(QStringLiteral("/submit")), duringUpload ? 1 : 0);
}

void TestPostWithFilter::destroyedWhileRunningEmitsNothing()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse(QStringLiteral("/filter"), TestHttpResponse::silent());

    FilterScript script;
    auto poster = makePoster(m_manager, &script);
    SignalLog log;
    log.attach(poster.get());
    poster->Send(server.url(QStringLiteral("/filter")), JsonHeaders, filterData(poster.get()));
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(QStringLiteral("/filter")), 1, SignalTimeoutMs);

    // Destroys the poster while its filter request is still open; the buffers parented to it go
    // with it.
    poster.reset();
    QTest::qWait(200);
    // After 200 ms no signal has reached the log and the callback has not run.
    QVERIFY(log.events.isEmpty());
    QCOMPARE(script.calls, 0);
}

QTEST_MAIN(TestPostWithFilter)
#include "tst_postwithfilter.moc"
