// The synchronous web-service client and the Internet client stand-in under it, against
// the scripted test server: GET and form POST, ANSI decoding, statuses, proxies and
// credentials, the connect time-out, broken bodies, TLS verification and the handle rules.
#include "download/downloader.h"
#include "download/urlconnectioninfo.h"
#include "platform/wininet.h"
#include "platform/winmemory.h"
#include "platform/winreg.h"

#include "tests/support/closeddownloadhost.h"
#include "tests/support/registrytext.h"
#include "tests/support/testcertificates.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmachine.h"
#include "tests/support/userproxy.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(TestHttpResponse)

namespace {

// Registry key under HKEY_LOCAL_MACHINE whose svcVersion and Version values
// internetExplorerVersion writes for each row before it asks the client for the version.
const QString ExplorerKey = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer");

// Converts test strings for the downloader's std::wstring API; fromWide goes the other way, so
// results can be compared to QString expectations with QCOMPARE.
std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

QString fromWide(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

// The hooks of a request, recorded.
class RecordingInfo : public UrlConnectionInfo
{
public:
    // Every message is appended, so tests compare the whole list: a single failure must give
    // exactly one entry, such as {"Send request failed"}, and never a second one.
    void ReportError(const std::wstring &message) override { errors << fromWide(message); }
    // Counts calls only; proxyAuthenticationWithoutCredentials expects exactly 1 after the hook
    // has declined once.
    void OnCredentialsDeclined() override { ++declined; }
    // Records "host:port" for every call, so a test can tell whether the server or the proxy
    // asked. It answers only when answerUser is set: with an empty answerUser it returns false and
    // leaves the out parameters untouched, which counts as declining.
    bool RequestCredentials(const std::wstring &host, int port, std::wstring &userName,
                            std::wstring &password) override
    {
        asked << QStringLiteral("%1:%2").arg(fromWide(host)).arg(port);
        if (answerUser.isEmpty())
            return false;
        userName = wide(answerUser);
        password = wide(answerPassword);
        return true;
    }

    // Messages passed to ReportError, in order of arrival.
    QStringList errors;
    // One "host:port" entry per RequestCredentials call; an empty list proves stored credentials
    // were used without asking.
    QStringList asked;
    int declined = 0;
    // Preset answer for RequestCredentials; left empty, the hook declines.
    QString answerUser;
    QString answerPassword;
};

// A downloader whose hooks the test can read.
struct Client
{
    // The raw pointer is kept while the unique_ptr hands ownership to the downloader, so info
    // stays valid exactly as long as downloader lives.
    Client()
        : info(new RecordingInfo)
        , downloader(std::unique_ptr<UrlConnectionInfo>(info))
    {
    }
    // Declared before downloader on purpose: members are built in declaration order, so info is
    // already set when the downloader's unique_ptr takes it. Swapping the two fields would hand
    // the downloader an uninitialised pointer.
    RecordingInfo *info;
    CDownloader downloader;
};

// A listening socket on 127.0.0.1 that never accepts, with its one-place backlog filled:
// the kernel drops further connection attempts, so they neither succeed nor get refused.
class UnansweredListener
{
public:
    // The value-initialised address has port 0, so bind lets the kernel pick a free loopback port
    // and getsockname reads it back. If any step fails the constructor returns early with m_port
    // still 0, which connectTimeOut checks before using the port.
    UnansweredListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Three non-blocking connects fill the zero-length backlog; being non-blocking, each
        // connect returns at once instead of waiting on the queue it is filling.
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof(address));
            m_fillers.push_back(filler);
        }
        // Gives the filler handshakes time to land in the queue, so the next connection attempt
        // finds the backlog already full.
        QTest::qWait(100);
    }
    // Fillers are closed first, then the listener; the listener is -1 when socket() failed, and
    // that case is skipped.
    ~UnansweredListener()
    {
        for (const int filler : m_fillers)
            ::close(filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // A copy would close the same descriptors twice, so copying is disabled.
    UnansweredListener(const UnansweredListener &) = delete;
    UnansweredListener &operator=(const UnansweredListener &) = delete;

    // 0 means setup failed; otherwise the port on which connections hang.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    // Filler sockets kept open for the listener's lifetime, since closing one would free a backlog
    // place.
    std::vector<int> m_fillers;
    quint16 m_port = 0;
};

// Session, connection and request handles, closed when the test ends.
struct RawRequest
{
    RawRequest(quint16 port, bool secure = false, DWORD accessType = INTERNET_OPEN_TYPE_DIRECT,
               LPCWSTR proxy = nullptr)
    {
        session = InternetOpenW(u"tst_wininet", accessType, proxy, nullptr, 0);
        connection = InternetConnectW(session, u"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        request = HttpOpenRequestW(connection, u"GET", u"/data", nullptr, nullptr, nullptr,
                                   secure ? INTERNET_FLAG_SECURE : 0, 0);
    }
    // Only the session is closed: handleTree shows that closing a session invalidates the
    // connection and request handles under it, so they need no separate close.
    ~RawRequest()
    {
        if (session)
            InternetCloseHandle(session);
    }
    RawRequest(const RawRequest &) = delete;
    RawRequest &operator=(const RawRequest &) = delete;

    // Root of the handle tree; the destructor closes it when not null.
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
};

} // namespace

// Each private slot is one QtTest test, and each slot ending in _data supplies the rows for the
// slot of the same name.
class TestWinInet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getDecodesTheAnsiBody_data();
    void getDecodesTheAnsiBody();
    void onlySuccessStatusesGiveABody_data();
    void onlySuccessStatusesGiveABody();
    void untrustedCertificateIsRefused();
    void formPostIsEncoded_data();
    void formPostIsEncoded();
    void proxyCredentials_data();
    void proxyCredentials();
    void proxyAuthenticationWithoutCredentials_data();
    void proxyAuthenticationWithoutCredentials();
    void serverCredentials();
    void refusedCredentialsAreNotSentForever();
    void connectTimeOut();
    void refusedConnection();
    void bodyThatBreaksOffGivesNothing_data();
    void bodyThatBreaksOffGivesNothing();
    void connectionMethods_data();
    void connectionMethods();
    void systemProxy_data();
    void systemProxy();
    void internetExplorerVersion_data();
    void internetExplorerVersion();
    void handleTree();
    void closingFromAnotherThreadEndsABlockedSend();
    void optionsAndBuffers();

private:
    QByteArray m_previousCaFile;
};

void TestWinInet::initTestCase()
{
    // Stops the whole run with the certificate error text, since every TLS test would otherwise
    // fail for an unrelated reason.
    QVERIFY2(TestCertificates::instance().isValid(), qPrintable(TestCertificates::instance().errorString()));
    // The client trusts the run's test CA through its one test setting.
    qputenv("CORRIMAND_TEST_CA_FILE", TestCertificates::instance().caFilePath().toLocal8Bit());
}

void TestWinInet::getDecodesTheAnsiBody_data()
{
    // Rows give the lcid machine fact, the raw body bytes the server sends and the text the client
    // must return.
    QTest::addColumn<int>("lcid");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("western") << 1033 << QByteArray("Caf\xe9 \x80 5 na\xefve") << QStringLiteral("Café € 5 naïve");
    QTest::newRow("cyrillic") << 1049 << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << QStringLiteral("Привет");
    QTest::newRow("greek") << 1032 << QByteArray("\xe1\xe2\xe3") << QStringLiteral("αβγ");
    // Plain ASCII digits and commas must come through unchanged under any lcid.
    QTest::newRow("update ids") << 1033 << QByteArray("2670838,3033929") << QStringLiteral("2670838,3033929");
}

void TestWinInet::getDecodesTheAnsiBody()
{
    QFETCH(int, lcid);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    TestMachine machine;
    // The row's lcid is set as a machine fact before the client is built, so the same decoding
    // path yields a different text for each row.
    machine.setFacts({{QStringLiteral("lcid"), lcid}});
    // TLS transport, so the GET below must succeed against the run's test CA.
    TestHttpServer server(TestHttpServer::Transport::Tls);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.addResource(QStringLiteral("/api/v1/windowsupdate/superseded/KB2670838"), body);

    Client client;
    // true selects HTTPS; the server confirms it with request.secure below.
    const std::wstring answer = client.downloader.Get(true, L"127.0.0.1", server.port(),
                                                      L"/api/v1/windowsupdate/superseded/KB2670838");
    QCOMPARE(fromWide(answer), expected);
    QVERIFY(client.info->errors.isEmpty());

    // A GET carries no body, so neither Content-Type nor Content-Length may be sent.
    QCOMPARE(server.requestCount(), 1);
    const TestHttpRequest request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(request.secure);
    QVERIFY(request.body.isEmpty());
    QVERIFY(!request.hasHeader("Content-Type"));
    QVERIFY(!request.hasHeader("Content-Length"));
}

void TestWinInet::onlySuccessStatusesGiveABody_data()
{
    QTest::addColumn<TestHttpResponse>("response");
    QTest::addColumn<QString>("expected");

    // Only 200 yields text. 204 has no body, and 3xx, 4xx and 5xx bodies are dropped even when
    // present.
    QTest::newRow("200") << TestHttpResponse::withStatus(200, "answer") << QStringLiteral("answer");
    QTest::newRow("204") << TestHttpResponse::withStatus(204) << QString();
    // Not followed: a followed redirect would fetch "/elsewhere", raising the request count to 2
    // and returning "moved".
    QTest::newRow("301 is not followed") << TestHttpResponse::redirect(301, "/elsewhere") << QString();
    QTest::newRow("404") << TestHttpResponse::withStatus(404, "not here") << QString();
    QTest::newRow("500") << TestHttpResponse::withStatus(500, "broken") << QString();
    // Without Content-Length the body is still read to its end.
    QTest::newRow("chunked 200")
        << TestHttpResponse::withStatus(200, "no length").withoutHeader("Content-Length") << QStringLiteral("no length");
}

void TestWinInet::onlySuccessStatusesGiveABody()
{
    QFETCH(TestHttpResponse, response);
    QFETCH(QString, expected);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse(QStringLiteral("/data"), response);
    // Served only so that a followed redirect would show up as an extra request and a non-empty
    // answer.
    server.setResponse(QStringLiteral("/elsewhere"), TestHttpResponse::withStatus(200, "moved"));

    Client client;
    // false selects plain HTTP on the scripted server.
    QCOMPARE(fromWide(client.downloader.Get(false, L"127.0.0.1", server.port(), L"/data")), expected);
    QCOMPARE(server.requestCount(), 1);
    // A status is an answer, not an error to report.
    QVERIFY(client.info->errors.isEmpty());
}

void TestWinInet::untrustedCertificateIsRefused()
{
    TestMachine machine;
    // This server presents a certificate the test CA did not sign.
    TestHttpServer server(TestHttpServer::Transport::TlsUntrusted);
    QVERIFY2(server.isListening(), qPrintable(server.errorString()));
    server.addResource(QStringLiteral("/data"), "secret");

    Client client;
    // The downloader returns an empty answer and reports one send failure for the whole request.
    QVERIFY(client.downloader.Get(true, L"127.0.0.1", server.port(), L"/data").empty());
    QCOMPARE(client.info->errors, QStringList{QStringLiteral("Send request failed")});

    // The same send through the raw API shows which error lies under that message.
    RawRequest raw(server.port(), true);
    QVERIFY(raw.request);
    QVERIFY(!HttpSendRequestW(raw.request, nullptr, 0, nullptr, 0));
    QCOMPARE(GetLastError(), ERROR_INTERNET_INVALID_CA);
    // Zero even after both attempts: the handshake fails before any HTTP request reaches the
    // server.
    QCOMPARE(server.requestCount(), 0);
}

void TestWinInet::formPostIsEncoded_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("expected");

    // Spaces, quotes and angle brackets are percent-encoded, while =, / and the dots stay as they
    // are.
    QTest::newRow("update request")
        << QStringLiteral("prStr=<Version Platform=\"Windows\" ProductId=\"Board\" Version=\"1.0.0.1\"/>")
        << QByteArray("prStr=%3CVersion%20Platform=%22Windows%22%20ProductId=%22Board%22%20Version=%221.0.0.1%22/%3E");
    // Every % is encoded again, even when it already looks like an escape: "50%25" becomes
    // "50%2525".
    QTest::newRow("percent signs") << QStringLiteral("a=100%&b=50%25") << QByteArray("a=100%25&b=50%2525");
    QTest::newRow("control characters") << QStringLiteral("a=x\ty\r\nz") << QByteArray("a=x%09y%0D%0Az");
    QTest::newRow("unsafe characters") << QStringLiteral("{|}\\^`") << QByteArray("%7B%7C%7D%5C%5E%60");
    // Reserved characters, + included, pass through unchanged.
    QTest::newRow("reserved characters kept")
        << QStringLiteral("a+b=c&d/e?f:g@h#i~j[k]") << QByteArray("a+b=c&d/e?f:g@h#i~j[k]");
    // Non-ASCII text becomes one ANSI byte per character, not a UTF-8 escape sequence.
    QTest::newRow("ANSI characters") << QStringLiteral("name=Café") << QByteArray("name=Caf\xe9");
    // 300 spaces become 900 bytes, three per character, so the output outgrows a first buffer
    // sized to the input.
    QTest::newRow("longer than the first buffer")
        << QString(300, QLatin1Char(' ')) << QByteArray("%20").repeated(300);
    QTest::newRow("empty") << QString() << QByteArray();
}

// Checks the encoder on its own and then the same text sent by Post, so the body on the wire must
// equal EncodeFormData's output.
void TestWinInet::formPostIsEncoded()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, expected);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse(QStringLiteral("/ZRV/zrv.asmx/ProcessRequest"), TestHttpResponse::withStatus(200, "<ok/>"));

    Client client;
    // Read as Latin-1 because the expected bytes include the single high byte of the ANSI row.
    QCOMPARE(fromWide(client.downloader.EncodeFormData(wide(form))), QString::fromLatin1(expected));
    const std::wstring answer = client.downloader.Post(false, L"127.0.0.1", server.port(),
                                                       L"/ZRV/zrv.asmx/ProcessRequest", wide(form));
    QCOMPARE(fromWide(answer), QStringLiteral("<ok/>"));

    QCOMPARE(server.requestCount(), 1);
    const TestHttpRequest request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, expected);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The length counts encoded bytes, e.g. 900 for the 300-space row and 0 for the empty form.
    QCOMPARE(request.header("Content-Length"), QByteArray::number(expected.size()));
    // No Expect header: the body goes out with the request instead of waiting for a 100 Continue.
    QVERIFY(!request.hasHeader("Expect"));
}

void TestWinInet::proxyCredentials_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("systemSettings");

    // Covers both schemes with the proxy given either in the client's settings or in the user's
    // system settings.
    QTest::newRow("http, configured proxy") << false << false;
    QTest::newRow("https, configured proxy") << true << false;
    QTest::newRow("http, system proxy") << false << true;
    QTest::newRow("https, system proxy") << true << true;
}

void TestWinInet::proxyCredentials()
{
    QFETCH(bool, secure);
    QFETCH(bool, systemSettings);

    TestMachine machine;
    TestHttpServer proxy;
    TestHttpServer origin(secure ? TestHttpServer::Transport::Tls : TestHttpServer::Transport::Plain);
    QVERIFY(proxy.isListening());
    QVERIFY2(origin.isListening(), qPrintable(origin.errorString()));
    proxy.setProxyEnabled(true);
    // The proxy answers 407 until a request carries the right Basic credentials for this realm.
    proxy.requireProxyAuth(QStringLiteral("Corporate"), QStringLiteral("teacher"), QStringLiteral("s3cret"));
    origin.addResource(QStringLiteral("/data"), "through the proxy");

    Client client;
    // Stored credentials, so the hook must never be asked.
    client.info->SetUserName(L"teacher");
    client.info->SetPassword(L"s3cret");
    // System rows write the user proxy setting; configured rows set the method and point the
    // client at the proxy host and port.
    if (systemSettings) {
        QVERIFY(setUserProxy(QStringLiteral("127.0.0.1:%1").arg(proxy.port())));
    } else {
        client.info->SetConnectionMethod(UrlConnectionInfo::ConfiguredProxy);
        client.info->SetProxyHost(L"127.0.0.1");
        client.info->SetProxyPort(proxy.port());
    }
    const std::wstring answer = client.downloader.Get(secure, L"127.0.0.1", origin.port(), L"/data");
    QCOMPARE(fromWide(answer), QStringLiteral("through the proxy"));
    QVERIFY(client.info->asked.isEmpty());

    const QList<TestHttpRequest> proxied = proxy.requests();
    // Exactly two: the first gets 407, and the second, carrying credentials, passes. A third would
    // mean the first retry failed.
    QCOMPARE(proxied.size(), 2);
    QCOMPARE(proxied.at(0).responseStatus, 407);
    QVERIFY(!proxied.at(0).hasHeader("Proxy-Authorization"));
    // For HTTPS the authenticated request is the CONNECT that opens the tunnel; for HTTP it is the
    // forwarded GET itself.
    QCOMPARE(proxied.at(1).method, secure ? QByteArray("CONNECT") : QByteArray("GET"));
    QCOMPARE(proxied.at(1).header("Proxy-Authorization"), QByteArray("Basic dGVhY2hlcjpzM2NyZXQ="));

    QCOMPARE(origin.requestCount(), 1);
    const TestHttpRequest arrived = origin.lastRequest();
    // The origin sees one request, arriving through the tunnel for HTTPS or forwarded for HTTP.
    QVERIFY(secure ? arrived.tunnelled : arrived.forwarded);
    // Proxy credentials are for the proxy only.
    QVERIFY(!arrived.hasHeader("Authorization"));
    QVERIFY(!arrived.hasHeader("Proxy-Authorization"));
}

void TestWinInet::proxyAuthenticationWithoutCredentials_data()
{
    // Whether the client may call RequestCredentials when the proxy wants authentication.
    QTest::addColumn<bool>("ask");

    QTest::newRow("asks, and the hook declines") << true;
    QTest::newRow("does not ask") << false;
}

// No credentials are stored, so the proxy's single 407 ends the attempt and nothing reaches the
// origin.
void TestWinInet::proxyAuthenticationWithoutCredentials()
{
    QFETCH(bool, ask);

    TestMachine machine;
    TestHttpServer proxy;
    TestHttpServer origin;
    QVERIFY(proxy.isListening());
    QVERIFY(origin.isListening());
    proxy.setProxyEnabled(true);
    proxy.requireProxyAuth(QStringLiteral("Corporate"), QStringLiteral("teacher"), QStringLiteral("s3cret"));
    origin.addResource(QStringLiteral("/data"), "unreachable");
    QVERIFY(setUserProxy(QStringLiteral("127.0.0.1:%1").arg(proxy.port())));

    Client client;
    // Set before the request, since it decides how the client handles the 407.
    client.info->SetAskForCredentials(ask);
    QVERIFY(client.downloader.Get(false, L"127.0.0.1", origin.port(), L"/data").empty());

    QCOMPARE(proxy.requestCount(), 1);
    QCOMPARE(origin.requestCount(), 0);
    if (ask) {
        // The proxy asked, so the hook is given the proxy's address, not the origin's.
        QCOMPARE(client.info->asked, QStringList{QStringLiteral("127.0.0.1:%1").arg(proxy.port())});
        // A declined request is reported through OnCredentialsDeclined only, with no error
        // message.
        QCOMPARE(client.info->declined, 1);
        QVERIFY(client.info->errors.isEmpty());
    } else {
        // On to the next connection method, and there is none after the system settings.
        QVERIFY(client.info->asked.isEmpty());
        // Exactly one reported error, and its text is empty.
        QCOMPARE(client.info->errors, QStringList{QString()});
    }
}

void TestWinInet::serverCredentials()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.addResource(QStringLiteral("/data"), "members only");
    // Every request to /data without the right Basic credentials gets 401.
    server.requireBasicAuth(QStringLiteral("/data"), QStringLiteral("Service"), QStringLiteral("teacher"),
                            QStringLiteral("s3cret"));

    {
        Client stored;
        stored.info->SetUserName(L"teacher");
        stored.info->SetPassword(L"s3cret");
        QCOMPARE(fromWide(stored.downloader.Get(false, L"127.0.0.1", server.port(), L"/data")),
                 QStringLiteral("members only"));
        QVERIFY(stored.info->asked.isEmpty());
    }
    {
        Client asking;
        asking.info->answerUser = QStringLiteral("teacher");
        asking.info->answerPassword = QStringLiteral("s3cret");
        QCOMPARE(fromWide(asking.downloader.Get(false, L"127.0.0.1", server.port(), L"/data")),
                 QStringLiteral("members only"));
        // The server asked, so the server is named.
        QCOMPARE(asking.info->asked, QStringList{QStringLiteral("127.0.0.1:%1").arg(server.port())});
    }

    // Four requests: each client sends one unauthenticated request that gets 401, then one retry
    // with credentials.
    const QList<TestHttpRequest> requests = server.requests();
    QCOMPARE(requests.size(), 4);
    for (int i : {0, 2}) {
        QCOMPARE(requests.at(i).responseStatus, 401);
        QVERIFY(!requests.at(i).hasHeader("Authorization"));
    }
    // The retries carry Authorization for the server, never Proxy-Authorization.
    for (int i : {1, 3}) {
        QCOMPARE(requests.at(i).responseStatus, 200);
        QCOMPARE(requests.at(i).header("Authorization"), QByteArray("Basic dGVhY2hlcjpzM2NyZXQ="));
        QVERIFY(!requests.at(i).hasHeader("Proxy-Authorization"));
    }
}

void TestWinInet::refusedCredentialsAreNotSentForever()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.addResource(QStringLiteral("/data"), "members only");
    server.requireBasicAuth(QStringLiteral("/data"), QStringLiteral("Service"), QStringLiteral("teacher"),
                            QStringLiteral("s3cret"));

    Client client;
    client.info->SetUserName(L"teacher");
    // A wrong password, so the server keeps answering 401.
    client.info->SetPassword(L"wrong");
    // The client gives up with an empty answer instead of retrying without end.
    QVERIFY(client.downloader.Get(false, L"127.0.0.1", server.port(), L"/data").empty());
    // The first request and three with the credentials.
    QCOMPARE(server.requestCount(), 4);
}

void TestWinInet::connectTimeOut()
{
    TestMachine machine;
    UnansweredListener listener;
    // Port 0 means the listener could not be set up, and the timing below would be meaningless.
    QVERIFY(listener.port() != 0);

    {
        Client client;
        QElapsedTimer timer;
        timer.start();
        // The connection attempt neither succeeds nor is refused, so only a time-out ends it.
        QVERIFY(client.downloader.Get(false, L"127.0.0.1", listener.port(), L"/data").empty());
        // The downloader's own connect time-out is 2 seconds.
        QVERIFY2(timer.elapsed() >= 1500 && timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(client.info->errors, QStringList{QStringLiteral("Send request failed")});
    }

    RawRequest raw(listener.port());
    DWORD timeout = 500;
    // Set on the connection handle; optionsAndBuffers shows that the request below it reads the
    // same value.
    QVERIFY(InternetSetOptionW(raw.connection, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout)));
    QElapsedTimer timer;
    timer.start();
    // With 500 ms the raw send fails with ERROR_INTERNET_TIMEOUT, between 400 ms and 5 s.
    QVERIFY(!HttpSendRequestW(raw.request, nullptr, 0, nullptr, 0));
    QCOMPARE(GetLastError(), ERROR_INTERNET_TIMEOUT);
    QVERIFY2(timer.elapsed() >= 400 && timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestWinInet::refusedConnection()
{
    TestMachine machine;
    // A refused connection fails at once with ERROR_INTERNET_CANNOT_CONNECT, unlike the time-out
    // in connectTimeOut.
    RawRequest raw(ClosedDownloadHost::closedPort());
    QVERIFY(!HttpSendRequestW(raw.request, nullptr, 0, nullptr, 0));
    QCOMPARE(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
}

void TestWinInet::bodyThatBreaksOffGivesNothing_data()
{
    QTest::addColumn<TestHttpResponse>("response");

    // The server sends 1500 bytes and then closes; in the other row it announces 4000 bytes but
    // sends only 1500. Either way the body stops at 1500 bytes.
    QTest::newRow("connection cut") << TestHttpResponse::resource().closeAfter(1500);
    QTest::newRow("length larger than the body")
        << TestHttpResponse::withStatus(200, QByteArray(1500, 'x')).announceLength(4000);
}

void TestWinInet::bodyThatBreaksOffGivesNothing()
{
    QFETCH(TestHttpResponse, response);

    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    // A 4000-byte resource is registered for /data, and the row's response is then set for the
    // same path.
    server.addResource(QStringLiteral("/data"), QByteArray(4000, 'x'));
    server.setResponse(QStringLiteral("/data"), response);

    Client client;
    // The downloader returns nothing rather than the 1500 bytes that did arrive.
    QVERIFY(client.downloader.Get(false, L"127.0.0.1", server.port(), L"/data").empty());
    QCOMPARE(server.requestCount(), 1);

    // The bytes before the break arrive; then the read fails.
    RawRequest raw(server.port());
    QVERIFY(HttpSendRequestW(raw.request, nullptr, 0, nullptr, 0));
    QByteArray received;
    char block[512];
    DWORD read = 0;
    BOOL ok = TRUE;
    // Reads 512-byte blocks until a read fails or returns zero bytes. ok is false only when a read
    // failed, so a clean end of data would leave it true and fail the check below.
    while ((ok = InternetReadFile(raw.request, block, sizeof(block), &read)) && read > 0)
        received.append(block, int(read));
    QVERIFY(!ok);
    QCOMPARE(GetLastError(), ERROR_INTERNET_CONNECTION_ABORTED);
    QCOMPARE(received, QByteArray(1500, 'x'));
}

void TestWinInet::connectionMethods_data()
{
    // Rows give the method number, whether a system proxy is set, its bypass list, whether a
    // configured proxy host is given, the expected answer and whether the proxy should forward the
    // request.
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("systemProxy");
    QTest::addColumn<QString>("bypass");
    QTest::addColumn<bool>("withProxyHost");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("forwarded");

    // Per the row names, 0 is direct, 1 is system settings and 2 is configured proxy; 3 and 7 give
    // no connection at all.
    QTest::newRow("direct ignores the system proxy") << 0 << true << QString() << false << QStringLiteral("body") << false;
    QTest::newRow("system settings without proxy") << 1 << false << QString() << false << QStringLiteral("body") << false;
    QTest::newRow("system settings with proxy") << 1 << true << QString() << false << QStringLiteral("body") << true;
    QTest::newRow("system proxy bypassed") << 1 << true << QStringLiteral("<local>;127.0.0.*") << false << QStringLiteral("body") << false;
    QTest::newRow("configured proxy") << 2 << false << QString() << true << QStringLiteral("body") << true;
    // Method 2 without a proxy host reaches nothing, and neither server gets a request.
    QTest::newRow("configured proxy missing") << 2 << false << QString() << false << QString() << false;
    QTest::newRow("no method left") << 3 << false << QString() << false << QString() << false;
    QTest::newRow("unknown method") << 7 << false << QString() << false << QString() << false;
}

void TestWinInet::connectionMethods()
{
    QFETCH(int, method);
    QFETCH(bool, systemProxy);
    QFETCH(QString, bypass);
    QFETCH(bool, withProxyHost);
    QFETCH(QString, expected);
    QFETCH(bool, forwarded);

    TestMachine machine;
    TestHttpServer proxy;
    TestHttpServer origin;
    QVERIFY(proxy.isListening());
    QVERIFY(origin.isListening());
    proxy.setProxyEnabled(true);
    origin.addResource(QStringLiteral("/data"), "body");
    if (systemProxy)
        QVERIFY(setUserProxy(QStringLiteral("http=127.0.0.1:%1").arg(proxy.port()), bypass));

    Client client;
    client.info->SetConnectionMethod(method);
    if (withProxyHost) {
        client.info->SetProxyHost(L"127.0.0.1");
        client.info->SetProxyPort(proxy.port());
    }
    // An empty expected text means the request must fail.
    QCOMPARE(fromWide(client.downloader.Get(false, L"127.0.0.1", origin.port(), L"/data")), expected);

    // The origin gets one request exactly when there is an answer; the proxy gets one exactly when
    // the request is forwarded.
    QCOMPARE(origin.requestCount(), expected.isEmpty() ? 0 : 1);
    QCOMPARE(proxy.requestCount(), forwarded ? 1 : 0);
    if (!expected.isEmpty())
        QCOMPARE(origin.lastRequest().forwarded, forwarded);
    else
        QCOMPARE(client.info->errors, QStringList{QString()});
}

void TestWinInet::systemProxy_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    // Rows give the user proxy setting and the host and port GetSystemProxy must return; port -1
    // means the output was left as it was.
    QTest::newRow("host and port") << QStringLiteral("proxy.school.test:3128") << QStringLiteral("proxy.school.test") << 3128;
    QTest::newRow("host only") << QStringLiteral("proxy.school.test") << QStringLiteral("proxy.school.test") << -1;
    // With no proxy set, host keeps its preset "unchanged" and the call still returns true.
    QTest::newRow("none") << QString() << QStringLiteral("unchanged") << -1;
}

void TestWinInet::systemProxy()
{
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(int, port);

    TestMachine machine;
    // The user proxy setting is written first, so GetSystemProxy reads this row's value.
    QVERIFY(setUserProxy(server));
    // Built without an info object, since only GetSystemProxy is called.
    CDownloader downloader;
    // Preset values show whether the call overwrote them or left them alone.
    std::wstring foundHost = L"unchanged";
    int foundPort = -1;
    QVERIFY(downloader.GetSystemProxy(foundHost, foundPort));
    QCOMPARE(fromWide(foundHost), host);
    QCOMPARE(foundPort, port);
}

void TestWinInet::internetExplorerVersion_data()
{
    // Rows give the two registry values, whether the client's minimum-version check passes, and
    // the minor version that INTERNET_OPTION_VERSION must report.
    QTest::addColumn<QString>("svcVersion");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<DWORD>("minor");

    // A newer svcVersion sits beside an older-looking Version, and the row still passes.
    QTest::newRow("11") << QStringLiteral("11.0.19041.1") << QStringLiteral("9.11.19041.0") << true << DWORD(2);
    QTest::newRow("8") << QString() << QStringLiteral("8.0.7601.17514") << true << DWORD(2);
    QTest::newRow("4") << QString() << QStringLiteral("4.72.3110.0") << true << DWORD(2);
    // Major version 3 is below the 4.0 minimum and fails.
    QTest::newRow("3") << QString() << QStringLiteral("3.02") << false << DWORD(0);
    QTest::newRow("missing") << QString() << QString() << false << DWORD(0);
}

void TestWinInet::internetExplorerVersion()
{
    QFETCH(QString, svcVersion);
    QFETCH(QString, version);
    QFETCH(bool, passes);
    QFETCH(DWORD, minor);

    TestMachine machine;
    QVERIFY(setRegistryText(HKEY_LOCAL_MACHINE, ExplorerKey, QStringLiteral("svcVersion"), svcVersion));
    QVERIFY(setRegistryText(HKEY_LOCAL_MACHINE, ExplorerKey, QStringLiteral("Version"), version));
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.addResource(QStringLiteral("/data"), "body");

    INTERNET_VERSION_INFO info = {};
    DWORD size = sizeof(info);
    // A null handle asks for global version information rather than a session's.
    const BOOL queried = InternetQueryOptionW(nullptr, INTERNET_OPTION_VERSION, &info, &size);
    // The query succeeds only when the Version value is present.
    QCOMPARE(bool(queried), !version.isEmpty());
    if (queried) {
        QCOMPARE(info.dwMajorVersion, DWORD(1));
        QCOMPARE(info.dwMinorVersion, minor);
    }

    Client client;
    std::wstring errorText;
    // The check fills errorText when it fails.
    QCOMPARE(client.downloader.CheckInternetExplorerVersion(errorText), passes);
    // A failed check stops Get before any connection: the server count stays 0 and the same
    // message goes through ReportError.
    QCOMPARE(fromWide(client.downloader.Get(false, L"127.0.0.1", server.port(), L"/data")),
             passes ? QStringLiteral("body") : QString());
    if (!passes) {
        QCOMPARE(fromWide(errorText), QStringLiteral("Minimum Internet Explorer version required is 4.0"));
        QCOMPARE(client.info->errors, QStringList{QStringLiteral("Minimum Internet Explorer version required is 4.0")});
        QCOMPARE(server.requestCount(), 0);
    }
}

// Checks the parent and child rules of session, connection and request handles: wrong kinds,
// unsent requests, the session close that ends every handle under it, and a request close that
// leaves its connection usable.
void TestWinInet::handleTree()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.addResource(QStringLiteral("/data"), "body");

    HINTERNET session = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    QVERIFY(session);
    HINTERNET connection = InternetConnectW(session, u"127.0.0.1", server.port(), nullptr, nullptr,
                                            INTERNET_SERVICE_HTTP, 0, 0);
    QVERIFY(connection);
    HINTERNET request = HttpOpenRequestW(connection, nullptr, u"/data", nullptr, nullptr, nullptr, 0, 0);
    QVERIFY(request);

    // A handle of the wrong kind, and a request that was not sent.
    QVERIFY(!HttpOpenRequestW(session, nullptr, u"/data", nullptr, nullptr, nullptr, 0, 0));
    QCOMPARE(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    QVERIFY(!InternetConnectW(connection, u"127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    QCOMPARE(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    DWORD status = 0;
    DWORD size = sizeof(status);
    // Status and body exist only after a send, so both calls fail with INCORRECT_HANDLE_STATE.
    QVERIFY(!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    QCOMPARE(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    char block[16];
    DWORD read = 0;
    QVERIFY(!InternetReadFile(request, block, sizeof(block), &read));
    QCOMPARE(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);

    // Sent, the request answers.
    QVERIFY(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    QVERIFY(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
    QCOMPARE(status, DWORD(200));

    // Closing the session closes everything below it.
    QVERIFY(InternetCloseHandle(session));
    // After the session close, the child handles give ERROR_INVALID_HANDLE on every call.
    QVERIFY(!HttpSendRequestW(request, nullptr, 0, nullptr, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    QVERIFY(!InternetReadFile(request, block, sizeof(block), &read));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    QVERIFY(!HttpOpenRequestW(connection, nullptr, u"/data", nullptr, nullptr, nullptr, 0, 0));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // Closing an already closed handle fails too, and so does closing null.
    for (HINTERNET closed : {request, connection, session}) {
        QVERIFY(!InternetCloseHandle(closed));
        QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    QVERIFY(!InternetCloseHandle(nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // Closing a request leaves its connection usable.
    RawRequest raw(server.port());
    // Only the request is closed; the connection then opens and sends a fresh request.
    // RawRequest's destructor later closes the session and, with it, `again`.
    QVERIFY(InternetCloseHandle(raw.request));
    HINTERNET again = HttpOpenRequestW(raw.connection, nullptr, u"/data", nullptr, nullptr, nullptr, 0, 0);
    QVERIFY(again);
    QVERIFY(HttpSendRequestW(again, nullptr, 0, nullptr, 0));
}

void TestWinInet::closingFromAnotherThreadEndsABlockedSend()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    // A silent response: the server takes the request and never answers, so the send blocks.
    server.setResponse(QStringLiteral("/data"), TestHttpResponse::silent());

    RawRequest raw(server.port());
    // Both are written on the sender thread. The -1 start shows whether the send returned at all,
    // since it returns TRUE or FALSE.
    std::atomic<int> result{-1};
    std::atomic<DWORD> error{0};
    std::thread sender([&] {
        result = HttpSendRequestW(raw.request, nullptr, 0, nullptr, 0);
        error = GetLastError();
    });
    // Waits up to 5 s until the server has the request, so the close below interrupts a send
    // already in progress and not one still connecting.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 5000);
    QElapsedTimer timer;
    timer.start();
    // Closing the request handle from the main thread must wake the blocked send.
    QVERIFY(InternetCloseHandle(raw.request));
    sender.join();
    QVERIFY(timer.elapsed() < 5000);
    // The interrupted send fails with ERROR_INTERNET_OPERATION_CANCELLED well within the 5-second
    // bound.
    QCOMPARE(result.load(), FALSE);
    QCOMPARE(error.load(), ERROR_INTERNET_OPERATION_CANCELLED);
}

void TestWinInet::optionsAndBuffers()
{
    TestMachine machine;
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse(QStringLiteral("/data"),
                       TestHttpResponse::withStatus(200, "12345").withHeader("Content-Type", "text/plain"));

    RawRequest raw(server.port());
    // Options set on a handle apply to the handles below it.
    DWORD timeout = 0;
    DWORD size = sizeof(timeout);
    // A new request starts with the 60000 ms default connect time-out.
    QVERIFY(InternetQueryOptionW(raw.request, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, &size));
    QCOMPARE(timeout, DWORD(60000));
    timeout = 2000;
    // Setting the time-out on the connection changes what the request reads, but leaves the
    // session at 60000: options pass downward only.
    QVERIFY(InternetSetOptionW(raw.connection, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout)));
    timeout = 0;
    QVERIFY(InternetQueryOptionW(raw.request, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, &size));
    QCOMPARE(timeout, DWORD(2000));
    QVERIFY(InternetQueryOptionW(raw.session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, &size));
    QCOMPARE(timeout, DWORD(60000));
    std::u16string user = u"teacher";
    // A proxy user name does not belong on a session handle, so the call fails with
    // INCORRECT_HANDLE_TYPE.
    QVERIFY(!InternetSetOptionW(raw.session, INTERNET_OPTION_PROXY_USERNAME, &user[0], DWORD(user.size())));
    QCOMPARE(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);

    QVERIFY(HttpSendRequestW(raw.request, nullptr, 0, nullptr, 0));
    // Texts: a size query, then the text; numbers as DWORD.
    DWORD bytes = 0;
    // A null buffer is a size query: it fails with INSUFFICIENT_BUFFER and sets bytes to the space
    // needed. sizeof("text/plain") is 11 with the terminator, times 2 gives 22 bytes.
    QVERIFY(!HttpQueryInfoW(raw.request, HTTP_QUERY_CONTENT_TYPE, nullptr, &bytes, nullptr));
    QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    QCOMPARE(bytes, DWORD(sizeof("text/plain") * 2));
    // 22 bytes make room for 11 WCHARs, terminator included.
    std::vector<WCHAR> text(bytes / 2);
    QVERIFY(HttpQueryInfoW(raw.request, HTTP_QUERY_CONTENT_TYPE, text.data(), &bytes, nullptr));
    QCOMPARE(QString::fromUtf16(text.data()), QStringLiteral("text/plain"));
    // On success bytes drops to 20, the 10 characters without the terminator.
    QCOMPARE(bytes, DWORD(20));
    DWORD length = 0;
    bytes = sizeof(length);
    // With HTTP_QUERY_FLAG_NUMBER the body "12345" gives a Content-Length of 5 as a DWORD, not as
    // text.
    QVERIFY(HttpQueryInfoW(raw.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &bytes, nullptr));
    QCOMPARE(length, DWORD(5));
    bytes = sizeof(length);
    // An unsupported query number fails rather than filling the buffer.
    QVERIFY(!HttpQueryInfoW(raw.request, 30 /* a query the client does not know */, &length, &bytes, nullptr));

    // The canonicalizer's buffer rules.
    DWORD chars = 4;
    WCHAR small[4];
    // "a b c" encodes to "a%20b%20c", 9 characters, so a 4-character buffer fails and chars is set
    // to 10, counting the terminator.
    QVERIFY(!InternetCanonicalizeUrlW(u"a b c", small, &chars, ICU_ENCODE_PERCENT));
    QCOMPARE(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    QCOMPARE(chars, DWORD(10));
    std::vector<WCHAR> encoded(chars);
    QVERIFY(InternetCanonicalizeUrlW(u"a b c", encoded.data(), &chars, ICU_ENCODE_PERCENT));
    // On success chars is 9, the length without the terminator.
    QCOMPARE(chars, DWORD(9));
    QCOMPARE(QString::fromUtf16(encoded.data()), QStringLiteral("a%20b%20c"));

    // The user's proxy settings, with texts the caller frees.
    QVERIFY(setUserProxy(QStringLiteral("proxy.school.test:3128"), QStringLiteral("<local>")));
    INTERNET_PER_CONN_OPTIONW options[3] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    INTERNET_PER_CONN_OPTION_LISTW list = {};
    list.dwSize = sizeof(list);
    list.dwOptionCount = 3;
    list.pOptions = options;
    size = sizeof(list);
    // A null handle reads the user's settings. Flags come back as a DWORD; the two strings are
    // allocated for the caller, who frees them with GlobalFree.
    QVERIFY(InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size));
    // With a proxy set, the flags combine DIRECT and PROXY.
    QCOMPARE(options[0].Value.dwValue, PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY);
    QCOMPARE(QString::fromUtf16(options[1].Value.pszValue), QStringLiteral("proxy.school.test:3128"));
    QCOMPARE(QString::fromUtf16(options[2].Value.pszValue), QStringLiteral("<local>"));
    GlobalFree(options[1].Value.pszValue);
    GlobalFree(options[2].Value.pszValue);
}

QTEST_MAIN(TestWinInet)
#include "tst_wininet.moc"
